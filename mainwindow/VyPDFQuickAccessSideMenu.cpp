/*
 * Builds a side panel with a list of pinned commands, a button to pin more, six tool tiles and the
 * page and zoom controls, all working through the main widget's command manager. A pinned entry
 * owns an action copied from a prefab action with the same command id. Entries only signal delete
 * and swap requests; the panel changes the list layout, which is the sole record of what is pinned
 * and in which order. Loading fills that layout from the settings and saving writes it back. After
 * a pin or a delete the saving has to come first, because the panels of the other views then
 * reload from the settings.
 */
#include "VyPDFQuickAccessSideMenu.h"

#include "VyColorPickItems.h"
#include "VyCommentFormatItems.h"
#include "VyMainWidget.h"
#include "VyPDFQuickPinFunctionChooseWidget.h"
#include "VyViewRibbonItems.h"

#include "VyPDFDocumentView.h"

#include "VyAction.h"
#include "VyCustomTitlebarWindow.h"
#include "VyHelpers.h"
#include "VyMenu.h"
#include "VyRibbonCategory.h"
#include "VyStyleSheetLoader.h"
#include "VyUserPrompts.h"

#include "VyApplication.h"
#include "VyCommandAction.h"
#include "VyCommandActionOrder.h"
#include "VyCommandManager.h"
#include "VySettings.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString CmdIdsKey = QStringLiteral("quick_access/cmd_ids");
// Shared by the entry button, its delete button and the size hints of the scroll area. The hints
// multiply it by the number of entries, so they fit only while each row has this height and the
// list layout has no spacing.
constexpr int EntryHeight = 28;

VyMainWidget *mainWidget()
{
    // Null while there is no application object or when its main widget is of another class, so
    // callers have to test the result.
    VyApplication *app = VyApplication::instance();
    return app ? qobject_cast<VyMainWidget *>(app->mainWidget()) : nullptr;
}

QString quickStyle(const char *p_path)
{
    return loadStyleSheet(QLatin1String(p_path));
}

// A tool command of the tile menus: id, text, icon, description.
struct TileCommand
{
    int id;
    const char *text;
    const char *icon;
    const char *description;
};

