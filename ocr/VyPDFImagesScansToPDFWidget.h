#pragma once

#include "VyImagesToPDFCreator.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTemporaryDir;
class QTreeWidget;
class VyOCRParametersWidget;
class VyPDFDocument;

// The dialog in which the user lists image files and scanned pages, chooses
// page size, margins and how each image sits on its page, optionally asks
// for text recognition, and creates a new document with one page per image
// (VyImagesToPDFCreator). Scans come from the scanner helper program, or in
// this process through the scanner library when the helper is missing; the
// scanned files lie in the dialog's own temporary folder, removed with it.
class VyPDFImagesScansToPDFWidget : public QWidget
{
    Q_OBJECT

public:
    // Shows the dialog modal over p_parent (a scan starts at once with
    // p_scan) and returns the new document (the caller owns it) when the
    // user created one, else null. Problems of the creation are shown.
    static VyPDFDocument *exec(QWidget *p_parent, bool p_scan);

    VyPDFImagesScansToPDFWidget(QWidget *p_parent, bool p_scanRequested);
    ~VyPDFImagesScansToPDFWidget() override;

    // Appends an entry; false when there is no file or it is no image.
    bool addImageFile(const QString &p_path, const QImage &p_image = QImage());
    // The entries' paths in list order.
    QStringList imagePaths() const;
    // The choices of the form as options of the creation.
    VyImagesToPDFOptions options() const;
    // The document of the entries (null with a message shown when none).
    VyPDFDocument *createDocument();
    // Whether the user confirmed with Create (exec then made the document).
    bool isConfirmed() const { return !m_cancelled; }
    bool isScanning() const { return m_scanning; }

    // The scanner helper program; its lookup can be replaced (tests).
    QString scannerHelperPath() const;
    void setScannerHelperPath(const QString &p_path) { m_helperOverride = p_path; }
    // Adds the pages the helper listed after it ended with p_exitCode:
    // only with success, only paths inside the scan folder. Returns how
    // many were added.
    int addScannedFiles(int p_exitCode);
    QString scanFolderPath();

public slots:
    void scan();

protected:
    bool eventFilter(QObject *p_object, QEvent *p_event) override;
    void showEvent(QShowEvent *p_event) override;
    void resizeEvent(QResizeEvent *p_event) override;

private slots:
    void onAddImages();
    void onRemove();
    void onBrowse();
    void onSelectionChanged();
    void onUnitChanged(int p_unit);
    void onPageSizeModeClicked();
    void onOcrToggled(bool p_checked);
    void onCreate();
    void onCancel();

private:
    void buildForm();
    void updateListState();
    void renumber();
    void scanWithHelper(const QString &p_helper);
    void scanInProcess();
    // While a scan runs: the window's maximize, minimize and close buttons
    // disabled, the dialog disabled under a cover saying so.
    void setBusy(bool p_busy);
    void placeBusyOverlay();
    QDoubleSpinBox *lengthBox(QWidget *p_parent, const char *p_name, double p_points);
    QComboBox *unitBox(QWidget *p_parent, const char *p_name);

    bool m_scanRequested = false;
    bool m_cancelled = true;
    bool m_scanning = false;
    bool m_shown = false;
    int m_lengthUnit = 1;
    std::unique_ptr<QTemporaryDir> m_scanFolder;
    QString m_helperOverride;
    std::unique_ptr<VyPDFDocument> *m_created = nullptr;
    QPointer<QFrame> m_busyOverlay;

    QPushButton *m_createButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_imagesPage = nullptr;
    QWidget *m_ocrPage = nullptr;
    VyOCRParametersWidget *m_ocrWidget = nullptr;
    QPushButton *m_removeButton = nullptr;
    QPushButton *m_browseButton = nullptr;
    QTreeWidget *m_tree = nullptr;
    QLineEdit *m_title = nullptr;
    QRadioButton *m_individual = nullptr;
    QRadioButton *m_fixed = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QGroupBox *m_marginsGroup = nullptr;
    QWidget *m_marginsWidget = nullptr;
    QDoubleSpinBox *m_margins[4] = {nullptr, nullptr, nullptr, nullptr}; // left, top, right, bottom
    QList<QComboBox *> m_unitBoxes;
    QGroupBox *m_positionGroup = nullptr;
    QComboBox *m_hAlign = nullptr;
    QComboBox *m_vAlign = nullptr;
    QGroupBox *m_scaleGroup = nullptr;
    QRadioButton *m_scaleButtons[4] = {nullptr, nullptr, nullptr, nullptr}; // keep, fit, fit no up, stretch
    QCheckBox *m_jpeg = nullptr;
    QCheckBox *m_ocr = nullptr;
};
