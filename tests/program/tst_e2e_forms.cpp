// End to end: the program, started as it ships with a PDF on its command
// line, tells on the main menu's information page whether the document has
// form fields and of which kind, and shows a text field's value in the
// field's frame when the document asks for appearances to be made.
//
// Filling a test-made form with mouse and keys in the program's view: the
// typed value and the ticked box are written into the fields, drawn in the
// page, and saved; a form with scripts asks first and calculates, and its
// check box, radios, combo and list take clicks through the window; qpdf
// reads every saved value, mutool and pdftoppm draw them as we do.
//
// The test program doubles as the program: with VY_E2E_CHILD set it runs the
// program's own entry (VyMain::run, all that main() does) with private folders and reports what
// the information page says.

#include "VyCustomTitlebarWindow.h"
#include "VyDocumentView.h"
#include "VyE2EChild.h"
#include "VyMainMenuPages.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewFormField.h"
#include "VyPDFLibrary.h"
#include "VyPDFSecurityCheckWidgets.h"
#include "VyInkBounds.h"
#include "VyPeerProgram.h"
#include "VyTestPdfWriter.h"
#include "VyMessageBox.h"
#include "VyTestModalAnswers.h"
#include "VyUserPrompts.h"
#include "startup/VyMain.h"

#include "fpdfview.h"

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QVector>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

const char s_childVar[] = "VY_E2E_CHILD";

// Asks p_look about the open document's view (null while the document of
// the command line is not shown yet) at most every p_intervalMs until it
// says it is done, then closes the window.
class LookDriver : public VyE2EDriver
{
public:
    LookDriver(QWidget *p_window, const QString &p_source, int p_intervalMs, std::function<bool(QWidget *)> p_look)
        : VyE2EDriver(p_window, 60000), m_source(p_source), m_intervalMs(p_intervalMs), m_look(std::move(p_look))
    { }

protected:
    void step() override
    {
        if (m_sinceLook.isValid() && m_sinceLook.elapsed() < m_intervalMs)
            return;
        m_sinceLook.start();
        auto *mainWidget = m_window ? m_window->findChild<VyMainWidget *>() : nullptr;
        QWidget *view =
                mainWidget && mainWidget->isFileOpen(m_source, nullptr) ? mainWidget->currentDocumentView() : nullptr;
        if (m_look(view))
            finish(0);
    }

private:
    const QString m_source;
    const int m_intervalMs;
    const std::function<bool(QWidget *)> m_look;
    QElapsedTimer m_sinceLook;
};

// Reports the information page's "Form fields" row.
bool reportFormRow(QWidget *p_view)
{
    auto *view = qobject_cast<VyDocumentView *>(p_view);
    if (!view)
        return false;
    VyDocumentInfo info;
    const bool read = VyMainMenuPages::readDocumentInfo(view, info);
    const QString html = VyMainMenuPages::documentInfoHtml(info);
    const QRegularExpression row(QStringLiteral("Form fields:</td><td>([^<]*)</td>"));
    vyChildReport(QStringLiteral("form-fields %1 %2").arg(read ? 1 : 0).arg(row.match(html).captured(1)));
    return true;
}

// The boxes around the groups of touching p_color pixels of p_image that
// are at least p_minWidth by p_minHeight pixels, left to right.
QVector<QRect> framesOfColor(const QImage &p_image, const QColor &p_color, int p_minWidth, int p_minHeight)
{
    const QImage image = p_image.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    QVector<char> seen(width * image.height(), 0);
    QVector<QRect> frames;
    QVector<QPoint> pending;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < width; ++x) {
            if (seen[y * width + x] || !vyPixelShowsColor(image.pixel(x, y), p_color))
                continue;
            QRect box(x, y, 1, 1);
            seen[y * width + x] = 1;
            pending = {QPoint(x, y)};
            while (!pending.isEmpty()) {
                const QPoint at = pending.takeLast();
                box |= QRect(at, QSize(1, 1));
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint next(at.x() + dx, at.y() + dy);
                        if (!image.rect().contains(next) || seen[next.y() * width + next.x()])
                            continue;
                        if (!vyPixelShowsColor(image.pixel(next), p_color))
                            continue;
                        seen[next.y() * width + next.x()] = 1;
                        pending.append(next);
                    }
                }
            }
            if (box.width() >= p_minWidth && box.height() >= p_minHeight)
                frames.append(box);
        }
    }
    std::sort(frames.begin(), frames.end(), [](const QRect &a, const QRect &b) { return a.x() < b.x(); });
    return frames;
}

// The dark (ink) pixels of p_image inside p_box, p_inset pixels in from its
// edges.
int inkInside(const QImage &p_image, const QRect &p_box, int p_inset)
{
    const QRect inside = p_box.adjusted(p_inset, p_inset, -p_inset, -p_inset) & p_image.rect();
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += qGray(p_image.pixel(x, y)) < 128;
    }
    return count;
}

