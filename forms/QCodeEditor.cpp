/*
 * Draws line numbers beside a plain text edit and tints the line holding the cursor. Signals drive
 * it: a new block count changes the left margin, scrolling or repainting the text does the same to
 * the gutter, and a cursor move rebuilds the highlight. The gutter sends its paint events back to
 * the editor, which knows where the blocks lie.
 */
#include "QCodeEditor.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>

QCodeEditor::QCodeEditor(QWidget *p_parent) : QPlainTextEdit(p_parent), m_lineNumberArea(new QLineNumberArea(this))
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    connect(this, &QCodeEditor::blockCountChanged, this, &QCodeEditor::updateLineNumberAreaWidth);
    connect(this, &QCodeEditor::updateRequest, this, &QCodeEditor::updateLineNumberArea);
    connect(this, &QCodeEditor::cursorPositionChanged, this, &QCodeEditor::highlightCurrentLine);
    updateLineNumberAreaWidth(0);
    highlightCurrentLine();
}

int QCodeEditor::lineNumberAreaWidth() const
{
    // Counts the divisions by ten: 250 blocks go 250, 25, 2 and give 3 digits.
    int digits = 1;
    for (int count = qMax(1, blockCount()); count >= 10; count /= 10)
        ++digits;
    return 6 + digits * fontMetrics().horizontalAdvance(QLatin1Char('9'));
}

void QCodeEditor::updateLineNumberAreaWidth(int)
{
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

void QCodeEditor::updateLineNumberArea(const QRect &p_rect, int p_dy)
{
    // A scroll moves the pixels already drawn; without one only the repainted strip is drawn
    // again.
    if (p_dy)
        m_lineNumberArea->scroll(0, p_dy);
    else
        m_lineNumberArea->update(0, p_rect.y(), lineNumberAreaWidth(), p_rect.height());
    if (p_rect.contains(viewport()->rect()))
        updateLineNumberAreaWidth(0);
}

void QCodeEditor::highlightCurrentLine()
{
    QList<QTextEdit::ExtraSelection> selections;
    if (!isReadOnly()) {
        QTextEdit::ExtraSelection line;
        line.format.setBackground(currentLineColor());
        line.format.setProperty(QTextFormat::FullWidthSelection, true);
        line.cursor = textCursor();
        // A full-width selection must have an empty cursor, or it would cover the selected text's
        // lines instead of one.
        line.cursor.clearSelection();
        selections.append(line);
    }
    setExtraSelections(selections);
}

void QCodeEditor::resizeEvent(QResizeEvent *p_event)
{
    // The base class lays out the viewport first; the gutter then fills the margin to its left.
    QPlainTextEdit::resizeEvent(p_event);
    const QRect contents = contentsRect();
    m_lineNumberArea->setGeometry(QRect(contents.left(), contents.top(), lineNumberAreaWidth(), contents.height()));
}

void QCodeEditor::lineNumberAreaPaintEvent(QPaintEvent *p_event)
{
    QPainter painter(m_lineNumberArea);
    painter.fillRect(p_event->rect(), gutterColor());
    QTextBlock block = firstVisibleBlock();
    // contentOffset() turns document coordinates into viewport ones, so numbers follow the
    // scrolled text.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    const int width = lineNumberAreaWidth();
    const int height = fontMetrics().height();
    painter.setPen(lineNumberColor());
    while (block.isValid() && top <= p_event->rect().bottom()) {
        if (block.isVisible() && bottom >= p_event->rect().top())
            painter.drawText(0, top, width - 3, height, Qt::AlignRight, QString::number(block.blockNumber() + 1));
        block = block.next();
        // Each block starts where the last one ended, so the geometry is asked for once only.
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
    }
}
