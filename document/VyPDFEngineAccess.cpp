/*
 * Translates between the PDF engine's C handles and Qt values: destinations, bookmark titles and
 * colors, actions and their chains, and document information keys. Destinations pass through one
 * record, VyPDFDestinationData, in which each coordinate has a flag telling whether it was given.
 * Reading and writing share a single table of parameter order per view kind, so a record goes back
 * in the order it was read. Most string getters only wrap an engine call in a lambda and leave the
 * buffer handling to readEngineText. Functions that take the engine lock may call others that take
 * it too, so the lock must allow nesting.
 */
#include "VyPDFEngineAccess.h"

#include "VyPDFEngineText.h"
#include "VyPDFLibrary.h"

#include "vypdf_nav.h"

#include <QSet>
#include <QStringList>
#include <cmath>
#include <cstring>

namespace {

// Which value a view kind's parameters fill, in PDF array order.
enum Param { Left, Top, Right, Bottom, Zoom };

// The order is that of the PDF array, which is why kind 5 has bottom before right and top last.
// Kinds not listed, such as 2 and 6, take no parameters. A change here affects
// makeDestinationData, readDestinationData and explicitDest alike.
QList<Param> parametersOfKind(int viewKind)
{
    switch (viewKind) {
    case 1:
        return {Left, Top, Zoom};
    case 3:
    case 7:
        return {Top};
    case 4:
    case 8:
        return {Left};
    case 5:
        return {Left, Bottom, Right, Top};
    default:
        return {};
    }
}

// Sets value and flag together; a field whose flag stays false counts as not given, whatever
// number it holds.
void place(VyPDFDestinationData &d, Param p, double value)
{
    switch (p) {
    case Left:
        d.left = value;
        d.hasLeft = true;
        break;
    case Top:
        d.top = value;
        d.hasTop = true;
        break;
    case Right:
        d.right = value;
        d.hasRight = true;
        break;
    case Bottom:
        d.bottom = value;
        d.hasBottom = true;
        break;
    case Zoom:
        // A zoom of 0 keeps the current zoom.
        if (value != 0) {
            d.zoom = value;
            d.hasZoom = true;
        }
        break;
    }
}

// A damaged or crafted file's NaN, infinity or a value far beyond any page
// (user space ends at 14,400 units, times a user unit) counts as not given.
bool plausibleValue(float value)
{
    return std::isfinite(value) && std::fabs(value) <= 1.0e6f;
}

bool sameParameter(bool hasA, double a, bool hasB, double b)
{
    // Values are compared only when both sides have one, so a leftover number in a field that was
    // not given cannot make two records differ.
    return hasA == hasB && (!hasA || a == b);
}

} // namespace

bool VyPDFDestinationData::operator==(const VyPDFDestinationData &o) const
{
    return valid == o.valid && pageIndex == o.pageIndex && viewKind == o.viewKind
           && sameParameter(hasLeft, left, o.hasLeft, o.left) && sameParameter(hasTop, top, o.hasTop, o.top)
           && sameParameter(hasRight, right, o.hasRight, o.right)
           && sameParameter(hasBottom, bottom, o.hasBottom, o.bottom)
           && sameParameter(hasZoom, zoom, o.hasZoom, o.zoom);
}

// Parameters are matched by position, and missing ones stay not given: kind 5 with 10 and 20 sets
// left 10 and bottom 20 but no right or top. Kind 1 with 50, 700, 0 sets left and top and leaves
// zoom not given. For a view kind of 0 the record is not marked valid but still carries the page
// index.
VyPDFDestinationData makeDestinationData(int pageIndex, int viewKind, const QList<float> &parameters)
{
    VyPDFDestinationData d;
    d.pageIndex = pageIndex;
    if (pageIndex < 0 || viewKind == 0)
        return d;
    d.valid = true;
    d.viewKind = viewKind;
    const QList<Param> order = parametersOfKind(viewKind);
    for (int i = 0; i < order.size() && i < parameters.size() && i < 4; ++i)
        place(d, order[i], parameters[i]);
    return d;
}

