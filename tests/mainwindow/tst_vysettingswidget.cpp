// The settings dialog: every key it edits shown and written back unchanged,
// the buttons following the real difference to the application's store,
// closing with and without changes, the font folders, and what the open
// document views do once it has closed.

#include "VyApplication.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyCustomTitlebarWindow.h"
#include "VyDocumentGroupView.h"
#include "VyFTFontDatabase.h"
#include "VyLengthUnits.h"
#include "VyMainWidget.h"
#include "VyMessageBox.h"
#include "VyPDFActionSecurityCheck.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentScrollView.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFDocumentViewOverlayMessageWidget.h"
#include "VyPDFLibrary.h"
#include "VySettings.h"
#include "VySettingsSchema.h"
#include "VySettingsWidget.h"
#include "VyTestModalAnswers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

VyApplication *app()
{
    return VyApplication::instance();
}

// Looks a control up by its object name in the form. Callers use the result without a check, so
// the warning tells which name was not found.
template<class W>
W *child(QWidget *p_widget, const char *p_name)
{
    W *found = p_widget->findChild<W *>(QLatin1String(p_name));
    if (!found)
        qWarning("no control %s", p_name);
    return found;
}

// The language buttons are told apart by their "locale_name" property and not by object name.
// Gives null when no button carries the code.
QRadioButton *languageButton(VySettingsWidget *p_widget, const QString &p_code)
{
    for (QRadioButton *radio : child<QWidget>(p_widget, "languageGroupBox")->findChildren<QRadioButton *>())
        if (radio->property("locale_name").toString() == p_code)
            return radio;
    return nullptr;
}

