/*
 * Builds message panels that float over a parent widget, and shows, places and closes them. A
 * panel remembers its size, anchor and margin, and its geometry is computed from the parent's size
 * on request, so it has to be placed again whenever the parent is resized. The application
 * settings are the shared state: a boolean under the panel's key decides whether it appears, the
 * check box writes that boolean when the close button is clicked, and open panels can be closed
 * once it has turned false. Panels delete themselves on closing, so pointers to them must not be
 * kept beyond that.
 */
#include "VyPDFDocumentViewOverlayMessageWidget.h"

#include "VyCommandId.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"

#include "VyCommandManager.h"
#include "VyHelpers.h"
#include "VySettings.h"
#include "VyStyleSheetLoader.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// A key counts only when the settings already contain it. An unknown key therefore never
// suppresses a panel, gets no check box and is not created by closing the panel.
bool hasKnownKey(const QString &key)
{
    return !key.isEmpty() && vyAppSettings()->contains(key);
}

void setPointSize(QWidget *widget, int points, bool bold)
{
    QFont font = widget->font();
    // The widget's font is a copy, so it has to be set back. With bold false the weight stays as
    // it was.
    font.setPointSize(points);
    if (bold)
        font.setBold(true);
    widget->setFont(font);
}

} // namespace

void vyDecorateOverlayPanel(QWidget *panel, QScrollArea *scrollArea, QWidget *contents)
{
    scrollArea->setStyleSheet(QStringLiteral("QScrollArea {background-color:transparent; border:none;}"));
    contents->setStyleSheet(QStringLiteral("background-color:transparent;"));
    // A widget holds one graphics effect at a time and owns it: setting this one deletes any
    // effect the panel had before.
    auto *shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(6);
    shadow->setOffset(1, 1);
    shadow->setColor(QColor(0, 0, 0, 64));
    panel->setGraphicsEffect(shadow);
}

