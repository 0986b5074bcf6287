// The form-fill environment of a document view serving the engine's
// dialogs (alerts with their buttons and answers, response prompts), the
// document's file name, the script permission, script prints handed to the
// print library, the file choice, and the engine's timers (ticks dropped while a modal
// wait blocks the engine's pump).
#include "VyViewTestUtil.h"

#include "VyMessageBox.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewFormField.h"
#include "VyPDFFormSender.h"
#include "VyPDFLibrary.h"
#include "VyPDFScriptPrinter.h"
#include "VyUserPrompts.h"
#include "VySettings.h"
#include "VyTestPdfWriter.h"

#include "fpdf_formfill.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <functional>

namespace {

// Answers the next message or input box once it shows.
void answerNextBox(std::function<void(QWidget *)> p_answer)
{
    // The box under test runs its own event loop and blocks the caller, so the answer has to come
    // from a timer that fires inside that loop. The timer has no parent and polls every 5 ms until
    // it has answered one box.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, p_answer] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible()
                || (!qobject_cast<VyMessageBox *>(widget) && !qobject_cast<VyMessageInputBox *>(widget)))
                continue;
            // Stopping first keeps a second tick from answering the same box while the answer is
            // still running. The timer is emitting its own signal here, so it is freed with
            // deleteLater and not deleted on the spot.
            timer->stop();
            timer->deleteLater();
            p_answer(widget);
            return;
        }
    });
    timer->start(5);
}

// Gives the UTF-16 units of a text plus a closing zero, the form in which the script callbacks
// take their strings. "Sure?" becomes six elements, an empty text just the zero. Callers keep the
// vector in a named variable because constData() is valid only as long as the vector lives.
QVector<ushort> wide(const QString &p_text)
{
    QVector<ushort> out;
    for (QChar c : p_text)
        out << c.unicode();
    out << 0;
    return out;
}

// Counts the ticks of timers(). It lives outside the class because the callback handed to
// ffiSetTimer is a lambda without captures. The test sets it back to 0 before use.
int s_ticks = 0;

} // namespace

// Most slots share the one view and form field built in initTestCase, so a slot that installs a
// local prompt, printer or runner has to take it out again before it returns. The two slots that
// run document scripts build views of their own.
class TstVyViewFormField : public QObject
{
    Q_OBJECT

private:
    // Holds the PDFs written for the tests. The view on them is deleted in cleanupTestCase, before
    // this member removes the directory.
    QTemporaryDir m_dir;
    VyCommandManager m_root;
    VyPDFDocumentView *m_view = nullptr;
    VyPDFDocumentViewFormField *m_form = nullptr;

private slots:
    // The form field is handed to the document first and then bound to the view by showFormHints.
    // The last check makes sure of that binding, which the dialogs and the script permission rely
    // on.
    void initTestCase()
    {
        QVERIFY(vyStartViewTest());
        m_view = vyViewMakeView(vyViewTestPdf(m_dir, 2), &m_root, QSize(400, 500));
        m_form = new VyPDFDocumentViewFormField;
        m_view->pdfDocument()->setDocumentFormField(m_form);
        m_form->showFormHints(m_view, true);
        QCOMPARE(m_form->view(), m_view);
    }
    // Only the view is deleted. The form field was handed to the view's document and gets no
    // delete of its own.
    void cleanupTestCase() { delete m_view; }

    // The expected answers are 1 for Ok, 2 for Cancel, 3 for No, 4 for Yes and 0 for a box closed
    // without a button. A button type outside the known ones, here 9, falls back to a lone Ok
    // button.
    void alert_data()
    {
        QTest::addColumn<int>("buttonType");
        QTest::addColumn<int>("iconType");
        QTest::addColumn<int>("press"); // 0: close the box
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<int>("answer");
        const QList<int> yesNoCancel {VyMessageBox::Yes, VyMessageBox::No, VyMessageBox::Cancel};
        QTest::newRow("ok") << 0 << 0 << int(VyMessageBox::Ok) << QList<int> {VyMessageBox::Ok} << 1;
        QTest::newRow("ok cancel: cancel")
                << 1 << 1 << int(VyMessageBox::Cancel) << QList<int> {VyMessageBox::Ok, VyMessageBox::Cancel} << 2;
        QTest::newRow("yes no cancel: no") << 3 << 3 << int(VyMessageBox::No) << yesNoCancel << 3;
        QTest::newRow("yes no cancel: yes") << 3 << 7 << int(VyMessageBox::Yes) << yesNoCancel << 4;
        QTest::newRow("closed") << 3 << 2 << 0 << yesNoCancel << 0;
        QTest::newRow("unknown type") << 9 << 0 << int(VyMessageBox::Ok) << QList<int> {VyMessageBox::Ok} << 1;
    }

