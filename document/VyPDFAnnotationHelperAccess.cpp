// Reading, changing and removing annotations: entries as Qt values, note
// icons and colours, appearances, pop-ups and related annotations; the
// byte entries of the editor's own data dictionaries.
#include "VyPDFAnnotationHelper.h"

#include "VyPDFAnnotationText.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFLibrary.h"

#include <QStringList>

#include <limits>

namespace {

// Note icons by index.
const char *const IconNames[] = {"Check",        "Circle", "Comment",      "Cross",      "CrossHairs", "Help",
                                 "Insert",       "Key",    "NewParagraph", "Note",       "Paragraph",  "RightArrow",
                                 "RightPointer", "Star",   "UpArrow",      "UpLeftArrow"};
// Has to equal the number of entries in IconNames, because it bounds both the search by name and
// the range check on an index.
const int IconCount = 16;
// Position of "Note" in the table, counted from 0. It is the fallback for unknown names, indexes
// out of range and null annotations, so it must change when an entry is inserted before "Note".
const int NoteIcon = 9;

using TextSetter = FPDF_BOOL (*)(VYPDF_ANNOTDICT, const void *, unsigned long);
using TextGetter = unsigned long (*)(VYPDF_ANNOTDICT, void *, unsigned long);

// Common path of the text writers. A null annotation gives false before any engine call; otherwise
// the result is whatever the setter reports.
bool setText(TextSetter p_setter, VYPDF_ANNOTDICT p_annotation, const QString &p_text)
{
    if (!p_annotation)
        return false;
    // The conversion runs before the lock is taken, so the engine is held only for the setter
    // itself.
    const QByteArray bytes = vyUtf16le(p_text);
    VyPDFEngineLocker locker;
    // The length counts bytes, not characters.
    return p_setter(p_annotation, bytes.constData(), (unsigned long)bytes.size());
}

// Turns the date into a PDF date string and then writes it like any other text, so the null check
// and the locking are those of setText.
bool setDate(TextSetter p_setter, VYPDF_ANNOTDICT p_annotation, const QDateTime &p_date)
{
    const QString text = dateTimeToPdfDateString(p_date, true);
    return setText(p_setter, p_annotation, text);
}

// Counterpart of setText: the lambda binds the annotation, so vyReadAnnotText only has to supply a
// buffer and its length. A null annotation reads as a null QString.
QString readText(TextGetter p_getter, VYPDF_ANNOTDICT p_annotation)
{
    if (!p_annotation)
        return QString();
    return vyReadAnnotText(
            [&](void *p_buffer, unsigned long p_length) { return p_getter(p_annotation, p_buffer, p_length); });
}

// The annotations of the page in Annots order.
QList<VYPDF_ANNOTDICT> annotationsOfPage(FPDF_DOCUMENT p_document, int p_pageIndex)
{
    // Takes no lock itself; the callers hold one over both the listing and their use of the
    // result. Entries that come back null are skipped, so a position in this list can be lower
    // than the index in Annots.
    QList<VYPDF_ANNOTDICT> list;
    const int count = VyPDFPage_GetAnnotDictCount(p_document, p_pageIndex);
    for (int i = 0; i < count; ++i)
        if (VYPDF_ANNOTDICT annot = VyPDFPage_GetAnnotDict(p_document, p_pageIndex, i))
            list << annot;
    return list;
}

// Bare subtype test for code that already holds the lock and has a non-null annotation. The public
// isSupportedAnnotation adds both of these.
bool isSupported(VYPDF_ANNOTDICT p_annotation)
{
    return FPDFAnnot_IsSupportedSubtype(VyPDFAnnotDict_GetSubtype(p_annotation));
}

// The pop-up an annotation names, when it has no back reference of its own.
VYPDF_ANNOTDICT popupWithoutParent(VYPDF_ANNOTDICT p_annotation)
{
    if (!isSupported(p_annotation) || !VyPDFAnnotDict_HasPopup(p_annotation))
        return nullptr;
    VYPDF_ANNOTDICT popup = VyPDFAnnotDict_GetPopup(p_annotation);
    // A pop-up with a Parent entry is found from its own side, through belongsTo or the pop-up
    // branch of popupsOfPage, so it is left out here. Only the presence of the key is tested, not
    // where it points.
    return popup && !VyPDFAnnotDict_HasKey(popup, "Parent") ? popup : nullptr;
}

// p_candidate belongs to p_owner: a reply, a group member, a review state
// or a pop-up of it.
bool belongsTo(VYPDF_ANNOTDICT p_candidate, VYPDF_ANNOTDICT p_owner)
{
    // The first kind that matches decides alone: a reply that is also a group member is judged by
    // its reply target only. Review states are excluded here so that they can reach their own test
    // below.
    if (isSupported(p_candidate) && VyPDFAnnotDict_IsReply(p_candidate) && !VyPDFAnnotDict_IsReviewState(p_candidate))
        return VyPDFAnnotDict_GetInReplyTo(p_candidate) == p_owner;
    if (isSupported(p_candidate) && VyPDFAnnotDict_IsGroupMember(p_candidate))
        return VyPDFAnnotDict_GetGroupHead(p_candidate) == p_owner;
    // Unlike replies and group members, review states and pop-ups are recognised without asking
    // whether the subtype is supported.
    if (VyPDFAnnotDict_IsReviewState(p_candidate))
        return VyPDFAnnotDict_GetStateTarget(p_candidate) == p_owner;
    return VyPDFAnnotDict_GetSubtype(p_candidate) == FPDF_ANNOT_POPUP
           && VyPDFAnnotDict_GetParent(p_candidate) == p_owner;
}

// A text entry of supported subtypes and pop-ups (empty for others).
QString readMarkupText(TextGetter p_getter, VYPDF_ANNOTDICT p_annotation)
{
    // Pop-ups are tested by name, so they pass whatever the supported-subtype check says about
    // them.
    const bool markup = VyPDFAnnotationHelper::isSupportedAnnotation(p_annotation)
                        || VyPDFAnnotDict_GetSubtype(p_annotation) == FPDF_ANNOT_POPUP;
    return markup ? readText(p_getter, p_annotation) : QString();
}

} // namespace