// The translation context has to stay the name of the panel class, since createTile passes these
// texts to the tr() of that class.
const TileCommand TileCommands[] = {
        {200100, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Hand"), ":img/menu/tool_hand.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Click and drag with left mouse button to move the view.\nAlso "
                                                       "interact with comments or links.")},
        {200101, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Hand (Editor)"), ":img/menu/tool_hand_editor.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu",
                           "Beside the functionality of the normal hand tool you can additionally edit contents like "
                           "text boxes, images, forms fields etc.")},
        {200107, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Select text"), ":img/menu/tool_text_select.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Normal or box select text and control the text cursor.")},
        {200117, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Blacken text"), ":img/menu/blackening_text.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu",
                           "Select text to blacken it. Text contents get permanently removed.")},
        {200135, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Create text area"), ":img/menu/edit_text_edit.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Create a rectangular text area.")},
        {200118, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Reconstruct text"),
         ":img/menu/edit_text_reconstruct.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Select text to reconstruct an editable text area.")},
        {200108, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Highlight"), ":img/menu/comment_text_highlight.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Highlight text by selecting it.")},
        {200110, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Underline"), ":img/menu/comment_text_underline.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Underline text by selecting it.")},
        {200114, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Strike out"), ":img/menu/comment_text_strike_out.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Strike out text by selecting it.")},
        {200112, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Zig-zag u."), ":img/menu/comment_text_squiggly.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Zig-zag underline text by selecting it.")},
        {200109, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Highlight + comment"),
         ":img/menu/comment_text_highlight_popup.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu",
                           "Highlight text by selecting it and additionally write a comment.")},
        {200115, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Strike out + comment"),
         ":img/menu/comment_text_strike_out_popup.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu",
                           "Strike out text by selecting it and additionally write a comment.")},
        {200129, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Create note"), ":img/menu/comment_text_note.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Create a sticky text note.")},
        {200121, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Pen"), ":img/menu/comment_ink_pen.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Create all kinds of freehand drawings.")},
        {200122, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Rubber"), ":img/menu/comment_ink_rubber.svg",
         QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Remove freehand drawings.")},
};

const TileCommand *tileCommand(int p_id)
{
    // Null for an id without a row. createTile uses the result without a test, so an id named in
    // tiles(), as first or as a menu entry, needs its row in TileCommands.
    for (const TileCommand &c : TileCommands)
        if (c.id == p_id)
            return &c;
    return nullptr;
}

// Menu entries beyond commands.
enum Extra { Separator = -1, Color = -2, Opacity = -3, StrokeWidth = -4 };

// One split button of the tile grid: the command on its face and the entries of its drop-down
// menu.
struct Tile
{
    int first;
    const char *text;
    // Command ids mixed with values of Extra. Those are negative, so they cannot be taken for one
    // of the command ids.
    QList<int> menu;
    int flags;
};

QList<Tile> tiles()
{
    // The position matters: createTile picks a tile by index and gives the Alt shortcuts to the
    // menu of index 0. The constructor builds indexes 0 to 5, so its loop bound has to change
    // together with this list. Index 4, for example, gives the Pen tile, whose menu shows the pen
    // command, a separator, and the color, opacity and stroke width pickers.
    return {
            {200100, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Hand"), {200100, 200101, 200107}, 55},
            {200117, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Blacken text"), {200117, 200135, 200118}, 55},
            {200108,
             QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Highlight"),
             {200108, 200110, 200114, 200112, Separator, Color, Opacity},
             55},
            {200109,
             QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "+ Comment"),
             {200109, 200115, 200129, Separator, Color, Opacity},
             54},
            {200121,
             QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Pen"),
             {200121, Separator, Color, Opacity, StrokeWidth},
             55},
            {200122, QT_TRANSLATE_NOOP("VyPDFQuickAccessSideMenu", "Rubber"), {200122, Separator, StrokeWidth}, 55},
    };
}

} // namespace

// ---------------------------------------------------------------------------

VyPDFQuickPinFunctionEntry::VyPDFQuickPinFunctionEntry(QWidget *p_parent, QAction *p_action)
    : QWidget(p_parent), m_action(p_action)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_mainButton = new QToolButton(this);
    m_mainButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_mainButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_mainButton->setDefaultAction(p_action);
    m_mainButton->setIconSize(QSize(24, 24));
    m_mainButton->setAutoRaise(true);
    m_mainButton->setFixedHeight(EntryHeight);
    m_mainButton->installEventFilter(this);
    // The entry takes over the action: as a child of the button it is deleted together with the
    // entry, so removing a pin leaves no action behind.
    if (p_action)
        p_action->setParent(m_mainButton);
    layout->addWidget(m_mainButton);

    // A layout inside the button itself lays the delete button over its right end; the expanding
    // spacer pushes it there. Being a child of the main button also matters for hovering, see the
    // event filter.
    auto *inner = new QHBoxLayout(m_mainButton);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Preferred));
    m_deleteButton = new QToolButton(m_mainButton);
    m_deleteButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The Active pixmap is the one an auto-raise tool button paints while the mouse is over it,
    // which gives the hover look without extra code.
    QIcon icon;
    icon.addPixmap(loadIcon(QStringLiteral(":img/quick/entry_delete.svg")).pixmap(24, 24), QIcon::Normal);
    icon.addPixmap(loadIcon(QStringLiteral(":img/quick/entry_delete_hovered.svg")).pixmap(24, 24), QIcon::Active);
    m_deleteButton->setIcon(icon);
    m_deleteButton->setIconSize(QSize(24, 24));
    m_deleteButton->setAutoRaise(true);
    m_deleteButton->setFixedSize(EntryHeight, EntryHeight);
    m_deleteButton->hide();
    m_deleteButton->setStyleSheet(quickStyle(":style/quick/entry_toolbutton.qss"));
    m_deleteButton->installEventFilter(this);
    inner->addWidget(m_deleteButton);
}

bool VyPDFQuickPinFunctionEntry::eventFilter(QObject *p_watched, QEvent *p_event)
{
    // Taken as a mouse event only for the mouse events below.
    const auto *mouse = dynamic_cast<const QMouseEvent *>(p_event);
    // Past this test the mouse pointer is null only for Enter and Leave, so the mouse cases below
    // may use it unchecked.
    if (!mouse && p_event->type() != QEvent::Enter && p_event->type() != QEvent::Leave)
        return false;
    if (p_watched == m_mainButton) {
        switch (p_event->type()) {
        case QEvent::Enter:
            // Moving on to the delete button sends no Leave to the main button, because Qt counts
            // a child as inside its parent. The delete button therefore stays visible while the
            // pointer is on it.
            m_deleteButton->show();
            break;
        case QEvent::Leave:
            m_deleteButton->hide();
            break;
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton && !m_pressed) {
                m_pressed = true;
                m_dragging = false;
            }
            break;
        case QEvent::MouseMove:
            if ((mouse->buttons() & Qt::LeftButton) && m_pressed && parentWidget()) {
                // The pressed button keeps receiving the mouse moves wherever the pointer goes, so
                // the widget below the pointer has to be looked up by its screen position.
                QWidget *under = QApplication::widgetAt(QCursor::pos());
                for (QObject *child : parentWidget()->children()) {
                    auto *other = qobject_cast<VyPDFQuickPinFunctionEntry *>(child);
                    // A sibling counts as the target only when the pointer is over a direct child
                    // of it, which is its main button. Over the dragged entry itself nothing
                    // happens, so after a swap has brought it under the pointer the order stays
                    // put until another entry is reached.
                    if (!other || other == this || !under || under->parentWidget() != other)
                        continue;
                    // Runs at the first swap of a drag only. A second pass would save the already
                    // disabled state of the button's drag and stack another override cursor, while
                    // the release restores just one.
                    if (!m_dragging) {
                        m_savedEnabled =
                                m_mainButton->defaultAction() ? m_mainButton->defaultAction()->isEnabled() : true;
                        // Disabling the button also ends its pressed state, so letting go after a
                        // drag does not trigger the command.
                        m_mainButton->setEnabled(false);
                        QApplication::setOverrideCursor(Qt::DragMoveCursor);
                    }
                    m_dragging = true;
                    emit sSwapEntriesRequest(other, this);
                    // One swap for each move event; further rows are passed with the following
                    // events.
                    break;
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            if (mouse->button() == Qt::LeftButton && m_pressed) {
                m_pressed = false;
                if (m_dragging) {
                    m_dragging = false;
                    // Goes back to the state saved from the action instead of plainly enabling,
                    // since the pinned command may have been disabled before the drag. After a
                    // press without a swap this branch is skipped and the button handles a normal
                    // click.
                    m_mainButton->setEnabled(m_savedEnabled);
                    QApplication::restoreOverrideCursor();
                }
            }
            break;
        default:
            break;
        }
    } else if (p_watched == m_deleteButton && p_event->type() == QEvent::MouseButtonRelease
               && mouse->button() == Qt::LeftButton) {
        emit sDeleteRequest(this);
    }
    // The filter only watches. Passing the events on lets the buttons do their own hover painting
    // and clicking.
    return false;
}

// ---------------------------------------------------------------------------

int VyPDFQuickPinFunctionScrollArea::itemCount() const
{
    // Gives -1 without a content widget or layout, which the size hints tell apart from an empty
    // list with 0.
    return widget() && widget()->layout() ? widget()->layout()->count() : -1;
}

QSize VyPDFQuickPinFunctionScrollArea::sizeHint() const
{
    // Asks for the height of the whole list, so no scroll bar is needed while there is room: 3
    // entries give 3 * 28 = 84 pixels and an empty list gives 0. The width comes from the base
    // class hint.
    QSize hint = QAbstractScrollArea::minimumSizeHint();
    const int count = itemCount();
    if (count >= 0)
        hint.setHeight(count * EntryHeight);
    return hint;
}

QSize VyPDFQuickPinFunctionScrollArea::minimumSizeHint() const
{
    // The list may be squeezed down to one row and scrolls from there; an empty list takes no
    // height at all.
    QSize hint = QAbstractScrollArea::minimumSizeHint();
    const int count = itemCount();
    if (count >= 0)
        hint.setHeight(count > 0 ? EntryHeight : 0);
    return hint;
}

// ---------------------------------------------------------------------------

VyPDFQuickAccessSideMenu::VyPDFQuickAccessSideMenu(QWidget *p_parent, QWidget *p_documentView)
    : QWidget(p_parent), VyPDFSideMenu(7, p_documentView)
{
    // The constructor leaves the pin list empty; the code that creates the panel calls
    // loadQuickPinFunctionsFromSettings afterwards.
    VyMainWidget *main = mainWidget();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);

    m_listArea = new VyPDFQuickPinFunctionScrollArea(this);
    m_listArea->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_listArea->setStyleSheet(quickStyle(":style/quickscrollarea.qss"));
    m_listArea->setWidgetResizable(true);
    m_listArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *inner = new QWidget(m_listArea);
    inner->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *listLayout = new QVBoxLayout(inner);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    m_listArea->setWidget(inner);
    layout->addWidget(m_listArea);

    auto *pinRow = new QHBoxLayout;
    pinRow->setContentsMargins(0, 0, 0, 0);
    pinRow->setSpacing(0);
    pinRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Preferred));
    auto *pin = new QToolButton(this);
    pin->setObjectName(QStringLiteral("pinFunctionButton"));
    pin->setStyleSheet(quickStyle(":style/quick/add_quick_label.qss"));
    pin->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pin->setAutoRaise(true);
    pin->setIcon(loadIcon(QStringLiteral(":img/quick/plus.svg")));
    pin->setIconSize(QSize(16, 16));
    pin->setText(tr("Pin function"));
    pin->setToolTip(tr("Pin function"));
    pin->setWhatsThis(tr("Add a new entry to the above list of quickly accessable application functions."));
    applyWidgetTooltipTable(pin, QKeySequence());
    QFont bold = pin->font();
    bold.setBold(true);
    pin->setFont(bold);
    connect(pin, &QToolButton::clicked, this, &VyPDFQuickAccessSideMenu::onAddToQuickListButtonClicked);
    pinRow->addWidget(pin);
    layout->addLayout(pinRow);
    // Takes up the spare height, which keeps the list and the pin button at the top and the tiles
    // and frames at the bottom.
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Preferred, QSizePolicy::Expanding));

    // The tiles and the page and zoom items need the main widget and its command manager. Without
    // them the panel ends here, with the list and the pin button only.
    if (!main)
        return;
    auto *grid = new QWidget(this);
    grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 3);
    gridLayout->setSpacing(5);
    for (int i = 0; i < 6; ++i) {
        QToolButton *tile = createTile(main, i);
        tile->setParent(grid);
        tile->setStyleSheet(quickStyle(":style/quick/tile_toolbutton.qss"));
        tile->setFixedSize(90, 78);
        addDropShadow(tile);
        // Two columns, filled row by row: tile 3 lands in row 3 / 2 = 1, column 3 % 2 = 1.
        gridLayout->addWidget(tile, i / 2, i % 2);
        m_tiles.append(tile);
    }
    layout->addWidget(grid);

    // Adds a shadowed frame to the bottom of the panel and returns it with a spacer already in its
    // row. The caller appends the control and a second expanding spacer, which centers the control
    // between the two.
    const auto frame = [this, layout](const char *p_style) {
        auto *f = new QFrame(this);
        f->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        f->setStyleSheet(quickStyle(p_style));
        addDropShadow(f);
        auto *row = new QHBoxLayout(f);
        row->setContentsMargins(3, 3, 3, 3);
        row->setSpacing(2);
        row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Preferred));
        layout->addWidget(f);
        return f;
    };
    QFrame *pageFrame = frame(":style/quick/frame_tile.qss");
    pageFrame->layout()->addWidget(new VyPageNrCustomRibbonItem(pageFrame, main, false));
    static_cast<QHBoxLayout *>(pageFrame->layout())
            ->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Preferred));
    QFrame *zoomFrame = frame(":style/quick/frame_tile2.qss");
    auto *zoom = new VyViewScaleCustomRibbonItem(zoomFrame, main);
    if (zoom->zoomComboBox())
        zoom->zoomComboBox()->setStyleSheet(quickStyle(":style/quick/zoom_combobox.qss"));
    zoomFrame->layout()->addWidget(zoom);
    static_cast<QHBoxLayout *>(zoomFrame->layout())
            ->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Preferred));
}

