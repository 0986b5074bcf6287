/*
 * Places a text document's box on a page, lets its text be edited there and writes the result back
 * as page objects. Once the box is selected, the next paint takes its objects off the page and
 * opens an editor, which then receives the mouse, key and formatting calls. The editor's
 * notifications store content and settings in the text document, and deselecting commits them to
 * the page. m_editorState guards this cycle: 0 is closed, 1 is open and 2 is deleted. The
 * remaining methods compute and draw the grips, label tabs and guides of the boxes.
 */
#include "VyPDFBaseTextEditInteractable.h"

#include "VyPDFDocument.h"
#include "VyPDFDocumentPrivateData.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyPDFPagePrivateData.h"
#include "VyPDFFrameOutline.h"
#include "VyPDFTextEditor.h"
#include "VyPDFDocumentViewInteraction.h"
#include "VyPDFInteractionManager.h"
#include "VyReport.h"
#include "VyStateBasedUndoRedoHistory.h"

#include "VyCommandManager.h"
#include "VyFTFontDatabase.h"
#include "VyFTLibrary.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace {

// 180 / pi, because QTransform::rotate takes degrees while qAtan2 returns radians.
constexpr double RadiansToDegrees = 57.29577951308232;

// Null for a text that belongs to a single page, and also for a null pointer, so callers can test
// the type and the presence of a text in one step.
VyPDFDocumentPrivateData::TextDocument *documentWide(VyPDFBasePrivateData::BaseTextDocument *p_text)
{
    return dynamic_cast<VyPDFDocumentPrivateData::TextDocument *>(p_text);
}

// The stable number of a handle's face (VyFTFontDatabase::stableFaceNumber).
qint64 faceNumber(const VyFTFaceHandle *p_face)
{
    // The library instance, its database and the face may each be absent; NoFaceNumber then stands
    // for no face.
    VyFTFontDatabase *database = VyFTLibrary::instance() ? VyFTLibrary::instance()->database() : nullptr;
    return database && p_face ? database->stableFaceNumber(p_face->face()) : VyFTFontDatabase::NoFaceNumber;
}

// Turns a point about the origin of its coordinates, not about the box: 90 degrees take (1, 0) to
// (0, 1). Turning by an angle and later by its negative cancels out, which dragRotatedFrame relies
// on.
QPointF turned(const QPointF &p_point, double p_degrees)
{
    return QTransform().rotate(p_degrees).map(p_point);
}

// Zero counts as positive, so the result can be used as a factor without losing the value it
// multiplies.
double sign(double p_value)
{
    return p_value < 0 ? -1.0 : 1.0;
}

} // namespace

VyPDFBaseTextEditInteractable::VyPDFBaseTextEditInteractable(VyPDFDocumentView *p_view,
                                                             VyPDFBasePrivateData::BaseTextDocument *p_textDocument,
                                                             int p_page)
    : VyPDFInteractable(p_view, p_page), m_textDocument(p_textDocument)
{ }

VyPDFBaseTextEditInteractable::~VyPDFBaseTextEditInteractable()
{
    // Committing needs the view and the document, which may be gone by now:
    // whoever lets the box go commits it first.
    delete m_editor;
}

// -1 means that no editor is open, which keeps it apart from an editor with no feature enabled.
int VyPDFBaseTextEditInteractable::editorFeatures() const
{
    return m_editor ? m_editor->enabledFeatures() : -1;
}

bool VyPDFBaseTextEditInteractable::isDocumentWide() const
{
    return documentWide(m_textDocument) != nullptr;
}

// Returns a strong reference, so the page stays alive while the caller works with it. A view
// without a document, a page that is gone and a page that is not loaded all give null, and callers
// treat that as nothing to do.
QSharedPointer<VyPDFPage> VyPDFBaseTextEditInteractable::loadedPage() const
{
    VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr;
    if (!document)
        return {};
    QSharedPointer<VyPDFPage> pdfPage = document->page(page(), true).toStrongRef();
    return pdfPage && pdfPage->isLoaded() ? pdfPage : QSharedPointer<VyPDFPage>();
}

// ---- Geometry

QPolygonF VyPDFBaseTextEditInteractable::boxPolygon(int p_sizeChoice, const QSizeF &p_size) const
{
    // Without a text the result is the polygon of a null rectangle, with its points at the origin.
    // Without a loaded page it has no points at all, which callers detect by its size.
    if (!m_textDocument)
        return QPolygonF(QRectF());
    const QSharedPointer<VyPDFPage> pdfPage = loadedPage();
    if (!pdfPage)
        return QPolygonF();
    const QRectF box = pdfPage->boundingBox();
    // The text document itself decides where it stands; this class supplies the page's box, number
    // and rotation. Corner 0 is the upper left of the text, 1 the lower left and 3 the upper
    // right, an order that the grip code depends on.
    const VyPDFBasePrivateData::TextDocumentPlacement place =
            m_textDocument->placementInBox(box, page(), pdfPage->rotation(), p_sizeChoice, p_size);
    return place.polygon();
}

QString VyPDFBaseTextEditInteractable::placementText() const
{
    const QSharedPointer<VyPDFPage> pdfPage = m_textDocument ? loadedPage() : QSharedPointer<VyPDFPage>();
    if (!pdfPage)
        return QString();
    const QRectF box = pdfPage->boundingBox();
    const VyPDFBasePrivateData::TextDocumentPlacement place = m_textDocument->placementInBox(
            box, page(), pdfPage->rotation(), VyPDFBasePrivateData::BaseTextDocument::LargerSize, QSizeF());
    // A null string says that the placement brings no text of its own. Callers test isNull and not
    // isEmpty, so an empty text still replaces the editor's content.
    return place.hasOwnText ? place.text : QString();
}

QRectF VyPDFBaseTextEditInteractable::boundingRect() const
{
    if (!m_textDocument)
        return QRectF();
    return boxPolygon(VyPDFBasePrivateData::BaseTextDocument::LargerSize, QSizeF()).boundingRect();
}

