/*
 * Turns widget events into operations on one text document through one cursor, and turns their
 * change signals into repaints, owner signals and undo steps. Mouse input goes through the inverse
 * of the owner's transform to document points and from there to a text position, so setTransform
 * has to run before events of a scaled or moved view arrive. Edits are not recorded one by one:
 * content changes restart a timer, and when it runs out the whole document and the cursor go into
 * the history as one step. User operations are checked against the feature mask, while the owner's
 * settings go to the document directly.
 */
#include "VyPDFTextEditor.h"

#include "VyApplication.h"
#include "VyMenu.h"
#include "VyStateBasedUndoRedoHistory.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMatrix4x4>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <functional>

VyPDFTextEditor::VyPDFTextEditor()
    : m_document(new VyTextDocument), m_cursor(new VyTextCursor(m_document)), m_cursorBlinkTimer(new QTimer(this)),
      m_delayedContentTimer(new QTimer(this)), m_history(new VyStateBasedUndoRedoHistory(MaxUndoSteps, MaxUndoCost))
{
    // The untouched document becomes the first step, so the first edit has a state to go back to.
    // setContent later replaces this step when stored content is loaded.
    recordUndoStep();
    m_cursor->setPosition(-1, false);
    // The flash time covers one full cycle of shown and hidden, so the caret toggles at half of
    // it: 1000 ms gives a toggle every 500 ms. With blinking turned off on the platform the
    // interval is not positive, the timer stays stopped and the caret stays visible.
    m_cursorBlinkTimer->setInterval(QApplication::cursorFlashTime() / 2);
    connect(m_cursorBlinkTimer, &QTimer::timeout, this, &VyPDFTextEditor::onCursorBlinkTimerTimeout);
    if (m_cursorBlinkTimer->interval() > 0)
        m_cursorBlinkTimer->start();
    // Single shot, because the timer marks the end of a burst: it is started again on each content
    // change and fires once the text has been quiet for DelayedContentMs.
    m_delayedContentTimer->setSingleShot(true);
    m_delayedContentTimer->setInterval(DelayedContentMs);
    connect(m_delayedContentTimer, &QTimer::timeout, this, &VyPDFTextEditor::onDelayedContentChangedTimerTimeout);
    connect(m_document, &VyTextDocument::sContentsChanged, this, &VyPDFTextEditor::onDocumentContentChanged);
    connect(m_document, &VyTextDocument::sSizePtChanged, this, &VyPDFTextEditor::onSizeChanged);
    connect(m_document, &VyTextDocument::sOccupiedSizePtChanged, this, &VyPDFTextEditor::onOccupiedSizeChanged);
    connect(m_document, &VyTextDocument::sTabStopDistanceChanged, this, &VyPDFTextEditor::onTabStopDistanceChanged);
    connect(m_document, &VyTextDocument::sVerticalTextAligmentChanged, this,
            &VyPDFTextEditor::onVerticalTextAligmentChanged);
    connectHistory();
    connect(m_cursor, &VyTextCursor::changed, this, &VyPDFTextEditor::onCursorChanged);
}

VyPDFTextEditor::~VyPDFTextEditor()
{
    // The cursor was built on the document, so it goes before it. The timers are also children of
    // this object; deleting them here takes them off the child list, so QObject does not delete
    // them a second time.
    delete m_history;
    delete m_cursorBlinkTimer;
    delete m_delayedContentTimer;
    delete m_cursor;
    delete m_document;
}

void VyPDFTextEditor::connectHistory()
{
    connect(m_history, &VyStateBasedUndoRedoHistory::requestApplyState, this,
            &VyPDFTextEditor::onUndoRedoHistoryApplyStateRequested);
}

// ---- Owner settings

void VyPDFTextEditor::setSizePt(const QSizeF &p_size)
{
    m_document->setSizePt(p_size);
}

void VyPDFTextEditor::setSizeMode(int p_mode)
{
    m_document->setSizeMode(p_mode);
}

void VyPDFTextEditor::setTabStopDistance(double p_distance)
{
    m_document->setTabStopDistance(p_distance);
}

void VyPDFTextEditor::setRenderMode(int p_mode)
{
    m_document->setRenderMode(p_mode);
}

void VyPDFTextEditor::setVerticalTextAlignment(VyTextAlignment p_alignment)
{
    m_document->setVerticalTextAlignment(p_alignment);
}

