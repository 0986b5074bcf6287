/*
 * Links one document to the PDF engine's form-fill environment, in both directions. Attaching
 * hooks the document's signals, fills two host records and hands them to the engine, which calls
 * back through them; a callback finds its object through the owner stored behind the record and
 * ends in a virtual method that a subclass can override. The other way, the page, action, reset,
 * check and export methods take the engine lock, test that the form can be used and call the
 * engine with m_formHandle. Until an attach has produced that handle they do nothing, or return
 * false or an empty string.
 */
#include "VyPDFDocumentFormField.h"

#include "VyPDFDocument.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"

#include "vypdf_field.h"
#include "vypdf_form.h"

#include <QDebug>

#include <cstring>

namespace {

// The environment serving a record the engine passes back.
VyPDFDocumentFormField *ownerOf(FPDF_FORMFILLINFO *p_info)
{
    // The cast holds only because info is the first member of VyPDFFormFillRecord, so both share
    // one address. It must stay first, and a pointer to an FPDF_FORMFILLINFO that does not sit
    // inside such a record must not come here.
    return p_info ? reinterpret_cast<VyPDFFormFillRecord *>(p_info)->owner : nullptr;
}

VyPDFDocumentFormField *ownerOf(IPDF_JSPLATFORM *p_platform)
{
    // Same layout rule as above: platform has to remain the first member of
    // VyPDFScriptPlatformRecord.
    return p_platform ? reinterpret_cast<VyPDFScriptPlatformRecord *>(p_platform)->owner : nullptr;
}

// Calls the owner's operation; with no owner, the result's zero value.
template<typename Record, typename Call>
auto dispatch(Record *p_record, Call &&p_call) -> decltype(p_call(static_cast<VyPDFDocumentFormField *>(nullptr)))
{
    using R = decltype(p_call(static_cast<VyPDFDocumentFormField *>(nullptr)));
    // The overload of ownerOf is picked by the record type, so one dispatch serves both kinds of
    // record. The owner is null while a record is still zeroed by the constructor, before attach
    // fills it in.
    VyPDFDocumentFormField *owner = ownerOf(p_record);
    if (!owner) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R();
    }
    return p_call(owner);
}

// The outer lambdas must stay free of captures, or they no longer convert to the plain function
// pointers the record holds. The inner ones may capture the arguments by reference because
// dispatch runs them before it returns.
void bindScriptPlatform(IPDF_JSPLATFORM &j)
{
    using P = IPDF_JSPLATFORM;
    j.app_alert = [](P *p, FPDF_WIDESTRING m, FPDF_WIDESTRING t, int type, int icon) {
        return dispatch(p, [&](auto *o) { return o->jsAppAlert(m, t, type, icon); });
    };
    j.app_beep = [](P *p, int type) { dispatch(p, [&](auto *o) { o->jsAppBeep(type); }); };
    j.app_response = [](P *p, FPDF_WIDESTRING q, FPDF_WIDESTRING t, FPDF_WIDESTRING d, FPDF_WIDESTRING l, FPDF_BOOL pw,
                        void *r,
                        int n) { return dispatch(p, [&](auto *o) { return o->jsAppResponse(q, t, d, l, pw, r, n); }); };
    j.Doc_getFilePath = [](P *p, void *b, int n) {
        return dispatch(p, [&](auto *o) { return o->jsDocGetFilePath(b, n); });
    };
    j.Doc_mail = [](P *p, void *d, int n, FPDF_BOOL ui, FPDF_WIDESTRING to, FPDF_WIDESTRING s, FPDF_WIDESTRING cc,
                    FPDF_WIDESTRING bcc,
                    FPDF_WIDESTRING m) { dispatch(p, [&](auto *o) { o->jsDocMail(d, n, ui, to, s, cc, bcc, m); }); };
    j.Doc_print = [](P *p, FPDF_BOOL ui, int s, int e, FPDF_BOOL silent, FPDF_BOOL shrink, FPDF_BOOL image,
                     FPDF_BOOL rev, FPDF_BOOL annots) {
        dispatch(p, [&](auto *o) { o->jsDocPrint(ui, s, e, silent, shrink, image, rev, annots); });
    };
    j.Doc_submitForm = [](P *p, void *d, int n, FPDF_WIDESTRING url) {
        dispatch(p, [&](auto *o) { o->jsDocSubmitForm(d, n, url); });
    };
    j.Doc_gotoPage = [](P *p, int page) { dispatch(p, [&](auto *o) { o->jsDocGotoPage(page); }); };
    j.Field_browse = [](P *p, void *b, int n) { return dispatch(p, [&](auto *o) { return o->jsFieldBrowse(b, n); }); };
}

