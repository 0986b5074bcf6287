/*
 * Converts PDF actions between engine dictionaries and editable objects, in both directions.
 * Reading creates the object for the engine's type, fills in the shared part, follows the Next
 * entries recursively and then lets the subclass read its own values. Writing either copies the
 * original dictionary or sets each value from the object, and then appends the follow-ups in list
 * order. Setters mark an action modified on a real change, which is what switches it from copying
 * to setting. The trigger map applies all this to one widget, holding the engine lock for the
 * whole pass.
 */
#include "VyPDFAction.h"

#include "VyPDFLibrary.h"

#include <vypdf_field.h>

#include <QVector>

namespace {

// Returns the text as UTF-16 code units in host byte order, without a byte order mark or
// terminator. The size is in bytes, so a text of 3 code units gives 6 bytes. The constructor
// copies the data, so the result does not depend on the lifetime of p_text.
QByteArray utf16Bytes(const QString &p_text)
{
    return QByteArray(reinterpret_cast<const char *>(p_text.utf16()), p_text.size() * 2);
}

// The field list of a reset-form or submit-form action into a selection.
template<typename Read>
void readSelection(VyPDFFieldSelection &p_selection, int p_count, Read &&p_read)
{
    // p_count is the capacity of both arrays. The reader receives it through count and may change
    // it there.
    QVector<VYPDF_ANNOTDICT> dicts(p_count);
    QVector<int> kinds(p_count);
    int count = p_count;
    if (!p_read(dicts.data(), kinds.data(), &count))
        return;
    // The engine may report more entries than the arrays hold, so the smaller number limits the
    // loop. With room for 3 and a reported 5, only 3 are added.
    for (int i = 0; i < qMin(count, p_count); ++i)
        p_selection.add(dicts[i], kinds[i] ? 1 : 0);
}

// Arguments of a selection for the engine's setters.
struct SelectionArgs
{
    explicit SelectionArgs(const VyPDFFieldSelection &p_selection)
    {
        // Without a field list, exclude stays false and both arrays stay empty, whatever the
        // selection still holds. Otherwise kinds runs parallel to dicts: entry i of one belongs to
        // entry i of the other.
        use = p_selection.useFieldList();
        exclude = use && p_selection.exclude();
        if (use) {
            dicts = p_selection.fields();
            for (int i = 0; i < dicts.size(); ++i)
                kinds << int(p_selection.kindAt(i));
        }
    }
    bool use = false;
    bool exclude = false;
    QVector<VYPDF_ANNOTDICT> dicts;
    QVector<int> kinds;
};

} // namespace

// ---- VyPDFAction --------------------------------------------------------------------------

VyPDFAction::~VyPDFAction()
{
    // Each action owns its follow-ups, so deleting the first one deletes the whole tree below it.
    qDeleteAll(m_next);
}

// Replaces this action's base part with a deep copy of the source's. The old follow-ups are
// deleted before the source is read, so p_source must be neither this object nor one of its
// follow-ups. The engine handle and the modified flag come along, which lets a copy of an
// unchanged action still be written from the original dictionary. A null source leaves an action
// without handles or follow-ups.
void VyPDFAction::copyFrom(const VyPDFAction *p_source)
{
    qDeleteAll(m_next);
    m_next.clear();
    m_document = p_source ? p_source->m_document : nullptr;
    m_form = p_source ? p_source->m_form : nullptr;
    m_engineAction = p_source ? p_source->m_engineAction : nullptr;
    m_modified = p_source && p_source->m_modified;
    if (p_source)
        for (const VyPDFAction *next : p_source->m_next)
            if (VyPDFAction *copy = clone(next))
                m_next << copy;
}

// The base class has no values of its own to write. The overrides here write theirs first and then
// call writeNext themselves.
void VyPDFAction::writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const
{
    writeNext(p_document, p_target);
}

// Each top-level read starts with a fresh path and a full budget, so one large chain does not use
// up the allowance of the next trigger.
VyPDFAction *VyPDFAction::fromEngineAction(FPDF_DOCUMENT p_document, FPDF_FORMHANDLE p_form, FPDF_ACTION p_action)
{
    ReadState state;
    return read(p_document, p_form, p_action, state);
}