// Answers the visible message box whose text holds p_text, once it shows.
void answerBoxWith(const QString &p_text, VyMessageBox::Button p_button)
{
    // The first function looks for the box and the second clicks its button. Because the search
    // matches the text and not just the type, two answers can wait at once and each takes its own
    // box, as the question followed by an error needs.
    vyWhenOpen<VyMessageBox>(
            [p_text]() -> VyMessageBox * {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    auto *box = qobject_cast<VyMessageBox *>(top);
                    if (!box || !box->isVisible())
                        continue;
                    for (QLabel *label : box->findChildren<QLabel *>())
                        if (label->text().contains(p_text))
                            return box;
                }
                return nullptr;
            },
            [p_button](VyMessageBox *p_box) { QTest::mouseClick(p_box->button(p_button), Qt::LeftButton); });
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray fileBytes(const QString &p_path)
{
    QFile file(p_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A value other than the default for each key the dialog edits.
QMap<QString, QVariant> nonDefaults()
{
    // A key that the dialog failed to load or save would show its default, so a differing value
    // exposes it. The toolbar value is 511 - 449 = 62, that is 2 + 4 + 8 + 16 + 32: the five
    // buttons that are off by default. In the font folders the last character of each part is a
    // flag, so the blank after "/b" belongs to the value.
    return {{"user/custom_username", "Anna Berg"},
            {"user/username_type", 1},
            {"language/code", "de"},
            {"view/mode/count_max_multi_pages_per_row", 5},
            {"view/page_gap", 33},
            {"view/render_async", false},
            {"view/menu_visibility/top_side_main_menu", false},
            {"view/menu_visibility/top_side_main_menu_tab_name", "forms"},
            {"view/menu_visibility/left_side_menu", false},
            {"view/menu_visibility/left_side_menu_tab_name", "dsignatures"},
            {"view/menu_visibility/right_side_menu", false},
            // The right side menu has one tab only: its default is its one value.
            {"view/menu_visibility/right_side_menu_tab_name", "quick"},
            {"view/default_view_mode", 5},
            {"view/default_zoom", 3},
            {"view/text_select_toolbar/enabled", false},
            {"view/text_select_toolbar/buttons", 0x1ff - 449},
            {"measure/unit", 4},
            {"security/uri_action", 2},
            {"security/launch_action", 1},
            {"security/named_action", 2},
            {"security/goto_action", 0},
            {"security/remote_goto_action", 1},
            {"security/reset_form_action", 2},
            {"security/javascript", 1},
            {"security/ask_before_send_form_doc_mail", false},
            {"security/ask_before_submit_form_data_to_url", false},
            {"sidemenu/pages/edit_mode_on_by_default", true},
            {"font/extra_font_dirs", "/a R|/b "},
            {"msg_overlay/unsupported_feature_reporting/show", false},
            {"msg_overlay/doc_view_msg/xfa_only_visualize/show", false},
            {"msg_overlay/doc_view_msg/acroform_highlighted_fields_hint/show", false},
            {"twain/use_64bit", true},
            {"warnings/show_blackening_no_undo_info", false}};
}

// The dialog inside its title-bar window, as the main widget shows it.
struct Dialog
{
    // Becomes null when the window is destroyed. A dialog may close itself during a test, and
    // open() and the destructor still work afterwards.
    QPointer<VyCustomTitlebarWindow> window;
    // A plain pointer that is good only as long as the window lives. Once a test has seen the
    // window go, it must not use the helpers that reach through it.
    VySettingsWidget *widget = nullptr;

    Dialog()
    {
        window = newModalToolWindow(nullptr, QStringLiteral("Settings"));
        // Overrides the modality set by newModalToolWindow, so that this dialog does not block
        // other windows. closeAnswers has two of them open at the same time.
        window->setWindowModality(Qt::NonModal);
        widget = new VySettingsWidget;
        window->setCentralWidget(widget);
        window->show();
    }
    // Deleting null does nothing, so this also fits a dialog that has already closed itself.
    ~Dialog() { delete window.data(); }
    bool open() const { return window && window->isVisible(); }
    bool applyEnabled() const { return child<QPushButton>(widget, "applyButton")->isEnabled(); }
    bool restoreEnabled() const { return child<QPushButton>(widget, "restoreDefaultsButton")->isEnabled(); }
    // Runs the timer's handler directly, so a test need not wait for the timer. Apply and "Restore
    // defaults" are brought up to date there, so a test ticks after a change before it looks at
    // them.
    void tick() const { widget->onSettingsChangedTimerTimeout(); }
    QSpinBox *gap() const { return child<QSpinBox>(widget, "viewPageGapSpinBox"); }
};

} // namespace

// init gives each test a store with its own file and cleanup takes it away again, so a test may
// change the application's settings freely. The languages and the working folder are set up once
// and stay for all tests.
class TestSettingsWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyKeyRoundTrips();
    void defaultsShowFourToolbarButtons();
    void toolbarItemIsItsBit_data();
    void toolbarItemIsItsBit();
    void strikeOutOnlyInTheNextView();
    void formShowsItsPages();
    void buttonsFollowTheDifference();
    void restoreDefaultsEnablesApply();
    void renderAsyncOffAskedOnce();
    void closeAnswers_data();
    void closeAnswers();
    void emptyCustomNameNeverReachesTheStore_data();
    void emptyCustomNameNeverReachesTheStore();
    void userNameField();
    void fontFolders();
    void fontFolderWithSeparatorIsRefused();
    void menuVisibilityEnablesTabs();
    void openViewsFollowTheSettings();

private:
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("settings.json")); }

    // Holds the settings file and the working folder with the language files. QTemporaryDir
    // removes it all when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestSettingsWidget::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Two languages for the language page: the application lists the
    // translation files of the "language" folder of the working folder.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("cwd/language")));
    // Opening for writing creates the files and they stay empty: the list of languages is built
    // from their presence.
    for (const char *code : {"de", "en"}) {
        QFile file(m_dir.filePath(QStringLiteral("cwd/language/texts_%1.qm").arg(QLatin1String(code))));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Has to come before loadLanguages, which looks in the working folder. The change holds for
    // the whole process.
    QVERIFY(QDir::setCurrent(m_dir.filePath(QStringLiteral("cwd"))));
    app()->setSettings(new VySettings());
    app()->settings()->setValue(QStringLiteral("language/code"), QStringLiteral("en"));
    app()->loadLanguages();
    QCOMPARE(app()->languages().size(), 2);
}

void TestSettingsWidget::init()
{
    // A file-backed store with every key at its default, read from its
    // file: no write pending.
    QFile::remove(settingsPath());
    {
        // The inner scope ends this store before a second one reads the same file. The check that
        // no save is pending on the second store is the starting point for the tests that look for
        // a pending write later.
        VySettings written(settingsPath());
        written.setValue(QStringLiteral("language/code"), QStringLiteral("en"));
    }
    app()->setSettings(new VySettings(settingsPath()));
    QVERIFY(!app()->settings()->isSavePending());
}

void TestSettingsWidget::cleanup()
{
    // A box left open would be found by the next test's search for message boxes, so this waits
    // until none is left.
    QTRY_VERIFY(!vyOpenMessageBox());
    // Puts a store without a file in place, so that the application no longer works on the file
    // that the next init removes and writes afresh.
    app()->setSettings(new VySettings());
}