// Follows the same pattern as the script platform. The engine's record pointer is the only way
// back to the object, so a new entry has to go through dispatch and not through any captured
// state.
void bindFormFill(FPDF_FORMFILLINFO &f)
{
    using F = FPDF_FORMFILLINFO;
    f.Release = [](F *p) { dispatch(p, [&](auto *o) { o->ffiRelease(); }); };
    f.FFI_Invalidate = [](F *p, FPDF_PAGE page, double l, double t, double r, double b) {
        dispatch(p, [&](auto *o) { o->ffiInvalidate(page, l, t, r, b); });
    };
    f.FFI_SetCursor = [](F *p, int c) { dispatch(p, [&](auto *o) { o->ffiSetCursor(c); }); };
    f.FFI_SetTimer = [](F *p, int e, TimerCallback cb) {
        return dispatch(p, [&](auto *o) { return o->ffiSetTimer(e, cb); });
    };
    f.FFI_KillTimer = [](F *p, int id) { dispatch(p, [&](auto *o) { o->ffiKillTimer(id); }); };
    f.FFI_GetLocalTime = [](F *p) { return dispatch(p, [&](auto *o) { return o->ffiGetLocalTime(); }); };
    f.FFI_OnChange = [](F *p) { dispatch(p, [&](auto *o) { o->ffiOnChange(); }); };
    f.FFI_GetPage = [](F *p, FPDF_DOCUMENT d, int i) {
        return dispatch(p, [&](auto *o) { return o->ffiGetPage(d, i); });
    };
    f.FFI_GetCurrentPage = [](F *p, FPDF_DOCUMENT d) {
        return dispatch(p, [&](auto *o) { return o->ffiGetCurrentPage(d); });
    };
    f.FFI_GetRotation = [](F *p, FPDF_PAGE page) {
        return dispatch(p, [&](auto *o) { return o->ffiGetRotation(page); });
    };
    f.FFI_ExecuteNamedAction = [](F *p, FPDF_BYTESTRING n) {
        dispatch(p, [&](auto *o) { o->ffiExecuteNamedAction(n); });
    };
    f.FFI_SetTextFieldFocus = [](F *p, FPDF_WIDESTRING v, FPDF_DWORD n, FPDF_BOOL focus) {
        dispatch(p, [&](auto *o) { o->ffiSetTextFieldFocus(v, n, focus); });
    };
    f.FFI_DoURIAction = [](F *p, FPDF_BYTESTRING uri) { dispatch(p, [&](auto *o) { o->ffiDoURIAction(uri); }); };
    f.FFI_DoGoToAction = [](F *p, int page, int zoom, float *pos, int n) {
        dispatch(p, [&](auto *o) { o->ffiDoGoToAction(page, zoom, pos, n); });
    };
    f.FFI_VyDoGoToAction = [](F *p, FPDF_ACTION a) { dispatch(p, [&](auto *o) { o->ffiVyDoGoToAction(a); }); };
    f.FFI_VyDoRemoteGoToAction = [](F *p, FPDF_ACTION a) {
        dispatch(p, [&](auto *o) { o->ffiVyDoRemoteGoToAction(a); });
    };
    f.FFI_VyDoLaunchAction = [](F *p, FPDF_ACTION a) { dispatch(p, [&](auto *o) { o->ffiVyDoLaunchAction(a); }); };
    f.FFI_VyDoResetFormAction = [](F *p, FPDF_ACTION a) {
        dispatch(p, [&](auto *o) { o->ffiVyDoResetFormAction(a); });
    };
    // The virtual method returns bool while the engine expects an int, so the answer is turned
    // into 1 or 0 here. A missing owner also gives 0, which means scripts are not allowed.
    f.FFI_VyIsJavaScriptAllowed = [](F *p) {
        return dispatch(p, [&](auto *o) { return o->ffiVyIsJavaScriptAllowed() ? 1 : 0; });
    };
    f.FFI_DisplayCaret = [](F *p, FPDF_PAGE page, FPDF_BOOL v, double l, double t, double r, double b) {
        dispatch(p, [&](auto *o) { o->ffiDisplayCaret(page, v, l, t, r, b); });
    };
    f.FFI_GetCurrentPageIndex = [](F *p, FPDF_DOCUMENT d) {
        return dispatch(p, [&](auto *o) { return o->ffiGetCurrentPageIndex(d); });
    };
    f.FFI_SetCurrentPage = [](F *p, FPDF_DOCUMENT d, int i) {
        dispatch(p, [&](auto *o) { o->ffiSetCurrentPage(d, i); });
    };
    f.FFI_GotoURL = [](F *p, FPDF_DOCUMENT d, FPDF_WIDESTRING url) {
        dispatch(p, [&](auto *o) { o->ffiGotoURL(d, url); });
    };
    f.FFI_GetPageViewRect = [](F *p, FPDF_PAGE page, double *l, double *t, double *r, double *b) {
        dispatch(p, [&](auto *o) { o->ffiGetPageViewRect(page, l, t, r, b); });
    };
    f.FFI_PageEvent = [](F *p, int n, FPDF_DWORD e) { dispatch(p, [&](auto *o) { o->ffiPageEvent(n, e); }); };
    f.FFI_PopupMenu = [](F *p, FPDF_PAGE page, FPDF_WIDGET w, int m, float x, float y) {
        // The cast is done inside the inner lambda so that dispatch deduces FPDF_BOOL as its
        // result type and its fallback without an owner has that type too. The two request
        // callbacks further down do the same.
        return dispatch(p, [&](auto *o) { return FPDF_BOOL(o->ffiPopupMenu(page, w, m, x, y) ? 1 : 0); });
    };
    f.FFI_OpenFile = [](F *p, int flag, FPDF_WIDESTRING url, const char *mode) {
        return dispatch(p, [&](auto *o) { return o->ffiOpenFile(flag, url, mode); });
    };
    f.FFI_EmailTo = [](F *p, FPDF_FILEHANDLER *h, FPDF_WIDESTRING to, FPDF_WIDESTRING s, FPDF_WIDESTRING cc,
                       FPDF_WIDESTRING bcc,
                       FPDF_WIDESTRING m) { dispatch(p, [&](auto *o) { o->ffiEmailTo(h, to, s, cc, bcc, m); }); };
    f.FFI_UploadTo = [](F *p, FPDF_FILEHANDLER *h, int flag, FPDF_WIDESTRING to) {
        dispatch(p, [&](auto *o) { o->ffiUploadTo(h, flag, to); });
    };
    f.FFI_GetPlatform = [](F *p, void *b, int n) {
        return dispatch(p, [&](auto *o) { return o->ffiGetPlatform(b, n); });
    };
    f.FFI_GetLanguage = [](F *p, void *b, int n) {
        return dispatch(p, [&](auto *o) { return o->ffiGetLanguage(b, n); });
    };
    f.FFI_DownloadFromURL = [](F *p, FPDF_WIDESTRING url) {
        return dispatch(p, [&](auto *o) { return o->ffiDownloadFromURL(url); });
    };
    f.FFI_PostRequestURL = [](F *p, FPDF_WIDESTRING url, FPDF_WIDESTRING data, FPDF_WIDESTRING type,
                              FPDF_WIDESTRING enc, FPDF_WIDESTRING header, FPDF_BSTR *response) {
        return dispatch(p, [&](auto *o) {
            return FPDF_BOOL(o->ffiPostRequestURL(url, data, type, enc, header, response) ? 1 : 0);
        });
    };
    f.FFI_PutRequestURL = [](F *p, FPDF_WIDESTRING url, FPDF_WIDESTRING data, FPDF_WIDESTRING enc) {
        return dispatch(p, [&](auto *o) { return FPDF_BOOL(o->ffiPutRequestURL(url, data, enc) ? 1 : 0); });
    };
    f.FFI_OnFocusChange = [](F *p, FPDF_ANNOTATION a, int i) {
        dispatch(p, [&](auto *o) { o->ffiOnFocusChange(a, i); });
    };
    f.FFI_DoURIActionWithKeyboardModifier = [](F *p, FPDF_BYTESTRING uri, int m) {
        dispatch(p, [&](auto *o) { o->ffiDoURIActionWithKeyboardModifier(uri, m); });
    };
}

