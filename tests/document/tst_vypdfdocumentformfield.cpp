// The document's form-fill environment: attaching to a loaded document,
// the host records and their trampolines, document, page and widget
// triggers reaching the record's members, the form operations, and XFA
// documents, for which every callback stays null and nothing runs.
#include "VyPDFDocument.h"
#include "VyPDFDocumentFormField.h"
#include "VyPDFLibrary.h"
#include "VyPDFPage.h"
#include "VyTestPdfWriter.h"

#include <fpdf_annot.h>
#include <fpdf_formfill.h>

#include <QTemporaryDir>
#include <QtTest>

namespace {

// An environment that counts the actions handed to it.
class CountingFormField : public VyPDFDocumentFormField
{
public:
    void ffiVyDoGoToAction(FPDF_ACTION p_action) override { goTo << p_action; }
    void ffiVyDoLaunchAction(FPDF_ACTION) override { ++launches; }
    QList<FPDF_ACTION> goTo;
    int launches = 0;
};

// A form: a text field that must be filled (with a PO GoTo), a check box
// that is its own field, a GoTo open action and a Launch action on close.
QByteArray formPdf(bool xfa)
{
    VyTestPdfWriter pdf;
    const int page = pdf.addPage("/MediaBox [0 0 200 200]");
    const int go = pdf.add("<< /S /GoTo /D [" + pdf.pageRef(0) + " /Fit] >>");
    const int launch = pdf.add("<< /S /Launch /F (x.pdf) >>");
    const int text = pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (name) /Ff 2 /V () /Rect [10 150 110 170] "
                                             "/AA << /PO "
                                                     + VyTestPdfWriter::ref(go) + " >>");
    const int check = pdf.addAnnotation(
            page, "/Subtype /Widget /FT /Btn /T (c) /V /Off /AS /Off /Rect [10 100 30 120] /AP << /N << /Yes << >> "
                  "/Off << >> >> >>");
    pdf.setCatalogEntries("/OpenAction " + VyTestPdfWriter::ref(go) + " /AA << /WC " + VyTestPdfWriter::ref(launch)
                          + " >> /AcroForm << /Fields [" + VyTestPdfWriter::ref(text) + ' '
                          + VyTestPdfWriter::ref(check) + "] /DA (/Helv 0 Tf 0 g)" + (xfa ? " /XFA [(a) (b)]" : "")
                          + " >>");
    return pdf.build();
}

} // namespace

class TestVyPDFDocumentFormField : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(VyPDFLibrary::instance()->initialize()); }
    void cleanupTestCase() { VyPDFLibrary::instance()->shutdown(); }

    void acroForm();
    void xfa();
    void notLoaded();
    void focusedFieldKeepsItsPage();
};

void TestVyPDFDocumentFormField::acroForm()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("form.pdf");
    QVERIFY(VyTestPdfWriter::writeFile(path, formPdf(false)));
    auto *form = new CountingFormField;
    VyPDFDocument document(path, QString(), form);
    QCOMPARE(document.documentFormField(), form);
    QVERIFY(form->formHandle());
    QCOMPARE(document.formHandle(), form->formHandle());
    QVERIFY(form->hasAcroForm());
    QVERIFY(!form->isXFA());

    // The records point at each other; scripts are not allowed here.
    const FPDF_FORMFILLINFO &info = form->formFillInfo();
    QCOMPARE(info.version, 2);
    QCOMPARE(form->scriptPlatform().version, 3);
    QCOMPARE(info.m_pJsPlatform, &form->scriptPlatform());
    QCOMPARE(form->scriptPlatform().m_pFormfillinfo, static_cast<const void *>(&info));
    QVERIFY(info.FFI_VyIsJavaScriptAllowed);
    QCOMPARE(info.FFI_VyIsJavaScriptAllowed(const_cast<FPDF_FORMFILLINFO *>(&info)), 0);
    QVERIFY(!info.FFI_OutputSelectedRect);

    form->doDocumentAction(1); // the open action
    QCOMPARE(form->goTo.size(), 1);
    form->doDocumentAction(2); // will close: a Launch action
    QCOMPARE(form->launches, 1);
    form->doDocumentAction(7); // no such kind
    form->doWidgetPageActions(0, 0); // PO of the text field
    QCOMPARE(form->goTo.size(), 2);
    form->doWidgetPageActions(2, 0); // no PV actions
    QCOMPARE(form->goTo.size(), 2);

    // A second attach changes nothing.
    const FPDF_FORMHANDLE handle = form->formHandle();
    form->attach(&document);
    QCOMPARE(form->formHandle(), handle);

    QVERIFY(!form->checkRequiredFields());
    const QString fdf = form->exportFDF();
    QVERIFY(fdf.startsWith("%FDF-1.2"));
    QVERIFY(fdf.contains("/V /Off"));
    QVERIFY(form->resetFields(false, false, {}));
}

