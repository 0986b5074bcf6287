// The form-fill environment of a document: owns the engine's form handle,
// fills the host records the engine calls back through and turns the
// document's page, save and print signals into the engine's triggers. On
// its own it answers every callback with a neutral default (documents
// opened only to read pages from); the document view's subclass acts on
// the view.
#ifndef VY_PDF_DOCUMENT_FORM_FIELD_H
#define VY_PDF_DOCUMENT_FORM_FIELD_H

#include "fpdf_formfill.h"
#include "vypdf_annot.h"

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>

class VyPDFDocument;
class VyPDFDocumentFormField;

// The engine's records, each followed by the environment that serves it.
struct VyPDFFormFillRecord
{
    FPDF_FORMFILLINFO info;
    VyPDFDocumentFormField *owner;
};
struct VyPDFScriptPlatformRecord
{
    IPDF_JSPLATFORM platform;
    VyPDFDocumentFormField *owner;
};

class VyPDFDocumentFormField : public QObject
{
    Q_OBJECT
public:
    VyPDFDocumentFormField();
    ~VyPDFDocumentFormField() override;
    VyPDFDocumentFormField(const VyPDFDocumentFormField &) = delete;
    VyPDFDocumentFormField &operator=(const VyPDFDocumentFormField &) = delete;

    // The environment documents shown in a view get: the view's kind once
    // registered (by the layer that has it), else a plain one.
    using Factory = std::function<VyPDFDocumentFormField *()>;
    static void setViewFactory(const Factory &p_factory);
    static VyPDFDocumentFormField *createForView();

    void attach(VyPDFDocument *p_document);
    VyPDFDocument *document() const { return m_document; }
    FPDF_FORMHANDLE formHandle() const { return m_formHandle; }
    bool isXFA() const;
    bool hasAcroForm() const;
    void notifyPageClosing(int p_pageIndex);

public slots:
    virtual void onAfterPageLoaded(int p_pageIndex);
    virtual void onBeforePageClose(int p_pageIndex);
    virtual void onBeforeSave() { }
    virtual void onAfterSave() { }
    virtual void onBeforePrint() { }
    virtual void onAfterPrint() { }

public:
    virtual void onAttached() { }
    // 0 document scripts, 1 open action, 2 will close, 3 will save, 4 did
    // save, 5 will print, 6 did print.
    virtual void doDocumentAction(int p_kind);
    // 0 open, 1 close.
    virtual void doPageAction(int p_kind, FPDF_PAGE p_page);
    // 0 opened, 1 closed, 2 visible, 3 invisible.
    virtual void doWidgetPageActions(int p_trigger, int p_pageIndex);

    // The script platform's operations.
    virtual int jsAppAlert(FPDF_WIDESTRING, FPDF_WIDESTRING, int, int) { return 0; }
    virtual void jsAppBeep(int) { }
    virtual int jsAppResponse(FPDF_WIDESTRING, FPDF_WIDESTRING, FPDF_WIDESTRING, FPDF_WIDESTRING, FPDF_BOOL, void *,
                              int)
    {
        return 0;
    }
    virtual int jsDocGetFilePath(void *, int) { return 0; }
    virtual void jsDocMail(void *, int, FPDF_BOOL, FPDF_WIDESTRING, FPDF_WIDESTRING, FPDF_WIDESTRING, FPDF_WIDESTRING,
                           FPDF_WIDESTRING)
    { }
    virtual void jsDocPrint(FPDF_BOOL, int, int, FPDF_BOOL, FPDF_BOOL, FPDF_BOOL, FPDF_BOOL, FPDF_BOOL) { }
    virtual void jsDocSubmitForm(void *, int, FPDF_WIDESTRING) { }
    virtual void jsDocGotoPage(int) { }
    virtual int jsFieldBrowse(void *, int) { return 0; }