// ---------------------------------------------------------------- readers

QString VyPDFAnnotationHelper::annotationContents(VYPDF_ANNOTDICT p_annotation)
{
    // Contents, dates and state text are read whatever the subtype is; rich text, subject and
    // author go through the filter of readMarkupText instead.
    return readText(VyPDFAnnotDict_GetContents, p_annotation);
}

QString VyPDFAnnotationHelper::annotationModificationDateText(VYPDF_ANNOTDICT p_annotation)
{
    return readText(VyPDFAnnotDict_GetModDate, p_annotation);
}

QString VyPDFAnnotationHelper::annotationCreationDateText(VYPDF_ANNOTDICT p_annotation)
{
    return readText(VyPDFAnnotDict_GetCreationDate, p_annotation);
}

QString VyPDFAnnotationHelper::annotationStateText(VYPDF_ANNOTDICT p_annotation)
{
    return readText(VyPDFAnnotDict_GetStateText, p_annotation);
}

QString VyPDFAnnotationHelper::annotationRichText(VYPDF_ANNOTDICT p_annotation)
{
    return readMarkupText(VyPDFAnnotDict_GetRichText, p_annotation);
}

QString VyPDFAnnotationHelper::annotationSubject(VYPDF_ANNOTDICT p_annotation)
{
    return readMarkupText(VyPDFAnnotDict_GetSubject, p_annotation);
}

QString VyPDFAnnotationHelper::annotationAuthor(VYPDF_ANNOTDICT p_annotation)
{
    return readMarkupText(VyPDFAnnotDict_GetAuthor, p_annotation);
}

QString VyPDFAnnotationHelper::annotationAppearanceStreamText(VYPDF_ANNOTDICT p_annotation, int p_mode)
{
    if (!p_annotation)
        return QString();
    return vyReadAnnotText([&](void *p_buffer, unsigned long p_length) {
        return VyPDFAnnotDict_GetAP(p_annotation, p_mode, p_buffer, p_length);
    });
}

// Same reading as annotationAppearanceStreamText, for callers that hold an FPDFium annotation
// handle instead of a dictionary.
QString VyPDFAnnotationHelper::appearanceStreamTextOfHandle(FPDF_ANNOTATION p_annotation, int p_mode)
{
    if (!p_annotation)
        return QString();
    return vyReadAnnotText([&](void *p_buffer, unsigned long p_length) {
        // FPDFium types the buffer as FPDF_WCHAR but counts its length in bytes, so p_length is
        // passed on without division.
        return FPDFAnnot_GetAP(p_annotation, p_mode, static_cast<FPDF_WCHAR *>(p_buffer), p_length);
    });
}

bool VyPDFAnnotationHelper::isSupportedAnnotation(VYPDF_ANNOTDICT p_annotation)
{
    VyPDFEngineLocker locker;
    // The null test has to stand first: it keeps a null annotation from reaching the subtype
    // query.
    return p_annotation && isSupported(p_annotation);
}