void TestSettingsWidget::everyKeyRoundTrips()
{
    const QMap<QString, QVariant> values = nonDefaults();
    int dialogKeys = 0;
    for (const VySettingsSchemaEntry &entry : vySettingsSchema()) {
        // Together with the count below this checks both directions: each key flagged for the
        // dialog has a value here, and no value belongs to another key. A newly flagged key makes
        // the test fail until nonDefaults has a value for it.
        if (!(entry.flags & VySettingsSchemaEntry::EditedInDialog))
            continue;
        ++dialogKeys;
        QVERIFY2(values.contains(entry.key), qPrintable(entry.key));
    }
    QCOMPARE(dialogKeys, values.size());

    VySettings source;
    for (auto it = values.begin(); it != values.end(); ++it)
        source.setValue(it.key(), it.value());
    Dialog dialog;
    // Replaces what the dialog took from the application's store when it was made. That store
    // stays out of the comparison, which runs from source through the controls to target.
    dialog.widget->loadFromSettings(&source);
    QVERIFY(child<QRadioButton>(dialog.widget, "unitRadioButton4")->isChecked());
    QVERIFY(languageButton(dialog.widget, QStringLiteral("de"))->isChecked());
    // Starts with the defaults, so a key that saveToSettings leaves out differs from the source
    // and fails by name in the loop.
    VySettings target;
    QVERIFY(dialog.widget->saveToSettings(&target));
    for (auto it = values.begin(); it != values.end(); ++it)
        QVERIFY2(target.value(it.key()) == it.value(), qPrintable(it.key() + " " + target.value(it.key()).toString()));
    QVERIFY(target.equals(&source, 1));
    QCOMPARE(target.value(QStringLiteral("font/extra_font_dirs")).toString(), QStringLiteral("/a R|/b "));
}

void TestSettingsWidget::defaultsShowFourToolbarButtons()
{
    Dialog dialog;
    auto *list = child<QListWidget>(dialog.widget, "textSelectToolbarButtonsListWidget");
    QStringList checked;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->checkState() == Qt::Checked)
            checked << list->item(row)->text();
    // The texts are in the order of the list's rows. These four are the bits 1, 64, 128 and 256 of
    // the default value 449.
    QCOMPARE(checked, QStringList({"Highlight text", "Reconstruct text", "Copy text", "Create bookmark"}));
    // Nothing differs from the store or from the defaults: both buttons stay off.
    dialog.tick();
    QVERIFY(!dialog.applyEnabled());
    QVERIFY(!dialog.restoreEnabled());
}

void TestSettingsWidget::toolbarItemIsItsBit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // The stored value has one bit for each button. Strike out is row 2 of the list and has the
    // value 1 << 2 = 4, and the bookmark has 1 << 8 = 256.
    QTest::newRow("strike out") << "Strike out text" << 4;
    QTest::newRow("zig-zag") << "Zig-zag underline text" << 8;
    QTest::newRow("bookmark") << "Create bookmark" << 256;
}

void TestSettingsWidget::toolbarItemIsItsBit()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    Dialog dialog;
    auto *list = child<QListWidget>(dialog.widget, "textSelectToolbarButtonsListWidget");
    // Each row is set and not only the wanted one, because the dialog opens with the four default
    // buttons checked and their bits would be added to the result.
    for (int row = 0; row < list->count(); ++row)
        list->item(row)->setCheckState(list->item(row)->text() == text ? Qt::Checked : Qt::Unchecked);
    VySettings target;
    QVERIFY(dialog.widget->saveToSettings(&target));
    QCOMPARE(target.value(QStringLiteral("view/text_select_toolbar/buttons")).toInt(), value);
}

