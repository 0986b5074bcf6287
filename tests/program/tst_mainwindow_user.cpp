// The main window as a user meets it in the first minute, on an X server:
// the real file dialogs, keys typed into the page view, the ribbon and the
// landing page as drawn, the about and new-document windows, closing the
// window, and commands that are not built yet.

#include "../common/VyTestModalAnswers.h"
#include "../common/VyTestPdfWriter.h"
#include "VyAppCommandArguments.h"
#include "VyApplication.h"
#include "VyCommandAction.h"
#include "VyCommandId.h"
#include "VyCommandManager.h"
#include "VyCommandRegistry.h"
#include "VyCustomTitlebarWindow.h"
#include "VyLandingPageWidget.h"
#include "VyMainWidget.h"
#include "VyPDFDocument.h"
#include "VyPDFDocumentSingleView.h"
#include "VyPDFDocumentView.h"
#include "VyPDFLibrary.h"
#include "VyPDFNewDocumentPagesDialog.h"
#include "VyPendingCommand.h"
#include "VyRibbonCategory.h"
#include "VyRibbonMenu.h"
#include "VySearchTextCustomRibbonToolButton.h"
#include "VySettings.h"
#include "VyUserPrompts.h"

#include "commands/VyApplicationCommands.h"
#include "startup/VyAboutWidget.h"

#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLoggingCategory>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The application's style, noting every text it draws: a tool button's label
// arrives here as the style shows it, shortened where it does not fit.
class TextRecordingStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    mutable QStringList drawn;

    void drawItemText(QPainter *p_painter, const QRect &p_rect, int p_flags, const QPalette &p_palette, bool p_enabled,
                      const QString &p_text, QPalette::ColorRole p_role) const override
    {
        drawn.append(p_text);
        QProxyStyle::drawItemText(p_painter, p_rect, p_flags, p_palette, p_enabled, p_text, p_role);
    }
};

TextRecordingStyle *s_style = nullptr;

// A label as the user reads it: lines joined by blanks, "&&" as "&".
QString shownText(QString p_text)
{
    p_text.replace(QChar::LineSeparator, QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    p_text.replace(QLatin1String("&&"), QStringLiteral("&"));
    return p_text.simplified();
}

// The names the open file dialog lists in its current folder.
QStringList listedNames(QFileDialog *p_dialog)
{
    QStringList names;
    auto *list = p_dialog->findChild<QListView *>(QStringLiteral("listView"));
    if (!list || !list->model())
        return names;
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row)
        names << list->model()->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

} // namespace

