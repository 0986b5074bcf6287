#include "VyInteractionTestUtil.h"

#include "VyPDFCommentPopup.h"
#include "VyPDFCommentPopupManager.h"
#include "VyPDFInteractionManager.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMouseEvent>

// Real-world files: the pointer over a grid of points of every page, every
// pop-up opened and painted. Nothing may crash, hang or trip the sanitizers.
class TstVyPDFInteractionCorpus : public QObject
{
    Q_OBJECT

private:
    VyCommandManager m_root;

private slots:
    void initTestCase() { vyInteractionTestInit(); }

    void hoverAndOpenPopups()
    {
        const QDir corpus(QStringLiteral(VY_CORPUS_DIR));
        if (!corpus.exists())
            QSKIP("no corpus");
        // The files that name annotations (others give the hit test nothing).
        QStringList files;
        QDirIterator it(corpus.path(), {QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.size() < 8 * 1024 * 1024 && file.open(QIODevice::ReadOnly) && file.readAll().contains("/Annots"))
                files << path;
        }
        files.sort();
        if (files.isEmpty())
            QSKIP("no corpus files");
        int pagesVisited = 0;
        for (const QString &name : files) {
            // No waiting for the first renders: the pointer and the pop-ups
            // are what is tested.
            QScopedPointer<VyPDFDocumentView> view(
                    new VyPDFDocumentView(nullptr, new VyPDFDocument(name, QString(), nullptr), &m_root));
            view->resize(420, 420);
            view->show();
            QCoreApplication::processEvents();
            VyPDFDocument *doc = view->pdfDocument();
            if (!doc || !doc->handle())
                continue;
            VyPDFDocumentSingleView *single = view->currentSingleView();
            VyPDFCommentPopupManager *popups = vyCommentPopupManager(view.data());
            // Long files: their first pages tell as much.
            const int pages = qMin(doc->pageCount(), 3);
            for (int page = 0; page < pages; ++page) {
                single->gotoPage(2, page, true, false, false);
                const QSize size = single->viewportSize();
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        const QPointF pos(size.width() * (x + 0.5) / 8, size.height() * (y + 0.5) / 8);
                        QMouseEvent move(QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                        QApplication::sendEvent(single, &move);
                    }
                for (VyPDFCommentPopup *popup : popups->popupsOfPage(page))
                    popup->setOpen(true);
                single->repaint();
                ++pagesVisited;
            }
        }
        QVERIFY(pagesVisited > 0);
    }
};

QTEST_MAIN(TstVyPDFInteractionCorpus)
#include "tst_vypdfinteraction_corpus.moc"