void VyPDFTextEditor::setTransform(const QTransform &p_transform)
{
    m_transform = p_transform;
    // Kept beside the transform so that each mouse event need not invert it again. For a transform
    // that cannot be inverted Qt returns the identity, and widget positions then count as document
    // points unchanged.
    m_inverseTransform = p_transform.inverted();
}

bool VyPDFTextEditor::isDocumentModified() const
{
    return m_document->isModified();
}

void VyPDFTextEditor::clearDocumentModified()
{
    m_document->setModified(false);
}

QByteArray VyPDFTextEditor::contentBytes()
{
    return m_document->toByteArray();
}

void VyPDFTextEditor::setContent(const QByteArray &p_bytes, VyTextDocumentChangeCauses p_causes)
{
    m_document->fromByteArray(p_bytes, p_causes);
    // A history kept from an earlier editing period already starts with the
    // text as it was first loaded.
    if (p_causes.testFlag(ContentLoaded) && m_history->stepCount() <= 1) {
        // One step means that the history holds at most the constructor's empty document, which is
        // dropped in favour of the loaded text. The content has to be in the document by now,
        // since recordUndoStep saves whatever the document holds at that moment. With two or more
        // steps the history is left as it is.
        m_history->clear();
        recordUndoStep();
    }
}

void VyPDFTextEditor::replaceText(const QString &p_text)
{
    // Selecting the whole document first makes the insertion take the place of all the text. The
    // change goes through the cursor like typed text, but without a feature check, as it is the
    // owner's call.
    m_cursor->select(VyTextCursor::Document);
    m_cursor->insertText(p_text);
    m_cursor->clearSelection();
}

// ---- Undo history

void VyPDFTextEditor::setHistory(VyStateBasedUndoRedoHistory *p_history)
{
    // The editor takes ownership of the new history and deletes the one it had. Passing the
    // current history again has to be ignored, or it would be deleted and then kept. No state is
    // applied here: the document stays as it is until an undo or redo is asked for.
    if (!p_history || p_history == m_history)
        return;
    disconnect(m_history, nullptr, this, nullptr);
    delete m_history;
    m_history = p_history;
    connectHistory();
}

VyStateBasedUndoRedoHistory *VyPDFTextEditor::takeHistory()
{
    // A burst of changes still waiting for its step gets it now.
    if (m_delayedContentTimer->isActive()) {
        // The timer is stopped before its handler is called by hand, otherwise it would fire later
        // and announce the same burst again, with the replacement history as its target.
        m_delayedContentTimer->stop();
        onDelayedContentChangedTimerTimeout();
    }
    VyStateBasedUndoRedoHistory *taken = m_history;
    disconnect(taken, nullptr, this, nullptr);
    // The replacement keeps the limits of the history given away but starts without a step. The
    // editor therefore never holds a null history, and the menu and key handlers can use it
    // without a check.
    m_history = new VyStateBasedUndoRedoHistory(taken->maxSteps(), taken->maxTotalCost());
    connectHistory();
    return taken;
}

void VyPDFTextEditor::recordUndoStep()
{
    // A step is a full snapshot, not a difference: the serialized document and the cursor's
    // position and anchor, which have a meaning only together with that text.
    // onUndoRedoHistoryApplyStateRequested tells the two states apart by their type when they come
    // back.
    auto *step = new VyUndoRedoStep;
    step->append(new VyTextDocument::UndoRedoState(m_document->toByteArray()));
    step->append(new VyTextCursor::UndoRedoState(m_cursor->position(), m_cursor->anchor()));
    m_history->addStep(step);
}

// ---- Formatting

void VyPDFTextEditor::setColor(const QColor &p_color)
{
    // A setter whose feature is missing does nothing and reports nothing. The flag handed on tells
    // the cursor to format the whole document instead of the selection or the caret's place; the
    // other setters below follow the same pattern.
    if (hasFeature(FeatureColor))
        m_cursor->setColor(p_color, m_wholeDocumentMode);
}

void VyPDFTextEditor::setFontFace(const VyFTFontDBFace *p_face)
{
    if (hasFeature(FeatureFontFace))
        m_cursor->setFontFace(p_face, m_wholeDocumentMode);
}

void VyPDFTextEditor::setFontSize(double p_size)
{
    if (hasFeature(FeatureFontSize))
        m_cursor->setFontSize(p_size, m_wholeDocumentMode);
}