class TstMainWindowUser : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QStringList m_messages;

    struct Window
    {
        VyCustomTitlebarWindow *window = nullptr;
        VyMainWidget *main = nullptr;
    };

    // The main window as the program sets it up.
    Window showMainWindow(const QSize &p_size = QSize(1600, 1000))
    {
        Window w;
        w.window = new VyCustomTitlebarWindow();
        w.main = new VyMainWidget(w.window);
        w.window->setCentralWidget(w.main);
        w.main->addTitlebarToolButtons();
        connect(w.window, &VyResizeableTitlebarlessWindow::sClosing, w.main,
                &VyMainWidget::onCustomTitlebarWindowWindowClosing, Qt::DirectConnection);
        w.window->resize(p_size);
        w.window->show();
        QApplication::setActiveWindow(w.window);
        if (!QTest::qWaitForWindowActive(w.window))
            qWarning("main window not active");
        return w;
    }

    VyPDFDocumentView *open(VyMainWidget *p_main, const QString &p_path)
    {
        VyOpenPDFDocumentsArguments arguments;
        arguments.filePaths = QStringList {p_path};
        p_main->commandManager()->executeCommand(VyCommandId::OpenPDFDocuments, &arguments, nullptr);
        return qobject_cast<VyPDFDocumentView *>(p_main->findDocumentViewByPath(p_path));
    }

    // Draws every visible tool button with a label below p_area and notes
    // each label the style drew other than whole ("shown -> drawn").
    // Returns how many were drawn.
    static int drawnLabels(QWidget *p_area, QStringList *p_cut)
    {
        int drawn = 0;
        for (QToolButton *button : p_area->findChildren<QToolButton *>()) {
            if (!button->isVisible() || button->text().isEmpty() || button->toolButtonStyle() == Qt::ToolButtonIconOnly)
                continue;
            s_style->drawn.clear();
            button->grab();
            const QString expected = shownText(button->text());
            const QString got = s_style->drawn.isEmpty() ? QString() : shownText(s_style->drawn.join(' '));
            if (got != expected)
                p_cut->append(expected + QStringLiteral(" -> ") + got);
            ++drawn;
        }
        return drawn;
    }

    static QList<VyCommandAction *> commandActions(QWidget *p_window)
    {
        return p_window->findChildren<VyCommandAction *>();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        VyApplication::instance()->setSettings(new VySettings());
        QVERIFY(VyPDFLibrary::instance()->initialize());
        VyApplicationCommands::install();
        m_folder = m_dir.filePath(QStringLiteral("papers"));
        QVERIFY(QDir().mkpath(m_folder + QStringLiteral("/sub")));
        QVector<VyTestPdfPage> pages(3);
        for (VyTestPdfPage &page : pages)
            page.mediaBox = QRectF(0, 0, 300, 900);
        VyTestPdfWriter writer;
        writer.addPages(pages);
        QVERIFY(writer.write(m_folder + QStringLiteral("/a.pdf")));
        QVERIFY(writer.write(m_folder + QStringLiteral("/b.pdf")));
        QVERIFY(VyTestPdfWriter::writeFile(m_folder + QStringLiteral("/notes.txt"), "not a PDF"));
    }

    void init()
    {
        VyUserPrompts::reset();
        m_messages.clear();
        VyUserPrompts::functions().message = [this](QWidget *, const QString &, const QString &p_text, int, int,
                                                    const QSize &, bool, Qt::TextFormat) {
            m_messages.append(p_text);
            return int(VyMessageBox::No);
        };
    }

    void cleanupTestCase()
    {
        VyUserPrompts::reset();
        VyPDFLibrary::instance()->shutdown();
    }

    // The Open dialog (Ctrl+O) lists the PDF files of its folder, the Save As
    // dialog the PDF files beside the document; the filter is one Qt's file
    // dialog reads as a pattern.
    void fileDialogsListThePdfFiles()
    {
        const QString previous = QDir::currentPath();
        QDir::setCurrent(m_folder);
        Window w = showMainWindow();
        const QStringList expected {QStringLiteral("a.pdf"), QStringLiteral("b.pdf"), QStringLiteral("sub")};

        auto readDialog = [&expected](QStringList *p_listed, QString *p_filter) {
            return [=]() {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return false;
                static QDeadlineTimer deadline;
                if (p_listed->isEmpty())
                    deadline = QDeadlineTimer(5000);
                *p_listed = listedNames(dialog);
                *p_filter = dialog->selectedNameFilter();
                if (*p_listed != expected && !deadline.hasExpired()) {
                    if (p_listed->isEmpty())
                        p_listed->append(QString()); // the deadline runs
                    return false;
                }
                dialog->reject();
                return true;
            };
        };

        QStringList listed;
        QString filter;
        vyWhileRunning(readDialog(&listed, &filter), [&w]() {
            QTest::keyClick(w.window->focusWidget() ? w.window->focusWidget() : w.window, Qt::Key_O,
                            Qt::ControlModifier);
        });
        QCOMPARE(listed, expected);
        QCOMPARE(filter, QStringLiteral("PDF Files (*.pdf)"));
        QCOMPARE(w.main->totalTabs(), 0);

        QVERIFY(open(w.main, m_folder + QStringLiteral("/a.pdf")));
        listed.clear();
        vyWhileRunning(readDialog(&listed, &filter), [&w]() {
            w.main->commandManager()->executeCommand(VyCommandId::SavePDFDocumentAs, nullptr, nullptr);
        });
        QCOMPARE(listed, expected);
        QCOMPARE(filter, QStringLiteral("PDF Files (*.pdf)"));
        delete w.window;
        QDir::setCurrent(previous);
    }

    // Keys typed into the page view: Ctrl with "+" however the keyboard
    // makes it zooms in and leaves the rotation alone; the keypad's "+"
    // with Ctrl and Shift rotates; Ctrl+Shift+S asks where to save.
    void keysInThePageView_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("zooms");
        QTest::addColumn<bool>("rotates");
        QTest::addColumn<bool>("savesAs");
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        const int keypad = Qt::KeypadModifier;
        QTest::newRow("Ctrl and =") << int(Qt::Key_Equal) << ctrl << true << false << false;
        QTest::newRow("Ctrl, Shift and = (the main +)")
                << int(Qt::Key_Plus) << (ctrl | shift) << true << false << false;
        QTest::newRow("Ctrl and keypad +") << int(Qt::Key_Plus) << (ctrl | keypad) << true << false << false;
        QTest::newRow("Ctrl, Shift and keypad +")
                << int(Qt::Key_Plus) << (ctrl | shift | keypad) << false << true << false;
        QTest::newRow("Ctrl, Shift and S") << int(Qt::Key_S) << (ctrl | shift) << false << false << true;
    }

    void keysInThePageView()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, zooms);
        QFETCH(bool, rotates);
        QFETCH(bool, savesAs);
        int saveDialogs = 0;
        VyUserPrompts::functions().saveFileName = [&saveDialogs](QWidget *, const QString &, const QString &,
                                                                 const QString &, QString *) {
            ++saveDialogs;
            return QString();
        };
        Window w = showMainWindow();
        VyPDFDocumentView *view = open(w.main, m_folder + QStringLiteral("/a.pdf"));
        QVERIFY(view);
        VyPDFDocumentSingleView *single = view->currentSingleView();
        // No zoom constraint, which would refit the zoom after a rotation.
        single->setViewConstraint(0);
        single->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), single);
        const double zoom = single->zoom();
        const int rotation = single->rotation();

        QTest::keyClick(single, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(single->zoom() > zoom, zooms);
        QCOMPARE(single->rotation() != rotation, rotates);
        QCOMPARE(saveDialogs, savesAs ? 1 : 0);
        delete w.window;
    }

    // End in the page view shows the end of the last page, Home the top of
    // the first; F11 puts the window into full screen and back, Escape
    // leaves it too.
    void homeEndAndFullScreenKeys()
    {
        Window w = showMainWindow();
        VyPDFDocumentView *view = open(w.main, m_folder + QStringLiteral("/a.pdf"));
        QVERIFY(view);
        VyPDFDocumentSingleView *single = view->currentSingleView();
        single->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), single);
        const int last = single->pageLayout().pageSlots.size() - 1;
        QCOMPARE(last, 2);
        QTest::keyClick(single, Qt::Key_End);
        QCOMPARE(single->actualPageNr(), last);
        const QRectF lastPage = single->pageLayout().pageSlots.at(last).rect;
        QVERIFY(single->scrollPosition().y() + single->height() >= lastPage.bottom());
        QTest::keyClick(single, Qt::Key_Home);
        QCOMPARE(single->actualPageNr(), 0);
        QVERIFY(single->scrollPosition().y() <= single->pageLayout().pageSlots.first().rect.top());

        QTest::keyClick(single, Qt::Key_F11);
        QTRY_VERIFY(w.window->customWindowState() & VyWindowFullscreen);
        QVERIFY(!w.main->ribbon()->isVisible());
        QTest::keyClick(single, Qt::Key_F11);
        QTRY_VERIFY(!(w.window->customWindowState() & VyWindowFullscreen));
        QTRY_VERIFY(w.main->ribbon()->isVisible());
        QTest::keyClick(single, Qt::Key_F11);
        QTRY_VERIFY(w.window->customWindowState() & VyWindowFullscreen);
        QTest::keyClick(single, Qt::Key_Escape);
        QTRY_VERIFY(!(w.window->customWindowState() & VyWindowFullscreen));
        // Outside full screen Escape changes nothing.
        QTest::keyClick(single, Qt::Key_Escape);
        QVERIFY(!(w.window->customWindowState() & VyWindowFullscreen));
        delete w.window;
    }

    // While nothing in the window has the focus the keys reach the commands
    // all the same.
    void keysWorkWhileNothingHasTheFocus()
    {
        Window w = showMainWindow();
        if (QWidget *focus = w.window->focusWidget())
            focus->clearFocus();
        QVERIFY(!w.window->focusWidget());
        QString dialogTitle;
        vyWhileRunning(
                [&dialogTitle]() {
                    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                    if (!dialog)
                        return false;
                    dialogTitle = dialog->windowTitle();
                    dialog->reject();
                    return true;
                },
                [&w]() { QTest::keyClick(w.window, Qt::Key_O, Qt::ControlModifier); });
        QCOMPARE(dialogTitle, QStringLiteral("Open"));
        delete w.window;
    }

    // About (ribbon) opens the about window; Ctrl+N asks for the new
    // document's pages and opens it in a tab.
    void aboutAndNewOpenTheirWindowAndTab()
    {
        Window w = showMainWindow();
        VyCommandAction *about = nullptr;
        for (VyCommandAction *action : commandActions(w.window)) {
            if (action->commandId() == VyCommandId::OpenAboutDialog)
                about = action;
        }
        QVERIFY(about);
        QVERIFY(about->isEnabled());
        about->trigger();
        VyAboutWidget *aboutWidget = nullptr;
        for (QWidget *topLevel : QApplication::topLevelWidgets()) {
            if (topLevel->isVisible() && !aboutWidget)
                aboutWidget = topLevel->findChild<VyAboutWidget *>();
        }
        QVERIFY(aboutWidget);
        QPointer<QWidget> aboutWindow = aboutWidget->window();
        QCOMPARE(aboutWindow->windowTitle(), QStringLiteral("About"));
        QVERIFY(aboutWindow->isModal());
        QTest::mouseClick(aboutWidget->findChild<QPushButton *>(QStringLiteral("closeButton")), Qt::LeftButton);
        QTRY_VERIFY(!aboutWindow);

        QString title;
        vyWhileRunning(
                [&title]() {
                    auto *dialog =
                            QApplication::activeModalWidget()
                                    ? QApplication::activeModalWidget()->findChild<VyPDFNewDocumentPagesDialog *>()
                                    : nullptr;
                    if (!dialog)
                        return false;
                    title = dialog->window()->windowTitle();
                    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("createButton")), Qt::LeftButton);
                    return true;
                },
                [&w]() {
                    QTest::keyClick(w.window->focusWidget() ? w.window->focusWidget() : w.window, Qt::Key_N,
                                    Qt::ControlModifier);
                });
        QCOMPARE(title, QStringLiteral("Create new document"));
        QCOMPARE(w.main->totalTabs(), 1);
        auto *created = qobject_cast<VyPDFDocumentView *>(w.main->currentDocumentView());
        QVERIFY(created);
        QCOMPARE(created->pdfDocument()->name(), QStringLiteral("Unnamed"));
        QCOMPARE(created->pdfDocument()->pageCount(), 1);
        delete w.window;
    }

    // The close button ends the program with the tab area split too,
    // asking about the modified document on the way.
    void closeButtonClosesEveryGroup()
    {
        Window w = showMainWindow();
        QPointer<VyCustomTitlebarWindow> window = w.window;
        VyPDFDocumentView *a = open(w.main, m_folder + QStringLiteral("/a.pdf"));
        QVERIFY(open(w.main, m_folder + QStringLiteral("/b.pdf")));
        QVERIFY(a);
        a->pdfDocument()->setModified(true);
        w.main->setSplit(true);
        QCOMPARE(w.main->groupViews().size(), 2);
        QCOMPARE(w.main->totalTabs(), 2);

        auto *closeButton = w.window->titlebar()->findChild<QPushButton *>(QStringLiteral("closeButton"));
        QVERIFY(closeButton);
        QTest::mouseClick(closeButton, Qt::LeftButton);
        QTRY_VERIFY(!window || !window->isVisible());
        QCOMPARE(w.main->totalTabs(), 0);
        QCOMPARE(m_messages.size(), 1); // the modified document, answered No
        delete window;
    }

    // Closing the window or all tabs asks about every modified document
    // before any tab goes; Cancel keeps every tab, the unmodified ones too.
    void cancelOnClosingKeepsEveryTab_data()
    {
        QTest::addColumn<bool>("window");
        QTest::newRow("close button") << true;
        QTest::newRow("close all tabs") << false;
    }

    void cancelOnClosingKeepsEveryTab()
    {
        QFETCH(bool, window);
        Window w = showMainWindow();
        VyPDFDocumentView *a = open(w.main, m_folder + QStringLiteral("/a.pdf"));
        QVERIFY(a && open(w.main, m_folder + QStringLiteral("/b.pdf")));
        a->pdfDocument()->setModified(true);
        QList<int> tabsWhenAsked;
        VyUserPrompts::functions().message = [&](QWidget *, const QString &, const QString &p_text, int, int,
                                                 const QSize &, bool, Qt::TextFormat) {
            m_messages.append(p_text);
            tabsWhenAsked.append(w.main->totalTabs());
            return int(VyMessageBox::Cancel);
        };
        if (window) {
            auto *closeButton = w.window->titlebar()->findChild<QPushButton *>(QStringLiteral("closeButton"));
            QVERIFY(closeButton);
            QTest::mouseClick(closeButton, Qt::LeftButton);
        } else {
            w.main->commandManager()->executeCommand(VyCommandId::CloseAllDocuments, nullptr, nullptr);
        }
        QCOMPARE(tabsWhenAsked, QList<int> {2});
        QCoreApplication::processEvents();
        QVERIFY(w.window->isVisible());
        QCOMPARE(w.main->totalTabs(), 2);
        QVERIFY(a->pdfDocument()->isModified());

        // Answered No, both go without another question.
        VyUserPrompts::functions().message = [&](QWidget *, const QString &, const QString &p_text, int, int,
                                                 const QSize &, bool, Qt::TextFormat) {
            m_messages.append(p_text);
            return int(VyMessageBox::No);
        };
        w.main->commandManager()->executeCommand(VyCommandId::CloseAllDocuments, nullptr, nullptr);
        QCOMPARE(w.main->totalTabs(), 0);
        QCOMPARE(m_messages.size(), 2);
        delete w.window;
    }

    // A settings file that could not be used is told about in the window,
    // once: a second window does not tell it again.
    void damagedSettingsAreToldOnce()
    {
        const QString path = m_dir.filePath(QStringLiteral("settings.json"));
        QVERIFY(VyTestPdfWriter::writeFile(path, "{\"view/page_gap\": "));
        VyApplication::instance()->setSettings(new VySettings(path));
        Window w = showMainWindow();
        QTRY_COMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(VySettings::damagedFilePath(path)), qPrintable(m_messages.first()));
        delete w.window;
        Window again = showMainWindow();
        QCoreApplication::processEvents(); // the first-shown turn
        QCOMPARE(m_messages.size(), 1);
        delete again.window;
        VyApplication::instance()->setSettings(new VySettings());
    }

    // A command whose work is not built is disabled wherever it is offered;
    // without a document, nothing that needs one can be saved as.
    void unbuiltCommandsAreDisabled()
    {
        Window w = showMainWindow();
        VyCommandManager *manager = w.main->commandManager();
        // Without a document only the main widget's own commands can be
        // found; the document's come with it.
        const QVector<int> applicationIds = VyCommandRegistry::ids(VyCommandScope::Application);
        auto checkEveryAction = [&](bool p_withDocument) {
            for (VyCommandAction *action : commandActions(w.window)) {
                if (!p_withDocument && !applicationIds.contains(action->commandId()))
                    continue;
                VyCommand *command = manager->findCommandFromRoot(action->commandId());
                if (!command || qobject_cast<VyPendingCommand *>(command))
                    QVERIFY2(!action->isEnabled(), qPrintable(QString::number(action->commandId())));
            }
        };
        checkEveryAction(false);
        using namespace VyCommandId;
        for (int id : {int(SavePDFDocumentAs), int(SavePDFDocumentAsReduced), int(ExportDOCX), int(ExportRTF),
                       int(ExportTXT), int(ExportXLS), int(ExportPageImages), int(ExportExtractedImages)})
            QVERIFY2(!manager->findCommandFromRoot(id)->isEnabled(), qPrintable(QString::number(id)));

        QVERIFY(open(w.main, m_folder + QStringLiteral("/a.pdf")));
        checkEveryAction(true);
        // The converter's exports need a document, and there is one now.
        for (int id : {int(ExportTXT), int(ExportDOCX)})
            QVERIFY2(manager->findCommandFromRoot(id)->isEnabled(), qPrintable(QString::number(id)));
        // The search field follows the search command.
        auto *searchItem = w.window->findChild<VySearchTextCustomRibbonToolButton *>();
        QVERIFY(searchItem);
        QCOMPARE(searchItem->searchLineEdit()->isEnabled(), manager->findCommandFromRoot(SearchText)->isEnabled());
        for (int id : {int(NewEmptyDocumentAsk), int(OpenAboutDialog), int(EditSettings), int(SavePDFDocumentAs),
                       int(SearchText)})
            QVERIFY2(manager->findCommandFromRoot(id)->isEnabled(), qPrintable(QString::number(id)));
        delete w.window;
    }

    // Every label of the ribbon and the landing page is drawn whole at the
    // default window size and at 1280 x 800; the form's push button has an
    // icon of its own.
    void ribbonAndLandingTextsAreWhole_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1600 x 1000") << QSize(1600, 1000);
        QTest::newRow("1280 x 800") << QSize(1280, 800);
    }

    void ribbonAndLandingTextsAreWhole()
    {
        QFETCH(QSize, size);
        Window w = showMainWindow(size);
        QVERIFY(open(w.main, m_folder + QStringLiteral("/a.pdf")));
        VyRibbonMenu *ribbon = w.main->ribbon();
        QVERIFY(ribbon);
        // The check sees a label the style shortens: a button held narrower
        // than its label.
        QStringList cut;
        {
            QWidget narrow;
            auto *button = new QToolButton(&narrow);
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            QPixmap icon(48, 48);
            icon.fill(Qt::blue);
            button->setIcon(QIcon(icon));
            button->setIconSize(QSize(48, 48));
            button->setText(QStringLiteral("Rotate the view"));
            button->setFixedSize(50, 78);
            narrow.show();
            QCOMPARE(drawnLabels(&narrow, &cut), 1);
            QCOMPARE(cut.size(), 1);
            cut.clear();
        }
        int checked = 0;
        for (VyRibbonTab *tab : ribbon->tabs()) {
            ribbon->clickTabButton(tab->objectName());
            QTRY_VERIFY(tab->isVisible());
            checked += drawnLabels(tab, &cut);
        }
        QVERIFY(checked > 20);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));

        QIcon pushButtonIcon, checkBoxIcon;
        for (VyCommandAction *action : commandActions(w.window)) {
            if (action->commandId() == VyCommandId::ActivateTool + VyToolId::PushButtonField)
                pushButtonIcon = action->icon();
            if (action->commandId() == VyCommandId::ActivateTool + VyToolId::CheckBoxField)
                checkBoxIcon = action->icon();
        }
        QVERIFY(!pushButtonIcon.isNull() && !checkBoxIcon.isNull());
        QVERIFY(pushButtonIcon.pixmap(24).toImage() != checkBoxIcon.pixmap(24).toImage());

        // The landing page with both side columns open.
        w.main->commandManager()->executeCommand(VyCommandId::CloseAllDocuments, nullptr, nullptr);
        VyLandingPageWidget *landing = w.main->landingPage();
        landing->setLastFilesVisible(true);
        landing->setExtrasVisible(true);
        QTRY_VERIFY(landing->isVisible());
        for (QLabel *label : landing->findChildren<QLabel *>()) {
            if (label->isVisible() && !label->wordWrap() && !label->text().isEmpty())
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        }
        QVERIFY(drawnLabels(landing, &cut) >= 3);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        delete w.window;
    }
};

int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.svg.warning=false"));
    VyApplication app(argc, argv);
    s_style = new TextRecordingStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    VyApplication::setStyle(s_style);
    TstMainWindowUser test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_user.moc"
