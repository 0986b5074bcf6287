// PDF actions and destinations of the single view.

#include "VyPDFDocumentSingleView.h"

#include "VyPDFDocumentFormField.h"

#include "VyPDFActionSecurityCheck.h"
#include "VyPDFDocumentView.h"
#include "VyPDFViewEnv.h"

#include "VyAppCommandArguments.h"
#include "VyCommandId.h"
#include "VyGeometry.h"
#include "VyMessageBox.h"
#include "VyPDFDocument.h"
#include "VyPDFEngineAccess.h"
#include "VyPDFLibrary.h"
#include "VyPDFPageGeometryCache.h"
#include "vypdf_form.h"
#include "vypdf_nav.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cmath>

namespace {

double pageGapPx()
{
    return vySettingInt(QStringLiteral("view/page_gap"));
}

// The detail, a path or URI, is appended after translation, so tr() still looks up a constant
// source text.
QString withDetail(const QString &text, const QString &detail)
{
    return text + QStringLiteral("\n\n") + detail;
}

// Callers of the single-action methods may pass null when they don't want the text, so every
// message goes through this null check.
void setMessage(QString *message, const QString &text)
{
    if (message)
        *message = text;
}

// Reads the whole chain and picks out the step whose handle matches, so the data for a single
// action comes from the same reader as a full run. With no match, for example an empty chain, the
// result carries only the handle, and its destination and target stay unset.
VyPDFActionStep readStep(VyPDFDocument *document, FPDF_ACTION action)
{
    const QList<VyPDFActionStep> chain = vyPDFActionEngine()->readChain(document, action);
    for (const VyPDFActionStep &step : chain)
        if (step.action == action)
            return step;
    VyPDFActionStep none;
    none.action = action;
    return none;
}

} // namespace

// Turns an action and its follow-ups into plain step records, so that callers can run them without
// further engine reads. A missing document, handle or action gives an empty list, which callers
// treat as nothing to do.
QList<VyPDFActionStep> vyReadPDFActionChain(VyPDFDocument *document, FPDF_ACTION action)
{
    QList<VyPDFActionStep> steps;
    FPDF_DOCUMENT handle = document ? document->handle() : nullptr;
    if (!handle || !action)
        return steps;
    // The lock covers the engine reads below and is released on return. Callers can therefore show
    // dialogs or scroll while working through the steps without holding it.
    VyPDFEngineLocker locker;
    QList<FPDF_ACTION> chain;
    actionChain(action, chain);
    for (FPDF_ACTION each : chain) {
        VyPDFActionStep step;
        step.action = each;
        step.kind = int(FPDFAction_GetType(each));
        switch (step.kind) {
        case VYPDF_ACTION_GOTO:
            // When the engine finds no destination, hasDestination stays unset. The executing side
            // reports that as "not found", separately from a destination that was read but is not
            // valid.
            if (FPDF_DEST dest = FPDFAction_GetDest(handle, each)) {
                step.hasDestination = true;
                step.destination = readDestinationData(handle, dest);
            }
            break;
        case VYPDF_ACTION_REMOTEGOTO:
        case VYPDF_ACTION_LAUNCH:
            step.target = actionFilePath(each);
            break;
        case VYPDF_ACTION_URI:
            step.target = actionURIPath(handle, each);
            break;
        case VYPDF_ACTION_NAMED:
            step.target = namedActionName(each);
            break;
        // Other kinds keep only their handle and kind. They still get a step, so runActionSteps
        // can run them by handle or report them as unsupported.
        default:
            break;
        }
        steps.append(step);
    }
    return steps;
}

VyPDFActionEngine::~VyPDFActionEngine() = default;

QList<VyPDFActionStep> VyPDFActionEngine::readChain(VyPDFDocument *document, FPDF_ACTION action)
{
    return vyReadPDFActionChain(document, action);
}

// Resets the fields through the document's form-fill environment.
bool VyPDFActionEngine::resetForm(VyPDFDocument *document, FPDF_ACTION action)
{
    VyPDFDocumentFormField *form = document ? document->documentFormField() : nullptr;
    return form && form->doResetFormAction(action);
}

