#pragma once

#include "VyPDFDigitalSignatureInfo.h"
#include "VyPDFSideMenu.h"

#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QListWidget>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QWidget>

#include <memory>

class QAction;
class QProgressDialog;
class QToolBar;
class VyPDFDigitalSignaturesInfoAndVerification;

// The rectangles of one row of the signatures list; unused ones are null.
struct VyPDFDigitalSignatureItemLayout
{
    QRect kindLine;
    QRect verdictLine;
    QRect message;
    QRect leftIcon;
    QRect rightIcon;
    QRect row;
};

// Draws the rows of the signatures list: a signature row (the kind with its
// icon, the verdict with its icon; hovering the verdict shows the report)
// or a message row (an orange frame with the message between error icons).
class VyPDFDigitalSignatureItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Role 257 (the first user role plus one): a record's address, 0 for a
    // message row; role 258: the message.
    static constexpr int RecordRole = Qt::UserRole + 1;
    static constexpr int MessageRole = Qt::UserRole + 2;

    VyPDFDigitalSignatureItemDelegate();
    ~VyPDFDigitalSignatureItemDelegate() override;

    void setAvailableWidth(int p_width) { m_availableWidth = p_width; }
    int availableWidth() const { return m_availableWidth; }
    VyPDFDigitalSignatureItemLayout itemLayout(const QPoint &p_topLeft, const QModelIndex &p_index) const;

    void paint(QPainter *p_painter, const QStyleOptionViewItem &p_option, const QModelIndex &p_index) const override;
    bool editorEvent(QEvent *p_event, QAbstractItemModel *p_model, const QStyleOptionViewItem &p_option,
                     const QModelIndex &p_index) override;

    static const VyPDFDigitalSignatureInfo *recordOf(const QModelIndex &p_index);

private:
    int m_availableWidth = 150;
    QFont m_font;
    QFontMetrics m_metrics;
    QList<QPixmap> m_icons;
};

// The signatures list; keeps the delegate's width and the row heights in
// step with its own width.
class VyPDFDigitalSignaturesListWidgetWithVariableRowHeight : public QListWidget
{
    Q_OBJECT

public:
    using QListWidget::QListWidget;

protected:
    void resizeEvent(QResizeEvent *p_event) override;
};

// Gives every row the height of its layout.
void updateSignatureRowHeights(QListWidget *p_list);

// The "dsignatures" tab: the digital signatures of the file the document
// was opened from, read and checked by the signing tool (on disk: unsaved
// changes are not seen), filled at the first show and on Refresh.
class VyPDFDigitalSignaturesSideMenu : public QWidget, public VyPDFSideMenu
{
    Q_OBJECT

public:
    VyPDFDigitalSignaturesSideMenu(QWidget *p_parent, QWidget *p_documentView);
    ~VyPDFDigitalSignaturesSideMenu() override;

    QListWidget *list() const { return m_list; }
    QAction *detailsAction() const { return m_details; }
    QAction *refreshAction() const { return m_refresh; }
    void reloadSignatures();

protected:
    void showEvent(QShowEvent *p_event) override;

private slots:
    void onActionDetailsTriggered();
    void onActionRefreshTriggered();
    void onSignaturesFetched(bool p_ok, const QString &p_error);
    void onCheckCancelled();
    void onSignaturesListWidgetItemDoubleClicked(QListWidgetItem *p_item);
    void onSignaturesListWidgetItemSelectionChanged();

private:
    VyPDFDigitalSignaturesListWidgetWithVariableRowHeight *m_list = nullptr;
    VyPDFDigitalSignatureItemDelegate m_delegate;
    QToolBar *m_toolBar = nullptr;
    QAction *m_details = nullptr;
    QAction *m_refresh = nullptr;
    bool m_filled = false;
    // The check under way (the signing tool runs in the background) and its
    // progress window with Cancel.
    std::unique_ptr<VyPDFDigitalSignaturesInfoAndVerification> m_check;
    QProgressDialog *m_progress = nullptr;
    // The records the rows point into; a list of pointers so that the
    // addresses stay put.
    QList<std::shared_ptr<VyPDFDigitalSignatureInfo>> m_signatures;
};
