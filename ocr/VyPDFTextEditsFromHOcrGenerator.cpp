#include "VyPDFTextEditsFromHOcrGenerator.h"

#include <VyFTDefaultFaces.h>
#include <VyFTFontDatabase.h>
#include <VyFTFontMetrics.h>
#include <VyFTLibrary.h>
#include <VyTextCharFormat.h>
#include <VyTextDocument.h>

#include <QColor>

#include <cmath>

namespace {

constexpr double DefaultSize = 12.0;
// The most letter spacing a word spread over its box gets, as a fraction of
// its size: with precise character positioning as much as the box needs;
// without, less than the gap at which readers split a word (poppler from a
// tenth of the size on).
constexpr double PreciseSpacingLimit = 1.0;
constexpr double WholeWordSpacingLimit = 0.09;

// The word's size before scaling: x_fsize when it is an int (12 when not
// above 0), else the line's x_size when above 0, else 12.
double wordSize(const VyHOcrWord &p_word, const VyHOcrLine &p_line)
{
    if (const VyHOcrTitleProperty *fsize = p_word.property(QStringLiteral("x_fsize")); fsize && fsize->isIntAt(0)) {
        const int size = fsize->intAt(0);
        return size > 0 ? size : DefaultSize;
    }
    if (const VyHOcrTitleProperty *size = p_line.property(QStringLiteral("x_size")); size && size->isDoubleAt(0)) {
        const double value = size->doubleAt(0);
        return value > 0.0 ? value : DefaultSize;
    }
    return DefaultSize;
}

} // namespace

VyPDFTextEditsFromHOcrGenerator::VyPDFTextEditsFromHOcrGenerator(VyPDFPage *p_page, const VyHOcrPage *p_hocrPage,
                                                                 const QPointF &p_imagePosition,
                                                                 const QSizeF &p_pixelSize, const QSizeF &p_naturalSize,
                                                                 const QSizeF &p_placedSize)
    : VyPDFBaseTextEditsGenerator(p_page), m_hocrPage(p_hocrPage), m_imagePosition(p_imagePosition),
      m_pixelSize(p_pixelSize), m_naturalSize(p_naturalSize), m_placedSize(p_placedSize)
{
    VyFTLibrary *library = VyFTLibrary::instance();
    VyFTFontDatabase *database = library ? library->database() : nullptr;
    if (const VyFTFontDBFace *face = vyArialOrHelveticaFace(database))
        m_fontId = face->fontId();
}

bool VyPDFTextEditsFromHOcrGenerator::generate()
{
    // Sizes that scale nothing sensibly give nothing to place.
    const bool sizes = m_pixelSize.width() >= 1.0 && m_pixelSize.height() >= 1.0 && m_naturalSize.height() > 0.0
                       && m_placedSize.width() > 0.0 && m_placedSize.height() > 0.0
                       && std::isfinite(m_placedSize.width()) && std::isfinite(m_placedSize.height())
                       && std::isfinite(m_imagePosition.x()) && std::isfinite(m_imagePosition.y());
    return isValid() && m_hocrPage && sizes;
}

bool VyPDFTextEditsFromHOcrGenerator::apply()
{
    m_writtenGroups.clear();
    if (!generate())
        return false;
    VyFTLibrary *library = VyFTLibrary::instance();
    VyFTFontDatabase *database = library ? library->database() : nullptr;
    VyFTCache *cache = library ? library->cache() : nullptr;
    if (!database || !cache)
        return false;
    VyFTFaceHandle *defaultFace = nullptr;
    if (const VyFTFontDBFace *face = database->faceFromFontId(m_fontId))
        defaultFace = cache->faceHandle(face, true);
    if (!defaultFace)
        defaultFace = VyTextDocument().defaultCharFormat().faceHandle();
    if (!defaultFace)
        return false;

    Scale scale;
    scale.sx = m_placedSize.width() / m_pixelSize.width();
    scale.sy = m_placedSize.height() / m_pixelSize.height();
    scale.font = m_placedSize.height() / m_naturalSize.height();

    bool ok = true;
    QVector<VyTextEditBlock> rows;
    // Rows point into this array: it is sized once per group and never grows.
    QVector<VyTextEditLine> words;
    int position = 0;
    m_groupCharacters = 0;
    if (m_combineAll)
        words.resize(m_hocrPage->wordCount());
    for (const VyHOcrContentArea &area : m_hocrPage->areas) {
        if (!m_combineAll) {
            rows.clear();
            words.clear();
            words.resize(area.wordCount());
            position = 0;
            m_groupCharacters = 0;
        }
        for (const VyHOcrParagraph &paragraph : area.paragraphs) {
            const double paragraphSize = m_averageFontSize ? averageFontSize(paragraph, DefaultSize) : 0.0;
            for (const VyHOcrLine &line : paragraph.lines)
                addLine(line, paragraphSize, scale, defaultFace, rows, words, position);
        }
        if (!m_combineAll)
            ok = write(rows) && ok;
    }
    if (m_combineAll)
        ok = write(rows) && ok;
    return ok;
}

