// The form field properties panel over bench_fields' form (10,000 text
// fields, 500 radio groups) with a styled text field of 500 widgets on 500
// pages and a radio group of 500 buttons:
//
// - the panel loading a text field, a radio button (its group list walks
//   all 12,000+ widgets) and the big text field: median and p95;
// - Apply of a value and of a font size to the 500-widget field (every
//   appearance redrawn), and of the radio group's switch to export values;
// - beside it "mutool run set.js in.pdf out.pdf value": the value set and
//   the appearance updated on every widget of the big field, saved.
//
//   xvfb-run -a bench_fieldprops [--runs R]     (default 20 loads, 3 Applies)

#include "VyPDFAcroFormFieldPropertiesSideMenu.h"

#include "BenchStats.h"
#include "BenchUtil.h"
#include "VyBenchForm.h"
#include "VyBenchView.h"

#include "VyCommandManager.h"
#include "VyPDFAcroFormFieldHelper.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentFormField.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VyTestPdfWriter.h"

#include <vypdf_field.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include "VyMessageBox.h"
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

// Runs with the engine locked by the caller, as main does for its four lookups. Gives the first
// widget of the first node with that full name, or null when no node matches or the matching ones
// have no widgets. The list holds bare pointers, so the loop passes over the remaining nodes
// without leaving early and all of them are deleted together.
VYPDF_ANNOTDICT widgetOf(FPDF_DOCUMENT p_document, int p_pageCount, const QString &p_name)
{
    QList<VyPDFAcroFormFieldNode *> nodes;
    VyPDFAcroFormFieldHelper::collectFieldTree(p_document, p_pageCount, nodes);
    VYPDF_ANNOTDICT found = nullptr;
    for (VyPDFAcroFormFieldNode *node : qAsConst(nodes))
        if (!found && node->fullName == p_name && !node->widgets.isEmpty())
            found = node->widgets.first().widget;
    qDeleteAll(nodes);
    return found;
}

// Arguments: 0 the input, 1 the output, 2 the value, 3 the first page to touch, counted from 0.
// Widgets are picked by type and not by name, so only the start page keeps the script away from
// the plain text fields on the pages before it.
const char *const SetScript = "var doc = new PDFDocument(scriptArgs[0]);\n"
                              "var first = parseInt(scriptArgs[3]);\n"
                              "for (var p = first; p < doc.countPages(); ++p) {\n"
                              "  var widgets = doc.loadPage(p).getWidgets();\n"
                              "  for (var i = 0; i < widgets.length; ++i)\n"
                              "    if (widgets[i].getFieldType() == 'text') {\n"
                              "      widgets[i].setTextValue(scriptArgs[2]);\n"
                              "      widgets[i].update();\n"
                              "    }\n"
                              "}\n"
                              "doc.save(scriptArgs[1]);\n";

} // namespace