// Reads one action and, through readBase, everything below it. The two methods call each other and
// share p_state. The caller owns the result.
VyPDFAction *VyPDFAction::read(FPDF_DOCUMENT p_document, FPDF_FORMHANDLE p_form, FPDF_ACTION p_action,
                               ReadState &p_state)
{
    if (!p_document || !p_action || p_state.budget <= 0)
        return nullptr;
    VyPDFAction *action = create(int(FPDFAction_GetType(p_action)));
    if (!action)
        return nullptr;
    // Charged only once an object exists, so a type without a class costs nothing.
    --p_state.budget;
    // The base part must come first, because readOwn works on the handles that readBase stores.
    action->readBase(p_document, p_form, p_action, p_state);
    action->readOwn();
    return action;
}

// Stores the handles before the depth check, so an action at the limit keeps its own values and
// loses only its follow-ups. The path holds the ancestors: the first action sees size 0, and one
// with 1000 ancestors reads no further.
void VyPDFAction::readBase(FPDF_DOCUMENT p_document, FPDF_FORMHANDLE p_form, FPDF_ACTION p_action, ReadState &p_state)
{
    m_document = p_document;
    m_form = p_form;
    m_engineAction = p_action;
    m_modified = false;
    if (!p_document || !p_action || p_state.path.size() >= MaxChainDepth)
        return;
    // A Next entry leading back to an action on the path is skipped.
    p_state.path << p_action;
    // The budget is checked again on each round, because reading one follow-up may have used up
    // the rest of it.
    for (int i = 0, n = VyPDFAction_CountNext(p_action); i < n && p_state.budget > 0; ++i) {
        FPDF_ACTION next = VyPDFAction_GetNext(p_action, i);
        if (!next || p_state.path.contains(next))
            continue;
        // A follow-up whose type has no class yields null and is left out together with its own
        // follow-ups.
        if (VyPDFAction *action = read(p_document, p_form, next, p_state))
            m_next << action;
    }
    // Leaving the path allows the same dictionary to appear again in another branch. If A leads to
    // B and C, and both lead to D, D is read twice into two objects; only a D below D itself is
    // cut.
    p_state.path.removeLast();
}

// Cloning also comes through here with the value of simplifiedType(), so each concrete class needs
// a case that matches its override.
VyPDFAction *VyPDFAction::create(int p_simplifiedType)
{
    switch (p_simplifiedType) {
    case VYPDF_ACTION_UNSUPPORTED:
        return new VyPDFUnsupportedAction;
    case VYPDF_ACTION_GOTO:
        return new VyPDFGotoAction;
    case VYPDF_ACTION_REMOTEGOTO:
        return new VyPDFRemoteGotoAction;
    case VYPDF_ACTION_URI:
        return new VyPDFUriAction;
    case VYPDF_ACTION_LAUNCH:
        return new VyPDFLaunchAction;
    case VYPDF_ACTION_NAMED:
        return new VyPDFNamedAction;
    case VYPDF_ACTION_RESETFORM:
        return new VyPDFFormResetAction;
    case VYPDF_ACTION_SUBMITFORM:
        return new VyPDFFormSubmitAction;
    case VYPDF_ACTION_JAVASCRIPT:
        return new VyPDFJavaScriptAction;
    default:
        return nullptr;
    }
}

// Creates an object of the same type and lets the virtual copyFrom fill it. copyFrom calls clone
// for each follow-up, and this recursion makes the copy deep.
VyPDFAction *VyPDFAction::clone(const VyPDFAction *p_action)
{
    if (!p_action)
        return nullptr;
    VyPDFAction *copy = create(p_action->simplifiedType());
    if (copy)
        copy->copyFrom(p_action);
    return copy;
}

// An action made by create has no dictionary to copy from, so isUnchanged is false for it anyway
// and it needs no flag.
void VyPDFAction::markModified()
{
    if (m_document && m_engineAction)
        m_modified = true;
}

VyPDFAction *VyPDFAction::nextAction(int p_index) const
{
    return p_index >= 0 && p_index < m_next.size() ? m_next[p_index] : nullptr;
}

// Takes ownership of the action. The duplicate test keeps one pointer from being deleted twice,
// but it covers only this list, so an action must not be appended to two parents.
void VyPDFAction::appendNextAction(VyPDFAction *p_action)
{
    if (p_action && !m_next.contains(p_action))
        m_next << p_action;
}