    // Reads which buttons the box offers while it is open, presses one or closes the box, and
    // compares both the buttons and the number that jsAppAlert returns.
    void alert()
    {
        QFETCH(int, buttonType);
        QFETCH(int, iconType);
        QFETCH(int, press);
        QFETCH(QList<int>, shown);
        QFETCH(int, answer);
        QList<int> seen;
        // Capturing the locals by reference works because jsAppAlert returns only after the box
        // has been answered, while this frame is still alive.
        answerNextBox([&](QWidget *widget) {
            auto *box = static_cast<VyMessageBox *>(widget);
            // A button counts as offered only if it exists and is visible, so a null pointer and a
            // hidden button are both passed over.
            for (int b : {VyMessageBox::Ok, VyMessageBox::Cancel, VyMessageBox::Yes, VyMessageBox::No})
                if (box->button(VyMessageBox::Button(b)) && box->button(VyMessageBox::Button(b))->isVisible())
                    seen << b;
            if (press)
                box->button(VyMessageBox::Button(press))->click();
            else
                box->close();
        });
        const QVector<ushort> message = wide(QStringLiteral("Sure?")), title = wide(QStringLiteral("Form"));
        QCOMPARE(m_form->jsAppAlert(message.constData(), title.constData(), buttonType, iconType), answer);
        // The buttons are collected in the order of the probe loop, which differs from the order
        // in the rows, so both lists are sorted before they are compared.
        std::sort(seen.begin(), seen.end());
        std::sort(shown.begin(), shown.end());
        QCOMPARE(seen, shown);
    }

