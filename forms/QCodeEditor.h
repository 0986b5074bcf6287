#pragma once

#include <QPlainTextEdit>

class QLineNumberArea;

// A plain-text code editor with a line-number gutter and the current line
// highlighted across the whole width; fixed-pitch font, no line wrap.
class QCodeEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit QCodeEditor(QWidget *p_parent = nullptr);

    // 6 pixels plus one advance of "9" per decimal digit of the block count.
    int lineNumberAreaWidth() const;
    void lineNumberAreaPaintEvent(QPaintEvent *p_event);
    QLineNumberArea *lineNumberArea() const { return m_lineNumberArea; }

    static QColor currentLineColor() { return QColor(255, 238, 201); }
    static QColor gutterColor() { return QColor(128, 176, 255); }
    static QColor lineNumberColor() { return QColor(32, 64, 160); }

protected:
    void resizeEvent(QResizeEvent *p_event) override;

private slots:
    void updateLineNumberAreaWidth(int p_newBlockCount);
    void highlightCurrentLine();
    void updateLineNumberArea(const QRect &p_rect, int p_dy);

private:
    QLineNumberArea *m_lineNumberArea;
};

// The gutter of a QCodeEditor; the editor paints it.
class QLineNumberArea : public QWidget
{
    Q_OBJECT

public:
    explicit QLineNumberArea(QCodeEditor *p_editor) : QWidget(p_editor), m_codeEditor(p_editor) { }
    QSize sizeHint() const override { return QSize(m_codeEditor->lineNumberAreaWidth(), 0); }

protected:
    void paintEvent(QPaintEvent *p_event) override { m_codeEditor->lineNumberAreaPaintEvent(p_event); }

private:
    QCodeEditor *m_codeEditor;
};