// Runs a script in the context of the bookmark or link that carried it. It returns false without a
// form handle, without an action, or for any other origin, because each of the two engine calls
// needs its own origin handle.
bool VyPDFActionEngine::runJavaScript(VyPDFDocument *document, const VyPDFActionOrigin &origin, FPDF_ACTION action)
{
    FPDF_FORMHANDLE form = document ? document->formHandle() : nullptr;
    if (!form || !action)
        return false;
    VyPDFEngineLocker locker;
    if (origin.kind == VyPDFActionOrigin::Bookmark)
        return VyPDFForm_DoBookmarkJavaScript(form, origin.bookmark, action) != 0;
    // The link handle is the link annotation's dictionary.
    if (origin.kind == VyPDFActionOrigin::Link)
        return VyPDFForm_DoLinkJavaScript(form, reinterpret_cast<VYPDF_ANNOTDICT>(origin.link), action) != 0;
    return false;
}

namespace {

// Returns a reference to the static pointer so that the setter can assign through it. Null means
// that no replacement is installed.
VyPDFActionEngine *&installedActionEngine()
{
    static VyPDFActionEngine *engine = nullptr;
    return engine;
}

} // namespace

// Gives the installed engine, or the built-in one when none is set, so the result is never null
// and callers use it unchecked.
VyPDFActionEngine *vyPDFActionEngine()
{
    static VyPDFActionEngine base;
    VyPDFActionEngine *engine = installedActionEngine();
    return engine ? engine : &base;
}

// The pointer is stored, not owned: nothing here deletes it. The engine must stay alive until it
// is replaced, and passing null brings the built-in one back.
void vySetPDFActionEngine(VyPDFActionEngine *engine)
{
    installedActionEngine() = engine;
}

// False means that the action must not run. The callers treat that as handled rather than failed,
// so a refusal raises no warning box.
bool VyPDFDocumentSingleView::checkActionSecurity(int kind, const QString &detail)
{
    return VyPDFActionSecurityCheck::check(window(), kind, detail, documentView());
}

void VyPDFDocumentSingleView::showActionWarning(const QString &message)
{
    VyMessageBox::exec(window(), tr("Warning"), message, VyMessageBox::Ok, VyMessageBox::Warning);
}

void VyPDFDocumentSingleView::executeAction(FPDF_ACTION action, const VyPDFActionOrigin *origin)
{
    runActionSteps(action, origin, true);
}

void VyPDFDocumentSingleView::executeSingleAction(FPDF_ACTION action)
{
    runActionSteps(action, nullptr, false);
}

// Reads the steps first, then runs them in order. A step that fails or is refused does not stop
// those after it. Each failure shows its own warning, while unsupported kinds are gathered into
// one.
void VyPDFDocumentSingleView::runActionSteps(FPDF_ACTION action, const VyPDFActionOrigin *origin, bool wholeChain)
{
    VyPDFDocument *document = pdfDocument();
    if (!action || !documentView() || !document || !document->handle())
        return;
    VyPDFActionEngine *engine = vyPDFActionEngine();
    QList<VyPDFActionStep> chain = engine->readChain(document, action);
    // Keeps only the leading step: from a chain of three, the last two are dropped. This counts on
    // readChain listing the given action first.
    if (!wholeChain && chain.size() > 1)
        chain = chain.mid(0, 1);
    QString chainMessage;
    for (const VyPDFActionStep &step : chain) {
        QString message;
        bool ok = true;
        switch (step.kind) {
        case VYPDF_ACTION_GOTO:
            if (!step.hasDestination) {
                message = tr("An action could not be executed. The location within the current document is not found.");
                ok = false;
            } else if (!step.destination.valid) {
                message = tr("An action could not be executed. The location within the current document is not valid.");
                ok = false;
            } else if (checkActionSecurity(VYPDF_ACTION_GOTO, QString())) {
                gotoDestination(step.destination);
            }
            break;
        case VYPDF_ACTION_REMOTEGOTO:
            ok = executeRemoteGoToAction(step.target, step.action, &message);
            break;
        case VYPDF_ACTION_URI:
            ok = executeUriAction(step.target, &message);
            break;
        case VYPDF_ACTION_LAUNCH:
            ok = executeLaunchAction(step.target, &message);
            break;
        case VYPDF_ACTION_NAMED:
            ok = executeNamedAction(step.target, &message);
            break;
        case VYPDF_ACTION_RESETFORM:
            if (document->documentFormField() && checkActionSecurity(VYPDF_ACTION_RESETFORM, QString()))
                engine->resetForm(document, step.action);
            break;
        case VYPDF_ACTION_JAVASCRIPT:
            // A script needs the bookmark or link it came from. With a null origin, as passed by
            // executeSingleAction, the step is skipped without a message.
            if (origin && (origin->kind == VyPDFActionOrigin::Bookmark || origin->kind == VyPDFActionOrigin::Link))
                engine->runJavaScript(document, *origin, step.action);
            break;
        default:
            // Only set here and shown after the loop, so three unsupported steps in one chain
            // still give a single box.
            chainMessage = tr("Some actions are currently not supported and could not be executed.");
            break;
        }
        // A step may fail without supplying a text; no box is shown then.
        if (!ok && !message.isEmpty())
            showActionWarning(message);
    }
    if (!chainMessage.isEmpty())
        showActionWarning(chainMessage);
}