// Looks at the tab as the user sees it until two red field frames show and
// reports how much ink lies inside each, left to right.
bool reportFieldInk(QWidget *p_view)
{
    // The fields' highlight would tint the frames: it is switched off.
    auto *pdfView = qobject_cast<VyPDFDocumentView *>(p_view);
    if (VyPDFDocumentViewFormField *form = pdfView ? pdfView->documentViewFormField() : nullptr) {
        if (form->highlightFields()) {
            form->setHighlightFields(false);
            return false;
        }
    }
    const QImage shown = p_view ? p_view->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage();
    const QVector<QRect> frames = framesOfColor(shown, Qt::red, 20, 8);
    if (frames.size() < 2)
        return false;
    QStringList ink;
    for (const QRect &frame : frames)
        ink << QString::number(inkInside(shown, frame, 3));
    vyChildReport(QStringLiteral("field-ink %1").arg(ink.join(QLatin1Char(' '))));
    return true;
}

const char s_fillTargetVar[] = "VY_E2E_FILL_TARGET";

// The variables that start a child in the mode given, saving into p_target
// when the mode saves.
QProcessEnvironment childVariables(const QString &p_mode, const QString &p_target = QString())
{
    QProcessEnvironment variables;
    variables.insert(QString::fromLatin1(s_childVar), p_mode);
    if (!p_target.isEmpty())
        variables.insert(QString::fromLatin1(s_fillTargetVar), p_target);
    return variables;
}

// A field whose widgets are kids of its own: p_entries are the field's,
// p_kids index the widgets (in formOf's list) that belong to it.
struct FormGroup
{
    QByteArray entries;
    QList<int> kids;
};

// A page of 612 x 792 with the given widgets, each a field of the AcroForm
// unless a group holds it; the AcroForm has Helvetica as /Helv.
// The widgets listed in p_calculated (by index) form the calculation order.
// pdf may hold objects the widgets refer to already.
QByteArray formOf(const QList<QByteArray> &p_widgets, const QList<int> &p_calculated = {},
                  const QList<FormGroup> &p_groups = {}, VyTestPdfWriter pdf = VyTestPdfWriter())
{
    const int page = pdf.addPage("/MediaBox [0 0 612 792]");
    QList<int> groups;
    for (int g = 0; g < p_groups.size(); ++g)
        groups << pdf.reserve();
    QList<QByteArray> refs, fields;
    for (int i = 0; i < p_widgets.size(); ++i) {
        QByteArray entries = "/Subtype /Widget /F 4 " + p_widgets.at(i);
        bool kid = false;
        for (int g = 0; g < p_groups.size(); ++g) {
            if (p_groups.at(g).kids.contains(i)) {
                entries += " /Parent " + VyTestPdfWriter::ref(groups.at(g));
                kid = true;
            }
        }
        refs << VyTestPdfWriter::ref(pdf.addAnnotation(page, entries));
        if (!kid)
            fields << refs.last();
    }
    for (int g = 0; g < p_groups.size(); ++g) {
        QList<QByteArray> kids;
        for (int i : p_groups.at(g).kids)
            kids << refs.value(i);
        pdf.set(groups.at(g), "<< " + p_groups.at(g).entries + " /Kids [" + kids.join(' ') + "] >>");
        fields << VyTestPdfWriter::ref(groups.at(g));
    }
    QList<QByteArray> calculated;
    for (int i : p_calculated)
        calculated << refs.value(i);
    pdf.setCatalogEntries("/AcroForm << /CO [" + calculated.join(' ') + "] /Fields [" + fields.join(' ')
                          + "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont "
                            "/Helvetica /Encoding /WinAnsiEncoding >> >> >> >>");
    return pdf.build();
}

// The form the fill test types into: text field A at (50 700)-(250 730),
// check box C at (50 650)-(70 670) on a 612 x 792 page.
QByteArray fillForm()
{
    return formOf({"/FT /Tx /T (A) /Rect [50 700 250 730] /MK << /BG [1] /BC [0] >> /DA (/Helv 12 Tf 0 g)",
                   "/FT /Btn /T (C) /Rect [50 650 70 670] /AS /Off /MK << /BG [1] /BC [0] >> "
                   "/AP << /N << /Yes << >> /Off << >> >> >>"});
}

// The widgets of the sum form in page space (x, y of the lower left corner,
// width, height): the three text fields, the
// check box, the two radios, the combo and the list.
const QRectF s_sumWidgets[] = {{50, 700, 200, 30}, {50, 650, 200, 30}, {50, 600, 200, 30},  {300, 700, 20, 20},
                               {300, 650, 20, 20}, {350, 650, 20, 20}, {300, 600, 150, 30}, {300, 480, 150, 70}};

