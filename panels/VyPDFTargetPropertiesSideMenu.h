#pragma once

#include "VyPDFSideMenu.h"

#include "VyPDFEngineAccess.h"

#include <QPair>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class VyPDFActionTreeEditWidget;
class VyPDFDestinationEditWidget;
class VyStackedWidget;

// What the bookmark and link properties panels share: the target of an
// object that keeps it in Dest and A entries (none, a page destination, a
// named page destination or an action chain), edited in the "Link" group
// with the destination editor and the action chain editor, and the Apply
// and Revert buttons. Edits stay in the widgets until Apply writes them
// under the engine lock and the panel reads the object again; Revert reads
// it again without writing. Leaving an object with unapplied edits asks
// whether to apply them first.
//
// A record without document or object leaves the panel empty. Whoever
// removes the shown object first makes its record forget the object and
// then empties the panel, which then asks nothing and writes nothing.
class VyPDFTargetPropertiesSideMenu : public QWidget, public VyPDFPropertiesSideMenu
{
    Q_OBJECT

public:
    ~VyPDFTargetPropertiesSideMenu() override;

    // The properties shown; null when the panel is empty.
    VyPDFProperties *currentProperties() const { return m_current; }

    QComboBox *linkTypeComboBox() const { return m_linkTypeComboBox; }
    VyStackedWidget *linkStackedWidget() const { return m_linkStackedWidget; }
    VyPDFDestinationEditWidget *destinationEditWidget() const { return m_destEditWidget; }
    VyPDFActionTreeEditWidget *actionTreeEditWidget() const { return m_actionTreeEditWidget; }
    QPushButton *applyButton() const { return m_applyButton; }
    QPushButton *revertButton() const { return m_revertButton; }

public slots:
    void on_linkTypeComboBox_currentIndexChanged(int p_index);
    void onDestEditWidgetDelayedChangesMade();
    void onActionTreeEditWidgetDelayedChangesMade();
    void on_revertButton_clicked();
    void on_applyButton_clicked();

protected:
    // The handles a record names. target is the object's dictionary as the
    // engine's outline target functions take it; null (and the panel
    // empty) when the record names no object or no document.
    struct Record
    {
        FPDF_DOCUMENT document = nullptr;
        int pageCount = 0;
        FPDF_FORMHANDLE formHandle = nullptr;
        FPDF_BOOKMARK target = nullptr;
    };

    VyPDFTargetPropertiesSideMenu(QWidget *p_parent, QWidget *p_documentView, int p_sideMenuId, int p_propertiesType);

    // Builds the form; the rows (label, field) go into "General" before
    // "Link type:". The stack shows the page given until the first load.
    void buildForm(const QList<QPair<QLabel *, QWidget *>> &p_generalRows, int p_firstPage);

    // Whether the panel is filling its widgets (their signals are no edits).
    bool isLoading() const { return m_loading; }
    // An edit: Apply and Revert enabled while properties are shown, else
    // disabled; nothing while loading.
    void markChanged();

    // The record's handles; a record of another class gives none.
    virtual Record record(VyPDFProperties *p_properties) const = 0;
    // Reading the target, under the engine lock: VyPDFDestKind, the
    // destination as the engine resolves it, the name of a named
    // destination and the A dictionary.
    virtual int destinationKind(VyPDFProperties *p_properties) const = 0;
    virtual VyPDFDestinationData destinationData(VyPDFProperties *p_properties) const = 0;
    virtual QString namedDestination(VyPDFProperties *p_properties) const = 0;
    virtual FPDF_ACTION engineAction(VyPDFProperties *p_properties) const = 0;
    // The object's own entries besides the target, read on load (nothing
    // to show: p_properties null) and written on Apply before the target.
    virtual void loadGeneral(VyPDFProperties *p_properties) { Q_UNUSED(p_properties) }
    virtual void applyGeneral(VyPDFProperties *p_properties) { Q_UNUSED(p_properties) }
    // The first paragraph of the question asked on leaving unapplied edits.
    virtual QString unappliedEditsText() const = 0;

    void loadProperties(VyPDFProperties *p_properties) override;
    void unloadProperties(VyPDFProperties *p_properties) override;

private:
    void setButtonsEnabled(bool p_enabled);
    void showLinkPage(int p_kind);
    // Writes the action chain editor's chain as the target's new A; the
    // present A is set aside while it is written and put back when no new
    // one could be made.
    void applyActionChain(const Record &p_record);

    QPointer<VyPDFProperties> m_current;
    bool m_loading = false;

    QGridLayout *m_generalGrid = nullptr;
    QComboBox *m_linkTypeComboBox = nullptr;
    VyStackedWidget *m_linkStackedWidget = nullptr;
    VyPDFDestinationEditWidget *m_destEditWidget = nullptr;
    VyPDFActionTreeEditWidget *m_actionTreeEditWidget = nullptr;
    QPushButton *m_applyButton = nullptr;
    QPushButton *m_revertButton = nullptr;
};