// Runs one jump without its follow-ups. The text goes to the caller instead of a box, and the
// early return for a missing action or document leaves it untouched. A refused jump still returns
// true.
bool VyPDFDocumentSingleView::executeGoToAction(FPDF_ACTION action, QString *message)
{
    VyPDFDocument *document = pdfDocument();
    if (!action || !documentView() || !document || !document->handle())
        return false;
    const VyPDFActionStep step = readStep(document, action);
    if (!step.hasDestination) {
        setMessage(message,
                   tr("An action could not be executed. The location within the current document is not found."));
        return false;
    }
    if (!step.destination.valid) {
        setMessage(message,
                   tr("An action could not be executed. The location within the current document is not valid."));
        return false;
    }
    if (checkActionSecurity(VYPDF_ACTION_GOTO, QString()))
        gotoDestination(step.destination);
    return true;
}

// An absolute path is only cleaned. A relative one is joined to the document's folder:
// "../b/x.pdf" named in "/docs/a/report.pdf" becomes "/docs/b/x.pdf". The result is empty when the
// path is empty or the document has no file path, and callers must take that as "file not found".
QString VyPDFDocumentSingleView::resolveActionFilePath(const QString &path) const
{
    if (path.isEmpty() || !QDir::isRelativePath(path))
        return QDir::cleanPath(path);
    VyPDFDocument *document = const_cast<VyPDFDocumentSingleView *>(this)->pdfDocument();
    const QString documentPath = document ? document->filePath() : QString();
    if (documentPath.isEmpty())
        return QString(); // no folder to take it in
    return QDir::cleanPath(QFileInfo(documentPath).absolutePath() + QDir::separator() + path);
}

bool VyPDFDocumentSingleView::executeLaunchAction(const QString &filePath, QString *message)
{
    const QString path = resolveActionFilePath(filePath);
    // An unresolved path is empty, so the message falls back to the path as the action gave it.
    const QString shown = path.isEmpty() ? filePath : path;
    // The file is looked for before the security check, so the user is not asked about a file that
    // can't be opened. isFile() also turns folders away.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        setMessage(message, withDetail(tr("An action could not be executed. File not found:"), shown));
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    if (!url.isValid()) {
        setMessage(message, withDetail(tr("An action could not be executed. File path is not valid:"), shown));
        return false;
    }
    // The resolved path is what gets checked, and it is the same one that is opened below.
    if (!checkActionSecurity(VYPDF_ACTION_LAUNCH, path))
        return true;
    if (!QDesktopServices::openUrl(url)) {
        setMessage(message, withDetail(tr("Failed to open/launch file:"), path));
        return false;
    }
    return true;
}