QString fdfText(const QByteArray &p_bytes)
{
    QString text = QString::fromUtf8(p_bytes);
    // The buffer is as long as the size the engine reported, which can include terminating zeros,
    // and these must not end up in the text. The bytes F, D, F, 0, 0 give "FDF". An empty string
    // ends the loop at once, since it does not end with any character.
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

} // namespace

namespace {

VyPDFDocumentFormField::Factory &viewFactory()
{
    // Being local to the function, the factory is constructed on first use, so it can be
    // registered even while other static objects are still being initialised.
    static VyPDFDocumentFormField::Factory factory;
    return factory;
}

} // namespace

void VyPDFDocumentFormField::setViewFactory(const Factory &p_factory)
{
    // Replaces any earlier factory. Passing an empty one brings back the plain environment for
    // later calls.
    viewFactory() = p_factory;
}

VyPDFDocumentFormField *VyPDFDocumentFormField::createForView()
{
    // The plain object is created without a parent, so the caller has to take care of its
    // lifetime. What a registered factory returns is passed on unchanged, null included.
    return viewFactory() ? viewFactory()() : new VyPDFDocumentFormField;
}

VyPDFDocumentFormField::VyPDFDocumentFormField()
{
    // Both records start zeroed, which leaves their owners null, so the accessors for them can be
    // used before attach and dispatch has a defined case to fall back on.
    std::memset(&m_script, 0, sizeof(m_script));
    std::memset(&m_formFill, 0, sizeof(m_formFill));
}

