/*
 * Builds and runs the settings dialog. The nested Ui creates the pages in code, and the widget
 * loads their controls from a working copy of the application settings. A timer keeps writing the
 * controls into that copy and compares it with the application settings and with the defaults,
 * which decides whether Apply and Restore defaults are enabled. The application settings change
 * only through apply(), reached by the Apply button or by answering Yes on closing.
 * loadFromSettings() and writeControls() mirror each other key by key, so a new setting needs a
 * line in both.
 */
#include "VySettingsWidget.h"

#include "VyApplication.h"
#include "VyCustomTitlebarWindow.h"
#include "VyFTFontDatabase.h"
#include "VyHelpers.h"
#include "VyMessageBox.h"
#include "VySettings.h"
#include "VySettingsSchema.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace {

// Dynamic property on each language radio button that holds its language code. The constructor
// sets it; loading and saving compare and store the code, not the visible name.
const char *const LocaleNameProperty = "locale_name";

// The security keys in the order of the form's combo boxes (the six
// actions, then JavaScript).
const char *const SecurityKeys[] = {"security/uri_action",  "security/launch_action",      "security/named_action",
                                    "security/goto_action", "security/remote_goto_action", "security/reset_form_action",
                                    "security/javascript"};

// The position in this table is the bit number in the stored value
// "view/text_select_toolbar/buttons": "Copy text" at index 7 is 128. Reordering the entries would
// change the meaning of values already stored. The texts are only marked here, in the context that
// tr() uses later.
const char *const ToolbarButtonTexts[] = {
        QT_TRANSLATE_NOOP("VySettingsWidget", "Highlight text"),
        QT_TRANSLATE_NOOP("VySettingsWidget", "Underline text"),
        QT_TRANSLATE_NOOP("VySettingsWidget", "Strike out text"),
        QT_TRANSLATE_NOOP("VySettingsWidget", "Zig-zag underline text"),
        QT_TRANSLATE_NOOP("VySettingsWidget", "Create text link"),
        QT_TRANSLATE_NOOP("VySettingsWidget", "Blacken text"),
        QT_TRANSLATE_NOOP("VySettingsWidget", "Reconstruct text"),
        QT_TRANSLATE_NOOP("VySettingsWidget", "Copy text"),
        QT_TRANSLATE_NOOP("VySettingsWidget", "Create bookmark"),
};
// Runs parallel to the texts above: the same index means the same button.
const char *const ToolbarButtonIcons[] = {
        ":/img/menu/comment_text_highlight_24x24.png",  ":/img/menu/comment_text_underline_24x24.png",
        ":/img/menu/comment_text_strike_out_24x24.png", ":/img/menu/comment_text_squiggly_24x24.png",
        ":/img/menu/comment_text_link_24x24.png",       ":/img/menu/blackening_text_24x24.png",
        ":/img/menu/edit_text_reconstruct_24x24.png",   ":/img/misc/copy_24x24.png",
        ":/img/menu/start_create_bookmark_24x24.png",
};
// Must match the length of both tables, as the loops over the list items and the bits rely on it.
// With nine buttons the stored mask lies between 0 and 511.
constexpr int ToolbarButtonCount = 9;

// The label that receives this shows rich text, so the text is escaped first; otherwise a "<" or
// "&" in a translation would be read as markup.
QString note(const QString &p_text)
{
    return QStringLiteral("<span style=\"color:#888888;\">%1</span>").arg(p_text.toHtmlEscaped());
}

} // namespace

// The form, built in code under the object names a designer form gives, so
// that the slots reach their controls by name.
struct VySettingsWidget::Ui
{
    // Row n of this list belongs to page n of the stack. page() adds to both in one step, which
    // keeps them aligned.
    QListWidget *categoryListWidget = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QPushButton *restoreDefaultsButton = nullptr;
    QPushButton *applyButton = nullptr;
    QPushButton *closeButton = nullptr;

    // Shows the fixed folders first, disabled, then the user's own. Path and recursion flag live
    // in the item data; the item text is for display.
    QListWidget *fontDirsListWidget = nullptr;
    QPushButton *fontDirsAddButton = nullptr;
    QPushButton *fontDirsRemoveButton = nullptr;
    QCheckBox *fontDirsRecursiveCheckBox = nullptr;

    // Left empty by the form; the constructor adds one radio button for each language the
    // application reports.
    QGroupBox *languageGroupBox = nullptr;
    // Holds the radio buttons "unitRadioButton0" to "unitRadioButton5", whose trailing number is
    // the stored unit.
    QGroupBox *unitGroupBox = nullptr;

    QCheckBox *notifyUnsupFeaturesCheckBox = nullptr;
    QCheckBox *notifyXFAFormHintCheckBox = nullptr;
    QCheckBox *notifyFormFieldHighlightsHintCheckBox = nullptr;

    QComboBox *scannerArchComboBox = nullptr;

    // Same order as SecurityKeys: indexes 0 to 5 are the actions, 6 is JavaScript. The chosen row
    // number is the stored value.
    QComboBox *securityComboBoxes[7] = {};
    QCheckBox *askBeforeSendFormDocMailCheckBox = nullptr;
    QCheckBox *askBeforeSubmitFormDataToURLCheckBox = nullptr;

    QCheckBox *pagesSidemenuEditmodeOnByDefaultCheckBox = nullptr;

    QCheckBox *textSelectToolbarEnableCheckBox = nullptr;
    QListWidget *textSelectToolbarButtonsListWidget = nullptr;

    QLineEdit *userNameLineEdit = nullptr;
    // Row 0 is the system account, row 1 a custom name; other methods test for these numbers.
    QComboBox *userNameTypeComboBox = nullptr;

    QCheckBox *viewMenuTopVisibleCheckBox = nullptr;
    // Like the two other tab boxes, it keeps a fixed key as item data beside the translated label,
    // and the key is what gets stored.
    QComboBox *viewMenuTabTopVisibleComboBox = nullptr;
    QCheckBox *viewMenuLeftVisibleCheckBox = nullptr;
    QComboBox *viewMenuTabLeftVisibleComboBox = nullptr;
    QCheckBox *viewMenuRightVisibleCheckBox = nullptr;
    QComboBox *viewMenuTabRightVisibleComboBox = nullptr;
    QComboBox *viewDefaultViewModeComboBox = nullptr;
    QComboBox *viewDefaultZoomComboBox = nullptr;
    QSpinBox *viewMultiPageCountPerRowSpinBox = nullptr;
    QSpinBox *viewPageGapSpinBox = nullptr;
    QCheckBox *viewRenderAsyncCheckBox = nullptr;

    QCheckBox *warnTextBlackeningCheckBox = nullptr;

