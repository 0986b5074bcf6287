/*
 * Wraps one engine page from loading to closing: it measures the page, makes its text on first
 * use, edits or blackens that text and records the page for drawing. Text edits map characters to
 * codes inside the engine's text objects and cut those codes; blackening and conversion then
 * regenerate the content and drop the page text, whose character indices no longer fit. Drawing
 * records a display list under the engine lock and rasterises it after the lock is released.
 * Closing clears both the handle and the document pointer, so the drawing path asks isLoaded()
 * again once it holds the lock.
 */
#include "VyPDFPage.h"

#include <fpdf_formfill.h>

#include "VyPDFCancelToken.h"
#include "VyPDFDisplayList.h"
#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPageText.h"
#include "VyPDFPagePrivateData.h"
#include "VyPDFTextBoxRedactionInterface.h"
#include "VyPDFTextFragWriterInterface.h"
#include "VyPDFTextReconstructionInterface.h"

#include <fpdf_edit.h>
#include <fpdf_formfill.h>
#include <fpdf_text.h>
#include <vypdf_content.h>
#include <vypdf_engine.h>

#include <QHash>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <functional>

VyPDFPage::VyPDFPage(VyPDFDocument *p_document, int p_index, double p_width, double p_height, bool p_create)
    : QObject(nullptr), m_document(p_document), m_index(p_index)
{
    // Loading and measuring need the engine lock only shared (the engine
    // takes the document's own lock); a new page changes the page tree.
    const VyPDFEngineLocker locker(p_create ? VyPDFEngineLocker::Whole : VyPDFEngineLocker::Shared);
    FPDF_DOCUMENT document = m_document ? m_document->handle() : nullptr;
    bool attempted = false;
    if (document && p_index >= 0) {
        if (!p_create) {
            attempted = true;
            m_handle = FPDF_LoadPage(document, p_index);
        } else if (p_width > 0.0 && p_height > 0.0) {
            attempted = true;
            m_handle = FPDFPage_New(document, p_index, p_width, p_height);
        }
    }
    if (m_handle) {
        m_loadState = VyPDFPageLoaded;
        loadGeometry();
        // The page text is made on first use (pageText()).
    } else if (!attempted) {
        // A missing document, a negative index or a new page without a positive size ends here,
        // and the engine's last error is not consulted because no call was made that could have
        // set it.
        m_loadState = VyPDFPageNoAttempt;
    } else {
        m_loadState = FPDF_GetLastError() == FPDF_ERR_PAGE ? VyPDFPagePageError : VyPDFPageEngineRefused;
    }
}

VyPDFPage::~VyPDFPage()
{
    closeEnginePage();
}

// Tells whether dropping the page would lose something: a keeper counts on it, the engine page
// holds changes not yet generated, or its text carries a search highlight. A plain selection does
// not count, since the document can park one and pageText() takes it back. The keep count is asked
// first, so a kept page answers without taking the lock here.
bool VyPDFPage::mustStayLoaded() const
{
    if (isKept())
        return true;
    if (!isLoaded())
        return false;
    VyPDFEngineLocker locker;
    if (VyPDFPage_HasUngeneratedChanges(m_handle))
        return true;
    return m_pageText && m_pageText->hasHighlight();
}

void VyPDFPageKeeper::reset(const QSharedPointer<VyPDFPage> &p_page)
{
    // The keeper holds the page weakly, so a page that is already gone has no count to lower.
    // Resetting to the same page lowers and raises its count once each, which leaves it unchanged.
    if (const QSharedPointer<VyPDFPage> old = m_page.toStrongRef())
        old->m_keepCount.fetch_sub(1, std::memory_order_relaxed);
    m_page = p_page.toWeakRef();
    if (p_page)
        p_page->m_keepCount.fetch_add(1, std::memory_order_relaxed);
}

// Text and private data were made from the engine page, so they go before the handle is closed. A
// second call finds a null handle and closes nothing, which lets the destructor call this after an
// earlier close.
void VyPDFPage::closeEnginePage()
{
    VyPDFEngineLocker locker;
    m_pageText.reset();
    m_privateData.reset();
    if (m_handle) {
        FPDF_ClosePage(m_handle);
        m_handle = nullptr;
    }
    m_document = nullptr;
    m_loadState = VyPDFPageClosed;
}

// Made on first request and kept until the page closes; the pointer belongs to the page, so
// callers must not hold it beyond closeEnginePage().
VyPDFPagePrivateData *VyPDFPage::privateData()
{
    if (!isLoaded())
        return nullptr;
    if (!m_privateData)
        m_privateData = std::make_unique<VyPDFPagePrivateData>(m_handle);
    return m_privateData.get();
}

void VyPDFPage::writePrivateData()
{
    // Private data that was not asked for has not been created, so there is nothing to write and
    // none is made just for this.
    if (isLoaded() && m_privateData)
        m_privateData->writeAll();
}