void VyPDFQuickAccessSideMenu::addDropShadow(QWidget *p_widget)
{
    if (!p_widget)
        return;
    // The widget takes ownership of the effect, and setting another one later deletes this one.
    auto *shadow = new QGraphicsDropShadowEffect(p_widget);
    shadow->setBlurRadius(6);
    shadow->setOffset(1, 1);
    shadow->setColor(QColor(0, 0, 0, 64));
    p_widget->setGraphicsEffect(shadow);
}

QToolButton *VyPDFQuickAccessSideMenu::createTile(VyMainWidget *p_mainWidget, int p_tile)
{
    // Creates two separate actions for the first command of a tile, one for the button face and
    // one inside the menu. They share the command id, and both are created through the same
    // command manager.
    const Tile spec = tiles().at(p_tile);
    VyCommandManager *manager = p_mainWidget->commandManager();
    auto *tile = new VyRibbonToolButton(nullptr, 4);
    tile->setPopupMode(QToolButton::MenuButtonPopup);
    const TileCommand *first = tileCommand(spec.first);
    VyCommandAction *defaultAction =
            manager->createAction(spec.first, loadIcon(QLatin1String(first->icon)), tr(spec.text), true, 0);
    // The face of the first tile only shows Alt+1 in its tooltip. The shortcut itself is set on
    // the menu entry with the same command, as Qt treats one key sequence on two active actions as
    // ambiguous.
    defaultAction->setToolTip(makeTooltipTable(tr(spec.text), p_tile == 0 ? QKeySequence(tr("Alt+1")) : QKeySequence(),
                                               tr(first->description)));
    tile->setDefaultAction(defaultAction);
    defaultAction->setParent(tile);
    auto *menu = new VyMenu(tile);
    // Opening the menu activates the tile's tool first.
    connect(menu, &QMenu::aboutToShow, this, [tile] {
        // The action is read when the menu opens, and a tool that is already checked is not
        // triggered a second time.
        auto *action = qobject_cast<VyCommandAction *>(tile->defaultAction());
        if (action && !action->isChecked())
            action->trigger();
    });
    tile->setMenu(menu);
    int shortcut = 0;
    for (int entry : spec.menu) {
        QAction *action = nullptr;
        if (entry == Separator) {
            menu->addSeparator();
            continue;
        }
        if (entry == Color) {
            action = new VyColorPickMenuCommandAction(menu, 200500, p_mainWidget,
                                                      QStringLiteral(":img/quick/menu_action_color.svg"),
                                                      QStringLiteral(":img/quick/menu_action_color_none.svg"),
                                                      tr("Color"), QString(), 3, Qt::black, 5, 2);
        } else if (entry == Opacity) {
            action = new VyOpacityPickMenuCommandAction(menu, 200600, p_mainWidget,
                                                        QStringLiteral(":img/menu/comment_opacity.svg"), tr("Opacity"),
                                                        QString(), 1.0);
        } else if (entry == StrokeWidth) {
            action = new VyCommentStrokeWidthCommandAction(menu, p_mainWidget);
        }
        if (action) {
            // The picker actions are constructed directly instead of through createAction, so they
            // have to be handed to the manager here. The cast relies on the branches above
            // creating nothing but command actions.
            manager->addAction(static_cast<VyCommandAction *>(action));
            menu->addAction(action);
            continue;
        }
        const TileCommand *command = tileCommand(entry);
        VyCommandAction *ca = manager->createAction(entry, loadIcon(QLatin1String(command->icon)), tr(command->text),
                                                    false, spec.flags);
        ca->setWhatsThis(tr(command->description));
        if (p_tile == 0) {
            // One key for each command entry of the first tile, in menu order: hand gets Alt+1,
            // hand editor Alt+2, text selection Alt+3. A fourth command in that menu needs a
            // fourth key here, because the index simply counts on.
            static const char *const keys[] = {QT_TR_NOOP("Alt+1"), QT_TR_NOOP("Alt+2"), QT_TR_NOOP("Alt+3")};
            ca->setShortcut(QKeySequence(tr(keys[shortcut++])));
            ca->setShortcutContext(Qt::ApplicationShortcut);
            ca->setDispatchShortcut(true);
        }
        setActionTooltip(ca, QString());
        menu->addAction(ca);
        // QMenu::addAction does not take ownership of an existing action; making it a child of the
        // menu ties its lifetime to the tile.
        ca->setParent(menu);
    }
    return tile;
}

