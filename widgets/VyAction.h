#pragma once

#include <QAction>
#include <QFont>
#include <QKeySequence>
#include <QString>
#include <QWidget>

// The system's base action. Its flag decides whether the document view's
// context menu lists it.
class VyAction : public QAction
{
    Q_OBJECT
public:
    VyAction(const QIcon &icon, const QString &text, QObject *parent = nullptr);

    bool isContextMenuVisible() const { return m_contextMenuVisible; }
    void setContextMenuVisible(bool visible) { m_contextMenuVisible = visible; }

private:
    bool m_contextMenuVisible = true;
};

// Two-column rich-text tooltip: bold title with the shortcut at the right,
// the description below.
QString makeTooltipTable(const QString &title, const QKeySequence &shortcut, const QString &description);
void applyActionTooltipTable(QAction *action, const QString &title = QString());
void setActionTooltip(QAction *action, const QString &title = QString());
void applyWidgetTooltipTable(QWidget *widget, const QKeySequence &shortcut);

// Shortens text to fit the width: mode 0 removes from the start, 1 from the end.
QString elideText(const QString &text, int width, const QFont &font, bool withEllipsis, const QString &suffix,
                  int mode);

// A label that always fits its text to its width, keeping a suffix visible.
class VyAutoTextShorteningLabel : public QWidget
{
    Q_OBJECT
public:
    explicit VyAutoTextShorteningLabel(QWidget *parent = nullptr);
    VyAutoTextShorteningLabel(const QString &text, QWidget *parent = nullptr);

    void setText(const QString &text);
    void setSuffix(const QString &suffix);
    QString text() const { return m_text; }
    QString suffix() const { return m_suffix; }
    void setAlignment(Qt::Alignment alignment) { m_alignment = alignment; }
    Qt::Alignment alignment() const { return m_alignment; }
    // The text as painted at the current width.
    QString displayedText() const;

signals:
    void sClicked();
    void sDoubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QString m_suffix;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