bool VyPDFBaseTextEditInteractable::isSameObject(VyPDFInteractable *p_other) const
{
    const auto *other = qobject_cast<VyPDFBaseTextEditInteractable *>(p_other);
    // One text document can have a box on several pages, so the same text on another page is a
    // different object.
    return other && other->m_textDocument == m_textDocument && other->page() == page();
}

VyCursorSpec VyPDFBaseTextEditInteractable::hoverCursor(bool p_selected) const
{
    return p_selected ? VyCursorSpec(Qt::IBeamCursor) : VyPDFInteractable::hoverCursor(p_selected);
}

// ---- Selection

void VyPDFBaseTextEditInteractable::stateChanged(int p_oldState, int p_newState, const QVariant &p_info)
{
    // State 1 is the selected state. How it was reached is remembered for the first paint, which
    // opens the editor: m_activation 1 is a mouse press, whose point will set the text cursor, and
    // 2 is any other way.
    if (p_newState == 1 && p_oldState != 1) {
        m_activation = 2;
        m_activationPoint = QPointF();
        const QVariantHash info = p_info.toHash();
        const QVariant pointer = info.value(QStringLiteral("event_ptr"));
        if (pointer.isValid()) {
            // The selection info carries the event's address as a number. The position is copied
            // out at once, since the event cannot be counted on to exist when the box is painted.
            auto *event = reinterpret_cast<QMouseEvent *>(quintptr(pointer.toULongLong()));
            if (event && event->type() == QEvent::MouseButtonPress) {
                m_activation = 1;
                m_activationPoint = event->localPos();
            }
        }
    } else if (p_newState == 0 && p_oldState != 0) {
        // Leaving the selection ends the editing period. After a deletion there is no editor any
        // more, and commit returns without writing.
        commit();
    }
}

// ---- Editing period

void VyPDFBaseTextEditInteractable::hideOwnPageObjects()
{
    const QSharedPointer<VyPDFPage> pdfPage = loadedPage();
    if (!pdfPage || !m_textDocument)
        return;
    {
        VyPDFEngineLocker locker;
        VyPDFTextFragWriter writer;
        // The place among the page's objects has to be looked up before they are removed;
        // writeToPage uses it to put the new text back at the same depth.
        m_insertionPoint = writer.findObjectIndex(pdfPage.data(), m_textDocument->id());
        writer.removeTextObjects(pdfPage.data(), m_textDocument->id(), true);
    }
    documentView()->refreshSingleViews(true, false);
}

void VyPDFBaseTextEditInteractable::openEditor()
{
    // One editor at a time. State 2, set by a deletion, also stops the box from being opened again
    // by a late paint.
    if (m_editor || !m_textDocument || m_editorState != 0 || !documentView())
        return;
    hideOwnPageObjects();
    m_editor = new VyPDFTextEditor;
    m_editor->setSizeMode(VyTextDocument::FixedSize);
    m_editor->setRenderMode(0);
    m_editor->setTabStopDistance(m_textDocument->tabStopDistance());
    m_editor->setVerticalTextAlignment(VyTextAlignment(qBound(0, m_textDocument->verticalAlignment(), 2)));
    // Comes after the defaults above, so a derived class can replace them, as the page number box
    // does with the size mode.
    configureEditor(m_editor);
    // Undo steps of an earlier editing period were left with the text by commit and go on here.
    // Taking the object makes this method responsible for it, so anything that is not a history is
    // deleted.
    QObject *kept = m_textDocument->takeAttachedObject();
    if (auto *history = qobject_cast<VyStateBasedUndoRedoHistory *>(kept))
        m_editor->setHistory(history);
    else
        delete kept;
    m_editor->setContent(m_textDocument->textData(), ContentLoaded);
    // A placement with its own text, such as the number of this page, replaces the stored
    // characters after the content is loaded.
    const QString text = placementText();
    if (!text.isNull())
        m_editor->replaceText(text);
    // Filling the editor is no edit. Without this reset, saveEditorContent would store the text
    // again and mark the document as modified for a box that was merely opened. The signals are
    // connected after this point for the same reason.
    m_editor->clearDocumentModified();
    connect(m_editor, &VyPDFTextEditor::sDelayedContentChanged, this,
            &VyPDFBaseTextEditInteractable::onTextEditorDelayedContentChanged);
    connect(m_editor, &VyPDFTextEditor::sSizeChanged, this, &VyPDFBaseTextEditInteractable::onTextEditorSizeChanged);
    connect(m_editor, &VyPDFTextEditor::sOccupiedSizeChanged, this,
            &VyPDFBaseTextEditInteractable::onTextEditorOccupiedSizeChanged);
    connect(m_editor, &VyPDFTextEditor::sTabStopDistanceChanged, this,
            &VyPDFBaseTextEditInteractable::onTextEditorTabStopDistanceChanged);
    connect(m_editor, &VyPDFTextEditor::sVerticalTextAligmentChanged, this,
            &VyPDFBaseTextEditInteractable::onTextEditorVerticalTextAligmentChanged);
    connect(m_editor, &VyPDFTextEditor::sDeleteRequest, this,
            &VyPDFBaseTextEditInteractable::onTextEditorDeleteRequest);
    connect(m_editor, &VyPDFTextEditor::sCursorChanged, this,
            &VyPDFBaseTextEditInteractable::onTextEditorCursorChanged);
    connect(m_editor, &VyPDFTextEditor::sRequestAddContextMenuOptionsExtraActions, this,
            &VyPDFBaseTextEditInteractable::onRequestAddContextMenuOptionsExtraActions);
    connect(m_editor, &VyPDFTextEditor::sContextMenuClosed, this, &VyPDFBaseTextEditInteractable::onContextMenuClosed);
    m_editorState = 1;
    // Depends on the state set just before: the resize grip goes off while the editor is open.
    updateResizeGrip();
    documentView()->updateTextEditCommands();
}

