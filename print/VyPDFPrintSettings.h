#pragma once

#include <QList>
#include <QMarginsF>
#include <QPair>
#include <QString>
#include <QValidator>

class VyPDFDocument;
class VyPDFDocumentView;
class VyPDFPage;

// The choices of one print job besides the printer: which pages, in which
// order, how they are placed on the paper and how many copies. A plain value,
// copied into the print job; stored under the "print/" settings keys.
class VyPDFPrintSettings
{
public:
    // Bits of contents().
    enum Contents { PageContent = 1, Annotations = 2 };

    VyPDFPrintSettings() = default;

    int pageRangeType() const { return m_pageRangeType; }
    void setPageRangeType(int p_type) { m_pageRangeType = p_type; }
    // Zero-based page indices, first and last inclusive.
    const QList<QPair<int, int>> &customPageRanges() const { return m_customPageRanges; }
    void setCustomPageRanges(const QList<QPair<int, int>> &p_ranges) { m_customPageRanges = p_ranges; }
    // 0 every page, 1 odd page numbers only, 2 even page numbers only.
    int pageRangeSubset() const { return m_pageRangeSubset; }
    void setPageRangeSubset(int p_subset) { m_pageRangeSubset = p_subset; }
    bool pageOrderReversed() const { return m_pageOrderReversed; }
    void setPageOrderReversed(bool p_reversed) { m_pageOrderReversed = p_reversed; }
    // 0 from each page, 1 portrait, 2 landscape.
    int pageOrientationMode() const { return m_pageOrientationMode; }
    void setPageOrientationMode(int p_mode) { m_pageOrientationMode = p_mode; }
    int contents() const { return m_contents; }
    // Page content is always printed: bit 1 is added.
    void setContents(int p_contents) { m_contents = p_contents | PageContent; }
    bool printsAnnotations() const { return m_contents & Annotations; }
    bool autoCenter() const { return m_autoCenter; }
    void setAutoCenter(bool p_center) { m_autoCenter = p_center; }
    bool autoRotate() const { return m_autoRotate; }
    void setAutoRotate(bool p_rotate) { m_autoRotate = p_rotate; }
    // 0 entire paper, 1 the printer's minimum margins, 2 margins().
    int area() const { return m_area; }
    void setArea(int p_area) { m_area = p_area; }
    // Custom margins in points, for portrait paper.
    QMarginsF margins() const { return m_margins; }
    void setMargins(const QMarginsF &p_margins) { m_margins = p_margins; }
    // 0 none, 1 fit to the print area, 2 fit only scaling down, 3 userScale().
    int scaleMode() const { return m_scaleMode; }
    void setScaleMode(int p_mode) { m_scaleMode = p_mode; }
    double userScale() const { return m_userScale; }
    void setUserScale(double p_scale) { m_userScale = p_scale; }
    int copyCount() const { return m_copyCount; }
    // Below 1 counts as 1.
    void setCopyCount(int p_count) { m_copyCount = p_count < 2 ? 1 : p_count; }
    bool copiesInterleaved() const { return m_copiesInterleaved; }
    void setCopiesInterleaved(bool p_interleaved) { m_copiesInterleaved = p_interleaved; }

    // Reads the 17 print keys from the application's settings store, the
    // range text with the page count when it is 0 or more; nothing without
    // a store.
    void load(int p_pageCount = -1);
    // Writes the 17 print keys; nothing without a store.
    void save() const;

    // "1,3-5,7": one-based, no spaces; empty for no ranges.
    QString customPageRangesText() const;
    // Replaces the ranges by those read from p_text; a page count of 0 or
    // more limits them to the document.
    void setCustomPageRangesFromText(const QString &p_text, int p_pageCount = -1);
    static QList<QPair<int, int>> parsePageRanges(const QString &p_text, int p_pageCount = -1);

    // The zero-based page indices to print, before copies: for the view's
    // document and current page.
    QList<int> pageList(const VyPDFDocumentView *p_view) const;
    // The same for a document of p_pageCount pages whose current page is
    // p_currentPage (-1 for none).
    QList<int> pageList(int p_pageCount, int p_currentPage) const;

    // Whether the sheet of the page prints in landscape. A missing page
    // counts as portrait when the orientation comes from the page.
    bool isLandscape(VyPDFDocument *p_document, int p_pageIndex) const;
    bool isLandscape(const VyPDFPage *p_page) const;

private:
    int m_pageRangeType = 0;
    QList<QPair<int, int>> m_customPageRanges {qMakePair(0, 0)};
    int m_pageRangeSubset = 0;
    bool m_pageOrderReversed = false;
    int m_pageOrientationMode = 0;
    int m_contents = PageContent | Annotations;
    bool m_autoCenter = true;
    bool m_autoRotate = true;
    int m_area = 1;
    QMarginsF m_margins;
    int m_scaleMode = 2;
    double m_userScale = 1.0;
    int m_copyCount = 1;
    bool m_copiesInterleaved = false;
};

// The validator of the page range field: digits, ",", "-" and white space
// are acceptable, anything else is not. fixup() rewrites the text in the
// canonical form.
class VyCustomPageRangeValidator : public QValidator
{
    Q_OBJECT

public:
    VyCustomPageRangeValidator(QObject *p_parent, int p_pageCount);

    int pageCount() const { return m_pageCount; }
    void setPageCount(int p_pageCount) { m_pageCount = p_pageCount; }

    State validate(QString &p_input, int &p_pos) const override;
    void fixup(QString &p_input) const override;

private:
    int m_pageCount = -1;
};
