/*
 * Builds the start page in code, without a form file, and keeps its fold state in the settings.
 * The constructor lays out the columns through setUpForm and then makes the two unfold buttons as
 * children of the page's parent. Each show event refills the recent files; the first one also
 * builds the extras tiles and applies the stored fold flags. Folding runs through
 * setLastFilesVisible or setExtrasVisible, which store the flag and let adjustWidth resize the
 * page before the main widget places it. Object names are part of the wiring, because slots named
 * on_<object>_<signal> are connected by them.
 */
#include "VyLandingPageWidget.h"

#include "VyAction.h"
#include "VyApplication.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyHelpers.h"
#include "VyMainMenuPages.h"
#include "VyMainWidget.h"
#include "VyProductLinks.h"
#include "VyRibbonCategory.h"
#include "VySettings.h"
#include "VyToolbarScrollWidget.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Written by setLastFilesVisible and read through settingFlag by setVisible, showEvent and
// placeInArea.
const char s_lastFilesVisibleKey[] = "landing_page/last_files_visible";
const char s_extrasVisibleKey[] = "landing_page/extras_visible";
// Dynamic property that carries a recent file's full path on its button, since the button text is
// numbered and shortened.
const char s_filePathProperty[] = "filepath";
const int s_maxLastFiles = 15;

// For the free helpers below, which have no QObject::tr of their own. The context is the class
// name, so their texts sit with those of the member functions.
QString tr(const char *p_text)
{
    return QCoreApplication::translate("VyLandingPageWidget", p_text);
}

// Null when there is no application object yet or its main widget is of another type; buildExtras
// and handleStepLink then do nothing.
VyMainWidget *mainWidget()
{
    VyApplication *app = VyApplication::instance();
    return app ? qobject_cast<VyMainWidget *>(app->mainWidget()) : nullptr;
}

// Null without an application object. The setters then still fold the columns but store nothing.
VySettings *settings()
{
    VyApplication *app = VyApplication::instance();
    return app ? app->settings() : nullptr;
}

// The ".QWidget" selectors passed in here match plain QWidgets but no subclasses, so labels and
// buttons in a panel do not take its background. Plain QWidgets nested in it, such as the
// containers, do match.
QWidget *panel(QWidget *p_parent, const char *p_name, const char *p_styleSheet)
{
    auto *widget = new QWidget(p_parent);
    widget->setObjectName(QLatin1String(p_name));
    // Makes the widget paint the background its style sheet gives.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    widget->setStyleSheet(QLatin1String(p_styleSheet));
    return widget;
}

// A point size of 0 keeps the default font, and p_bold then has no effect. A null p_color leaves
// the label without a style sheet of its own.
QLabel *label(QWidget *p_parent, const char *p_name, const QString &p_text, int p_pointSize, bool p_bold,
              const char *p_color)
{
    auto *result = new QLabel(p_text, p_parent);
    result->setObjectName(QLatin1String(p_name));
    if (p_pointSize > 0) {
        QFont font = result->font();
        font.setPointSize(p_pointSize);
        font.setBold(p_bold);
        result->setFont(font);
    }
    if (p_color)
        result->setStyleSheet(QStringLiteral("QLabel{color: %1;}").arg(QLatin1String(p_color)));
    return result;
}

// A header row: headline, stretch, fold button.
QHBoxLayout *headerRow(QWidget *p_parent, const char *p_layoutName, const char *p_labelName, const QString &p_text,
                       const char *p_buttonName, const char *p_icon)
{
    // Made without a parent: setUpForm hands the row to addLayout, which takes it over. The label
    // and the button are children of p_parent from the start.
    auto *row = new QHBoxLayout();
    row->setObjectName(QLatin1String(p_layoutName));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label(p_parent, p_labelName, p_text, 11, true, "#80a0c0"));
    row->addStretch();
    auto *fold = new QToolButton(p_parent);
    fold->setObjectName(QLatin1String(p_buttonName));
    // A tool button shows its icon alone by default, so this text appears only if the icon cannot
    // be loaded.
    fold->setText(tr("..."));
    fold->setIcon(QIcon(QLatin1String(p_icon)));
    fold->setIconSize(QSize(24, 24));
    fold->setAutoRaise(true);
    row->addWidget(fold);
    return row;
}