void VyPDFPage::loadGeometry()
{
    const VyPDFEngineLocker locker(VyPDFEngineLocker::Shared);
    m_widthPt = FPDF_GetPageWidth(m_handle);
    m_heightPt = FPDF_GetPageHeight(m_handle);
    int rotation = 0;
    if (VyPDFPage_GetRotationOut(m_handle, &rotation))
        m_rotation = rotation;
    // This box at the origin stays in use when the engine reports no bounding box.
    m_boundingBox = QRectF(0.0, 0.0, m_widthPt, m_heightPt);
    FS_RECTF box;
    // The engine's top is the larger y, which makes the height negative until normalized() swaps
    // the edges. A box with top 792 and bottom 0 ends up with top() 0 and height 792, so top() is
    // from here on the lower edge in user space.
    if (FPDF_GetPageBoundingBox(m_handle, &box))
        m_boundingBox = QRectF(box.left, box.top, box.right - box.left, box.bottom - box.top).normalized();
    // The size is in points, the box in user space units.
    const double boxWidth = (m_rotation % 2) ? m_boundingBox.height() : m_boundingBox.width();
    // An odd quarter turn swaps the sides, so the page width is then compared with the box height.
    // A page 1224 points wide over a box 612 units wide gives 2.0; an empty box or width falls
    // back to 1.0.
    m_userUnit = boxWidth > 0.0 && m_widthPt > 0.0 ? m_widthPt / boxWidth : 1.0;
}

double VyPDFPage::diagonal() const
{
    return std::sqrt(m_widthPt * m_widthPt + m_heightPt * m_heightPt);
}

void VyPDFPage::setRotation(int p_quarterTurns)
{
    if (!isLoaded())
        return;
    VyPDFEngineLocker locker;
    FPDFPage_SetRotation(m_handle, p_quarterTurns);
    // A quarter turn swaps width and height, and transform() works from these fields, so they are
    // measured again before anyone draws.
    loadGeometry();
    // The document's geometry cache no longer matches this page.
    if (m_document)
        m_document->invalidatePageGeometries();
}

const QColor VyPDFPage::SelectionColor(100, 150, 255, 100);
const QColor VyPDFPage::SearchHighlightColor(255, 180, 80, 200);

QColor VyPDFPage::headlineTagColor(int p_level)
{
    static const QColor colors[6] = {QColor(210, 170, 255), QColor(155, 163, 255), QColor(161, 197, 206),
                                     QColor(129, 196, 135), QColor(205, 255, 112), QColor(239, 239, 88)};
    // A level outside 1 to 6 gives an invalid colour, which paintHeadlineTags() takes as the sign
    // to leave the run unpainted.
    return p_level >= 1 && p_level <= 6 ? colors[p_level - 1] : QColor();
}

// Builds the text on the first call and hands it a selection the document parked for this page
// index. Taking the parked selection needs the new text's character count, with a negative count
// passed as 0. Null is returned only while the page is not loaded, which the callers here check.
VyPDFPageText *VyPDFPage::pageText() const
{
    if (!isLoaded())
        return nullptr;
    if (!m_pageText) {
        m_pageText = std::make_unique<VyPDFPageText>(const_cast<VyPDFPage *>(this));
        if (m_document && m_document->hasParkedTextSelection(m_index))
            m_pageText->setSelectedRanges(
                    m_document->takeParkedTextSelection(m_index, qMax(0, m_pageText->charCount())));
    }
    return m_pageText.get();
}

int VyPDFPage::charCount() const
{
    VyPDFPageText *text = pageText();
    return text ? text->charCount() : 0;
}

bool VyPDFPage::hasText() const
{
    return charCount() > 0;
}

// Works on the existing text only: building it just to clear it would be wasted, and a parked
// selection stays with the document.
void VyPDFPage::clearTextSelection()
{
    if (m_pageText)
        m_pageText->clearSelection();
}

void VyPDFPage::selectAllText()
{
    if (VyPDFPageText *text = pageText())
        text->selectAll();
}

// Only drops the text; the next pageText() builds it from the current content. A parked selection
// goes too, because its character ranges were counted in the old text.
void VyPDFPage::reloadText()
{
    VyPDFEngineLocker locker;
    m_pageText.reset();
    if (m_document)
        m_document->dropParkedTextSelection(m_index);
}

void VyPDFPage::paintTextPolygons(QPainter *p_painter, const QPointF &p_origin, double p_zoom, int p_viewRotation,
                                  const QRectF &p_viewRect, const QList<VyPDFTextSpan> &p_spans,
                                  const QColor &p_color) const
{
    if (!p_painter || !isLoaded() || !m_pageText || p_spans.isEmpty())
        return;
    p_painter->save();
    // The origin is given in the coordinates of the whole view, while the painter starts at the
    // corner of the visible part, so the view rectangle's corner is subtracted.
    const QPointF offset = p_origin - p_viewRect.topLeft();
    // The transform is combined with the painter's own instead of replacing it, and the quads can
    // then be filled in the page's user space.
    p_painter->setTransform(transform(offset, p_zoom, p_viewRotation, false), true);
    // Multiplying keeps dark glyphs dark under the colour, where a normal fill would wash them
    // out.
    p_painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    p_painter->setPen(Qt::NoPen);
    for (const VyPDFTextSpan &span : p_spans) {
        QPainterPath path;
        path.addPolygon(span.quad);
        path.closeSubpath();
        p_painter->fillPath(path, QBrush(p_color));
    }
    p_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    p_painter->restore();
}