// Has three outcomes: without a page the default record is returned, with a page but view kind 0
// only the page index is filled in, and otherwise the record is valid.
VyPDFDestinationData readDestinationData(FPDF_DOCUMENT document, FPDF_DEST destination)
{
    VyPDFEngineLocker locker;
    const int page = document && destination ? FPDFDest_GetDestPageIndex(document, destination) : -1;
    if (page < 0)
        return VyPDFDestinationData();
    unsigned int count = 0;
    float values[4] = {0, 0, 0, 0};
    int has[4] = {0, 0, 0, 0};
    const int kind = VyPDFDest_GetViewEx(destination, &count, values, has);
    VyPDFDestinationData d;
    d.pageIndex = page;
    if (kind == 0)
        return d;
    d.valid = true;
    d.viewKind = kind;
    const QList<Param> order = parametersOfKind(kind);
    // Positions are kept when a value is absent. For kind 1 with flags 0, 1, 1 and the values 700
    // and 2 in the last two slots, top becomes 700 and zoom 2, while left stays not given. No kind
    // has more than four parameters, so the arrays are not overrun.
    for (int i = 0; i < order.size() && i < int(count); ++i)
        if (has[i] && plausibleValue(values[i]))
            place(d, order[i], values[i]);
    return d;
}

VyPDFDestinationData bookmarkDestinationData(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark)
{
    if (!document || !bookmark)
        return VyPDFDestinationData();
    // Taken here although readDestinationData locks as well, so that the destination handle is
    // fetched and read under one unbroken lock.
    VyPDFEngineLocker locker;
    return readDestinationData(document, FPDFBookmark_GetDest(document, bookmark));
}

VyPDFDestinationData linkDestinationData(FPDF_DOCUMENT document, FPDF_LINK link)
{
    if (!document || !link)
        return VyPDFDestinationData();
    VyPDFEngineLocker locker;
    return readDestinationData(document, FPDFLink_GetDest(document, link));
}

VyPDFDestinationData namedDestinationData(FPDF_DOCUMENT document, const QString &name)
{
    if (!document)
        return VyPDFDestinationData();
    VyPDFEngineLocker locker;
    // Kept in a named variable because the engine gets a bare pointer into it.
    const QByteArray bytes = name.toUtf8();
    return readDestinationData(document, FPDF_GetNamedDestByName(document, bytes.constData()));
}

namespace {

// The destination writers' arguments for a record: the parameters of its
// kind in PDF array order, each with its flag.
struct ExplicitDest
{
    int count = 0;
    float values[4] = {0, 0, 0, 0};
    int has[4] = {0, 0, 0, 0};
};

// The reverse of place(). A parameter that was not given still takes up its slot with a flag of 0,
// or the later ones would move forward: kind 1 with only top set gives a count of 3 and the flags
// 0, 1, 0.
ExplicitDest explicitDest(const VyPDFDestinationData &d)
{
    ExplicitDest e;
    for (Param p : parametersOfKind(d.viewKind)) {
        switch (p) {
        case Left:
            e.values[e.count] = float(d.left);
            e.has[e.count] = d.hasLeft;
            break;
        case Top:
            e.values[e.count] = float(d.top);
            e.has[e.count] = d.hasTop;
            break;
        case Right:
            e.values[e.count] = float(d.right);
            e.has[e.count] = d.hasRight;
            break;
        case Bottom:
            e.values[e.count] = float(d.bottom);
            e.has[e.count] = d.hasBottom;
            break;
        case Zoom:
            e.values[e.count] = float(d.zoom);
            e.has[e.count] = d.hasZoom;
            break;
        }
        ++e.count;
    }
    return e;
}

} // namespace

// Writes the record with the engine's destination writer for the object.
template<typename Handle, typename Write>
void writeDestination(FPDF_DOCUMENT document, Handle object, const VyPDFDestinationData &d, Write write)
{
    if (!document || !object)
        return;
    // Local to this call, so the engine writer gets pointers to arrays that live only until it
    // returns.
    const ExplicitDest e = explicitDest(d);
    VyPDFEngineLocker locker;
    write(document, object, d.pageIndex, d.viewKind, e.count, e.has, e.values);
}