VyPDFDocumentFormField::~VyPDFDocumentFormField()
{
    VyPDFEngineLocker locker;
    if (m_formHandle) {
        // The engine holds pointers into m_formFill and m_script until this call returns; as
        // members they are destroyed only after the destructor body, so they are still valid here.
        // The subclass part is already gone at this point, so callbacks made during the exit reach
        // this class's own versions of the virtual methods.
        FPDFDOC_ExitFormFillEnvironment(m_formHandle);
        m_formHandle = nullptr;
    }
}

void VyPDFDocumentFormField::attach(VyPDFDocument *p_document)
{
    // An environment serves one document for its whole life, so a second attach is ignored. A null
    // or not yet loaded document is turned away before anything is stored, which lets the caller
    // try again later.
    if (m_document || !p_document || p_document->loadState() != VyPDFLoadStateLoaded)
        return;
    VyPDFEngineLocker locker;
    m_document = p_document;
    // The signals go through lambdas to the virtual handlers, so subclass overrides are reached.
    // With this as the context object, Qt drops the connections when the environment is destroyed.
    connect(p_document, &VyPDFDocument::sAfterPageLoaded, this, [this](int i) { onAfterPageLoaded(i); });
    connect(p_document, &VyPDFDocument::sBeforePageClose, this, [this](int i) { onBeforePageClose(i); });
    connect(p_document, &VyPDFDocument::sBeforeSave, this, [this] { onBeforeSave(); });
    connect(p_document, &VyPDFDocument::sAfterSave, this, [this] { onAfterSave(); });
    connect(p_document, &VyPDFDocument::sBeforePrint, this, [this] { onBeforePrint(); });
    connect(p_document, &VyPDFDocument::sAfterPrint, this, [this] { onAfterPrint(); });

    FPDF_DOCUMENT doc = p_document->handle();
    const int formType = FPDF_GetFormType(doc);
    const bool xfa = formType == FORMTYPE_XFA_FULL || formType == FORMTYPE_XFA_FOREGROUND;
    // A check box that is its own field becomes a field with one kid first.
    if (formType == FORMTYPE_ACRO_FORM)
        VyPDFField_NormalizeCheckFields(doc);

    // Clearing wipes the owner as well, so it has to come before the fields are set. Both records
    // must be complete before the environment is initialised, since the engine may call back from
    // then on.
    std::memset(&m_script, 0, sizeof(m_script));
    m_script.platform.version = 3;
    if (!xfa)
        bindScriptPlatform(m_script.platform);
    // The two records point at each other's engine part. Only the address is taken here, so
    // clearing m_formFill a few lines later does no harm.
    m_script.platform.m_pFormfillinfo = &m_formFill.info;
    m_script.owner = this;

    std::memset(&m_formFill, 0, sizeof(m_formFill));
    m_formFill.info.version = 2;
    if (!xfa)
        bindFormFill(m_formFill.info);
    m_formFill.info.m_pJsPlatform = &m_script.platform;
    m_formFill.info.xfa_disabled = 0;
    m_formFill.owner = this;

    // The engine keeps the pointer and does not copy the record, so m_formFill must stay at this
    // address until the environment is exited. That is one reason why the class cannot be copied.
    m_formHandle = FPDFDOC_InitFormFillEnvironment(doc, &m_formFill.info);
    // XFA content can be loaded only once the form-fill environment exists. A failure is logged
    // and the attach carries on.
    if (xfa && !FPDF_LoadXFA(doc))
        qDebug() << "Failed to load XFA form field document.";
    // Runs last, still under the engine lock, and also when no form handle was obtained or XFA
    // failed to load. An override should check formHandle() before relying on it.
    onAttached();
}