// The toolbar's buttons are read when a view is made (at the next start):
// "Strike out text" alone gives a toolbar of the strike-out button alone.
void TestSettingsWidget::strikeOutOnlyInTheNextView()
{
    {
        // The scope destroys the dialog before the view is made, so the view can take its buttons
        // only from the application's store.
        Dialog dialog;
        auto *list = child<QListWidget>(dialog.widget, "textSelectToolbarButtonsListWidget");
        for (int row = 0; row < list->count(); ++row)
            list->item(row)->setCheckState(row == 2 ? Qt::Checked : Qt::Unchecked);
        // Apply is disabled until a tick finds the difference, and a click on a disabled button
        // would do nothing.
        dialog.tick();
        QTest::mouseClick(child<QPushButton>(dialog.widget, "applyButton"), Qt::LeftButton);
    }
    VyCommandManager root;
    // Declared after the command manager, so it is destroyed first and the manager outlives the
    // view that was given it.
    QScopedPointer<VyPDFDocumentView> view(
            new VyPDFDocumentView(nullptr, new VyPDFDocument(QStringLiteral("a"), 200, 300, 1), &root));
    QList<int> ids;
    for (QAction *action : view->currentSingleView()->textSelectToolbar()->actions())
        ids << qobject_cast<VyCommandAction *>(action)->commandId();
    // Rows count from 0 but these command ids start at + 1, so row 2 of the list is
    // TextSelectToolbar + 3.
    QCOMPARE(ids, QList<int>({VyCommandId::TextSelectToolbar + 3}));
    QCOMPARE(view->currentSingleView()->textSelectToolbar()->actions().first()->text(), QStringLiteral("Strike out"));
}

void TestSettingsWidget::formShowsItsPages()
{
    Dialog dialog;
    auto *categories = child<QListWidget>(dialog.widget, "categoryListWidget");
    auto *stack = child<QStackedWidget>(dialog.widget, "stackedWidget");
    // Listed in the order of the category rows, so row 0 must open "fontsPage". The strings are
    // the form's object names and are compared letter by letter, so their spelling must follow the
    // form.
    const QStringList pages = {"fontsPage",    "languagePage",   "measurementsPage", "notficationsPage", "scannerPage",
                               "securityPage", "sidemenuesPage", "textSelectPage",   "userPage",         "viewPage",
                               "page"};
    QCOMPARE(categories->count(), 11);
    QCOMPARE(categories->currentRow(), 0);
    for (int row = 0; row < pages.size(); ++row) {
        categories->setCurrentRow(row);
        QCOMPARE(stack->currentWidget()->objectName(), pages.at(row));
    }
    QCOMPARE(categories->item(6)->text(), QStringLiteral("Side menues"));
    QVERIFY(dialog.widget->minimumSize() == QSize(650, 500));
    // One scanner program serves every scanner: the choice shows disabled.
    QVERIFY(!child<QComboBox>(dialog.widget, "scannerArchComboBox")->isEnabled());
}

void TestSettingsWidget::buttonsFollowTheDifference()
{
    Dialog dialog;
    // Changed and changed back within one tick: nothing to apply.
    dialog.gap()->setValue(40);
    // 10 is the value the store holds. The tick compares the values themselves and does not
    // remember that a control was touched, so going back to 10 leaves nothing to apply.
    dialog.gap()->setValue(10);
    dialog.tick();
    QVERIFY(!dialog.applyEnabled());
    dialog.gap()->setValue(40);
    dialog.tick();
    QVERIFY(dialog.applyEnabled());
    // At 40 the gap differs from the store and from the default alike, which is why both buttons
    // come on. The language further down differs from the store but does not count for the
    // defaults.
    QVERIFY(dialog.restoreEnabled());
    dialog.gap()->setValue(10);
    dialog.tick();
    QVERIFY(!dialog.applyEnabled());

    // The language is not reset by "Restore defaults": it enables Apply only.
    languageButton(dialog.widget, QStringLiteral("de"))->setChecked(true);
    dialog.tick();
    QVERIFY(dialog.applyEnabled());
    QVERIFY(!dialog.restoreEnabled());

    // Apply copies into the store; both buttons wait for the next tick.
    QVERIFY(!app()->settings()->isSavePending());
    // Works only because the tick above enabled the button. The new value is in the store at once,
    // while the file is still to be written, which the pending save shows.
    QTest::mouseClick(child<QPushButton>(dialog.widget, "applyButton"), Qt::LeftButton);
    QCOMPARE(app()->settings()->value(QStringLiteral("language/code")).toString(), QStringLiteral("de"));
    QVERIFY(app()->settings()->isSavePending());
    dialog.tick();
    QVERIFY(!dialog.applyEnabled());
}