void VyPDFBaseTextEditInteractable::saveEditorContent()
{
    // The test keeps an untouched text from being stored again and the document from being marked
    // as changed.
    if (!m_editor || !m_textDocument || !m_editor->isDocumentModified())
        return;
    m_textDocument->setTextData(m_editor->contentBytes());
    markDocumentModified();
}

// Sets two marks with different lifetimes: the document's own modified state, and
// m_changedSinceWritten, which lasts until writeToPage has used it to decide whether a change is
// reported.
void VyPDFBaseTextEditInteractable::markDocumentModified()
{
    m_changedSinceWritten = true;
    if (VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr)
        document->setModified(true);
}

// Puts the box's text back on the page from the editor's document. It has to run while the editor
// is still there, and for unchanged text too, because opening the editor removed the objects from
// the page.
void VyPDFBaseTextEditInteractable::writeToPage()
{
    const QSharedPointer<VyPDFPage> pdfPage = loadedPage();
    if (!m_editor || !m_textDocument || !pdfPage)
        return;
    VyPDFDocumentPrivateData::TextDocument *wide = documentWide(m_textDocument);
    auto *watermark = dynamic_cast<VyPDFDocumentPrivateData::WatermarkTextDocument *>(m_textDocument);
    const int id = m_textDocument->id();
    {
        VyPDFEngineLocker locker;
        VyPDFTextFragWriter writer;
        // A box of recognised text over a scan stays invisible.
        if (auto *box = dynamic_cast<const VyPDFPagePrivateData::TextDocument *>(m_textDocument))
            writer.setInvisibleText(box->invisibleText());
        // Page indexes start at 0, so this is the title page. The text was already taken off when
        // the editor opened and is just not written again; a watermark's image is removed
        // separately below.
        const bool skip = wide && wide->hideOnTitlePage && page() == 0;
        if (!skip) {
            const QRectF box = pdfPage->boundingBox();
            const VyPDFBasePrivateData::TextDocumentPlacement place = m_textDocument->placementInBox(
                    box, page(), pdfPage->rotation(), VyPDFBasePrivateData::BaseTextDocument::BoxSize, QSizeF());
            // The text goes back behind the object that preceded it when the editor opened, if a
            // place was found then.
            bool insert = m_insertionPoint.found;
            FPDF_PAGEOBJECT anchor = m_insertionPoint.previous;
            if (watermark) {
                writer.writeImage(pdfPage.data(), id, watermarkImage(), watermark->opacity(), watermark->imageSize(),
                                  place.position, place.rotation, place.size, watermark->arrangement() == 0, nullptr,
                                  false);
                // The image has just been written, so the text is anchored to it instead of to the
                // remembered object and the two parts of the watermark stay together in the page's
                // order.
                if (FPDF_PAGEOBJECT image = writer.findImageObject(pdfPage.data(), id)) {
                    insert = true;
                    anchor = image;
                }
            }
            writer.writeTextDocument(pdfPage.data(), id, m_editor->document(), place.position, place.rotation, true,
                                     place.size, insert, anchor, false);
            writer.commitPage(pdfPage.data());
        } else if (watermark) {
            writer.removeImageObject(pdfPage.data(), id, false, true);
        }
    }
    // The other pages get the same text (each loaded only while it is
    // written, when it was not loaded before).
    if (wide)
        documentView()->applyDocumentWideTextToAllPages(false, true, {id}, false, 0, 0, false, {}, page());
    // A box put back as it was (opened and let go) changed nothing.
    if (m_changedSinceWritten)
        sendReport(VyReport::Changed);
    // Reset after the report, so the next commit reports a change only if something was modified
    // in between.
    m_changedSinceWritten = false;
    documentView()->refreshSingleViews(true, false);
}

void VyPDFBaseTextEditInteractable::sendReport(int p_type)
{
    VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr;
    if (!document || !m_textDocument)
        return;
    VyReport report(VyReportSource(VyReportSource::Interaction, -1), p_type);
    report.addFlags(VyReport::TextDocuments);
    // A document-wide text concerns every page, so a document of 5 pages gets 5 entities, numbered
    // 0 to 4. A text of a single page gets one.
    if (isDocumentWide()) {
        for (int i = 0; i < document->pageCount(); ++i)
            report.addEntity(new VyPDFBasePrivateData::BaseTextDocumentReportEntity(m_textDocument, i));
    } else {
        report.addEntity(new VyPDFBasePrivateData::BaseTextDocumentReportEntity(m_textDocument, page()));
    }
    documentView()->handleReport(&report);
}

// Ends the editing period: stores the content, writes the page and lets the editor go. A second
// call does nothing, because m_editor is null by then.
void VyPDFBaseTextEditInteractable::commit()
{
    if (!m_editor)
        return;
    // The history first: it records a burst still waiting for its step.
    VyStateBasedUndoRedoHistory *history = m_editor->takeHistory();
    saveEditorContent();
    writeToPage();
    // The history is handed to the text document, where the next openEditor finds it, so undo
    // survives closing the box. Without a text nobody would take it over, and it is deleted.
    if (m_textDocument)
        m_textDocument->setAttachedObject(history);
    else
        delete history;
    VyPDFTextEditor *editor = m_editor;
    // Cleared before the views and commands are updated, so the calls that follow see a closed
    // box. State 2 is left as it is, because a deleted box must not become openable again.
    m_editor = nullptr;
    if (m_editorState == 1)
        m_editorState = 0;
    updateResizeGrip();
    // Deferred deletion lets an editor method that is still running finish first.
    editor->deleteLater();
    if (documentView())
        documentView()->updateTextEditCommands();
}