    // Returns the object with its own type, so that creating, naming and assigning fit in one
    // expression. It takes layouts as well as widgets.
    template<class W>
    static W *named(W *p_widget, const char *p_name)
    {
        p_widget->setObjectName(QLatin1String(p_name));
        return p_widget;
    }
    static QLabel *noteLabel(QWidget *p_parent, const char *p_name, const QString &p_text)
    {
        auto *label = named(new QLabel(p_parent), p_name);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setText(note(p_text));
        return label;
    }
    // Needs a page that already has a layout. The box itself comes without one, so the caller must
    // install a layout before placing controls in it.
    static QGroupBox *group(QWidget *p_page, const char *p_name, const QString &p_title)
    {
        auto *box = named(new QGroupBox(p_title, p_page), p_name);
        p_page->layout()->addWidget(box);
        return box;
    }
    // A group whose controls stand one below the other.
    static QGroupBox *column(QWidget *p_page, const char *p_name, const QString &p_title)
    {
        QGroupBox *box = group(p_page, p_name, p_title);
        new QVBoxLayout(box);
        return box;
    }
    // Adds the box to the layout of its parent, which must exist by then; a parent without a
    // layout would mean a null pointer here.
    static QCheckBox *check(QWidget *p_parent, const char *p_name, const QString &p_text)
    {
        auto *box = named(new QCheckBox(p_text, p_parent), p_name);
        p_parent->layout()->addWidget(box);
        return box;
    }
    // Unlike check(), this does not place the box; the caller puts it in its grid or row. The
    // order of the items matters wherever the row number is stored.
    static QComboBox *combo(QWidget *p_parent, const char *p_name, const QStringList &p_items)
    {
        auto *box = named(new QComboBox(p_parent), p_name);
        box->addItems(p_items);
        return box;
    }
    // The page is made without a parent and handed to the stack, which takes ownership. The order
    // of the calls decides the order of the categories, and each page is closed with endPage().
    QWidget *page(const char *p_name, const QString &p_category)
    {
        auto *widget = named(new QWidget, p_name);
        new QVBoxLayout(widget);
        stackedWidget->addWidget(widget);
        categoryListWidget->addItem(p_category);
        return widget;
    }
    // The cast holds because page() gives its widget a QVBoxLayout. The stretch comes last and
    // pushes the content to the top, so nothing should be added to the page afterwards.
    static void endPage(QWidget *p_page, QLabel *p_note = nullptr)
    {
        auto *layout = static_cast<QVBoxLayout *>(p_page->layout());
        if (p_note)
            layout->addWidget(p_note);
        layout->addStretch(1);
    }

    void setupUi(QWidget *p_widget);
    void buildFontsPage();
    void buildLanguagePage();
    void buildMeasurementsPage();
    void buildNotificationsPage();
    void buildScannerPage();
    void buildSecurityPage();
    void buildSideMenusPage();
    void buildTextSelectPage();
    void buildUserPage();
    void buildViewPage();
    void buildWarningsPage();
};

// The list and the stack must exist before the first page is built, because page() adds to both.
// The slots are connected at the very end, so signals sent while the controls are filled here do
// not reach them.
void VySettingsWidget::Ui::setupUi(QWidget *p_widget)
{
    // A name given by the creator of the widget is kept.
    if (p_widget->objectName().isEmpty())
        p_widget->setObjectName(QStringLiteral("VySettingsWidget"));
    p_widget->resize(650, 500);
    p_widget->setMinimumSize(650, 500);
    p_widget->setWindowTitle(QString());
    auto *layout = named(new QVBoxLayout(p_widget), "verticalLayout");
    auto *row = named(new QHBoxLayout, "horizontalLayout");
    categoryListWidget = named(new QListWidget(p_widget), "categoryListWidget");
    categoryListWidget->setMaximumWidth(200);
    stackedWidget = named(new QStackedWidget(p_widget), "stackedWidget");
    row->addWidget(categoryListWidget);
    // The stack takes the spare width, while the category list stays at 200 pixels or less.
    row->addWidget(stackedWidget, 1);
    layout->addLayout(row, 1);

    auto *buttons = named(new QHBoxLayout, "buttonsLayout");
    // Appends to the row at once, so the call order is the visual order. The stretch added between
    // the calls keeps Restore defaults on the left and moves Apply and Close to the right.
    const auto button = [p_widget, buttons](const char *p_name, const QString &p_text, const char *p_icon) {
        auto *b = named(new QPushButton(p_text, p_widget), p_name);
        b->setIcon(loadIcon(QLatin1String(p_icon)));
        b->setIconSize(QSize(24, 24));
        buttons->addWidget(b);
        return b;
    };
    restoreDefaultsButton = button("restoreDefaultsButton", tr("Restore defaults"), ":/img/misc/revert_24x24.png");
    buttons->addStretch(1);
    applyButton = button("applyButton", tr("Apply"), ":/img/misc/checkbox_tick_24x24.png");
    closeButton = button("closeButton", tr("Close"), ":/img/misc/close_24x24.png");
    layout->addLayout(buttons);

    buildFontsPage();
    buildLanguagePage();
    buildMeasurementsPage();
    buildNotificationsPage();
    buildScannerPage();
    buildSecurityPage();
    buildSideMenusPage();
    buildTextSelectPage();
    buildUserPage();
    buildViewPage();
    buildWarningsPage();
    // Connects slots called on_<object name>_<signal> to the child with that object name. It looks
    // at the children that exist now, hence its place after the pages. Renaming a control or its
    // slot alone breaks the connection without a compile error.
    QMetaObject::connectSlotsByName(p_widget);
}

void VySettingsWidget::Ui::buildFontsPage()
{
    QWidget *p = page("fontsPage", tr("Fonts"));
    QGroupBox *box = group(p, "fontDirsGroupBox", tr("Font directories"));
    auto *grid = new QGridLayout(box);
    fontDirsListWidget = named(new QListWidget(box), "fontDirsListWidget");
    // The list spans grid rows 0 to 2 beside the two buttons in rows 0 and 1; the check box
    // follows in row 3 across both columns.
    grid->addWidget(fontDirsListWidget, 0, 0, 3, 1);
    fontDirsAddButton = named(new QPushButton(box), "fontDirsAddButton");
    fontDirsAddButton->setIcon(loadIcon(QStringLiteral(":/img/misc/plus_16x16.png")));
    fontDirsRemoveButton = named(new QPushButton(box), "fontDirsRemoveButton");
    fontDirsRemoveButton->setIcon(loadIcon(QStringLiteral(":/img/misc/minus_16x16.png")));
    grid->addWidget(fontDirsAddButton, 0, 1);
    grid->addWidget(fontDirsRemoveButton, 1, 1);
    fontDirsRecursiveCheckBox = named(new QCheckBox(tr("Include subdirectories"), box), "fontDirsRecursiveCheckBox");
    grid->addWidget(fontDirsRecursiveCheckBox, 3, 0, 1, 2);
    endPage(p, noteLabel(p, "label", tr("Changing font directories requires a restart afterwards.")));
}