void VyPDFTextEditor::setStyleFlag(int p_style, bool p_on)
{
    if (hasFeature(FeatureStyle))
        m_cursor->setStyleFlag(p_style, p_on, m_wholeDocumentMode);
}

void VyPDFTextEditor::setAlignment(int p_alignment)
{
    if (hasFeature(FeatureAlignment))
        m_cursor->setAlignment(p_alignment, m_wholeDocumentMode);
}

void VyPDFTextEditor::setLineSpacing(double p_lineSpacing)
{
    if (hasFeature(FeatureLineSpacing))
        m_cursor->setLineSpacing(p_lineSpacing, m_wholeDocumentMode);
}

void VyPDFTextEditor::setCharacterSpacing(double p_spacing)
{
    if (hasFeature(FeatureCharacterSpacing))
        m_cursor->setCharacterSpacing(p_spacing, m_wholeDocumentMode);
}

void VyPDFTextEditor::setVerticalAlignment(VyTextAlignment p_alignment)
{
    // Vertical alignment belongs to the document as a whole, so it bypasses the cursor and needs
    // no whole document flag. The owner's setVerticalTextAlignment makes the same call without
    // asking for the feature.
    if (hasFeature(FeatureVerticalAlignment))
        m_document->setVerticalTextAlignment(p_alignment);
}

VyTextCharFormat VyPDFTextEditor::currentCharFormat() const
{
    // With a selection the format describes the selected text, without one the format at the
    // caret. currentBlockFormat makes the same choice for paragraphs.
    return m_cursor->hasSelection() ? m_cursor->selectionCharFormat() : m_cursor->charFormat();
}

VyTextBlockFormat VyPDFTextEditor::currentBlockFormat() const
{
    return m_cursor->hasSelection() ? m_cursor->selectionBlockFormat() : m_cursor->blockFormat();
}

bool VyPDFTextEditor::currentStyleDiffers() const
{
    return m_cursor->hasSelection() && m_cursor->selectionStyleDiffers();
}

// ---- Caret

void VyPDFTextEditor::setCursorFromPoint(const QPointF &p_point)
{
    if (!hasFeature(FeatureCaret))
        return;
    // The point is in document points, and the false drops any selection by moving the anchor
    // along. Restarting the timer gives the caret a full interval of visibility at its new place.
    // Unlike restartCaret, this asks for no repaint.
    m_cursor->setPosition(m_document->positionAt(p_point), false);
    m_caretHidden = false;
    if (m_cursorBlinkTimer->interval() > 0)
        m_cursorBlinkTimer->start();
}

void VyPDFTextEditor::setCursorFromViewPoint(const QPointF &p_point)
{
    if (!hasFeature(FeatureCaret))
        return;
    // A QPointF keeps its fractions through the mapping, whereas mapFromWidget takes whole pixels
    // and returns whole points. The two can therefore hit different characters for the same place.
    setCursorFromPoint(QMatrix4x4(m_inverseTransform).map(p_point));
}

QPointF VyPDFTextEditor::mapFromWidget(const QPoint &p_position) const
{
    // QMatrix4x4 maps in single precision and rounds halves upwards.
    return QPointF(QMatrix4x4(m_inverseTransform).map(p_position));
}

int VyPDFTextEditor::hitPosition(const QPoint &p_position) const
{
    // A negative result means that no position was hit; mouseMoveEvent leaves the selection alone
    // in that case.
    return m_document->positionAt(mapFromWidget(p_position));
}

void VyPDFTextEditor::storeWidget(QWidget *p_widget)
{
    // The last widget that delivered an event is the one to be repainted. It is held in a
    // QPointer, which turns null when the widget is destroyed, so requestRepaint never reaches a
    // widget that is gone.
    if (p_widget)
        m_widget = p_widget;
}

void VyPDFTextEditor::requestRepaint()
{
    // Before the first event there is no widget, and requests are dropped.
    if (!m_widget)
        return;
    if (auto *schedulable = dynamic_cast<RepaintScedulable *>(m_widget.data()))
        schedulable->scheduleRepaint();
    else
        m_widget->update();
}

void VyPDFTextEditor::restartCaret()
{
    // Called after user input that moves the caret or edits: the caret shows at once and stays for
    // a full interval, so it does not vanish while the user is typing.
    m_caretHidden = false;
    if (m_cursorBlinkTimer->interval() > 0)
        m_cursorBlinkTimer->start();
    requestRepaint();
}

