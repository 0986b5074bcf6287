/*
 * Drives an interaction manager with stub objects, so that selection, group dragging and report
 * handling can be checked without real annotations. Each stub is described by a spec with a key;
 * the key is cast to an annotation handle, and the factory turns that handle back into a fresh
 * object, so hit tests, reports and selections meet on the same number. A test fills a fixture
 * through setUp first, then hands mouse events or reports to the manager and reads back its
 * selection and the log. The last tests leave the manager aside and check handle connections, the
 * real factory's widget hit test and the identity comparison.
 */
#include "VyInteractionTestUtil.h"

#include "VyPDFAcroFormFieldHelper.h"
#include "VyPDFInteractionManager.h"
#include "VyPDFToolManager.h"
#include "VyPDFViewTools.h"

#include "../common/VyTestPdfWriter.h"

#include <QTemporaryDir>

namespace {

// A stand-in object: a rectangle on page 0 with the behaviour a test gives.
struct FakeSpec
{
    // The object's identity in a test. It must not be 0, because that would become the null
    // handle, which annotationAt returns for a miss.
    int key;
    QRectF rect;
    bool multi = true;
    bool movable = true;
    bool confined = false;
    bool editorOnly = false;
};

class FakeInteractable : public VyPDFInteractable
{
public:
    FakeInteractable(VyPDFDocumentView *p_view, const FakeSpec &p_spec) : VyPDFInteractable(p_view, 0), spec(p_spec) { }
    bool isSelectable(int) const override { return true; }
    bool isMultiSelectable(int) const override { return spec.multi; }
    bool isActivatedByClick(bool) const override { return false; }
    bool isMovable() const override { return spec.movable; }
    bool isConfinedToPage() const override { return spec.confined; }
    // An ordinary object is available in both modes. With editorOnly set and p_editorMode false,
    // both sides of the "or" are false and the object is refused.
    bool isAvailableForTool(bool p_editorMode) const override { return p_editorMode || !spec.editorOnly; }
    QRectF boundingRect() const override { return spec.rect; }
    // Compares keys and not addresses, because the factory makes a new object on every call. A
    // null pointer or another type fails the cast and counts as different.
    bool isSameObject(VyPDFInteractable *p_other) const override
    {
        auto *o = dynamic_cast<FakeInteractable *>(p_other);
        return o && o->spec.key == spec.key;
    }
    FakeSpec spec;
};

// The result is just a number in pointer form, good for comparing. It points at no annotation and
// must not be handed to an engine call.
VYPDF_ANNOTDICT handleOf(int key)
{
    return reinterpret_cast<VYPDF_ANNOTDICT>(quintptr(key));
}

class FakeFactory : public VyPDFInteractableFactory
{
public:
    explicit FakeFactory(const QList<FakeSpec> &p_specs) : specs(p_specs) { }
    // Allocates a new object each time, so two lookups of one key give two pointers that only
    // isSameObject can match. An unknown handle gives a null pointer.
    VyPDFInteractablePtr make(VyPDFDocumentView *p_view, VYPDF_ANNOTDICT p_handle) const
    {
        for (const FakeSpec &s : specs)
            if (handleOf(s.key) == p_handle)
                return VyPDFInteractablePtr(new FakeInteractable(p_view, s));
        return {};
    }
    VyPDFInteractablePtr createAnnotationInteractable(VyPDFDocumentView *v, VYPDF_ANNOTDICT a, int) const override
    {
        return make(v, a);
    }
    VyPDFInteractablePtr createFieldInteractable(VyPDFDocumentView *v, VYPDF_ANNOTDICT w, int) const override
    {
        return make(v, w);
    }
    VyPDFInteractablePtr createFromReportEntity(VyPDFDocumentView *v, VyReportEntity *e) const override
    {
        if (auto *a = dynamic_cast<VyFPDFVyAnnotationReportEntity *>(e))
            return make(v, a->annotation());
        if (auto *f = dynamic_cast<VyFPDFVyAcroFormFieldReportEntity *>(e))
            return make(v, f->widget());
        return {};
    }
    // Reports every stub as an annotation entity, even one that a test feeds in as a form field.
    VyReportEntity *reportEntityFor(const VyPDFInteractablePtr &o) const override
    {
        auto *fake = dynamic_cast<FakeInteractable *>(o.data());
        return fake ? new VyFPDFVyAnnotationReportEntity(handleOf(fake->spec.key), 0) : nullptr;
    }
    // Searches from the last spec to the first, so where rectangles overlap the later one wins.
    // The tolerance argument is ignored: a point has to lie in the rectangle itself.
    VYPDF_ANNOTDICT annotationAt(FPDF_DOCUMENT, int page, const QPointF &p, double) const override
    {
        for (int i = specs.size() - 1; i >= 0; --i)
            if (page == 0 && specs[i].rect.contains(p))
                return handleOf(specs[i].key);
        return nullptr;
    }
    VYPDF_ANNOTDICT widgetAt(FPDF_DOCUMENT, int, const QPointF &) const override { return nullptr; }
    QList<FakeSpec> specs;
};

// Gives -1 for a null pointer as well as for a foreign type, so a comparison with an expected key
// fails instead of crashing.
int keyOf(const VyPDFInteractablePtr &p)
{
    auto *f = dynamic_cast<FakeInteractable *>(p.data());
    return f ? f->spec.key : -1;
}

} // namespace

