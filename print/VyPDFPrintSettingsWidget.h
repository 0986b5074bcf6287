#pragma once

#include "VyPDFPrintSettings.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QPrinterInfo>
#include <QSharedPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class VyPDFDocument;
class VyPDFDocumentView;
class VySlider;

// The print dialog: the printer with its paper, resolution and colour mode,
// and the print settings record (pages, order, orientation, print area,
// scale, position, copies, content), with a preview of each sheet as it will
// print. On Print it stores its choices and hands its printer to the
// application; it prints nothing itself. Every control that edits the record
// works only while a printer is current.
class VyPDFPrintSettingsWidget : public QWidget
{
    Q_OBJECT

public:
    VyPDFPrintSettingsWidget(QWidget *p_parent, VyPDFDocumentView *p_view);
    ~VyPDFPrintSettingsWidget() override;

    void setPrintSettings(const VyPDFPrintSettings &p_settings);
    void setPrintOnShow(bool p_printOnShow) { m_printOnShow = p_printOnShow; }
    bool wasCanceled() const { return m_canceled; }
    VyPDFPrintSettings printSettings() const { return m_settingsRecord; }
    QSharedPointer<QPrinter> printer() const { return m_printer; }
    QPrinterInfo printerInfo() const { return m_printerInfo; }

    // The pages that would print, in print order, and the previewed position.
    const QList<int> &pageList() const { return m_pageList; }
    int previewIndex() const { return m_previewIndex; }
    const QPixmap &previewPixmap() const { return m_previewPixmap; }

    void setPreviewPage(int p_index);
    void updatePreview();

public slots:
    void on_printerComboBox_currentIndexChanged(int p_index);
    void on_printerPropertiesButton_clicked();
    void on_colorModeColorRadioButton_clicked();
    void on_colorModeGrayScaleRadioButton_clicked();
    void on_pageRangeAllRadioButton_clicked();
    void on_pageRangeActualRadioButton_clicked();
    void on_pageRangePagesRadioButton_clicked();
    void on_pageRangePagesLineEdit_editingFinished();
    void on_pageSubsetComboBox_currentIndexChanged(int p_index);
    void on_pageOrderReversedCheckBox_clicked(bool p_checked);
    void on_previewFirstPageButton_clicked();
    void on_previewPrevPageButton_clicked();
    void on_previewNextPageButton_clicked();
    void on_previewLastPageButton_clicked();
    void on_previewPageSlider_sliderMoved(int p_position);
    void on_pageOrientationComboBox_currentIndexChanged(int p_index);
    void on_contentAnnotsCheckBox_clicked(bool p_checked);
    void on_paperSizeComboBox_currentIndexChanged(int p_index);
    void on_resolutionComboBox_currentIndexChanged(int p_index);
    void on_areaComboBox_currentIndexChanged(int p_index);
    void on_configPageMarginsHyperlinkLabel_linkActivated(const QString &p_link);
    void on_scaleNoneRadioButton_clicked();
    void on_scaleToPrintAreaRadioButton_clicked();
    void on_scaleToPrintAreaOnlyScaleDownRadioButton_clicked();
    void on_scaleUserDefinedRadioButton_clicked();
    void on_scaleUserDefinedComboBox_currentIndexChanged(int p_index);
    void onScaleUserDefinedLineEditEditingFinished();
    void on_autoPosCenteredCheckBox_clicked(bool p_checked);
    void on_autoRotateCheckBox_clicked(bool p_checked);
    void on_copiesCountSpinBox_valueChanged(int p_count);
    void on_copiesInterleavedCheckBox_toggled(bool p_checked);
    void on_printButton_clicked();
    void on_cancelButton_clicked();

protected:
    void showEvent(QShowEvent *p_event) override;

private:
    void buildForm();
    QWidget *buildPreviewGroup();
    void fillPrinterList();
    void choosePrinter();
    void setCurrentPrinter(const QPrinterInfo &p_info);
    // A printer of its own that writes a PDF file, asked for on Print: the
    // entry offered when the system has no printer.
    void setPdfFilePrinter();
    // The printer list's entry of the PDF file; -1 without one.
    int pdfFileEntry() const;
    // What the current printer offers: the system printer's own lists, the
    // PDF file printer's common papers, resolutions and both colour modes,
    // nothing without a printer.
    QList<QPageSize> supportedPageSizes() const;
    QPageSize defaultPageSize() const;
    QList<int> supportedResolutions() const;
    QList<QPrinter::ColorMode> supportedColorModes() const;
    void updateFromPrinter();
    void fillPaperSizeList();
    void fillResolutionList();
    void updateScaleEntry();
    void updatePageList();
    void renderPreview();
    void updatePaperSizeLabel();
    void updateDocSizeLabel();
    void setScaleMode(int p_mode);
    void showError(const QString &p_text);
    bool previewIndexValid() const;
    static QString scaleText(double p_scale);