    // The answer counts the bytes of the reply in UTF-16 without a closing zero: "abc" gives 3 * 2
    // = 6. A label is appended to the question after a blank line and gets a colon.
    void response_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<int>("bufferLength");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("copied");
        // The length is given because the bytes contain zeros, at which a plain literal would end.
        const QByteArray abc("a\0b\0c\0", 6);
        QTest::newRow("label") << "Name" << false << 16 << "Who?\n\nName:" << 6 << abc;
        // Only three bytes fit, so the copy ends in the middle of the second character, yet the
        // answer still tells the full length of 6.
        QTest::newRow("no label, short buffer") << "" << false << 3 << "Who?" << 6 << abc.left(3);
        QTest::newRow("cancelled") << "" << true << 16 << "Who?" << 0 << QByteArray();
    }

    // Types "abc" into the box in each row, also in the cancelled one, where the text must reach
    // neither the answer nor the buffer.
    void response()
    {
        QFETCH(QString, label);
        QFETCH(bool, cancel);
        QFETCH(int, bufferLength);
        QFETCH(QString, prompt);
        QFETCH(int, answer);
        QFETCH(QByteArray, copied);
        QString shownText;
        answerNextBox([&](QWidget *widget) {
            auto *box = static_cast<VyMessageInputBox *>(widget);
            // The prompt label is recognised by the question it starts with, and its full text
            // shows how question and label were joined.
            for (QLabel *l : box->findChildren<QLabel *>())
                if (l->text().startsWith(QLatin1String("Who?")))
                    shownText = l->text();
            box->lineEdit()->setText(QStringLiteral("abc"));
            if (cancel)
                box->onCancelButtonClicked();
            else
                box->onOkButtonClicked();
        });
        // The filler byte makes writes visible. In the first row 6 of 16 bytes are copied, so the
        // other 10 must still hold the filler, which also rules out a closing zero written behind
        // the text.
        QByteArray buffer(bufferLength, '\xAA');
        const QVector<ushort> question = wide(QStringLiteral("Who?")), title = wide(QStringLiteral("T")),
                              initial = wide(QString()), labelText = wide(label);
        QCOMPARE(m_form->jsAppResponse(question.constData(), title.constData(), initial.constData(),
                                       labelText.constData(), 0, buffer.data(), bufferLength),
                 answer);
        QCOMPARE(buffer.left(copied.size()), copied);
        QVERIFY(buffer.mid(copied.size()).count('\xAA') == bufferLength - copied.size());
        QCOMPARE(shownText, prompt);
    }

    void filePathIsTheName()
    {
        // A call without a buffer only asks for the size, and a second call with that size fills
        // it. The name has 10 characters, so n is 11 with the closing zero.
        const int n = m_form->jsDocGetFilePath(nullptr, 0);
        QByteArray buffer(n, '\0');
        QCOMPARE(m_form->jsDocGetFilePath(buffer.data(), n), n);
        QCOMPARE(buffer, QByteArray("pages2.pdf\0", 11));
    }

    // Mail and submission leave the engine call first; a mail without form
    // data attaches the whole document under its file name.
    void mailRunsAfterTheEngineCall()
    {
        VyPDFFormSender *sender = m_form->formSender();
        // Stands in for the security question and allows the mail at once, so no box opens.
        sender->setAsker([](const QString &, const QString &, int, int) { return int(VyMessageBox::Allow); });
        QStringList arguments;
        int runs = 0;
        // Records the program arguments in place of starting a mail program.
        sender->setRunner([&](const QString &, const QStringList &p_arguments) {
            ++runs;
            arguments = p_arguments;
        });
        const QString to = QStringLiteral("a@x.org");
        // Null form data of length 0 makes the sender attach the document itself. utf16() gives a
        // zero-terminated string that stays valid while the named QString is unchanged.
        m_form->jsDocMail(nullptr, 0, 0, reinterpret_cast<FPDF_WIDESTRING>(to.utf16()), nullptr, nullptr, nullptr,
                          nullptr);
        // Nothing may have run yet when the engine call returns. The sender acts in the event
        // loop, which the next line turns once.
        QCOMPARE(runs, 0);
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
        QCOMPARE(arguments.last(), QStringLiteral("mailto:a@x.org"));
        QFile attachment(arguments.at(2));
        QCOMPARE(QFileInfo(attachment).fileName(), QStringLiteral("pages2.pdf"));
        QVERIFY(attachment.open(QIODevice::ReadOnly));
        QVERIFY(attachment.readAll().startsWith("%PDF"));
        // Both are taken out because the runner refers to locals of this slot while the sender
        // lives on with m_form.
        sender->setRunner(nullptr);
        sender->setAsker(nullptr);
    }

    // The refusal is not remembered: the second call asks again and gets the new answer, which is
    // why two questions are recorded.
    void scriptPermission()
    {
        VyViewTestSecurityPrompts prompts;
        VyPDFActionSecurityCheck::setPrompts(&prompts);
        prompts.answer = VyPDFSecurityAnswer {false, 0, false};
        QVERIFY(!m_form->ffiVyIsJavaScriptAllowed());
        prompts.answer = VyPDFSecurityAnswer {true, 0, false};
        QVERIFY(m_form->ffiVyIsJavaScriptAllowed());
        QCOMPARE(prompts.questions, (QStringList {"JavaScript", "JavaScript"}));
        // Without a view nothing is asked and nothing runs.
        VyPDFDocumentViewFormField unbound;
        QVERIFY(!unbound.ffiVyIsJavaScriptAllowed());
        QCOMPARE(prompts.questions.size(), 2);
        // The prompts object is a local, so it must not stay installed beyond this slot.
        VyPDFActionSecurityCheck::setPrompts(nullptr);
    }

    // The document has two pages, counted from 0, and an end of -1 means the last page. Pages 7 to
    // 9 are clamped to 1 and 1, and an end before the start is raised to the start, so 1 to 0
    // prints page 1.
    void scriptPrint_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("whole document") << 0 << -1 << 0 << 1;
        QTest::newRow("one page") << 1 << 1 << 1 << 1;
        QTest::newRow("beyond the end") << 7 << 9 << 1 << 1;
        QTest::newRow("end before start") << 1 << 0 << 1 << 1;
    }

    void scriptPrint()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, first);
        QFETCH(int, last);
        // Keeps the requests in place of printing, so the test can read the page range and the
        // flags that were worked out.
        struct Printer : VyPDFScriptPrinter
        {
            QList<VyPDFScriptPrintRequest> requests;
            void print(VyPDFDocumentView *, const VyPDFScriptPrintRequest &p_request) override
            {
                requests << p_request;
            }
        } printer;
        VyPDFScriptPrinter::install(&printer);
        // The flags after the page range ask for shrinking and reversed order but no annotations,
        // which the check of r below expects.
        m_form->jsDocPrint(1, start, end, 0, 1, 0, 1, 0);
        // Once the engine's call has returned, and one at a time.
        m_form->jsDocPrint(1, 0, -1, 0, 0, 0, 0, 1);
        QVERIFY(printer.requests.isEmpty());
        QTRY_COMPARE(printer.requests.size(), 1);
        const VyPDFScriptPrintRequest r = printer.requests.first();
        QCOMPARE(r.firstPage, first);
        QCOMPARE(r.lastPage, last);
        QVERIFY(r.reversed && r.shrinkToFit && !r.annotations);
        m_form->jsDocPrint(1, 0, -1, 0, 0, 0, 0, 1);
        QTRY_COMPARE(printer.requests.size(), 2);
        // The printer is a local of this slot and has to be uninstalled before it goes out of
        // scope.
        VyPDFScriptPrinter::install(nullptr);
    }

    void browseForFile()
    {
        VyUserPrompts::functions().openFileName = [](QWidget *, const QString &, const QString &, const QString &,
                                                     QString *) { return QStringLiteral("/tmp/ä b.txt"); };
        // The path is returned as UTF-8 with a closing zero: the umlaut takes two bytes, so 13
        // bytes of text give n = 14. Taking n bytes of the literal below includes its own zero in
        // the comparison.
        QByteArray buffer(64, 'x');
        const int n = m_form->jsFieldBrowse(buffer.data(), buffer.size());
        QCOMPARE(n, QByteArray("/tmp/ä b.txt").size() + 1);
        QCOMPARE(buffer.left(n), QByteArray("/tmp/ä b.txt", n));
        // The replaced file dialog is global, so the standard functions are put back.
        VyUserPrompts::reset();
    }

    // A document script's timer through the view: its tick runs the script
    // (asked first), which sets a field.
    void scriptTimer()
    {
        // Notes the ids of the timers that the script starts. The base class still creates the
        // real timer, so its id can be used for a tick sent by hand.
        struct Recording : VyPDFDocumentViewFormField
        {
            QList<int> ids;
            int ffiSetTimer(int p_interval, TimerCallback p_callback) override
            {
                const int id = VyPDFDocumentViewFormField::ffiSetTimer(p_interval, p_callback);
                ids << id;
                return id;
            }
        };
        VyTestPdfWriter pdf;
        const int page = pdf.addPage("/MediaBox [0 0 200 300]");
        const int field = pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (late) /Rect [10 10 100 30]");
        // The open action only starts a timer. Its 60 seconds are long enough that the tick does
        // not come by itself during the test.
        pdf.setCatalogEntries(
                "/AcroForm << /Fields [" + VyTestPdfWriter::ref(field)
                + "] /DA (/Helv 0 Tf 0 g) >> /OpenAction << /S /JavaScript /JS "
                + VyTestPdfWriter::literal("app.setTimeOut(\"this.getField('late').value = 'ticked'\", 60000)")
                + " >>");
        const QString path = m_dir.filePath(QStringLiteral("timer.pdf"));
        QVERIFY(pdf.write(path));
        QScopedPointer<VyPDFDocumentView> view(vyViewMakeView(path, &m_root, QSize(300, 400)));
        auto *form = new Recording;
        view->pdfDocument()->setDocumentFormField(form);
        form->showFormHints(view.data(), true);
        VyViewTestSecurityPrompts prompts;
        VyPDFActionSecurityCheck::setPrompts(&prompts);
        {
            // The open action is started by a direct engine call, so the test takes the engine
            // lock itself. The block releases it before the form is used further.
            VyPDFEngineLocker locker;
            FORM_DoDocumentOpenAction(form->formHandle());
        }
        QCOMPARE(form->ids.size(), 1);
        QVERIFY(!form->exportFDF().contains(QStringLiteral("ticked")));
        // Delivers the tick without the wait. The event carries the id that ffiSetTimer returned,
        // by which the form finds the script's callback.
        QTimerEvent tick(form->ids.first());
        QCoreApplication::sendEvent(form, &tick);
        QVERIFY(form->exportFDF().contains(QStringLiteral("(ticked)")));
        // One question belongs to the open action and one to the tick.
        QCOMPARE(prompts.questions, (QStringList {"JavaScript", "JavaScript"}));
        VyPDFActionSecurityCheck::setPrompts(nullptr);
    }

    // "Never allow" set while the document is open stops its scripts even
    // though the user allowed them for this document before.
    void neverAllowStopsScriptsAllowedBefore()
    {
        VyTestPdfWriter pdf;
        const int page = pdf.addPage("/MediaBox [0 0 200 300]");
        const int field = pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (out) /Rect [10 10 100 30]");
        pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(field)
                              + "] /DA (/Helv 0 Tf 0 g) >> /OpenAction << /S /JavaScript /JS "
                              + VyTestPdfWriter::literal("this.getField('out').value = 'ran'") + " >>");
        const QString path = m_dir.filePath(QStringLiteral("never.pdf"));
        QVERIFY(pdf.write(path));
        VySettings *settings = vyAppSettings();
        const QString key = QStringLiteral("security/javascript");
        VyViewTestSecurityPrompts prompts;
        VyPDFActionSecurityCheck::setPrompts(&prompts);
        // Setting 2 must keep the script from running, and setting 1 is the counter-check that the
        // same document does run it. Each round loads a fresh view, so a value set by one script
        // cannot show up in the other round.
        for (int setting : {2, 1}) {
            QScopedPointer<VyPDFDocumentView> view(vyViewMakeView(path, &m_root, QSize(300, 400)));
            auto *form = new VyPDFDocumentViewFormField;
            view->pdfDocument()->setDocumentFormField(form);
            form->showFormHints(view.data(), true);
            // The permission for this document is stored before the setting changes, because the
            // test is about a setting that overrules an earlier decision.
            view->setJavaScriptSecurityDecision(1);
            settings->setValue(key, setting);
            {
                VyPDFEngineLocker locker;
                FORM_DoDocumentOpenAction(form->formHandle());
            }
            QCOMPARE(form->exportFDF().contains(QStringLiteral("(ran)")), setting == 1);
        }
        // Neither round asks: the setting decides in both.
        QVERIFY(prompts.questions.isEmpty());
        // The application's settings outlive this slot, so the key goes back to 0.
        settings->setValue(key, 0);
        VyPDFActionSecurityCheck::setPrompts(nullptr);
    }

    void timers()
    {
        s_ticks = 0;
        // With an interval of a minute only the ticks sent by hand arrive, so each count is exact.
        const int id = m_form->ffiSetTimer(60000, [](int) { ++s_ticks; });
        QVERIFY(id > 0);
        QTimerEvent tick(id);
        QCoreApplication::sendEvent(m_form, &tick);
        QCOMPARE(s_ticks, 1);
        {
            // A modal wait holds the engine's pump: the tick is dropped.
            VyPDFPlatformPumpBlocker blocked;
            QCoreApplication::sendEvent(m_form, &tick);
            QCOMPARE(s_ticks, 1);
        }
        // The blocker is gone with its block, so ticks count again. The dropped one is not made up
        // for: the count is 2, not 3.
        QCoreApplication::sendEvent(m_form, &tick);
        QCOMPARE(s_ticks, 2);
        m_form->ffiKillTimer(id);
        // A tick that still arrives after its timer was killed finds no callback.
        QCoreApplication::sendEvent(m_form, &tick);
        QCOMPARE(s_ticks, 2);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstVyViewFormField)
#include "tst_vyviewformfield.moc"