void TestSettingsWidget::restoreDefaultsEnablesApply()
{
    // Both values are stored before the dialog is made, so it opens equal to the store but not to
    // the defaults: Apply is off and "Restore defaults" is on after the tick.
    app()->settings()->setValue(QStringLiteral("view/page_gap"), 40);
    app()->settings()->setValue(QStringLiteral("language/code"), QStringLiteral("de"));
    Dialog dialog;
    QCOMPARE(dialog.gap()->value(), 40);
    dialog.tick();
    QVERIFY(!dialog.applyEnabled());
    QVERIFY(dialog.restoreEnabled());
    // The answer has to be set up before the click, since the box opens while the click is handled
    // and the result is checked straight after it.
    vyAnswerMessageBox(QStringLiteral("Do you want to continue?"), VyMessageBox::Yes, nullptr, true);
    QTest::mouseClick(child<QPushButton>(dialog.widget, "restoreDefaultsButton"), Qt::LeftButton);
    QCOMPARE(dialog.gap()->value(), 10);
    // "Restore defaults" turns itself off at once, whereas Apply comes on only with the tick
    // further down, when the restored 10 is found to differ from the stored 40.
    QVERIFY(!dialog.restoreEnabled());
    // The store is untouched until applied; the language kept.
    QCOMPARE(app()->settings()->value(QStringLiteral("view/page_gap")).toInt(), 40);
    QVERIFY(languageButton(dialog.widget, QStringLiteral("de"))->isChecked());
    dialog.tick();
    QVERIFY(dialog.applyEnabled());
    QVERIFY(!dialog.restoreEnabled());
}

void TestSettingsWidget::renderAsyncOffAskedOnce()
{
    Dialog dialog;
    auto *box = child<QCheckBox>(dialog.widget, "viewRenderAsyncCheckBox");
    QVERIFY(box->isChecked());
    int questions = 0;
    // Set up before the change, because the question appears from within setChecked. The counter
    // goes up each time this answer is used.
    vyAnswerMessageBox(
            QStringLiteral("You still want to turn this option off?"), VyMessageBox::No, [&] { ++questions; }, true);
    box->setChecked(false);
    QCOMPARE(questions, 1);
    // No turns the option on again. That second change of the box must not ask anew, so the count
    // is still 1 and no box is open.
    QVERIFY(box->isChecked());
    QVERIFY(!vyOpenMessageBox());
    // Yes leaves it off.
    vyAnswerMessageBox(QStringLiteral("You still want to turn this option off?"), VyMessageBox::Yes, nullptr, true);
    box->setChecked(false);
    QVERIFY(!box->isChecked());
}

void TestSettingsWidget::closeAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<int>("storedGap");
    // Only Yes moves the new gap of 40 into the store. Cancel keeps the dialog open and No closes
    // it, and both leave the default of 10.
    QTest::newRow("cancel") << int(VyMessageBox::Cancel) << true << 10;
    QTest::newRow("no") << int(VyMessageBox::No) << false << 10;
    QTest::newRow("yes") << int(VyMessageBox::Yes) << false << 40;
}

void TestSettingsWidget::closeAnswers()
{
    QFETCH(int, answer);
    QFETCH(bool, stays);
    QFETCH(int, storedGap);
    // Taken before any dialog exists, so that Cancel and No can be checked against both the values
    // in memory and the bytes on disk.
    const QByteArray before = fileBytes(settingsPath());
    const QMap<QString, QVariant> values = app()->settings()->values();
    Dialog dialog;
    // Without changes Close asks nothing.
    {
        Dialog unchanged;
        QTest::mouseClick(child<QPushButton>(unchanged.widget, "closeButton"), Qt::LeftButton);
        QVERIFY(!vyOpenMessageBox());
        // The window is destroyed through the event loop and not within the click, so the test has
        // to wait for the pointer to become null.
        QTRY_VERIFY(!unchanged.window);
    }
    // No tick comes between this change and the click on Close, so Close has to find the
    // difference for itself and cannot rely on the state of Apply.
    dialog.gap()->setValue(40);
    vyAnswerMessageBox(QStringLiteral("Do you want to apply them before closing?"), VyMessageBox::Button(answer),
                       nullptr, true);
    QTest::mouseClick(child<QPushButton>(dialog.widget, "closeButton"), Qt::LeftButton);
    if (stays)
        QVERIFY(dialog.open());
    else
        QTRY_VERIFY(!dialog.window);
    QCOMPARE(app()->settings()->value(QStringLiteral("view/page_gap")).toInt(), storedGap);
    if (storedGap == 10) {
        // Store and file as they were, no write pending.
        QVERIFY(app()->settings()->values() == values);
        QVERIFY(!app()->settings()->isSavePending());
        QCOMPARE(fileBytes(settingsPath()), before);
    } else {
        // Yes changes the store in memory at once and leaves the write to the file pending.
        QVERIFY(app()->settings()->isSavePending());
    }
}

void TestSettingsWidget::emptyCustomNameNeverReachesTheStore_data()
{
    QTest::addColumn<bool>("byClose");
    // Apply and the Yes answer on closing are two ways to the same save, and the check for a
    // missing name has to hold on both.
    QTest::newRow("apply") << false;
    QTest::newRow("close, yes") << true;
}