int main(int argc, char **argv)
{
    // Sets the rounds of the load test alone, with a floor of 3; the Apply and mutool loops have a
    // fixed count of three.
    int runs = 20;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(3, std::atoi(argv[++i]));
    QApplication app(argc, argv);
    vyBenchViewSettings();
    if (!VyPDFLibrary::instance()->initialize())
        return 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fields.pdf"));
    VyTestPdfWriter::writeFile(path, vyBenchGenerateForm(10000, 500, QByteArray(), 500, 500));
    // Pages taken by the plain form at 120 widgets a page, rounded up: (10000 + 2000 + 119) / 120
    // = 100. Counted from 0, page 100 is therefore the first one after them, where the 500 pages
    // of the big field start.
    const int formPages = (10000 + 4 * 500 + 119) / 120;

    QWidget host;
    vyBenchShowHost(host);
    VyCommandManager root;
    VyPDFDocumentView view(nullptr, new VyPDFDocument(path, QString(), VyPDFDocumentFormField::createForView()), &root);
    auto *panel = new VyPDFAcroFormFieldPropertiesSideMenu(&host, &view);
    host.layout()->addWidget(panel);
    FPDF_DOCUMENT document = view.pdfDocument()->handle();
    const int pages = view.pdfDocument()->pageCount();
    VYPDF_ANNOTDICT text = nullptr, radio = nullptr, big = nullptr, bigRadio = nullptr;
    {
        // The lookups walk the document through engine handles, so the lock covers all four and
        // ends with this block, before the panel is used.
        VyPDFEngineLocker locker;
        text = widgetOf(document, pages, QStringLiteral("text5000"));
        radio = widgetOf(document, pages, QStringLiteral("group250"));
        big = widgetOf(document, pages, QStringLiteral("big"));
        bigRadio = widgetOf(document, pages, QStringLiteral("bigradio"));
    }
    if (!text || !radio || !big || !bigRadio) {
        std::fprintf(stderr, "fields not found\n");
        return 1;
    }
    // Returns a bare pointer that the caller owns; each one goes straight into a unique_ptr below.
    const auto record = [&](VYPDF_ANNOTDICT p_widget, int p_page) {
        return new VyPDFAcroFormFieldProperties(document, pages, view.pdfDocument()->formHandle(), p_widget, p_page);
    };
    // The order counts: entries 0 to 2 pair with names for the load test, entry 2 is also the
    // field that gets the Applies, and entry 3 serves only the export value switch. The page
    // numbers follow from 120 widgets a page: text5000 is on 5000 / 120 = 41, and group250 comes
    // after 10000 texts and 250 * 4 buttons, so 11000 / 120 = 91.
    std::unique_ptr<VyPDFAcroFormFieldProperties> records[] = {
            std::unique_ptr<VyPDFAcroFormFieldProperties>(record(text, 5000 / 120)),
            std::unique_ptr<VyPDFAcroFormFieldProperties>(record(radio, (10000 + 1000) / 120)),
            std::unique_ptr<VyPDFAcroFormFieldProperties>(record(big, formPages)),
            std::unique_ptr<VyPDFAcroFormFieldProperties>(record(bigRadio, formPages + 500))};
    const char *names[] = {"text field", "radio button", "500-widget text field"};
    for (int k = 0; k < 3; ++k) {
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer clock;
            clock.start();
            panel->setProperties(records[k].get());
            // The time is read before the panel is emptied, so clearing is not counted and each
            // load starts from a panel without a record.
            times.push_back(clock.nsecsElapsed() / 1e6);
            panel->setProperties(nullptr);
        }
        const bench::Stats s = bench::stats(times);
        std::printf("load %s: median %.1f ms, p95 %.1f ms\n", names[k], s.median, s.p95);
    }

    // A message box would stop the run: its text is printed and it is
    // answered with OK or Yes.
    QTimer boxes;
    // main never enters app.exec(), so this timer depends on an event loop started further down,
    // such as the one a modal box runs while Apply waits for its answer.
    QObject::connect(&boxes, &QTimer::timeout, [] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<VyMessageBox *>(top); box && box->isVisible()) {
                for (QLabel *label : box->findChildren<QLabel *>())
                    if (!label->text().isEmpty())
                        std::fprintf(stderr, "message: %s\n", qPrintable(label->text()));
                // OK is tried first and the loop stops at the first button the box has, so Yes is
                // pressed only on a box without OK.
                for (int code : {VyMessageBox::Ok, VyMessageBox::Yes})
                    if (QPushButton *button = box->button(VyMessageBox::Button(code))) {
                        button->click();
                        break;
                    }
            }
    });
    boxes.start(1);
    // Loading the record, editing and marking the change happen before the clock starts. click()
    // calls directly connected slots before it returns, so the time covers the work Apply does in
    // them. The widgets are found by object name, and findChild gives null for a name the panel
    // does not have, so these names must stay in step with the panel.
    const auto timeApply = [&](VyPDFAcroFormFieldProperties *p_record, const std::function<void()> &p_edit) {
        panel->setProperties(p_record);
        p_edit();
        panel->markModified();
        QElapsedTimer clock;
        clock.start();
        panel->findChild<QPushButton *>(QStringLiteral("applyButton"))->click();
        const double ms = clock.nsecsElapsed() / 1e6;
        panel->setProperties(nullptr);
        return ms;
    };
    std::vector<double> value, size, exportValues, mutool;
    for (int r = 0; r < 3; ++r) {
        // The round number makes the value differ each time, and the sizes below run 11, 12, 13,
        // so no Apply repeats the one before it.
        value.push_back(timeApply(records[2].get(), [&] {
            panel->findChild<QLineEdit *>(QStringLiteral("tfTextLineEdit"))
                    ->setProperty("real-text", QStringLiteral("new value %1").arg(r));
        }));
        size.push_back(timeApply(records[2].get(), [&] {
            panel->findChild<QComboBox *>(QStringLiteral("fontSizeComboBox"))->setEditText(QString::number(11 + r));
        }));
        // click() flips the box from the state the panel loaded; it does not set a fixed state.
        exportValues.push_back(timeApply(records[3].get(), [&] {
            panel->findChild<QCheckBox *>(QStringLiteral("exportNameCheckBox"))->click();
        }));
    }
    const QString script = dir.filePath(QStringLiteral("set.js"));
    QFile file(script);
    if (file.open(QIODevice::WriteOnly))
        file.write(SetScript);
    file.close();
    // mutool reads the file first written to disk, since nothing here saves the Applies made in
    // the view. Its time also covers starting the process, reading the file and saving, which the
    // Apply times leave out. runProgram counts in seconds, hence the factor 1000.
    for (int r = 0; r < 3; ++r)
        mutool.push_back(bench::runProgram({"mutool", "run", script.toStdString(), path.toStdString(),
                                            dir.filePath(QStringLiteral("out.pdf")).toStdString(), "new value",
                                            std::to_string(formPages)},
                                           true)
                         * 1000);
    std::printf("Apply to the 500-widget field: value %.1f ms, font size %.1f ms; 500-button group to export "
                "values %.1f ms\n",
                bench::median(value), bench::median(size), bench::median(exportValues));
    std::printf("mutool run set.js (value and appearance on the 500 widgets, saved): %.1f ms\n", bench::median(mutool));
    return 0;
}