QLayout *VyPDFQuickAccessSideMenu::listLayout() const
{
    return m_listArea && m_listArea->widget() ? m_listArea->widget()->layout() : nullptr;
}

QList<VyPDFQuickPinFunctionEntry *> VyPDFQuickAccessSideMenu::entries() const
{
    // Lists the entries in layout order from top to bottom, which is also the order they are saved
    // in. Entries already taken out of the layout but still waiting for deletion do not appear.
    QList<VyPDFQuickPinFunctionEntry *> result;
    if (QLayout *layout = listLayout())
        for (int i = 0; i < layout->count(); ++i)
            if (auto *entry = qobject_cast<VyPDFQuickPinFunctionEntry *>(layout->itemAt(i)->widget()))
                result.append(entry);
    return result;
}

const VyCommandAction *VyPDFQuickAccessSideMenu::prefabAction(VyMainWidget *p_mainWidget, int p_commandId)
{
    if (!p_mainWidget)
        return nullptr;
    const QSet<VyCommandAction *> &tracked = p_mainWidget->commandManager()->actions();
    // The manager keeps its actions in a set without a dependable order. Going through them by
    // creation makes the oldest match win, so the same id leads to the same icon and text each
    // time.
    for (VyCommandAction *action : vyCommandActionsInCreationOrder(tracked.values()))
        if (action->hasQuickAccess() && action->commandId() == p_commandId)
            return action;
    return nullptr;
}