void VySettingsWidget::Ui::buildLanguagePage()
{
    QWidget *p = page("languagePage", tr("Language"));
    // A column, because the constructor later adds the radio buttons through the layout of this
    // box.
    languageGroupBox = column(p, "languageGroupBox", tr("Language"));
    endPage(p, noteLabel(p, "label_11", tr("Changing the language requires a restart afterwards.")));
}

void VySettingsWidget::Ui::buildMeasurementsPage()
{
    QWidget *p = page("measurementsPage", tr("Measurements"));
    unitGroupBox = group(p, "unitGroupBox", tr("Unit of measure"));
    auto *grid = new QGridLayout(unitGroupBox);
    // The position is the stored unit number: 0 is meter, 5 is pica. New units belong at the end.
    const QString texts[] = {tr("meter (m)"), tr("centimeter (cm)"), tr("millimeter (mm)"),
                             tr("inch (in)"), tr("point (pt)"),      tr("pica (pica)")};
    for (int unit = 0; unit < 6; ++unit) {
        auto *radio = new QRadioButton(texts[unit], unitGroupBox);
        // The number in the name is how loading finds the button and how saving gets the unit
        // back, so the name is part of the data.
        radio->setObjectName(QStringLiteral("unitRadioButton%1").arg(unit));
        // Fills two columns of three from top to bottom: unit 4, point, lands in row 1 of column
        // 1.
        grid->addWidget(radio, unit % 3, unit / 3);
    }
    endPage(p);
}

void VySettingsWidget::Ui::buildNotificationsPage()
{
    QWidget *p = page("notficationsPage", tr("Notifications"));
    // The boxes created by check() below go into the layout that column() installs.
    QGroupBox *box = column(p, "groupBox", tr("Enable/disable notifications:"));
    notifyUnsupFeaturesCheckBox = check(box, "notifyUnsupFeaturesCheckBox", tr("Unsupported feature detection"));
    notifyXFAFormHintCheckBox = check(box, "notifyXFAFormHintCheckBox", tr("XFA form hint"));
    notifyFormFieldHighlightsHintCheckBox =
            check(box, "notifyFormFieldHighlightsHintCheckBox", tr("Form field highlighting hint"));
    endPage(p);
}

void VySettingsWidget::Ui::buildScannerPage()
{
    QWidget *p = page("scannerPage", tr("Scanning / TWAIN"));
    QGroupBox *box = group(p, "scanningGroupBox", tr("Scanner driver"));
    auto *grid = new QGridLayout(box);
    grid->addWidget(named(new QLabel(tr("Architecture"), box), "label_2"), 0, 0);
    // Row 1 stands for a true "twain/use_64bit", row 0 for false.
    scannerArchComboBox = combo(box, "scannerArchComboBox", {tr("32bit / x86"), tr("64bit / x64")});
    // One scanner program serves every scanner here; the choice is kept for
    // the settings file's sake only.
    scannerArchComboBox->setEnabled(false);
    grid->addWidget(scannerArchComboBox, 0, 1);
    grid->addWidget(noteLabel(box, "scannerArchNoteLabel",
                              tr("This system has one scanner program for all scanners; the architecture "
                                 "cannot be chosen.")),
                    1, 0, 1, 2);
    endPage(p);
}

void VySettingsWidget::Ui::buildSecurityPage()
{
    QWidget *p = page("securityPage", tr("Security"));
    // The row number is the stored answer in all seven boxes: 0 asks, 1 allows, 2 forbids.
    // Changing the order would turn a stored permission into a different one.
    const QStringList answers = {tr("Always ask before"), tr("Always allow"), tr("Never allow")};
    QGroupBox *actions = group(p, "actionsGroupBox", tr("Actions"));
    auto *grid = new QGridLayout(actions);
    // Names, labels and SecurityKeys share one order; an entry moved in one of them alone would
    // show or store the answer of another action.
    const char *names[] = {"secureUriActionComboBox",        "secureLaunchActionComboBox",
                           "secureNamedActionComboBox",      "secureGotoActionComboBox",
                           "secureGotoRemoteActionComboBox", "secureResetFormActionComboBox",
                           "secureJavaScriptComboBox"};
    const QString labels[] = {tr("Open website"),
                              tr("Open/launch file"),
                              tr("Perform named application task"),
                              tr("Jump to a location within the current document"),
                              tr("Jump to a location in another document"),
                              tr("Reset form fields"),
                              tr("Executing JavaScript code")};
    // The first six go into the grid of the actions; the seventh, JavaScript, gets its own group
    // below but stays in the same array, so loading and saving handle it in one loop.
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(new QLabel(labels[i], actions), i, 0);
        securityComboBoxes[i] = combo(actions, names[i], answers);
        grid->addWidget(securityComboBoxes[i], i, 1);
    }
    grid->addWidget(noteLabel(actions, "actionSecurityHintLabel",
                              tr("Actions are triggered by links, bookmarks or form fields.")),
                    6, 0, 1, 2);
    QGroupBox *script = group(p, "javascriptGroupBox", tr("Javascript"));
    auto *scriptGrid = new QGridLayout(script);
    scriptGrid->addWidget(new QLabel(labels[6], script), 0, 0);
    securityComboBoxes[6] = combo(script, names[6], answers);
    scriptGrid->addWidget(securityComboBoxes[6], 0, 1);
    QGroupBox *forms = column(p, "formsGroupBox", tr("Forms"));
    askBeforeSendFormDocMailCheckBox = check(forms, "askBeforeSendFormDocMailCheckBox",
                                             tr("Always ask before sending document form data via email"));
    askBeforeSubmitFormDataToURLCheckBox = check(forms, "askBeforeSubmitFormDataToURLCheckBox",
                                                 tr("Always ask before submitting document form data to URL"));
    endPage(p);
}

void VySettingsWidget::Ui::buildSideMenusPage()
{
    QWidget *p = page("sidemenuesPage", tr("Side menues"));
    QGroupBox *box = column(p, "pagesSidemenuGroupBox", tr("Page Thumbnails"));
    pagesSidemenuEditmodeOnByDefaultCheckBox =
            check(box, "pagesSidemenuEditmodeOnByDefaultCheckBox", tr("Editmode active by default"));
    pagesSidemenuEditmodeOnByDefaultCheckBox->setToolTip(
            tr("If checked, the page thumbnail sidemenu will be in edit mode by default, \nallowing to insert, move, "
               "rotate and delete pages."));
    endPage(p);
}

