#pragma once

#include "VyPDFEngineAccess.h"

#include <fpdfview.h>
#include <vypdf_nav.h>

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class VyDelayedNotification;

// Edits one destination: an explicit one (page, view mode and the mode's
// parameters, lengths shown in the user's unit of "measure/unit", kept in
// points) or the name of one of the document's named destinations, which
// the browse button picks from a VyPDFNamedDestSelectionWidget. It never
// writes the document: the embedder fills it inside setUpdating(true) ...
// setUpdating(false), resetChanges(), and on sDelayedChangesMade reads
// destination() (kind 1) or namedDestination() (kind 2).
class VyPDFDestinationEditWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VyPDFDestinationEditWidget(QWidget *p_parent = nullptr);
    ~VyPDFDestinationEditWidget() override;

    // The document the named destinations come from; null (a remote go-to)
    // disables browsing and resolving names.
    void setDocument(FPDF_DOCUMENT p_document);
    FPDF_DOCUMENT document() const { return m_document; }
    // VyPDFDestKind: 1 explicit, 2 named; 0 and 3 disable the editor.
    void setDestinationKind(int p_kind);
    int destinationKind() const { return m_kind; }
    void setNamedDestination(const QString &p_name);
    QString namedDestination() const;
    void setDestination(const VyPDFDestinationData &p_destination);
    VyPDFDestinationData destination() const;
    // While set, edits raise no notification.
    void setUpdating(bool p_updating);
    bool isUpdating() const { return m_updating; }
    // Cancels a pending notification.
    void resetChanges();

    // A length in points as text in the user's unit ("2,5400 cm").
    static QString lengthText(double p_points);
    // A text with a unit name read in points; 0 without unit or number.
    static double parseLength(const QString &p_text);
    // A zoom factor as percent text ("6,25%").
    static QString zoomText(double p_factor);
    // A percent text ("150", "150 %", "66,7%") as factor; 1 for no number.
    static double parseZoom(const QString &p_text);

    // The widgets, for embedders' layouts and for tests.
    QLineEdit *destNameLineEdit() const { return m_destNameLineEdit; }
    QToolButton *destNameBrowseButton() const { return m_destNameBrowseButton; }
    QSpinBox *pageSpinBox() const { return m_pageSpinBox; }
    QComboBox *viewModeComboBox() const { return m_viewModeComboBox; }
    QCheckBox *zoomCheckBox() const { return m_zoomCheckBox; }
    QComboBox *zoomComboBox() const { return m_zoomComboBox; }
    QCheckBox *xCheckBox() const { return m_xCheckBox; }
    QLineEdit *xLineEdit() const { return m_xLineEdit; }
    QCheckBox *yCheckBox() const { return m_yCheckBox; }
    QLineEdit *yLineEdit() const { return m_yLineEdit; }
    QLineEdit *rectLeftLineEdit() const { return m_rectLeftLineEdit; }
    QLineEdit *rectTopLineEdit() const { return m_rectTopLineEdit; }
    QLineEdit *rectWidthLineEdit() const { return m_rectWidthLineEdit; }
    QLineEdit *rectHeightLineEdit() const { return m_rectHeightLineEdit; }

signals:
    // Once, on the next turn of the event loop, after one or more edits.
    void sDelayedChangesMade();

public slots:
    void on_viewModeComboBox_currentIndexChanged(int p_index);
    void on_destNameBrowseButton_clicked();
    void onDestNameBrowseDialogSelectRequest(const QString &p_name);
    void on_zoomCheckBox_stateChanged(int p_state);
    void on_xCheckBox_stateChanged(int p_state);
    void on_yCheckBox_stateChanged(int p_state);
    void onZoomComboBoxLineEditEditingFinished();
    void on_xLineEdit_editingFinished();
    void on_yLineEdit_editingFinished();
    void on_rectLeftLineEdit_editingFinished();
    void on_rectTopLineEdit_editingFinished();
    void on_rectWidthLineEdit_editingFinished();
    void on_rectHeightLineEdit_editingFinished();
    void on_pageSpinBox_textChanged(const QString &p_text);
    void on_pageSpinBox_valueChanged(int p_value);
    void on_zoomComboBox_currentIndexChanged(int p_index);
    void onZoomComboBoxLineEditTextChanged(const QString &p_text);
    void on_xLineEdit_textChanged(const QString &p_text);
    void on_yLineEdit_textChanged(const QString &p_text);
    void on_rectLeftLineEdit_textChanged(const QString &p_text);
    void on_rectTopLineEdit_textChanged(const QString &p_text);
    void on_rectWidthLineEdit_textChanged(const QString &p_text);
    void on_rectHeightLineEdit_textChanged(const QString &p_text);
    void on_destNameLineEdit_textChanged(const QString &p_text);

private:
    void buildForm();
    void scheduleDelayedChange();
    // Checked: enabled (kind 1 only) with the neutral text; unchecked:
    // disabled and "unchanged".
    void applyCheckState(QCheckBox *p_box, QWidget *p_field, const QString &p_neutralText);
    void showGiven(QCheckBox *p_box, QWidget *p_field, const QString &p_text);
    void showNotGiven(QCheckBox *p_box, QWidget *p_field);
    static void setFieldText(QWidget *p_field, const QString &p_text, bool p_given);
    void normaliseLength(QLineEdit *p_edit);
    void updateEnabledState();

    FPDF_DOCUMENT m_document = nullptr;
    int m_kind = 1;
    bool m_updating = false;
    VyDelayedNotification *m_pending = nullptr;

    QGridLayout *m_grid = nullptr;
    QLabel *m_destNameLabel = nullptr;
    QLineEdit *m_destNameLineEdit = nullptr;
    QToolButton *m_destNameBrowseButton = nullptr;
    QLabel *m_pageLabel = nullptr;
    QSpinBox *m_pageSpinBox = nullptr;
    QLabel *m_viewModeLabel = nullptr;
    QComboBox *m_viewModeComboBox = nullptr;
    QCheckBox *m_zoomCheckBox = nullptr;
    QComboBox *m_zoomComboBox = nullptr;
    QCheckBox *m_xCheckBox = nullptr;
    QLineEdit *m_xLineEdit = nullptr;
    QCheckBox *m_yCheckBox = nullptr;
    QLineEdit *m_yLineEdit = nullptr;
    QLabel *m_rectLeftLabel = nullptr;
    QLineEdit *m_rectLeftLineEdit = nullptr;
    QLabel *m_rectTopLabel = nullptr;
    QLineEdit *m_rectTopLineEdit = nullptr;
    QLabel *m_rectWidthLabel = nullptr;
    QLineEdit *m_rectWidthLineEdit = nullptr;
    QLabel *m_rectHeightLabel = nullptr;
    QLineEdit *m_rectHeightLineEdit = nullptr;
};