void VyPDFTextEditor::onCursorBlinkTimerTimeout()
{
    // The flag keeps toggling while text is selected, but paint ignores it then, so a repaint
    // would change nothing.
    m_caretHidden = !m_caretHidden;
    if (!m_cursor->hasSelection())
        requestRepaint();
}

// ---- Keys

void VyPDFTextEditor::keyPressEvent(QWidget *p_widget, QKeyEvent *p_event)
{
    if (!p_widget || !p_event)
        return;
    storeWidget(p_widget);
    const Qt::KeyboardModifiers mods = p_event->modifiers();
    const bool extend = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    const bool alt = mods & Qt::AltModifier;
    // Shift keeps the anchor and so extends the selection. For the arrow keys and Home and End,
    // Ctrl takes a larger unit and Ctrl with Alt a larger one still: Left goes by character, word
    // or paragraph, Home to the start of the line, the paragraph or the document.
    auto move = [&](VyTextCursor::MoveOperation p_op) { m_cursor->movePosition(p_op, extend, 1); };

    // The feature the key's row needs (0: none) and what it does.
    int needed = 0;
    // The switches only choose; nothing runs before the feature check at the end. The lambdas
    // capture locals by reference, which holds because the action is called within this same call
    // and is not stored.
    std::function<void()> action;
    switch (p_event->key()) {
    case Qt::Key_Left:
        needed = FeatureCaret;
        action = [&] {
            move(ctrl && alt ? VyTextCursor::PreviousParagraph
                             : (ctrl ? VyTextCursor::PreviousWord : VyTextCursor::Left));
        };
        break;
    case Qt::Key_Right:
        needed = FeatureCaret;
        action = [&] {
            move(ctrl && alt ? VyTextCursor::NextParagraph : (ctrl ? VyTextCursor::NextWord : VyTextCursor::Right));
        };
        break;
    case Qt::Key_Up:
        needed = FeatureCaret;
        action = [&] {
            // On the first line there is nothing above to move to and movePosition returns false.
            // With Shift held the selection then grows to the start of the document, without Shift
            // the caret stays. Down does the same towards the end.
            if (!m_cursor->movePosition(VyTextCursor::Up, extend, 1) && extend)
                m_cursor->movePosition(VyTextCursor::StartOfDocument, true, 1);
        };
        break;
    case Qt::Key_Down:
        needed = FeatureCaret;
        action = [&] {
            if (!m_cursor->movePosition(VyTextCursor::Down, extend, 1) && extend)
                m_cursor->movePosition(VyTextCursor::EndOfDocument, true, 1);
        };
        break;
    case Qt::Key_Home:
        needed = FeatureCaret;
        action = [&] {
            move(ctrl && alt ? VyTextCursor::StartOfDocument
                             : (ctrl ? VyTextCursor::StartOfParagraph : VyTextCursor::StartOfLine));
        };
        break;
    case Qt::Key_End:
        needed = FeatureCaret;
        action = [&] {
            move(ctrl && alt ? VyTextCursor::EndOfDocument
                             : (ctrl ? VyTextCursor::EndOfParagraph : VyTextCursor::EndOfLine));
        };
        break;
    case Qt::Key_Backspace:
        needed = FeatureEditText;
        action = [&] { m_cursor->deletePrevious(); };
        break;
    case Qt::Key_Delete:
        needed = FeatureEditText;
        action = [&] { m_cursor->deleteNext(); };
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        needed = FeatureEditText;
        action = [&] { m_cursor->insertParagraphBreak(); };
        break;
    default:
        break;
    }
    // Reached only by keys the first switch did not take, so Ctrl with an arrow stays a movement.
    // An unknown Ctrl combination returns without touching the event's accepted flag and inserts
    // nothing.
    if (!action && ctrl) {
        switch (p_event->key()) {
        case Qt::Key_A:
            needed = FeatureCaret;
            action = [&] { m_cursor->select(VyTextCursor::Document); };
            break;
        case Qt::Key_D:
            needed = FeatureCaret;
            action = [&] { m_cursor->clearSelection(); };
            break;
        case Qt::Key_Z:
            needed = FeatureCaret;
            action = [&] {
                if (m_history->canUndo())
                    m_history->undo();
            };
            break;
        case Qt::Key_Y:
            needed = FeatureCaret;
            action = [&] {
                if (m_history->canRedo())
                    m_history->redo();
            };
            break;
        case Qt::Key_C:
            // Copying leaves the text as it is, so it needs no feature and works in a text that
            // may not be edited.
            action = [&] { copyOrCut(false); };
            break;
        case Qt::Key_X:
            needed = FeatureEditText;
            action = [&] { copyOrCut(true); };
            break;
        case Qt::Key_V:
            needed = FeatureEditText;
            action = [&] { paste(); };
            break;
        default:
            return;
        }
    }
    // Whatever is left counts as typed text. Keys that produce no text, such as the function keys
    // or Shift alone, end here.
    if (!action) {
        if (ctrl || p_event->text().isEmpty())
            return;
        needed = FeatureEditText;
        const QString text = p_event->text();
        action = [this, text] { m_cursor->insertText(text); };
    }
    // hasFeature asks for all bits of its argument, and 0 stands for an action without a
    // requirement. A refused key leaves the event's accepted flag as it was.
    if (needed && !hasFeature(needed))
        return;
    action();
    restartCaret();
    p_event->accept();
}