void VyPDFPage::paintTextSelection(QPainter *p_painter, const QPointF &p_origin, double p_zoom, int p_viewRotation,
                                   const QRectF &p_viewRect) const
{
    // A selection parked while the page was away comes back with its text.
    VyPDFPageText *text =
            m_pageText || !m_document || !m_document->hasParkedTextSelection(m_index) ? m_pageText.get() : pageText();
    if (text && text->hasSelection())
        paintTextPolygons(p_painter, p_origin, p_zoom, p_viewRotation, p_viewRect, text->selectionSpans(),
                          SelectionColor);
}

void VyPDFPage::paintSearchHighlight(QPainter *p_painter, const QPointF &p_origin, double p_zoom, int p_viewRotation,
                                     const QRectF &p_viewRect) const
{
    // Unlike the selection, a highlight exists only in text already made, so painting does not
    // build the page text for it.
    if (m_pageText && m_pageText->hasHighlight())
        paintTextPolygons(p_painter, p_origin, p_zoom, p_viewRotation, p_viewRect, m_pageText->highlightSpans(),
                          SearchHighlightColor);
}

void VyPDFPage::paintHeadlineTags(QPainter *p_painter, const QPointF &p_origin, double p_zoom, int p_viewRotation,
                                  const QRectF &p_viewRect) const
{
    if (!m_pageText)
        return;
    for (const VyPDFTextTagRun &run : m_pageText->tagRuns()) {
        const QColor color = headlineTagColor(run.level);
        if (color.isValid())
            paintTextPolygons(p_painter, p_origin, p_zoom, p_viewRotation, p_viewRect, run.spans, color);
    }
}

namespace {

// The codes one edit takes out of one text object.
// The codes one edit takes out of one text object.
struct ObjectCut
{
    // Where the object lives; cutCodes() needs it to remove the object from the right place or to
    // insert a clone beside it.
    VYPDF_OBJECTHOLDER holder = nullptr;
    QSet<int> indices;
};

// The runs of p_cut's indices (ascending, first and last included) that
// no other character of the object in p_known separates: kerning entries
// between two taken characters go with them, a character left between
// them stays.
QVector<QPair<int, int>> cutRuns(const QSet<int> &p_cut, const QSet<int> &p_known)
{
    // Sets have no order, so both lists are sorted before the scan. With 2, 3 and 5 taken, a known
    // 4 gives the runs (2, 3) and (5, 5); when no character has index 4, the result is the single
    // run (2, 5).
    QVector<int> taken(p_cut.cbegin(), p_cut.cend());
    std::sort(taken.begin(), taken.end());
    QVector<int> kept;
    for (int k : p_known) {
        if (!p_cut.contains(k))
            kept.append(k);
    }
    std::sort(kept.begin(), kept.end());
    QVector<QPair<int, int>> runs;
    for (int index : taken) {
        // The first search finds the first kept index after the run's end, the second the first
        // kept index at or after the new one. Both land on the same place exactly when no kept
        // character lies between.
        const bool separated = !runs.isEmpty()
                               && std::upper_bound(kept.cbegin(), kept.cend(), runs.last().second)
                                          != std::lower_bound(kept.cbegin(), kept.cend(), index);
        if (runs.isEmpty() || separated)
            runs.append(qMakePair(index, index));
        else
            runs.last().second = index;
    }
    return runs;
}

// Takes codes p_first..p_last (with neighbouring kerning entries) out of a
// text object of p_page in p_holder, keeping the rest where it was drawn:
// the object goes when nothing is left, is shifted, cut, or split in two.
void cutCodes(FPDF_PAGE p_page, FPDF_PAGEOBJECT p_object, VYPDF_OBJECTHOLDER p_holder, int p_first, int p_last)
{
    FPDF_PAGEOBJECT object = p_object;
    int first = p_first;
    int last = p_last;
    // first and last are passed by address, and the branches below work with the values that come
    // back. The cut itself is made there, by the calls with zero flags.
    const int n = VyPDFTextObj_RemoveChars(object, &first, &last, 1, 1, 1);
    const int total = VyPDFTextObj_CountChars(object);
    if (n == 0)
        return;
    if (n >= total) {
        // Once taken off the page the object belongs to this code and has to be destroyed; if the
        // removal fails the page still owns it.
        if (VyPDFPage_RemoveObjectFrom(p_page, p_holder, object))
            FPDFPageObj_Destroy(object);
    } else if (first == 0 && last < total - 1) {
        // The shift comes before the cut because it refers to code last + 1, an index that is only
        // right while the leading codes are still there.
        VyPDFTextObj_ShiftToChar(object, last + 1);
        VyPDFTextObj_RemoveChars(object, &first, &last, 0, 0, 0);
    } else if (first > 0 && last == total - 1) {
        // Nothing follows a cut at the end, so no remaining code moves and no shift is needed.
        VyPDFTextObj_RemoveChars(object, &first, &last, 0, 0, 0);
    } else {
        // The clone is made while the object is still whole. Cutting 3 to 5 out of ten codes
        // leaves 0 to 2 in the object, while the clone is shifted to code 6, loses 0 to 5 and
        // keeps 6 to 9.
        FPDF_PAGEOBJECT clone = VyPDFPageObj_Clone(object);
        int headFirst = first, headLast = total - 1;
        VyPDFTextObj_RemoveChars(object, &headFirst, &headLast, 0, 0, 0);
        if (clone) {
            VyPDFPage_InsertObjectAfter(p_page, p_holder, clone, object, 0);
            VyPDFTextObj_ShiftToChar(clone, last + 1);
            int tailFirst = 0, tailLast = last;
            VyPDFTextObj_RemoveChars(clone, &tailFirst, &tailLast, 0, 0, 0);
        }
    }
}

// Recognises text this program wrote by its content marks. Such text is left out of a cut when
// p_skipOwn is set, because a text document behind it would still hold the old words.
bool isOwnObject(FPDF_PAGEOBJECT p_object)
{
    return VyPDFPageObj_GetMarkByName(p_object, "XXVYPDF_TextFrag")
           || VyPDFPageObj_GetMarkByName(p_object, "XXVYPDF_Sign");
}

} // namespace