// A sum form with scripts: A and B take digits (keystroke script), B
// refuses negative values (validate script), Total is A + B (calculate
// script) shown with two decimals (format script). Beside them a check box
// Agree, radios Size (S, L), a combo Color (Red, Green, Blue) and a list
// Fruit (Apple, Banana, Cherry), all empty.
QByteArray scriptForm()
{
    const auto js = [](const QByteArray &code) {
        return "<< /S /JavaScript /JS " + VyTestPdfWriter::literal(code) + " >>";
    };
    const auto rect = [](int index) {
        const QRectF r = s_sumWidgets[index];
        return "/Rect [" + QByteArray::number(r.left()) + ' ' + QByteArray::number(r.top()) + ' '
               + QByteArray::number(r.right()) + ' ' + QByteArray::number(r.bottom()) + "] ";
    };
    // The buttons' looks: a frame, filled inside when on.
    VyTestPdfWriter pdf;
    const QByteArray box = "/Type /XObject /Subtype /Form /BBox [0 0 20 20]";
    const QByteArray frame = "0 G 1 w 0.5 0.5 19 19 re S";
    const QByteArray onLook = VyTestPdfWriter::ref(pdf.addStream(frame + " 0 g 5 5 10 10 re f", box));
    const QByteArray offLook = VyTestPdfWriter::ref(pdf.addStream(frame, box));
    const auto states = [&](const QByteArray &on) {
        return "/AS /Off /AP << /N << /" + on + ' ' + onLook + " /Off " + offLook + " >> >> ";
    };
    const QByteArray digits = "/K " + js("event.rc = event.willCommit || /^[0-9.-]*$/.test(event.change);");
    const QByteArray look = " /MK << /BG [1] /BC [0] >> /DA (/Helv 12 Tf 0 g)";
    return formOf({"/FT /Tx /T (A) " + rect(0) + look + " /AA << " + digits + " >>",
                   "/FT /Tx /T (B) " + rect(1) + look + " /AA << " + digits + " /V "
                           + js("if (event.value < 0) event.rc = false;") + " >>",
                   "/FT /Tx /T (Total) " + rect(2) + look + " /AA << /C "
                           + js("event.value = Number(this.getField('A').value) + Number(this.getField('B').value);")
                           + " /F " + js("event.value = util.printf('%.2f', event.value);") + " >>",
                   "/FT /Btn /T (Agree) " + rect(3) + states("Yes"), rect(4) + states("S"), rect(5) + states("L"),
                   "/FT /Ch /Ff 131072 /T (Color) /Opt [(Red) (Green) (Blue)] " + rect(6) + look,
                   "/FT /Ch /T (Fruit) /Opt [(Apple) (Banana) (Cherry)] " + rect(7) + look},
                  {2}, {{"/FT /Btn /Ff 49152 /T (Size)", {4, 5}}}, pdf);
}

// The single view showing p_source in p_window once the form environment
// is bound to it (it binds from the event loop), else null.
VyPDFDocumentSingleView *boundView(QWidget *p_window, const QString &p_source)
{
    auto *mainWidget = p_window ? p_window->findChild<VyMainWidget *>() : nullptr;
    if (!mainWidget || !mainWidget->isFileOpen(p_source, nullptr))
        return nullptr;
    auto *view = p_window->findChild<VyPDFDocumentSingleView *>();
    if (!view || !view->isVisible() || !view->pdfDocument())
        return nullptr;
    VyPDFDocumentView *pdfView = view->documentView();
    VyPDFDocumentViewFormField *bound = pdfView ? pdfView->documentViewFormField() : nullptr;
    return bound && bound->view() ? view : nullptr;
}

// Saves a copy of the document to VY_E2E_FILL_TARGET; the save's result.
int saveFilledCopy(VyPDFDocument *p_document)
{
    p_document->prepareSave();
    const int saved = p_document->saveAs(qEnvironmentVariable(s_fillTargetVar), 0, nullptr, true, false, 0);
    p_document->finishSave();
    return saved;
}

// Clicks into A, types "25", Tab, ticks C, saves a copy and reports what
// the fields hold.
class FillDriver : public VyE2EDriver
{
public:
    FillDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 60000), m_source(p_source) { }

protected:
    void step() override
    {
        VyPDFDocumentSingleView *view = boundView(m_window, m_source);
        if (!view)
            return;
        const auto at = [view](double x, double y) {
            int page = 0;
            return view->mapPoint(QPointF(x, y), PdfUserSpace, WidgetPx, &page, false).toPoint();
        };
        switch (m_stage) {
        case 0: {
            m_window->activateWindow();
            view->setFocus();
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(150, 715));
            QTest::keyClicks(view, QStringLiteral("25"));
            QTest::keyClick(view, Qt::Key_Tab);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(60, 660));
            m_stage = 1;
            return;
        }
        case 1: {
            VyPDFDocument *document = view->pdfDocument();
            auto *pdfView = view->documentView();
            VyPDFDocumentViewFormField *form = pdfView ? pdfView->documentViewFormField() : nullptr;
            vyChildReport(QStringLiteral("fill-state form=%1 bound=%2 handle=%3 editor=%4 current=%5")
                                  .arg(form ? 1 : 0)
                                  .arg(form && form->view() ? 1 : 0)
                                  .arg(document->formHandle() ? 1 : 0)
                                  .arg(pdfView && pdfView->isEditorHandToolActive() ? 1 : 0)
                                  .arg(pdfView && pdfView->currentSingleView() == view ? 1 : 0));
            const int saved = saveFilledCopy(document);
            vyChildReport(QStringLiteral("filled saved=%1 modified=%2").arg(saved).arg(document->isModified() ? 1 : 0));
            m_stage = 2;
            finish(0);
            return;
        }
        default:
            return;
        }
    }

private:
    const QString m_source;
};

const char s_scriptAnswerVar[] = "VY_E2E_SCRIPT_ANSWER";

// Answers the script question open now, unless it is p_answered (answered
// already): allowed or not, the answer kept while the document is open.
// Whether it answered one.
bool answerScriptQuestion(QPointer<QWidget> &p_answered, bool p_allow)
{
    auto *prompt = vyOpenWindowContent<VyPDFJavaScriptSecurityCheckWidget>();
    if (!prompt || prompt == p_answered)
        return false;
    p_answered = prompt;
    (p_allow ? prompt->allowButton() : prompt->notAllowButton())->click();
    prompt->rememberBox()->setCurrentIndex(1);
    prompt->okButton()->click();
    return true;
}