// ---- Mouse

void VyPDFTextEditor::mousePressEvent(QWidget *p_widget, QMouseEvent *p_event)
{
    if (!p_widget || !p_event)
        return;
    storeWidget(p_widget);
    if (p_event->button() != Qt::LeftButton)
        return;
    const QPointF point = mapFromWidget(p_event->pos());
    // Presses outside the text area change neither the caret nor the mouse mode.
    if (!boundingRect().contains(point))
        return;
    // A press on selected text may begin a drag, so the selection has to survive it: mode 1 waits
    // for movement, and the caret is placed only on release. In all other cases the mode stays 0,
    // in which later moves extend the selection from the caret set here.
    if (m_document->selectionContains(point, m_cursor) && hasFeature(FeatureCaret | FeatureEditText)) {
        m_mouseMode = 1;
        m_pressPosition = p_event->pos();
        m_dropPosition = -1;
    } else if (hasFeature(FeatureCaret)) {
        m_cursor->setPosition(m_document->positionAt(point), false);
        restartCaret();
    }
    p_event->accept();
}

void VyPDFTextEditor::mouseMoveEvent(QWidget *p_widget, QMouseEvent *p_event)
{
    if (!p_widget || !p_event)
        return;
    storeWidget(p_widget);
    if (!(p_event->buttons() & Qt::LeftButton))
        return;
    if (m_mouseMode == 0) {
        if (hasFeature(FeatureCaret)) {
            const int hit = hitPosition(p_event->pos());
            if (hit >= 0) {
                // The anchor stays where the press put it, so the selection follows the mouse.
                // Positions without a hit are skipped and leave the last selection standing.
                m_cursor->setPosition(hit, true);
                requestRepaint();
            }
        }
    } else if (m_mouseMode == 1) {
        auto *app = qobject_cast<VyApplication *>(QCoreApplication::instance());
        const double scale = app ? app->dpiScale() : 1.0;
        // The distance is the sum of both axes in widget pixels. At scale 1 a move by (10, 5)
        // gives 15 and is still a click, while (10, 6) gives 16 and starts the drag. This move
        // only switches the mode; the drop position is first set by the next one.
        if ((p_event->pos() - m_pressPosition).manhattanLength() > 15 * scale
            && hasFeature(FeatureCaret | FeatureEditText))
            m_mouseMode = 2;
    } else if (m_mouseMode == 2 && hasFeature(FeatureCaret | FeatureEditText)) {
        const int hit = hitPosition(p_event->pos());
        // The drop mark is painted at this position, so a repaint is needed only when it changes.
        // A position of -1 takes the mark away, and a release there moves nothing.
        if (hit != m_dropPosition) {
            m_dropPosition = hit;
            requestRepaint();
        }
    }
    p_event->accept();
}