// Follows the same order as executeLaunchAction: resolve, look for the file, then ask. The file is
// then opened through the application's command rather than by the desktop.
bool VyPDFDocumentSingleView::executeRemoteGoToAction(const QString &filePath, FPDF_ACTION action, QString *message)
{
    if (!action)
        return false;
    const QString path = resolveActionFilePath(filePath);
    const QString shown = path.isEmpty() ? filePath : path;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        setMessage(message, withDetail(tr("An action could not be executed. File not found:"), shown));
        return false;
    }
    if (!QUrl::fromLocalFile(path).isValid()) {
        setMessage(message, withDetail(tr("An action could not be executed. File path is not valid:"), shown));
        return false;
    }
    if (!checkActionSecurity(VYPDF_ACTION_REMOTEGOTO, path))
        return true;
    VyOpenPDFDocumentsArguments arguments;
    arguments.filePaths << path;
    // The action is matched to the path by its position in the list. Its handle belongs to this
    // view's document, so it is only usable while that document is open.
    arguments.gotoActions << static_cast<void *>(action);
    // The command reports success as 0.
    return m_commandManager.executeCommand(VyCommandId::OpenPDFDocuments, &arguments, nullptr) == 0;
}

bool VyPDFDocumentSingleView::executeUriAction(const QString &uri, QString *message)
{
    // The text is taken as already percent-encoded, so existing escapes are not encoded a second
    // time.
    const QUrl url = QUrl::fromEncoded(uri.toUtf8());
    if (!url.isValid() || uri.isEmpty()) {
        setMessage(message, withDetail(tr("An action could not be executed. URI of the website is not valid:"), uri));
        return false;
    }
    if (!checkActionSecurity(VYPDF_ACTION_URI, url.toString()))
        return true;
    if (!QDesktopServices::openUrl(url)) {
        setMessage(message, withDetail(tr("Failed to open website:"), uri));
        return false;
    }
    return true;
}

// Looks the name up in a fixed table, asks with the matching description, then runs it. Names are
// compared exactly, including case.
bool VyPDFDocumentSingleView::executeNamedAction(const QString &name, QString *message)
{
    struct Named
    {
        const char *name;
        const char *detail;
    };
    // QT_TR_NOOP only marks the texts for translation; tr() is applied when one is used. A new row
    // also needs its own branch below, because the final else takes whatever is left as SaveAs.
    static const Named table[] = {
            {"NextPage", QT_TR_NOOP("Jump to next page.")},   {"PrevPage", QT_TR_NOOP("Jump to previous page.")},
            {"FirstPage", QT_TR_NOOP("Jump to first page.")}, {"LastPage", QT_TR_NOOP("Jump to last page.")},
            {"Print", QT_TR_NOOP("Print current document.")}, {"SaveAs", QT_TR_NOOP("Save current document as.")},
    };
    const Named *found = nullptr;
    for (const Named &entry : table)
        if (name == QLatin1String(entry.name))
            found = &entry;
    if (!found) {
        setMessage(
                message,
                withDetail(tr("An action could not be executed. The named application task is not supported:"), name));
        return false;
    }
    if (!checkActionSecurity(VYPDF_ACTION_NAMED, tr(found->detail)))
        return true;
    const int actual = actualPageNr();
    if (name == QLatin1String("NextPage"))
        gotoPage(2, actual + 1, true, false, true);
    else if (name == QLatin1String("PrevPage"))
        gotoPage(2, actual - 1, true, false, true);
    else if (name == QLatin1String("FirstPage"))
        gotoPage(2, 0, true, false, true);
    else if (name == QLatin1String("LastPage"))
        gotoPage(2, pageLayout().pageCount - 1, true, false, true);
    else if (name == QLatin1String("Print"))
        m_commandManager.executeCommand(VyCommandId::PrintPDFDocuments, nullptr, nullptr);
    else
        m_commandManager.executeCommand(VyCommandId::SavePDFDocumentAs, nullptr, nullptr);
    return true;
}

// Returns false at once when there is no form to reset, so the user is not asked for nothing. A
// refusal counts as true; otherwise the engine's result is passed on.
bool VyPDFDocumentSingleView::executeResetFormAction(FPDF_ACTION action)
{
    VyPDFDocument *document = pdfDocument();
    if (!action || !document || !document->documentFormField())
        return false;
    if (!checkActionSecurity(VYPDF_ACTION_RESETFORM, QString()))
        return true;
    return vyPDFActionEngine()->resetForm(document, action);
}