// Through the top-level window as with a real pointer and keyboard: types
// 2 into A, -1 (refused) then 3 into B, ticks Agree, picks the radio L,
// Green from the combo's drop list and Banana in the list, clicks beside
// the fields, answering the script question as VY_E2E_SCRIPT_ANSWER says
// ("allow" or "deny", kept until the document closes), saves a copy and
// reports how often it was asked.
class ScriptFillDriver : public VyE2EDriver
{
public:
    ScriptFillDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 60000), m_source(p_source)
    {
        // Answers every script question from a timer of its own: the
        // question waits in a modal loop inside a step.
        const bool allow = qEnvironmentVariable(s_scriptAnswerVar) == QLatin1String("allow");
        connect(&m_answerer, &QTimer::timeout, this, [this, allow] {
            if (answerScriptQuestion(m_answered, allow))
                ++m_questions;
        });
        m_answerer.start(10);
    }

protected:
    void step() override
    {
        VyPDFDocumentSingleView *view = boundView(m_window, m_source);
        QWindow *window = m_window ? m_window->windowHandle() : nullptr;
        if (!view || !window)
            return;
        // One click (at a point of the page) and the keys typed after it,
        // each ended by Tab, per step.
        struct Input
        {
            QPointF at;
            const char *keys;
        };
        static const Input inputs[] = {
                {{150, 715}, "2"}, {{150, 665}, "-1"}, {{150, 665}, "3"}, // A, then B twice
                {{310, 710}, ""}, // Agree
                {{360, 660}, ""}, // the radio L
                {{375, 615}, ""}, // the combo's drop list opens below it
                {{375, 580}, ""}, // its second row: Green
                {{375, 530}, ""}, // the list's second row: Banana
                {{500, 300}, ""}, // the page beside the fields
        };
        const int count = int(sizeof(inputs) / sizeof(inputs[0]));
        if (m_stage == 0) {
            m_window->activateWindow();
            m_stage = 1;
            return;
        }
        if (m_stage == 1) {
            if (vyE2EActive(m_window) && QGuiApplication::focusWindow() == window)
                m_stage = 2;
            return;
        }
        if (m_stage < 2 + count) {
            const Input &input = inputs[m_stage - 2];
            int page = 0;
            const QPoint at =
                    view->mapTo(m_window, view->mapPoint(input.at, PdfUserSpace, WidgetPx, &page, false).toPoint());
            QTest::mouseMove(window, at);
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
            if (*input.keys) {
                for (const char *key = input.keys; *key; ++key)
                    QTest::keyClick(window, *key);
                QTest::keyClick(window, Qt::Key_Tab);
            }
            ++m_stage;
            return;
        }
        if (m_stage == 2 + count) {
            const int saved = saveFilledCopy(view->pdfDocument());
            vyChildReport(QStringLiteral("scripts saved=%1 questions=%2").arg(saved).arg(m_questions));
            ++m_stage;
            finish(0);
        }
    }

private:
    const QString m_source;
    QTimer m_answerer;
    QPointer<QWidget> m_answered;
    int m_questions = 0;
};

// The form the pointer test types into: text field N at (100 600)-(400 640),
// naming its page (as nearly every producer writes it).
QByteArray pointerForm()
{
    return formOf({"/FT /Tx /T (N) /P %P0% /Rect [100 600 400 640] /MK << /BG [1 1 0.8] /BC [0 0 1] >> "
                   "/DA (/Helv 14 Tf 0 g)"});
}

// As a user with a real pointer: through the top-level window (so the
// pointer enters, hovers and moves before the press, and keys go where the
// window's focus is), a click into N, "42" typed, Ctrl+S; reports once the
// document is saved.
class PointerFillDriver : public VyE2EDriver
{
public:
    PointerFillDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 60000), m_source(p_source) { }

protected:
    void step() override
    {
        VyPDFDocumentSingleView *view = boundView(m_window, m_source);
        QWindow *window = m_window ? m_window->windowHandle() : nullptr;
        if (!view || !window)
            return;
        int page = 0;
        const QPoint inView = view->mapPoint(QPointF(250, 620), PdfUserSpace, WidgetPx, &page, false).toPoint();
        const QPoint at = view->mapTo(m_window, inView);
        switch (m_stage) {
        case 0:
            m_window->activateWindow();
            QTest::mouseMove(window, QPoint(at.x() - 40, at.y() + 60));
            m_stage = 1;
            return;
        case 1:
            if (!vyE2EActive(m_window) || QGuiApplication::focusWindow() != window)
                return;
            QTest::mouseMove(window, at);
            m_stage = 2;
            return;
        case 2:
            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
            m_stage = 3;
            return;
        case 3:
            QTest::keyClick(window, Qt::Key_4);
            QTest::keyClick(window, Qt::Key_2);
            m_stage = 4;
            return;
        case 4:
            vyChildReport(QStringLiteral("typed modified=%1").arg(view->pdfDocument()->isModified() ? 1 : 0));
            QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
            m_stage = 5;
            return;
        case 5:
            if (view->pdfDocument()->isModified())
                return;
            vyChildReport(QStringLiteral("pointer-filled saved"));
            m_stage = 6;
            finish(0);
            return;
        default:
            return;
        }
    }

private:
    const QString m_source;
};