void setBookmarkDestination(FPDF_DOCUMENT document, FPDF_BOOKMARK bookmark, const VyPDFDestinationData &destination)
{
    writeDestination(document, bookmark, destination, VyPDFBookmark_SetExplicitDest);
}

void setLinkDestination(FPDF_DOCUMENT document, FPDF_LINK link, const VyPDFDestinationData &destination)
{
    // A link's dictionary takes Dest and A as an outline item's does.
    writeDestination(document, reinterpret_cast<FPDF_BOOKMARK>(link), destination, VyPDFBookmark_SetExplicitDest);
}

void setActionDestination(FPDF_DOCUMENT document, FPDF_ACTION action, const VyPDFDestinationData &destination)
{
    writeDestination(document, action, destination, VyPDFAction_SetExplicitDest);
}

QString actionFilePath(FPDF_ACTION action)
{
    if (!action)
        return QString();
    // The lambda fits the engine getter to the buffer and size form that readEngineText calls. The
    // encoding named here has to match what the getter writes: UTF-8 for file paths, URIs and
    // action names, UTF-16 for scripts, titles and destination names.
    return readEngineText(VyEngineTextEncoding::Utf8,
                          [action](void *b, unsigned long n) { return FPDFAction_GetFilePath(action, b, n); });
}

QString actionURIPath(FPDF_DOCUMENT document, FPDF_ACTION action)
{
    if (!document || !action)
        return QString();
    return readEngineText(VyEngineTextEncoding::Utf8, [document, action](void *b, unsigned long n) {
        return FPDFAction_GetURIPath(document, action, b, n);
    });
}

QString namedActionName(FPDF_ACTION action)
{
    if (!action)
        return QString();
    return readEngineText(VyEngineTextEncoding::Utf8,
                          [action](void *b, unsigned long n) { return VyPDFAction_GetNamedAction(action, b, n); });
}

QString javaScriptActionScript(FPDF_ACTION action)
{
    if (!action)
        return QString();
    return readEngineText(VyEngineTextEncoding::Utf16,
                          [action](void *b, unsigned long n) { return VyPDFAction_GetJavaScript(action, b, n); });
}

QString actionNamedDestination(FPDF_ACTION action)
{
    if (!action)
        return QString();
    return readEngineText(VyEngineTextEncoding::Utf16,
                          [action](void *b, unsigned long n) { return VyPDFAction_GetNamedDest(action, b, n); });
}

QString bookmarkTitle(FPDF_BOOKMARK bookmark)
{
    if (!bookmark)
        return QString();
    return readEngineText(VyEngineTextEncoding::Utf16,
                          [bookmark](void *b, unsigned long n) { return FPDFBookmark_GetTitle(bookmark, b, n); });
}

QString bookmarkNamedDestination(FPDF_BOOKMARK bookmark)
{
    if (!bookmark)
        return QString();
    return readEngineText(VyEngineTextEncoding::Utf16,
                          [bookmark](void *b, unsigned long n) { return VyPDFBookmark_GetNamedDest(bookmark, b, n); });
}

QString linkNamedDestination(FPDF_LINK link)
{
    if (!link)
        return QString();
    return readEngineText(VyEngineTextEncoding::Utf16,
                          [link](void *b, unsigned long n) { return VyPDFLink_GetNamedDest(link, b, n); });
}

QString namedDestinationName(FPDF_DOCUMENT document, int index)
{
    if (!document || index < 0)
        return QString();
    return readEngineText(VyEngineTextEncoding::Utf16, [document, index](void *b, unsigned long n) -> unsigned long {
        // This engine call takes the length as a signed in and out parameter and returns a handle,
        // unlike the other getters. The lambda turns it into a returned byte count, with 0 for a
        // missing entry or for the negative length that reports a buffer that is too small.
        long length = long(n);
        if (!FPDF_GetNamedDest(document, index, b, &length) || length < 0)
            return 0;
        return (unsigned long)length;
    });
}