    // The form-fill record's operations.
    virtual void ffiRelease() { }
    virtual void ffiInvalidate(FPDF_PAGE, double, double, double, double) { }
    virtual void ffiSetCursor(int) { }
    virtual int ffiSetTimer(int, TimerCallback) { return 0; }
    virtual void ffiKillTimer(int) { }
    virtual FPDF_SYSTEMTIME ffiGetLocalTime() { return FPDF_SYSTEMTIME(); }
    virtual void ffiOnChange() { }
    virtual FPDF_PAGE ffiGetPage(FPDF_DOCUMENT, int) { return nullptr; }
    virtual FPDF_PAGE ffiGetCurrentPage(FPDF_DOCUMENT) { return nullptr; }
    virtual int ffiGetRotation(FPDF_PAGE) { return 0; }
    virtual void ffiExecuteNamedAction(FPDF_BYTESTRING) { }
    virtual void ffiSetTextFieldFocus(FPDF_WIDESTRING, FPDF_DWORD, FPDF_BOOL) { }
    virtual void ffiDoURIAction(FPDF_BYTESTRING) { }
    virtual void ffiDoURIActionWithKeyboardModifier(FPDF_BYTESTRING, int) { }
    virtual void ffiDoGoToAction(int, int, float *, int) { }
    virtual void ffiVyDoGoToAction(FPDF_ACTION) { }
    virtual void ffiVyDoRemoteGoToAction(FPDF_ACTION) { }
    virtual void ffiVyDoLaunchAction(FPDF_ACTION) { }
    virtual void ffiVyDoResetFormAction(FPDF_ACTION) { }
    // Scripts run only where an environment allows them: not here.
    virtual bool ffiVyIsJavaScriptAllowed() { return false; }
    virtual void ffiOnFocusChange(FPDF_ANNOTATION, int) { }
    virtual void ffiDisplayCaret(FPDF_PAGE, FPDF_BOOL, double, double, double, double) { }
    virtual int ffiGetCurrentPageIndex(FPDF_DOCUMENT) { return 0; }
    virtual void ffiSetCurrentPage(FPDF_DOCUMENT, int) { }
    virtual void ffiGotoURL(FPDF_DOCUMENT, FPDF_WIDESTRING) { }
    virtual void ffiGetPageViewRect(FPDF_PAGE, double *, double *, double *, double *) { }
    virtual void ffiPageEvent(int, FPDF_DWORD) { }
    virtual bool ffiPopupMenu(FPDF_PAGE, FPDF_WIDGET, int, float, float) { return false; }
    virtual FPDF_FILEHANDLER *ffiOpenFile(int, FPDF_WIDESTRING, const char *) { return nullptr; }
    virtual void ffiEmailTo(FPDF_FILEHANDLER *, FPDF_WIDESTRING, FPDF_WIDESTRING, FPDF_WIDESTRING, FPDF_WIDESTRING,
                            FPDF_WIDESTRING)
    { }
    virtual void ffiUploadTo(FPDF_FILEHANDLER *, int, FPDF_WIDESTRING) { }
    virtual int ffiGetPlatform(void *, int) { return 0; }
    virtual int ffiGetLanguage(void *, int) { return 0; }
    virtual FPDF_FILEHANDLER *ffiDownloadFromURL(FPDF_WIDESTRING) { return nullptr; }
    virtual bool ffiPostRequestURL(FPDF_WIDESTRING, FPDF_WIDESTRING, FPDF_WIDESTRING, FPDF_WIDESTRING, FPDF_WIDESTRING,
                                   FPDF_BSTR *)
    {
        return false;
    }
    virtual bool ffiPutRequestURL(FPDF_WIDESTRING, FPDF_WIDESTRING, FPDF_WIDESTRING) { return false; }

    // Form operations. A selection of fields is given by its parts (the
    // field selection record lives above this layer): use the list (else
    // all fields), exclude the listed ones, the listed field dictionaries.
    virtual void resetAllFields();
    virtual bool doResetFormAction(FPDF_ACTION p_action);
    virtual bool resetFields(bool p_useFieldList, bool p_exclude, const QVector<VYPDF_ANNOTDICT> &p_fields);
    virtual bool checkRequiredFields();
    virtual bool checkRequiredFieldsOf(bool p_useFieldList, bool p_exclude, const QVector<VYPDF_ANNOTDICT> &p_fields);
    virtual QString exportFDF();
    virtual QString exportFDFOf(bool p_useFieldList, bool p_exclude, const QVector<VYPDF_ANNOTDICT> &p_fields);

    const FPDF_FORMFILLINFO &formFillInfo() const { return m_formFill.info; }
    const IPDF_JSPLATFORM &scriptPlatform() const { return m_script.platform; }

private:
    bool formUsable() const;
    VyPDFDocument *m_document = nullptr;
    VyPDFScriptPlatformRecord m_script;
    VyPDFFormFillRecord m_formFill;
    FPDF_FORMHANDLE m_formHandle = nullptr;
};

#endif
