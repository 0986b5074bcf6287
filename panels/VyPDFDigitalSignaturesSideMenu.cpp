/*
 * Fills a list with one row per digital signature and paints those rows with its own delegate. A
 * reload starts a background check; when that reports back, its records are copied to the heap and
 * each row keeps the address of its copy as a number in RecordRole, 0 standing for a plain
 * message. Layout, painting, tooltip and details all get back to the record through that number,
 * so rows must go before the records they point to. Row heights depend on text and list width, so
 * they are computed again after rows are added and when the list is resized.
 */
#include "VyPDFDigitalSignaturesSideMenu.h"

#include "VyAction.h"
#include "VyHelpers.h"
#include "VyPDFDigitalSignatureDetailsWidget.h"
#include "VyPDFDigitalSignatureInfoAndVerificationEvaluator.h"
#include "VyPDFDigitalSignaturesInfoAndVerification.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyStyleSheetLoader.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QToolBar>
#include <QVBoxLayout>

using Evaluator = VyPDFDigitalSignatureInfoAndVerificationEvaluator;

namespace {

// The values are positions in m_icons, so their order must match the order of the paths loaded in
// the delegate's constructor.
enum IconIndex { UnknownIcon, CertIcon, TimeStampIcon, ValidIcon, InvalidIcon, UnsafeIcon, ErrorIcon, ChangedIcon };

QFont regularFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

} // namespace

// The metrics are built from m_font, which works because m_font is declared before m_metrics in
// the class. Measuring and painting thus use the same font; with different ones the text would not
// fit the rectangles of itemLayout().
VyPDFDigitalSignatureItemDelegate::VyPDFDigitalSignatureItemDelegate() : m_font(regularFont()), m_metrics(m_font)
{
    for (const char *path : {":img/sidemenu/dsignatures/unknown.svg", ":img/sidemenu/dsignatures/cert.svg",
                             ":img/sidemenu/dsignatures/timestamp.svg", ":img/sidemenu/dsignatures/valid.svg",
                             ":img/sidemenu/dsignatures/invalid.svg", ":img/sidemenu/dsignatures/unsafe.svg",
                             ":img/sidemenu/dsignatures/error.svg", ":img/sidemenu/dsignatures/changed.svg"})
        m_icons << loadIcon(QString::fromLatin1(path)).pixmap(24, 24);
}

VyPDFDigitalSignatureItemDelegate::~VyPDFDigitalSignatureItemDelegate() = default;

// An index without the role, or an invalid one, yields 0 and so a null pointer, which callers take
// as "message row". The pointer is good for as long as the menu keeps the record in m_signatures.
const VyPDFDigitalSignatureInfo *VyPDFDigitalSignatureItemDelegate::recordOf(const QModelIndex &p_index)
{
    return reinterpret_cast<const VyPDFDigitalSignatureInfo *>(quintptr(p_index.data(RecordRole).toULongLong()));
}