void TestVyPDFDocumentFormField::xfa()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("xfa.pdf");
    QVERIFY(VyTestPdfWriter::writeFile(path, formPdf(true)));
    auto *form = new CountingFormField;
    VyPDFDocument document(path, QString(), form);
    QVERIFY(form->formHandle());
    QVERIFY(form->isXFA());
    const FPDF_FORMFILLINFO &info = form->formFillInfo();
    QCOMPARE(info.version, 2);
    QVERIFY(!info.FFI_Invalidate && !info.FFI_VyDoGoToAction && !info.FFI_VyIsJavaScriptAllowed && !info.Release);
    QCOMPARE(info.m_pJsPlatform, &form->scriptPlatform());
    QVERIFY(!form->scriptPlatform().app_alert);
    form->doDocumentAction(1);
    form->doWidgetPageActions(0, 0);
    QVERIFY(form->goTo.isEmpty());
    QVERIFY(form->exportFDF().isEmpty());
    QVERIFY(!form->resetFields(false, false, {}));
}

void TestVyPDFDocumentFormField::notLoaded()
{
    auto *form = new CountingFormField;
    VyPDFDocument document(QStringLiteral("/nonexistent/form.pdf"), QString(), form);
    QVERIFY(!form->formHandle());
    QVERIFY(!form->document());
    form->doDocumentAction(1);
    QVERIFY(form->exportFDF().isEmpty());
}

QTEST_MAIN(TestVyPDFDocumentFormField)
// The page budget never releases the page of the focused field (closing it
// would commit the input under way); once the focus is gone, it may go.
void TestVyPDFDocumentFormField::focusedFieldKeepsItsPage()
{
    VyTestPdfWriter pdf;
    const int page = pdf.addPage("/MediaBox [0 0 200 200]");
    for (int i = 0; i < 5; ++i)
        pdf.addPage("/MediaBox [0 0 200 200]");
    const int text = pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (name) /V () /Rect [10 150 110 170]");
    pdf.setCatalogEntries("/AcroForm << /Fields [" + VyTestPdfWriter::ref(text) + "] /DA (/Helv 0 Tf 0 g) >>");
    QTemporaryDir dir;
    const QString path = dir.filePath("focus.pdf");
    QVERIFY(VyTestPdfWriter::writeFile(path, pdf.build()));
    VyPDFDocument document(path, QString(), new CountingFormField);
    QVERIFY(document.formHandle());
    document.setPageBudget(1);
    {
        VyPDFEngineLocker locker;
        const auto first = document.page(0, true).toStrongRef();
        QVERIFY(first);
        FPDF_ANNOTATION widget = FPDFPage_GetAnnot(first->handle(), 0);
        QVERIFY(widget);
        QVERIFY(FORM_SetFocusedAnnot(document.formHandle(), widget));
        FPDFPage_CloseAnnot(widget);
    }
    const int view = 0;
    for (int i = 1; i < document.pageCount(); ++i) {
        document.page(i, true);
        document.setShownPages(&view, {i});
        QVERIFY(document.isPageLoaded(0));
    }
    QVERIFY(FORM_ForceToKillFocus(document.formHandle()));
    document.trimLoadedPages();
    QVERIFY(!document.isPageLoaded(0));
    QCOMPARE(document.loadedPageCount(), 1);
}

#include "tst_vypdfdocumentformfield.moc"
