// The editable copy of PDF actions: one object per action, each owning the
// follow-up actions of its Next entry, read from an engine action
// dictionary and written back into a fresh one. An action nobody changed
// is written by copying the dictionary it was read from, so keys the model
// does not read survive. Also the trigger map of a form field widget.
//
// Engine calls: the readers and writers call the engine without taking the
// engine lock (callers hold it); VyPDFActionTriggerMap::read and ::write
// and writeUnchanged take it themselves.
#ifndef VY_PDF_ACTION_H
#define VY_PDF_ACTION_H

#include "VyPDFEngineAccess.h"
#include "VyPDFFieldSelection.h"

#include <fpdf_formfill.h>
#include <vypdf_nav.h>

#include <QList>
#include <QMap>
#include <QString>

class VyPDFAction
{
public:
    virtual ~VyPDFAction();
    virtual void copyFrom(const VyPDFAction *p_source);
    virtual int rawType() const = 0;
    virtual int simplifiedType() const = 0;
    virtual void writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const;

    // Null for a null document or dictionary, or a type without a class.
    static VyPDFAction *fromEngineAction(FPDF_DOCUMENT p_document, FPDF_FORMHANDLE p_form, FPDF_ACTION p_action);
    // A new empty action of the type; null outside 0..8.
    static VyPDFAction *create(int p_simplifiedType);
    // A deep copy (Next chain included); null for null.
    static VyPDFAction *clone(const VyPDFAction *p_action);

    FPDF_DOCUMENT document() const { return m_document; }
    FPDF_FORMHANDLE formHandle() const { return m_form; }
    FPDF_ACTION engineAction() const { return m_engineAction; }
    bool isModified() const { return m_modified; }
    bool isUnchanged() const { return m_document && m_engineAction && !m_modified; }
    // Only an action read from the engine becomes modified.
    void markModified();

    int nextActionCount() const { return m_next.size(); }
    VyPDFAction *nextAction(int p_index) const;
    void appendNextAction(VyPDFAction *p_action);
    bool removeNextAction(VyPDFAction *p_action);
    bool moveNextActionUp(VyPDFAction *p_action);
    bool moveNextActionDown(VyPDFAction *p_action);

protected:
    VyPDFAction() = default;
    // What one read of a chain shares: the dictionaries on the path being
    // read (a Next leading back to one is cut) and how many actions may
    // still be read (follow-ups shared by several actions of a crafted
    // file would otherwise multiply with every level).
    struct ReadState
    {
        QList<FPDF_ACTION> path;
        int budget = 10000;
    };
    static constexpr int MaxChainDepth = 1000;

    // Reads the base part (and the Next chain).
    void readBase(FPDF_DOCUMENT p_document, FPDF_FORMHANDLE p_form, FPDF_ACTION p_action, ReadState &p_state);
    // Copies the engine dictionary into target (all keys but Next).
    void writeUnchanged(FPDF_ACTION p_target) const;
    // Appends the Next chain to target.
    void writeNext(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const;
    // Whether the engine dictionary has this simplified type.
    bool engineTypeIs(int p_type) const;

    static VyPDFAction *read(FPDF_DOCUMENT p_document, FPDF_FORMHANDLE p_form, FPDF_ACTION p_action,
                             ReadState &p_state);
    virtual void readOwn() { }
    virtual void writeOwn(FPDF_DOCUMENT, FPDF_ACTION) const { }

private:
    QList<VyPDFAction *> m_next;
    FPDF_DOCUMENT m_document = nullptr;
    FPDF_FORMHANDLE m_form = nullptr;
    FPDF_ACTION m_engineAction = nullptr;
    bool m_modified = false;
};

class VyPDFUnsupportedAction : public VyPDFAction
{
public:
    void copyFrom(const VyPDFAction *p_source) override;
    int rawType() const override { return m_rawType; }
    int simplifiedType() const override { return VYPDF_ACTION_UNSUPPORTED; }
    void writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const override;

protected:
    void readOwn() override;

private:
    int m_rawType = 0;
};

class VyPDFGotoAction : public VyPDFAction
{
public:
    VyPDFGotoAction();
    void copyFrom(const VyPDFAction *p_source) override;
    int rawType() const override { return 1; }
    int simplifiedType() const override { return VYPDF_ACTION_GOTO; }
    void writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const override;

    int destinationKind() const { return m_destinationKind; }
    QString namedDestination() const { return m_namedDestination; }
    VyPDFDestinationData destination() const { return m_destination; }
    void setDestinationKind(int p_kind);
    void setNamedDestination(const QString &p_name);
    void setDestination(const VyPDFDestinationData &p_destination);

protected:
    void readOwn() override;
    void writeGoTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const;
    void resetGoTo();

private:
    int m_destinationKind = 0;
    QString m_namedDestination;
    VyPDFDestinationData m_destination;
};

class VyPDFRemoteGotoAction : public VyPDFGotoAction
{
public:
    void copyFrom(const VyPDFAction *p_source) override;
    int rawType() const override { return 2; }
    int simplifiedType() const override { return VYPDF_ACTION_REMOTEGOTO; }
    void writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const override;

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &p_path);

protected:
    void readOwn() override;

private:
    QString m_filePath;
};