// Two form documents open, the second shown: a click into its field N
// and "7" typed leave the field focused; then Ctrl+W (VY_E2E_CHILD
// "close-tab") or Ctrl+Q ("quit"), with "No" to the save question. The tab
// closes with the program alive and the first document still open; quit
// ends the program normally.
class CloseFocusedDriver : public VyE2EDriver
{
public:
    CloseFocusedDriver(QWidget *p_window, const QString &p_first, const QString &p_second, bool p_quit)
        : VyE2EDriver(p_window, 60000), m_first(p_first), m_second(p_second), m_quit(p_quit)
    { }

protected:
    void step() override
    {
        auto *mainWidget = m_window ? m_window->findChild<VyMainWidget *>() : nullptr;
        QWindow *window = m_window ? m_window->windowHandle() : nullptr;
        if (!mainWidget || !window)
            return;
        switch (m_stage) {
        case 0: {
            // The second document's tab, shown, its form bound to the view.
            auto *pdfView = qobject_cast<VyPDFDocumentView *>(mainWidget->currentDocumentView());
            VyPDFDocumentSingleView *view = pdfView ? pdfView->currentSingleView() : nullptr;
            VyPDFDocumentViewFormField *form = pdfView ? pdfView->documentViewFormField() : nullptr;
            if (!view || !view->isVisible() || !form || !form->view() || !mainWidget->isFileOpen(m_first, nullptr)
                || QFileInfo(pdfView->pdfDocument()->filePath()) != QFileInfo(m_second))
                return;
            // Events go to the view itself: the test does not wait for the
            // window's activation.
            m_window->activateWindow();
            view->setFocus();
            m_view = view;
            m_stage = 1;
            return;
        }
        case 1: {
            VyPDFDocumentSingleView *view = m_view;
            if (!view)
                return;
            int page = 0;
            const QPoint at = view->mapPoint(QPointF(250, 620), PdfUserSpace, WidgetPx, &page, false).toPoint();
            QTest::mouseMove(view, at);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
            QTest::keyClick(view, Qt::Key_7);
            m_document = view->pdfDocument();
            m_stage = 2;
            return;
        }
        case 2:
            if (!m_document || !m_document->isModified())
                return;
            vyChildReport(QStringLiteral("typed"));
            m_stage = 3;
            QTest::keyClick(m_view ? static_cast<QWidget *>(m_view) : m_window.data(), m_quit ? Qt::Key_Q : Qt::Key_W,
                            Qt::ControlModifier);
            return;
        case 3:
            if (m_quit || mainWidget->isFileOpen(m_second, nullptr))
                return;
            vyChildReport(QStringLiteral("closed first-open=%1").arg(mainWidget->isFileOpen(m_first, nullptr) ? 1 : 0));
            m_stage = 4;
            finish(0);
            return;
        default:
            return;
        }
    }

private:
    const QString m_first;
    const QString m_second;
    const bool m_quit;
    QPointer<VyPDFDocumentSingleView> m_view;
    QPointer<VyPDFDocument> m_document;
};

// A combo of 28 options: its button clicked opens the list, three wheel
// turns down over the list scroll it, a click on its first row picks that
// option; a copy is saved.
QByteArray comboForm()
{
    QByteArray options;
    for (int i = 0; i < 28; ++i)
        options += "(o" + QByteArray::number(i) + ") ";
    return formOf({"/FT /Ch /Ff 131072 /T (K) /P %P0% /Rect [100 600 300 630] /MK << /BG [1] /BC [0] >> "
                   "/DA (/Helv 12 Tf 0 g) /Opt ["
                   + options + "]"});
}

class ComboWheelDriver : public VyE2EDriver
{
public:
    ComboWheelDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 60000), m_source(p_source) { }

protected:
    void step() override
    {
        // Events go to the view itself: no wait for the window's activation.
        VyPDFDocumentSingleView *view = boundView(m_window, m_source);
        if (!view)
            return;
        const auto at = [&](double p_x, double p_y) {
            int page = 0;
            return view->mapPoint(QPointF(p_x, p_y), PdfUserSpace, WidgetPx, &page, false).toPoint();
        };
        switch (m_stage) {
        case 0:
            m_window->activateWindow();
            view->setFocus();
            QTest::mouseMove(view, at(290, 615));
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(290, 615));
            m_stage = 1;
            return;
        case 1: {
            const QPoint inList = at(200, 540);
            for (int turn = 0; turn < 3; ++turn) {
                QWheelEvent wheel(inList, view->mapToGlobal(inList), QPoint(), QPoint(0, -120), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(view, &wheel);
            }
            QTest::mouseMove(view, at(200, 592));
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at(200, 592));
            m_stage = 2;
            return;
        }
        case 2:
            vyChildReport(QStringLiteral("combo saved=%1").arg(saveFilledCopy(view->pdfDocument())));
            m_stage = 3;
            finish(0);
            return;
        default:
            return;
        }
    }

private:
    const QString m_source;
};