// Removes the text for good. The order matters: the editor goes first, the page objects and the
// report still need the text, m_textDocument is cleared before the text is removed from its owner,
// and the selection is cleared at the very end.
void VyPDFBaseTextEditInteractable::onTextEditorDeleteRequest()
{
    VyPDFDocument *document = documentView() ? documentView()->pdfDocument() : nullptr;
    const QSharedPointer<VyPDFPage> pdfPage = loadedPage();
    if (!document || !pdfPage || !m_textDocument)
        return;
    auto *documentData = document->privateData();
    auto *pageData = pdfPage->privateData();
    auto *wideItem = documentData ? documentData->textDocumentsItem() : nullptr;
    auto *pageItem = pageData ? dynamic_cast<VyPDFPagePrivateData::TextDocumentsItem *>(
                             pageData->item(VyPDFPagePrivateData::TextDocumentsItem::Id))
                              : nullptr;
    // Both owners are looked up before anything is changed, so a return here leaves the editor and
    // the text as they were.
    if (!wideItem || !pageItem)
        return;
    // This slot runs on a signal of the editor itself, so the editor cannot be deleted directly
    // while it is still emitting.
    m_editor->deleteLater();
    m_editor = nullptr;
    // With no editor and state 2, the paints and the deselection that follow neither open the box
    // nor commit the deleted text.
    m_editorState = 2;
    VyPDFBasePrivateData::BaseTextDocument *text = m_textDocument;
    const int id = text->id();
    // The text objects left this page when the editor opened, but a watermark's image is still
    // there and is removed here.
    if (dynamic_cast<VyPDFDocumentPrivateData::WatermarkTextDocument *>(text)) {
        VyPDFEngineLocker locker;
        VyPDFTextFragWriter().removeImageObject(pdfPage.data(), id, true, true);
    }
    if (documentWide(text))
        documentView()->applyDocumentWideTextToAllPages(true, true, {id}, false, 0, 0, false, {}, -1);
    // Has to come before m_textDocument is cleared, because sendReport reads the text from it and
    // returns when it is null.
    sendReport(VyReport::Removed);
    m_textDocument = nullptr;
    if (auto *wide = documentWide(text))
        wideItem->removeTextDocument(wide);
    else if (auto *boxText = dynamic_cast<VyPDFPagePrivateData::TextDocument *>(text))
        pageItem->removeTextDocument(boxText);
    markDocumentModified();
    documentView()->refreshSingleViews(true, false);
    // Clearing the selection lets this box go.
    if (VyPDFInteractionManager *manager = vyInteractionManager(documentView())) {
        // These calls come last because this object may not outlive them; no member is touched
        // afterwards.
        manager->clearHovered();
        manager->clearSelection();
    }
}

// ---- Painting

void VyPDFBaseTextEditInteractable::paint(VyPDFDocumentSingleView *p_view, QPainter *p_painter, bool p_isCurrentView)
{
    if (state() != 0) {
        VyPDFInteractable::paint(p_view, p_painter, p_isCurrentView);
        bool opened = false;
        // The editor is opened by the first paint after the selection and not by stateChanged,
        // since the size, the transform and the cursor position all need the view that is painted.
        if (!m_editor && m_editorState == 0) {
            openEditor();
            opened = m_editor != nullptr;
        }
        if (!p_view || !p_isCurrentView || !m_editor || m_editorState != 1 || !p_painter)
            return;
        // The points start at the origin, so a derived frameCorners that returns early gives an
        // editor of size zero.
        QPointF p0, p3, p1;
        frameCorners(&p0, &p3, &p1);
        const QSizeF size(QLineF(p0, p3).length(), QLineF(p0, p1).length());
        const double angle = qAtan2(p3.y() - p0.y(), p3.x() - p0.x());
        int pageIndex = page();
        const QPointF origin = p_view->mapPoint(p0, PdfUserSpace, PdfUserSpaceFlipped, &pageIndex);
        QTransform transform;
        // The angle is measured with y growing upwards, while the flipped space has y growing
        // downwards, hence the minus sign. With p0 (100, 100) and p3 (100, 200) the angle is 90
        // degrees and the editor is turned by -90.
        transform.rotate(-angle * RadiansToDegrees);
        transform *= QTransform::fromTranslate(origin.x(), origin.y());
        // QTransform applies the factors from left to right: the editor's own coordinates are
        // turned about its upper left corner, moved to the box's place on the page and then taken
        // to the view.
        transform *= p_view->pageToViewTransform(page(), true);
        m_editor->setSizePt(size);
        m_editor->setTransform(transform);
        m_editor->paint(p_painter);
        // The cursor is placed after the size and transform are set, because the pressed point is
        // in view coordinates and has to be related to the laid out text. Without a mouse press
        // the cursor goes to the start of the box.
        if (opened) {
            if (m_activation == 1)
                m_editor->setCursorFromViewPoint(m_activationPoint);
            else
                m_editor->setCursorFromPoint(QPointF(0, 0));
        }
        return;
    }
    if (!p_view || !p_isCurrentView || !p_painter || !m_textDocument || !documentView()
        || !documentView()->pdfDocument())
        return;
    QPolygonF outline = boxPolygon(VyPDFBasePrivateData::BaseTextDocument::BoxSize, QSizeF(-1, -1));
    if (outline.isEmpty())
        return;
    for (QPointF &corner : outline) {
        // mapPoint takes the page index by pointer, so a fresh copy is passed for each corner.
        int pageIndex = page();
        corner = p_view->mapPoint(corner, PdfUserSpace, WidgetPx, &pageIndex);
    }
    // Repeats the first corner, because drawPolyline does not close the outline by itself.
    outline.append(outline.first());
    const QPen old = p_painter->pen();
    QPen pen(QColor(48, 96, 255));
    pen.setDashPattern({1, 1});
    p_painter->setPen(pen);
    p_painter->drawPolyline(outline);
    p_painter->setPen(old);
}

// ---- Events

bool VyPDFBaseTextEditInteractable::forwards(VyPDFDocumentSingleView *p_view, QEvent *p_event,
                                             bool p_isCurrentView) const
{
    // Common condition for handing an event to the editor: nobody has accepted it yet, this is the
    // current view, and the box is selected with its editor open.
    return p_view && p_event && !p_event->isAccepted() && p_isCurrentView && state() == 1 && m_editor
           && m_editorState == 1;
}