// ---------------------------------------------------------------- writers

bool VyPDFAnnotationHelper::setAnnotationContents(VYPDF_ANNOTDICT p_annotation, const QString &p_text)
{
    return setText(VyPDFAnnotDict_SetContents, p_annotation, p_text);
}

// PDF expects NM to be unique among the annotations of a page. Nothing here checks that, so the
// caller has to choose the name accordingly.
bool VyPDFAnnotationHelper::setAnnotationName(VYPDF_ANNOTDICT p_annotation, const QString &p_name)
{
    return setText(VyPDFAnnotDict_SetNM, p_annotation, p_name);
}

bool VyPDFAnnotationHelper::setAnnotationRichText(VYPDF_ANNOTDICT p_annotation, const QString &p_text)
{
    return setText(VyPDFAnnotDict_SetRichText, p_annotation, p_text);
}

bool VyPDFAnnotationHelper::setAnnotationSubject(VYPDF_ANNOTDICT p_annotation, const QString &p_subject)
{
    return setText(VyPDFAnnotDict_SetSubject, p_annotation, p_subject);
}

bool VyPDFAnnotationHelper::setAnnotationAuthor(VYPDF_ANNOTDICT p_annotation, const QString &p_author)
{
    return setText(VyPDFAnnotDict_SetAuthor, p_annotation, p_author);
}

bool VyPDFAnnotationHelper::setAnnotationCreationDate(VYPDF_ANNOTDICT p_annotation, const QDateTime &p_date)
{
    return setDate(VyPDFAnnotDict_SetCreationDate, p_annotation, p_date);
}

bool VyPDFAnnotationHelper::setAnnotationModificationDate(VYPDF_ANNOTDICT p_annotation, const QDateTime &p_date)
{
    return setDate(VyPDFAnnotDict_SetModDate, p_annotation, p_date);
}

bool VyPDFAnnotationHelper::setTextNoteIcon(VYPDF_ANNOTDICT p_annotation, int p_icon)
{
    if (!p_annotation)
        return false;
    // The index goes through textNoteIconName, so one out of range writes "Note" instead of
    // failing: 20 has the same effect as 9. The name is passed as zero-terminated UTF-8, not as
    // the UTF-16 used by setText.
    const QByteArray name = textNoteIconName(p_icon).toUtf8();
    VyPDFEngineLocker locker;
    return VyPDFAnnotDict_SetIconName(p_annotation, name.constData());
}

// ---------------------------------------------------------------- icons and colours

int VyPDFAnnotationHelper::textNoteIconFromName(const QString &p_name)
{
    // The comparison is exact and case-sensitive: "Star" gives 13, while "star" falls through to
    // 9. The result is therefore a valid index for every input, but an unknown name cannot be told
    // from "Note".
    for (int i = 0; i < IconCount; ++i)
        if (p_name == QLatin1String(IconNames[i]))
            return i;
    return NoteIcon;
}

QString VyPDFAnnotationHelper::textNoteIconName(int p_icon)
{
    // Index 0 gives "Check" and 15 gives "UpLeftArrow"; -1 and 16 both give "Note".
    return QString::fromLatin1(IconNames[p_icon >= 0 && p_icon < IconCount ? p_icon : NoteIcon]);
}

int VyPDFAnnotationHelper::textNoteIcon(VYPDF_ANNOTDICT p_annotation)
{
    if (!p_annotation)
        return NoteIcon;
    // Read as UTF-8 to match what setTextNoteIcon writes. A name outside the table comes back as
    // 9, so passing the result to setTextNoteIcon would replace that name with "Note".
    const QString name = readEngineText(VyEngineTextEncoding::Utf8, [&](void *p_buffer, unsigned long p_length) {
        return VyPDFAnnotDict_GetIconName(p_annotation, p_buffer, p_length);
    });
    return textNoteIconFromName(name);
}