// Runs the same search as blackening and throws the boxes away without applying them, so the
// page's content is not altered.
bool VyPDFPage::canBlackenSelection(QString *p_reason)
{
    std::vector<std::unique_ptr<VyPDFTextBoxRedactionInterface>> boxes;
    return findSelectedBoxText(boxes, p_reason);
}

bool VyPDFPage::findSelectedBoxText(std::vector<std::unique_ptr<VyPDFTextBoxRedactionInterface>> &p_boxes,
                                    QString *p_reason)
{
    VyPDFEngineLocker locker;
    p_boxes.clear();
    VyPDFPageText *text = m_pageText.get();
    FPDF_TEXTPAGE tp = text ? text->textPage() : nullptr;
    // Without page text there is no selection to search, so the answer is success with no boxes.
    if (!tp)
        return true;
    auto refuse = [p_reason](const QString &p_text) {
        if (p_reason)
            *p_reason = p_text;
        return false;
    };
    // The text objects of each own box id in page order: the box writer
    // writes one text object per run, in the order of its runs.
    QHash<FPDF_PAGEOBJECT, QPair<int, int>> boxObjects; // object -> (id, its number among the id's)
    // Next free number for each id; a new entry starts at 0, so the three objects of one box get
    // 0, 1 and 2.
    QHash<int, int> objectsOfId;
    QHash<int, int> ordinals; // character index -> its number in its object
    // The scan of the whole page is put off until the first selected character of an own object
    // and then made once; a selection of ordinary text does not pay for it.
    bool counted = false;
    QMap<int, QList<VyPDFTextBoxRedactionInterface::BoxChar>> chars;
    const int count = text->charCount();
    for (const VyPDFCharRange &r : text->selectedRanges()) {
        for (int i = qMax(r.first, 0); i <= r.last && i < count; ++i) {
            FPDF_PAGEOBJECT o = VyPDFText_GetCharTextObject(tp, i);
            // Characters of type 1 are left out here and in the numbering below alike; counting
            // them in one place only would shift the ordinals.
            if (!o || !isOwnObject(o) || VyPDFText_GetCharType(tp, i) == 1)
                continue;
            if (VyPDFPageObj_GetMarkByName(o, "XXVYPDF_Sign"))
                return refuse(tr("The selection holds text of signs placed with this program. Edit or remove them "
                                 "instead; nothing was blackened."));
            if (!counted) {
                counted = true;
                const int objects = FPDFPage_CountObjects(m_handle);
                for (int k = 0; k < objects; ++k) {
                    FPDF_PAGEOBJECT object = FPDFPage_GetObject(m_handle, k);
                    FPDF_PAGEOBJECTMARK mark = FPDFPageObj_GetType(object) == FPDF_PAGEOBJ_TEXT
                                                       ? VyPDFPageObj_GetMarkByName(object, "XXVYPDF_TextFrag")
                                                       : nullptr;
                    int id = 0;
                    if (mark && FPDFPageObjMark_GetParamIntValue(mark, "DocId", &id))
                        boxObjects.insert(object, qMakePair(id, objectsOfId[id]++));
                }
                // Each box character's number among its object's characters.
                QHash<FPDF_PAGEOBJECT, int> seen;
                for (int k = 0; k < count; ++k) {
                    FPDF_PAGEOBJECT object = VyPDFText_GetCharTextObject(tp, k);
                    if (object && boxObjects.contains(object) && VyPDFText_GetCharType(tp, k) != 1)
                        ordinals.insert(k, seen[object]++);
                }
            }
            // The default number -1 marks an object that the scan did not find with a DocId among
            // the page's objects. It is refused like one whose id has no text document.
            const QPair<int, int> place = boxObjects.value(o, qMakePair(0, -1));
            VyPDFPagePrivateData *data = privateData();
            auto *item = data ? dynamic_cast<VyPDFPagePrivateData::TextDocumentsItem *>(
                                 data->item(VyPDFPagePrivateData::TextDocumentsItem::Id))
                              : nullptr;
            if (place.second < 0 || !item || !item->textDocumentById(place.first))
                return refuse(tr("The selection holds text of a header, footer, page number or watermark. Edit it "
                                 "instead; nothing was blackened."));
            // Characters are grouped by box id, each with its object's number in the box, its own
            // number in that object and its Unicode value, which is what find() gets to locate it
            // in the box.
            chars[place.first].append({place.second, ordinals.value(i, -1), unsigned(FPDFText_GetUnicode(tp, i))});
        }
    }
    for (auto it = chars.cbegin(); it != chars.cend(); ++it) {
        std::unique_ptr<VyPDFTextBoxRedactionInterface> box = VyPDFTextBoxRedactionInterface::create();
        auto *item = dynamic_cast<VyPDFPagePrivateData::TextDocumentsItem *>(
                privateData()->item(VyPDFPagePrivateData::TextDocumentsItem::Id));
        // The box is only located here. One failure refuses the whole request, and since apply()
        // is left to blackenSelectedText(), no box has been altered by then.
        if (!box || !box->find(this, item->textDocumentById(it.key()), it.value()))
            return refuse(tr("The selected text of a text box could not be found in the box; nothing was "
                             "blackened."));
        p_boxes.push_back(std::move(box));
    }
    return true;
}

