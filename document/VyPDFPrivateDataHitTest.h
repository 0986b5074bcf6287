#pragma once

#include "VyPDFBasePrivateData.h"
#include "VyPDFPagePrivateData.h"

#include <fpdfview.h>

#include <QPointF>

class VyPDFDocument;

// Which of the editor's own text boxes and placed signs lies under a point
// of a page, and which one a page object was written for (by its marks
// XXVYPDF_TextFrag "DocId" and XXVYPDF_Sign "SignId"). Points are in the
// page's user space. The annotation helper answers its text-box and sign
// questions with these.
class VyPDFPrivateDataHitTest
{
public:
    // The topmost: page numbering, header, footer and a watermark in front
    // of the content, then the page's text boxes from the last, then a
    // watermark behind the content.
    static VyPDFBasePrivateData::BaseTextDocument *textBoxAt(VyPDFDocument *p_document, int p_pageIndex,
                                                             const QPointF &p_point);
    // The last placed sign whose box holds the point.
    static VyPDFPagePrivateData::Sign *signAt(VyPDFDocument *p_document, int p_pageIndex, const QPointF &p_point);
    // A negative id names a document-wide text (-1 header, -2 footer, -3
    // page numbering, -4 watermark), another the page's text box.
    static VyPDFBasePrivateData::BaseTextDocument *textBoxById(VyPDFDocument *p_document, int p_id, int p_pageIndex);
    static VyPDFBasePrivateData::BaseTextDocument *textBoxOfObject(VyPDFDocument *p_document, FPDF_PAGEOBJECT p_object,
                                                                   int p_pageIndex);
    static VyPDFPagePrivateData::Sign *signOfObject(VyPDFDocument *p_document, FPDF_PAGEOBJECT p_object,
                                                    int p_pageIndex);
    static bool textBoxContains(VyPDFDocument *p_document, VyPDFBasePrivateData::BaseTextDocument *p_textDocument,
                                int p_pageIndex, const QPointF &p_point);
    static bool signContains(const VyPDFPagePrivateData::Sign *p_sign, const QPointF &p_point);
};