int namedDestinationCount(FPDF_DOCUMENT document)
{
    if (!document)
        return 0;
    VyPDFEngineLocker locker;
    return int(FPDF_CountNamedDests(document));
}

// Calls visit with each name the engine reports. It runs while the engine lock is held, so it
// should be short and must not wait for a thread that needs the engine.
void visitNamedDestinationNames(FPDF_DOCUMENT document, const std::function<bool(const QString &)> &visit)
{
    if (!document || !visit)
        return;
    struct Visit
    {
        const std::function<bool(const QString &)> &visit;
        // A plain C callback cannot capture anything, so the Visit object travels through the user
        // pointer. It holds only a reference to the caller's function, which is enough because the
        // walk ends before this function returns. The visitor's true is passed on as 0 and its
        // false as 1.
        static int call(void *user, const char *name, unsigned long length)
        {
            return static_cast<Visit *>(user)->visit(QString::fromUtf8(name, int(length))) ? 0 : 1;
        }
    } state {visit};
    VyPDFEngineLocker locker;
    VyPDF_VisitNamedDests(document, &Visit::call, &state);
}

QColor bookmarkColor(FPDF_BOOKMARK bookmark)
{
    if (!bookmark)
        return QColor(Qt::black);
    VyPDFEngineLocker locker;
    float r = 0, g = 0, b = 0;
    if (!VyPDFBookmark_GetColor(bookmark, &r, &g, &b))
        return QColor(Qt::black);
    // The components come from the file and may lie outside the 0 to 1 range that QColor expects;
    // 1.5, for example, is clipped to 1.
    return QColor::fromRgbF(qBound(0.0f, r, 1.0f), qBound(0.0f, g, 1.0f), qBound(0.0f, b, 1.0f), 1.0);
}

void setBookmarkTitle(FPDF_BOOKMARK bookmark, const QString &title)
{
    if (!bookmark)
        return;
    // UTF-16LE without byte-order mark.
    QByteArray bytes;
    // Splitting each unit by hand gives low byte first on any host: U+20AC becomes AC 20. A
    // character beyond the basic plane is two units in a QString and is written as two. The length
    // passed below counts bytes, not characters.
    for (QChar c : title) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    VyPDFEngineLocker locker;
    VyPDFBookmark_SetTitle(bookmark, bytes.constData(), (unsigned long)bytes.size());
}

void setBookmarkColor(FPDF_BOOKMARK bookmark, const QColor &color)
{
    if (!bookmark)
        return;
    VyPDFEngineLocker locker;
    // Only red, green and blue are passed on; the color's alpha is dropped.
    VyPDFBookmark_SetColor(bookmark, float(color.redF()), float(color.greenF()), float(color.blueF()));
}

namespace {

void appendChain(FPDF_ACTION action, QList<FPDF_ACTION> &chain, QSet<FPDF_ACTION> &seen)
{
    // Depth-first over an explicit stack, so long chains cannot exhaust
    // the call stack.
    QList<FPDF_ACTION> pending {action};
    while (!pending.isEmpty()) {
        FPDF_ACTION current = pending.takeLast();
        // The seen set ends cycles and keeps an action reached by two paths from being listed
        // twice.
        if (!current || seen.contains(current))
            continue;
        seen.insert(current);
        chain.append(current);
        const int count = VyPDFAction_CountNext(current);
        // Pushed last to first, because takeLast then yields the first follow-up first. If A is
        // followed by B and C, and B by D, the chain is A, B, D, C.
        for (int i = count - 1; i >= 0; --i)
            pending.append(VyPDFAction_GetNext(current, i));
    }
}

} // namespace

// The old content is cleared before the null check, so a null action gives an empty chain rather
// than a stale one.
void actionChain(FPDF_ACTION action, QList<FPDF_ACTION> &chain)
{
    chain.clear();
    if (!action)
        return;
    VyPDFEngineLocker locker;
    QSet<FPDF_ACTION> seen;
    appendChain(action, chain, seen);
}