void VyPDFTextEditor::mouseReleaseEvent(QWidget *p_widget, QMouseEvent *p_event, bool p_allowContextMenu)
{
    if (!p_widget || !p_event)
        return;
    storeWidget(p_widget);
    if (p_event->button() == Qt::RightButton) {
        if (p_allowContextMenu) {
            showContextMenu(p_event->globalPos());
            p_event->accept();
        }
        // The right button leaves the mouse mode alone, so a drag under way with the left button
        // goes on.
        return;
    }
    // In mode 0 the moves have already set the selection, and there is nothing left to finish.
    if (p_event->button() != Qt::LeftButton || m_mouseMode == 0)
        return;
    if (m_mouseMode == 1 && hasFeature(FeatureCaret)) {
        // The press on the selection did not become a drag, so it counts as a click: the caret
        // goes to the point and the selection ends.
        const QPointF point = mapFromWidget(p_event->pos());
        if (boundingRect().contains(point)) {
            m_cursor->setPosition(m_document->positionAt(point), false);
            restartCaret();
        }
    } else if (m_mouseMode == 2 && hasFeature(FeatureCaret | FeatureEditText)) {
        if (m_cursor->hasSelection() && m_dropPosition != -1) {
            const int s = qMin(m_cursor->position(), m_cursor->anchor());
            const int e = qMax(m_cursor->position(), m_cursor->anchor());
            const int d = e - s;
            // Dropping inside the selection or at one of its ends would put the text back where it
            // was, so nothing is done.
            if (m_dropPosition < s || m_dropPosition > e) {
                VyTextDocument moved;
                // The selected characters are s to e - 1. They are copied, with their formats,
                // before the removal takes them out of the document.
                moved.fromByteArray(m_document->toByteArray(s, e - 1), VyTextDocumentChangeCauses());
                m_cursor->removeSelectedText();
                // Removing the text shifts everything behind it by d. With characters 2 to 4
                // selected, s is 2, e is 5 and d is 3: a drop at 8 becomes 5, a drop at 1 stays 1.
                m_cursor->setPosition(m_dropPosition < s ? m_dropPosition : m_dropPosition - d, false);
                m_cursor->insertDocument(&moved);
                // Selects the moved text again; this counts on insertDocument leaving the cursor
                // behind what it inserted. In the example the cursor stands at 8 and its position
                // goes back to 5. Removal and insertion fall into one burst and so share one undo
                // step.
                m_cursor->setPosition(m_cursor->position() - d, true);
            }
        }
        restartCaret();
    }
    m_mouseMode = 0;
    m_dropPosition = -1;
    p_event->accept();
}

void VyPDFTextEditor::mouseDoubleClickEvent(QWidget *p_widget, QMouseEvent *p_event)
{
    if (!p_widget || !p_event)
        return;
    storeWidget(p_widget);
    const QPointF point = mapFromWidget(p_event->pos());
    if (hasFeature(FeatureCaret) && boundingRect().contains(point)) {
        m_cursor->setPosition(m_document->positionAt(point), false);
        const Qt::KeyboardModifiers mods = p_event->modifiers();
        VyTextCursor::SelectionUnit unit = VyTextCursor::Word;
        // Ctrl with Alt is tested first, since it would also pass the test for Ctrl alone. The
        // caret is set before select, which takes the unit around the cursor.
        if ((mods & Qt::ControlModifier) && (mods & Qt::AltModifier))
            unit = VyTextCursor::Paragraph;
        else if (mods & Qt::ControlModifier)
            unit = VyTextCursor::Line;
        m_cursor->select(unit);
        restartCaret();
    }
    p_event->accept();
}

// ---- Painting

void VyPDFTextEditor::paint(QPainter *p_painter)
{
    if (!p_painter)
        return;
    // A selection is drawn through the cursor too, so it must be passed on even in the hidden half
    // of the blinking, or the selection would flash. A null cursor leaves both out.
    const bool showCursor = m_cursor->hasSelection() || !m_caretHidden;
    m_document->paint(p_painter, m_transform, showCursor ? m_cursor : nullptr, m_mouseMode == 2 ? m_dropPosition : -1);
}

QRectF VyPDFTextEditor::boundingRect() const
{
    QSizeF size = m_document->sizePt();
    // In render mode 0 the area grows to the text it holds, so text beyond the set size can still
    // be clicked. Each side takes the larger value: a size of 100 by 50 with 80 by 70 occupied
    // gives 100 by 70.
    if (m_document->renderMode() == 0)
        size = size.expandedTo(m_document->occupiedSizePt());
    return QRectF(QPointF(0, 0), size);
}

// ---- Clipboard

void VyPDFTextEditor::copyOrCut(bool p_cut)
{
    // A cut without the right to edit does nothing at all; it does not fall back to copying.
    if (p_cut && !hasFeature(FeatureEditText))
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard || !m_cursor->hasSelection())
        return;
    // The clipboard takes ownership of the data. It is built before the removal, because the
    // selection it describes is gone afterwards.
    clipboard->setMimeData(m_cursor->createMimeData());
    if (p_cut)
        m_cursor->removeSelectedText();
}

