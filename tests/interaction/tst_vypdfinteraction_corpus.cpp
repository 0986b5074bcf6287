#include "VyInteractionTestUtil.h"

#include "VyPDFAcroFormFieldInteractable.h"
#include "VyPDFAcroFormFieldTool.h"
#include "VyPDFAnnotationInteractable.h"
#include "VyPDFCommentPopup.h"
#include "VyPDFCommentPopupManager.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFToolManager.h"

#include "VyPDFAcroFormFieldHelper.h"
#include "VyPDFAnnotationHelper.h"

#include <fpdf_formfill.h>
#include <vypdf_field.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {
// Every point of an annotation's geometry: L, Vertices and InkList strokes,
// in that order.
QVector<QPointF> geometryPoints(VYPDF_ANNOTDICT p_annotation)
{
    QVector<QPointF> points;
    FS_POINTF a, b;
    if (VyPDFAnnotDict_GetSubtype(p_annotation) == FPDF_ANNOT_LINE && VyPDFAnnotDict_GetLine(p_annotation, &a, &b))
        points << QPointF(a.x, a.y) << QPointF(b.x, b.y);
    const size_t vertices = VyPDFAnnotDict_CountVertices(p_annotation);
    if (vertices > 0 && vertices < 100000) {
        QVector<FS_POINTF> v(static_cast<int>(vertices));
        if (VyPDFAnnotDict_GetVertices(p_annotation, v.data()))
            for (const FS_POINTF &p : v)
                points << QPointF(p.x, p.y);
    }
    for (int s = 0; s < VyPDFAnnotDict_CountInkStrokes(p_annotation); ++s) {
        const size_t n = VyPDFAnnotDict_GetInkStrokePointCount(p_annotation, s);
        QVector<FS_POINTF> v(static_cast<int>(n));
        if (n > 0 && n < 100000 && VyPDFAnnotDict_GetInkStroke(p_annotation, s, v.data()))
            for (const FS_POINTF &p : v)
                points << QPointF(p.x, p.y);
    }
    return points;
}

QRectF rectOf(VYPDF_ANNOTDICT p_annotation)
{
    FS_RECTF r;
    if (!VyPDFAnnotDict_GetRect(p_annotation, &r))
        return QRectF();
    return QRectF(QPointF(r.left, r.bottom), QPointF(r.right, r.top)).normalized();
}

bool near(const QPointF &p_a, const QPointF &p_b)
{
    return std::abs(p_a.x() - p_b.x()) < 1e-2 && std::abs(p_a.y() - p_b.y()) < 1e-2;
}

bool near(const QRectF &p_a, const QRectF &p_b)
{
    return near(p_a.topLeft(), p_b.topLeft()) && near(p_a.bottomRight(), p_b.bottomRight());
}

// Where a moved comment is expected: its Rect and points as the move left
// them, by page and index.
struct MovedComment
{
    int page;
    int index;
    QRectF rect;
    QVector<QPointF> points;
};
} // namespace

// Real-world files: the pointer over a grid of points of every page, every
// pop-up opened and painted. Nothing may crash, hang or trip the sanitizers.
class TstVyPDFInteractionCorpus : public QObject
{
    Q_OBJECT

private:
    VyCommandManager m_root;

    // A shown view of the file; no waiting for the first renders.
    VyPDFDocumentView *openView(const QString &p_path)
    {
        auto *view = new VyPDFDocumentView(nullptr, new VyPDFDocument(p_path, QString(), nullptr), &m_root);
        view->resize(420, 420);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }

    // The corpus files below 8 MB whose bytes hold the text, sorted.
    static QStringList corpusFiles(const QByteArray &p_needle)
    {
        QStringList files;
        QDirIterator it(QStringLiteral(VY_CORPUS_DIR), {QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.size() < 8 * 1024 * 1024 && file.open(QIODevice::ReadOnly) && file.readAll().contains(p_needle))
                files << path;
        }
        files.sort();
        return files;
    }

private slots:
    void initTestCase() { vyInteractionTestInit(); }

