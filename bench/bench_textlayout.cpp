// Text layout benchmark: a document of 10,000 characters in 40 paragraphs
// with three formats and tabs (Liberation Serif and DejaVu Sans), in a box
// 400 pt wide. Times, for our text document and for QTextDocument with the
// same text, font files, sizes and width:
//   - a full layout of the whole text;
//   - typing one character in the middle, then laying out and painting the
//     whole box into an image (one frame of an editor).
//
//   bench_textlayout [--runs N] [--keystrokes K]
#include "VyTextBlock.h"
#include "VyTextCursor.h"
#include "VyTextDocument.h"

#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"
#include "VyPDFLibrary.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Only the QTextDocument side loads these two files by path. The other side finds its faces by
// PostScript name in the folders listed in main, so the paths and that list have to be changed
// together for both to use the same fonts.
const char *const SerifFile = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
const char *const SansFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Sets the line width of both documents and the width of both images, where one point is drawn as
// one pixel.
const double BoxWidth = 400;

// Sorts its own copy, so the samples keep their order. An empty list gives 0, as happens when the
// program is run with zero runs.
double percentile(std::vector<double> p_values, double p_fraction)
{
    if (p_values.empty())
        return 0.0;
    std::sort(p_values.begin(), p_values.end());
    // Takes the nearest rank: for 20 values the median is ceil(10) - 1 = index 9, and for 200
    // values 0.95 gives index 189, the 190th smallest. The fraction has to be above 0, because the
    // subtraction is done in an unsigned type.
    const size_t index = std::min(p_values.size() - 1, size_t(std::ceil(p_fraction * p_values.size())) - 1);
    return p_values[index];
}

// Wall-clock and CPU time of one measured step, in milliseconds.
struct Sample
{
    QElapsedTimer wall;
    double cpuStart = 0.0;

    static double cpuNow()
    {
        timespec t;
        // This clock counts only the calling thread, so work done on other threads shows in the
        // wall time but not in the CPU time.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    void start()
    {
        wall.start();
        cpuStart = cpuNow();
    }
    // Adds one value to each list, so the same index in both belongs to the same step.
    void stop(std::vector<double> &p_wall, std::vector<double> &p_cpu)
    {
        p_wall.push_back(double(wall.nsecsElapsed()) / 1e6);
        p_cpu.push_back(cpuNow() - cpuStart);
    }
};

// One of the three formats: face file, size, colour.
struct Style
{
    bool serif;
    // Sizes have to be whole numbers, because the QTextDocument side casts them to int for its
    // pixel size; 10.5 would be laid out as 10 there and the two sides would no longer match.
    double size;
    QColor color;
};
const Style Styles[3] = {{true, 11, Qt::black}, {false, 10, QColor(0, 0, 160)}, {true, 14, QColor(160, 0, 0)}};

// The text: 40 paragraphs of 250 characters, words and tabs, with the
// style of each stretch.
struct Stretch
{
    // Offset into the joined text, with the line feeds between paragraphs counted.
    int position;
    int length;
    // Index into Styles, and into the formats array in main.
    int style;
};
struct Text
{
    QString plain;
    QVector<Stretch> stretches;
};

Text makeText()
{
    static const QStringList words = QString("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod "
                                             "tempor incididunt ut labore et dolore magna aliqua Ut enim ad minim "
                                             "veniam quis nostrud exercitation ullamco laboris nisi aliquip")
                                             .split(' ');
    // The fixed seed gives the same text and stretches in each run of the program, so figures from
    // different runs can be compared.
    QRandomGenerator random(400);
    Text text;
    QStringList paragraphs;
    int position = 0;
    for (int p = 0; p < 40; ++p) {
        QString paragraph;
        while (paragraph.size() < 250) {
            // One separator in twelve on average is a tab. The separator goes in before the word,
            // so each paragraph begins with a space or a tab.
            paragraph += random.bounded(12) == 0 ? QStringLiteral("\t") : QStringLiteral(" ");
            paragraph += words.at(random.bounded(words.size()));
        }
        // The last word usually runs past the limit, so the paragraph is cut to exactly 250
        // characters, possibly inside a word.
        paragraph.truncate(250);
        paragraphs.append(paragraph);
        // Stretches of 20 to 60 characters in turn.
        for (int at = 0; at < paragraph.size();) {
            // The upper bound of bounded() is excluded, so a length is 20 to 59, cut to what is
            // left of the paragraph: at offset 240 at most 10 remain. Neighbouring stretches may
            // draw the same style.
            const int length = std::min<int>(random.bounded(20, 60), paragraph.size() - at);
            text.stretches.append({position + at, length, random.bounded(3)});
            at += length;
        }
        // The extra one is the line feed that join() puts between paragraphs, so paragraph p
        // starts at 251 * p and the last one at 9789.
        position += paragraph.size() + 1;
    }
    text.plain = paragraphs.join('\n');
    return text;
}

// Works only once the font library is initialised, as the database is used straight away.
VyFTFaceHandle *faceOf(const QString &p_postScriptName)
{
    VyFTFontDatabase *db = VyFTLibrary::instance()->database();
    return VyFTLibrary::instance()->cache()->faceHandle(
            db->findFaceByPostScriptName(db->faces(), p_postScriptName, Qt::CaseSensitive, false), true);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int runs = 20;
    int keystrokes = 200;
    const QStringList args = app.arguments();
    // An option without a value after it is ignored, as is any unknown argument. A value that is
    // not a number becomes 0, which skips the loops and prints times of 0.
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--keystrokes") && i + 1 < args.size())
            keystrokes = args.at(++i).toInt();
    }