// A click into A of the sum form (its keystrokes run a script), then
// "12" typed: the script question, answered from a timer of its own,
// reports whether a key had been typed when it came.
class AskFirstDriver : public VyE2EDriver
{
public:
    AskFirstDriver(QWidget *p_window, const QString &p_source) : VyE2EDriver(p_window, 60000), m_source(p_source)
    {
        connect(&m_answerer, &QTimer::timeout, this, [this] {
            const bool typing = m_typing;
            if (answerScriptQuestion(m_answered, true))
                vyChildReport(QStringLiteral("asked typed=%1").arg(typing ? 1 : 0));
        });
        m_answerer.start(10);
    }

protected:
    void step() override
    {
        // Events go to the view itself: no wait for the window's activation.
        VyPDFDocumentSingleView *view = boundView(m_window, m_source);
        if (!view)
            return;
        int page = 0;
        const QPoint at = view->mapPoint(QPointF(150, 715), PdfUserSpace, WidgetPx, &page, false).toPoint();
        switch (m_stage) {
        case 0:
            m_window->activateWindow();
            view->setFocus();
            QTest::mouseMove(view, at);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
            m_typing = true;
            QTest::keyClick(view, Qt::Key_1);
            QTest::keyClick(view, Qt::Key_2);
            m_stage = 1;
            return;
        case 1:
            finish(0);
            m_stage = 2;
            return;
        default:
            return;
        }
    }

private:
    const QString m_source;
    QTimer m_answerer;
    QPointer<QWidget> m_answered;
    bool m_typing = false;
};

// What qpdf says of the AcroForm of p_file, empty without qpdf.
QByteArray acroFormJson(const QString &p_file)
{
    const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
    if (qpdf.isEmpty())
        return QByteArray();
    QProcess process;
    process.start(qpdf, {QStringLiteral("--json"), QStringLiteral("--json-key=acroform"), p_file});
    process.waitForFinished(60000);
    return process.readAllStandardOutput();
}

// Our own rendering of the first page of p_file, p_size pixels, with its
// annotations' appearances on white.
QImage renderedPage(const QString &p_file, const QSize &p_size)
{
    QImage image(p_size, QImage::Format_RGB32);
    image.fill(Qt::white);
    FPDF_InitLibrary();
    if (FPDF_DOCUMENT document = FPDF_LoadDocument(QFile::encodeName(p_file).constData(), nullptr)) {
        if (FPDF_PAGE page = FPDF_LoadPage(document, 0)) {
            FPDF_BITMAP bitmap = FPDFBitmap_CreateEx(image.width(), image.height(), FPDFBitmap_BGRx, image.bits(),
                                                     image.bytesPerLine());
            FPDF_RenderPageBitmap(bitmap, page, 0, 0, image.width(), image.height(), 0, FPDF_ANNOT);
            FPDFBitmap_Destroy(bitmap);
            FPDF_ClosePage(page);
        }
        FPDF_CloseDocument(document);
    }
    FPDF_DestroyLibrary();
    return image;
}

int childMain(int p_argc, char **p_argv)
{
    const QString source = p_argc > 1 ? QString::fromLocal8Bit(p_argv[p_argc - 1]) : QString();
    const QString first = p_argc > 2 ? QString::fromLocal8Bit(p_argv[p_argc - 2]) : QString();
    const QString mode = qEnvironmentVariable(s_childVar);
    static const QStringList filling {"fill", "pointer", "scripts", "close-tab", "quit", "combo", "ask-first"};
    if (filling.contains(mode)) {
        // Closing the filled document does not save it again.
        VyUserPrompts::functions().message = [](QWidget *, const QString &, const QString &, int, int, const QSize &,
                                                bool, Qt::TextFormat) { return int(VyMessageBox::No); };
    }
    VyMain program;
    QObject::connect(&program, &VyMain::sWindowShown, [source, first, mode](VyCustomTitlebarWindow *p_window) {
        if (mode == QLatin1String("ask-first"))
            new AskFirstDriver(p_window, source);
        else if (mode == QLatin1String("combo"))
            new ComboWheelDriver(p_window, source);
        else if (mode == QLatin1String("close-tab") || mode == QLatin1String("quit"))
            new CloseFocusedDriver(p_window, first, source, mode == QLatin1String("quit"));
        else if (mode == QLatin1String("scripts"))
            new ScriptFillDriver(p_window, source);
        else if (mode == QLatin1String("pointer"))
            new PointerFillDriver(p_window, source);
        else if (mode == QLatin1String("fill"))
            new FillDriver(p_window, source);
        else if (mode == QLatin1String("fields"))
            new LookDriver(p_window, source, 100, reportFieldInk);
        else
            new LookDriver(p_window, source, 0, reportFormRow);
    });
    return program.run(p_argc, p_argv);
}

} // namespace

class TestEndToEndForms : public QObject
{
    Q_OBJECT

private slots:
    void informationPage_data();
    void informationPage();
    void fieldValueShown();
    void fillForm();
    void fillByPointer();
    void fillWithScripts_data();
    void fillWithScripts();
    void closeWithFocusedField_data();
    void closeWithFocusedField();
    void comboListWheel();
    void scriptQuestionBeforeTyping();

private:
    // Runs the program on the corpus file p_file with the child's look
    // p_look; false (having skipped or failed the test) unless it ran and
    // ended well.
    bool runProgram(const QString &p_file, const QString &p_look, VyChildRun &p_run);
};

bool TestEndToEndForms::runProgram(const QString &p_file, const QString &p_look, VyChildRun &p_run)
{
    const QString source = QStringLiteral(VY_CORPUS_DIR "/") + p_file;
    if (!QFileInfo::exists(source)) {
        QTest::qSkip("the shared corpus is not present", __FILE__, __LINE__);
        return false;
    }
    QTemporaryDir dir;
    if (!QTest::qVerify(dir.isValid(), "dir.isValid()", "", __FILE__, __LINE__))
        return false;
    QProcessEnvironment variables = childVariables(p_look);
    p_run = vyRunChild(dir, variables, {source}, 120000);
    return QTest::qVerify(p_run.succeeded, "run.succeeded", p_run.log().constData(), __FILE__, __LINE__);
}