void VyPDFQuickAccessSideMenu::loadQuickPinFunctionsFromSettings()
{
    // Rebuilds the list from ids joined by semicolons, and skips parts that are not numbers or
    // have no prefab action.
    clearQuickPinFunctionsList();
    VyMainWidget *main = mainWidget();
    // Leaves before the saving below, so the stored ids survive when there is no main widget to
    // look them up in.
    if (!main)
        return;
    const QStringList parts = vyAppSettings()->value(CmdIdsKey).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        const int id = part.toInt(&ok, 10);
        if (!ok)
            continue;
        if (const VyCommandAction *prefab = prefabAction(main, id))
            addQuickPinFunctionToList(prefab);
    }
    main->commandManager()->syncActionsFromRoot(true);
    m_listArea->updateGeometry();
    // Writes back what was really loaded: "200108;abc;200121" becomes "200108;200121" if both ids
    // have a prefab. An id without one is dropped from the settings too, so the prefab actions
    // have to exist before a panel loads.
    saveQuickPinFunctionsToSettings();
}

void VyPDFQuickAccessSideMenu::addQuickPinFunctionToList(const VyCommandAction *p_prefab)
{
    // Appends one entry with its own copy of the prefab action, which itself stays where it is.
    // Saving, syncing the actions and updating the geometry are left to the caller, so that
    // several entries can be added in one go.
    if (!p_prefab || !p_prefab->manager())
        return;
    VyCommandAction *action = p_prefab->manager()->createAction(p_prefab->commandId(), p_prefab->icon(),
                                                                p_prefab->text(), p_prefab->isCheckable(), 0);
    action->setToolTip(p_prefab->toolTip());
    action->setWhatsThis(p_prefab->whatsThis());
    // The copy is set up with false because prefabAction picks only actions that have quick
    // access; a pinned copy is not meant to serve as the source of further copies.
    action->setQuickAccess(false, p_prefab->quickAccessPath(), p_prefab->quickAccessText());
    if (p_prefab->hasQuickAccessText())
        action->setText(p_prefab->quickAccessText());
    auto *entry = new VyPDFQuickPinFunctionEntry(m_listArea->widget(), action);
    connect(entry, &VyPDFQuickPinFunctionEntry::sDeleteRequest, this,
            &VyPDFQuickAccessSideMenu::onQuickPinFunctionEntryDeleteRequest);
    connect(entry, &VyPDFQuickPinFunctionEntry::sSwapEntriesRequest, this,
            &VyPDFQuickAccessSideMenu::onQuickListSwapEntriesRequest);
    listLayout()->addWidget(entry);
}