void VySettingsWidget::Ui::buildTextSelectPage()
{
    QWidget *p = page("textSelectPage", tr("Text selection"));
    QGroupBox *box = group(p, "textSelectToolbarGroupBox", tr("Toolbar"));
    // Installed before the check box is made, since check() adds to the layout of the box.
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(noteLabel(box, "textSelectToolbarLabel", tr("Configure the toolbar shown at text selections.")));
    textSelectToolbarEnableCheckBox = check(box, "textSelectToolbarEnableCheckBox", tr("Enable"));
    textSelectToolbarEnableCheckBox->setToolTip(tr("Determines if the toolbar is shown at all."));
    const QString buttonsTip = tr("Check or uncheck the buttons you wish to see on the toolbar.");
    auto *buttonsLabel = named(new QLabel(tr("Buttons:"), box), "textSelectToolbarButtonsLabel");
    buttonsLabel->setToolTip(buttonsTip);
    layout->addWidget(buttonsLabel);
    textSelectToolbarButtonsListWidget = named(new QListWidget(box), "textSelectToolbarButtonsListWidget");
    textSelectToolbarButtonsListWidget->setToolTip(buttonsTip);
    textSelectToolbarButtonsListWidget->setIconSize(QSize(24, 24));
    for (int n = 0; n < ToolbarButtonCount; ++n) {
        // Giving the list as parent appends the item, so row n is button n and bit n of the stored
        // mask.
        auto *item = new QListWidgetItem(loadIcon(QLatin1String(ToolbarButtonIcons[n])), tr(ToolbarButtonTexts[n]),
                                         textSelectToolbarButtonsListWidget);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list item shows its check box only once a check state has been set, so the initial
        // Unchecked is needed even though loading sets the real state.
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(textSelectToolbarButtonsListWidget);
    endPage(p,
            noteLabel(p, "label_3", tr("Changing the text selection toolbar settings requires a restart afterwards.")));
}

void VySettingsWidget::Ui::buildUserPage()
{
    QWidget *p = page("userPage", tr("User"));
    QGroupBox *box = group(p, "userNameGroupBox", tr("User name"));
    auto *layout = new QHBoxLayout(box);
    userNameLineEdit = named(new QLineEdit(box), "userNameLineEdit");
    // The row order is relied on: row 0 makes the name field read-only, row 1 makes it the user's
    // own.
    userNameTypeComboBox = combo(box, "userNameTypeComboBox", {tr("System account"), tr("Custom")});
    layout->addWidget(userNameLineEdit, 1);
    layout->addWidget(userNameTypeComboBox);
    endPage(p, noteLabel(p, "userNameHintLabel", tr("This name is used as author for comments for example.")));
}

void VySettingsWidget::Ui::buildViewPage()
{
    QWidget *p = page("viewPage", tr("View"));
    QGroupBox *menus = group(p, "viewMenuVisibilityGroupBox", tr("Menu visibility"));
    auto *grid = new QGridLayout(menus);
    grid->addWidget(noteLabel(menus, "viewMenuVisibilityHintLabel",
                              tr("Choose which menu and tab should be visible per default:")),
                    0, 0, 1, 2);
    // Creates the check box and the tab box of one menu side in a grid row and returns both. The
    // tab boxes stay empty here; the constructor fills them with keys and labels.
    const auto menuRow = [menus, grid](int p_row, const char *p_check, const QString &p_text, const char *p_combo) {
        auto *box = named(new QCheckBox(p_text, menus), p_check);
        auto *tabs = named(new QComboBox(menus), p_combo);
        grid->addWidget(box, p_row, 0);
        grid->addWidget(tabs, p_row, 1);
        return std::make_pair(box, tabs);
    };
    std::tie(viewMenuTopVisibleCheckBox, viewMenuTabTopVisibleComboBox) =
            menuRow(1, "viewMenuTopVisibleCheckBox", tr("Top side main menu"), "viewMenuTabTopVisibleComboBox");
    std::tie(viewMenuLeftVisibleCheckBox, viewMenuTabLeftVisibleComboBox) =
            menuRow(2, "viewMenuLeftVisibleCheckBox", tr("Left side menu"), "viewMenuTabLeftVisibleComboBox");
    std::tie(viewMenuRightVisibleCheckBox, viewMenuTabRightVisibleComboBox) =
            menuRow(3, "viewMenuRightVisibleCheckBox", tr("Right side menu"), "viewMenuTabRightVisibleComboBox");

    QGroupBox *pageView = group(p, "pageViewGroupBox", tr("Page view"));
    auto *pageGrid = new QGridLayout(pageView);
    pageGrid->addWidget(new QLabel(tr("Default layout:"), pageView), 0, 0);
    // The row number is what "view/default_view_mode" stores, from 0 for the single page to 5 for
    // the floating multi page with cover. Entries must keep their places.
    viewDefaultViewModeComboBox =
            combo(pageView, "viewDefaultViewModeComboBox",
                  {tr("Single page"), tr("Floating single page"), tr("Multi page"), tr("Floating multi page"),
                   tr("Multi page & cover"), tr("Floating multi page & cover")});
    pageGrid->addWidget(viewDefaultViewModeComboBox, 0, 1);
    pageGrid->addWidget(new QLabel(tr("Default zoom:"), pageView), 1, 0);
    // Stored by row number too, 0 to 3.
    viewDefaultZoomComboBox =
            combo(pageView, "viewDefaultZoomComboBox",
                  {tr("Original size"), tr("Complete page"), tr("Fit to width"), tr("Fit to height")});
    pageGrid->addWidget(viewDefaultZoomComboBox, 1, 1);

    QGroupBox *multi = group(p, "multiPageViewGroupBox", tr("Multi page view"));
    auto *multiGrid = new QGridLayout(multi);
    multiGrid->addWidget(new QLabel(tr("Count pages per row:"), multi), 0, 0);
    viewMultiPageCountPerRowSpinBox = named(new QSpinBox(multi), "viewMultiPageCountPerRowSpinBox");
    // The spin box forces loaded values into its range: a stored 0 would be shown, and then saved,
    // as 2.
    viewMultiPageCountPerRowSpinBox->setRange(2, 99);
    multiGrid->addWidget(viewMultiPageCountPerRowSpinBox, 0, 1);
    multiGrid->addWidget(new QLabel(tr("Gap between pages (px):"), multi), 1, 0);
    viewPageGapSpinBox = named(new QSpinBox(multi), "viewPageGapSpinBox");
    // Here the lower bound is 1, so a stored gap of 0 becomes 1.
    viewPageGapSpinBox->setRange(1, 99);
    // Stays visible only if no settings can be loaded; otherwise loading replaces it.
    viewPageGapSpinBox->setValue(10);
    multiGrid->addWidget(viewPageGapSpinBox, 1, 1);

    QGroupBox *rendering = column(p, "viewRenderingGroupBox", tr("Rendering"));
    viewRenderAsyncCheckBox = check(rendering, "viewRenderAsyncCheckBox", tr("Multithreaded rendering"));
    endPage(p);
}

void VySettingsWidget::Ui::buildWarningsPage()
{
    QWidget *p = page("page", tr("Warnings"));
    QGroupBox *box = column(p, "groupBox_2", tr("Tools"));
    warnTextBlackeningCheckBox = check(box, "warnTextBlackeningCheckBox", tr("Show text blackening warning"));
    endPage(p);
}

// ---------------------------------------------------------------- the widget

VySettingsWidget::VySettingsWidget(QWidget *p_parent) : QWidget(p_parent), m_ui(new Ui)
{
    // From here on the slots are connected, so changing a control below can already call them.
    m_ui->setupUi(this);
    // Edits collect in this copy and leave the application settings alone until they are applied.
    // Without an application it stays null, and the methods using it then return early or skip
    // their work.
    if (VySettings *store = applicationSettings())
        m_workingCopy = std::make_unique<VySettings>(*store);

    // The radio buttons have to exist before the settings are loaded, because loading ticks the
    // one whose code matches.
    if (VyApplication *app = VyApplication::instance()) {
        for (const VyApplication::LanguageEntry *language : app->languages()) {
            auto *radio = new QRadioButton(language->nativeName, m_ui->languageGroupBox);
            radio->setProperty(LocaleNameProperty, language->code);
            m_ui->languageGroupBox->layout()->addWidget(radio);
        }
    }
    // Stores the key as item data and shows the translated text, so the saved tab does not depend
    // on the language of the dialog.
    const auto fill = [](QComboBox *p_box, const QList<QPair<const char *, QString>> &p_items) {
        p_box->clear();
        for (const auto &item : p_items)
            p_box->addItem(item.second, QLatin1String(item.first));
    };
    // The keys are written to the settings as they stand; changing one means that a tab stored
    // under the old key is no longer found.
    fill(m_ui->viewMenuTabTopVisibleComboBox, {{"start", tr("Start")},
                                               {"view", tr("View")},
                                               {"comment", tr("Comment")},
                                               {"edit", tr("Edit")},
                                               {"convert", tr("Convert")},
                                               {"forms", tr("Forms")},
                                               {"advanced", tr("Advanced")}});
    fill(m_ui->viewMenuTabLeftVisibleComboBox, {{"pages", tr("Pages")},
                                                {"bookmarks", tr("Bookmarks")},
                                                {"comments", tr("Comments")},
                                                {"links", tr("Links")},
                                                {"acroform", tr("Form fields")},
                                                {"dsignatures", tr("Digital signatures")}});
    fill(m_ui->viewMenuTabRightVisibleComboBox, {{"quick", tr("Quick access")}});

    // Must follow the filling of the language group and the tab boxes, as it searches them for the
    // stored codes and keys.
    loadFromSettings(m_workingCopy.get());

    m_ui->categoryListWidget->setFocus();
    // Selects the first category, which brings up page 0 through the row-changed slot.
    m_ui->categoryListWidget->setCurrentRow(0);
    // Both buttons start disabled; the first timer tick sets them by comparing the settings.
    m_ui->applyButton->setEnabled(false);
    m_ui->restoreDefaultsButton->setEnabled(false);

    // The state of the buttons is polled, which spares a change signal for each control. Qt keeps
    // a very coarse timer to full-second accuracy only, so the 500 ms are approximate and the
    // buttons follow a change with a short delay.
    m_changeTimer.setTimerType(Qt::VeryCoarseTimer);
    m_changeTimer.setInterval(500);
    connect(&m_changeTimer, &QTimer::timeout, this, &VySettingsWidget::onSettingsChangedTimerTimeout);
    m_changeTimer.start();
}

VySettingsWidget::~VySettingsWidget()
{
    m_changeTimer.stop();
}

// Null while no application object exists, so callers check the result.
VySettings *VySettingsWidget::applicationSettings()
{
    VyApplication *app = VyApplication::instance();
    return app ? app->settings() : nullptr;
}

// Text for the list only. Recursive folders get "* ", others two blanks: "/a" becomes "* /a" or "
// /a". The path itself is read from the item data.
QString VySettingsWidget::fontFolderText(const QString &p_path, bool p_recursive)
{
    return (p_recursive ? QStringLiteral("* ") : QStringLiteral("  ")) + p_path;
}

// Writes the stored form of the folder list. Each path gets one extra character, "R" for recursive
// or a blank for not, and "|" separates the folders: "/a" recursive and "/b" not recursive give
// "/aR|/b ". As the flag is added in both cases, a path that itself ends in "R" stays unambiguous.
QString VySettingsWidget::joinFontFolders(const QList<QPair<QString, bool>> &p_folders)
{
    QStringList parts;
    for (const auto &folder : p_folders)
        parts << folder.first + (folder.second ? QLatin1Char('R') : QLatin1Char(' '));
    return joinStrings(parts, QStringLiteral("|"));
}

// Brings the controls to the state of the given settings, at construction and after restoring the
// defaults. Null leaves them untouched. Apart from the rendering box at the end, the signals stay
// active, so dependent slots run along the way.
void VySettingsWidget::loadFromSettings(VySettings *p_settings)
{
    if (!p_settings)
        return;
    Ui &ui = *m_ui;
    QString code = p_settings->value(QStringLiteral("language/code")).toString();
    // With no language stored, the one the application reports is ticked.
    if (code.isEmpty() && VyApplication::instance())
        code = VyApplication::instance()->languageCode();
    for (QRadioButton *radio : ui.languageGroupBox->findChildren<QRadioButton *>())
        if (radio->property(LocaleNameProperty).toString() == code)
            radio->setChecked(true);

    loadFontFolderList(p_settings);

    // A changed row already runs the slot that updates the name field, but an unchanged row sends
    // no signal; the direct call below covers that case.
    ui.userNameTypeComboBox->setCurrentIndex(p_settings->value(QStringLiteral("user/username_type")).toInt());
    updateUserNameField(p_settings);
    // Must come after updateUserNameField(), which empties the line for a custom name.
    if (ui.userNameTypeComboBox->currentIndex() == 1)
        ui.userNameLineEdit->setText(p_settings->value(QStringLiteral("user/custom_username")).toString());

    const int unit = p_settings->value(QStringLiteral("measure/unit")).toInt();
    // A stored number without a matching button, such as 6, leaves the selection as it is.
    if (auto *radio = ui.unitGroupBox->findChild<QRadioButton *>(QStringLiteral("unitRadioButton%1").arg(unit)))
        radio->setChecked(true);

    const auto setCheck = [p_settings](QCheckBox *p_box, const char *p_key) {
        p_box->setChecked(p_settings->value(QLatin1String(p_key)).toBool());
    };
    setCheck(ui.notifyUnsupFeaturesCheckBox, "msg_overlay/unsupported_feature_reporting/show");
    setCheck(ui.notifyXFAFormHintCheckBox, "msg_overlay/doc_view_msg/xfa_only_visualize/show");
    setCheck(ui.notifyFormFieldHighlightsHintCheckBox,
             "msg_overlay/doc_view_msg/acroform_highlighted_fields_hint/show");
    // Relies on the shared order of the boxes and SecurityKeys.
    for (int i = 0; i < 7; ++i)
        ui.securityComboBoxes[i]->setCurrentIndex(p_settings->value(QLatin1String(SecurityKeys[i])).toInt());
    setCheck(ui.askBeforeSendFormDocMailCheckBox, "security/ask_before_send_form_doc_mail");
    setCheck(ui.askBeforeSubmitFormDataToURLCheckBox, "security/ask_before_submit_form_data_to_url");
    setCheck(ui.pagesSidemenuEditmodeOnByDefaultCheckBox, "sidemenu/pages/edit_mode_on_by_default");
    ui.scannerArchComboBox->setCurrentIndex(p_settings->value(QStringLiteral("twain/use_64bit")).toBool() ? 1 : 0);
    setCheck(ui.warnTextBlackeningCheckBox, "warnings/show_blackening_no_undo_info");
    setCheck(ui.textSelectToolbarEnableCheckBox, "view/text_select_toolbar/enabled");

    // Bit n stands for button n. A stored 5 is binary 101 and ticks rows 0 and 2, highlight and
    // strike out.
    const int buttons = p_settings->value(QStringLiteral("view/text_select_toolbar/buttons")).toInt();
    for (int n = 0; n < ToolbarButtonCount; ++n)
        ui.textSelectToolbarButtonsListWidget->item(n)->setCheckState((buttons & (1 << n)) ? Qt::Checked
                                                                                           : Qt::Unchecked);

    setCheck(ui.viewMenuTopVisibleCheckBox, "view/menu_visibility/top_side_main_menu");
    setCheck(ui.viewMenuLeftVisibleCheckBox, "view/menu_visibility/left_side_menu");
    setCheck(ui.viewMenuRightVisibleCheckBox, "view/menu_visibility/right_side_menu");
    // Looks up the stored key in the item data. An unknown key gives -1 and leaves the current
    // entry selected, where setting -1 would leave the box empty.
    const auto selectTab = [p_settings](QComboBox *p_box, const char *p_key) {
        const int index = p_box->findData(p_settings->value(QLatin1String(p_key)).toString());
        if (index >= 0)
            p_box->setCurrentIndex(index);
    };
    selectTab(ui.viewMenuTabTopVisibleComboBox, "view/menu_visibility/top_side_main_menu_tab_name");
    selectTab(ui.viewMenuTabLeftVisibleComboBox, "view/menu_visibility/left_side_menu_tab_name");
    selectTab(ui.viewMenuTabRightVisibleComboBox, "view/menu_visibility/right_side_menu_tab_name");

    ui.viewDefaultViewModeComboBox->setCurrentIndex(
            p_settings->value(QStringLiteral("view/default_view_mode")).toInt());
    ui.viewDefaultZoomComboBox->setCurrentIndex(p_settings->value(QStringLiteral("view/default_zoom")).toInt());
    // Values outside 2 to 99 are pulled to the nearer bound by the spin box.
    ui.viewMultiPageCountPerRowSpinBox->setValue(
            p_settings->value(QStringLiteral("view/mode/count_max_multi_pages_per_row")).toInt());
    ui.viewPageGapSpinBox->setValue(p_settings->value(QStringLiteral("view/page_gap")).toInt());

    // Unticking this box normally opens a warning. Blocking its signals lets a stored "off" be
    // shown without asking the user.
    const QSignalBlocker blocker(ui.viewRenderAsyncCheckBox);
    setCheck(ui.viewRenderAsyncCheckBox, "view/render_async");
}

// Rebuilds the list from scratch. The fixed folders come first and also appear when the settings
// are null; the user's folders need the settings.
void VySettingsWidget::loadFontFolderList(VySettings *p_settings)
{
    QListWidget *list = m_ui->fontDirsListWidget;
    list->clear();
    for (const auto &folder : VyFTFontScanSources::fixedFolderEntries()) {
        auto *item = new QListWidgetItem(fontFolderText(folder.first, folder.second), list);
        item->setData(FontDirPathRole, folder.first);
        item->setData(FontDirRecursiveRole, folder.second);
        // The missing enabled flag is the mark of a fixed folder: saving, removing and the
        // recursion box all test it. An own folder without this flag would be lost at the next
        // save.
        item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    }
    if (p_settings) {
        const QString stored = p_settings->value(QStringLiteral("font/extra_font_dirs")).toString();
        for (const auto &folder : VyFTFontDatabase::extraFontDirEntries(stored, true)) {
            auto *item = new QListWidgetItem(fontFolderText(folder.first, folder.second), list);
            item->setData(FontDirPathRole, folder.first);
            item->setData(FontDirRecursiveRole, folder.second);
        }
    }
    // With no current row the remove button and the recursion box must be off. The signal comes
    // only if the row really changes, so the slot is also called by hand.
    list->setCurrentRow(-1);
    on_fontDirsListWidget_currentRowChanged(-1);
}

// The settings are only tested for null here; the row of the type box decides. A custom name
// starts from an empty line, which loadFromSettings() then fills from the stored name.
void VySettingsWidget::updateUserNameField(VySettings *p_settings)
{
    if (!p_settings)
        return;
    if (m_ui->userNameTypeComboBox->currentIndex() == 0) {
        // The system name is shown for information and is not written to the settings.
        m_ui->userNameLineEdit->setText(VyApplication::systemUserName());
        m_ui->userNameLineEdit->setReadOnly(true);
    } else {
        m_ui->userNameLineEdit->clear();
        m_ui->userNameLineEdit->setReadOnly(false);
    }
}

// A name made of blanks counts as missing.
bool VySettingsWidget::customNameMissing() const
{
    return m_ui->userNameTypeComboBox->currentIndex() == 1 && m_ui->userNameLineEdit->text().trimmed().isEmpty();
}

// Checks the name, then writes the controls. With null settings or a missing custom name it
// returns false and writes nothing at all, so the target is not left half updated.
bool VySettingsWidget::saveToSettings(VySettings *p_settings)
{
    if (!p_settings)
        return false;
    if (customNameMissing()) {
        // The message appears only when the application settings are the target. The timer saves
        // into the working copy again and again, and would otherwise raise the message on each
        // tick while the name is empty.
        if (p_settings == applicationSettings())
            ask(tr("Error"), tr("User name cannot be empty."), VyMessageBox::Ok, VyMessageBox::Error);
        return false;
    }
    writeControls(p_settings);
    return true;
}

// Writes the controls without checking the user name; saveToSettings() does that first, while the
// close button calls this directly on a temporary copy. Each key has its counterpart in
// loadFromSettings().
void VySettingsWidget::writeControls(VySettings *p_settings) const
{
    const Ui &ui = *m_ui;
    const auto set = [p_settings](const char *p_key, const QVariant &p_value) {
        p_settings->setValue(QLatin1String(p_key), p_value);
    };
    // If no language is ticked the key is not written and keeps its old value.
    for (const QRadioButton *radio : ui.languageGroupBox->findChildren<QRadioButton *>()) {
        if (radio->isChecked()) {
            set("language/code", radio->property(LocaleNameProperty).toString());
            break;
        }
    }
    QList<QPair<QString, bool>> folders;
    for (int row = 0; row < ui.fontDirsListWidget->count(); ++row) {
        const QListWidgetItem *item = ui.fontDirsListWidget->item(row);
        // Disabled rows are the fixed folders; they are left out, so the stored list holds the
        // user's folders alone.
        if (item->flags() & Qt::ItemIsEnabled)
            folders.append({item->data(FontDirPathRole).toString(), item->data(FontDirRecursiveRole).toBool()});
    }
    set("font/extra_font_dirs", joinFontFolders(folders));
    const int nameType = ui.userNameTypeComboBox->currentIndex();
    set("user/username_type", nameType);
    // For the system account the custom name is not touched, so a name stored earlier is there
    // again when the settings are next loaded with the custom type.
    if (nameType == 1)
        set("user/custom_username", ui.userNameLineEdit->text());
    for (const QRadioButton *radio : ui.unitGroupBox->findChildren<QRadioButton *>()) {
        int unit = 0;
        // Takes the unit from the end of the object name: "unitRadioButton2" gives 2, millimeter.
        if (radio->isChecked() && splitTrailingInteger(radio->objectName(), &unit)) {
            set("measure/unit", unit);
            break;
        }
    }
    set("msg_overlay/unsupported_feature_reporting/show", ui.notifyUnsupFeaturesCheckBox->isChecked());
    set("msg_overlay/doc_view_msg/xfa_only_visualize/show", ui.notifyXFAFormHintCheckBox->isChecked());
    set("msg_overlay/doc_view_msg/acroform_highlighted_fields_hint/show",
        ui.notifyFormFieldHighlightsHintCheckBox->isChecked());
    // Stores row numbers, so 2 under a key means that the action is not allowed.
    for (int i = 0; i < 7; ++i)
        set(SecurityKeys[i], ui.securityComboBoxes[i]->currentIndex());
    set("security/ask_before_send_form_doc_mail", ui.askBeforeSendFormDocMailCheckBox->isChecked());
    set("security/ask_before_submit_form_data_to_url", ui.askBeforeSubmitFormDataToURLCheckBox->isChecked());
    set("sidemenu/pages/edit_mode_on_by_default", ui.pagesSidemenuEditmodeOnByDefaultCheckBox->isChecked());
    set("twain/use_64bit", ui.scannerArchComboBox->currentIndex() == 1);
    set("warnings/show_blackening_no_undo_info", ui.warnTextBlackeningCheckBox->isChecked());
    set("view/text_select_toolbar/enabled", ui.textSelectToolbarEnableCheckBox->isChecked());
    // Collects one bit for each ticked row: highlight in row 0 and copy in row 7 give 1 + 128 =
    // 129.
    int buttons = 0;
    for (int n = 0; n < ToolbarButtonCount; ++n)
        if (ui.textSelectToolbarButtonsListWidget->item(n)->checkState() == Qt::Checked)
            buttons |= 1 << n;
    set("view/text_select_toolbar/buttons", buttons);
    set("view/menu_visibility/top_side_main_menu", ui.viewMenuTopVisibleCheckBox->isChecked());
    set("view/menu_visibility/left_side_menu", ui.viewMenuLeftVisibleCheckBox->isChecked());
    set("view/menu_visibility/right_side_menu", ui.viewMenuRightVisibleCheckBox->isChecked());
    set("view/menu_visibility/top_side_main_menu_tab_name", ui.viewMenuTabTopVisibleComboBox->currentData().toString());
    set("view/menu_visibility/left_side_menu_tab_name", ui.viewMenuTabLeftVisibleComboBox->currentData().toString());
    set("view/menu_visibility/right_side_menu_tab_name", ui.viewMenuTabRightVisibleComboBox->currentData().toString());
    set("view/default_view_mode", ui.viewDefaultViewModeComboBox->currentIndex());
    set("view/default_zoom", ui.viewDefaultZoomComboBox->currentIndex());
    set("view/mode/count_max_multi_pages_per_row", ui.viewMultiPageCountPerRowSpinBox->value());
    set("view/page_gap", ui.viewPageGapSpinBox->value());
    set("view/render_async", ui.viewRenderAsyncCheckBox->isChecked());
}

// Shared by the questions and errors of this dialog; returns the button chosen. Plain text is
// requested so that a folder path in a message appears literally.
int VySettingsWidget::ask(const QString &p_title, const QString &p_text, int p_buttons, int p_icon)
{
    return VyMessageBox::exec(window(), p_title, p_text, p_buttons, p_icon, QSize(0, 0), false, Qt::PlainText);
}

// Saves into the working copy first, silently, then into the application settings, which reports a
// missing name. The result is that of the second save; the close button uses it to decide whether
// the dialog may close.
bool VySettingsWidget::apply()
{
    saveToSettings(m_workingCopy.get());
    const bool applied = saveToSettings(applicationSettings());
    // Both buttons go off at once; the next timer tick enables them again if there is still a
    // difference.
    m_ui->restoreDefaultsButton->setEnabled(false);
    m_ui->applyButton->setEnabled(false);
    return applied;
}

void VySettingsWidget::closeDialog()
{
    closeHostTitlebarWindow(this);
}

// ---------------------------------------------------------------- slots

void VySettingsWidget::on_categoryListWidget_currentRowChanged(int p_row)
{
    // The row number is the page number, because page() fills the list and the stack together.
    m_ui->stackedWidget->setCurrentIndex(p_row);
}

void VySettingsWidget::on_closeButton_clicked()
{
    // With no working copy or no application settings there is nothing to compare, and the dialog
    // closes at once.
    VySettings *store = applicationSettings();
    if (m_workingCopy && store) {
        // The controls as they stand, the user name taken as it is: a
        // missing custom name among other changes is not a reason to drop
        // them unasked.
        VySettings current(*m_workingCopy);
        // Reads the controls now, as the working copy may lag behind by up to one timer tick.
        writeControls(&current);
        // Compares only the entries marked as editable in this dialog, so a difference elsewhere
        // does not raise the question.
        if (!current.equals(store, VySettingsSchemaEntry::EditedInDialog)) {
            const int answer = ask(tr("Warning"),
                                   tr("You have made changes to some settings.") + QStringLiteral("\n\n")
                                           + tr("Do you want to apply them before closing?") + QStringLiteral("\n"),
                                   VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel, VyMessageBox::Warning);
            // Cancel keeps the dialog open. No falls through to closing: the application settings
            // were not touched, so the edits simply vanish with the dialog.
            if (answer == VyMessageBox::Cancel)
                return;
            if (answer == VyMessageBox::Yes && !apply())
                return; // the name is missing: the message said so, the dialog stays
        }
    }
    closeDialog();
}

void VySettingsWidget::on_applyButton_clicked()
{
    // The result is not needed, since the dialog stays open either way.
    apply();
}

void VySettingsWidget::on_userNameTypeComboBox_currentIndexChanged(int)
{
    // Also runs during loading when the stored type differs from the row shown.
    updateUserNameField(m_workingCopy.get());
}

void VySettingsWidget::on_viewRenderAsyncCheckBox_toggled(bool p_checked)
{
    // Only switching off needs a confirmation. This return also ends the second call that arises
    // when the box is ticked again below.
    if (p_checked)
        return;
    const int answer = ask(tr("Warning"),
                           tr("This option is for advanced users.") + QStringLiteral("\n")
                                   + tr("It is advisable to let this option always checked,") + QStringLiteral("\n")
                                   + tr("as it may otherwise affect rendering performance.") + QStringLiteral("\n\n")
                                   + tr("You still want to turn this option off?") + QStringLiteral("\n"),
                           VyMessageBox::Yes | VyMessageBox::No, VyMessageBox::Warning);
    // Ticking the box sends the signal once more, now with true, which returns at the top.
    if (answer == VyMessageBox::No)
        m_ui->viewRenderAsyncCheckBox->setChecked(true);
}

void VySettingsWidget::on_restoreDefaultsButton_clicked()
{
    if (!m_workingCopy)
        return;
    const int answer = ask(tr("Warning"),
                           tr("All settings of all categories") + QStringLiteral("\n")
                                   + tr("will be reset to their default values.") + QStringLiteral("\n\n")
                                   + tr("Do you want to continue?") + QStringLiteral("\n"),
                           VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel, VyMessageBox::Warning);
    // No and Cancel both leave the settings and the controls unchanged.
    if (answer != VyMessageBox::Yes)
        return;
    m_ui->restoreDefaultsButton->setEnabled(false);
    m_ui->applyButton->setEnabled(false);
    // Resets the working copy only, limited to the entries meant for this button. The application
    // settings follow when the user applies.
    m_workingCopy->restoreDefaults(VySettingsSchemaEntry::RestoredByDialog);
    // Needed at once: the next timer tick writes the controls into the working copy and would
    // otherwise put the old values back over the defaults.
    loadFromSettings(m_workingCopy.get());
}

// Periodic check behind the two buttons. It first brings the working copy up to date with the
// controls, then compares it twice.
void VySettingsWidget::onSettingsChangedTimerTimeout()
{
    VySettings *store = applicationSettings();
    // While a custom name is missing the save fails, and both buttons keep the state they had.
    if (!m_workingCopy || !store || !saveToSettings(m_workingCopy.get()))
        return;
    m_ui->applyButton->setEnabled(!m_workingCopy->equals(store, VySettingsSchemaEntry::EditedInDialog));
    const VySettings defaults;
    // Uses a different selection of entries than Apply: those that restoring resets, so the button
    // is enabled when pressing it would change something.
    m_ui->restoreDefaultsButton->setEnabled(!m_workingCopy->equals(&defaults, VySettingsSchemaEntry::RestoredByDialog));
}

void VySettingsWidget::on_viewMenuTopVisibleCheckBox_stateChanged(int p_state)
{
    // Disabling keeps the selected tab, and saving still writes its key, so the choice is there
    // when the menu is ticked again.
    m_ui->viewMenuTabTopVisibleComboBox->setEnabled(p_state == Qt::Checked);
}

void VySettingsWidget::on_viewMenuLeftVisibleCheckBox_stateChanged(int p_state)
{
    // Same rule as for the top menu, for the left side.
    m_ui->viewMenuTabLeftVisibleComboBox->setEnabled(p_state == Qt::Checked);
}

void VySettingsWidget::on_viewMenuRightVisibleCheckBox_stateChanged(int p_state)
{
    // Same rule again, for the right side.
    m_ui->viewMenuTabRightVisibleComboBox->setEnabled(p_state == Qt::Checked);
}

void VySettingsWidget::on_fontDirsAddButton_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(window(), tr("Select font directory"), QString(),
                                                             QFileDialog::ShowDirsOnly);
    // A cancelled dialog returns an empty path, which adds nothing.
    if (!folder.isEmpty())
        addFontFolder(folder);
}

