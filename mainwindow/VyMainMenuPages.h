#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QFont;
class QMenu;
class QWidget;
class VyCommandManager;
class VyDocumentView;
class VyMainWidget;
class VyMenu;

// What the document information page of the main menu shows; every text is
// plain text (the page escapes it).
struct VyDocumentInfo
{
    QString file;
    QString directory;
    bool readOnly = false;
    int pageCount = 0;
    QString pageSize; // empty when the first page's size cannot be read
    int formKind = 0; // 0 none, 1 AcroForm, 2 XFA
    QString metaText[5]; // title, author, subject, keywords, creator
    QString created; // as stored in the document
    QString modified;
    bool passwordProtected = false;
    int plannedSecurityMode = 0; // 0 keep, 1 remove, 2 set new password
};

// The pages of the main menu and the logic shared with the landing page:
// the list of recently used documents, the information page of the current
// document, and opening a recent file (PDF files through command 100, office
// and text files through the import commands).
class VyMainMenuPages : public QObject
{
    Q_OBJECT

public:
    VyMainMenuPages(QWidget *p_menuParent, VyMainWidget *p_mainWidget);

    VyMenu *recentlyMenu() const { return m_recentlyMenu; }
    VyMenu *documentInfoMenu() const { return m_documentInfoMenu; }

    // The import command (1500 DOCX, 1501 RTF, 1502 TXT) for a path whose
    // suffix, dot included and in any case, is ".docx", ".rtf" or ".txt";
    // -1 for every other path.
    static int importCommandId(const QString &p_path);
    // Runs the import command for such a path, else command 100 with the
    // path alone; returns the command's result code.
    static int openOrImport(VyCommandManager *p_manager, const QString &p_path);
    // Opens a recently used file; when that fails asks whether to drop the
    // entry from the history and does so on Yes. Returns whether the entry
    // was removed.
    static bool openRecentFile(VyMainWidget *p_mainWidget, const QString &p_path);

    // The page size text "w unit x h unit" in the user's unit, decimal comma.
    static QString pageSizeText(double p_widthPt, double p_heightPt, int p_unit);
    // The date as "dd.MM.yyyy hh:mm:ss" when it is a valid PDF date, else
    // the text as stored.
    static QString dateText(const QString &p_pdfDate);
    // The information page of a document as one HTML table.
    static QString documentInfoHtml(const VyDocumentInfo &p_info);
    // Reads the information of the view's PDF document; false without one.
    static bool readDocumentInfo(VyDocumentView *p_view, VyDocumentInfo &p_info);

public slots:
    void onRecentlyMenuAboutToShow();
    void onRecentlyMenuActionTriggered();
    void onRecentlyMenuDeleteAllActionTriggered();
    void onDefaultSubMenuAboutToShow();
    void onSubmenuCustomLabelLinkActivated(const QString &p_link);

private:
    void clearMenu(QMenu *p_menu);
    QAction *addHeadline(QMenu *p_menu, const QString &p_text);
    QAction *addNonePlaceholder(QMenu *p_menu, const QString &p_toolTip);
    void refreshLandingPage();

    VyMainWidget *m_mainWidget;
    VyMenu *m_recentlyMenu;
    VyMenu *m_documentInfoMenu;
};