    QPointer<VyPDFDocumentView> m_view;
    QPointer<VyPDFDocument> m_document;
    QPrinterInfo m_printerInfo;
    QSharedPointer<QPrinter> m_printer;
    VyPDFPrintSettings m_settingsRecord;
    bool m_canceled = true;
    QList<int> m_pageList;
    int m_previewIndex = -1;
    QPixmap m_previewPixmap;
    bool m_printOnShow = false;
    bool m_firstShow = true;
    // The current printer is the PDF file one of setPdfFilePrinter.
    bool m_pdfFilePrinter = false;
    // Marks the printer list's PDF file entry.
    static constexpr int PdfFileRole = Qt::UserRole + 1;

    // The form.
    QLabel *m_printerNameLabel = nullptr;
    QFrame *m_printerNameFrame = nullptr;
    QComboBox *m_printerComboBox = nullptr;
    QLabel *m_noPrinterLabel = nullptr;
    QRadioButton *m_pageRangeAllRadioButton = nullptr;
    QRadioButton *m_pageRangeActualRadioButton = nullptr;
    QRadioButton *m_pageRangePagesRadioButton = nullptr;
    QLineEdit *m_pageRangePagesLineEdit = nullptr;
    QComboBox *m_pageSubsetComboBox = nullptr;
    QCheckBox *m_pageOrderReversedCheckBox = nullptr;
    QComboBox *m_areaComboBox = nullptr;
    QLabel *m_configPageMarginsHyperlinkLabel = nullptr;
    QLabel *m_configPageMarginsDisabledHyperlinkLabel = nullptr;
    QRadioButton *m_scaleRadioButtons[4] = {};
    QComboBox *m_scaleUserDefinedComboBox = nullptr;
    QLineEdit *m_scaleLineEdit = nullptr;
    QCheckBox *m_autoPosCenteredCheckBox = nullptr;
    QCheckBox *m_autoRotateCheckBox = nullptr;
    QSpinBox *m_copiesCountSpinBox = nullptr;
    QCheckBox *m_copiesInterleavedCheckBox = nullptr;
    QComboBox *m_paperSizeComboBox = nullptr;
    QComboBox *m_resolutionComboBox = nullptr;
    QComboBox *m_pageOrientationComboBox = nullptr;
    QRadioButton *m_colorModeColorRadioButton = nullptr;
    QRadioButton *m_colorModeGrayScaleRadioButton = nullptr;
    QCheckBox *m_contentPageCheckBox = nullptr;
    QCheckBox *m_contentAnnotsCheckBox = nullptr;
    // The preview.
    QLabel *m_zoomLabel = nullptr;
    QLabel *m_paperSizeLabel = nullptr;
    QLabel *m_docSizeLabel = nullptr;
    QWidget *m_previewWidget = nullptr;
    QLabel *m_previewContainerLabel = nullptr;
    QPushButton *m_previewFirstPageButton = nullptr;
    QPushButton *m_previewPrevPageButton = nullptr;
    QPushButton *m_previewNextPageButton = nullptr;
    QPushButton *m_previewLastPageButton = nullptr;
    VySlider *m_previewPageSlider = nullptr;
    QLabel *m_previewPageNrLabel = nullptr;
};