    VyPDFLibrary::instance()->initialize();
    VyFTFontScanSources sources;
    sources.folders = QStringList {QStringLiteral("/usr/share/fonts/truetype/liberation2"),
                                   QStringLiteral("/usr/share/fonts/truetype/dejavu")};
    VyFTLibrary::instance()->init(nullptr, sources);
    const Text text = makeText();
    // The 39 line feeds between the paragraphs are taken off the length: 10,039 - 39 = 10,000.
    std::printf("%d characters in 40 paragraphs, %d format stretches, box %.0f pt wide, %d runs, %d keystrokes\n",
                text.plain.size() - 39, text.stretches.size(), BoxWidth, runs, keystrokes);

    // ---- Ours
    VyTextDocument doc;
    doc.setPlainText(text.plain);
    VyTextCharFormat formats[3];
    for (int s = 0; s < 3; ++s) {
        formats[s].setFaceHandle(
                faceOf(Styles[s].serif ? QStringLiteral("LiberationSerif") : QStringLiteral("DejaVuSans")));
        formats[s].setSize(Styles[s].size);
        formats[s].setColor(Styles[s].color);
    }
    // Positions count characters, with one more per paragraph end: the
    // stretches never cross one, so plain offsets are document positions.
    for (const Stretch &stretch : text.stretches) {
        const VyTextCharFormat &f = formats[stretch.style];
        // The end of a range is included here, hence the - 1: a stretch at 0 of length 30 covers 0
        // to 29.
        doc.setFontFace(f.faceHandle(), stretch.position, stretch.position + stretch.length - 1);
        doc.setFontSize(f.size(), stretch.position, stretch.position + stretch.length - 1);
        doc.setColor(f.color(), stretch.position, stretch.position + stretch.length - 1);
    }
    // The height is not known yet, so the first layout gets a box far taller than the text. The
    // height it really occupies, rounded up, then becomes the height of the box and of the image.
    doc.setSizePt(QSizeF(BoxWidth, 1e5));
    doc.updateLayout(true);
    const double height = std::ceil(doc.occupiedSizePt().height());
    doc.setSizePt(QSizeF(BoxWidth, height));

    std::vector<double> ourFull, ourFullCpu;
    for (int r = 0; r < runs; ++r) {
        // The two values differ by far more than the precision of a double near 30, so they
        // compare as different, yet the tabs stay in the same place for any practical purpose. The
        // change is made before the sample starts.
        doc.setTabStopDistance(r % 2 ? 30.0 : 30.0 + 1e-9); // a changed setting lays everything out again
        Sample sample;
        sample.start();
        doc.updateLayout(true);
        sample.stop(ourFull, ourFullCpu);
    }
    doc.setTabStopDistance(30);

    QImage ourImage(int(BoxWidth), int(height), QImage::Format_ARGB32_Premultiplied);
    VyTextCursor cursor(&doc);
    // Typing starts in the middle, so about half of the text lies after the insertion point.
    cursor.setPosition(doc.lastPosition() / 2, false);
    std::vector<double> ourTyping, ourTypingCpu;
    for (int k = 0; k < keystrokes; ++k) {
        Sample sample;
        sample.start();
        // No layout is asked for separately: whether insertText or paint does it, it falls inside
        // the sample. The typed characters have no spaces between them and grow into one long
        // word, as on the QTextDocument side.
        cursor.insertText(QStringLiteral("x"));
        ourImage.fill(Qt::white);
        QPainter painter(&ourImage);
        doc.paint(&painter, QTransform(), &cursor, -1);
        painter.end();
        sample.stop(ourTyping, ourTypingCpu);
    }