// The single source of a row's geometry: painting, the hover test and the size hints all call it,
// so what is drawn, hit and reserved agree. The width comes from setAvailableWidth(), with a floor
// of 150, and not from the rectangle the view offers.
VyPDFDigitalSignatureItemLayout VyPDFDigitalSignatureItemDelegate::itemLayout(const QPoint &p_topLeft,
                                                                              const QModelIndex &p_index) const
{
    VyPDFDigitalSignatureItemLayout layout;
    const int w = qMax(m_availableWidth, 150);
    const int x = p_topLeft.x();
    const int y = p_topLeft.y();
    if (const VyPDFDigitalSignatureInfo *record = recordOf(p_index)) {
        const QString kind = Evaluator::signatureKindName(Evaluator(record).signatureKind());
        const int h = m_metrics.boundingRect(QRect(0, 0, w - 29, 1), Qt::TextSingleLine, kind).height();
        // The row is two equal bands, each at least as high as a 24 pixel icon. With a text height
        // of 14 a band is max(24, 24) = 24 and the row 48; with 20 it is 30 and the row 60.
        const int rowHeight = 2 * qMax(h + 10, 24);
        layout.kindLine = QRect(x + 24, y + 5, w - 29, h);
        layout.row = QRect(x, y, w, rowHeight);
        // Centred 12 pixels above the row's bottom, level with the right icon. For h = 14 and a
        // row of 48 it starts at y + 29 and ends at y + 43. With w = 150 it spans x + 5 to x +
        // 126, exactly where the right icon begins.
        layout.verdictLine = QRect(x + 5, y + rowHeight - h / 2 - 12, w - 29, h);
        layout.leftIcon = QRect(x, y, 24, 24);
        layout.rightIcon = QRect(x + w - 24, y + rowHeight - 24, 24, 24);
        return layout;
    }
    const QString message = p_index.data(MessageRole).toString();
    // The height of 1 is no limit: boundingRect() returns the height the wrapped text really
    // needs. The width leaves 24 pixels at either side for the icons and must equal that of
    // layout.message, or the text would wrap differently when drawn.
    const int h = m_metrics.boundingRect(QRect(0, 0, w - 48, 1), Qt::TextWordWrap, message).height();
    layout.message = QRect(x + 24, y + 5, w - 48, h);
    layout.row = QRect(x, y, w, qMax(h + 10, 24));
    // Both icons are centred vertically: a message 30 high gives a row of 40, and the icons start
    // at y + 8.
    layout.leftIcon = QRect(x, y + layout.row.height() / 2 - 12, 24, 24);
    layout.rightIcon = QRect(x + w - 24, y + layout.row.height() / 2 - 12, 24, 24);
    return layout;
}

void VyPDFDigitalSignatureItemDelegate::paint(QPainter *p_painter, const QStyleOptionViewItem &p_option,
                                              const QModelIndex &p_index) const
{
    const VyPDFDigitalSignatureItemLayout layout = itemLayout(p_option.rect.topLeft(), p_index);
    p_painter->save();
    p_painter->setRenderHint(QPainter::SmoothPixmapTransform);
    p_painter->setFont(m_font);
    // Inset by one pixel because drawRect() with a one pixel pen reaches one pixel past the right
    // and bottom of its rectangle; this way the frame stays inside the row.
    const QRect r = layout.row.adjusted(1, 1, -1, -1);
    if (const VyPDFDigitalSignatureInfo *record = recordOf(p_index)) {
        // The colours are translucent, so repeated calls add up: a selected row under the mouse
        // gets three layers and is the strongest.
        auto frame = [&](int p_fill, int p_line) {
            p_painter->fillRect(r, QColor(48, 96, 255, p_fill));
            p_painter->setPen(QColor(48, 96, 255, p_line));
            p_painter->drawRect(r);
        };
        frame(16, 64);
        if (p_option.state & QStyle::State_Selected)
            frame(32, 128);
        if (p_option.state & QStyle::State_MouseOver)
            frame(32, 128);
        const Evaluator evaluator(record);
        const int kind = evaluator.signatureKind();
        const int verdict = evaluator.verdict();
        // Kinds 1 and 2 share the certificate icon, 3 gets the time stamp, and any other value
        // falls back to the unknown icon.
        const int left = kind == 1 || kind == 2 ? CertIcon : (kind == 3 ? TimeStampIcon : UnknownIcon);
        p_painter->drawPixmap(layout.leftIcon, m_icons.at(left));
        // Without a verdict the icon is left out, though the verdict text below is still drawn. A
        // verdict not named in this chain ends up with the invalid icon, so a new one needs its
        // own branch here.
        if (verdict != Evaluator::NoVerdict) {
            const int right = verdict == Evaluator::Valid                 ? ValidIcon
                              : verdict == Evaluator::ChangedAfterSigning ? ChangedIcon
                              : verdict == Evaluator::Unsafe              ? UnsafeIcon
                              : verdict == Evaluator::Error               ? ErrorIcon
                                                                          : InvalidIcon;
            p_painter->drawPixmap(layout.rightIcon, m_icons.at(right));
        }
        p_painter->setPen(QColor(16, 32, 96));
        p_painter->drawText(layout.kindLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                            Evaluator::signatureKindName(kind));
        p_painter->drawText(layout.verdictLine, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                            Evaluator::verdictName(verdict));
    } else {
        // Filling the whole row dark and then the inset rectangle light leaves a one pixel border.
        p_painter->fillRect(layout.row, QColor(255, 149, 73));
        p_painter->fillRect(r, QColor(255, 217, 191));
        p_painter->drawPixmap(layout.leftIcon, m_icons.at(ErrorIcon));
        p_painter->drawPixmap(layout.rightIcon, m_icons.at(ErrorIcon));
        p_painter->setPen(QColor(219, 115, 41));
        p_painter->drawText(layout.message, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                            p_index.data(MessageRole).toString());
    }
    p_painter->restore();
}