QString VyPDFActionHelper::actionTypeName(int type, bool longForm, bool empty)
{
    struct Names
    {
        const char *longName;
        const char *shortName;
    };
    // The position in the table is the action type, so entries must not be reordered, and a new
    // one also needs the upper bound below raised. QT_TR_NOOP only marks the strings for
    // translation; tr() looks them up at each call, so the static table does not fix a language.
    static const Names names[] = {
            {QT_TR_NOOP("Unknown action"), QT_TR_NOOP("Unknown")},
            {QT_TR_NOOP("Go to this document's destination"), QT_TR_NOOP("Goto")},
            {QT_TR_NOOP("Go to another document's destination"), QT_TR_NOOP("Goto remote")},
            {QT_TR_NOOP("Go to embedded document destination"), QT_TR_NOOP("Goto embedded")},
            {QT_TR_NOOP("Launch/open file"), QT_TR_NOOP("Launch")},
            {QT_TR_NOOP("Read article thread"), QT_TR_NOOP("Thread")},
            {QT_TR_NOOP("Open web URI"), QT_TR_NOOP("URI")},
            {QT_TR_NOOP("Play sound"), QT_TR_NOOP("Sound")},
            {QT_TR_NOOP("Play/stop/pause/resume movie"), QT_TR_NOOP("Movie")},
            {QT_TR_NOOP("Show/hide annotations"), QT_TR_NOOP("Show/hide")},
            {QT_TR_NOOP("Perform named application action"), QT_TR_NOOP("Named ")},
            {QT_TR_NOOP("Send form data to URL"), QT_TR_NOOP("Submit form")},
            {QT_TR_NOOP("Reset form fields to defaults"), QT_TR_NOOP("Reset form")},
            {QT_TR_NOOP("Import form field values from file"), QT_TR_NOOP("Import data")},
            {QT_TR_NOOP("Execute javascript"), QT_TR_NOOP("Javascript")},
            {QT_TR_NOOP("Set state of optional content groups"), QT_TR_NOOP("Set OCG state")},
            {QT_TR_NOOP("Control multimedia content playing"), QT_TR_NOOP("Rendition")},
            {QT_TR_NOOP("Control document transition drawing during actions"), QT_TR_NOOP("Transition")},
            {QT_TR_NOOP("Set current view of 3D annotation"), QT_TR_NOOP("Goto 3D View")},
    };
    if (type < 0 || type > 18)
        return QString();
    // The empty flag matters for type 0 alone; the other types keep their names.
    if (type == 0 && empty)
        return longForm ? tr("Empty action") : tr("Empty");
    return tr(longForm ? names[type].longName : names[type].shortName);
}

// The position is the key number that VyPDFDocument::metaText passes in, so the order must stay: 3
// gives Keywords. An index outside the table, such as -1 or 8, gives an empty string, which
// metaText treats as no value.
QString documentInfoKey(int index)
{
    static const char *const keys[] = {"Title",   "Author",   "Subject",      "Keywords",
                                       "Creator", "Producer", "CreationDate", "ModDate"};
    if (index < 0 || index >= int(sizeof keys / sizeof *keys))
        return QString();
    return QLatin1String(keys[index]);
}

// Block reader for a document held in memory: param must point to a QByteArray that stays alive
// and unchanged for as long as the engine reads from it. Returns 1 on success and 0 on failure.
int byteArrayGetBlock(void *param, unsigned long position, unsigned char *buffer, unsigned long size)
{
    const QByteArray *data = static_cast<const QByteArray *>(param);
    if (!data || !buffer)
        return 0;
    const unsigned long length = (unsigned long)data->size();
    // Compared without computing position + size, which could wrap round
    // and let a huge block through.
    if (position >= length || size > length - position)
        return 0;
    if (size > 0)
        std::memcpy(buffer, data->constData() + position, size);
    return 1;
}