void VyPDFQuickAccessSideMenu::clearQuickPinFunctionsList()
{
    const QList<VyPDFQuickPinFunctionEntry *> list = entries();
    for (VyPDFQuickPinFunctionEntry *entry : list) {
        // Leaving the layout takes effect at once, so entries() and the size hints no longer count
        // the entry, while the deletion waits for the event loop. Until then hiding keeps it from
        // being painted at its old place. The settings are not touched here.
        listLayout()->removeWidget(entry);
        entry->hide();
        entry->deleteLater();
    }
}

bool VyPDFQuickAccessSideMenu::isQuickPinFunctionsInList(int p_cmdId) const
{
    for (VyPDFQuickPinFunctionEntry *entry : entries()) {
        // Compares command ids, not pointers, since an entry holds a copy and never the prefab
        // itself.
        auto *action = qobject_cast<VyCommandAction *>(entry->action());
        if (action && action->commandId() == p_cmdId)
            return true;
    }
    return false;
}

void VyPDFQuickAccessSideMenu::saveQuickPinFunctionsToSettings()
{
    QString text;
    for (VyPDFQuickPinFunctionEntry *entry : entries()) {
        auto *action = qobject_cast<VyCommandAction *>(entry->action());
        if (!action)
            continue;
        // The separator goes in front of each id but the first, so the text has none at its end.
        if (!text.isEmpty())
            text += QLatin1Char(';');
        text += QString::number(action->commandId());
    }
    vyAppSettings()->setValue(CmdIdsKey, text);
}