bool VyPDFDigitalSignatureItemDelegate::editorEvent(QEvent *p_event, QAbstractItemModel *p_model,
                                                    const QStyleOptionViewItem &p_option, const QModelIndex &p_index)
{
    // The tooltip is decided while the mouse moves and stored in the model, where the view's
    // standard tooltip handling finds it. Moving off the verdict text and icon stores an empty
    // string, which takes the report away again. This relies on mouse tracking being on for the
    // list.
    if (p_event->type() == QEvent::MouseMove && p_model) {
        QString tip;
        const VyPDFDigitalSignatureItemLayout layout = itemLayout(p_option.rect.topLeft(), p_index);
        const QPoint pos = static_cast<QMouseEvent *>(p_event)->pos();
        const bool overVerdict = (!layout.verdictLine.isNull() && layout.verdictLine.contains(pos))
                                 || (!layout.rightIcon.isNull() && layout.rightIcon.contains(pos));
        const VyPDFDigitalSignatureInfo *record = recordOf(p_index);
        if (overVerdict && record) {
            const QString report = Evaluator(record).htmlReport(true, true);
            if (!report.isEmpty())
                tip = report;
        }
        p_model->setData(p_index, tip, Qt::ToolTipRole);
    }
    return QStyledItemDelegate::editorEvent(p_event, p_model, p_option, p_index);
}

// Must run after rows or the width change, since the size hints are stored in the items and do not
// follow by themselves. With another delegate the hints stay as they are.
void updateSignatureRowHeights(QListWidget *p_list)
{
    if (!p_list->model())
        return;
    if (auto *delegate = qobject_cast<VyPDFDigitalSignatureItemDelegate *>(p_list->itemDelegate())) {
        for (int i = 0; i < p_list->count(); ++i) {
            QListWidgetItem *item = p_list->item(i);
            const QModelIndex index = p_list->model()->index(i, 0);
            item->setSizeHint(delegate->itemLayout(QPoint(0, 0), index).row.size());
        }
    }
    // Makes the view lay out its rows again with the new hints.
    emit p_list->model()->layoutChanged();
}

void VyPDFDigitalSignaturesListWidgetWithVariableRowHeight::resizeEvent(QResizeEvent *p_event)
{
    QListWidget::resizeEvent(p_event);
    if (!model())
        return;
    // The delegate must know the new width before the heights are computed, as message text wraps
    // by it. A list 300 wide gives 280; one 160 wide gives 140, which itemLayout() raises to 150.
    // Until the menu has installed its delegate the cast fails and nothing is done.
    if (auto *delegate = qobject_cast<VyPDFDigitalSignatureItemDelegate *>(itemDelegate())) {
        delegate->setAvailableWidth(qMax(0, width() - 20));
        updateSignatureRowHeights(this);
    }
}