void VyPDFTextEditor::copy()
{
    copyOrCut(false);
}

void VyPDFTextEditor::cut()
{
    copyOrCut(true);
}

void VyPDFTextEditor::paste()
{
    if (!hasFeature(FeatureEditText))
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // The cast succeeds only for the document's own data class, which carries the formatted
    // content. Data from another program arrives as a plain QMimeData and is inserted as text
    // further down.
    if (const auto *rich = dynamic_cast<const VyTextDocument::MimeData *>(clipboard->mimeData())) {
        VyTextDocument pasted;
        // The bytes are loaded into a temporary document first. In whole document mode just its
        // plain text is taken over, so that the paste brings in no formats that differ from the
        // rest.
        pasted.fromByteArray(rich->documentBytes, VyTextDocumentChangeCauses());
        if (m_wholeDocumentMode)
            m_cursor->insertText(pasted.toPlainText());
        else
            m_cursor->insertDocument(&pasted);
        return;
    }
    const QString text = clipboard->text();
    if (!text.isEmpty())
        m_cursor->insertText(text);
}

// ---- Context menu

QAction *VyPDFTextEditor::buildContextMenu(QMenu *p_menu)
{
    const bool caret = hasFeature(FeatureCaret);
    const bool edit = hasFeature(FeatureEditText);
    const bool selection = m_cursor->hasSelection();
    // The menu owns the actions. Their enabled state is fixed when the menu is built, which is why
    // several of the callbacks below check the history or the feature again when they are
    // triggered.
    auto addTo = [this](QMenu *p_target, const QString &p_text, const QKeySequence &p_keys, bool p_enabled,
                        std::function<void()> p_do) {
        QAction *action = p_target->addAction(p_text);
        action->setShortcut(p_keys);
        action->setEnabled(p_enabled);
        connect(action, &QAction::triggered, this, p_do);
        return action;
    };
    auto add = [&](const QString &p_text, const QKeySequence &p_keys, bool p_enabled, std::function<void()> p_do) {
        return addTo(p_menu, p_text, p_keys, p_enabled, std::move(p_do));
    };
    add(tr("Undo"), QKeySequence(tr("Ctrl+Z")), m_history->canUndo() && caret, [this] {
        if (m_history->canUndo())
            m_history->undo();
    });
    add(tr("Redo"), QKeySequence(tr("Ctrl+Y")), m_history->canRedo() && caret, [this] {
        if (m_history->canRedo())
            m_history->redo();
    });
    p_menu->addSeparator();
    add(tr("Select all"), QKeySequence(QKeySequence::SelectAll), caret,
        [this] { m_cursor->select(VyTextCursor::Document); });
    add(tr("Deselect all"), QKeySequence(tr("Ctrl+D")), selection && caret, [this] { m_cursor->clearSelection(); });
    p_menu->addSeparator();
    add(tr("Cut"), QKeySequence(tr("Ctrl+X")), selection && edit, [this] { cut(); });
    add(tr("Copy"), QKeySequence(tr("Ctrl+C")), selection, [this] { copy(); });
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const bool canPaste = clipboard && (clipboard->mimeData() != nullptr || !clipboard->text().isEmpty());
    add(tr("Paste"), QKeySequence(tr("Ctrl+V")), edit && canPaste, [this] { paste(); });
    // Enabled only with a selection, so the entry serves to remove the selected text and not the
    // character after the caret.
    add(tr("Delete"), QKeySequence(), selection && edit, [this] {
        if (hasFeature(FeatureEditText))
            m_cursor->deleteNext();
    });
    // Without this setting the menu ends after the editing entries: text processing and options
    // are left out together with the removal.
    if (!m_removeTextAreaEnabled)
        return nullptr;
    p_menu->addSeparator();
    QAction *removeArea = p_menu->addAction(tr("Remove text area"));
    p_menu->addSeparator();
    QMenu *processing = p_menu->addMenu(tr("Text processing"));
    addTo(processing, tr("Remove all manual line breaks"), QKeySequence(), edit, [this] {
        if (hasFeature(FeatureEditText))
            m_cursor->removeLineBreaks(0);
    });
    p_menu->addSeparator();
    QMenu *options = p_menu->addMenu(tr("Options"));
    auto *tabMenu = new VyValueChooseMenu(options, m_document->tabStopDistance(), 3, {10, 20, 30, 40, 50}, true, true,
                                          1.0, 1000.0, true, 4);
    tabMenu->setTitle(tr("Tabulator width"));
    tabMenu->menuAction()->setEnabled(edit);
    options->addMenu(tabMenu);
    connect(tabMenu, &VyValueChooseMenu::sValueChoosen, this, [this](double, double p_newValue) {
        if (hasFeature(FeatureEditText))
            m_document->setTabStopDistance(p_newValue);
    });
    // Emitted while the menu is being built, so entries the owner adds are there before it is
    // shown.
    emit sRequestAddContextMenuOptionsExtraActions(options);
    return removeArea;
}