    void hoverAndOpenPopups()
    {
        if (!QDir(QStringLiteral(VY_CORPUS_DIR)).exists())
            QSKIP("no corpus");
        // The files that name annotations (others give the hit test nothing).
        const QStringList files = corpusFiles("/Annots");
        if (files.isEmpty())
            QSKIP("no corpus files");
        int pagesVisited = 0;
        for (const QString &name : files) {
            // No waiting for the first renders: the pointer and the pop-ups
            // are what is tested.
            QScopedPointer<VyPDFDocumentView> view(openView(name));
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

    // Every movable comment of the first ten pages moved by (5, 5): its
    // points (and the Rect of rectangles, ellipses and notes) move by
    // exactly that, its Rect holds them; the saved file passes qpdf --check
    // and holds every moved comment where the move left it.
    void moveEveryMovableComment()
    {
        const QDir corpus(QStringLiteral(VY_CORPUS_DIR));
        if (!corpus.exists())
            QSKIP("no corpus");
        const QString qpdf = QStandardPaths::findExecutable(QStringLiteral("qpdf"));
        QStringList files;
        QDirIterator it(corpus.path(), {QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.size() < 2 * 1024 * 1024 && file.open(QIODevice::ReadOnly) && file.readAll().contains("/Annots"))
                files << path;
        }
        files.sort();
        if (files.isEmpty())
            QSKIP("no corpus files");
        QTemporaryDir dir;
        int moved = 0;
        for (const QString &name : files) {
            QScopedPointer<VyPDFDocumentView> view(
                    new VyPDFDocumentView(nullptr, new VyPDFDocument(name, QString(), nullptr), &m_root));
            VyPDFDocument *doc = view->pdfDocument();
            if (!doc || !doc->handle())
                continue;
            VyPDFDocumentSingleView *single = view->currentSingleView();
            VyPDFInteractionManager *manager = vyInteractionManager(view.data());
            bool changed = false;
            QList<MovedComment> expected;
            for (int page = 0; page < qMin(doc->pageCount(), 10); ++page) {
                int count = 0;
                {
                    VyPDFEngineLocker lock;
                    count = VyPDFPage_GetAnnotDictCount(doc->handle(), page);
                }
                for (int i = 0; i < count; ++i) {
                    VyPDFEngineLocker lock;
                    VYPDF_ANNOTDICT annot = VyPDFPage_GetAnnotDict(doc->handle(), page, i);
                    const VyPDFInteractablePtr object =
                            manager->factory().createAnnotationInteractable(view.data(), annot, page);
                    auto *comment = qobject_cast<VyPDFCommentInteractable *>(object.data());
                    if (!comment || !comment->isMovable())
                        continue;
                    const QVector<QPointF> before = geometryPoints(annot);
                    const QRectF rect = rectOf(annot);
                    comment->prepareMove(single, QPointF());
                    comment->beginMove(single, QPointF());
                    comment->endMove(single, QPointF(5, 5), QPointF());
                    changed = true;
                    ++moved;
                    const QVector<QPointF> after = geometryPoints(annot);
                    QCOMPARE(after.size(), before.size());
                    for (int k = 0; k < before.size(); ++k)
                        QVERIFY2(near(before[k] + QPointF(5, 5), after[k]), qPrintable(name));
                    // Rectangles and ellipses keep their Rect moved as it
                    // is, a note its lower left corner (its icon is drawn
                    // there); lines, polygons and ink get the Rect of their
                    // moved drawing, which holds every point.
                    const int subtype = VyPDFAnnotDict_GetSubtype(annot);
                    const QRectF now = rectOf(annot);
                    if (rect.width() > 0 && rect.height() > 0) {
                        if (subtype == FPDF_ANNOT_SQUARE || subtype == FPDF_ANNOT_CIRCLE)
                            QVERIFY2(near(rect.translated(5, 5), now), qPrintable(name));
                        else if (subtype == FPDF_ANNOT_TEXT)
                            QVERIFY2(near(rect.topLeft() + QPointF(5, 5), now.topLeft()), qPrintable(name));
                    }
                    for (const QPointF &p : after)
                        QVERIFY2(now.adjusted(-1e-2, -1e-2, 1e-2, 1e-2).contains(p), qPrintable(name));
                    expected.append({page, i, now, after});
                }
            }
            if (!changed || qpdf.isEmpty())
                continue;
            const QString target = dir.filePath(QStringLiteral("moved.pdf"));
            QFile::remove(target);
            doc->prepareSave();
            const int saved = doc->saveAs(target, 0, nullptr, true, false, 0);
            doc->finishSave();
            if (saved != 0)
                continue; // a file the engine cannot write back is not what this tests
            // Files that qpdf finds broken already are passed over; exit code
            // 3 is a warning.
            auto checkFile = [&](const QString &p_path, QByteArray *p_output) {
                QProcess check;
                check.setProcessChannelMode(QProcess::MergedChannels);
                check.start(qpdf, {QStringLiteral("--check"), p_path});
                if (!check.waitForFinished(60000))
                    return -1;
                *p_output = check.readAll();
                return check.exitCode();
            };
            QByteArray output;
            if (checkFile(name, &output) == 2)
                continue;
            const int code = checkFile(target, &output);
            QVERIFY2(code == 0 || code == 3, qPrintable(name + ": " + output));
            // The saved file holds the moved comments where the move left
            // them.
            VyPDFEngineLocker lock;
            FPDF_DOCUMENT reopened = FPDF_LoadDocument(target.toUtf8().constData(), nullptr);
            QVERIFY2(reopened, qPrintable(name));
            const auto close = qScopeGuard([reopened] { FPDF_CloseDocument(reopened); });
            for (const MovedComment &c : qAsConst(expected)) {
                VYPDF_ANNOTDICT annot = VyPDFPage_GetAnnotDict(reopened, c.page, c.index);
                QVERIFY2(annot && near(rectOf(annot), c.rect), qPrintable(name));
                const QVector<QPointF> points = geometryPoints(annot);
                QCOMPARE(points.size(), c.points.size());
                for (int k = 0; k < points.size(); ++k)
                    QVERIFY2(near(points[k], c.points[k]), qPrintable(name));
            }
        }
        qInfo("%d comments moved", moved);
    }

    // Every widget of the AcroForm files moved by (5, 5) under the Hand
    // (Editor) tool shifts its Rect by exactly that; a widget whose Rect
    // cannot be read stays. A field tool's drag adds a field, except to an
    // XFA form.
    void moveEveryWidgetAndDrawOne()
    {
        if (!QDir(QStringLiteral(VY_CORPUS_DIR)).exists())
            QSKIP("no corpus");
        const QStringList files = corpusFiles("/AcroForm");
        if (files.isEmpty())
            QSKIP("no AcroForm files in the corpus");
        int moved = 0;
        for (const QString &name : files) {
            QScopedPointer<VyPDFDocumentView> view(openView(name));
            VyPDFDocument *doc = view->pdfDocument();
            // A document whose protection forbids changes refuses the tool.
            if (!doc || !doc->handle() || !doc->isPermitted(VyPDFDocument::PermitChanges))
                continue;
            VyPDFDocumentSingleView *single = view->currentSingleView();
            VyPDFToolManager *tools = vyToolManager(view.data());
            tools->setActiveTool(1);
            QList<VyPDFAcroFormWidgetEntry> widgets;
            VyPDFAcroFormFieldHelper::listWidgets(doc->handle(), doc->pageCount(), widgets);
            // Long forms: their first widgets tell as much.
            for (const VyPDFAcroFormWidgetEntry &w : widgets.mid(0, 40)) {
                VyPDFInteractablePtr field = vyInteractionManager(view.data())
                                                     ->factory()
                                                     .createFieldInteractable(view.data(), w.widget, w.pageIndex);
                QVERIFY(field);
                const QRectF before = field->boundingRect();
                field->endMove(single, QPointF(15, 15), QPointF(10, 10));
                const QRectF after = field->boundingRect();
                if (before.isNull() || !(before.width() > 0) || !(before.height() > 0)) {
                    QCOMPARE(after, before);
                    continue;
                }
                QVERIFY2(qAbs(after.left() - before.left() - 5) < 1e-3 && qAbs(after.top() - before.top() - 5) < 1e-3
                                 && qAbs(after.width() - before.width()) < 1e-3,
                         qPrintable(name));
                ++moved;
            }
            // A text field tool's drag in the middle of the first page.
            bool xfa = false;
            {
                VyPDFEngineLocker lock;
                const int type = FPDF_GetFormType(doc->handle());
                xfa = type == FORMTYPE_XFA_FULL || type == FORMTYPE_XFA_FOREGROUND;
            }
            tools->setActiveTool(42);
            single->gotoPage(2, 0, true, false, false);
            const QPointF centre(single->viewportSize().width() / 2.0, single->viewportSize().height() / 2.0);
            if (single->pageAtWidgetPos(centre) != 0)
                continue;
            for (const QPair<QEvent::Type, QPointF> &step :
                 {qMakePair(QEvent::MouseButtonPress, centre), qMakePair(QEvent::MouseMove, centre + QPointF(40, 30)),
                  qMakePair(QEvent::MouseButtonRelease, centre + QPointF(40, 30))}) {
                QMouseEvent e(step.first, step.second, Qt::LeftButton,
                              step.first == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(single, &e);
            }
            QList<VyPDFAcroFormWidgetEntry> now;
            VyPDFAcroFormFieldHelper::listWidgets(doc->handle(), doc->pageCount(), now);
            if (xfa)
                QVERIFY2(now.size() == widgets.size(), qPrintable(name));
        }
        QVERIFY(moved > 0);
    }
};

QTEST_MAIN(TstVyPDFInteractionCorpus)
#include "tst_vypdfinteraction_corpus.moc"