VyPDFDigitalSignaturesSideMenu::VyPDFDigitalSignaturesSideMenu(QWidget *p_parent, QWidget *p_documentView)
    : QWidget(p_parent), VyPDFSideMenu(10, p_documentView)
{
    auto action = [this](const char *p_icon, const QString &p_text, const QString &p_whatsThis) {
        auto *a = new QAction(loadIcon(QLatin1String(p_icon)), p_text, this);
        a->setIconVisibleInMenu(false);
        a->setWhatsThis(p_whatsThis);
        applyActionTooltipTable(a);
        return a;
    };
    m_details = action(":img/misc/about.svg", tr("Details"), tr("Show detailed information about the signature."));
    m_details->setEnabled(false);
    m_refresh =
            action(":img/misc/refresh.svg", tr("Refresh"), tr("Refetch information and revalidate all signatures."));
    connect(m_details, &QAction::triggered, this, &VyPDFDigitalSignaturesSideMenu::onActionDetailsTriggered);
    connect(m_refresh, &QAction::triggered, this, &VyPDFDigitalSignaturesSideMenu::onActionRefreshTriggered);

    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->addActions({m_details, m_refresh});

    m_list = new VyPDFDigitalSignaturesListWidgetWithVariableRowHeight(this);
    m_list->setDragEnabled(false);
    m_list->setAcceptDrops(false);
    m_list->setDropIndicatorShown(false);
    m_list->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_list->setStyleSheet(loadStyleSheet(QStringLiteral(":style/listwidget.qss")));
    // Without tracking, move events come only while a button is held, and the delegate would not
    // see the mouse hover over the verdict.
    m_list->setMouseTracking(true);
    // The view does not take ownership of a delegate; this one is a member of the menu and has to
    // outlive the list.
    m_list->setItemDelegate(&m_delegate);
    // A right click shows the actions added to the list itself, here Details.
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list->addAction(m_details);
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            &VyPDFDigitalSignaturesSideMenu::onSignaturesListWidgetItemDoubleClicked);
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            &VyPDFDigitalSignaturesSideMenu::onSignaturesListWidgetItemSelectionChanged);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_list);
}

// Members are destroyed before QWidget deletes its children, so a list left to its parent would
// outlive both the delegate and the records it uses. Deleting it here puts it first.
VyPDFDigitalSignaturesSideMenu::~VyPDFDigitalSignaturesSideMenu()
{
    // A check under way ends with its tool.
    m_check.reset();
    // The rows point into the records: the list goes first.
    delete m_list;
    m_list = nullptr;
}

void VyPDFDigitalSignaturesSideMenu::showEvent(QShowEvent *p_event)
{
    QWidget::showEvent(p_event);
    if (!isVisible() || m_filled)
        return;
    // Marked as filled whatever the outcome: after a failed start or a cancelled check, showing
    // the tab again does not retry, but Refresh does.
    reloadSignatures();
    m_filled = true;
}

namespace {

// The record address 0 is what makes the delegate treat the row as a message. The row has no
// height hint yet, so the caller has to run updateSignatureRowHeights() afterwards.
void addMessageRow(QListWidget *p_list, const QString &p_message)
{
    auto *item = new QListWidgetItem(p_list);
    item->setData(VyPDFDigitalSignatureItemDelegate::RecordRole, quint64(0));
    item->setData(VyPDFDigitalSignatureItemDelegate::MessageRole, p_message);
}

} // namespace