void VyPDFBaseTextEditInteractable::mousePressEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event,
                                                    bool p_isCurrentView)
{
    if (!forwards(p_view, p_event, p_isCurrentView))
        return;
    // The general handling comes first, so a press on a grip starts a drag; the editor receives
    // the press only if it was not accepted there.
    VyPDFInteractable::mousePressEvent(p_view, p_event, p_isCurrentView);
    if (!p_event->isAccepted())
        m_editor->mousePressEvent(p_view, p_event);
}

void VyPDFBaseTextEditInteractable::mouseMoveEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event,
                                                   bool p_isCurrentView)
{
    if (!forwards(p_view, p_event, p_isCurrentView))
        return;
    VyPDFInteractable::mouseMoveEvent(p_view, p_event, p_isCurrentView);
    if (!p_event->isAccepted())
        m_editor->mouseMoveEvent(p_view, p_event);
}

void VyPDFBaseTextEditInteractable::mouseDoubleClickEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event,
                                                          bool p_isCurrentView)
{
    if (forwards(p_view, p_event, p_isCurrentView))
        m_editor->mouseDoubleClickEvent(p_view, p_event);
}

void VyPDFBaseTextEditInteractable::mouseReleaseEvent(VyPDFDocumentSingleView *p_view, QMouseEvent *p_event,
                                                      bool p_isCurrentView)
{
    if (!forwards(p_view, p_event, p_isCurrentView))
        return;
    VyPDFInteractable::mouseReleaseEvent(p_view, p_event, p_isCurrentView);
    // The editor is tested again because the handling just called may have closed it.
    if (p_event->isAccepted() || !m_editor)
        return;
    int pageIndex = -1;
    const QPointF point = p_view->mapPoint(p_event->localPos(), WidgetPx, PdfUserSpace, &pageIndex, true);
    // mapPoint fills in the page that was hit, so the menu is allowed only for a release on the
    // box's own page and inside its bounds. A selection dragged out of the box therefore ends
    // without one.
    const bool allowMenu = pageIndex == page() && boundingRect().contains(point);
    m_editor->mouseReleaseEvent(p_view, p_event, allowMenu);
}

void VyPDFBaseTextEditInteractable::keyPressEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event,
                                                  bool p_isCurrentView)
{
    if (forwards(p_view, p_event, p_isCurrentView))
        m_editor->keyPressEvent(p_view, p_event);
}

void VyPDFBaseTextEditInteractable::tabKeyEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event,
                                                bool p_isCurrentView)
{
    if (!forwards(p_view, p_event, p_isCurrentView))
        return;
    // Key releases arrive here too; they are accepted below without being passed on.
    if (p_event->type() == QEvent::KeyPress)
        m_editor->keyPressEvent(p_view, p_event);
    // Tab never moves the selection while a box is edited.
    p_event->accept();
}

void VyPDFBaseTextEditInteractable::keyReleaseEvent(VyPDFDocumentSingleView *p_view, QKeyEvent *p_event,
                                                    bool p_isCurrentView)
{
    Q_UNUSED(p_event)
    if (p_view && p_isCurrentView && m_editor)
        m_editor->setTransform(m_editor->transform());
}

// ---- Formatting

void VyPDFBaseTextEditInteractable::setTextColor(const QColor &p_color)
{
    // m_updatingCommands is set while updateFormattingCommands shows the cursor's format in the
    // commands. A command that answers by calling this setter is ignored then; otherwise showing a
    // format would also apply it to the text. The other setters follow the same rule.
    if (!m_updatingCommands && m_editor)
        m_editor->setColor(p_color);
}

void VyPDFBaseTextEditInteractable::setTextOpacity(double p_opacity)
{
    // Checks the feature itself, because it goes straight to the cursor and not through a setter
    // of the editor. The second argument tells whether the whole text or the cursor's part is
    // meant.
    if (!m_updatingCommands && m_editor && m_editor->hasFeature(VyPDFTextEditor::FeatureOpacity))
        m_editor->cursor()->setOpacity(p_opacity, m_editor->wholeDocumentMode());
}

void VyPDFBaseTextEditInteractable::setFontSize(double p_size)
{
    if (!m_updatingCommands && m_editor)
        m_editor->setFontSize(p_size);
}

void VyPDFBaseTextEditInteractable::setFontFace(const VyFTFontDBFace *p_face)
{
    if (m_updatingCommands || !m_editor)
        return;
    m_editor->setFontFace(p_face);
    // Shows the format that results, which need not be the one asked for.
    updateFormattingCommands();
}

void VyPDFBaseTextEditInteractable::setTextStyle(int p_style, bool p_on)
{
    if (m_updatingCommands || !m_editor)
        return;
    m_editor->setStyleFlag(p_style, p_on);
    updateFormattingCommands();
}

void VyPDFBaseTextEditInteractable::setAlignment(int p_alignment)
{
    if (m_updatingCommands || !m_editor)
        return;
    m_editor->setAlignment(p_alignment);
    updateFormattingCommands();
}

void VyPDFBaseTextEditInteractable::setVerticalAlignment(VyTextAlignment p_alignment)
{
    if (m_updatingCommands || !m_editor)
        return;
    m_editor->setVerticalAlignment(p_alignment);
    updateFormattingCommands();
}

void VyPDFBaseTextEditInteractable::setLineSpacing(double p_spacing)
{
    if (m_updatingCommands || !m_editor)
        return;
    m_editor->setLineSpacing(p_spacing);
    updateFormattingCommands();
}

void VyPDFBaseTextEditInteractable::setCharacterSpacing(double p_spacing)
{
    if (m_updatingCommands || !m_editor)
        return;
    m_editor->setCharacterSpacing(p_spacing);
    updateFormattingCommands();
}