bool VyPDFPage::deleteSelectedText(bool p_skipOwn)
{
    VyPDFEngineLocker locker;
    VyPDFPageText *text = isLoaded() ? pageText() : nullptr;
    return text && deleteTextRanges(text->selectedRanges(), p_skipOwn);
}

// Collects the codes of all ranges first and cuts afterwards, because character indices refer to
// the text as it was made. It neither regenerates the content nor reloads the text;
// blackenSelectedText() and convertSelectedTextToEdits() do both after their other changes.
bool VyPDFPage::deleteTextRanges(const QList<VyPDFCharRange> &p_ranges, bool p_skipOwn)
{
    VyPDFEngineLocker locker;
    VyPDFPageText *text = isLoaded() ? pageText() : nullptr;
    FPDF_TEXTPAGE tp = text ? text->textPage() : nullptr;
    if (!tp)
        return false;
    QMap<FPDF_PAGEOBJECT, ObjectCut> cuts;
    // Records one code for cutting. Indices go into a set, so overlapping ranges or repeated
    // glyphs that name the same code twice still cut it once.
    auto note = [&](FPDF_PAGEOBJECT p_object, VYPDF_OBJECTHOLDER p_holder, int p_index) {
        if (!p_object || !p_holder || p_index < 0 || (p_skipOwn && isOwnObject(p_object)))
            return;
        ObjectCut &cut = cuts[p_object];
        cut.holder = p_holder;
        cut.indices.insert(p_index);
    };
    // Calls p_call with each code index character p_index stands for: its
    // own and those of the glyphs drawn again over it.
    auto codesOf = [tp](int p_index, const std::function<void(FPDF_PAGEOBJECT, VYPDF_OBJECTHOLDER, int)> &p_call) {
        p_call(VyPDFText_GetCharTextObject(tp, p_index), VyPDFText_GetCharObjectHolder(tp, p_index),
               VyPDFText_GetCharIndexInObject(tp, p_index));
        // A glyph drawn several times in one place is a single character in the page text. Without
        // its repeats the cut would leave the other drawings visible.
        for (int k = 0; k < VyPDFText_CountCharRepeats(tp, p_index); ++k) {
            FPDF_PAGEOBJECT o = nullptr;
            VYPDF_OBJECTHOLDER h = nullptr;
            int index = -1;
            if (VyPDFText_GetCharRepeat(tp, p_index, k, &o, &h, &index))
                p_call(o, h, index);
        }
    };
    const int count = text->charCount();
    for (const VyPDFCharRange &r : p_ranges) {
        // Ranges include their last character, and both ends are clamped to the text, so a range
        // that is too long is harmless.
        for (int i = qMax(r.first, 0); i <= r.last && i < count; ++i)
            codesOf(i, note);
    }
    // Nothing to cut counts as success, for instance when p_skipOwn filtered out all of the
    // selection.
    if (cuts.isEmpty())
        return true;
    // A form XObject drawn elsewhere too (another page, form, appearance or
    // use on this page) is cut in a copy of this use's own, so that its
    // other users keep their text.
    QSet<VYPDF_OBJECTHOLDER> holders;
    for (const ObjectCut &cut : qAsConst(cuts))
        holders.insert(cut.holder);
    // All holders are settled before the first code is cut, so a refusal here returns with the
    // text still in place.
    for (VYPDF_OBJECTHOLDER holder : qAsConst(holders)) {
        if (VyPDFPage_OwnFormHolder(m_handle, holder) < 0)
            return false;
    }
    // Every character of the objects cut, so that one left between taken
    // characters of an object stays.
    QHash<FPDF_PAGEOBJECT, QSet<int>> known;
    // A second pass over the whole page is needed, since only now is it known which objects are
    // cut. It also covers unselected characters, which cutRuns() must see to keep them.
    for (int i = 0; i < count; ++i) {
        codesOf(i, [&](FPDF_PAGEOBJECT p_object, VYPDF_OBJECTHOLDER, int p_index) {
            if (p_object && p_index >= 0 && cuts.contains(p_object))
                known[p_object].insert(p_index);
        });
    }
    for (auto it = cuts.cbegin(); it != cuts.cend(); ++it) {
        const QVector<QPair<int, int>> runs = cutRuns(it->indices, known.value(it.key()));
        // From the object's end, so that the codes before a run keep their
        // indices; a run in the middle leaves its head in the object.
        for (int r = runs.size() - 1; r >= 0; --r)
            cutCodes(m_handle, it.key(), it->holder, runs.at(r).first, runs.at(r).second);
    }
    return true;
}