// A separator one pixel high. The rule of the white panel around it matches this widget too, but a
// widget's own style sheet takes precedence over its parent's, so the line keeps its colour.
QWidget *line(QWidget *p_parent, const char *p_name)
{
    QWidget *widget = panel(p_parent, p_name, ".QWidget{background: #c0e0ff;}");
    widget->setFixedHeight(1);
    return widget;
}

} // namespace

// The form comes first because its named children must exist for the automatic connections. Until
// the unfold buttons are made further down, their members are null, which setVisible has to allow
// for.
VyLandingPageWidget::VyLandingPageWidget(QWidget *p_parent) : QWidget(p_parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VyLandingPageWidget"));
    setUpForm();

    // The page owns the effect: setGraphicsEffect takes it over and deletes it with the widget.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(20);
    shadow->setOffset(4, 4);
    shadow->setColor(QColor(0, 0, 0, 64));
    setGraphicsEffect(shadow);

    // The unfold buttons stand beside the page, so they belong to its parent.
    QWidget *buttonParent = p_parent ? p_parent : this;
    m_lastFilesUnfoldButton = new VyOrientablePushButton(2, tr("Last files"), buttonParent);
    m_lastFilesUnfoldButton->setObjectName(QStringLiteral("lastFilesUnfoldButton"));
    m_lastFilesUnfoldButton->setIcon(loadIcon(QStringLiteral(":img/landing/fold_u.svg")));
    m_lastFilesUnfoldButton->setIconSize(QSize(24, 24));
    m_lastFilesUnfoldButton->setLayoutDirection(Qt::RightToLeft);
    // Both unfold buttons start hidden; setVisible and the two column setters show one when its
    // column is folded.
    m_lastFilesUnfoldButton->hide();
    m_extrasUnfoldButton = new VyOrientablePushButton(1, tr("Extras"), buttonParent);
    m_extrasUnfoldButton->setObjectName(QStringLiteral("extrasUnfoldButton"));
    m_extrasUnfoldButton->setIcon(loadIcon(QStringLiteral(":img/landing/fold_u.svg")));
    m_extrasUnfoldButton->setIconSize(QSize(24, 24));
    m_extrasUnfoldButton->hide();
    // Connected by hand: these buttons are made after setUpForm has run connectSlotsByName, and
    // with a parent given they are not children of the page, where that call searches.
    connect(m_lastFilesUnfoldButton, &QPushButton::clicked, this, &VyLandingPageWidget::onLastFilesUnfoldButtonClicked);
    connect(m_extrasUnfoldButton, &QPushButton::clicked, this, &VyLandingPageWidget::onExtrasUnfoldButtonClicked);
}

// Nothing is deleted by hand. Qt's parent ownership covers the page's children, and the unfold
// buttons go with the widget that got them as parent.
VyLandingPageWidget::~VyLandingPageWidget() = default;

