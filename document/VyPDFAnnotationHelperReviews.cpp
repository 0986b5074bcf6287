// Replies, review states and markings: Text annotations on the comment's
// page that point back to the comment (replies with IRT and RT R, states
// with IRT, State and StateModel).
#include "VyPDFAnnotationHelper.h"

#include "VyPDFAnnotationText.h"
#include "VyPDFConversionUtils.h"
#include "VyPDFLibrary.h"

#include <QUuid>

#include <algorithm>
#include <vector>

namespace {

// Hidden, not zoomed, not rotated, not viewed: state annotations are data.
const int StateFlags = 2 | 8 | 16 | 32;
// readReviewStates gives each index from 0 to 7 an author set, even an empty one. reviewStateText
// has wording for 0 to 6 only.
const int ReviewStateCount = 8;

// A new Text annotation without rectangle, with these flags.
VYPDF_ANNOTDICT newTextAnnotation(FPDF_DOCUMENT p_document, int p_pageIndex, int p_flags)
{
    VYPDF_ANNOTDICT annot = VyPDFPage_CreateAnnotDict(p_document, p_pageIndex, FPDF_ANNOT_TEXT);
    if (annot) {
        VyPDFAnnotDict_ClearRect(annot);
        VyPDFAnnotDict_SetFlags(annot, p_flags);
    }
    return annot;
}

} // namespace

// The texts end in a space because setReviewState appends the user name directly. An unknown index
// gives an empty string, leaving the name alone as the contents.
QString VyPDFAnnotationHelper::reviewStateText(int p_stateIndex)
{
    switch (p_stateIndex) {
    case 0:
        return tr("Set to \"none\" by ");
    case 1:
        return tr("Set to \"accepted\" by ");
    case 2:
        return tr("Set to \"rejected\" by ");
    case 3:
        return tr("Set to \"completed\" by ");
    case 4:
        return tr("Set to \"cancelled\" by ");
    case 5:
        return tr("Set to \"deferred\" by ");
    case 6:
        return tr("Set to \"future\" by ");
    default:
        return QString();
    }
}

// Returns null without a document, a comment or a user name, checked before an annotation is
// created so that a refused reply leaves nothing on the page.
VYPDF_ANNOTDICT VyPDFAnnotationHelper::createReply(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_comment, int p_pageIndex,
                                                   const QString &p_text)
{
    VYPDF_ANNOTDICT reply = nullptr;
    {
        // The inner scope ends the lock before setAnnotationRichText is called.
        VyPDFEngineLocker locker;
        const QString user = userName();
        if (!p_document || !p_comment || user.isEmpty())
            return nullptr;
        reply = newTextAnnotation(p_document, p_pageIndex, 0);
        if (!reply)
            return nullptr;
        setAnnotationCreationDate(reply, QDateTime::currentDateTime());
        VyPDFAnnotDict_SetInReplyTo(p_document, reply, p_comment);
        setAnnotationContents(reply, p_text);
        setAnnotationModificationDate(reply, QDateTime::currentDateTime());
        setAnnotationName(reply, QUuid::createUuid().toString());
        setAnnotationAuthor(reply, user);
        setAnnotationSubject(reply, tr("Response"));
    }
    // The text again as rich text, under a hold of its own.
    setAnnotationRichText(reply, p_text);
    return reply;
}

// Each call adds an annotation instead of changing the previous one, which is what keeps the
// history. If a user sets "accepted" and later "completed", the first annotation points to the
// comment and the second to the first.
VYPDF_ANNOTDICT VyPDFAnnotationHelper::setReviewState(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_comment,
                                                      int p_pageIndex, int p_stateIndex)
{
    VyPDFEngineLocker locker;
    const QString user = userName();
    if (!p_document || !p_comment || user.isEmpty())
        return nullptr;
    VyPDFAnnotationReviewStates states;
    // Read before the new annotation is made, so that the target found below is the user's
    // previous state, or the comment itself if there is none.
    readReviewStates(states, p_document, p_comment, p_pageIndex);
    // Each reviewer's states form a chain: the new one names the last one.
    VYPDF_ANNOTDICT target = states.annotationByAuthor.value(user, p_comment);
    VYPDF_ANNOTDICT annot = newTextAnnotation(p_document, p_pageIndex, StateFlags);
    if (!annot)
        return nullptr;
    setAnnotationContents(annot, reviewStateText(p_stateIndex) + user);
    setAnnotationCreationDate(annot, QDateTime::currentDateTime());
    VyPDFAnnotDict_SetStateTarget(p_document, annot, target);
    setAnnotationModificationDate(annot, QDateTime::currentDateTime());
    setAnnotationName(annot, QUuid::createUuid().toString());
    setAnnotationAuthor(annot, user);
    const int code = reviewStateCode(p_stateIndex);
    // An index whose code falls outside None to Future is stored as None.
    VyPDFAnnotDict_SetState(
            annot, code >= VyPDFAnnotState_None && code <= VyPDFAnnotState_Future ? code : int(VyPDFAnnotState_None));
    // The target is stamped as changed as well: the comment on the user's first state, the user's
    // previous state annotation after that.
    setAnnotationModificationDate(target, QDateTime::currentDateTime());
    return annot;
}