// Removes the selected characters and draws black quads where they stood. Text of the program's
// own boxes is changed through the boxes rather than cut from their objects. An empty selection is
// a success that changes nothing.
bool VyPDFPage::blackenSelectedText(QString *p_reason)
{
    if (!isLoaded() || !pageText())
        return false;
    VyPDFEngineLocker locker;
    VyPDFPageText *text = pageText();
    if (!text->hasSelection())
        return true;
    std::vector<std::unique_ptr<VyPDFTextBoxRedactionInterface>> boxes;
    // Searched before anything is altered, so a refusal leaves the page as it was, with the
    // explanation in p_reason.
    if (!findSelectedBoxText(boxes, p_reason))
        return false;
    // The quads are taken before the characters leave.
    const QList<VyPDFTextSpan> spans = text->selectionSpans();
    // Own objects are skipped here because the boxes found above rewrite their text in the loop
    // that follows.
    if (!deleteSelectedText(true))
        return false;
    for (const auto &box : boxes)
        box->apply();
    for (const VyPDFTextSpan &span : spans) {
        // The path below reads four corner points, so a span with fewer is passed over.
        if (span.quad.size() < 4)
            continue;
        FPDF_PAGEOBJECT path = FPDFPageObj_CreateNewPath(float(span.quad.at(0).x()), float(span.quad.at(0).y()));
        for (int k = 1; k < 4; ++k)
            FPDFPath_LineTo(path, float(span.quad.at(k).x()), float(span.quad.at(k).y()));
        FPDFPath_Close(path);
        FPDFPageObj_SetFillColor(path, 0, 0, 0, 255);
        // Filled without a stroke, so the black area ends exactly at the quad's edges.
        FPDFPath_SetDrawMode(path, FPDF_FILLMODE_WINDING, 0);
        FPDFPage_InsertObject(m_handle, path, 0);
    }
    // Object changes reach the page's content stream only through this call, so it follows the
    // last insertion. The old text is dropped afterwards because it still describes the removed
    // characters.
    FPDFPage_GenerateContent(m_handle, 1);
    clearTextSelection();
    reloadText();
    return isLoaded();
}

// Replaces selected text with editable text boxes, or with p_analysisOnly just reports what would
// happen. The code is 1 when generation succeeded without issues and 2 otherwise; without a
// selection or a generator the report keeps its defaults.
VyTextEditsGenerationReport VyPDFPage::convertSelectedTextToEdits(bool p_analysisOnly)
{
    VyTextEditsGenerationReport report;
    if (!isLoaded() || !pageText() || !pageText()->hasSelection())
        return report;
    VyPDFEngineLocker locker;
    VyPDFTextReconstructionInterface::Ranges ranges;
    for (const VyPDFCharRange &r : pageText()->selectedRanges())
        ranges.append({r.first, r.last});
    std::unique_ptr<VyPDFTextReconstructionInterface> generator =
            VyPDFTextReconstructionInterface::create(this, ranges);
    if (!generator)
        return report;
    const bool generated = generator->generate();
    report.issues = generator->issues();
    report.code = generated && report.issues.isEmpty() ? 1 : 2;
    report.substitutedFonts = generator->substitutedFonts();
    // The analysis stops before apply(), the first step that writes boxes to the page, so the
    // report carries issues and substituted fonts but no documents.
    if (p_analysisOnly)
        return report;
    // One step: when a box cannot be written the generator takes its boxes
    // back; when the characters cannot be cut, the boxes go again.
    if (!generator->apply()) {
        report.code = 2;
        return report;
    }
    const QList<VyPDFPagePrivateData::TextDocument *> created = generator->generatedDocuments();
    // Only the characters the boxes hold leave: what was left out (no
    // Unicode value, missing information, no face) stays on the page.
    QList<VyPDFCharRange> taken;
    // Joins neighbouring indices into ranges: 3, 4, 5, 9 become (3, 5) and (9, 9).
    for (int index : generator->takenCharacters()) {
        if (!taken.isEmpty() && taken.last().last + 1 == index)
            taken.last().last = index;
        else
            taken.append(VyPDFCharRange {index, index});
    }
    // The new boxes are own objects, so skipping those keeps this cut to the original text.
    if (!created.isEmpty() && !deleteTextRanges(taken, true)) {
        takeBackTextDocuments(created);
        report.code = 2;
        return report;
    }
    for (VyPDFPagePrivateData::TextDocument *text : created)
        report.documents.append({text, m_index});
    if (!created.isEmpty())
        FPDFPage_GenerateContent(m_handle, 1);
    clearTextSelection();
    reloadText();
    return report;
}

