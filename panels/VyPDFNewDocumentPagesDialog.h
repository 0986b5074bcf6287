#pragma once

#include "VyPageRangeSelection.h"

#include <QSizeF>
#include <QString>
#include <QWidget>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;

// Asks for the pages of a new document (NewDocument: a title, a page size as
// a standard format or width and height in a length unit, portrait or
// landscape, and a page count) or for pages to insert into an open document
// (InsertPages: empty pages of a size and count, or pages imported from
// another PDF file, all of them or a page selection). Shown modally in a
// title-bar window by exec(); it checks the input and hands the values
// back, changing no document itself. A file to import is checked when it is
// chosen (it opens, with a password when it needs one, has pages and no
// XFA form); the file and password questions go through VyUserPrompts.
class VyPDFNewDocumentPagesDialog : public QWidget
{
    Q_OBJECT

public:
    enum PageMode { NewDocument = 0, InsertPages = 1 };

    struct Result
    {
        // NewDocument only.
        QString title;
        // Points, with the count for a new document or empty pages; invalid
        // for an import and when cancelled.
        QSizeF pageSize;
        int pageCount = 0;
        // Pages of another file: its path, the password it opened with (kept
        // in memory only) and, with pageSelection, the pages to take.
        bool import = false;
        QString filePath;
        QString password;
        bool pageSelection = false;
        VyPageRangeSelection pageSelectionTerms;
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
    // Opens the file to see whether pages can be imported from it, asking
    // for a password while it needs one (cancelling ends quietly); tells
    // the user why it cannot. The document is closed again.
    static bool checkPdfFile(QWidget *p_parent, const QString &p_path, int &p_pageCount, QString &p_password);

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
    void on_typeEmptyPagesRadioButton_clicked(bool p_checked);
    void on_typeImportPDFRadioButton_clicked(bool p_checked);
    void on_pdfFileButton_clicked();
    void on_selectAllPagesRadioButton_clicked(bool p_checked);
    void on_selectSomePagesRadioButton_clicked(bool p_checked);
    void on_pageSelectionHelpButton_clicked();

private:
    void setUpForm();
    QWidget *setUpImportPage();
    bool isImport() const;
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
    QWidget *m_documentGroup = nullptr;
    QWidget *m_typeGroup = nullptr;
    QRadioButton *m_typeEmptyButton = nullptr;
    QRadioButton *m_typeImportButton = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLineEdit *m_fileEdit = nullptr;
    QToolButton *m_fileButton = nullptr;
    QRadioButton *m_allPagesButton = nullptr;
    QRadioButton *m_somePagesButton = nullptr;
    QLineEdit *m_selectionEdit = nullptr;
    QToolButton *m_selectionHelpButton = nullptr;
};