// Unlike review states, a marking is one annotation that is reused: the first call creates it,
// later calls rewrite its state, author and date. Removing a marking keeps the annotation and
// stores the state Unmarked.
void VyPDFAnnotationHelper::setMarked(FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_comment, int p_pageIndex,
                                      bool p_marked)
{
    VyPDFEngineLocker locker;
    const QString user = userName();
    if (!p_document || !p_comment || user.isEmpty())
        return;
    VyPDFAnnotationReviewStates states;
    readReviewStates(states, p_document, p_comment, p_pageIndex);
    VYPDF_ANNOTDICT marking = states.markingAnnotation;
    if (!marking) {
        // One marking per comment, shared by everybody.
        marking = newTextAnnotation(p_document, p_pageIndex, StateFlags);
        if (!marking)
            return;
        setAnnotationContents(
                marking, (p_marked ? QStringLiteral("Marking set by ") : QStringLiteral("Marking removed by ")) + user);
        setAnnotationName(marking, QUuid::createUuid().toString());
        setAnnotationCreationDate(marking, QDateTime::currentDateTime());
        // Points to the comment directly, not to a chain as review states do.
        VyPDFAnnotDict_SetStateTarget(p_document, marking, p_comment);
    }
    setAnnotationModificationDate(marking, QDateTime::currentDateTime());
    // Done for a new and an existing marking alike, so the author is whoever changed it last.
    setAnnotationAuthor(marking, user);
    VyPDFAnnotDict_SetState(marking, p_marked ? VyPDFAnnotState_Marked : VyPDFAnnotState_Unmarked);
    setAnnotationModificationDate(p_comment, QDateTime::currentDateTime());
}

void VyPDFAnnotationHelper::readReviewStates(VyPDFAnnotationReviewStates &p_states, FPDF_DOCUMENT p_document,
                                             VYPDF_ANNOTDICT p_comment, int p_pageIndex)
{
    if (!p_document || !p_comment) {
        // Goes through the other overload with a null comment, so p_states is reset and does not
        // keep the values of an earlier comment.
        readReviewStates(p_states, PageStateAnnotations(), nullptr);
        return;
    }
    VyPDFEngineLocker locker;
    // Indexes the whole page on every call. To read many comments of one page, call
    // stateAnnotationsOfPage once and pass the result to the other overload.
    readReviewStates(p_states, stateAnnotationsOfPage(p_document, p_pageIndex), p_comment);
}