void VyPDFQuickAccessSideMenu::onAddToQuickListButtonClicked()
{
    // Modal, deleted when closed; the slot returns at once.
    VyCustomTitlebarWindow *window = newModalToolWindow(this->window(), tr("Select a function to pin"));
    auto *chooser = new VyPDFQuickPinFunctionChooseWidget(window);
    window->setCentralWidget(chooser);
    // The choice comes back through this signal; closing the window without it changes nothing in
    // the list.
    connect(chooser, &VyPDFQuickPinFunctionChooseWidget::sQuickPinFunctionChoosen, this,
            &VyPDFQuickAccessSideMenu::onQuickPinFunctionChoosen);
    window->show();
    centerOnScreen(window);
}

void VyPDFQuickAccessSideMenu::onQuickPinFunctionChoosen(const QList<const VyCommandAction *> &p_prefabs)
{
    int added = 0, duplicates = 0;
    for (const VyCommandAction *prefab : p_prefabs) {
        if (!prefab || !prefab->manager())
            continue;
        // The list is asked anew for each prefab, so a function that occurs twice in the choice is
        // added once and counted as a duplicate the second time. Choosing three functions of which
        // one is already pinned gives added = 2 and duplicates = 1.
        if (isQuickPinFunctionsInList(prefab->commandId())) {
            ++duplicates;
        } else {
            addQuickPinFunctionToList(prefab);
            ++added;
        }
    }
    if (added > 0) {
        VyMainWidget *main = mainWidget();
        if (main)
            main->commandManager()->syncActionsFromRoot(true);
        m_listArea->updateGeometry();
        // Has to come before the refresh, as the other panels read the new list from the settings.
        // This panel's own view is passed as the exception because its list is already up to date.
        saveQuickPinFunctionsToSettings();
        if (main)
            main->refreshQuickAccessPanels(pdfDocumentView());
    }
    // One message covers all duplicates, after the new entries have been added and saved.
    if (duplicates > 0)
        VyUserPrompts::message(window(), tr("Information"),
                               duplicates == 1 ? tr("This function already exists in the quick access list\nand "
                                                    "is not added again.")
                                               : tr("Some functions already exists in the quick access list\nand "
                                                    "are not added again."),
                               VyMessageBox::Ok, VyMessageBox::Information);
}