// Deletes the action along with its follow-ups, so the pointer is invalid after a true result.
// With false, nothing was deleted.
bool VyPDFAction::removeNextAction(VyPDFAction *p_action)
{
    if (!p_action || !m_next.removeOne(p_action))
        return false;
    delete p_action;
    return true;
}

bool VyPDFAction::moveNextActionUp(VyPDFAction *p_action)
{
    const int i = m_next.indexOf(p_action);
    // Covers both the first entry (0) and an action not in the list (-1). The new order needs no
    // modified mark, because writeNext writes the list as it stands even for unchanged actions.
    if (i <= 0)
        return false;
    m_next.swapItemsAt(i, i - 1);
    return true;
}

bool VyPDFAction::moveNextActionDown(VyPDFAction *p_action)
{
    const int i = m_next.indexOf(p_action);
    if (i < 0 || i + 1 >= m_next.size())
        return false;
    m_next.swapItemsAt(i, i + 1);
    return true;
}

// The dictionary this action was read from must still exist at this point.
// VyPDFActionTriggerMap::write already holds a locker when it gets here, so the lock has to allow
// nesting on one thread.
void VyPDFAction::writeUnchanged(FPDF_ACTION p_target) const
{
    VyPDFEngineLocker locker;
    VyPDFAction_CopyFrom(p_target, m_engineAction);
}