// Undoes boxes already written. The page objects go first, because finding them needs the id, and
// the text document is not touched again once the item has removed it.
void VyPDFPage::takeBackTextDocuments(const QList<VyPDFPagePrivateData::TextDocument *> &p_documents)
{
    VyPDFEngineLocker locker;
    VyPDFPagePrivateData *data = privateData();
    auto *item = data ? dynamic_cast<VyPDFPagePrivateData::TextDocumentsItem *>(
                         data->item(VyPDFPagePrivateData::TextDocumentsItem::Id))
                      : nullptr;
    std::unique_ptr<VyPDFTextFragWriterInterface> writer = VyPDFTextFragWriterInterface::create();
    for (VyPDFPagePrivateData::TextDocument *text : p_documents) {
        if (writer)
            writer->removeTextObjects(this, text->id());
        if (item)
            item->removeTextDocument(text);
    }
}

// Rounds up, so a partly covered pixel column or row is kept. At zoom 1.1, 100 points come to
// slightly more than 110 in double precision; the detour through float gives 110 pixels instead of
// 111.
QSize VyPDFPage::fullPixelSize(double p_widthPt, double p_heightPt, double p_zoom, int p_viewRotation)
{
    // Each product is rounded to single precision first, so a size that is
    // an integer up to float noise does not gain a pixel.
    const double width = std::ceil(double(float(p_zoom * p_widthPt)));
    const double height = std::ceil(double(float(p_zoom * p_heightPt)));
    // Converting a double beyond the int range is undefined, so huge sizes are capped before the
    // cast.
    const int w = width > INT_MAX ? INT_MAX : int(width);
    const int h = height > INT_MAX ? INT_MAX : int(height);
    // An odd quarter turn of the view swaps width and height; other values leave them as they are.
    if (p_viewRotation == 1 || p_viewRotation == 3)
        return QSize(h, w);
    return QSize(w, h);
}

QImage VyPDFPage::render(double p_zoom, int p_viewRotation, const QRectF *p_clip, bool p_annotations, bool p_printing,
                         bool p_grayscale, FPDF_FORMHANDLE p_form, const VyPDFCancelToken *p_cancel) const
{
    return renderImage(p_zoom, p_viewRotation, p_clip, p_annotations, p_printing, p_grayscale, p_form, false, p_cancel);
}

// For callers that must draw while a modal loop blocks rendering; it takes no cancel token, so the
// drawing runs to its end.
QImage VyPDFPage::renderIgnoringBlock(double p_zoom, int p_viewRotation, const QRectF *p_clip, bool p_annotations,
                                      bool p_printing, bool p_grayscale, FPDF_FORMHANDLE p_form) const
{
    return renderImage(p_zoom, p_viewRotation, p_clip, p_annotations, p_printing, p_grayscale, p_form, true, nullptr);
}

QSharedPointer<VyPDFDisplayList> VyPDFPage::displayList(bool p_annotations, bool p_printing, FPDF_FORMHANDLE p_form,
                                                        const VyPDFCancelToken *p_cancel) const
{
    return recordDisplayList(p_annotations, p_printing, p_form, false, p_cancel);
}

QSharedPointer<VyPDFDisplayList> VyPDFPage::displayListIgnoringBlock(bool p_annotations, bool p_printing,
                                                                     FPDF_FORMHANDLE p_form) const
{
    return recordDisplayList(p_annotations, p_printing, p_form, true, nullptr);
}