void VyPDFTextEditsFromHOcrGenerator::addLine(const VyHOcrLine &p_line, double p_paragraphSize, const Scale &p_scale,
                                              VyFTFaceHandle *p_defaultFace, QVector<VyTextEditBlock> &p_rows,
                                              QVector<VyTextEditLine> &p_words, int &p_position)
{
    const VyHOcrTitleProperty *baseline = p_line.property(QStringLiteral("baseline"));
    const VyHOcrTitleProperty *box = p_line.property(QStringLiteral("bbox"));
    if (!baseline || !baseline->isDoubleAt(0) || !baseline->isDoubleAt(1) || !box || !box->isRect())
        return;
    VyTextEditBlock row;
    // The baseline's offset counts from the box's last pixel row.
    row.y = (m_pixelSize.height() - (baseline->doubleAt(1) + box->rect().bottom())) * p_scale.sy + m_imagePosition.y();
    int taken = 0;
    const int count = p_line.words.size();
    for (const VyHOcrWord &word : p_line.words) {
        if (word.text.isEmpty() || p_position >= p_words.size())
            continue;
        VyFTFaceHandle *face = nullptr;
        if (const VyHOcrTitleProperty *font = word.property(QStringLiteral("x_font")); font && font->isStringAt(0))
            face = faceForFontName(font->stringAt(0), word.bold, word.italic);
        if (!face)
            face = p_defaultFace;
        const double size = (m_averageFontSize ? p_paragraphSize : wordSize(word, p_line)) * p_scale.font;
        const VyHOcrTitleProperty *wordBox = word.property(QStringLiteral("bbox"));
        if (!wordBox || !wordBox->isRect() || !(size > 0.0) || !std::isfinite(size))
            continue;
        double x = wordBox->intAt(0) * p_scale.sx + m_imagePosition.x();
        QString text = word.text;
        if (taken < count - 1)
            text += QLatin1Char(' ');
        const QVector<uint> codes = text.toUcs4();
        if (codes.isEmpty())
            continue;
        VyTextEditLine &record = p_words[p_position++];
        record = VyTextEditLine();
        record.face = face;
        // Source indices run on through the group, so that no character
        // reads as next to one of another word (a one-letter word's space
        // and the next word's first letter would).
        const int first = m_groupCharacters;
        m_groupCharacters += codes.size();
        for (int i = 0; i < codes.size(); ++i) {
            VyTextEditRun run;
            run.sourceIndex = first + i;
            run.code = codes.at(i);
            run.originX = run.x = x;
            run.originY = run.y = row.y;
            run.colour = QColor(Qt::black);
            run.face = face;
            run.size = size;
            bool missing = false;
            bool none = true;
            VyPDFBaseTextEditsGenerator::shapeRun(run, missing, none);
            run.sourceBreak = i == 0 ? VyTextEditRun::BreakUnknown : VyTextEditRun::BreakNone;
            run.sourcePrevious = i == 0 ? -1 : first + i - 1;
            x += run.advance;
            record.runs.append(run);
        }
        fitToBox(record, wordBox->rect().width() * p_scale.sx, text.size() > word.text.size());
        row.lines.append(&record);
        ++taken;
    }
    if (!row.lines.isEmpty())
        p_rows.append(row);
}

void VyPDFTextEditsFromHOcrGenerator::fitToBox(VyTextEditLine &p_word, double p_width, bool p_spaceAfter)
{
    // The word's letters spread over its box: an equal share of the
    // difference between each two, which the text box keeps as letter
    // spacing, so a reader finds the word where the image shows it.
    const int letters = p_word.runs.size() - (p_spaceAfter ? 1 : 0);
    double natural = 0.0;
    for (int i = 0; i < letters; ++i)
        natural += p_word.runs.at(i).advance;
    if (letters < 2 || !(natural > 0.0) || !(p_width > 0.0) || !std::isfinite(p_width))
        return;
    const double extra = (p_width - natural) / (letters - 1);
    const double left = p_word.runs.first().x;
    double offset = 0.0;
    for (int i = 0; i < p_word.runs.size(); ++i) {
        VyTextEditRun &run = p_word.runs[i];
        run.x = run.originX = left + offset;
        offset += run.advance + (i < letters - 1 ? extra : 0.0);
    }
}

bool VyPDFTextEditsFromHOcrGenerator::write(QVector<VyTextEditBlock> &p_rows)
{
    QVector<PlacedRow> group;
    for (const VyTextEditBlock &row : qAsConst(p_rows)) {
        PlacedRow placed;
        for (const VyTextEditLine *line : row.lines) {
            PlacedWord word;
            word.x = line->runs.first().x;
            word.baseline = row.y;
            word.size = line->runs.first().size;
            word.face = line->face;
            for (const VyTextEditRun &run : line->runs) {
                word.text += QString::fromUcs4(reinterpret_cast<const char32_t *>(&run.code), 1);
                word.width += run.advance;
                word.firstGlyphs.append(run.glyphs.isEmpty() ? 0u : run.glyphs.first().glyphIndex);
            }
            placed.append(word);
        }
        group.append(placed);
    }
    m_writtenGroups.append(group);
    // Each word starts at its box and its letters spread over it: the gap
    // before it becomes spaces and a spacing, always, or the words would
    // drift from their boxes along the row. With precise character
    // positioning the letters fill the box whatever their spacing; without
    // it they spread only as far as readers still take them for one word,
    // and the rest goes to the space after them.
    setMaxSpacingInWord(m_charSpacing ? PreciseSpacingLimit : WholeWordSpacingLimit);
    return writeTextEdits(p_rows, 0.0, true, m_lineDistance);
}