// Copies the format at the cursor into the commands, so the controls show what the user would be
// changing. It runs after cursor moves and after the setters that call it, with the guard flag set
// throughout.
void VyPDFBaseTextEditInteractable::updateFormattingCommands()
{
    if (!documentView() || !m_editor)
        return;
    VyCommandManager *commands = documentView()->commandManager();
    if (!commands)
        return;
    m_updatingCommands = true;
    const VyTextCharFormat format = m_editor->currentCharFormat();
    const VyTextBlockFormat block = m_editor->currentBlockFormat();
    VyFTFaceHandle *face = format.faceHandle();
    commands->setCommandCustomData(203400, {{QStringLiteral("font"), QVariant::fromValue<qlonglong>(faceNumber(face))},
                                            {QStringLiteral("font_style_different"), m_editor->currentStyleDiffers()}});
    commands->setCommandCustomDataValue(203500, QStringLiteral("size"), format.size());
    // The styles occupy consecutive command numbers, so flag 2 is shown by command 203602.
    // Changing the order of the flags would break this.
    for (int style = 0; style <= 5; ++style)
        commands->setCommandChecked(203600 + style, format.hasFlag(style));
    // Works like two groups of three in which one is checked: a block alignment of 1 checks 203901
    // and clears 203900 and 203902. The vertical alignment belongs to the whole text and is
    // therefore read from the document, not from the block.
    for (int i = 0; i <= 2; ++i) {
        commands->setCommandChecked(203900 + i, block.alignment() == i);
        commands->setCommandChecked(204000 + i, int(m_editor->document()->verticalTextAlignment()) == i);
    }
    commands->setCommandCustomDataValue(204100, QStringLiteral("multiplier"), block.lineSpacing());
    commands->setCommandCustomDataValue(204200, QStringLiteral("offset"), format.characterSpacing());
    commands->setCommandCustomData(203700, {{QStringLiteral("color_possible_types"), 4},
                                            {QStringLiteral("color_type"), 4},
                                            {QStringLiteral("color"), format.rgb()}});
    commands->setCommandCustomDataValue(203800, QStringLiteral("opacity"), format.opacity());
    m_updatingCommands = false;
}

// For settings that change the characters while the box is open, such as the number format.
// Without a placement text the typed content stays as it is.
void VyPDFBaseTextEditInteractable::refreshPlacementText()
{
    if (!m_editor)
        return;
    const QString text = placementText();
    if (!text.isNull())
        m_editor->replaceText(text);
}

// ---- Editor notifications

void VyPDFBaseTextEditInteractable::onTextEditorDelayedContentChanged()
{
    // Brings the text document up to date during editing. The page's objects are not written until
    // commit.
    saveEditorContent();
}

void VyPDFBaseTextEditInteractable::onTextEditorTabStopDistanceChanged(double p_newDistance)
{
    if (!m_textDocument)
        return;
    // Kept as a setting of its own beside the content bytes; openEditor reads it from there and
    // sets it before the content is loaded.
    m_textDocument->setTabStopDistance(p_newDistance);
    markDocumentModified();
}

void VyPDFBaseTextEditInteractable::onTextEditorVerticalTextAligmentChanged(VyTextAlignment p_newAlign)
{
    if (!m_textDocument)
        return;
    m_textDocument->setVerticalAlignment(int(p_newAlign));
    markDocumentModified();
}

void VyPDFBaseTextEditInteractable::onTextEditorSizeChanged(QSizeF)
{
    markDocumentModified();
}

void VyPDFBaseTextEditInteractable::onTextEditorOccupiedSizeChanged(QSizeF)
{
    // The occupied size follows the text (laid out when the editor opens):
    // no change of its own.
}

void VyPDFBaseTextEditInteractable::onTextEditorCursorChanged(int, int, int, int)
{
    updateFormattingCommands();
}

void VyPDFBaseTextEditInteractable::onRequestAddContextMenuOptionsExtraActions(QMenu *p_optionsMenu)
{
    VyPDFDocumentPrivateData::TextDocument *wide = documentWide(m_textDocument);
    // Hiding on the first page makes sense for a text that spans the document, so the box of a
    // single page gets no such entry.
    if (!wide || !p_optionsMenu)
        return;
    QAction *hide = p_optionsMenu->addAction(tr("Hide on title page (Page 1)"));
    hide->setCheckable(true);
    hide->setChecked(wide->hideOnTitlePage);
    connect(hide, &QAction::toggled, this, [this](bool p_on) {
        // The text is looked up again when the entry is toggled and not captured, because a
        // deletion sets m_textDocument to null. The flag is read by writeToPage.
        if (VyPDFDocumentPrivateData::TextDocument *text = documentWide(m_textDocument))
            text->hideOnTitlePage = p_on;
    });
}

// ---- Grips and decorations of the boxes

QPolygonF VyPDFBaseTextEditInteractable::frameHandlePoints(int p_sizeChoice, const QSizeF &p_size) const
{
    const QPolygonF box = boxPolygon(p_sizeChoice, p_size);
    // A page that is not loaded gives no points, and the empty result tells the caller to create
    // no handles.
    if (box.size() < 4)
        return QPolygonF();
    const QPointF p0 = box.at(0), p1 = box.at(1), p3 = box.at(3);
    // The frame is described by its upper left corner, the vectors along the top and down the left
    // side, and the lengths of both, so it also works for a turned box.
    return buildFrameHandlePolygon(p0, p3 - p0, p1 - p0, QLineF(p0, p3).length(), QLineF(p0, p1).length());
}

// Moves existing handles in place and keeps their numbers, cursors and flags. The shorter of the
// two lists sets the limit, so an empty polygon moves nothing.
void VyPDFBaseTextEditInteractable::placeHandles(const QPolygonF &p_points)
{
    QList<VyPDFInteractableHandle> &list = handles();
    for (int i = 0; i < list.size() && i < p_points.size(); ++i)
        list[i].position = p_points.at(i);
}