void VyPDFDigitalSignaturesSideMenu::reloadSignatures()
{
    // A check under way gives way to the new one.
    onCheckCancelled();
    // Clearing after the cancellation also removes the "cancelled" row it may just have added. The
    // rows go before m_signatures, whose records they point to.
    m_list->clear();
    m_signatures.clear();
    VyPDFDocumentView *view = pdfDocumentView();
    VyPDFDocument *document = view ? view->pdfDocument() : nullptr;
    const QString path = document ? document->filePath() : QString();
    if (!path.isEmpty()) {
        // The tool runs in the background: the window goes on answering, and
        // the progress window's Cancel (or closing the document) ends it.
        m_check = std::make_unique<VyPDFDigitalSignaturesInfoAndVerification>(path, document->password());
        // Connected before start() so that no result can be missed.
        connect(m_check.get(), &VyPDFDigitalSignaturesInfoAndVerification::sFetched, this,
                &VyPDFDigitalSignaturesSideMenu::onSignaturesFetched);
        QString error;
        if (m_check->start(&error)) {
            // A range of 0 to 0 shows a busy indicator without a percentage. With automatic
            // closing and resetting off, the window stays until one of the two ending slots
            // removes it.
            m_progress = new QProgressDialog(tr("Fetch/validate signatures ..."), tr("Cancel"), 0, 0, this);
            m_progress->setObjectName(QStringLiteral("signatureCheckProgress"));
            m_progress->setWindowTitle(tr("Please wait"));
            m_progress->setWindowModality(Qt::NonModal);
            m_progress->setMinimumDuration(500);
            m_progress->setAutoClose(false);
            m_progress->setAutoReset(false);
            connect(m_progress, &QProgressDialog::canceled, this, &VyPDFDigitalSignaturesSideMenu::onCheckCancelled);
            m_progress->setValue(0);
            // Enabled again by whichever slot ends the check, onSignaturesFetched() or
            // onCheckCancelled().
            m_refresh->setEnabled(false);
        } else {
            m_check.reset();
            addMessageRow(m_list, error);
        }
    }
    updateSignatureRowHeights(m_list);
    m_details->setEnabled(m_list->currentItem() != nullptr);
}

void VyPDFDigitalSignaturesSideMenu::onSignaturesFetched(bool p_ok, const QString &p_error)
{
    if (!m_check)
        return;
    if (m_progress) {
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    if (p_ok) {
        for (const VyPDFDigitalSignatureInfo &record : m_check->signatures()) {
            // The check and its own list go away below, so each record is copied; the row stores
            // the address of the copy, which does not move when m_signatures grows.
            m_signatures.append(std::make_shared<VyPDFDigitalSignatureInfo>(record));
            auto *item = new QListWidgetItem(m_list);
            item->setData(VyPDFDigitalSignatureItemDelegate::RecordRole, quint64(quintptr(m_signatures.last().get())));
        }
    } else {
        addMessageRow(m_list, p_error);
    }
    // The check ends inside its own signal: it goes afterwards.
    m_check.release()->deleteLater();
    m_refresh->setEnabled(true);
    updateSignatureRowHeights(m_list);
    m_details->setEnabled(m_list->currentItem() != nullptr);
}

// Reached from the progress window and at the start of every reload. With no check under way it
// adds no message, so a first load begins with an empty list.
void VyPDFDigitalSignaturesSideMenu::onCheckCancelled()
{
    if (m_progress) {
        // Cut off first, so that the window cannot call this slot again while it waits for
        // deletion. It may be the sender of the current signal, hence deleteLater().
        disconnect(m_progress, nullptr, this, nullptr);
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    if (!m_check)
        return;
    m_check.reset();
    m_refresh->setEnabled(true);
    addMessageRow(m_list, tr("The check of the signatures was cancelled."));
    updateSignatureRowHeights(m_list);
}

void VyPDFDigitalSignaturesSideMenu::onActionDetailsTriggered()
{
    // The current item may be null; the slot called here checks for that.
    onSignaturesListWidgetItemDoubleClicked(m_list->currentItem());
}

void VyPDFDigitalSignaturesSideMenu::onSignaturesListWidgetItemDoubleClicked(QListWidgetItem *p_item)
{
    if (!p_item)
        return;
    const QModelIndex index = m_list->model()->index(m_list->row(p_item), 0);
    // Message rows have no record, so a double click on one does nothing.
    if (const VyPDFDigitalSignatureInfo *record = VyPDFDigitalSignatureItemDelegate::recordOf(index))
        VyPDFDigitalSignatureDetailsWidget::showModal(window(), record);
}

void VyPDFDigitalSignaturesSideMenu::onActionRefreshTriggered()
{
    reloadSignatures();
}

void VyPDFDigitalSignaturesSideMenu::onSignaturesListWidgetItemSelectionChanged()
{
    m_details->setEnabled(m_list->currentItem() != nullptr);
}