class TstVyPDFInteractionManager : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;
    VyCommandManager m_root;

    // Members are destroyed from the bottom up: owner goes first, then the log, and the view last.
    // Keep that order, as the log is attached to the view with owner as its companion.
    struct Fixture
    {
        QScopedPointer<VyPDFDocumentView> view;
        VyPDFDocumentSingleView *single = nullptr;
        VyPDFInteractionManager *manager = nullptr;
        VyReportLog log;
        QObject owner;
    };

    // The factory is replaced before the first event, so the manager meets only stubs. The log is
    // attached last and records from then on.
    void setUp(Fixture &f, const QList<FakeSpec> &specs)
    {
        f.view.reset(vyMakeInteractionView(m_path, &m_root));
        f.single = f.view->currentSingleView();
        f.manager = vyInteractionManager(f.view.data());
        QVERIFY(f.manager);
        f.manager->setFactory(std::make_unique<FakeFactory>(specs));
        f.log.attach(f.view.data(), &f.owner);
    }

    // Sends a whole click straight to the manager, past the active tool. The result tells whether
    // the press was taken; what happened to the release is not passed on.
    bool press(Fixture &f, const QPointF &pdf, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(QEvent::MouseButtonPress, vyWidgetPoint(f.single, pdf), Qt::LeftButton, Qt::LeftButton, mods);
        // Qt creates mouse events as accepted. Without this reset an ignored press would look like
        // a handled one.
        e.setAccepted(false);
        f.manager->viewMousePressEvent(f.single, &e);
        QMouseEvent r(QEvent::MouseButtonRelease, vyWidgetPoint(f.single, pdf), Qt::LeftButton, Qt::NoButton, mods);
        r.setAccepted(false);
        f.manager->viewMouseReleaseEvent(f.single, &r);
        return e.isAccepted();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        vyInteractionTestInit();
        m_path = m_dir.filePath(QStringLiteral("page.pdf"));
        VyTestPdfWriter pdf;
        pdf.addPage(VyTestPdfPage());
        QVERIFY(pdf.write(m_path));
    }

    void emptyClickReportsOnceAndLetsTheViewDrag()
    {
        Fixture f;
        setUp(f, {{1, QRectF(20, 20, 40, 40)}});
        QVERIFY(!press(f, QPointF(150, 250)));
        QCOMPARE(f.log.reports.size(), 1);
        QCOMPARE(f.log.reports.first(), qMakePair(int(VyReport::Select), 0));
        // Through the hand tool the same click starts dragging the view.
        auto *hand = qobject_cast<VyPDFHandTool *>(vyToolManager(f.view.data())->activeTool());
        QVERIFY(hand);
        QTest::mousePress(f.single, Qt::LeftButton, {}, vyWidgetPoint(f.single, QPointF(150, 250)));
        // Has to be read between press and release, since the drag lasts only while the button is
        // down.
        QVERIFY(hand->isDragging());
        QTest::mouseRelease(f.single, Qt::LeftButton, {}, vyWidgetPoint(f.single, QPointF(150, 250)));
    }

    void ctrlClickOnThePrimaryDeselectsIt()
    {
        Fixture f;
        // The rectangles start at x 20, 60 and 100 and are 30 wide, so clicks at x 30, 70 and 110
        // hit keys 1, 2 and 3.
        setUp(f, {{1, QRectF(20, 20, 30, 30)}, {2, QRectF(60, 20, 30, 30)}, {3, QRectF(100, 20, 30, 30)}});
        QVERIFY(press(f, QPointF(30, 30)));
        QVERIFY(press(f, QPointF(70, 30), Qt::ControlModifier));
        QVERIFY(press(f, QPointF(110, 30), Qt::ControlModifier));
        QCOMPARE(keyOf(f.manager->primary()), 3);
        QCOMPARE(f.manager->selection().size(), 3);
        QVERIFY(press(f, QPointF(110, 30), Qt::ControlModifier));
        QCOMPARE(f.manager->selection().size(), 2);
        // The last remaining object becomes the primary.
        QCOMPARE(keyOf(f.manager->primary()), 2);
        // State 1 marks the primary and 2 another selected object. With keys 1 and 2 left and 2 as
        // primary, the first entry is key 1 and must show 2.
        QCOMPARE(f.manager->primary()->state(), 1);
        QCOMPARE(f.manager->selection().first()->state(), 2);
        // A plain click on a selected one keeps both and makes it primary.
        QVERIFY(press(f, QPointF(30, 30)));
        QCOMPARE(f.manager->selection().size(), 2);
        QCOMPARE(keyOf(f.manager->primary()), 1);
    }

    void selectionReportOfFieldAndCommentUnderEditorHand()
    {
        Fixture f;
        FakeSpec field {10, QRectF(20, 20, 30, 30)};
        field.multi = false;
        field.editorOnly = true;
        setUp(f, {field, {11, QRectF(60, 20, 30, 30)}});
        vyToolManager(f.view.data())->setActiveTool(1);
        // The field comes first and does not allow multiple selection, so the comment after it
        // must not join: the selection ends as key 10 alone.
        VyReport report(VyReportSource(VyReportSource::SidePanel, 2), VyReport::Select, VyReport::Annotations,
                        {new VyFPDFVyAcroFormFieldReportEntity(handleOf(10), 0),
                         new VyFPDFVyAnnotationReportEntity(handleOf(11), 0)});
        f.manager->receiveReport(&report);
        QCOMPARE(f.manager->selection().size(), 1);
        QCOMPARE(keyOf(f.manager->primary()), 10);
        // Under tool 0 the field is not available: nothing is selected.
        vyToolManager(f.view.data())->setActiveTool(0);
        VyReport onlyField(VyReportSource(VyReportSource::SidePanel, 2), VyReport::Select, VyReport::Annotations,
                           {new VyFPDFVyAcroFormFieldReportEntity(handleOf(10), 0)});
        // Drops what the first half and the tool change may have logged, so that the empty log
        // below speaks for this one report.
        f.log.reports.clear();
        f.manager->receiveReport(&onlyField);
        QVERIFY(f.manager->selection().isEmpty());
        QVERIFY(f.log.reports.isEmpty());
    }

    void groupDragClampsOnlyConfinedObjects()
    {
        Fixture f;
        FakeSpec confined {20, QRectF(20, 20, 40, 40)};
        confined.confined = true;
        setUp(f, {confined, {21, QRectF(100, 20, 40, 40)}});
        QVERIFY(press(f, QPointF(30, 30)));
        QVERIFY(press(f, QPointF(110, 30), Qt::ControlModifier));
        // Press on the selected confined object and drag 100 pt to the left.
        const QPoint start = vyWidgetPoint(f.single, QPointF(30, 30));
        const QPoint end = vyWidgetPoint(f.single, QPointF(-70, 30));
        // The press helper cannot serve here, as it releases at once and the move has to come in
        // between. No Ctrl is held: on a selected object a plain press keeps the group, while Ctrl
        // would deselect it.
        QMouseEvent p(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        p.setAccepted(false);
        f.manager->viewMousePressEvent(f.single, &p);
        QVERIFY(p.isAccepted());
        QMouseEvent m(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        m.setAccepted(false);
        f.manager->viewMouseMoveEvent(f.single, &m);
        QVERIFY(m.isAccepted());
        // Picked by key, so the test does not depend on the selection's order. The shared pointers
        // also keep both objects alive for the checks after the release.
        VyPDFInteractablePtr a, b;
        for (const VyPDFInteractablePtr &o : f.manager->selection())
            (keyOf(o) == 20 ? a : b) = o;
        // The confined object stops at the page's left edge (x 20 -> 0), the
        // other follows the pointer.
        QVERIFY(qAbs(a->moveOffset().x() - (-20)) < 1.0);
        // The pointer went from x 30 to -70, hence -100. The tolerance of 1 pt allows for the
        // mouse points being whole pixels.
        QVERIFY(qAbs(b->moveOffset().x() - (-100)) < 1.0);
        QMouseEvent r(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        r.setAccepted(false);
        f.manager->viewMouseReleaseEvent(f.single, &r);
        QVERIFY(r.isAccepted());
        // The offset belongs to the running drag alone and is back at zero once the button is up.
        QCOMPARE(a->moveOffset(), QPointF());
        QVERIFY(!a->isMoving());
    }

    // The rows fit a reading by bits: 2 joins a grip to the next one, 1 to the previous one, and a
    // line needs both sides. In "gaps" (2, 0, 3, 1) the pairs 2-0 and 0-3 fail and 3-1 holds,
    // which gives one line. A closed chain also tries last to first, but a single grip is not
    // joined to itself.
    void gripConnections_data()
    {
        QTest::addColumn<QList<int>>("connections");
        QTest::addColumn<bool>("close");
        QTest::addColumn<int>("lines");
        QTest::newRow("open chain") << QList<int> {2, 3, 3, 1} << false << 3;
        QTest::newRow("closed chain") << QList<int> {3, 3, 3, 3} << true << 4;
        QTest::newRow("closed, first not joined back") << QList<int> {2, 3, 3, 3} << true << 3;
        QTest::newRow("gaps") << QList<int> {2, 0, 3, 1} << false << 1;
        QTest::newRow("one grip closed") << QList<int> {3} << true << 0;
    }

    void gripConnections()
    {
        QFETCH(QList<int>, connections);
        QFETCH(bool, close);
        QFETCH(int, lines);
        QList<VyPDFInteractableHandle> handles;
        for (int c : connections) {
            VyPDFInteractableHandle h;
            h.connection = c;
            handles << h;
        }
        QCOMPARE(VyPDFInteractable::handleConnections(handles, close).size(), lines);
    }

    // The hit test keeps a page's widget list between mouse moves, but reads
    // the rectangles each time: a script moves a field without a report. A
    // removed widget changes the page's annotation count and is never hit.
    void keptWidgetListFollowsMovesAndRemovals()
    {
        VyTestPdfWriter pdf;
        const int page = pdf.addPage("/MediaBox [0 0 200 200]");
        // The two fields overlap between x 100 and 110, so the point (105, 20) lies in both and
        // shows which one the hit test prefers.
        const int a = pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (a) /Rect [10 10 110 30]");
        const int b = pdf.addAnnotation(page, "/Subtype /Widget /FT /Tx /T (b) /Rect [100 10 150 30]");
        pdf.setCatalogEntries("/AcroForm << /Fields [" + pdf.ref(a) + ' ' + pdf.ref(b) + "] >>");
        // The document reads from this buffer for as long as it is open, so the bytes must stay
        // alive and unchanged until FPDF_CloseDocument.
        const QByteArray bytes = pdf.build();
        FPDF_DOCUMENT doc = FPDF_LoadMemDocument64(bytes.constData(), size_t(bytes.size()), nullptr);
        QVERIFY(doc);
        VyPDFInteractableFactory factory;
        const auto nameAt = [&](const QPointF &p_point) {
            return VyPDFAcroFormFieldHelper::partialName(factory.widgetAt(doc, 0, p_point));
        };
        QCOMPARE(nameAt({105, 20}), QStringLiteral("a"));
        VYPDF_ANNOTDICT first = factory.widgetAt(doc, 0, {20, 20});
        QVERIFY(first);
        // FS_RECTF is ordered left, top, right, bottom: the field now spans y 40 to 60, which
        // takes it off y 20 and puts (20, 50) inside it.
        const FS_RECTF moved {10, 60, 110, 40};
        QVERIFY(VyPDFField_SetRect(first, &moved));
        QCOMPARE(nameAt({20, 20}), QString());
        QCOMPARE(nameAt({20, 50}), QStringLiteral("a"));
        // The same point gave "a" before the move. An answer from a remembered rectangle would
        // still say so.
        QCOMPARE(nameAt({105, 20}), QStringLiteral("b"));
        QVERIFY(VyPDFField_Remove(doc, 0, first));
        QVERIFY(!factory.widgetAt(doc, 0, {20, 50}));
        QCOMPARE(nameAt({120, 20}), QStringLiteral("b"));
        FPDF_CloseDocument(doc);
    }

    void isSameTreatsNullAsItsOwnObject()
    {
        QVERIFY(VyPDFInteractable::isSame(nullptr, nullptr));
        FakeInteractable a(nullptr, {1, QRectF()});
        // Both orders are tested, because isSameObject is a member and cannot be called on the
        // null side.
        QVERIFY(!VyPDFInteractable::isSame(nullptr, &a));
        QVERIFY(!VyPDFInteractable::isSame(&a, nullptr));
    }
};

QTEST_MAIN(TstVyPDFInteractionManager)
#include "tst_vypdfinteractionmanager.moc"