void TestSettingsWidget::emptyCustomNameNeverReachesTheStore()
{
    QFETCH(bool, byClose);
    const QMap<QString, QVariant> values = app()->settings()->values();
    Dialog dialog;
    // Apply has to be enabled while the input is still valid. Once the name is blank a tick no
    // longer changes the buttons, so the click further down would reach a disabled one.
    dialog.gap()->setValue(40);
    dialog.tick();
    QVERIFY(dialog.applyEnabled());
    // Index 1 chooses the custom name, the only case in which the name field has to be filled.
    child<QComboBox>(dialog.widget, "userNameTypeComboBox")->setCurrentIndex(1);
    // A name of blanks is no name.
    child<QLineEdit>(dialog.widget, "userNameLineEdit")->setText(QStringLiteral("   "));
    // The change timer cannot write the working copy: the buttons stay.
    dialog.gap()->setValue(10);
    // With a valid name, a gap of 10 would turn Apply off, as it equals the store. Here the blank
    // name keeps the tick from getting that far, and Apply stays on.
    dialog.tick();
    QVERIFY(dialog.applyEnabled());
    dialog.gap()->setValue(40);
    if (byClose) {
        // The error box follows the question.
        answerBoxWith(QStringLiteral("Do you want to apply them before closing?"), VyMessageBox::Yes);
        answerBoxWith(QStringLiteral("User name cannot be empty."), VyMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(dialog.widget, "closeButton"), Qt::LeftButton);
    } else {
        vyAnswerMessageBox(QStringLiteral("User name cannot be empty."), VyMessageBox::Ok);
        QTest::mouseClick(child<QPushButton>(dialog.widget, "applyButton"), Qt::LeftButton);
    }
    QTRY_VERIFY(!vyOpenMessageBox());
    QVERIFY(dialog.open());
    // Nothing at all was stored, not even the valid gap of 40: a save either takes all of the
    // dialog's values or none.
    QVERIFY(app()->settings()->values() == values);
    QVERIFY(!app()->settings()->isSavePending());
    // With a name the same button goes through.
    child<QLineEdit>(dialog.widget, "userNameLineEdit")->setText(QStringLiteral("Anna"));
    dialog.tick();
    QVERIFY(dialog.applyEnabled());
    QTest::mouseClick(child<QPushButton>(dialog.widget, "applyButton"), Qt::LeftButton);
    QCOMPARE(app()->settings()->value(QStringLiteral("user/custom_username")).toString(), QStringLiteral("Anna"));
    // The application's user name follows the store as soon as the values are applied, without a
    // restart.
    QCOMPARE(app()->userName(), QStringLiteral("Anna"));
    QCOMPARE(app()->settings()->value(QStringLiteral("view/page_gap")).toInt(), 40);
}

void TestSettingsWidget::userNameField()
{
    Dialog dialog;
    auto *type = child<QComboBox>(dialog.widget, "userNameTypeComboBox");
    auto *name = child<QLineEdit>(dialog.widget, "userNameLineEdit");
    // Index 0 is the system account: the field then only shows the system's name and cannot be
    // edited. Index 1 makes it editable and shows the custom name, which is empty so far.
    QCOMPARE(type->currentIndex(), 0);
    QVERIFY(name->isReadOnly());
    QCOMPARE(name->text(), VyApplication::systemUserName());
    type->setCurrentIndex(1);
    QVERIFY(!name->isReadOnly());
    QVERIFY(name->text().isEmpty());
    // A custom name is not written while the system account is chosen.
    name->setText(QStringLiteral("Anna"));
    type->setCurrentIndex(0);
    // The typed "Anna" is dropped when the system account is chosen again, and the field's shown
    // system name must not be saved as a custom name either.
    VySettings target;
    QVERIFY(dialog.widget->saveToSettings(&target));
    QCOMPARE(target.value(QStringLiteral("user/custom_username")).toString(), QString());
}