// Jumps to the page first, then refines zoom and position by view kind. A destination that is
// invalid or whose page is out of range leaves the view as it is, and an unknown kind ends with
// the page jump alone.
void VyPDFDocumentSingleView::gotoDestination(const VyPDFDestinationData &d)
{
    if (!d.valid || d.pageIndex < 0 || d.pageIndex >= pageLayout().pageCount)
        return;
    gotoPage(2, d.pageIndex, true, false, true);
    const double g = pageGapPx();
    // A lambda rather than a value, because layout positions change with the zoom: it must be
    // called after zoomBy.
    auto targetPoint = [this, &d]() {
        int page = d.pageIndex;
        QPointF p = mapPoint(QPointF(d.hasLeft ? d.left : 0.0, d.hasTop ? d.top : 0.0), PdfUserSpace, LayoutPx, &page);
        if (!d.hasTop) {
            page = d.pageIndex;
            p.setY(mapPoint(QPointF(0, 0), UnrotatedPageNorm, LayoutPx, &page).y());
        }
        return p;
    };
    switch (d.viewKind) {
    case 1:
        if (d.hasZoom && d.zoom > 0)
            zoomBy(1, d.zoom, nullptr, false);
        scrollTo(targetPoint());
        break;
    case 2:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8: {
        // The gap is taken off on both sides: a viewport 920 wide with a gap of 10 leaves 900.
        const QSizeF available(viewportSize().width() - 2 * g, viewportSize().height() - 2 * g);
        const QRectF rect = pageLayout().pageSlots[d.pageIndex].rect;
        // The slot is laid out at the current zoom; dividing by it gives the page size at 100 %.
        const QSizeF page(rect.width() / zoom(), rect.height() / zoom());
        if (page.width() <= 0 || page.height() <= 0)
            break;
        double z = zoom();
        // Kinds 2 and 6 fit the whole page, 3 and 7 the width, 4 and 8 the height. With 900 x 600
        // available and a page of 600 x 800, the width gives 900 / 600 = 1.5 and the height 600 /
        // 800 = 0.75.
        if (d.viewKind == 2 || d.viewKind == 6)
            z = fitRect(QRectF(QPointF(0, 0), page), QRectF(QPointF(0, 0), available), 1, true).height()
                / page.height();
        else if (d.viewKind == 3 || d.viewKind == 7)
            z = available.width() / page.width();
        else
            z = available.height() / page.height();
        // Compared to five decimals, so rounding noise such as 1.000001 against 1.0 causes no
        // zoom. This matters because zoomBy without keepConstraint also ends the zoom constraint.
        if (std::round(z * 100000.0) != std::round(zoom() * 100000.0))
            zoomBy(1, z, nullptr, false);
        scrollTo(targetPoint());
        break;
    }
    case 5:
        // All four sides are needed to form the rectangle; otherwise only the page jump above
        // takes effect.
        if (d.hasLeft && d.hasTop && d.hasRight && d.hasBottom) {
            int page = d.pageIndex;
            const QPointF a = mapPoint(QPointF(d.left, d.top), PdfUserSpace, WidgetPx, &page);
            page = d.pageIndex;
            const QPointF b = mapPoint(QPointF(d.right, d.bottom), PdfUserSpace, WidgetPx, &page);
            // Page rotation and the upward y axis can swap the corners, so the rectangle is
            // normalised before zooming.
            zoomToRect(QRectF(a, b).normalized());
        }
        break;
    default:
        break;
    }
}

// Describes the current view as a kind 1 destination that gotoDestination can take back: the
// actual page and the height on it where the viewport starts. Without page geometry no top is set,
// and going there shows the start of the page.
VyPDFDestinationData VyPDFDocumentSingleView::destinationOfView()
{
    VyPDFDestinationData d;
    d.valid = true;
    d.viewKind = 1;
    d.pageIndex = actualPageNr();
    int page = d.pageIndex;
    const QPointF user = mapPoint(scrollPosition(), LayoutPx, PdfUserSpace, &page, false);
    QSizeF size;
    int rotation = 0;
    QRectF box;
    if (vyPageGeometryAt(pageGeometries(), d.pageIndex, &size, &rotation, &box)) {
        d.hasTop = true;
        // The scroll position can lie outside the page, for example in the gap above it. On a box
        // 800 high, 850 becomes 800 and -20 becomes 0.
        d.top = qBound(0.0, user.y(), box.height());
    }
    return d;
}