void VyPDFBaseTextEditInteractable::setRotatedFrameHandles(const QPolygonF &p_outline)
{
    // The table is indexed by handle number: 0 moves, 2 resizes and 5 rotates, the same numbers
    // that dragRotatedFrame tests. Entries marked false stay hidden and cannot be grabbed.
    static const struct
    {
        const char *cursor;
        bool shown;
    } grips[8] = {{"interactMove", true}, {nullptr, false}, {"interactResize", true}, {nullptr, false},
                  {nullptr, false},       {"rotate", true}, {nullptr, false},         {"interactMove", false}};
    if (p_outline.size() != 8)
        return;
    QList<VyPDFInteractableHandle> &list = handles();
    // The handles are created once and only moved afterwards, so a running drag keeps its handle.
    if (list.size() != 8) {
        list.clear();
        for (int i = 0; i < 8; ++i) {
            const VyCursorSpec cursor = grips[i].cursor ? VyCursorSpec(QString::fromLatin1(grips[i].cursor))
                                                        : VyCursorSpec(Qt::ArrowCursor);
            const int connection = i == 0 ? 2 : (i == 7 ? 1 : 3);
            list.append(VyPDFInteractableHandle(p_outline.at(i), cursor, i, true, connection, i == 5 ? 10 : 8, 10,
                                                grips[i].shown, grips[i].shown, false));
        }
    }
    placeHandles(p_outline);
    // New handles take the visibility from the table, so the editing state has to be applied to
    // the resize grip again.
    updateResizeGrip();
}

void VyPDFBaseTextEditInteractable::updateResizeGrip()
{
    // The resize grip is off while the text is edited.
    QList<VyPDFInteractableHandle> &list = handles();
    if (list.size() == 8)
        list[2].visible = list[2].hitTestable = m_editorState != 1;
}

bool VyPDFBaseTextEditInteractable::paintsDecorations(VyPDFDocumentSingleView *p_view, QPainter *p_painter,
                                                      bool p_isCurrentView) const
{
    // Decorations belong to the selected box in the current view. The editor is not required, so
    // they are drawn even in the paint that opens it.
    return p_view && p_painter && p_isCurrentView && state() == 1 && m_textDocument && documentView()
           && documentView()->pdfDocument();
}

QPointF VyPDFBaseTextEditInteractable::mapOnPage(VyPDFDocumentSingleView *p_view, const QPointF &p_point, int p_from,
                                                 int p_to) const
{
    // A local copy, because mapPoint may write to the index it is given.
    int pageIndex = page();
    return p_view->mapPoint(p_point, VyPDFViewSpace(p_from), VyPDFViewSpace(p_to), &pageIndex);
}

void VyPDFBaseTextEditInteractable::paintLabelTab(VyPDFDocumentSingleView *p_view, QPainter *p_painter,
                                                  const QPointF &p_topLeft, const QPointF &p_topRight,
                                                  const QPointF &p_bottomLeft, const QString &p_label) const
{
    const QPointF t = mapOnPage(p_view, p_topLeft, PdfUserSpace, UnrotatedPagePt);
    const QPointF r = mapOnPage(p_view, p_topRight, PdfUserSpace, UnrotatedPagePt);
    const QPointF l = mapOnPage(p_view, p_bottomLeft, PdfUserSpace, UnrotatedPagePt);
    const double along = QLineF(t, r).length();
    const double down = QLineF(t, l).length();
    // Both lengths are divisors below; a collapsed box gets no tab.
    if (along <= 0 || down <= 0)
        return;
    const QPointF u = (r - t) / along;
    const QPointF v = (l - t) / down;
    // The tab is 70 points long and 15 high and stands on the top edge at its start. With t (100,
    // 200), u (1, 0) and v (0, 1) the corners are (100, 185), (100, 200), (170, 200) and (170,
    // 185).
    const QPolygonF points({t - 15 * v, t, t + 70 * u, t - 15 * v + 70 * u});
    QPolygonF widget;
    for (const QPointF &point : points)
        widget << mapOnPage(p_view, point, UnrotatedPagePt, WidgetPx);
    // The tab's corners in the order of a rectangle: top-left, bottom-left,
    // bottom-right, top-right.
    const QPolygonF quad({widget.at(0), widget.at(1), widget.at(2), widget.at(3)});
    QPolygonF closed = quad;
    closed << quad.first();
    const QPen oldPen = p_painter->pen();
    const QTransform oldTransform = p_painter->transform();
    p_painter->setPen(Qt::NoPen);
    p_painter->setBrush(QColor(48, 96, 255).lighter(150));
    p_painter->drawPolygon(closed);
    p_painter->setBrush(Qt::NoBrush);
    const QRectF label(0, 0, 70, 15);
    QTransform toWidget;
    // Finds the transform that lays an upright 70 by 15 rectangle onto the mapped tab, so the
    // label turns and scales with the page. The corners of both must be listed in the same order,
    // or the text would come out mirrored or twisted. If no transform exists, the tab stays
    // without text.
    if (QTransform::quadToQuad(QPolygonF({label.topLeft(), label.bottomLeft(), label.bottomRight(), label.topRight()}),
                               quad, toWidget)) {
        p_painter->setTransform(toWidget, true);
        p_painter->setPen(Qt::white);
        p_painter->drawText(label, Qt::AlignCenter | Qt::TextSingleLine, p_label);
    }
    p_painter->setTransform(oldTransform);
    p_painter->setPen(oldPen);
}

void VyPDFBaseTextEditInteractable::paintEdgeGuide(VyPDFDocumentSingleView *p_view, QPainter *p_painter, int p_grip,
                                                   bool p_vertical, double p_edge)
{
    if (p_grip < 0 || p_grip >= handles().size())
        return;
    const QPointF from = mapOnPage(p_view, handles().at(p_grip).position, PdfUserSpace, UnrotatedPageNorm);
    // The line stays parallel to a page side because one coordinate is kept: a grip at (0.3, 0.05)
    // with the vertical edge 0.0 gives a line to (0.3, 0.0).
    const QPointF to = p_vertical ? QPointF(from.x(), p_edge) : QPointF(p_edge, from.y());
    paintGuide(p_view, p_painter, from, UnrotatedPageNorm, to, UnrotatedPageNorm);
}