void VyPDFTextEditor::showContextMenu(const QPoint &p_globalPosition)
{
    QMenu menu(m_widget);
    // The action only sets a flag while exec blocks. The local can be captured by reference,
    // because the connection belongs to the menu, which is destroyed before it.
    bool removeChosen = false;
    if (QAction *removeArea = buildContextMenu(&menu))
        connect(removeArea, &QAction::triggered, &menu, [&removeChosen] { removeChosen = true; });
    menu.exec(p_globalPosition);
    emit sContextMenuClosed();
    requestRepaint();
    // The request comes after the menu has closed and its closing has been announced, and no
    // member is used after it.
    if (removeChosen)
        emit sDeleteRequest();
}

// ---- Notifications

void VyPDFTextEditor::onDocumentContentChanged(VyTextDocumentChangeCauses p_causes)
{
    // Loaded text and an applied undo or redo are states the history holds
    // already; edits in the same burst after them still need their step.
    const int restored = UndoRedoApplied | ContentLoaded;
    // A restored state replaces the causes gathered so far, and an edit after it replaces the
    // restored one. Undo followed by typing leaves just the typing, so a step is recorded; typing
    // followed by undo leaves just the undo, and none is.
    if ((int(p_causes) | m_contentChangeCauses) & restored)
        m_contentChangeCauses = int(p_causes);
    else
        m_contentChangeCauses |= int(p_causes);
    m_delayedContentTimer->start();
}

void VyPDFTextEditor::onDelayedContentChangedTimerTimeout()
{
    if (!(m_contentChangeCauses & (UndoRedoApplied | ContentLoaded)))
        recordUndoStep();
    // Announced for restored states too: the owner hears of each burst, while the history takes
    // only those that are new to it. takeHistory also comes through here to close a burst early.
    emit sDelayedContentChanged();
    m_contentChangeCauses = 0;
}

void VyPDFTextEditor::onSizeChanged(QSizeF p_newSize)
{
    // The signal goes out before the repaint request, so an owner that answers with a new
    // transform has set it by then. The three handlers below keep the same order.
    emit sSizeChanged(p_newSize);
    requestRepaint();
}

void VyPDFTextEditor::onOccupiedSizeChanged(QSizeF p_newOccupiedSize)
{
    emit sOccupiedSizeChanged(p_newOccupiedSize);
    requestRepaint();
}

void VyPDFTextEditor::onTabStopDistanceChanged(double p_newDistance)
{
    emit sTabStopDistanceChanged(p_newDistance);
    requestRepaint();
}

void VyPDFTextEditor::onVerticalTextAligmentChanged(VyTextAlignment p_newAlign)
{
    emit sVerticalTextAligmentChanged(p_newAlign);
    requestRepaint();
}

void VyPDFTextEditor::onUndoRedoHistoryApplyStateRequested(VyUndoRedoState *p_state)
{
    // The history knows nothing of what its states contain; it hands them over one at a time and
    // they are sorted by type here. A state of another type is ignored.
    if (auto *documentState = dynamic_cast<VyTextDocument::UndoRedoState *>(p_state))
        m_document->applyUndoRedoState(documentState);
    else if (auto *cursorState = dynamic_cast<VyTextCursor::UndoRedoState *>(p_state))
        m_cursor->applyUndoRedoState(cursorState);
}

void VyPDFTextEditor::onCursorChanged(int p_oldPosition, int p_oldAnchor, int p_newPosition, int p_newAnchor)
{
    // Passed on without a repaint, as the event handlers that move the cursor ask for their own.
    emit sCursorChanged(p_oldPosition, p_oldAnchor, p_newPosition, p_newAnchor);
}