bool VyPDFDocumentFormField::isXFA() const
{
    VyPDFEngineLocker locker;
    if (!m_document)
        return false;
    const int type = FPDF_GetFormType(m_document->handle());
    return type == FORMTYPE_XFA_FULL || type == FORMTYPE_XFA_FOREGROUND;
}

bool VyPDFDocumentFormField::hasAcroForm() const
{
    VyPDFEngineLocker locker;
    return m_document && FPDF_GetFormType(m_document->handle()) == FORMTYPE_ACRO_FORM;
}

void VyPDFDocumentFormField::notifyPageClosing(int p_pageIndex)
{
    // Gives callers outside the signal path the same virtual handler that sBeforePageClose runs.
    onBeforePageClose(p_pageIndex);
}

void VyPDFDocumentFormField::onAfterPageLoaded(int p_pageIndex)
{
    VyPDFEngineLocker locker;
    // Tests the handle directly instead of calling formUsable, so XFA documents get their page
    // notifications too.
    if (p_pageIndex < 0 || !m_document || !m_formHandle)
        return;
    // The strong reference keeps the page object alive for the length of the engine call.
    const auto page = m_document->page(p_pageIndex, false).toStrongRef();
    if (page && page->isLoaded() && page->handle())
        FORM_OnAfterLoadPage(page->handle(), m_formHandle);
}

// Has to run while the page handle is still open, because the engine uses it to drop the form
// state it holds for that page.
void VyPDFDocumentFormField::onBeforePageClose(int p_pageIndex)
{
    VyPDFEngineLocker locker;
    if (p_pageIndex < 0 || !m_document || !m_formHandle)
        return;
    const auto page = m_document->page(p_pageIndex, false).toStrongRef();
    if (page && page->isLoaded() && page->handle())
        FORM_OnBeforeClosePage(page->handle(), m_formHandle);
}

bool VyPDFDocumentFormField::formUsable() const
{
    // XFA documents have an environment but count as not usable here, so actions, resets, checks
    // and exports skip them. Callers already hold the engine lock and isXFA takes it again, so the
    // lock must allow nesting on one thread.
    return m_formHandle && m_document && !isXFA();
}

void VyPDFDocumentFormField::doDocumentAction(int p_kind)
{
    VyPDFEngineLocker locker;
    if (!formUsable())
        return;
    switch (p_kind) {
    case 0:
        FORM_DoDocumentJSAction(m_formHandle);
        break;
    case 1:
        FORM_DoDocumentOpenAction(m_formHandle);
        break;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        // Relies on the engine's five document action constants being consecutive and in the same
        // order as the kinds. Kind 2 gives FPDFDOC_AACTION_WC itself, and kind 4 gives that value
        // plus 2, the action for a finished save.
        FORM_DoDocumentAAction(m_formHandle, FPDFDOC_AACTION_WC + (p_kind - 2));
        break;
    default:
        break;
    }
}

void VyPDFDocumentFormField::doPageAction(int p_kind, FPDF_PAGE p_page)
{
    VyPDFEngineLocker locker;
    // The kind is handed to the engine unchanged, so it must equal one of its two page action
    // constants; other values and a null page are ignored.
    if (formUsable() && p_page && (p_kind == FPDFPAGE_AACTION_OPEN || p_kind == FPDFPAGE_AACTION_CLOSE))
        FORM_DoPageAAction(p_page, m_formHandle, p_kind);
}