QColor VyPDFAnnotationHelper::defaultColor(int p_subtype)
{
    // Subtypes without a case of their own get black, so callers receive a valid opaque colour for
    // any value.
    switch (p_subtype) {
    case FPDF_ANNOT_TEXT:
    case FPDF_ANNOT_HIGHLIGHT:
        return QColor(255, 255, 0);
    case FPDF_ANNOT_LINE:
    case FPDF_ANNOT_SQUARE:
    case FPDF_ANNOT_CIRCLE:
    case FPDF_ANNOT_POLYGON:
    case FPDF_ANNOT_POLYLINE:
        return QColor(0, 0, 255);
    case FPDF_ANNOT_UNDERLINE:
        return QColor(255, 128, 64);
    case FPDF_ANNOT_SQUIGGLY:
        return QColor(0, 255, 0);
    case FPDF_ANNOT_STRIKEOUT:
        return QColor(255, 0, 0);
    case FPDF_ANNOT_INK:
        return QColor(0, 255, 255);
    default:
        return QColor(0, 0, 0);
    }
}

// ---------------------------------------------------------------- appearances

bool VyPDFAnnotationHelper::setAnnotationAppearanceStream(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_annotation,
                                                          int p_mode, bool p_create, const QString &p_content)
{
    if (!p_annotation)
        return false;
    VyPDFEngineLocker locker;
    // p_document is used only when p_create is set; replacing the content alone works on the
    // annotation.
    return p_create ? VyPDFAnnotDict_SetAP(p_document, p_annotation, p_mode, vyWide(p_content))
                    : VyPDFAnnotDict_SetAPContent(p_annotation, p_mode, vyWide(p_content));
}

void VyPDFAnnotationHelper::regenerateAnnotationAppearance(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_annotation,
                                                           bool p_force)
{
    if (!p_document || !p_annotation)
        return;
    VyPDFEngineLocker locker;
    // The ordinary update comes first, and without p_force its outcome stands.
    VyPDFAnnotDict_UpdateGeneratedAP(p_document, p_annotation);
    // Forcing takes effect only if the annotation still has no generated appearance after that
    // update. The old appearance must be removed before the second update, which would otherwise
    // repeat the first one on an unchanged annotation.
    if (p_force && !VyPDFAnnotDict_HasGeneratedAP(p_document, p_annotation)) {
        VyPDFAnnotDict_RemoveAP(p_annotation);
        VyPDFAnnotDict_UpdateGeneratedAP(p_document, p_annotation);
    }
}

// ---------------------------------------------------------------- pop-ups and related annotations

void VyPDFAnnotationHelper::popupsOfPage(FPDF_DOCUMENT p_document, int p_pageIndex,
                                         QList<QPair<VYPDF_ANNOTDICT, VYPDF_ANNOTDICT>> &p_popups)
{
    // Fills the list with pairs of pop-up first and parent second, in Annots order. Earlier
    // contents are dropped, so the caller may reuse a list.
    p_popups.clear();
    VyPDFEngineLocker locker;
    // The set only answers whether a pair was already added, while the list keeps the order. Whole
    // pairs are compared: two annotations that name the same pop-up give two entries.
    QSet<QPair<VYPDF_ANNOTDICT, VYPDF_ANNOTDICT>> seen;
    for (VYPDF_ANNOTDICT annot : annotationsOfPage(p_document, p_pageIndex)) {
        QPair<VYPDF_ANNOTDICT, VYPDF_ANNOTDICT> pair;
        // The link is read from the annotation's side first, which catches pop-ups that have no
        // Parent entry to lead back.
        if (VYPDF_ANNOTDICT popup = popupWithoutParent(annot))
            pair = qMakePair(popup, annot);
        else if (VyPDFAnnotDict_GetSubtype(annot) == FPDF_ANNOT_POPUP)
            pair = qMakePair(annot, VyPDFAnnotDict_GetParent(annot));
        else
            continue;
        if (!seen.contains(pair)) {
            seen.insert(pair);
            p_popups << pair;
        }
    }
}

VYPDF_ANNOTDICT VyPDFAnnotationHelper::popupOfAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex,
                                                         VYPDF_ANNOTDICT p_annotation)
{
    QList<QPair<VYPDF_ANNOTDICT, VYPDF_ANNOTDICT>> popups;
    // The page is walked again for each call. To look up many annotations of a page, call
    // popupsOfPage once and search its list.
    popupsOfPage(p_document, p_pageIndex, popups);
    for (const auto &pair : popups)
        if (pair.second == p_annotation)
            return pair.first;
    return nullptr;
}

// Null stands both for a pop-up that is in no pair and for one whose pair holds a null parent.
VYPDF_ANNOTDICT VyPDFAnnotationHelper::parentOfPopup(FPDF_DOCUMENT p_document, int p_pageIndex, VYPDF_ANNOTDICT p_popup)
{
    QList<QPair<VYPDF_ANNOTDICT, VYPDF_ANNOTDICT>> popups;
    popupsOfPage(p_document, p_pageIndex, popups);
    for (const auto &pair : popups)
        if (pair.first == p_popup)
            return pair.second;
    return nullptr;
}

