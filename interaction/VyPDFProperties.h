#pragma once

#include <fpdfview.h>
#include <vypdf_annot.h>

#include <QObject>

// What a properties panel edited; the panels that need details derive from
// it.
class VyPDFPropertiesEditedInfos
{
public:
    virtual ~VyPDFPropertiesEditedInfos();
};

// Names one editable object of a document for a properties panel: the side
// panel fills it, the properties panel shows and applies the object's
// properties and tells through sEdited that it changed the object. Types:
// 1 bookmark, 2 link, 3 form field.
class VyPDFProperties : public QObject
{
    Q_OBJECT

public:
    explicit VyPDFProperties(int p_type) : m_type(p_type) { }
    int type() const { return m_type; }
    // Emits sEdited with the record (may be null).
    void emitEdited(VyPDFPropertiesEditedInfos *p_infos);

signals:
    void sEdited(VyPDFPropertiesEditedInfos *p_infos);
    void sEdited();

private:
    const int m_type;
};

class VyPDFBookmarkProperties : public VyPDFProperties
{
    Q_OBJECT

public:
    VyPDFBookmarkProperties(FPDF_DOCUMENT p_document = nullptr, int p_pageCount = 0,
                            FPDF_FORMHANDLE p_formHandle = nullptr, FPDF_BOOKMARK p_bookmark = nullptr)
        : VyPDFProperties(1), m_document(p_document), m_pageCount(p_pageCount), m_formHandle(p_formHandle),
          m_bookmark(p_bookmark)
    { }
    FPDF_DOCUMENT document() const { return m_document; }
    void setDocument(FPDF_DOCUMENT p_document) { m_document = p_document; }
    int pageCount() const { return m_pageCount; }
    void setPageCount(int p_count) { m_pageCount = p_count; }
    FPDF_FORMHANDLE formHandle() const { return m_formHandle; }
    void setFormHandle(FPDF_FORMHANDLE p_form) { m_formHandle = p_form; }
    FPDF_BOOKMARK bookmark() const { return m_bookmark; }
    void setBookmark(FPDF_BOOKMARK p_bookmark) { m_bookmark = p_bookmark; }

private:
    FPDF_DOCUMENT m_document;
    int m_pageCount;
    FPDF_FORMHANDLE m_formHandle;
    FPDF_BOOKMARK m_bookmark;
};

class VyPDFLinkProperties : public VyPDFProperties
{
    Q_OBJECT

public:
    VyPDFLinkProperties(FPDF_DOCUMENT p_document = nullptr, int p_pageCount = 0, FPDF_FORMHANDLE p_formHandle = nullptr,
                        VYPDF_ANNOTDICT p_annotation = nullptr, int p_pageIndex = -1, FPDF_LINK p_link = nullptr)
        : VyPDFProperties(2), m_document(p_document), m_pageCount(p_pageCount), m_formHandle(p_formHandle),
          m_annotation(p_annotation), m_pageIndex(p_pageIndex), m_link(p_link)
    { }
    FPDF_DOCUMENT document() const { return m_document; }
    void setDocument(FPDF_DOCUMENT p_document) { m_document = p_document; }
    int pageCount() const { return m_pageCount; }
    void setPageCount(int p_count) { m_pageCount = p_count; }
    FPDF_FORMHANDLE formHandle() const { return m_formHandle; }
    void setFormHandle(FPDF_FORMHANDLE p_form) { m_formHandle = p_form; }
    VYPDF_ANNOTDICT annotation() const { return m_annotation; }
    void setAnnotation(VYPDF_ANNOTDICT p_annotation) { m_annotation = p_annotation; }
    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int p_index) { m_pageIndex = p_index; }
    FPDF_LINK link() const { return m_link; }
    void setLink(FPDF_LINK p_link) { m_link = p_link; }

private:
    FPDF_DOCUMENT m_document;
    int m_pageCount;
    FPDF_FORMHANDLE m_formHandle;
    VYPDF_ANNOTDICT m_annotation;
    int m_pageIndex;
    FPDF_LINK m_link;
};

// A form field for the properties panel: one widget, a check-box or radio
// group as a whole (grouped check widget: the widget is one of the group's),
// or the whole form (field node: no widget, page index -1).
class VyPDFAcroFormFieldProperties : public VyPDFProperties
{
    Q_OBJECT

public:
    // What an Apply wrote: VyPDFAcroFormFieldEditedFlag bits (0x100 a group
    // switched between option names and export values, 0x200 a check
    // widget moved into another group).
    class EditedInfos : public VyPDFPropertiesEditedInfos
    {
    public:
        explicit EditedInfos(int p_flags = 0) : flags(p_flags) { }
        int flags;
    };

    VyPDFAcroFormFieldProperties(FPDF_DOCUMENT p_document = nullptr, int p_pageCount = 0,
                                 FPDF_FORMHANDLE p_formHandle = nullptr, VYPDF_ANNOTDICT p_widget = nullptr,
                                 int p_pageIndex = -1, bool p_groupedCheckWidget = false, bool p_fieldNode = false)
        : VyPDFProperties(3), m_document(p_document), m_pageCount(p_pageCount), m_formHandle(p_formHandle),
          m_widget(p_widget), m_pageIndex(p_pageIndex), m_groupedCheckWidget(p_groupedCheckWidget),
          m_fieldNode(p_fieldNode)
    { }
    FPDF_DOCUMENT document() const { return m_document; }
    void setDocument(FPDF_DOCUMENT p_document) { m_document = p_document; }
    int pageCount() const { return m_pageCount; }
    void setPageCount(int p_count) { m_pageCount = p_count; }
    FPDF_FORMHANDLE formHandle() const { return m_formHandle; }
    void setFormHandle(FPDF_FORMHANDLE p_form) { m_formHandle = p_form; }
    VYPDF_ANNOTDICT widget() const { return m_widget; }
    void setWidget(VYPDF_ANNOTDICT p_widget) { m_widget = p_widget; }
    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int p_index) { m_pageIndex = p_index; }
    bool isGroupedCheckWidget() const { return m_groupedCheckWidget; }
    void setGroupedCheckWidget(bool p_grouped) { m_groupedCheckWidget = p_grouped; }
    bool isFieldNode() const { return m_fieldNode; }
    void setFieldNode(bool p_fieldNode) { m_fieldNode = p_fieldNode; }

private:
    FPDF_DOCUMENT m_document;
    int m_pageCount;
    FPDF_FORMHANDLE m_formHandle;
    VYPDF_ANNOTDICT m_widget;
    int m_pageIndex;
    bool m_groupedCheckWidget;
    bool m_fieldNode;
};
