// The new-pages dialog of the new-document command: its form follows the
// page size, the unit and the orientation; exec hands back what Create
// confirmed, nothing after Cancel, and refuses an empty title.

#include "VyTestModalAnswers.h"
#include "VyApplication.h"
#include "VyMessageBox.h"
#include "VyPDFNewDocumentPagesDialog.h"
#include "VySettings.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

const QSizeF s_a4(595.275590551181, 841.8897637795275);

template<class T>
T *child(QWidget *p_dialog, const char *p_name)
{
    return p_dialog->findChild<T *>(QLatin1String(p_name));
}

// The dialog while its window is the active modal one.
VyPDFNewDocumentPagesDialog *shownDialog()
{
    QWidget *modal = QApplication::activeModalWidget();
    return modal && !qobject_cast<VyMessageBox *>(modal) ? modal->findChild<VyPDFNewDocumentPagesDialog *>() : nullptr;
}

} // namespace

class TstNewPagesDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VyApplication::instance()->setSettings(new VySettings());
        vyAppSettings()->setValue(QStringLiteral("measure/unit"), 1); // cm
    }

    void formFollowsSizeUnitAndOrientation()
    {
        VyPDFNewDocumentPagesDialog dialog(nullptr, VyPDFNewDocumentPagesDialog::NewDocument, s_a4, 1, QString());
        auto *width = child<QDoubleSpinBox>(&dialog, "widthDoubleSpinBox");
        auto *height = child<QDoubleSpinBox>(&dialog, "heightDoubleSpinBox");
        auto *formats = child<QComboBox>(&dialog, "stdDINFormatsComboBox");
        auto *widthUnit = child<QComboBox>(&dialog, "widthUnitComboBox");
        auto *heightUnit = child<QComboBox>(&dialog, "heightUnitComboBox");
        auto *portrait = child<QRadioButton>(&dialog, "portraitRadioButton");
        auto *landscape = child<QRadioButton>(&dialog, "landscapeRadioButton");
        QVERIFY(width && height && formats && widthUnit && heightUnit && portrait && landscape);

        // A4 in centimetres, portrait, the A4 entry chosen; the title.
        QCOMPARE(width->value(), 21.0);
        QCOMPARE(height->value(), 29.7);
        QVERIFY(portrait->isChecked());
        QCOMPARE(formats->currentData().toInt(), int(QPageSize::A4));
        QVERIFY(formats->currentText().startsWith(QStringLiteral("A4  [ 210mm x 297mm ]")));
        QCOMPARE(child<QLineEdit>(&dialog, "titleLineEdit")->text(), QStringLiteral("Unnamed"));

        // Millimetres: both values times ten, both unit boxes along, the
        // standard entry kept.
        widthUnit->setCurrentIndex(2);
        QCOMPARE(width->value(), 210.0);
        QCOMPARE(height->value(), 297.0);
        QCOMPARE(heightUnit->currentIndex(), 2);
        QCOMPARE(formats->currentData().toInt(), int(QPageSize::A4));

        // A width above the height: landscape, "User defined"; Portrait
        // swaps the values back.
        width->setValue(400);
        QVERIFY(landscape->isChecked());
        QCOMPARE(formats->currentIndex(), 0);
        portrait->click();
        QCOMPARE(width->value(), 297.0);
        QCOMPARE(height->value(), 400.0);
        QVERIFY(portrait->isChecked());

        // Letter is defined in inches: the units follow.
        formats->setCurrentIndex(formats->findData(int(QPageSize::Letter)));
        QCOMPARE(widthUnit->currentIndex(), 3);
        QCOMPARE(width->value(), 8.5);
        QCOMPARE(height->value(), 11.0);
        QCOMPARE(dialog.pageSizePt(), QSizeF(612, 792));

        VyPDFNewDocumentPagesDialog other(nullptr, VyPDFNewDocumentPagesDialog::NewDocument, QSizeF(100, 100), 0,
                                          QStringLiteral("Mine"));
        QCOMPARE(child<QComboBox>(&other, "stdDINFormatsComboBox")->currentIndex(), 0);
        QCOMPARE(other.emptyPageCount(), 1);
    }

    void execHandsBackWhatCreateConfirmed()
    {
        VyPDFNewDocumentPagesDialog::Result result;
        QString title;
        vyWhileRunning(
                [&title]() {
                    VyPDFNewDocumentPagesDialog *dialog = shownDialog();
                    if (!dialog)
                        return false;
                    title = dialog->window()->windowTitle();
                    child<QSpinBox>(dialog, "countSpinBox")->setValue(3);
                    child<QLineEdit>(dialog, "titleLineEdit")->setText(QStringLiteral("Letters"));
                    QTest::mouseClick(child<QPushButton>(dialog, "createButton"), Qt::LeftButton);
                    return true;
                },
                [&result]() {
                    result = VyPDFNewDocumentPagesDialog::exec(nullptr, VyPDFNewDocumentPagesDialog::NewDocument, s_a4,
                                                               1, QString());
                });
        QCOMPARE(title, QStringLiteral("Create new document"));
        QVERIFY(!result.cancelled);
        QCOMPARE(result.title, QStringLiteral("Letters"));
        QCOMPARE(result.pageCount, 3);
        QVERIFY(qAbs(result.pageSize.width() - s_a4.width()) < 1e-6);
        QVERIFY(qAbs(result.pageSize.height() - s_a4.height()) < 1e-6);
    }

    // An empty title is refused with a message and the dialog stays; Cancel
    // then gives nothing.
    void emptyTitleIsRefusedAndCancelGivesNothing()
    {
        VyPDFNewDocumentPagesDialog::Result result;
        QString message;
        int stage = 0;
        vyWhileRunning(
                [&]() {
                    QWidget *modal = QApplication::activeModalWidget();
                    VyPDFNewDocumentPagesDialog *dialog = shownDialog();
                    if (stage == 0 && dialog) {
                        child<QLineEdit>(dialog, "titleLineEdit")->setText(QStringLiteral("   "));
                        stage = 1;
                        // The message box runs its own loop: clicked from a turn of its own.
                        QTimer::singleShot(0, dialog, [dialog]() {
                            QTest::mouseClick(child<QPushButton>(dialog, "createButton"), Qt::LeftButton);
                        });
                    } else if (stage == 1 && qobject_cast<VyMessageBox *>(modal)) {
                        for (QLabel *label : modal->findChildren<QLabel *>())
                            message += label->text();
                        modal->close();
                        stage = 2;
                    } else if (stage == 2 && dialog) {
                        QTest::mouseClick(child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
                        return true;
                    }
                    return false;
                },
                [&result]() {
                    result = VyPDFNewDocumentPagesDialog::exec(nullptr, VyPDFNewDocumentPagesDialog::NewDocument, s_a4,
                                                               1, QString());
                });
        QVERIFY2(message.contains(QStringLiteral("Title can not be empty.")), qPrintable(message));
        QVERIFY(result.cancelled);
        QVERIFY(result.title.isEmpty());
        QCOMPARE(result.pageCount, 0);
        QVERIFY(!result.pageSize.isValid());
    }
};

int main(int argc, char **argv)
{
    VyApplication app(argc, argv);
    TstNewPagesDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_newpagesdialog.moc"