void VyLandingPageWidget::setUpForm()
{
    // 850 is the sum of the fixed column widths, 200 + 550 + 100. adjustWidth uses the same
    // numbers, so a changed column width must be changed there too.
    resize(850, 476);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    // Left column: last files.
    m_lastFilesWidget = panel(this, "lastFilesWidget", ".QWidget{background: white;}");
    m_lastFilesWidget->setFixedWidth(200);
    auto *lastFilesLayout = new QVBoxLayout(m_lastFilesWidget);
    lastFilesLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    lastFilesLayout->addLayout(headerRow(m_lastFilesWidget, "horizontalLayout", "lastFilesHeadlineLabel",
                                         tr("Last files:"), "lastFilesFoldButton", ":/img/landing/fold_r_24x24.png"));
    // Has no layout yet; refreshLastFiles adds one when it first runs.
    m_lastFilesContainerWidget = new QWidget(m_lastFilesWidget);
    m_lastFilesContainerWidget->setObjectName(QStringLiteral("lastFilesContainerWidget"));
    lastFilesLayout->addWidget(m_lastFilesContainerWidget);
    lastFilesLayout->addWidget(line(m_lastFilesWidget, "widget"));
    auto *openFileButton = new QToolButton(m_lastFilesWidget);
    // This name binds the button to on_openFileButton_clicked; renaming one without the other
    // silently cuts the connection.
    openFileButton->setObjectName(QStringLiteral("openFileButton"));
    openFileButton->setText(tr("Open file"));
    openFileButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    openFileButton->setIcon(QIcon(QStringLiteral(":/img/mainmenu/open_20x20.png")));
    openFileButton->setIconSize(QSize(20, 20));
    openFileButton->setAutoRaise(true);
    openFileButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    openFileButton->setStyleSheet(QStringLiteral(".QToolButton { color: #4080a0;}"));
    lastFilesLayout->addWidget(openFileButton);
    // Takes up the spare height, so the list and the open button stay at the top of the column.
    lastFilesLayout->addItem(new QSpacerItem(1, 366, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addWidget(m_lastFilesWidget, 0, 0, 4, 1);

    // Middle column: title, first steps, copyright.
    QWidget *titleWidget = panel(this, "titleWidget",
                                 ".QWidget\n{\nbackground: qlineargradient(spread:pad, x1:0, y1:0, x2:0.4, y2:1.0, "
                                 "stop:0 rgba(255,150,50, 255), stop:1 rgba(255,180,100, 255));\n}");
    titleWidget->setFixedWidth(550);
    titleWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *titleLayout = new QVBoxLayout(titleWidget);
    titleLayout->setObjectName(QStringLiteral("verticalLayout"));
    titleLayout->addWidget(label(titleWidget, "appTitleLabel", VyProductInfo::productTitle(), 28, true, "#ffeebb"));
    titleLayout->addWidget(
            label(titleWidget, "appVersionLabel",
                  tr("Version %1%2").arg(VyProductInfo::versionNumber(), VyProductInfo::architectureText()), 10, false,
                  "#c06030"));
    grid->addWidget(titleWidget, 0, 1, 1, 1);

    QWidget *stepsWidget = panel(this, "firstStepsWidget",
                                 ".QWidget{background: qlineargradient(spread:pad, x1:0, y1:0, x2:0.4, y2:1.0, "
                                 "stop:0 rgba(240,240,240, 255), stop:1 rgba(220, 240, 255, 255))}");
    stepsWidget->setFixedWidth(550);
    auto *stepsLayout = new QVBoxLayout(stepsWidget);
    stepsLayout->setObjectName(QStringLiteral("verticalLayout_4"));
    stepsLayout->setContentsMargins(9, 9, 9, 9);
    // Looked up once while the page is built, for the language current at that moment.
    const QString website = VyProductLinks::instance().linksForCurrentLanguage().productSite;
    // The markers are filled by number, not by place: %1 is the visible text and %2 the address.
    // Both are escaped because they end up inside markup.
    QLabel *websiteLabel = label(
            stepsWidget, "websiteLabel",
            QStringLiteral("<a href=\"%2\">%1</a>").arg(tr("Product website").toHtmlEscaped(), website.toHtmlEscaped()),
            0, false, nullptr);
    websiteLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Qt opens this link itself. The step labels leave this off, so that their links arrive as
    // linkActivated signals instead.
    websiteLabel->setOpenExternalLinks(true);
    stepsLayout->addWidget(websiteLabel);
    auto *stepsFrame = new QWidget(stepsWidget);
    stepsFrame->setObjectName(QStringLiteral("widget_3"));
    auto *stepsFrameLayout = new QVBoxLayout(stepsFrame);
    stepsFrameLayout->setObjectName(QStringLiteral("verticalLayout_5"));
    stepsFrameLayout->setContentsMargins(15, 20, 15, 20);
    stepsFrameLayout->addWidget(label(stepsFrame, "label_4", tr("First steps:"), 14, true, "#80a0c0"));
    auto *stepsGridWidget = new QWidget(stepsFrame);
    stepsGridWidget->setObjectName(QStringLiteral("widget_2"));
    auto *stepsGrid = new QGridLayout(stepsGridWidget);
    stepsGrid->setObjectName(QStringLiteral("gridLayout_2"));
    const char *const link = " text-decoration: underline; color:#007af4;";
    // The href is not an address but a token that handleStepLink compares, so both places must use
    // the same spelling. Passing three strings to one arg call replaces them in a single pass, and
    // a percent sign in p_text is not taken for a marker.
    auto anchor = [link](const char *p_href, const QString &p_text) {
        return QStringLiteral("<a href=\"%1\"><span style=\"%2\">%3</span></a>")
                .arg(QLatin1String(p_href), QLatin1String(link), p_text);
    };
    // The row index decides the object names given below, so the order is tied to the slots: row 0
    // becomes firstStep1Label, row 3 firstStep4Label. The second row holds no link and therefore
    // has no slot.
    const struct
    {
        const char *icon;
        QString text;
    } steps[4] = {
            {":/img/mainmenu/open_48x48.png",
             QStringLiteral("<html><head/><body><p>%1</p></body></html>")
                     .arg(tr("Opening PDF files can be done via the menu %1 -&gt; %2.")
                                  .arg(anchor("open-file-menu", tr("File")), anchor("open-file", tr("Open"))))},
            {":/img/landing/dragdrop_files_48x48.png",
             tr("You can also drag and drop one or multiple files from your file explorer into this application.")},
            {":/img/mainmenu/recently_48x48.png",
             QStringLiteral("<html><head/><body><p>%1</p></body></html>")
                     .arg(tr("Use the list on the left or the menu %1 -&gt; %2 to open recently used documents.")
                                  .arg(anchor("open-file-menu", tr("File")),
                                       anchor("open-file-recently-menu", tr("Recently"))))},
            {":/img/misc/help_48x48.png",
             QStringLiteral("<html><head/><body><p>%1</p></body></html>")
                     .arg(tr("For further instructions and general information visit the %1 of this product.")
                                  .arg(anchor("help-website", tr("website"))))},
    };
    // For i = 0 the names are firstStep1DotLabel, firstStep1IconLabel and firstStep1Label; the
    // last is the one on_firstStep1Label_linkActivated is bound to. The joined byte arrays live
    // only to the end of each statement, which is enough because label copies the name into a
    // QString.
    for (int i = 0; i < 4; ++i) {
        const QByteArray prefix = "firstStep" + QByteArray::number(i + 1);
        QLabel *dot = label(stepsGridWidget, (prefix + "DotLabel").constData(), QString(), 0, false, nullptr);
        dot->setMaximumSize(20, 20);
        dot->setScaledContents(true);
        dot->setPixmap(QPixmap(QStringLiteral(":/img/misc/dot.svg")));
        QLabel *icon = label(stepsGridWidget, (prefix + "IconLabel").constData(), QString(), 0, false, nullptr);
        icon->setMaximumSize(48, 48);
        icon->setScaledContents(true);
        icon->setPixmap(QPixmap(QLatin1String(steps[i].icon)));
        QLabel *text = label(stepsGridWidget, (prefix + "Label").constData(), steps[i].text, 0, false, nullptr);
        text->setWordWrap(true);
        stepsGrid->addWidget(dot, i + 1, 0);
        stepsGrid->addWidget(icon, i + 1, 3);
        stepsGrid->addWidget(text, i + 1, 4);
    }
    // Lies below the steps in rows 1 to 4 and spans the icon and text columns; it takes the spare
    // height so that the steps stay together at the top.
    stepsGrid->addItem(new QSpacerItem(376, 17, QSizePolicy::Minimum, QSizePolicy::Expanding), 8, 3, 1, 2);
    stepsFrameLayout->addWidget(stepsGridWidget);
    stepsLayout->addWidget(stepsFrame);
    grid->addWidget(stepsWidget, 2, 1, 1, 1);

    QWidget *copyrightWidget = panel(this, "copyrightWidget", ".QWidget{background: #c0e0ff;}");
    copyrightWidget->setFixedWidth(550);
    copyrightWidget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *copyrightLayout = new QVBoxLayout(copyrightWidget);
    copyrightLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    copyrightLayout->addWidget(
            label(copyrightWidget, "copyrightLabel", VyProductInfo::rightsNotice(), 0, false, "#406080"));
    grid->addWidget(copyrightWidget, 3, 1, 1, 1);

    // Right column: extras.
    m_extrasWidget = panel(this, "extrasWidget", ".QWidget{background: white;}");
    // adjustWidth subtracts this same 100 when the column is folded.
    m_extrasWidget->setFixedWidth(100);
    auto *extrasLayout = new QVBoxLayout(m_extrasWidget);
    extrasLayout->setObjectName(QStringLiteral("verticalLayout_6"));
    extrasLayout->addLayout(headerRow(m_extrasWidget, "horizontalLayout_2", "extrasHeadlineLabel", tr("Extras:"),
                                      "extrasFoldButton", ":/img/landing/fold_l_24x24.png"));
    // Stays empty until the first show event, when buildExtras fills it.
    m_extrasContainerWidget = new QWidget(m_extrasWidget);
    m_extrasContainerWidget->setObjectName(QStringLiteral("extrasContainerWidget"));
    extrasLayout->addWidget(m_extrasContainerWidget);
    extrasLayout->addWidget(line(m_extrasWidget, "widget_5"));
    extrasLayout->addItem(new QSpacerItem(20, 383, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addWidget(m_extrasWidget, 0, 2, 4, 1);

    // Must come last: it connects the on_<object>_<signal> slots to children that already exist
    // under those names. A child added or named after this call would stay unconnected.
    QMetaObject::connectSlotsByName(this);
}

// The fold flags are not cached in a member, so callers go by what the settings hold at the moment
// of the call.
bool VyLandingPageWidget::settingFlag(const char *p_key) const
{
    return vySettingBool(QLatin1String(p_key));
}

// Only direct children count. The buttons are created in list order, and findChildren returns them
// in that order.
QList<QToolButton *> VyLandingPageWidget::lastFileButtons() const
{
    return m_lastFilesContainerWidget->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
}

// Rebuilds the whole list instead of updating it, so numbering, order and length follow the
// current history. Without an application object the list ends up empty.
void VyLandingPageWidget::refreshLastFiles()
{
    auto *layout = qobject_cast<QVBoxLayout *>(m_lastFilesContainerWidget->layout());
    if (!layout) {
        layout = new QVBoxLayout(m_lastFilesContainerWidget);
        layout->setContentsMargins(0, 0, 0, 1);
        layout->setSpacing(5);
    }
    // A layout item does not own its widget, so both are deleted. takeAt returns null once the
    // layout is empty, which ends the loop and also covers the first call.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }

    // A throwaway button supplies the font that tool buttons get, so that the text is measured as
    // it will be drawn.
    const QFont font = QToolButton().font();
    VyApplication *app = VyApplication::instance();
    const QStringList paths = app ? app->documentHistory() : QStringList();
    // Shows at most the first 15 paths of the history; a shorter history simply gives fewer
    // buttons.
    for (int n = 0; n < paths.size() && n < s_maxLastFiles; ++n) {
        const QString &path = paths.at(n);
        QString folder, baseName, suffix;
        splitPath(path, &folder, &baseName, &suffix);
        const QString shown = elideText(baseName + QLatin1Char('.') + suffix, 135, font, true, QString(), 0);
        auto *button = new QToolButton(m_lastFilesContainerWidget);
        // The number is added after shortening and so is not cut off: n = 0 gives "1. " and the
        // name. The name is inserted last, so a "%1" inside a file name is not mistaken for a
        // marker.
        button->setText(QStringLiteral("%1. %2").arg(n + 1).arg(shown));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setIcon(loadIcon(QStringLiteral(":img/mainmenu/recent_document.svg")));
        button->setIconSize(QSize(20, 20));
        button->setFixedHeight(24);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        button->setStyleSheet(QStringLiteral(".QToolButton { color: #4080a0;}"));
        // The complete path, which onLastFileButtonClicked reads back to open the file; the
        // tooltip shows it to the user.
        button->setProperty(s_filePathProperty, path);
        button->setToolTip(path);
        connect(button, &QToolButton::clicked, this, &VyLandingPageWidget::onLastFileButtonClicked);
        layout->addWidget(button);
    }
}

// Meant to run once, which showEvent ensures through m_extrasBuilt: it installs a new layout, and
// a widget can hold only one. Without a main widget there is no command manager to make the
// actions, and the container stays empty.
void VyLandingPageWidget::buildExtras()
{
    VyMainWidget *main = mainWidget();
    if (!main)
        return;
    auto *layout = new QVBoxLayout(m_extrasContainerWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The button text doubles the ampersand because Qt reads a single one as a mnemonic marker.
    // The title repeats the words with one ampersand for the tooltip; tiles without a title pass
    // an empty string.
    const struct
    {
        int id;
        const char *icon;
        const char *text;
        const char *description;
        const char *title;
    } tiles[] = {
            {VyCommandId::OpenPDFSplitMergeTool, ":img/menu/edit_split_merge.svg", "Split && Merge",
             "Split or merge PDF pages with this versatile tool.", "Split & Merge"},
            {VyCommandId::OpenPDFFileSizeReduceTool, ":img/menu/edit_size_reduce.svg", "Reduce size",
             "Reduce file size of PDFs with this tool.", nullptr},
            {VyCommandId::DigitalSignPDF, ":img/menu/edit_dsign_cert.svg", "Digital sign",
             "Add a digital signature to a PDF file by using a certificate or a time stamp.", nullptr},
    };
    for (const auto &tile : tiles) {
        // The first tile is a plain tool button, the others ribbon buttons
        // that only take the large size.
        QToolButton *button = tile.id == VyCommandId::OpenPDFSplitMergeTool
                                      ? new QToolButton(m_extrasContainerWidget)
                                      : new VyRibbonToolButton(m_extrasContainerWidget, 4);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setIconSize(QSize(48, 48));
        // Leaves 22 of the column's 100 pixels for the margins on both sides.
        button->setFixedSize(78, 78);
        VyCommandAction *action = main->commandManager()->createAction(tile.id, loadIcon(QLatin1String(tile.icon)),
                                                                       tr(tile.text), false, 0);
        action->setWhatsThis(tr(tile.description));
        setActionTooltip(action, tile.title ? tr(tile.title) : QString());
        // The default action gives the button its text, icon and tooltip, and a click triggers it.
        // Making the button its parent then ties the action's lifetime to the tile.
        button->setDefaultAction(action);
        action->setParent(button);
        layout->addWidget(button);
    }
}

// Centres the page in p_area, but never left of or above its edge; an empty area changes nothing.
// With both columns shown, an area of 1200 x 800 at 0,0 puts the 850 x 476 page at x = 600 - 425 =
// 175 and y = 400 - 238 = 162. The unfold buttons take the same coordinates because they share the
// page's parent.
void VyLandingPageWidget::placeInArea(const QRect &p_area)
{
    if (!p_area.isValid() || p_area.isNull() || p_area.isEmpty())
        return;
    const int w = width();
    const int h = height();
    // With the last files folded, 30 pixels are kept free for the unfold button at x - 30. In an
    // area 660 wide, the 650 wide page would be centred at x = 5; the limit moves it to 30 and the
    // button to 0.
    const int left = p_area.left() + (settingFlag(s_lastFilesVisibleKey) ? 0 : 30);
    const int x = qMax(left, p_area.left() + p_area.width() / 2 - w / 2);
    const int y = qMax(p_area.top(), p_area.top() + p_area.height() / 2 - h / 2);
    setGeometry(x, y, w, h);
    m_extrasUnfoldButton->setGeometry(x + w, y, 30, 100);
    m_lastFilesUnfoldButton->setGeometry(x - 30, y, 30, 100);
}

// Gives the page the width of its unfolded columns: 850 with both, 650 without the last files, 550
// with neither. The position is kept here; a main widget as parent is then asked to place the page
// anew.
void VyLandingPageWidget::adjustWidth()
{
    int w = 850;
    // isHidden tells whether the column itself was hidden. Testing isVisible would also fail while
    // the page or one of its parents is not shown, and the width would come out too small.
    if (m_lastFilesWidget->isHidden())
        w -= 200;
    if (m_extrasWidget->isHidden())
        w -= 100;
    setGeometry(x(), y(), w, height());
    if (auto *main = qobject_cast<VyMainWidget *>(parentWidget()))
        main->placeLandingPage();
}

// The order matters: adjustWidth reads the hidden state of the column, and placeInArea reads the
// stored flag for its left limit, so both must be up to date before the last call.
void VyLandingPageWidget::setLastFilesVisible(bool p_visible)
{
    m_lastFilesWidget->setVisible(p_visible);
    m_lastFilesUnfoldButton->setVisible(!p_visible);
    if (VySettings *store = settings())
        store->setValue(QLatin1String(s_lastFilesVisibleKey), p_visible);
    adjustWidth();
}

// Works as setLastFilesVisible does, except that placeInArea does not read this flag: folding the
// extras affects the placement through the page's width alone.
void VyLandingPageWidget::setExtrasVisible(bool p_visible)
{
    m_extrasWidget->setVisible(p_visible);
    m_extrasUnfoldButton->setVisible(!p_visible);
    if (VySettings *store = settings())
        store->setValue(QLatin1String(s_extrasVisibleKey), p_visible);
    adjustWidth();
}

// The unfold buttons are not children of the page when it has a parent, so they would not be shown
// and hidden with it. Each one appears only if the page is to be visible and its column is stored
// as folded.
void VyLandingPageWidget::setVisible(bool p_visible)
{
    QWidget::setVisible(p_visible);
    // Construction shows and hides the page before the buttons exist.
    if (m_lastFilesUnfoldButton)
        m_lastFilesUnfoldButton->setVisible(p_visible && !settingFlag(s_lastFilesVisibleKey));
    if (m_extrasUnfoldButton)
        m_extrasUnfoldButton->setVisible(p_visible && !settingFlag(s_extrasVisibleKey));
}

// Refreshes the file list at every show, since the history may have changed meanwhile. The rest is
// done once, at the first show.
void VyLandingPageWidget::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    refreshLastFiles();
    if (m_extrasBuilt)
        return;
    // Set before the work below, so that a further show event raised during it cannot build the
    // tiles twice.
    m_extrasBuilt = true;
    buildExtras();
    // setUpForm leaves both columns shown; these calls bring them, the unfold buttons and the page
    // width in line with the stored flags.
    setLastFilesVisible(settingFlag(s_lastFilesVisibleKey));
    setExtrasVisible(settingFlag(s_extrasVisibleKey));
}

// Runs the same command as the "open-file" link of the first step.
void VyLandingPageWidget::on_openFileButton_clicked()
{
    if (VyMainWidget *main = mainWidget())
        main->commandManager()->executeCommand(VyCommandId::OpenPDFDocumentsAsk, nullptr, nullptr);
}

// All file buttons share this slot, and sender tells which one was clicked. Called other than
// through a signal it finds no button, hence no path, and returns.
void VyLandingPageWidget::onLastFileButtonClicked()
{
    auto *button = qobject_cast<QToolButton *>(sender());
    const QVariant path = button ? button->property(s_filePathProperty) : QVariant();
    if (!path.isValid() || path.isNull())
        return;
    if (VyMainMenuPages::openRecentFile(mainWidget(), path.toString()))
        refreshLastFiles();
}

// Turns the tokens put into the step texts by setUpForm into actions of the main widget. An
// unknown token is ignored.
void VyLandingPageWidget::handleStepLink(const QString &p_link)
{
    VyMainWidget *main = mainWidget();
    if (!main)
        return;
    if (p_link == QLatin1String("open-file-menu"))
        main->openMainMenu();
    else if (p_link == QLatin1String("open-file"))
        main->commandManager()->executeCommand(VyCommandId::OpenPDFDocumentsAsk, nullptr, nullptr);
    else if (p_link == QLatin1String("open-file-recently-menu"))
        main->openRecentlyMenu();
    else if (p_link == QLatin1String("help-website"))
        main->commandManager()->executeCommand(VyCommandId::OpenHelpWebsite, nullptr, nullptr);
}

// Each step's slot passes on only the tokens that its own label contains, so a new link in a step
// text has to be added here as well as in handleStepLink.
void VyLandingPageWidget::on_firstStep1Label_linkActivated(const QString &p_link)
{
    if (p_link == QLatin1String("open-file-menu") || p_link == QLatin1String("open-file"))
        handleStepLink(p_link);
}

void VyLandingPageWidget::on_firstStep3Label_linkActivated(const QString &p_link)
{
    if (p_link == QLatin1String("open-file-menu") || p_link == QLatin1String("open-file-recently-menu"))
        handleStepLink(p_link);
}

void VyLandingPageWidget::on_firstStep4Label_linkActivated(const QString &p_link)
{
    if (p_link == QLatin1String("help-website"))
        handleStepLink(p_link);
}

// Folding is stored as well, so the column stays folded the next time the page is shown.
void VyLandingPageWidget::on_lastFilesFoldButton_clicked()
{
    setLastFilesVisible(false);
}

// Its name keeps clear of the on_<object>_<signal> pattern, because the constructor makes this
// connection explicitly.
void VyLandingPageWidget::onLastFilesUnfoldButtonClicked()
{
    setLastFilesVisible(true);
}

void VyLandingPageWidget::on_extrasFoldButton_clicked()
{
    setExtrasVisible(false);
}

void VyLandingPageWidget::onExtrasUnfoldButtonClicked()
{
    setExtrasVisible(true);
}