void VyPDFQuickAccessSideMenu::onQuickPinFunctionEntryDeleteRequest(VyPDFQuickPinFunctionEntry *p_entry)
{
    if (!p_entry)
        return;
    const int answer =
            VyUserPrompts::message(window(), tr("Really delete?"),
                                   tr("Do you really want to delete the pinned function\nfrom the quick access list?"),
                                   VyMessageBox::Yes | VyMessageBox::No | VyMessageBox::Cancel, VyMessageBox::Question);
    // The list may have been rebuilt while the question was open, so the entry has to be among the
    // current ones still. The lookup compares addresses only and does not touch the object.
    if (answer != VyMessageBox::Yes || !entries().contains(p_entry))
        return;
    listLayout()->removeWidget(p_entry);
    p_entry->hide();
    // The request comes from the entry's own event filter, so the entry must not be deleted on the
    // spot; deleteLater defers that.
    p_entry->deleteLater();
    m_listArea->updateGeometry();
    saveQuickPinFunctionsToSettings();
    if (VyMainWidget *main = mainWidget())
        main->refreshQuickAccessPanels(pdfDocumentView());
}

void VyPDFQuickAccessSideMenu::onQuickListSwapEntriesRequest(VyPDFQuickPinFunctionEntry *p_entry1,
                                                             VyPDFQuickPinFunctionEntry *p_entry2)
{
    auto *layout = qobject_cast<QVBoxLayout *>(listLayout());
    if (!layout || !p_entry1 || !p_entry2)
        return;
    // Both positions are taken before anything is removed, since removing a widget shifts those
    // behind it.
    const int i1 = layout->indexOf(p_entry1), i2 = layout->indexOf(p_entry2);
    if (i1 < 0 || i2 < 0)
        return;
    layout->removeWidget(p_entry1);
    layout->removeWidget(p_entry2);
    // The smaller index has to be filled first, so that the larger one is valid again. With A, B,
    // C and a swap of A (0) and C (2), removing both leaves B; C goes in at 0, giving C, B, and
    // then A at 2, giving C, B, A. The other branch does the same with the roles exchanged.
    if (i1 < i2) {
        layout->insertWidget(i1, p_entry2);
        layout->insertWidget(i2, p_entry1);
    } else {
        layout->insertWidget(i2, p_entry1);
        layout->insertWidget(i1, p_entry2);
    }
    // Runs for each swap during a drag, so the stored order follows the visible one even before
    // the mouse button is released.
    saveQuickPinFunctionsToSettings();
}