void VyPDFAnnotationHelper::collectRelatedAnnotations(FPDF_DOCUMENT p_document, int p_pageIndex,
                                                      VYPDF_ANNOTDICT p_annotation, bool p_withRelated,
                                                      QSet<VYPDF_ANNOTDICT> &p_related)
{
    // Cleared before the null check, so a null annotation leaves an empty set and not the result
    // of an earlier call.
    p_related.clear();
    if (!p_annotation)
        return;
    if (!p_withRelated) {
        p_related.insert(p_annotation);
        return;
    }
    VyPDFEngineLocker locker;
    // Read once and used for every round; nothing in the walk changes the page.
    const QList<VYPDF_ANNOTDICT> page = annotationsOfPage(p_document, p_pageIndex);
    // The set doubles as the visited set: links in circles end.
    QList<VYPDF_ANNOTDICT> work {p_annotation};
    while (!work.isEmpty()) {
        // Links are followed from owner to dependant only. With B replying to A and C replying to
        // B, starting at A collects A, B and C, while starting at B leaves A out.
        VYPDF_ANNOTDICT annot = work.takeFirst();
        // An annotation can be queued more than once before its turn, for instance when it belongs
        // to two collected owners.
        if (p_related.contains(annot))
            continue;
        p_related.insert(annot);
        // Such a pop-up has no Parent entry, so the Parent test in belongsTo cannot find it; it is
        // added from its owner here.
        VYPDF_ANNOTDICT popup = popupWithoutParent(annot);
        if (popup && !p_related.contains(popup))
            work << popup;
        for (VYPDF_ANNOTDICT other : page)
            if (!p_related.contains(other) && belongsTo(other, annot))
                work << other;
    }
}

void VyPDFAnnotationHelper::removeAnnotationWithRelated(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_annotation,
                                                        int p_pageIndex, bool p_withRelated)
{
    if (!p_annotation)
        return;
    // Held over collecting and removing, so both see the same page. collectRelatedAnnotations
    // takes the lock again inside, so the locker has to allow nesting on one thread.
    VyPDFEngineLocker locker;
    QSet<VYPDF_ANNOTDICT> related;
    collectRelatedAnnotations(p_document, p_pageIndex, p_annotation, p_withRelated, related);
    // The set is complete before the first removal, because removing changes the page list that
    // the collection reads. A QSet has no defined order, so the removals must not depend on one.
    for (VYPDF_ANNOTDICT annot : related)
        VyPDFPage_RemoveAnnotDict(p_document, p_pageIndex, annot);
}

QByteArray VyPDFAnnotationHelper::privateBytes(VYPDF_PRIVATEDATA p_dictionary, const QString &p_key)
{
    // Returned when there is no dictionary or the length query fails. An unusable length or a
    // failed second read returns a null QByteArray instead, so the two outcomes differ.
    const QByteArray empty("");
    if (!p_dictionary)
        return empty;
    VyPDFEngineLocker locker;
    const QByteArray key = p_key.toUtf8();
    unsigned long length = 0;
    // First of two calls: without a buffer it only reports the length.
    if (!VyPDFPrivateData_GetString(p_dictionary, key.constData(), nullptr, 0, &length))
        return empty;
    // The upper bound protects the cast to int below; 2147483648 would no longer fit.
    if (length == 0 || length > unsigned(std::numeric_limits<int>::max()))
        return QByteArray();
    QByteArray bytes(int(length), Qt::Uninitialized);
    // The buffer was not initialised, so the second call must report exactly the length asked for;
    // a shorter result would leave undefined bytes at the end.
    if (!VyPDFPrivateData_GetString(p_dictionary, key.constData(), bytes.data(), length, &length)
        || length != unsigned(bytes.size()))
        return QByteArray();
    return bytes;
}

void VyPDFAnnotationHelper::setPrivateBytes(VYPDF_PRIVATEDATA p_dictionary, const QString &p_key,
                                            const QByteArray &p_bytes)
{
    if (!p_dictionary)
        return;
    VyPDFEngineLocker locker;
    const QByteArray key = p_key.toUtf8();
    // The key is encoded as in privateBytes, so the same p_key reaches the same entry. The size is
    // passed along, so the data need not be zero-terminated.
    VyPDFPrivateData_SetString(p_dictionary, key.constData(), p_bytes.constData(), (unsigned long)p_bytes.size());
}