// Returns false, with the list unchanged, for a path that the stored form could not hold. The
// change reaches the settings through the item data when the controls are next saved.
bool VySettingsWidget::addFontFolder(const QString &p_path)
{
    // The stored list separates its folders with "|".
    if (p_path.contains(QLatin1Char('|'))) {
        ask(tr("Error"),
            tr("The folder cannot be added: its path contains the character \"|\", which separates the folders "
               "in the settings.")
                    + QStringLiteral("\n\n") + p_path,
            VyMessageBox::Ok, VyMessageBox::Error);
        return false;
    }
    auto *item = new QListWidgetItem(fontFolderText(p_path, false), m_ui->fontDirsListWidget);
    item->setData(FontDirPathRole, p_path);
    // New folders start without their subdirectories.
    item->setData(FontDirRecursiveRole, false);
    // Making the new item current runs the row-changed slot, which enables the remove button and
    // the recursion box for it.
    m_ui->fontDirsListWidget->setCurrentItem(item);
    return true;
}

void VySettingsWidget::on_fontDirsRemoveButton_clicked()
{
    QListWidgetItem *item = m_ui->fontDirsListWidget->currentItem();
    // Deleting a QListWidgetItem also takes it out of its list. The flag test keeps the fixed
    // folders from being removed.
    if (item && (item->flags() & Qt::ItemIsEnabled))
        delete item;
}