VyPDFDocumentViewOverlayMessageWidget::VyPDFDocumentViewOverlayMessageWidget(QWidget *parent, const QString &title,
                                                                             const QString &message, int kind,
                                                                             const QString &settingsKey, QSize size,
                                                                             int anchor, int margin)
    : QWidget(parent), m_settingsKey(settingsKey), m_size(size), m_anchor(anchor), m_margin(margin)
{
    // A subclass of QWidget does not paint the background of its style sheet by itself; without
    // this attribute the panel would have no frame or fill of its own.
    setAttribute(Qt::WA_StyledBackground);
    // close() also destroys the panel, so the close button, the snapshot buttons and
    // vyCloseUnwantedOverlayMessages need no delete of their own.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(9, 9, 9, 9);
    layout->setSpacing(9);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(9);
    m_titleLabel = new QLabel(this);
    setPointSize(m_titleLabel, 10, true);
    auto *closeButton = new QPushButton(this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setIcon(loadIcon(QStringLiteral(":img/titlebar/close.svg")));
    closeButton->setIconSize(QSize(16, 16));
    closeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(closeButton, &QPushButton::clicked, this, &VyPDFDocumentViewOverlayMessageWidget::onCloseButtonClicked);
    header->addWidget(m_titleLabel);
    header->addWidget(closeButton);
    layout->addLayout(header);

    m_scrollArea = new QScrollArea(this);
    // The contents follow the width of the viewport, which lets the label wrap its lines there; a
    // long message then grows downwards and is scrolled.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_contentsWidget = new QWidget;
    auto *contentsLayout = new QVBoxLayout(m_contentsWidget);
    contentsLayout->setContentsMargins(0, 0, 0, 0);
    contentsLayout->setSpacing(0);
    m_messageLabel = new QLabel(m_contentsWidget);
    m_messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_messageLabel->setWordWrap(true);
    // Messages may quote document or file names: never read them as markup.
    m_messageLabel->setTextFormat(Qt::PlainText);
    setPointSize(m_messageLabel, 9, false);
    contentsLayout->addWidget(m_messageLabel);
    // The contents widget was created without a parent; the scroll area takes ownership of it
    // here.
    m_scrollArea->setWidget(m_contentsWidget);
    layout->addWidget(m_scrollArea);

    m_doNotShowAgainCheckBox = new QCheckBox(tr("Do not show again"), this);
    layout->addWidget(m_doNotShowAgainCheckBox);

    setStyleSheet(loadStyleSheet(styleSheetPath(kind)));
    vyDecorateOverlayPanel(this, m_scrollArea, m_contentsWidget);

    // The title may carry foreign text just like the message, so it is kept from being read as
    // markup too.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setText(message);
    m_titleLabel->setText(title);

    if (!hasKnownKey(m_settingsKey)) {
        m_doNotShowAgainCheckBox->hide();
    } else {
        m_doNotShowAgainCheckBox->show();
        // The box is the inverse of the setting: true means "show", so the box starts unticked.
        m_doNotShowAgainCheckBox->setChecked(!vyAppSettings()->value(m_settingsKey).toBool());
    }
}

QString VyPDFDocumentViewOverlayMessageWidget::styleSheetPath(int kind)
{
    // Any kind other than 1 and 2 gets the information style; kind 2 gives
    // ":style/msg_overlay/doc_view_msg_widget_err.qss".
    const char *suffix = kind == 1 ? "_warn" : kind == 2 ? "_err" : "_info";
    return QStringLiteral(":style/msg_overlay/doc_view_msg_widget") + QLatin1String(suffix) + QStringLiteral(".qss");
}

bool VyPDFDocumentViewOverlayMessageWidget::isWanted(const QString &settingsKey)
{
    return !hasKnownKey(settingsKey) || vyAppSettings()->value(settingsKey).toBool();
}

QRect VyPDFDocumentViewOverlayMessageWidget::anchoredGeometry(const QSize &parentSize, const QSize &size, int anchor,
                                                              int margin)
{
    if (anchor < 0 || anchor > 8)
        return QRect();
    const int W = parentSize.width(), H = parentSize.height(), w = size.width(), h = size.height(), m = margin;
    // Anchors count down each column before moving right. In a parent of 1000 × 800, a panel of
    // 350 × 250 with margin 10 at anchor 2 has column 0 and row 2, so x = 10 and y = 800 - 10 -
    // 250 = 540; at anchor 3 it has column 1 and row 0, so x = 325 and y = 10. The margin plays no
    // part on a centred axis, and a parent smaller than the panel can give negative coordinates.
    const int column = anchor / 3, row = anchor % 3;
    const int x = column == 0 ? m : column == 1 ? (W - w) / 2 : W - m - w;
    const int y = row == 0 ? m : row == 1 ? (H - h) / 2 : H - m - h;
    return QRect(x, y, w, h);
}

void VyPDFDocumentViewOverlayMessageWidget::placeInParent()
{
    // Uses the size given at construction, not the present one, so repeated calls do not drift.
    // Without a parent nothing happens.
    if (QWidget *parent = parentWidget())
        setGeometry(anchoredGeometry(parent->size(), m_size, m_anchor, m_margin));
}

void VyPDFDocumentViewOverlayMessageWidget::onCloseButtonClicked()
{
    // The setting is written on every close by this button, even if the box was not touched:
    // ticked stores false, unticked stores true. Panels closed in other ways leave it unchanged.
    if (hasKnownKey(m_settingsKey))
        vyAppSettings()->setValue(m_settingsKey, !m_doNotShowAgainCheckBox->isChecked());
    close();
}

// --- snapshot question -----------------------------------------------------

VyPDFSnapshotDocumentViewOverlayMessageWidget::VyPDFSnapshotDocumentViewOverlayMessageWidget(QWidget *parent)
    : VyPDFDocumentViewOverlayMessageWidget(parent, tr("Snapshot"), tr("A snapshot was taken. How to proceed with it?"),
                                            0, QString(), QSize(350, 120), 3, 10)
{
    // The button row goes into the layout the base constructor made. The explicit this-> is needed
    // because the new local variable already hides the method's name in its own initialiser.
    auto *layout = qobject_cast<QVBoxLayout *>(this->layout());
    if (!layout)
        return;
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    // The expanding spacer takes up the spare width and pushes both buttons to the right.
    row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Preferred));
    auto *clipboardButton = new QPushButton(tr("Save to clipboard"), this);
    clipboardButton->setObjectName(QStringLiteral("saveToClipboardButton"));
    clipboardButton->setIcon(loadIcon(QStringLiteral(":img/menu/save_actual_snapshot_to_clipboard.svg")));
    clipboardButton->setIconSize(QSize(24, 24));
    // The snapshot is in the clipboard already.
    connect(clipboardButton, &QPushButton::clicked, this, &QWidget::close);
    auto *fileButton = new QPushButton(tr("Save to file"), this);
    fileButton->setObjectName(QStringLiteral("saveToFileButton"));
    fileButton->setIcon(loadIcon(QStringLiteral(":img/menu/save_actual_snapshot_to_file.svg")));
    fileButton->setIconSize(QSize(24, 24));
    connect(fileButton, &QPushButton::clicked, this,
            &VyPDFSnapshotDocumentViewOverlayMessageWidget::onSaveToFileButtonClicked);
    row->addWidget(clipboardButton);
    row->addWidget(fileButton);
    layout->addLayout(row);
}