    // ---- QTextDocument
    const QString serifFamily =
            QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(SerifFile)).value(0);
    // If the font file cannot be loaded the list of families is empty, and value(0) then gives an
    // empty name instead of reading past the end.
    const QString sansFamily =
            QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(SansFile)).value(0);
    QTextDocument qdoc;
    QTextOption option = qdoc.defaultTextOption();
    // Design metrics give glyph widths that are not rounded to whole pixels, so the line breaks
    // can be compared with ours.
    option.setUseDesignMetrics(true);
    option.setTabStopDistance(30);
    qdoc.setDefaultTextOption(option);
    // Qt's default margin would take space from both sides of the 400 pt and make the lines
    // shorter than ours.
    qdoc.setDocumentMargin(0);
    qdoc.setPlainText(text.plain);
    {
        // This cursor lives only in the block. QTextDocument adjusts its live cursors on each
        // edit, so a leftover one would add work to the typing loop.
        QTextCursor c(&qdoc);
        for (const Stretch &stretch : text.stretches) {
            const Style &style = Styles[stretch.style];
            QFont font(style.serif ? serifFamily : sansFamily);
            font.setPixelSize(int(style.size));
            font.setHintingPreference(QFont::PreferNoHinting);
            QTextCharFormat f;
            f.setFont(font);
            f.setForeground(style.color);
            c.setPosition(stretch.position);
            // The end of a selection is excluded, unlike in the ranges of our document, so there
            // is no - 1. Paragraph ends count as one position here too, which lets the same
            // offsets serve both sides.
            c.setPosition(stretch.position + stretch.length, QTextCursor::KeepAnchor);
            c.setCharFormat(f);
        }
    }
    qdoc.setTextWidth(BoxWidth);
    const double qHeight = std::ceil(qdoc.size().height());
    std::vector<double> qtFull, qtFullCpu;
    for (int r = 0; r < runs; ++r) {
        Sample sample;
        sample.start();
        // Marking the whole text dirty makes QTextDocument lay it out again, and asking for the
        // size forces that layout to finish, since it may otherwise be put off until later.
        qdoc.markContentsDirty(0, qdoc.characterCount());
        qdoc.documentLayout()->documentSize();
        sample.stop(qtFull, qtFullCpu);
    }
    QImage qtImage(int(BoxWidth), int(qHeight), QImage::Format_ARGB32_Premultiplied);
    QTextCursor qcursor(&qdoc);
    qcursor.setPosition(qdoc.characterCount() / 2);
    std::vector<double> qtTyping, qtTypingCpu;
    for (int k = 0; k < keystrokes; ++k) {
        Sample sample;
        sample.start();
        qcursor.insertText(QStringLiteral("x"));
        qtImage.fill(Qt::white);
        QPainter painter(&qtImage);
        qdoc.drawContents(&painter, QRectF(0, 0, BoxWidth, qHeight));
        painter.end();
        sample.stop(qtTyping, qtTypingCpu);
    }

    // The lines are counted after the typing loops, so they include the typed characters, while
    // both heights were measured before them. Similar counts show that the two sides did
    // comparable work.
    std::printf(
            "lines: ours %d in %.0f pt, QTextDocument %d in %.0f pt\n",
            [&] {
                int lines = 0;
                for (int b = 0; b < doc.blockCount(); ++b)
                    lines += doc.block(b)->lines().size();
                return lines;
            }(),
            height,
            [&] {
                int lines = 0;
                for (QTextBlock b = qdoc.begin(); b.isValid(); b = b.next())
                    lines += b.layout()->lineCount();
                return lines;
            }(),
            qHeight);
    std::printf("                                 ours wall (cpu)        QTextDocument wall (cpu)\n");
    // Applies one fraction to all four lists, so each printed row compares the same percentile on
    // both sides.
    auto row = [](const char *p_label, const std::vector<double> &p_ourWall, const std::vector<double> &p_ourCpu,
                  const std::vector<double> &p_qtWall, const std::vector<double> &p_qtCpu, double p_fraction) {
        std::printf("%-32s %7.2f ms (%6.2f)      %7.2f ms (%6.2f)\n", p_label, percentile(p_ourWall, p_fraction),
                    percentile(p_ourCpu, p_fraction), percentile(p_qtWall, p_fraction),
                    percentile(p_qtCpu, p_fraction));
    };
    row("full layout, median", ourFull, ourFullCpu, qtFull, qtFullCpu, 0.5);
    row("type, lay out, paint, median", ourTyping, ourTypingCpu, qtTyping, qtTypingCpu, 0.5);
    row("type, lay out, paint, p95", ourTyping, ourTypingCpu, qtTyping, qtTypingCpu, 0.95);

    VyFTLibrary::instance()->shutdown();
    VyPDFLibrary::instance()->shutdown();
    return 0;
}