void TestEndToEndForms::informationPage_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("answer");
    QTest::newRow("acroform") << "pdfium/text_form.pdf"
                              << "yes (Acroform)";
    QTest::newRow("xfa") << "pdfium/xfa_combobox.pdf"
                         << "yes (XFA)";
    QTest::newRow("none") << "pdfium/hello_world.pdf"
                          << "no";
}

void TestEndToEndForms::informationPage()
{
    QFETCH(QString, file);
    QFETCH(QString, answer);
    VyChildRun run;
    if (!runProgram(file, QStringLiteral("1"), run))
        return;
    QVERIFY2(run.lines.contains(QStringLiteral("form-fields 1 ") + answer), run.log().constData());
}

// pdfjs/issue12750.pdf holds two red-framed text fields without appearances
// and asks for them to be made: the left one is empty, the right one holds
// "value".
void TestEndToEndForms::fieldValueShown()
{
    VyChildRun run;
    if (!runProgram(QStringLiteral("pdfjs/issue12750.pdf"), QStringLiteral("fields"), run))
        return;
    const QStringList report = run.lines.filter(QStringLiteral("field-ink "));
    QVERIFY2(report.size() == 1, run.log().constData());
    const QStringList ink = report.first().mid(10).split(QLatin1Char(' '));
    QVERIFY2(ink.size() == 2, run.log().constData());
    QCOMPARE(ink.at(0).toInt(), 0);
    // "value" at 10 points is some tens of dark pixels at any zoom the tab
    // opens with.
    QVERIFY2(ink.at(1).toInt() >= 20, run.log().constData());
}

void TestEndToEndForms::fillForm()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("form.pdf"));
    const QString target = dir.filePath(QStringLiteral("filled.pdf"));
    QVERIFY(VyTestPdfWriter::writeFile(source, ::fillForm()));
    QProcessEnvironment variables = childVariables(QStringLiteral("fill"), target);
    const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
    QVERIFY2(run.succeeded, run.log().constData());
    QVERIFY2(run.lines.contains(QStringLiteral("filled saved=0 modified=1")), run.log().constData());

    const QByteArray json = acroFormJson(target);
    if (json.isEmpty())
        QSKIP("qpdf is not installed");
    QVERIFY2(json.contains("\"value\": \"u:25\""), json.constData());
    QVERIFY2(json.contains("\"value\": \"/Yes\""), json.constData());
}

// A field that names its page, filled through the window as with a real
// pointer and keyboard and saved with Ctrl+S: the typed value is in the
// file.
void TestEndToEndForms::fillByPointer()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("pointer.pdf"));
    QVERIFY(VyTestPdfWriter::writeFile(source, pointerForm()));
    QProcessEnvironment variables = childVariables(QStringLiteral("pointer"));
    const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
    QVERIFY2(run.succeeded, run.log().constData());
    QVERIFY2(run.lines.contains(QStringLiteral("typed modified=1")), run.log().constData());
    QVERIFY2(run.lines.contains(QStringLiteral("pointer-filled saved")), run.log().constData());

    const QByteArray json = acroFormJson(source);
    if (json.isEmpty())
        QSKIP("qpdf is not installed");
    QVERIFY2(json.contains("\"value\": \"u:42\""), json.constData());
}

void TestEndToEndForms::fillWithScripts_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<QByteArray>>("holds");
    QTest::addColumn<QList<QByteArray>>("lacks");
    QTest::addColumn<bool>("shownFormatted"); // other readers draw Total as "5.00"
    QTest::newRow("allowed") << "allow"
                             << QList<QByteArray> {"\"value\": \"u:2\"", "\"value\": \"u:3\"", "\"value\": \"u:5\""}
                             << QList<QByteArray> {"\"value\": \"u:-1\""} << true;
    QTest::newRow("not allowed") << "deny" << QList<QByteArray> {"\"value\": \"u:2\""}
                                 << QList<QByteArray> {"\"value\": \"u:5\""} << false;
}

