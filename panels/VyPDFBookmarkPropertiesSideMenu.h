#pragma once

#include "VyPDFTargetPropertiesSideMenu.h"

#include <QColor>

class QComboBox;
class QLineEdit;
class VyColorPickButton;
class VyPDFDocumentView;

// The "props" page (side menu id 1) that edits the bookmark of a
// VyPDFBookmarkProperties: its label, colour, style (bit 0 italic, bit 1
// bold) and target. Apply writes title, colour and style every time, then
// the target; it marks the document modified and the properties emit
// sEdited (no change report).
class VyPDFBookmarkPropertiesSideMenu : public VyPDFTargetPropertiesSideMenu
{
    Q_OBJECT

public:
    VyPDFBookmarkPropertiesSideMenu(QWidget *p_parent, VyPDFDocumentView *p_documentView);
    ~VyPDFBookmarkPropertiesSideMenu() override;

    QString title() const override;

    QLineEdit *labelLineEdit() const { return m_labelLineEdit; }
    VyColorPickButton *colorButton() const { return m_colorButton; }
    QComboBox *styleComboBox() const { return m_styleComboBox; }

public slots:
    void on_labelLineEdit_textChanged(const QString &p_text);
    void on_styleComboBox_currentIndexChanged(int p_index);
    void onPickedColorChanged(const QColor &p_oldColor, const QColor &p_newColor);

protected:
    Record record(VyPDFProperties *p_properties) const override;
    int destinationKind(VyPDFProperties *p_properties) const override;
    VyPDFDestinationData destinationData(VyPDFProperties *p_properties) const override;
    QString namedDestination(VyPDFProperties *p_properties) const override;
    FPDF_ACTION engineAction(VyPDFProperties *p_properties) const override;
    void loadGeneral(VyPDFProperties *p_properties) override;
    void applyGeneral(VyPDFProperties *p_properties) override;
    QString unappliedEditsText() const override;

private:
    QLineEdit *m_labelLineEdit = nullptr;
    VyColorPickButton *m_colorButton = nullptr;
    QComboBox *m_styleComboBox = nullptr;
};
