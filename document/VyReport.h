#pragma once

#include <fpdfview.h>
#include <vypdf_annot.h>
#include <vypdf_content.h>

#include <QList>

// Who sent a change report: a kind of sender and which one of that kind
// (-1 where a document view has only one).
struct VyReportSource
{
    enum Kind {
        DocumentView = 0,
        Tool = 1,
        SidePanel = 2,
        Interaction = 3,
        CommentPopups = 4,
        Command = 5,
        ContentsGenerator = 6,
    };

    VyReportSource(int p_kind, int p_id) : kind(p_kind), id(p_id) { }

    int kind;
    int id;
};

// An object named by a change report. Reports own their entities and
// delete them through this base.
class VyReportEntity
{
public:
    VyReportEntity() = default;
    virtual ~VyReportEntity();

private:
    Q_DISABLE_COPY(VyReportEntity)
};

// An entity that lies on one page (0-based index).
class VyPageAssociatedReportEntity : public VyReportEntity
{
public:
    explicit VyPageAssociatedReportEntity(int p_pageIndex) : m_pageIndex(p_pageIndex) { }
    ~VyPageAssociatedReportEntity() override;

    int pageIndex() const { return m_pageIndex; }

private:
    int m_pageIndex;
};

// An annotation (comment, link, stamp, pop-up) by its dictionary.
class VyFPDFVyAnnotationReportEntity : public VyPageAssociatedReportEntity
{
public:
    VyFPDFVyAnnotationReportEntity(VYPDF_ANNOTDICT p_annotation, int p_pageIndex)
        : VyPageAssociatedReportEntity(p_pageIndex), m_annotation(p_annotation)
    { }
    ~VyFPDFVyAnnotationReportEntity() override;

    VYPDF_ANNOTDICT annotation() const { return m_annotation; }

private:
    VYPDF_ANNOTDICT m_annotation;
};

// A form field by the dictionary of its widget.
class VyFPDFVyAcroFormFieldReportEntity : public VyPageAssociatedReportEntity
{
public:
    VyFPDFVyAcroFormFieldReportEntity(VYPDF_ANNOTDICT p_widget, int p_pageIndex)
        : VyPageAssociatedReportEntity(p_pageIndex), m_widget(p_widget)
    { }
    ~VyFPDFVyAcroFormFieldReportEntity() override;

    VYPDF_ANNOTDICT widget() const { return m_widget; }

private:
    VYPDF_ANNOTDICT m_widget;
};

// A page object and the object list that holds it (the page's own list or a
// form object's).
class VyFPDFPageObjectReportEntity : public VyPageAssociatedReportEntity
{
public:
    VyFPDFPageObjectReportEntity(FPDF_PAGEOBJECT p_pageObject, VYPDF_OBJECTHOLDER p_holder, int p_pageIndex)
        : VyPageAssociatedReportEntity(p_pageIndex), m_pageObject(p_pageObject), m_holder(p_holder)
    { }
    ~VyFPDFPageObjectReportEntity() override;

    FPDF_PAGEOBJECT pageObject() const { return m_pageObject; }
    VYPDF_OBJECTHOLDER holder() const { return m_holder; }

private:
    FPDF_PAGEOBJECT m_pageObject;
    VYPDF_OBJECTHOLDER m_holder;
};

// Details of a change that receivers may read; owned by the report.
class VyReportExtraInfos
{
public:
    VyReportExtraInfos() = default;
    virtual ~VyReportExtraInfos();

private:
    Q_DISABLE_COPY(VyReportExtraInfos)
};

// What changed on an annotation, as bits: 1 and 4 make the comments panel
// refresh the entry (a pop-up's text edit sends 7, an on-page edit 4).
class VyAnnotationReportExtraInfos : public VyReportExtraInfos
{
public:
    explicit VyAnnotationReportExtraInfos(int p_value) : m_value(p_value) { }
    ~VyAnnotationReportExtraInfos() override;

    int value() const { return m_value; }

private:
    int m_value;
};

// What changed on a form field, as the bits of the edited property groups;
// bit 1 means its rectangle changed.
class VyFPDFVyAcroFormFieldReportExtraInfos : public VyReportExtraInfos
{
public:
    explicit VyFPDFVyAcroFormFieldReportExtraInfos(int p_value) : m_value(p_value) { }
    ~VyFPDFVyAcroFormFieldReportExtraInfos() override;

    int value() const { return m_value; }

private:
    int m_value;
};

// A change report: who sent it, what happened, which kinds of objects and
// which objects it concerns. The sender builds it on its stack, hands it to
// the document view's report hub and lets it go; receivers keep nothing of
// it. The report owns its entities and extra infos.
class VyReport
{
public:
    enum Type {
        Added = 1,
        Changed = 2,
        Select = 3,
        Removed = 4,
        PagesChanged = 5,
    };
    enum Flag {
        Annotations = 1,
        PageContent = 2,
        TextDocuments = 4,
        Signs = 8,
        PageList = 16,
        FormFields = 32,
    };

    // Takes each non-null entity once and the extra infos (may be null).
    VyReport(VyReportSource p_source, int p_type = 0, int p_flags = 0,
             const QList<VyReportEntity *> &p_entities = QList<VyReportEntity *>(),
             VyReportExtraInfos *p_extraInfos = nullptr);
    // Deletes the extra infos, then every entity.
    ~VyReport();

    VyReportSource source() const { return m_source; }
    int type() const { return m_type; }
    void setType(int p_type) { m_type = p_type; }
    int flags() const { return m_flags; }
    void addFlags(int p_bits) { m_flags |= p_bits; }
    // True when every bit of p_bits is set; with 0, only when no flag is.
    bool testFlag(int p_bits) const;

    const QList<VyReportEntity *> &entities() const { return m_entities; }
    // Appends the entity unless it is null or already listed; from then on
    // the report owns it.
    void addEntity(VyReportEntity *p_entity);

    VyReportExtraInfos *extraInfos() const { return m_extraInfos; }
    bool hasExtraInfos() const { return m_extraInfos != nullptr; }
    // Deletes the previous extra infos and keeps these.
    void setExtraInfos(VyReportExtraInfos *p_extraInfos);

private:
    Q_DISABLE_COPY(VyReport)

    VyReportSource m_source;
    int m_type;
    int m_flags;
    QList<VyReportEntity *> m_entities;
    VyReportExtraInfos *m_extraInfos = nullptr;
};