// The program asks before the form's scripts run, once while the document
// is open when the answer is kept: allowed, the keystroke, validate,
// calculate and format scripts run (-1 refused, Total 5 shown as 5.00);
// not allowed, none runs and Total stays empty. Either way the box is
// ticked, the radio, combo entry and list entry picked, and pdftoppm draws
// every field where we do.
void TestEndToEndForms::fillWithScripts()
{
    QFETCH(QString, answer);
    QFETCH(QList<QByteArray>, holds);
    QFETCH(QList<QByteArray>, lacks);
    QFETCH(bool, shownFormatted);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("sum.pdf"));
    const QString target = dir.filePath(QStringLiteral("filled.pdf"));
    QVERIFY(VyTestPdfWriter::writeFile(source, scriptForm()));
    QProcessEnvironment variables = childVariables(QStringLiteral("scripts"), target);
    variables.insert(QString::fromLatin1(s_scriptAnswerVar), answer);
    const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
    QVERIFY2(run.succeeded, run.log().constData());
    QVERIFY2(run.lines.contains(QStringLiteral("scripts saved=0 questions=1")), run.log().constData());

    const QByteArray json = acroFormJson(target);
    if (json.isEmpty())
        QSKIP("qpdf is not installed");
    // Scripts or not, the ticked, picked and chosen values are saved.
    holds << "\"value\": \"/Yes\""
          << "\"value\": \"/L\""
          << "\"value\": \"u:Green\""
          << "\"value\": \"u:Banana\"";
    for (const QByteArray &part : holds)
        QVERIFY2(json.contains(part), json.constData());
    for (const QByteArray &part : lacks)
        QVERIFY2(!json.contains(part), json.constData());

    // The saved appearances show the formatted total to other readers.
    const QString mutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    if (mutool.isEmpty())
        QSKIP("mutool is not installed");
    QProcess text;
    text.start(mutool,
               {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("txt"), target});
    QVERIFY(text.waitForFinished(60000));
    const QByteArray shown = text.readAllStandardOutput();
    QVERIFY2(shown.contains("5.00") == shownFormatted, shown.constData());

    // pdftoppm puts each field's ink where our own rendering of the saved
    // file does: the whole widget, and inside its frame, where the value
    // is drawn (the filled fields show something there).
    const QString poppler = dir.filePath(QStringLiteral("poppler"));
    const VyPeerRun drawn =
            runPeer(QStringLiteral("pdftoppm"), {"-r", "72", "-png", "-singlefile", target, poppler}, 60000);
    if (drawn.exitCode == -1)
        QSKIP("pdftoppm is not installed");
    QCOMPARE(drawn.exitCode, 0);
    const QImage theirs = QImage(poppler + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    const QImage ours = renderedPage(target, QSize(612, 792));
    QCOMPARE(theirs.size(), ours.size());
    QStringList problems;
    for (int i = 0; i < int(sizeof(s_sumWidgets) / sizeof(s_sumWidgets[0])); ++i) {
        const QRectF r = s_sumWidgets[i];
        const QRect area = QRectF(r.left(), 792 - r.bottom(), r.width(), r.height()).toAlignedRect();
        const bool filled = i == 2 ? shownFormatted : i != 4; // Total with scripts; the radio S stays off
        for (const int inset : {0, 6}) {
            const QRect a = inkBounds(ours, area.adjusted(inset, inset, -inset, -inset));
            const QRect b = inkBounds(theirs, area.adjusted(inset, inset, -inset, -inset));
            const QString where = QStringLiteral("widget %1 inset %2: ours %3, pdftoppm's %4")
                                          .arg(i)
                                          .arg(inset)
                                          .arg(boxText(a), boxText(b));
            if (boundsOffset(a, b) > 2)
                problems << where;
            else if (inset > 0 && a.isEmpty() == filled)
                problems << where + (filled ? QStringLiteral(" (blank)") : QStringLiteral(" (not blank)"));
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void TestEndToEndForms::closeWithFocusedField_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("tab") << "close-tab";
    QTest::newRow("quit") << "quit";
}

// Closing a tab, or quitting, while a form field has the focus and its
// value is discarded: the document goes without calling back into its view
// (under the sanitizers a call into the view being destroyed ends the
// program), and the other tab stays.
void TestEndToEndForms::closeWithFocusedField()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.pdf"));
    const QString second = dir.filePath(QStringLiteral("second.pdf"));
    QVERIFY(VyTestPdfWriter::writeFile(first, pointerForm()));
    QVERIFY(VyTestPdfWriter::writeFile(second, pointerForm()));
    QProcessEnvironment variables = childVariables(how);
    const VyChildRun run = vyRunChild(dir, variables, {first, second}, 120000);
    QVERIFY2(run.succeeded, run.log().constData());
    QVERIFY2(run.lines.contains(QStringLiteral("typed")), run.log().constData());
    if (how == QLatin1String("close-tab"))
        QVERIFY2(run.lines.contains(QStringLiteral("closed first-open=1")), run.log().constData());
}

// Through the window: the wheel over a combo's open list scrolls it, so
// the click on its first row picks the fourth option.
void TestEndToEndForms::comboListWheel()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("combo.pdf"));
    const QString target = dir.filePath(QStringLiteral("picked.pdf"));
    QVERIFY(VyTestPdfWriter::writeFile(source, comboForm()));
    QProcessEnvironment variables = childVariables(QStringLiteral("combo"), target);
    const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
    QVERIFY2(run.succeeded, run.log().constData());
    QVERIFY2(run.lines.contains(QStringLiteral("combo saved=0")), run.log().constData());
    const QByteArray json = acroFormJson(target);
    if (json.isEmpty())
        QSKIP("qpdf is not installed");
    QVERIFY2(json.contains("\"value\": \"u:o3\""), json.constData());
}

// The script question of a field whose keystrokes run a script comes as
// the field takes the focus, before the first key: no key typed waits
// behind it.
void TestEndToEndForms::scriptQuestionBeforeTyping()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("sum.pdf"));
    QVERIFY(VyTestPdfWriter::writeFile(source, scriptForm()));
    QProcessEnvironment variables = childVariables(QStringLiteral("ask-first"));
    const VyChildRun run = vyRunChild(dir, variables, {source}, 120000);
    QVERIFY2(run.succeeded, run.log().constData());
    QVERIFY2(run.lines.filter(QStringLiteral("asked ")) == QStringList {QStringLiteral("asked typed=0")},
             run.log().constData());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(s_childVar))
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestEndToEndForms test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_forms.moc"