double VyPDFTextEditsFromHOcrGenerator::averageFontSize(const VyHOcrParagraph &p_paragraph, double p_default)
{
    double sum = 0.0;
    int n = 0;
    for (const VyHOcrLine &line : p_paragraph.lines) {
        for (const VyHOcrWord &word : line.words) {
            if (word.text.isEmpty())
                continue;
            double size = 0.0;
            if (const VyHOcrTitleProperty *fsize = word.property(QStringLiteral("x_fsize")); fsize && fsize->isIntAt(0))
                size = fsize->intAt(0);
            else if (const VyHOcrTitleProperty *lineSize = line.property(QStringLiteral("x_size"));
                     lineSize && lineSize->isDoubleAt(0))
                size = lineSize->doubleAt(0);
            if (size > 0.0) {
                sum += size;
                ++n;
            }
        }
    }
    const double mean = n > 0 ? sum / n : 0.0;
    return mean > 0.0 ? mean : p_default;
}

int VyPDFTextEditsFromHOcrGenerator::weightOfFontName(const QString &p_name)
{
    static const std::pair<QStringList, int> Table[] = {
            {{QStringLiteral("Extra-Light"), QStringLiteral("Ultra-Light")}, 200},
            {{QStringLiteral("Semi-Bold"), QStringLiteral("Demi-Bold")}, 600},
            {{QStringLiteral("Extra-Bold"), QStringLiteral("Ultra-Bold")}, 800},
            {{QStringLiteral("Extra-Black"), QStringLiteral("Ultra-Black")}, 1000},
            {{QStringLiteral("Thin")}, 100},
            {{QStringLiteral("Light")}, 300},
            {{QStringLiteral("Normal"), QStringLiteral("Regular")}, 400},
            {{QStringLiteral("Bold")}, 700},
            {{QStringLiteral("Heavy"), QStringLiteral("Black")}, 900},
    };
    for (const auto &row : Table) {
        for (const QString &marker : row.first) {
            if (p_name.contains(marker, Qt::CaseSensitive))
                return row.second;
        }
    }
    return 400;
}

VyFTFaceHandle *VyPDFTextEditsFromHOcrGenerator::faceForFontName(const QString &p_name, bool p_bold, bool p_italic)
{
    VyFTLibrary *library = VyFTLibrary::instance();
    VyFTFontDatabase *database = library ? library->database() : nullptr;
    VyFTCache *cache = library ? library->cache() : nullptr;
    if (p_name.isEmpty() || !database || !cache)
        return nullptr;
    QString key = p_name;
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    for (const QList<VyFTFontDBFace *> *faces : {&database->faces(), &database->standardFaces()}) {
        for (VyFTFontDBFace *face : *faces) {
            if (face->nameVariants().contains(key, Qt::CaseInsensitive))
                return cache->faceHandle(face, true);
        }
    }
    const bool italic = p_italic || p_name.contains(QLatin1String("Oblique"), Qt::CaseInsensitive)
                        || p_name.contains(QLatin1String("Italic"), Qt::CaseInsensitive);
    int weight = weightOfFontName(p_name);
    if (p_bold && weight < 700)
        weight = 700;
    // The name, then the name without its last "_" part, and so on.
    QStringList candidates {p_name};
    for (QString rest = p_name; rest.contains(QLatin1Char('_'));) {
        rest = rest.left(rest.lastIndexOf(QLatin1Char('_')));
        candidates.append(rest);
    }
    VyFTFaceQuery query;
    query.nameMatch = 0;
    query.caseSensitive = true;
    query.weightMatch = 1;
    query.weight = weight;
    query.anyItalic = false;
    query.italic = italic;
    // Each attempt relaxes one more condition, and they stay relaxed.
    for (const QStringList &pass : {candidates, QStringList(QStringLiteral("Arial"))}) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (attempt == 1)
                query.caseSensitive = false;
            else if (attempt == 2)
                query.anyItalic = true;
            else if (attempt == 3)
                query.weightMatch = 2;
            for (const QString &family : pass) {
                if (family.isEmpty())
                    continue;
                query.name = family;
                if (VyFTFontDBFace *face = database->findFace(query))
                    return cache->faceHandle(face, true);
            }
        }
    }
    const bool bold = std::abs(weight - 700) < std::abs(weight - 400);
    const int standard = italic ? (bold ? 6 : 7) : (bold ? 5 : 4);
    VyFTFontDBFace *face = database->standardFace(standard);
    return face ? cache->faceHandle(face, true) : nullptr;
}