void VyPDFAnnotationHelper::readReviewStates(VyPDFAnnotationReviewStates &p_states,
                                             const PageStateAnnotations &p_pageStates, VYPDF_ANNOTDICT p_comment)
{
    p_states = VyPDFAnnotationReviewStates();
    // An entry for every index lets callers look up a state nobody has set and get an empty set.
    for (int i = 0; i < ReviewStateCount; ++i)
        p_states.authorsByState.insert(i, QSet<QString>());
    if (!p_comment)
        return;
    VyPDFEngineLocker locker;
    QList<VYPDF_ANNOTDICT> list;
    // A state annotation has no review states of its own; the list stays empty and so does the
    // result.
    if (!VyPDFAnnotDict_IsReviewState(p_comment))
        collectStateAnnotations(p_pageStates, p_comment, list);
    // The list holds each annotation before its followers, so later entries overwrite earlier ones
    // and the last of a reviewer's chain becomes the current state. The same goes for markings.
    for (VYPDF_ANNOTDICT annot : list) {
        const int state = VyPDFAnnotDict_GetState(annot);
        if (state == VyPDFAnnotState_Unmarked || state == VyPDFAnnotState_Marked) {
            p_states.markingState = state;
            p_states.markingAuthor = annotationAuthor(annot);
            p_states.markingAnnotation = annot;
        } else if (state >= VyPDFAnnotState_None) {
            const QString author = annotationAuthor(annot);
            // Without an author the state cannot be assigned to anybody, but the annotation can
            // still appear in the history below.
            if (!author.isEmpty()) {
                p_states.stateByAuthor[author] = reviewStateIndex(state);
                p_states.annotationByAuthor[author] = annot;
            }
        }
    }
    // Inverted only after the loop, when each author has one final state. Filling the sets inside
    // the loop would leave an author who went from accepted to completed in both.
    for (auto it = p_states.stateByAuthor.cbegin(); it != p_states.stateByAuthor.cend(); ++it)
        p_states.authorsByState[it.value()].insert(it.key());

    QList<QPair<VYPDF_ANNOTDICT, QDateTime>> dated;
    for (VYPDF_ANNOTDICT annot : list) {
        QDateTime date;
        parsePdfDateString(annotationModificationDateText(annot), date);
        dated << qMakePair(annot, date);
    }
    // The sort must be stable: setReviewState stamps the new annotation and its target at nearly
    // the same moment, and on equal dates the chain order has to survive.
    std::stable_sort(dated.begin(), dated.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    for (const auto &pair : dated)
        if (VyPDFAnnotDict_GetStateModel(pair.first) != VyPDFStateModel_Other)
            p_states.history << pair;
}

// Goes over the page's annotations once and groups the state annotations, markings included, by
// the annotation they point to. Each group keeps the order of the page's list.
VyPDFAnnotationHelper::PageStateAnnotations VyPDFAnnotationHelper::stateAnnotationsOfPage(FPDF_DOCUMENT p_document,
                                                                                          int p_pageIndex)
{
    PageStateAnnotations states;
    if (!p_document)
        return states;
    VyPDFEngineLocker locker;
    const int count = VyPDFPage_GetAnnotDictCount(p_document, p_pageIndex);
    for (int i = 0; i < count; ++i) {
        VYPDF_ANNOTDICT annot = VyPDFPage_GetAnnotDict(p_document, p_pageIndex, i);
        if (annot && VyPDFAnnotDict_GetSubtype(annot) == FPDF_ANNOT_TEXT && VyPDFAnnotDict_IsReviewState(annot))
            states[VyPDFAnnotDict_GetStateTarget(annot)].append(annot);
    }
    return states;
}

void VyPDFAnnotationHelper::collectStateAnnotations(FPDF_DOCUMENT p_document, int p_pageIndex, VYPDF_ANNOTDICT p_target,
                                                    QList<VYPDF_ANNOTDICT> &p_list)
{
    if (!p_document || !p_target)
        return;
    VyPDFEngineLocker locker;
    collectStateAnnotations(stateAnnotationsOfPage(p_document, p_pageIndex), p_target, p_list);
}

// Appends to p_list everything that points to the target directly or through other state
// annotations; the target itself is left out. If A and C point to the target and B points to A,
// the order is A, B, C.
void VyPDFAnnotationHelper::collectStateAnnotations(const PageStateAnnotations &p_pageStates, VYPDF_ANNOTDICT p_target,
                                                    QList<VYPDF_ANNOTDICT> &p_list)
{
    if (!p_target)
        return;
    // Depth first without recursion, each annotation's followers in Annots
    // order; the visited set ends chains that circle back (a state
    // annotation naming its own follower).
    struct Level
    {
        // Points into p_pageStates or to the shared empty list, so the map must stay unchanged
        // during the walk.
        const QVector<VYPDF_ANNOTDICT> *followers;
        int next;
    };
    // Static, so its address stays valid for the levels on the stack.
    static const QVector<VYPDF_ANNOTDICT> none;
    const auto followersOf = [&p_pageStates](VYPDF_ANNOTDICT p_annot) {
        const auto it = p_pageStates.constFind(p_annot);
        return it == p_pageStates.constEnd() ? &none : &*it;
    };
    // Starting with the target keeps it out of the list when a chain leads back to it.
    QSet<VYPDF_ANNOTDICT> visited {p_target};
    std::vector<Level> stack {{followersOf(p_target), 0}};
    while (!stack.empty()) {
        // The reference is valid only until the push_back at the end of the loop body, which may
        // move the vector's elements.
        Level &level = stack.back();
        VYPDF_ANNOTDICT found = nullptr;
        while (level.next < level.followers->size() && !found) {
            // The index advances for visited candidates too, so each level runs out and is popped.
            VYPDF_ANNOTDICT candidate = level.followers->at(level.next++);
            if (!visited.contains(candidate))
                found = candidate;
        }
        if (!found) {
            stack.pop_back();
            continue;
        }
        visited.insert(found);
        p_list << found;
        stack.push_back({followersOf(found), 0});
    }
}