void TestSettingsWidget::fontFolders()
{
    // Splits at "|" into "/a R", "/b " and "R". The last character is the flag, "R" for with
    // subfolders and a blank for without, which leaves the folders "/a ", "/b" and an empty one.
    app()->settings()->setValue(QStringLiteral("font/extra_font_dirs"), QStringLiteral("/a R|/b |R"));
    Dialog dialog;
    auto *list = child<QListWidget>(dialog.widget, "fontDirsListWidget");
    auto *remove = child<QPushButton>(dialog.widget, "fontDirsRemoveButton");
    auto *recursive = child<QCheckBox>(dialog.widget, "fontDirsRecursiveCheckBox");
    // The fixed folders fill the first rows and their number depends on the system, so the rows of
    // the stored entries are counted from fixed.size().
    const QList<QPair<QString, bool>> fixed = VyFTFontScanSources::fixedFolderEntries();
    QCOMPARE(list->count(), fixed.size() + 3);
    for (int row = 0; row < fixed.size(); ++row) {
        QCOMPARE(list->item(row)->data(VySettingsWidget::FontDirPathRole).toString(), fixed.at(row).first);
        // A fixed folder can be neither chosen nor edited. Making its row current, as done further
        // down, therefore leaves both controls disabled.
        QVERIFY(!(list->item(row)->flags() & (Qt::ItemIsEnabled | Qt::ItemIsSelectable)));
    }
    // Each entry's last character is its flag: "/a R" is the folder "/a " with subfolders.
    QCOMPARE(list->item(fixed.size())->text(), QStringLiteral("* /a "));
    // The text starts with "* " for a folder with subfolders and with two blanks for one without,
    // so the names line up.
    QCOMPARE(list->item(fixed.size() + 1)->text(), QStringLiteral("  /b"));
    QCOMPARE(list->item(fixed.size() + 2)->text(), QStringLiteral("* "));
    QCOMPARE(list->currentRow(), -1);
    QVERIFY(!remove->isEnabled() && !recursive->isEnabled());
    if (!fixed.isEmpty()) {
        list->setCurrentRow(0);
        QVERIFY(!remove->isEnabled() && !recursive->isEnabled());
    }
    // Unchanged, the list is written back as it was.
    dialog.tick();
    QVERIFY(!dialog.applyEnabled());

    // A new folder is added at the end, becomes the current row and starts without subfolders. The
    // click on the check box then works on that row.
    QVERIFY(dialog.widget->addFontFolder(QStringLiteral("/c d")));
    QCOMPARE(list->currentRow(), list->count() - 1);
    QVERIFY(remove->isEnabled() && recursive->isEnabled());
    QVERIFY(!recursive->isChecked());
    recursive->click();
    QCOMPARE(list->currentItem()->text(), QStringLiteral("* /c d"));
    // The second stored entry, "/b".
    list->setCurrentRow(fixed.size() + 1);
    QTest::mouseClick(remove, Qt::LeftButton);
    VySettings target;
    QVERIFY(dialog.widget->saveToSettings(&target));
    // Removing "/b " takes its separator along and leaves the others as they were, the empty
    // folder included. "/c d" comes last with the "R" that the check box gave it.
    QCOMPARE(target.value(QStringLiteral("font/extra_font_dirs")).toString(), QStringLiteral("/a R|R|/c dR"));
}

void TestSettingsWidget::fontFolderWithSeparatorIsRefused()
{
    Dialog dialog;
    auto *list = child<QListWidget>(dialog.widget, "fontDirsListWidget");
    const int count = list->count();
    // "|" separates the stored entries, so "/x|y" would be read back as two of them. The path is
    // refused with a message that names it, and the answer is set up first because that message
    // opens within the call.
    vyAnswerMessageBox(QStringLiteral("/x|y"), VyMessageBox::Ok, nullptr, true);
    QVERIFY(!dialog.widget->addFontFolder(QStringLiteral("/x|y")));
    QCOMPARE(list->count(), count);
    dialog.tick();
    QVERIFY(!dialog.applyEnabled());
}

void TestSettingsWidget::menuVisibilityEnablesTabs()
{
    Dialog dialog;
    // Each pair is a check box and the tab list that depends on it: hiding a menu makes the choice
    // of its first tab pointless, so the list is disabled along with it.
    const char *pairs[][2] = {{"viewMenuTopVisibleCheckBox", "viewMenuTabTopVisibleComboBox"},
                              {"viewMenuLeftVisibleCheckBox", "viewMenuTabLeftVisibleComboBox"},
                              {"viewMenuRightVisibleCheckBox", "viewMenuTabRightVisibleComboBox"}};
    for (const auto &pair : pairs) {
        auto *box = child<QCheckBox>(dialog.widget, pair[0]);
        auto *tabs = child<QComboBox>(dialog.widget, pair[1]);
        QVERIFY(box->isChecked() && tabs->isEnabled());
        box->setChecked(false);
        QVERIFY(!tabs->isEnabled());
        box->setChecked(true);
        QVERIFY(tabs->isEnabled());
    }
    auto *top = child<QComboBox>(dialog.widget, "viewMenuTabTopVisibleComboBox");
    // The item's data holds the name that is stored, apart from the text shown to the user.
    QCOMPARE(top->currentData().toString(), QStringLiteral("view"));
    QCOMPARE(top->count(), 7);
}