void VyPDFDocumentFormField::doWidgetPageActions(int p_trigger, int p_pageIndex)
{
    VyPDFEngineLocker locker;
    if (!formUsable() || !m_document->handle())
        return;
    FPDF_DOCUMENT doc = m_document->handle();
    // Called without a buffer, it only reports how many widgets there are; the second call fills a
    // list of that size.
    const int count = VyPDFPage_GetWidgets(doc, p_pageIndex, nullptr, 0);
    if (count <= 0)
        return;
    QVector<VYPDF_ANNOTDICT> widgets(count);
    const int got = VyPDFPage_GetWidgets(doc, p_pageIndex, widgets.data(), unsigned(count));
    // Bounded by both results, so neither an unfilled entry nor one past the end is read. With a
    // count of 3 and 2 delivered, entries 0 and 1 are used; a negative result skips the loop.
    for (int i = 0; i < qMin(got, count); ++i)
        VyPDFForm_DoWidgetPageAAction(m_formHandle, widgets.at(i), p_trigger);
}

void VyPDFDocumentFormField::resetAllFields()
{
    VyPDFEngineLocker locker;
    if (formUsable())
        VyPDFForm_ResetAllFields(m_formHandle);
}

bool VyPDFDocumentFormField::doResetFormAction(FPDF_ACTION p_action)
{
    VyPDFEngineLocker locker;
    return formUsable() && VyPDFForm_DoResetFormAction(m_formHandle, p_action) != 0;
}

bool VyPDFDocumentFormField::resetFields(bool p_useFieldList, bool p_exclude, const QVector<VYPDF_ANNOTDICT> &p_fields)
{
    VyPDFEngineLocker locker;
    if (!formUsable())
        return false;
    // Without a list, the exclude flag and the fields are ignored and the whole form is meant. An
    // empty list with p_useFieldList set is still sent as a selection, one with no entries.
    if (!p_useFieldList)
        return VyPDFForm_ResetFields(m_formHandle, 0, 0, nullptr, 0) != 0;
    return VyPDFForm_ResetFields(m_formHandle, 1, p_exclude ? 1 : 0, p_fields.constData(), p_fields.size()) != 0;
}

bool VyPDFDocumentFormField::checkRequiredFields()
{
    VyPDFEngineLocker locker;
    // False also comes back when there is no usable form, so a caller that needs to tell this from
    // the engine's own negative answer must check for it separately.
    return formUsable() && VyPDFForm_CheckRequiredFields(m_formHandle) != 0;
}

bool VyPDFDocumentFormField::checkRequiredFieldsOf(bool p_useFieldList, bool p_exclude,
                                                   const QVector<VYPDF_ANNOTDICT> &p_fields)
{
    VyPDFEngineLocker locker;
    if (!formUsable())
        return false;
    if (!p_useFieldList)
        return VyPDFForm_CheckRequiredFieldsOf(m_formHandle, 0, 0, nullptr, 0) != 0;
    return VyPDFForm_CheckRequiredFieldsOf(m_formHandle, 1, p_exclude ? 1 : 0, p_fields.constData(), p_fields.size())
           != 0;
}

QString VyPDFDocumentFormField::exportFDF()
{
    VyPDFEngineLocker locker;
    if (!formUsable())
        return QString();
    // The first call only asks for the size in bytes. The lock is held over both calls, so the
    // form should not change between measuring and writing.
    const unsigned long n = VyPDFForm_ExportFDF(m_formHandle, nullptr, 0);
    if (n == 0)
        return QString();
    QByteArray bytes(int(n), '\0');
    VyPDFForm_ExportFDF(m_formHandle, bytes.data(), n);
    return fdfText(bytes);
}

QString VyPDFDocumentFormField::exportFDFOf(bool p_useFieldList, bool p_exclude,
                                            const QVector<VYPDF_ANNOTDICT> &p_fields)
{
    VyPDFEngineLocker locker;
    if (!formUsable())
        return QString();
    const int use = p_useFieldList ? 1 : 0;
    // Without a list the exclude flag is forced to 0, so p_useFieldList false with p_exclude true
    // still exports the whole form.
    const int exclude = p_useFieldList && p_exclude ? 1 : 0;
    const VYPDF_ANNOTDICT *list = p_useFieldList ? p_fields.constData() : nullptr;
    const int count = p_useFieldList ? p_fields.size() : 0;
    const unsigned long n = VyPDFForm_ExportFDFFields(m_formHandle, nullptr, 0, use, exclude, list, count);
    if (n == 0)
        return QString();
    QByteArray bytes(int(n), '\0');
    // Must get exactly the same selection as the sizing call, or the buffer may not fit the data.
    VyPDFForm_ExportFDFFields(m_formHandle, bytes.data(), n, use, exclude, list, count);
    return fdfText(bytes);
}