// Adds one new entry per follow-up and lets that follow-up write itself into it, which recurses
// down the chain. If the engine returns a negative index, that follow-up and everything below it
// is skipped while its siblings go on.
void VyPDFAction::writeNext(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const
{
    for (const VyPDFAction *next : m_next) {
        const int index = VyPDFAction_AppendNext(p_target);
        if (index >= 0)
            next->writeTo(p_document, VyPDFAction_GetNext(p_target, index));
    }
}

// Asks the engine instead of the object's class, and is false without an engine dictionary.
// Readers use it to avoid taking values from a dictionary of another type.
bool VyPDFAction::engineTypeIs(int p_type) const
{
    return m_engineAction && int(FPDFAction_GetType(m_engineAction)) == p_type;
}

// ---- Unsupported ---------------------------------------------------------------------------

void VyPDFUnsupportedAction::copyFrom(const VyPDFAction *p_source)
{
    VyPDFAction::copyFrom(p_source);
    auto source = dynamic_cast<const VyPDFUnsupportedAction *>(p_source);
    m_rawType = source ? source->m_rawType : 0;
}

void VyPDFUnsupportedAction::readOwn()
{
    m_rawType = engineAction() ? VyPDFAction_GetRawType(engineAction()) : 0;
}

// There are no editable values here, so an action that is modified or was never read contributes
// only its follow-ups.
void VyPDFUnsupportedAction::writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const
{
    if (!p_document || !p_target)
        return;
    if (isUnchanged())
        writeUnchanged(p_target);
    writeNext(p_document, p_target);
}

// ---- Go-to ---------------------------------------------------------------------------------

VyPDFGotoAction::VyPDFGotoAction() : m_destinationKind(1), m_destination(makeDestinationData(0, 1, {})) { }

// Leaves kind 0, no destination, whereas the constructor starts with kind 1 and a ready
// destination. A failed read therefore does not show the constructor's default as if it came from
// the document.
void VyPDFGotoAction::resetGoTo()
{
    m_destinationKind = 0;
    m_namedDestination.clear();
    m_destination = VyPDFDestinationData();
}

void VyPDFGotoAction::copyFrom(const VyPDFAction *p_source)
{
    VyPDFAction::copyFrom(p_source);
    auto source = dynamic_cast<const VyPDFGotoAction *>(p_source);
    if (!source) {
        resetGoTo();
        return;
    }
    m_destinationKind = source->m_destinationKind;
    m_namedDestination = source->m_namedDestination;
    m_destination = source->m_destination;
}

// Accepts both go-to types because the remote subclass calls it for its destination part.
void VyPDFGotoAction::readOwn()
{
    resetGoTo();
    if (!engineTypeIs(VYPDF_ACTION_GOTO) && !engineTypeIs(VYPDF_ACTION_REMOTEGOTO))
        return;
    const int kind = VyPDFAction_GetDestKind(engineAction());
    // Any kind other than 1 (explicit) or 2 (named) becomes 0, so the later branches deal with
    // three values only.
    m_destinationKind = kind == 1 || kind == 2 ? kind : 0;
    if (m_destinationKind == 2)
        m_namedDestination = actionNamedDestination(engineAction());
    else if (m_destinationKind == 1)
        m_destination = readDestinationData(document(), FPDFAction_GetDest(document(), engineAction()));
}

void VyPDFGotoAction::writeGoTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const
{
    // For a remote action this is skipped: its writeTo has already called VyPDFAction_SetGoToR,
    // and only the destination is still to be added.
    if (simplifiedType() == VYPDF_ACTION_GOTO)
        VyPDFAction_SetGoTo(p_target);
    if (m_destinationKind == 0) {
        VyPDFAction_ClearDest(p_target);
    } else if (m_destinationKind == 1) {
        // An invalid destination is not passed to the engine; the target then gets none from this
        // call.
        if (m_destination.valid)
            setActionDestination(p_document, p_target, m_destination);
    } else if (m_destinationKind == 2) {
        const QByteArray name = m_namedDestination.toUtf8();
        VyPDFAction_SetNamedDest(p_target, name.constData(), unsigned(name.size()));
    }
}

void VyPDFGotoAction::writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const
{
    if (!p_document || !p_target)
        return;
    if (isUnchanged())
        writeUnchanged(p_target);
    else
        writeGoTo(p_document, p_target);
    writeNext(p_document, p_target);
}

// Setting the same value again does not count as a change, so the action is still written by
// copying its dictionary. The other setters follow the same rule.
void VyPDFGotoAction::setDestinationKind(int p_kind)
{
    if (p_kind != m_destinationKind) {
        m_destinationKind = p_kind;
        markModified();
    }
}

void VyPDFGotoAction::setNamedDestination(const QString &p_name)
{
    if (p_name != m_namedDestination) {
        m_namedDestination = p_name;
        markModified();
    }
}

void VyPDFGotoAction::setDestination(const VyPDFDestinationData &p_destination)
{
    if (p_destination != m_destination) {
        m_destination = p_destination;
        markModified();
    }
}

void VyPDFRemoteGotoAction::copyFrom(const VyPDFAction *p_source)
{
    VyPDFGotoAction::copyFrom(p_source);
    auto source = dynamic_cast<const VyPDFRemoteGotoAction *>(p_source);
    m_filePath = source ? source->m_filePath : QString();
}

void VyPDFRemoteGotoAction::readOwn()
{
    VyPDFGotoAction::readOwn();
    m_filePath = engineTypeIs(VYPDF_ACTION_REMOTEGOTO) ? actionFilePath(engineAction()) : QString();
}

void VyPDFRemoteGotoAction::writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const
{
    if (!p_document || !p_target)
        return;
    if (isUnchanged()) {
        writeUnchanged(p_target);
    } else {
        const QByteArray path = m_filePath.toUtf8();
        // Must precede writeGoTo, which for this type sets nothing but the destination.
        VyPDFAction_SetGoToR(p_target, path.constData(), unsigned(path.size()));
        writeGoTo(p_document, p_target);
    }
    writeNext(p_document, p_target);
}

void VyPDFRemoteGotoAction::setFilePath(const QString &p_path)
{
    if (p_path != m_filePath) {
        m_filePath = p_path;
        markModified();
    }
}

// ---- Text actions --------------------------------------------------------------------------

void VyPDFTextAction::copyFrom(const VyPDFAction *p_source)
{
    VyPDFAction::copyFrom(p_source);
    auto source = dynamic_cast<const VyPDFTextAction *>(p_source);
    // The cast alone is not enough, because the URI, launch, named and JavaScript classes all
    // derive from VyPDFTextAction. Without the type comparison a URI could end up as the file path
    // of a launch action.
    m_text = source && source->simplifiedType() == simplifiedType() ? source->m_text : QString();
}

// The subclass supplies the type and readText, and this method makes sure that readText runs only
// on a dictionary of that type.
void VyPDFTextAction::readOwn()
{
    m_text = engineTypeIs(simplifiedType()) ? readText() : QString();
}

void VyPDFTextAction::writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const
{
    if (!p_document || !p_target)
        return;
    if (isUnchanged())
        writeUnchanged(p_target);
    else
        writeText(p_target);
    writeNext(p_document, p_target);
}

void VyPDFTextAction::setText(const QString &p_text)
{
    if (p_text != m_text) {
        m_text = p_text;
        markModified();
    }
}

QString VyPDFUriAction::readText() const
{
    return actionURIPath(document(), engineAction());
}

// The length is counted in UTF-8 bytes, not characters: one "é" counts as 2.
void VyPDFUriAction::writeText(FPDF_ACTION p_target) const
{
    const QByteArray bytes = text().toUtf8();
    VyPDFAction_SetURI(p_target, bytes.constData(), unsigned(bytes.size()));
}

QString VyPDFLaunchAction::readText() const
{
    return actionFilePath(engineAction());
}

void VyPDFLaunchAction::writeText(FPDF_ACTION p_target) const
{
    const QByteArray bytes = text().toUtf8();
    VyPDFAction_SetLaunch(p_target, bytes.constData(), unsigned(bytes.size()));
}

QString VyPDFNamedAction::readText() const
{
    return namedActionName(engineAction());
}

void VyPDFNamedAction::writeText(FPDF_ACTION p_target) const
{
    const QByteArray bytes = text().toUtf8();
    VyPDFAction_SetNamed(p_target, bytes.constData(), unsigned(bytes.size()));
}

QString VyPDFJavaScriptAction::readText() const
{
    return javaScriptActionScript(engineAction());
}

// Scripts are handed over as UTF-16, unlike the other text actions, which use UTF-8.
void VyPDFJavaScriptAction::writeText(FPDF_ACTION p_target) const
{
    const QByteArray bytes = utf16Bytes(text());
    VyPDFAction_SetJavaScript(p_target, bytes.constData(), unsigned(bytes.size()));
}

// ---- Form actions --------------------------------------------------------------------------

void VyPDFFormResetAction::copyFrom(const VyPDFAction *p_source)
{
    VyPDFAction::copyFrom(p_source);
    auto source = dynamic_cast<const VyPDFFormResetAction *>(p_source);
    m_selection = source ? source->m_selection : VyPDFFieldSelection();
}

// Reads in two passes: the first call, without arrays, yields the flags and the number of fields,
// and the second fills arrays of that size. If the first fails, the selection stays at its
// default.
void VyPDFFormResetAction::readOwn()
{
    m_selection = VyPDFFieldSelection();
    if (!engineTypeIs(VYPDF_ACTION_RESETFORM))
        return;
    int hasList = 0, exclude = 0, count = 0;
    if (!VyPDFAction_GetResetForm(formHandle(), engineAction(), &hasList, &exclude, nullptr, &count, nullptr))
        return;
    m_selection.setUseFieldList(hasList != 0);
    m_selection.setExclude(exclude != 0);
    // A list that exists but has no entries needs no second call; the selection then uses a field
    // list that is empty.
    if (hasList && count > 0)
        readSelection(m_selection, count, [&](VYPDF_ANNOTDICT *dicts, int *kinds, int *n) {
            return VyPDFAction_GetResetForm(formHandle(), engineAction(), &hasList, &exclude, dicts, n, kinds);
        });
}

void VyPDFFormResetAction::writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const
{
    if (!p_document || !p_target)
        return;
    if (isUnchanged()) {
        writeUnchanged(p_target);
    } else {
        // Owns the arrays whose pointers go to the engine, so it has to live until the call
        // returns.
        const SelectionArgs args(m_selection);
        VyPDFAction_SetResetForm(p_document, p_target, args.use, args.exclude, args.dicts.constData(),
                                 args.dicts.size(), args.kinds.constData());
    }
    writeNext(p_document, p_target);
}

void VyPDFFormResetAction::setFieldSelection(const VyPDFFieldSelection &p_selection)
{
    if (p_selection != m_selection) {
        m_selection = p_selection;
        markModified();
    }
}

void VyPDFFormSubmitAction::copyFrom(const VyPDFAction *p_source)
{
    VyPDFAction::copyFrom(p_source);
    auto source = dynamic_cast<const VyPDFFormSubmitAction *>(p_source);
    m_url = source ? source->m_url : QString();
    m_flags = source ? source->m_flags : 0;
    m_selection = source ? source->m_selection : VyPDFFieldSelection();
}

// Works like the reset action's reader, but the first call also asks for the length of the URL,
// which the second call then fetches.
void VyPDFFormSubmitAction::readOwn()
{
    m_url.clear();
    m_flags = 0;
    m_selection = VyPDFFieldSelection();
    if (!engineTypeIs(VYPDF_ACTION_SUBMITFORM))
        return;
    unsigned long urlLength = 0;
    int flags = 0, hasList = 0, exclude = 0, count = 0;
    if (!VyPDFAction_GetSubmitForm(formHandle(), engineAction(), nullptr, &urlLength, &flags, &hasList, &exclude,
                                   nullptr, &count, nullptr))
        return;
    m_flags = flags;
    m_selection.setUseFieldList(hasList != 0);
    m_selection.setExclude(exclude != 0);
    QByteArray url(int(urlLength), '\0');
    if (hasList && count > 0) {
        readSelection(m_selection, count, [&](VYPDF_ANNOTDICT *dicts, int *kinds, int *n) {
            // The length is passed by pointer and may be changed, so each call gets its own copy
            // and urlLength stays the size of the buffer.
            unsigned long length = urlLength;
            return VyPDFAction_GetSubmitForm(formHandle(), engineAction(), urlLength ? url.data() : nullptr, &length,
                                             &flags, &hasList, &exclude, dicts, n, kinds);
        });
    } else if (urlLength) {
        // Without fields to fetch, a separate call is still needed to get the URL.
        unsigned long length = urlLength;
        VyPDFAction_GetSubmitForm(formHandle(), engineAction(), url.data(), &length, &flags, &hasList, &exclude,
                                  nullptr, &count, nullptr);
    }
    // The buffer starts out filled with zero bytes and may end in a terminator. Dropping the
    // trailing ones turns "ab" plus a zero byte into "ab", and a buffer that was never filled into
    // an empty text.
    while (url.endsWith('\0'))
        url.chop(1);
    m_url = QString::fromUtf8(url);
}

// Several format bits may be set at once; the highest one tested decides. Flags 0x104 give 3
// although 0x4 is set too, and flags without any of the three bits give 0.
int VyPDFFormSubmitAction::format() const
{
    if (m_flags & 0x100)
        return 3;
    if (m_flags & 0x20)
        return 2;
    if (m_flags & 0x4)
        return 1;
    return 0;
}

void VyPDFFormSubmitAction::writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const
{
    if (!p_document || !p_target)
        return;
    if (isUnchanged()) {
        writeUnchanged(p_target);
    } else {
        const QByteArray url = m_url.toUtf8();
        const SelectionArgs args(m_selection);
        // The mask keeps 0x100, 0x20, 0x4 and 0x1, so 0x12D is written as 0x125. An unchanged
        // action does not pass here and keeps all its flags through the dictionary copy.
        VyPDFAction_SetSubmitForm(p_document, p_target, url.constData(), unsigned(url.size()), m_flags & 0x125,
                                  args.use, args.exclude, args.dicts.constData(), args.dicts.size(),
                                  args.kinds.constData());
    }
    writeNext(p_document, p_target);
}

void VyPDFFormSubmitAction::setUrl(const QString &p_url)
{
    if (p_url != m_url) {
        m_url = p_url;
        markModified();
    }
}

void VyPDFFormSubmitAction::setFormat(int p_format)
{
    if (p_format == format())
        return;
    // Clears all three format bits before setting one, so that format() returns the new value:
    // going from 0x104 to format 1 leaves 0x4. Bits outside the three are kept, and 0 sets no bit
    // at all.
    m_flags &= ~(0x4 | 0x20 | 0x100);
    if (p_format == 1)
        m_flags |= 0x4;
    else if (p_format == 2)
        m_flags |= 0x20;
    else if (p_format == 3)
        m_flags |= 0x100;
    markModified();
}

void VyPDFFormSubmitAction::setFieldSelection(const VyPDFFieldSelection &p_selection)
{
    if (p_selection != m_selection) {
        m_selection = p_selection;
        markModified();
    }
}

// ---- Trigger map ---------------------------------------------------------------------------

VyPDFActionTriggerMap::~VyPDFActionTriggerMap()
{
    clear();
}

// 10 and 11 are not among the keys. The map accepts an entry under such a number, but read and
// write do not visit it.
QList<int> VyPDFActionTriggerMap::keys()
{
    return {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15};
}

void VyPDFActionTriggerMap::read(VyPDFActionTriggerMap &p_map, FPDF_DOCUMENT p_document, FPDF_FORMHANDLE p_form,
                                 VYPDF_ANNOTDICT p_widget)
{
    // Clearing comes before the null checks, so a failed read leaves an empty map instead of the
    // previous widget's actions.
    p_map.clear();
    VyPDFEngineLocker locker;
    if (!p_document || !p_form || !p_widget)
        return;
    for (int key : keys()) {
        FPDF_ACTION action = key < 0 ? VyPDFField_GetAction(p_widget) : VyPDFField_GetAAction(p_widget, key);
        // The key is inserted even if fromEngineAction returns null, which records that the
        // trigger is in use although there is no object for its action.
        if (action)
            p_map.m_actions.insert(key, VyPDFAction::fromEngineAction(p_document, p_form, action));
    }
}

void VyPDFActionTriggerMap::write(const VyPDFActionTriggerMap &p_map, FPDF_DOCUMENT p_document,
                                  VYPDF_ANNOTDICT p_widget)
{
    VyPDFEngineLocker locker;
    if (!p_document || !p_widget)
        return;
    for (int key : keys()) {
        const VyPDFAction *action = p_map.action(key);
        const bool activation = key < 0;
        // A key stored without action and a key missing from the map are treated alike: the
        // trigger is removed from the widget.
        if (!action) {
            if (activation)
                VyPDFField_RemoveAction(p_widget);
            else
                VyPDFField_RemoveAAction(p_widget, key);
            continue;
        }
        // The old dictionary stays alive under a backup key while an
        // unchanged action copies itself from it.
        const bool made = activation
                                  ? VyPDFField_DisableAction(p_widget) && VyPDFField_CreateAction(p_widget)
                                  : VyPDFField_DisableAAction(p_widget, key) && VyPDFField_CreateAAction(p_widget, key);
        // The handle is fetched only now, so that it refers to the newly created dictionary and
        // not to the one set aside.
        if (made)
            action->writeTo(p_document,
                            activation ? VyPDFField_GetAction(p_widget) : VyPDFField_GetAAction(p_widget, key));
        if (activation)
            VyPDFField_RemoveActionBackup(p_widget);
        else
            VyPDFField_RemoveAActionBackup(p_widget, key);
    }
}

// The target is cleared first, so the two maps must be different objects. Entries without action
// are carried over as well, since cloning null gives null.
void VyPDFActionTriggerMap::assign(VyPDFActionTriggerMap &p_target, const VyPDFActionTriggerMap *p_source)
{
    p_target.clear();
    if (!p_source)
        return;
    for (auto it = p_source->m_actions.cbegin(); it != p_source->m_actions.cend(); ++it)
        p_target.m_actions.insert(it.key(), VyPDFAction::clone(it.value()));
}

// The stored action is deleted before the clone is made, so p_action must not be that action or
// one of its follow-ups. Passing null has the same effect as clearAt.
void VyPDFActionTriggerMap::setAction(int p_key, const VyPDFAction *p_action)
{
    delete m_actions.value(p_key, nullptr);
    m_actions.insert(p_key, VyPDFAction::clone(p_action));
}

// Keeps the key in the map without an action, so isUsedWithoutAction becomes true; after remove,
// isUnused does.
void VyPDFActionTriggerMap::clearAt(int p_key)
{
    delete m_actions.value(p_key, nullptr);
    m_actions.insert(p_key, nullptr);
}

void VyPDFActionTriggerMap::remove(int p_key)
{
    // take returns null for a key that is not there, and deleting null does nothing.
    delete m_actions.take(p_key);
}

void VyPDFActionTriggerMap::clear()
{
    qDeleteAll(m_actions);
    m_actions.clear();
}