// URI, launch, named and JavaScript actions: one text each.
class VyPDFTextAction : public VyPDFAction
{
public:
    void copyFrom(const VyPDFAction *p_source) override;
    void writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const override;

protected:
    QString text() const { return m_text; }
    void setText(const QString &p_text);
    void readOwn() override;
    virtual QString readText() const = 0;
    virtual void writeText(FPDF_ACTION p_target) const = 0;

private:
    QString m_text;
};

class VyPDFUriAction : public VyPDFTextAction
{
public:
    int rawType() const override { return 6; }
    int simplifiedType() const override { return VYPDF_ACTION_URI; }
    QString uri() const { return text(); }
    void setUri(const QString &p_uri) { setText(p_uri); }

protected:
    QString readText() const override;
    void writeText(FPDF_ACTION p_target) const override;
};

class VyPDFLaunchAction : public VyPDFTextAction
{
public:
    int rawType() const override { return 4; }
    int simplifiedType() const override { return VYPDF_ACTION_LAUNCH; }
    QString filePath() const { return text(); }
    void setFilePath(const QString &p_path) { setText(p_path); }

protected:
    QString readText() const override;
    void writeText(FPDF_ACTION p_target) const override;
};

class VyPDFNamedAction : public VyPDFTextAction
{
public:
    int rawType() const override { return 10; }
    int simplifiedType() const override { return VYPDF_ACTION_NAMED; }
    QString name() const { return text(); }
    void setName(const QString &p_name) { setText(p_name); }

protected:
    QString readText() const override;
    void writeText(FPDF_ACTION p_target) const override;
};

class VyPDFJavaScriptAction : public VyPDFTextAction
{
public:
    int rawType() const override { return 14; }
    int simplifiedType() const override { return VYPDF_ACTION_JAVASCRIPT; }
    QString script() const { return text(); }
    void setScript(const QString &p_script) { setText(p_script); }

protected:
    QString readText() const override;
    void writeText(FPDF_ACTION p_target) const override;
};

class VyPDFFormResetAction : public VyPDFAction
{
public:
    void copyFrom(const VyPDFAction *p_source) override;
    int rawType() const override { return 12; }
    int simplifiedType() const override { return VYPDF_ACTION_RESETFORM; }
    void writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const override;

    VyPDFFieldSelection fieldSelection() const { return m_selection; }
    void setFieldSelection(const VyPDFFieldSelection &p_selection);

protected:
    void readOwn() override;

private:
    VyPDFFieldSelection m_selection;
};

class VyPDFFormSubmitAction : public VyPDFAction
{
public:
    void copyFrom(const VyPDFAction *p_source) override;
    int rawType() const override { return 11; }
    int simplifiedType() const override { return VYPDF_ACTION_SUBMITFORM; }
    void writeTo(FPDF_DOCUMENT p_document, FPDF_ACTION p_target) const override;

    QString url() const { return m_url; }
    int flags() const { return m_flags; }
    // 0 FDF, 1 HTML, 2 XFDF, 3 PDF.
    int format() const;
    // Flag bits the model does not read (lost when a changed action is
    // written).
    bool hasOtherFlags() const { return (m_flags & ~0x125) != 0; }
    VyPDFFieldSelection fieldSelection() const { return m_selection; }
    void setUrl(const QString &p_url);
    void setFormat(int p_format);
    void setFieldSelection(const VyPDFFieldSelection &p_selection);

protected:
    void readOwn() override;

private:
    QString m_url;
    int m_flags = 0;
    VyPDFFieldSelection m_selection;
};

// Which action runs on which trigger of a widget: -1 activation (A), 0..9
// and 12..15 the additional actions. A key may be present without action.
class VyPDFActionTriggerMap
{
public:
    VyPDFActionTriggerMap() = default;
    ~VyPDFActionTriggerMap();
    VyPDFActionTriggerMap(const VyPDFActionTriggerMap &) = delete;
    VyPDFActionTriggerMap &operator=(const VyPDFActionTriggerMap &) = delete;

    // The keys in reading and writing order.
    static QList<int> keys();

    static void read(VyPDFActionTriggerMap &p_map, FPDF_DOCUMENT p_document, FPDF_FORMHANDLE p_form,
                     VYPDF_ANNOTDICT p_widget);
    static void write(const VyPDFActionTriggerMap &p_map, FPDF_DOCUMENT p_document, VYPDF_ANNOTDICT p_widget);
    static void assign(VyPDFActionTriggerMap &p_target, const VyPDFActionTriggerMap *p_source);

    // Stores a clone of the action (the caller keeps its own).
    void setAction(int p_key, const VyPDFAction *p_action);
    void clearAt(int p_key);
    void remove(int p_key);
    VyPDFAction *action(int p_key) const { return m_actions.value(p_key, nullptr); }
    bool hasAction(int p_key) const { return action(p_key) != nullptr; }
    bool isUsedWithoutAction(int p_key) const { return m_actions.contains(p_key) && !action(p_key); }
    bool isUnused(int p_key) const { return !m_actions.contains(p_key); }
    void clear();

private:
    QMap<int, VyPDFAction *> m_actions;
};

#endif