QSharedPointer<VyPDFDisplayList> VyPDFPage::recordDisplayList(bool p_annotations, bool p_printing,
                                                              FPDF_FORMHANDLE p_form, bool p_ignoreBlock,
                                                              const VyPDFCancelToken *p_cancel) const
{
    VyPDFLibrary *library = VyPDFLibrary::instance();
    // Without a form environment the page is recorded with the engine lock
    // shared, beside recordings of other pages and documents on other
    // threads; the form layer reaches the environment, which needs it whole.
    const VyPDFEngineLocker locker(p_form ? VyPDFEngineLocker::Whole : VyPDFEngineLocker::Shared);
    // Checked under the lock: a modal loop may have started, or the
    // document may have closed the page, meanwhile.
    if ((!p_ignoreBlock && library->isRenderingBlocked()) || !isLoaded())
        return {};
    int flags = p_annotations ? FPDF_ANNOT : 0;
    // With a form handle the form layer draws the fields (FPDF_FFLDraw);
    // without one the engine's annotation pass does: always when printing,
    // with the other annotations otherwise.
    if (!p_form && (p_printing || p_annotations))
        flags |= VYPDF_RENDER_FORM_FIELDS;
    if (p_printing)
        flags |= FPDF_PRINTING;
    // The scope lasts to the end of the method, so the token covers the recording of the page and
    // of the form layer.
    const VyPDFCancelToken::Scope cancelScope(p_cancel);
    VYPDF_DISPLAYLIST list = VyPDFPage_RecordDisplayList(m_handle, flags);
    if (!list)
        return {};
    // The form layer over the page, recorded with it.
    if (p_form && !VyPDFDisplayList_AddFormLayer(list, p_form, m_handle, flags)) {
        // No object owns the list yet, so a failed form layer has to release it here; a page
        // without its fields is not returned.
        VyPDFDisplayList_Release(list);
        return {};
    }
    // The page size goes along with the list, so drawing it later does not have to ask the page.
    return QSharedPointer<VyPDFDisplayList>::create(list, m_widthPt, m_heightPt);
}

QImage VyPDFPage::renderImage(double p_zoom, int p_viewRotation, const QRectF *p_clip, bool p_annotations,
                              bool p_printing, bool p_grayscale, FPDF_FORMHANDLE p_form, bool p_ignoreBlock,
                              const VyPDFCancelToken *p_cancel) const
{
    // Written as a negated comparison so that NaN is refused along with zero and negative zooms;
    // isfinite() then refuses infinity.
    if (!isLoaded() || !(p_zoom > 0.0) || !std::isfinite(p_zoom))
        return QImage();
    const QSharedPointer<VyPDFDisplayList> list =
            recordDisplayList(p_annotations, p_printing, p_form, p_ignoreBlock, p_cancel);
    if (!list)
        return QImage();
    // Drawn without the engine lock: other renders and edits go on
    // meanwhile, and the list shows the revision it recorded.
    VyPDFDisplayList::Skipped skipped;
    const QImage image = list->render(p_zoom, p_viewRotation, p_clip, p_grayscale, p_cancel, 0, &skipped);
    if (image.isNull())
        return QImage();
    reportSkippedImages(skipped.count, skipped.largest);
    return image;
}

// Takes the lock again after the unlocked drawing, since the page may have been closed in between
// and its document pointer cleared. Slots connected directly run while this lock is held.
void VyPDFPage::reportSkippedImages(int p_count, quint64 p_largestPixels) const
{
    if (p_count <= 0)
        return;
    VyPDFEngineLocker locker;
    if (isLoaded() && m_document)
        emit m_document->sImagesSkipped(m_index, p_count, p_largestPixels);
}

// Maps user space to view pixels. Each call is applied to a point before the ones written above
// it, so the steps read from the bottom up. For an unrotated 612 x 792 page at zoom 2 and origin
// 0, the point (0, 792) is centred to (-306, 396), scaled to (-612, -792) and moved to (0, 0), the
// top left corner.
QTransform VyPDFPage::transform(const QPointF &p_origin, double p_zoom, int p_viewRotation, bool p_flipY) const
{
    QTransform t;
    t.translate(p_origin.x(), p_origin.y());
    // The page is turned around its centre, so this moves the centre to the middle of the turned
    // page, whose sides are swapped for an odd quarter turn.
    if (p_viewRotation == 1 || p_viewRotation == 3)
        t.translate(p_zoom * m_heightPt / 2.0, p_zoom * m_widthPt / 2.0);
    else
        t.translate(p_zoom * m_widthPt / 2.0, p_zoom * m_heightPt / 2.0);
    t.rotate(p_viewRotation * 90.0);
    // User space has y running up and the painter has it running down, hence the negative vertical
    // scale.
    t.scale(p_zoom, -p_zoom);
    t.translate(-m_widthPt / 2.0, -m_heightPt / 2.0);
    t.scale(m_userUnit, m_userUnit);
    const QRectF &box = m_boundingBox;
    if (m_rotation != 0) {
        // Turns the box around its centre by the page's own rotation. With a 612 x 792 box and
        // rotation 1 the corner (0, 0) lands on (0, 612), the top left of the 792 x 612 page.
        const bool quarter = m_rotation == 1 || m_rotation == 3;
        const double a = quarter ? box.height() : box.width();
        const double b = quarter ? box.width() : box.height();
        t.translate(a / 2.0, b / 2.0);
        t.rotate(-90.0 * m_rotation);
        t.translate(-box.width() / 2.0, -box.height() / 2.0);
    }
    // For input whose y runs down from the upper edge of the box: with a box 792 high, y 0 becomes
    // 792 and y 792 becomes 0.
    if (p_flipY) {
        t.scale(1.0, -1.0);
        t.translate(0.0, -box.height());
    }
    // Applied first: a box need not start at the origin, and the steps above expect its lower left
    // corner at (0, 0).
    t.translate(-box.left(), -box.top());
    return t;
}