void VySettingsWidget::on_fontDirsListWidget_currentRowChanged(int p_row)
{
    QListWidget *list = m_ui->fontDirsListWidget;
    // Row -1, meaning no current item, and rows past the end both give null, which switches the
    // two controls off.
    QListWidgetItem *item = p_row >= 0 && p_row < list->count() ? list->item(p_row) : nullptr;
    // True for the user's own folders; a fixed folder is shown with its recursion state but cannot
    // be changed.
    const bool own = item && (item->flags() & Qt::ItemIsEnabled);
    m_ui->fontDirsRemoveButton->setEnabled(own);
    m_ui->fontDirsRecursiveCheckBox->setEnabled(own);
    // Setting the tick from code sends toggled but not clicked, so the slot below does not run and
    // the item is not written back.
    m_ui->fontDirsRecursiveCheckBox->setChecked(item && item->data(FontDirRecursiveRole).toBool());
}

// Reacts to clicks by the user only, not to ticks set while moving through the list.
void VySettingsWidget::on_fontDirsRecursiveCheckBox_clicked(bool p_checked)
{
    QListWidgetItem *item = m_ui->fontDirsListWidget->currentItem();
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    item->setData(FontDirRecursiveRole, p_checked);
    // The text is derived from the data, so it is rebuilt here to keep the "* " mark in step with
    // the new flag.
    item->setText(fontFolderText(item->data(FontDirPathRole).toString(), p_checked));
}
