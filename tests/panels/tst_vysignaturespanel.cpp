// The digital signatures panel: its rows from the signing tool's findings
// (a file signed by the real tool), the message row, row layout and the
// verdict's tooltip.
#include "VyPDFDigitalSignaturesSideMenu.h"
#include "VyPDFSignToolRun.h"
#include "VySigningTestKeys.h"
#include "VyViewTestUtil.h"

#include <QAction>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

#include <csignal>

// The tests share one signed file, made in initTestCase() by the real tool. The tool override is
// static, so a test that points it elsewhere sets it back for those that follow.
class TstVySignaturesPanel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    VyCommandManager m_root;
    VySigningTestKeys m_keys;
    // Path of the signed file; filled in by initTestCase() and only read afterwards.
    QString m_signed;

    std::unique_ptr<VyPDFDocumentView> makeView(const QString &p_path)
    {
        return std::unique_ptr<VyPDFDocumentView>(vyViewMakeView(p_path, &m_root, QSize(800, 600)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(vyStartViewTest());
        QVERIFY2(m_keys.make(), qPrintable(m_keys.error()));
        const QString input = vyViewTestPdf(m_dir, 2);
        m_signed = m_dir.filePath("signed.pdf");
        QProcess sign;
        // The keystore is named on the command line, while its PIN goes through standard input.
        sign.start(VY_PDFSIGN_TOOL, {"sign_add_pkcs12", "-if", input, "-of", m_signed, "-sn", "Jane", "-ksf",
                                     m_keys.keystore("good"), "-ksp", "-"});
        // The PIN is ended by a zero byte; closing the channel afterwards gives the tool its end
        // of input.
        sign.write(VySigningTestKeys::pin() + '\0');
        sign.closeWriteChannel();
        QVERIFY(sign.waitForFinished(20000));
        QCOMPARE(sign.exitCode(), 0);
        // Tools started later inherit this variable, through which OpenSSL finds trusted
        // certificates. With the test's own CA there, the signature can come out as valid.
        qputenv("SSL_CERT_FILE", QFile::encodeName(m_keys.caCertificate()));
        VyPDFSignToolRun::setToolOverride(VY_PDFSIGN_TOOL);
    }

    void signedFileShowsItsSignature()
    {
        auto view = makeView(m_signed);
        // Declared after the view, so it is destroyed first and its view pointer does not dangle.
        VyPDFDigitalSignaturesSideMenu panel(nullptr, view.get());
        panel.resize(300, 400);
        panel.reloadSignatures();
        // The check runs in the background.
        QTRY_COMPARE_WITH_TIMEOUT(panel.list()->count(), 1, 20000);
        QVERIFY(panel.refreshAction()->isEnabled());
        const QModelIndex index = panel.list()->model()->index(0, 0);
        const VyPDFDigitalSignatureInfo *record = VyPDFDigitalSignatureItemDelegate::recordOf(index);
        QVERIFY(record);
        QCOMPARE(record->name.value_or(QString()), QString("Jane"));
        // A row alone is not enough; the details need a current row, which the next step sets.
        QVERIFY(!panel.detailsAction()->isEnabled());
        panel.list()->setCurrentRow(0);
        QVERIFY(panel.detailsAction()->isEnabled());

        // The verdict's line shows the report as tooltip, the kind's does not.
        auto *delegate = qobject_cast<VyPDFDigitalSignatureItemDelegate *>(panel.list()->itemDelegate());
        QStyleOptionViewItem option;
        // Same origin and size as the layout computed below, so a point taken from the layout hits
        // the same line inside editorEvent().
        option.rect = QRect(QPoint(0, 0), index.data(Qt::SizeHintRole).toSize());
        const VyPDFDigitalSignatureItemLayout layout = delegate->itemLayout(QPoint(0, 0), index);
        QMouseEvent overVerdict(QEvent::MouseMove, layout.verdictLine.center(), Qt::NoButton, Qt::NoButton,
                                Qt::NoModifier);
        // Called directly, so no real pointer is needed. The delegate stores the tooltip in the
        // model, where the next line reads it.
        delegate->editorEvent(&overVerdict, panel.list()->model(), option, index);
        const QString tip = index.data(Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains("Final result: valid"), qPrintable(tip));
        QMouseEvent overKind(QEvent::MouseMove, layout.kindLine.center(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // Moving on to the kind's line has to clear the tooltip that the verdict's line left
        // behind.
        delegate->editorEvent(&overKind, panel.list()->model(), option, index);
        QCOMPARE(index.data(Qt::ToolTipRole).toString(), QString());
    }

    // While the tool runs the window goes on answering; Cancel in the
    // progress window and closing the document each end the tool.
    void checkRunsInTheBackgroundAndEnds()
    {
        const QString slow = m_dir.filePath("slow/VyPDFSign");
        QVERIFY(QDir().mkpath(m_dir.filePath("slow")));
        QFile script(slow);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The id is written to a temporary name and then renamed, so the file "pid" is complete as
        // soon as it exists. exec keeps the process id, so the id belongs to the sleep itself and
        // not to a shell around it.
        script.write("#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid.tmp\"\n"
                     "mv \"$(dirname \"$0\")/pid.tmp\" \"$(dirname \"$0\")/pid\"\nexec sleep 60\n");
        // Closed before it is run: this flushes the text, and Linux refuses to execute a file that
        // is open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        VyPDFSignToolRun::setToolOverride(slow);
        const QString pidFile = m_dir.filePath("slow/pid");
        // Gives 0 when the file cannot be opened or holds no number, which the check for a
        // positive id catches.
        auto toolPid = [&] {
            QFile file(pidFile);
            return file.open(QIODevice::ReadOnly) ? qint64(file.readAll().trimmed().toLongLong()) : qint64(0);
        };
        auto view = makeView(m_signed);
        for (const bool byCancel : {true, false}) {
            // Otherwise the second round would find the first round's file and test a process that
            // has already ended.
            QFile::remove(pidFile);
            // On the heap, so that the second round can destroy the panel while the tool runs.
            auto panel = std::make_unique<VyPDFDigitalSignaturesSideMenu>(nullptr, view.get());
            panel->reloadSignatures();
            // Back at once, the tool still running, the event loop free.
            QCOMPARE(panel->list()->count(), 0);
            QVERIFY(!panel->refreshAction()->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), 10000);
            const qint64 pid = toolPid();
            QVERIFY(pid > 0);
            // Signal 0 sends nothing and only asks whether the process exists.
            QCOMPARE(::kill(pid_t(pid), 0), 0);
            if (byCancel) {
                auto *progress = panel->findChild<QProgressDialog *>("signatureCheckProgress");
                QVERIFY(progress);
                auto *cancel = progress->findChild<QPushButton *>();
                QVERIFY(cancel);
                QCOMPARE(cancel->text(), QString("Cancel"));
                cancel->click();
                // No waiting here: the click itself has to leave the message row and enable
                // refreshing again.
                QCOMPARE(panel->list()->count(), 1);
                QCOMPARE(panel->list()->model()->index(0, 0).data(VyPDFDigitalSignatureItemDelegate::MessageRole),
                         QVariant(QString("The check of the signatures was cancelled.")));
                QVERIFY(panel->refreshAction()->isEnabled());
            } else {
                // Only the panel goes, the view stays; the panel's destructor has to end the tool.
                panel.reset();
            }
            // The process has to be gone and also reaped, because a zombie would still answer with
            // 0.
            QCOMPARE(::kill(pid_t(pid), 0), -1);
        }
        VyPDFSignToolRun::setToolOverride(VY_PDFSIGN_TOOL);
    }

    void missingToolGivesOneMessageRow()
    {
        VyPDFSignToolRun::setToolOverride(m_dir.filePath("absent"));
        auto view = makeView(m_signed);
        VyPDFDigitalSignaturesSideMenu panel(nullptr, view.get());
        panel.reloadSignatures();
        // Set back before the results are checked. The row is then expected without waiting, so a
        // tool that cannot be started is reported within reloadSignatures().
        VyPDFSignToolRun::setToolOverride(VY_PDFSIGN_TOOL);
        QCOMPARE(panel.list()->count(), 1);
        const QModelIndex index = panel.list()->model()->index(0, 0);
        // A message row has no record, so callers of recordOf() have to expect null.
        QVERIFY(!VyPDFDigitalSignatureItemDelegate::recordOf(index));
        QCOMPARE(
                index.data(VyPDFDigitalSignatureItemDelegate::MessageRole).toString(),
                QString("Failed to fetch information and validate digital signatures of PDF. Missing dependency. (2)"));
        // A double click on it does nothing (no dialog opens to wait for).
        QMetaObject::invokeMethod(&panel, "onSignaturesListWidgetItemDoubleClicked",
                                  Q_ARG(QListWidgetItem *, panel.list()->item(0)));
    }

    void withoutViewTheListIsEmpty()
    {
        VyPDFDigitalSignaturesSideMenu panel(nullptr, nullptr);
        // Without a view there is nothing to check, and the list stays empty with no message row
        // either.
        panel.reloadSignatures();
        QCOMPARE(panel.list()->count(), 0);
        QVERIFY(!panel.detailsAction()->isEnabled());
    }

    void rowLayout()
    {
        VyPDFDigitalSignatureItemDelegate delegate;
        QStandardItemModel model(2, 1);
        // Both rows carry the record value 0 and a message, which makes them message rows; the
        // delegate works on a plain model, without the panel.
        model.setData(model.index(0, 0), quint64(0), VyPDFDigitalSignatureItemDelegate::RecordRole);
        model.setData(model.index(0, 0), "short", VyPDFDigitalSignatureItemDelegate::MessageRole);
        model.setData(model.index(1, 0), quint64(0), VyPDFDigitalSignatureItemDelegate::RecordRole);
        // 15 characters repeated 20 times give 300, far more than one line of the row can hold.
        model.setData(model.index(1, 0), QString("a long message ").repeated(20),
                      VyPDFDigitalSignatureItemDelegate::MessageRole);
        // Below the smallest row width on purpose: 40 is raised to 150.
        delegate.setAvailableWidth(40);
        const VyPDFDigitalSignatureItemLayout shortRow = delegate.itemLayout(QPoint(0, 0), model.index(0, 0));
        QCOMPARE(shortRow.row.width(), 150);
        const VyPDFDigitalSignatureItemLayout longRow = delegate.itemLayout(QPoint(0, 0), model.index(1, 0));
        // Both rows have the same width, so the longer text can only wrap and make its row taller.
        QVERIFY(longRow.row.height() > shortRow.row.height());
        QVERIFY(longRow.kindLine.isNull());
        // QRect::right() is left + width - 1, so 0 + 150 - 1 = 149 puts the icon flush with the
        // row's right edge.
        QCOMPARE(longRow.rightIcon.right(), 149);
    }
};

QTEST_MAIN(TstVySignaturesPanel)
#include "tst_vysignaturespanel.moc"