// The settings act in the open views once the dialog has closed: the page
// gap, the unit, the messages switched off, "Never allow" for scripts.
void TestSettingsWidget::openViewsFollowTheSettings()
{
    VyMainWidget mainWidget;
    auto *view = new VyPDFDocumentView(nullptr, new VyPDFDocument(QStringLiteral("a"), 200, 300, 3),
                                       mainWidget.commandManager());
    QVERIFY(mainWidget.addDocumentView(view));
    mainWidget.resize(1000, 800);
    mainWidget.show();
    VyPDFDocumentSingleView *single = view->currentSingleView();
    // In this mode the pages stand below one another, which the measurement of the gap from the
    // bottom of one page to the top of the next depends on.
    single->setViewMode(1);
    // Fetches the layout anew on each call, so the same lambda measures the gap before and after
    // the settings change.
    const auto gapBetweenPages = [single] {
        const VyPDFPageLayout &layout = single->pageLayout();
        return layout.pageSlots.at(1).rect.top() - layout.pageSlots.at(0).rect.bottom();
    };
    QCOMPARE(gapBetweenPages(), 10.0);
    const QString hintKey = QStringLiteral("msg_overlay/doc_view_msg/acroform_highlighted_fields_hint/show");
    // This message is tied to the key that the dialog switches off. The second one has no key and
    // must survive, which shows that only the matching message is closed.
    QPointer<VyPDFDocumentViewOverlayMessageWidget> hint =
            vyShowOverlayMessage(view, QStringLiteral("Information"), QStringLiteral("hint"), 0, hintKey);
    QPointer<VyPDFDocumentViewOverlayMessageWidget> other =
            vyShowOverlayMessage(view, QStringLiteral("Information"), QStringLiteral("other"), 0, QString());
    QVERIFY(hint && other);
    // Gives this view a decision of its own first, so the last check shows that "Never allow" from
    // the settings prevails over it.
    view->setJavaScriptSecurityDecision(1);

    // Has to be set up before showSettingsDialog, which returns only after the dialog has closed.
    // The changes are made from within that call, and the answer to the closing question is
    // likewise prepared before the click on Close.
    vyWhenOpen<VySettingsWidget>(vyOpenWindowContent<VySettingsWidget>, [](VySettingsWidget *p_dialog) {
        child<QSpinBox>(p_dialog, "viewPageGapSpinBox")->setValue(40);
        child<QRadioButton>(p_dialog, "unitRadioButton3")->setChecked(true);
        child<QCheckBox>(p_dialog, "notifyFormFieldHighlightsHintCheckBox")->setChecked(false);
        child<QComboBox>(p_dialog, "secureJavaScriptComboBox")->setCurrentIndex(2);
        vyAnswerMessageBox(QStringLiteral("Do you want to apply them before closing?"), VyMessageBox::Yes, nullptr,
                           true);
        QTest::mouseClick(child<QPushButton>(p_dialog, "closeButton"), Qt::LeftButton);
    });
    mainWidget.showSettingsDialog();
    QVERIFY(!vyOpenWindowContent<VySettingsWidget>());
    // The gap went from 10 to 40 in a view that was open all along, so the new value reaches its
    // layout by the time the dialog call returns.
    QCOMPARE(gapBetweenPages(), 40.0);
    QCOMPARE(vyUserLengthUnit(), 3);
    // The message may be hidden first and destroyed later, and either state will do. It does not
    // have to be gone at once, so the test waits.
    QTRY_VERIFY(!hint || !hint->isVisible());
    QVERIFY(other && other->isVisible());
    QVERIFY(!VyPDFActionSecurityCheck::checkJavaScript(nullptr, view));
}

int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
    VyApplication application(argc, argv);
    if (!VyPDFLibrary::instance()->initialize())
        return 1;
    // Made after the application and the library are ready, as its tests use both. The library is
    // shut down only when qExec is done, and the number of failed tests becomes the exit code.
    TestSettingsWidget test;
    const int result = QTest::qExec(&test, argc, argv);
    VyPDFLibrary::instance()->shutdown();
    return result;
}

#include "tst_vysettingswidget.moc"
