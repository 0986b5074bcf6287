/*
 * Ties a form of reduction options to a tree of files for a batch run. What is known about a file
 * travels with its tree item under the EntryRole numbers, while the options cross the public
 * interface as one VyQPDFSizeReduceParams value. Widget signals come in through the private slots,
 * planOutput works on one item's destination before writing, and onEntryFinished takes the outcome
 * for that same item.
 */
#pragma once

#include "VyQPDFOutputFile.h"
#include "VyQPDFSizeReduceParams.h"
#include "VyQPDFFileToolWidget.h"

#include <QWidget>

// Names alone are enough here because these types appear only behind pointers; code that uses
// their members needs the full headers.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class VySettings;

// The "File Size Reduce Tool": a list of PDF files, a reduction profile or
// custom settings, and where the results go (an output folder, next to each
// source, or over the source). qpdf shrinks the files one at a time while
// each file shows its status, progress and sizes.
class VyPDFFileSizeReducerWidget : public VyQPDFFileToolWidget
{
    Q_OBJECT

public:
    using FileState = VyQPDFEntryState;

    // Item data of a file entry.
    enum EntryRole {
        // Qt::UserRole is 256, so PathRole is 257 and OutputPathRole is 263. StateRole gets its
        // number from VyQPDFToolSupport, so a new role must differ from that value as well as from
        // the offsets listed here, or one would overwrite the other's data.
        PathRole = Qt::UserRole + 1,
        IdentityRole = Qt::UserRole + 2,
        StateRole = VyQPDFToolSupport::EntryStateRole,
        ProtectedRole = Qt::UserRole + 4,
        PasswordRole = Qt::UserRole + 5,
        SourceSizeRole = Qt::UserRole + 6,
        OutputPathRole = Qt::UserRole + 7,
    };

    // Opens the tool application-modal over p_parent's window and returns
    // when it has closed.
    static void openModal(QWidget *p_parent);

    // With a null parent the widget is a top-level window and its creator has to delete it.
    explicit VyPDFFileSizeReducerWidget(QWidget *p_parent = nullptr);

    void setParams(const VyQPDFSizeReduceParams &p_params);
    VyQPDFSizeReduceParams currentParams() const;

private slots:
    void onAddFilesButtonClicked();
    void onRemoveSelectedFilesButtonClicked();
    void onFileTreeWidgetItemSelectionChanged();
    void onUseInputAsOutputDirCheckboxToggled(bool p_checked);
    void onConvertInPlaceCheckboxToggled(bool p_checked);
    void onOutputDirBrowseButtonClicked();
    // Qt passes -1 when the combo box loses its selection, for example when it is cleared, so an
    // index needs a check before it is used for a lookup.
    void onProfileComboBoxCurrentIndexChanged(int p_index);
    void onRemoveOrphanObjectsCheckboxToggled(bool p_checked);
    void onRemoveUnreferencedPageResourcesComboBoxCurrentIndexChanged(int p_index);
    void onRemovePageLabelsCheckboxToggled(bool p_checked);
    void onCompressUncompressedStreamsCheckboxToggled(bool p_checked);
    void onRecompressStreamsCheckboxToggled(bool p_checked);
    void onCompressLevelComboBoxCurrentIndexChanged(int p_index);
    void onObjectStreamsHandlingComboBoxCurrentIndexChanged(int p_index);
    void onJpegCompressImagesCheckboxToggled(bool p_checked);
    void onJpegCompressImagesMinWidthSpinBoxValueChanged(int p_value);
    void onJpegCompressImagesMinHeightSpinBoxValueChanged(int p_value);
    void onJpegCompressImagesMinAreaSpinBoxValueChanged(int p_value);
    void onRemoveMetaDataCheckboxToggled(bool p_checked);
    void onStartButtonClicked();
    void onRestartButtonClicked();

protected:
    // A virtual call made while the base constructor or destructor runs does not reach this
    // override.
    QTreeWidget *entryList() const override;

private:
    void buildForm();
    QWidget *buildSettingsPanel();
    void connectControls();
    void updateOutputDirState();
    void updateImageControls();
    // Writes the output choices, or the profile and custom set after a
    // manual change.
    void saveOutputSettings();
    void saveParamSettings();
    void setLocked(bool p_locked);
    bool planOutput(QTreeWidgetItem *p_item, bool p_inPlace, bool p_nextToSource, const QString &p_outputDir,
                    bool p_removeMetaData, QStringList *p_planned, VyQPDFOutputFile *p_output, QString *p_error);
    void onEntryFinished(QTreeWidgetItem *p_item, bool p_written, const QString &p_outputPath);
    static VySettings *settings();

    // Qt emits toggled, currentIndexChanged and valueChanged for changes made in code as well as
    // by the user, so a slot cannot tell them apart without a flag.
    bool m_suppressChanges = false;

    QTreeWidget *m_fileTreeWidget = nullptr;
    QToolButton *m_addFilesButton = nullptr;
    QToolButton *m_removeSelectedFilesButton = nullptr;
    QWidget *m_settingsWidget = nullptr;
    QComboBox *m_profileComboBox = nullptr;
    QLineEdit *m_outputDirLineEdit = nullptr;
    QPushButton *m_outputDirBrowseButton = nullptr;
    QCheckBox *m_useInputAsOutputDirCheckbox = nullptr;
    QCheckBox *m_convertInPlaceCheckbox = nullptr;
    QCheckBox *m_removeOrphanObjectsCheckbox = nullptr;
    QComboBox *m_removeUnreferencedPageResourcesComboBox = nullptr;
    QCheckBox *m_removePageLabelsCheckbox = nullptr;
    QCheckBox *m_compressUncompressedStreamsCheckbox = nullptr;
    QCheckBox *m_recompressStreamsCheckbox = nullptr;
    QComboBox *m_compressLevelComboBox = nullptr;
    QComboBox *m_objectStreamsHandlingComboBox = nullptr;
    QCheckBox *m_jpegCompressImagesCheckbox = nullptr;
    QCheckBox *m_jpegCompressImagesMinWidthCheckbox = nullptr;
    QCheckBox *m_jpegCompressImagesMinHeightCheckbox = nullptr;
    QCheckBox *m_jpegCompressImagesMinAreaCheckbox = nullptr;
    // A new QSpinBox covers 0 to 99 and clamps what it is given, so 400 would become 99 unless the
    // range is widened first.
    QSpinBox *m_jpegCompressImagesMinWidthSpinBox = nullptr;
    QSpinBox *m_jpegCompressImagesMinHeightSpinBox = nullptr;
    QSpinBox *m_jpegCompressImagesMinAreaSpinBox = nullptr;
    QCheckBox *m_removeMetaDataCheckbox = nullptr;
};
