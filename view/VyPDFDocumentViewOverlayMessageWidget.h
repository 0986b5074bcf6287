#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QScrollArea;

// The drop shadow of an overlay panel and the transparent background of its
// scroll area and the scroll area's contents.
void vyDecorateOverlayPanel(QWidget *panel, QScrollArea *scrollArea, QWidget *contents);

// A framed message panel laid over a document view: title, scrollable
// message, close button and, for a known boolean setting, a "Do not show
// again" check box bound to it. The kind (0 information, 1 warning, 2 error)
// picks the style; the anchor (0-8, columns left, middle, right from top to
// bottom) and margin place it in its parent.
class VyPDFDocumentViewOverlayMessageWidget : public QWidget
{
    Q_OBJECT

public:
    VyPDFDocumentViewOverlayMessageWidget(QWidget *parent, const QString &title, const QString &message, int kind,
                                          const QString &settingsKey, QSize size, int anchor, int margin);

    void placeInParent();
    // The geometry of a panel of the size at the anchor in a parent of the
    // given size; the null rectangle for an anchor outside 0-8.
    static QRect anchoredGeometry(const QSize &parentSize, const QSize &size, int anchor, int margin);
    // The style sheet resource of a kind.
    static QString styleSheetPath(int kind);
    // Whether a panel with the key is to be shown: false only when the key
    // names a known setting whose value is false.
    static bool isWanted(const QString &settingsKey);

    QString settingsKey() const { return m_settingsKey; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *messageLabel() const { return m_messageLabel; }
    QCheckBox *doNotShowAgainCheckBox() const { return m_doNotShowAgainCheckBox; }

public slots:
    void onCloseButtonClicked();

private:
    QString m_settingsKey;
    QSize m_size;
    int m_anchor;
    int m_margin;
    QLabel *m_titleLabel = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_contentsWidget = nullptr;
    QLabel *m_messageLabel = nullptr;
    QCheckBox *m_doNotShowAgainCheckBox = nullptr;
};

// The question what to do with a snapshot just taken: keep it in the
// clipboard or save it to a file (command 203200 of the document view).
class VyPDFSnapshotDocumentViewOverlayMessageWidget : public VyPDFDocumentViewOverlayMessageWidget
{
    Q_OBJECT

public:
    explicit VyPDFSnapshotDocumentViewOverlayMessageWidget(QWidget *parent);

public slots:
    void onSaveToFileButtonClicked();
};

// Shows a new panel (350 × 250, bottom left, margin 10) over the parent
// unless its setting says not to; returns it or null.
VyPDFDocumentViewOverlayMessageWidget *vyShowOverlayMessage(QWidget *parent, const QString &title,
                                                            const QString &message, int kind,
                                                            const QString &settingsKey);
// Takes the panel over: shown over the parent, or deleted when its setting
// says not to. Returns whether it is shown.
bool vyShowOverlayWidget(QWidget *parent, VyPDFDocumentViewOverlayMessageWidget *panel);
// Puts every panel among the widget's descendants back at its anchor.
void vyPlaceOverlayMessages(QWidget *parent);
// Closes every panel among the widget's descendants whose setting now says
// not to show it (the settings were changed while it was open).
void vyCloseUnwantedOverlayMessages(QWidget *parent);