void VyPDFBaseTextEditInteractable::paintGuide(VyPDFDocumentSingleView *p_view, QPainter *p_painter,
                                               const QPointF &p_from, int p_fromSpace, const QPointF &p_to,
                                               int p_toSpace) const
{
    const QPen old = p_painter->pen();
    p_painter->setPen(QPen(QColor(48, 96, 255), 1, Qt::DashLine));
    // Each end is mapped from its own space, so a guide can join points that are known in
    // different coordinates.
    p_painter->drawLine(mapOnPage(p_view, p_from, p_fromSpace, WidgetPx), mapOnPage(p_view, p_to, p_toSpace, WidgetPx));
    p_painter->setPen(old);
}

// Works out a new frame for a turned box from the pointer and moves the handles to it; the text
// document is not changed here. The box is turned upright, altered as a plain rectangle and turned
// back. Coordinates are those of the page, with y growing upwards, so the top() of a QRectF is the
// lower edge of the box.
void VyPDFBaseTextEditInteractable::dragRotatedFrame(int p_handleId, const QPointF &p_pointer,
                                                     Qt::KeyboardModifiers p_modifiers, const QPointF *p_pivot)
{
    // Same rule as in updateResizeGrip: the size is fixed while the text is edited.
    if (p_handleId == 2 && m_editorState == 1)
        return;
    if (p_handleId != 0 && p_handleId != 2 && p_handleId != 5)
        return;
    const QPolygonF box = boxPolygon(VyPDFBasePrivateData::BaseTextDocument::BoxSize, QSizeF());
    if (box.size() < 4 || handles().size() != 8)
        return;
    const QPointF p0 = box.at(0), p1 = box.at(1), p3 = box.at(3);
    const QPointF centre = (box.at(0) + box.at(1) + box.at(2) + box.at(3)) / 4.0;
    const double height = QLineF(p0, p1).length();
    // Width divided by height, the ratio kept with Ctrl. A box without height uses 1, which avoids
    // dividing by zero.
    double k = height > 0 ? QLineF(p0, p3).length() / height : 1.0;
    const double theta = qRadiansToDegrees(qAtan2(p3.y() - p0.y(), p3.x() - p0.x()));
    QPolygonF unturned;
    for (int i = 0; i < 4; ++i)
        unturned << turned(box.at(i), -theta);
    QRectF r = unturned.boundingRect();

    if (p_handleId == 5) {
        double angle = qRadiansToDegrees(qAtan2(p_pointer.y() - centre.y(), p_pointer.x() - centre.x()));
        // Shift snaps to steps of 22.5 degrees. At 50 degrees, 230 / 22.5 rounds to 10, and 10 *
        // 22.5 - 180 gives 45.
        if (p_modifiers & Qt::ShiftModifier)
            angle = qRound((angle + 180.0) / 22.5) * 22.5 - 180.0;
        // A pointer straight above the centre is at 90 degrees and has to mean an upright box, so
        // 90 is taken off; the snapped 45 from above becomes a turn of -45.
        angle -= 90.0;
        r = r.normalized();
        const double a = qDegreesToRadians(angle);
        // The upper left corner follows from the centre, half the width to the left and half the
        // height up, turned by the new angle. The centre therefore stays where it is.
        const QPointF origin = centre + turned(QPointF(-r.width() / 2, r.height() / 2), angle);
        // The two directions are the text's line and its downward side. At angle 0 they are (1, 0)
        // and (0, -1), which is down the page.
        setRotatedFrameHandles(buildRotatedFrameOutline(origin, QPointF(qCos(a), qSin(a)), QPointF(qSin(a), -qCos(a)),
                                                        r.width(), r.height()));
        return;
    }
    if (p_handleId == 0) {
        const QPointF q = turned(p_pointer, -theta);
        r.moveTopLeft(QPointF(q.x(), q.y() - r.height())); // smaller x, larger y at the pointer
    } else {
        QPointF q = turned(p_pointer, -theta);
        // The fixed point of the resize is the upper left corner as the handles show it, brought
        // to the same upright coordinates as the pointer.
        const QPointF o = turned(handles().at(0).position, -theta);
        const bool shift = p_modifiers & Qt::ShiftModifier;
        const bool ctrl = p_modifiers & Qt::ControlModifier;
        // Shift alone makes the box square. With Ctrl held as well, the ratio of the box wins.
        if (shift && !ctrl)
            k = 1.0;
        // The smaller of the two distances is kept and the other follows from it. With k 2, dx 100
        // and dy -40, x becomes 40 * 2 = 80 from the corner; with dx 30 and dy -40, y becomes 30 /
        // 2 = 15 below it.
        if (shift || ctrl) {
            const double dx = q.x() - o.x();
            const double dy = q.y() - o.y();
            if (qAbs(dx) > qAbs(dy))
                q.setX(o.x() + sign(dx) * qAbs(dy) * k);
            else if (qAbs(dx) < qAbs(dy))
                q.setY(o.y() + sign(dy) * qAbs(dx) / k);
        }
        // Applied after the ratio, so the minimum has the last word. It also keeps the pointer
        // right of and below the fixed corner, so the box cannot be turned inside out.
        q.setX(qMax(q.x(), o.x() + MinimumSize));
        q.setY(qMin(q.y(), o.y() - MinimumSize));
        // The pointer lies below the corner, which gives the rectangle a negative height until it
        // is normalized.
        r = QRectF(o, q).normalized();
        // The watermark keeps the centre it had when the drag began.
        if (p_pivot)
            r.moveCenter(turned(*p_pivot, -theta));
    }
    r = r.normalized();
    // Smaller x and larger y, smaller x and smaller y, larger x and smaller
    // y, larger x and larger y: turned back into the page.
    const QPointF q0 = turned(QPointF(r.left(), r.bottom()), theta);
    const QPointF q1 = turned(QPointF(r.left(), r.top()), theta);
    const QPointF q3 = turned(QPointF(r.right(), r.bottom()), theta);
    // The same description by corner, side vectors and lengths as in frameHandlePoints, here taken
    // from the altered rectangle.
    setRotatedFrameHandles(
            buildRotatedFrameOutline(q0, q3 - q0, q1 - q0, QLineF(q0, q3).length(), QLineF(q0, q1).length()));
}