void VyPDFSnapshotDocumentViewOverlayMessageWidget::onSaveToFileButtonClicked()
{
    if (auto *view = qobject_cast<VyPDFDocumentView *>(parentWidget())) {
        // A result other than 0 leaves the panel open, so that the user can try again or choose
        // the other button. Under a parent that is not a document view, no command runs and the
        // panel just closes.
        if (view->commandManager()->executeCommand(VyCommandId::SaveSnapshotInClipboardToFile, nullptr, nullptr) != 0)
            return;
    }
    close();
}

// --- showing ---------------------------------------------------------------

VyPDFDocumentViewOverlayMessageWidget *vyShowOverlayMessage(QWidget *parent, const QString &title,
                                                            const QString &message, int kind,
                                                            const QString &settingsKey)
{
    if (!VyPDFDocumentViewOverlayMessageWidget::isWanted(settingsKey))
        return nullptr;
    auto *panel = new VyPDFDocumentViewOverlayMessageWidget(parent, title, message, kind, settingsKey, QSize(350, 250),
                                                            2, 10);
    // Placing follows show(), and raise() puts the panel above its siblings in the parent. The
    // returned pointer is valid only until the panel is closed.
    panel->show();
    panel->placeInParent();
    panel->raise();
    return panel;
}

bool vyShowOverlayWidget(QWidget *parent, VyPDFDocumentViewOverlayMessageWidget *panel)
{
    if (!panel)
        return false;
    if (!VyPDFDocumentViewOverlayMessageWidget::isWanted(panel->settingsKey())) {
        // The panel belongs to this function from the call on, so after a false result the caller
        // must not touch it again.
        delete panel;
        return false;
    }
    // setParent() hides the widget even if it was visible before, so show() has to come after it;
    // placeInParent() in turn needs the new parent's size.
    panel->setParent(parent);
    panel->show();
    panel->placeInParent();
    panel->raise();
    return true;
}

void vyPlaceOverlayMessages(QWidget *parent)
{
    if (!parent)
        return;
    // findChildren searches all levels, and each panel is placed by its own direct parent, which
    // need not be the widget passed in.
    for (auto *panel : parent->findChildren<VyPDFDocumentViewOverlayMessageWidget *>())
        panel->placeInParent();
}

void vyCloseUnwantedOverlayMessages(QWidget *parent)
{
    if (!parent)
        return;
    // Closing while looping is possible because findChildren returned a list of its own and Qt
    // defers the deletion of a closed widget to the event loop.
    for (auto *panel : parent->findChildren<VyPDFDocumentViewOverlayMessageWidget *>())
        if (!VyPDFDocumentViewOverlayMessageWidget::isWanted(panel->settingsKey()))
            panel->close();
}
