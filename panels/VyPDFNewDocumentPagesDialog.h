#pragma once

#include <QSizeF>
#include <QString>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Asks for the pages of a new document: a title, a page size (a standard
// format or width and height in a length unit, portrait or landscape) and a
// page count. Shown modally in a title-bar window by exec(); it checks the
// input and hands the values back, changing no document itself.
//
// The dialog's second mode, inserting empty or imported pages into an open
// document, belongs to the pages panel and comes with it.
class VyPDFNewDocumentPagesDialog : public QWidget
{
    Q_OBJECT

public:
    enum PageMode { NewDocument = 0 };

    struct Result
    {
        QString title;
        // Points; invalid when cancelled.
        QSizeF pageSize;
        int pageCount = 0;
        bool cancelled = true;
    };

    // Shows the dialog over p_parent's window (none without a parent) and
    // waits until it is closed; p_title empty shows "Unnamed".
    static Result exec(QWidget *p_parent, PageMode p_mode, const QSizeF &p_pageSize, int p_pageCount,
                       const QString &p_title);

    VyPDFNewDocumentPagesDialog(QWidget *p_parent, PageMode p_mode, const QSizeF &p_pageSize, int p_pageCount,
                                const QString &p_title);

    bool isCancelled() const { return m_cancelled; }
    // What the form holds now, in the result's terms.
    Result result() const;
    // Width and height converted from the dialog's unit to points.
    QSizeF pageSizePt() const;
    int emptyPageCount() const;
    int unit() const { return m_unit; }

private slots:
    void on_stdDINFormatsComboBox_currentIndexChanged(int p_index);
    void on_portraitRadioButton_clicked();
    void on_landscapeRadioButton_clicked();
    void on_widthUnitComboBox_currentIndexChanged(int p_index);
    void on_heightUnitComboBox_currentIndexChanged(int p_index);
    void on_widthDoubleSpinBox_valueChanged(double p_value);
    void on_heightDoubleSpinBox_valueChanged(double p_value);
    void on_cancelButton_clicked();
    void on_createButton_clicked();

private:
    void setUpForm();
    void fillStandardFormats(int p_preselectedId);
    void setUnit(int p_unit);
    void applyOrientation();
    void updateOrientationButtons();
    void showError(const QString &p_text);

    const PageMode m_mode;
    bool m_cancelled = true;
    int m_unit = 1;
    bool m_unitGuard = false;
    bool m_valueGuard = false;
    bool m_orientationGuard = false;
    bool m_formatListGuard = false;

    QLineEdit *m_titleEdit = nullptr;
    QComboBox *m_formatBox = nullptr;
    QRadioButton *m_portraitButton = nullptr;
    QRadioButton *m_landscapeButton = nullptr;
    QDoubleSpinBox *m_widthBox = nullptr;
    QDoubleSpinBox *m_heightBox = nullptr;
    QComboBox *m_widthUnitBox = nullptr;
    QComboBox *m_heightUnitBox = nullptr;
    QSpinBox *m_countBox = nullptr;
    QPushButton *m_createButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};
