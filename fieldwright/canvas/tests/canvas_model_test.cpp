/*
 * Checks the canvas map items, the tables behind the model and the scene's background picture,
 * each against a purged RVModel that holds one zone. Tests create records through the model, then
 * look at the map item a record points to, at the container table over the same records, or at a
 * sorted proxy on top of that table. Signal spies count the notices that pass between these
 * layers. Several tests write record fields directly, which announces nothing by itself, and then
 * call the recalculation or sort that has to pick the new values up.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>

#include "../../kxlib/tests/testpmu.h"
#include "canvasservices.h"
#include "gateway.h"
#include "gatewaycontainermodel.h"
#include "gatewaysortfilterproxymodel.h"
#include "group.h"
#include "groupcontainermodel.h"
#include "groupsortfilterproxymodel.h"
#include "mapbackgroundimage.h"
#include "mapgraphicsscene.h"
#include "mapitemfixture.h"
#include "mapitemgateway.h"
#include "mapitemline.h"
#include "mapitempoint.h"
#include "mapitemrect.h"
#include "mapitemtext.h"
#include "mapitemvibesensor.h"
#include "pmucontainermodel.h"
#include "pmusortfilterproxymodel.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "vibesensor.h"

namespace {

class CanvasModel : public ::testing::Test
{
protected:
    CanvasServices services;
    // Built from services, so it is declared after it. Members are destroyed in reverse order, so
    // the model goes first, then the scope, then the services object the scope refers to.
    KXServicesScope servicesScope{services};

    void SetUp() override
    {
        m = std::make_unique<RVModel>();
        m->purge();
        // createRVZone fills zoneUuid, which starts out null; the lookup on the next line relies
        // on that value.
        m->createRVZone(zoneUuid);
        zone = m->getRVZonebyUUID(zoneUuid);
    }
    void TearDown() override
    {
        m.reset();
        // No event loop runs between tests, so objects given to deleteLater would outlive the
        // test. The null receiver delivers the pending deletions of every object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<RVModel> m;
    QUuid zoneUuid;
    RVZone* zone = nullptr;
};

}  // namespace

TEST_F(CanvasModel, RecordsOwnItemsOfTheirKind)
{
    auto* pmu = new TestPMU(1);
    auto* item = static_cast<MapItemFixture*>(pmu->m_mapItem);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->type(), MapItemFixture::Type);
    EXPECT_EQ(item->pmu(), pmu);

    // The id is fixed before the add so that the colour check runs against a known zone. The
    // expected value is in ARGB order: alpha FF is opaque, then red CC, green D7 and blue FC.
    zone->m_zoneId = 10;
    ASSERT_TRUE(m->addPMU(pmu, zoneUuid));
    EXPECT_EQ(item->fillColor().color().rgba(), 0xFFCCD7FCu);

    // Neither 40 nor 24 is a multiple of 16, so getting them back unchanged shows that setX and
    // setY do not snap to the steps that moving an item does.
    pmu->setX(40);
    pmu->setY(24);
    EXPECT_EQ(pmu->x(), 40);
    EXPECT_EQ(pmu->y(), 24);

    QSignalSpy moved(pmu, &PMU::signalXYPositionChanged);
    // The move changes both coordinates, yet listeners must get one signal and not one for x and
    // another for y.
    item->setPos(QPointF(3, 3));
    EXPECT_EQ(moved.count(), 1);

    QUuid g;
    m->createGateway(g);
    EXPECT_EQ(services.itemType(m->getGatewaybyUUID(g)->m_mapItem), MapItemGateway::Type);
    const QUuid s = QUuid::createUuid();
    m->createSensor(s, 6);
    EXPECT_EQ(services.itemType(m->getSensorByUUID(s)->m_mapItem), MapItemVibeSensor::Type);
}

TEST_F(CanvasModel, ItemsSnapToTheGrid)
{
    struct Case
    {
        QPointF to;
        QPointF gateway;
        QPointF fixture;
    };
    // Both kinds land on multiples of 16: 7.4 falls back to 0, 8.0 goes up to 16 and -8.2 goes to
    // -16. They differ just below the halfway point, where 7.6 takes a gateway to 16 but leaves a
    // fixture at 0.
    const Case cases[] = {
        {{7.4, 8.0}, {0, 16}, {0, 16}},
        {{-8.2, -7.4}, {-16, 0}, {-16, 0}},
        {{15.9, 15.9}, {16, 16}, {16, 16}},
        {{7.6, 7.6}, {16, 16}, {0, 0}},
    };
    auto* pmu = new TestPMU(1);
    m->addPMU(pmu, zoneUuid);
    QUuid g;
    m->createGateway(g);
    MapItem* gi = m->getGatewaybyUUID(g)->m_mapItem;
    for (const Case& c : cases) {
        // The items are not put back between cases, so the result must depend on the target alone
        // and not on the position the last case left.
        pmu->m_mapItem->setPos(c.to);
        gi->setPos(c.to);
        EXPECT_EQ(pmu->m_mapItem->pos(), c.fixture) << c.to.x();
        EXPECT_EQ(gi->pos(), c.gateway) << c.to.x();
    }
}

TEST_F(CanvasModel, DrawingItemsAreCreatedCopiedAndDeleted)
{
    QSignalSpy lineAdded(m.get(), &RVModel::signalLineAdded);
    quint32 lineId = 0;
    auto* line = static_cast<MapItemLine*>(m->createLine(lineId));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->id, lineId);
    EXPECT_EQ(lineAdded.count(), 1);
    // The end points are given right to left. The item's position becomes the smaller x and y,
    // (20, 50), and the line is stored relative to it: (100-20, 50-50) to (20-20, 80-50), which is
    // (80, 0) to (0, 30).
    line->setLine(100, 50, 20, 80);
    EXPECT_EQ(line->pos(), QPointF(20, 50));
    EXPECT_EQ(line->line(), QLineF(80, 0, 0, 30));
    EXPECT_EQ(line->rect(), QRectF(20, 50, 80, 30));
    EXPECT_EQ(m->getLineByID(lineId), line);

    quint32 rectId = 0;
    quint32 textId = 0;
    ASSERT_NE(m->createRect(rectId), nullptr);
    ASSERT_NE(m->createText(textId), nullptr);
    // A width of digits that six-digit text cannot hold, so a copy made by way of such text would
    // fail the rect comparison below.
    static_cast<MapItemRect*>(m->getRectByID(rectId))->setRect(33.333333, 0, 10, 5);

    for (MapItem* original : {m->getLineByID(lineId), m->getRectByID(rectId), m->getTextByID(textId)}) {
        // Read before the copy is made, because the copy must take exactly this id.
        const quint32 next = RVModel::s_nextId;
        MapItem* copy = m->makeCopyOfMapItem(original);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->type(), original->type());
        EXPECT_EQ(copy->id, next);
        EXPECT_EQ(copy->rect(), original->rect());
    }
    EXPECT_EQ(m->m_lines.size(), 2);
    EXPECT_EQ(m->m_rects.size(), 2);
    EXPECT_EQ(m->m_texts.size(), 2);

    // A fixture item is copied but kept by nobody; a path point is not copied.
    auto* pmu = new TestPMU(1);
    m->addPMU(pmu, zoneUuid);
    std::unique_ptr<MapItem> fixtureCopy(m->makeCopyOfMapItem(pmu->m_mapItem));
    ASSERT_NE(fixtureCopy, nullptr);
    EXPECT_EQ(fixtureCopy->type(), MapItemFixture::Type);
    MapItemPoint point(RVModel::getNextId());
    // Read after the point has drawn its own id, so the later comparison shows that a refused copy
    // uses up no id.
    const quint32 next = RVModel::s_nextId;
    EXPECT_EQ(m->makeCopyOfMapItem(&point), nullptr);
    EXPECT_EQ(RVModel::s_nextId, next);

    // Undo-style take out and put back.
    EXPECT_TRUE(m->removeMapItem(line));
    // The second removal fails because the line has left the list. The object itself still exists,
    // which is what lets the same pointer be added back.
    EXPECT_FALSE(m->removeMapItem(line));
    EXPECT_EQ(m->getLineByID(lineId), nullptr);
    EXPECT_TRUE(m->addMapItem(line));
    EXPECT_FALSE(m->addMapItem(&point));
    EXPECT_EQ(m->getLineByID(lineId), line);

    QSignalSpy lineDeleted(m.get(), &RVModel::signalLineDeleted);
    EXPECT_TRUE(m->deleteLine(lineId));
    ASSERT_EQ(lineDeleted.count(), 1);
    EXPECT_EQ(lineDeleted[0][0].toUInt(), lineId);
}

TEST_F(CanvasModel, AnnotationElementsRoundTrip)
{
    QDomDocument doc;
    MapItemRect rect(1);
    rect.setRect(33.333333, 0, 10, 5);
    QDomElement e = doc.createElement(MapItemRect::getXmlTag());
    ASSERT_TRUE(rect.toDomElement(e, 13));
    // The attribute keeps six significant digits, so 33.333333 is written as 33.3333.
    EXPECT_EQ(e.attribute("x"), "33.3333");

    MapItemLine bad(2);
    QDomElement le = doc.createElement(MapItemLine::getXmlTag());
    // One unreadable coordinate is enough to reject the element, although the other three are
    // valid.
    le.setAttribute("x1", "abc");
    le.setAttribute("y1", "1");
    le.setAttribute("x2", "2");
    le.setAttribute("y2", "3");
    EXPECT_EQ(bad.fromDomElement(le, nullptr, 13, false), RVOpenStatus::ContentError);

    struct Case
    {
        const char* size;
        RVOpenStatus status;
        int step;
    };
    // 20 maps to step 6. 200 is a whole number that is still accepted but ends at step 0, while
    // the fraction 7.5 is a content error. A step of -1 means that the index is not checked.
    const Case cases[] = {{"20", RVOpenStatus::Success, 6},
                          {"200", RVOpenStatus::Success, 0},
                          {"7.5", RVOpenStatus::ContentError, -1}};
    for (const Case& c : cases) {
        MapItemText text(3);
        QDomElement te = doc.createElement(MapItemText::getXmlTag());
        te.setAttribute("x", "1");
        te.setAttribute("y", "2");
        te.setAttribute("size", c.size);
        te.setAttribute("text", "Hall");
        EXPECT_EQ(text.fromDomElement(te, nullptr, 13, false), c.status) << c.size;
        if (c.step >= 0) {
            EXPECT_EQ(text.fontSizeIndex(), c.step) << c.size;
        }
    }
}

TEST_F(CanvasModel, TheModelMakesTheRealTables)
{
    auto* pmus = qobject_cast<PMUContainerModel*>(m->m_pmuContainerModel);
    ASSERT_NE(pmus, nullptr);
    EXPECT_NE(qobject_cast<PMUSortFilterProxyModel*>(m->m_pmuProxyModel), nullptr);
    EXPECT_EQ(pmus->rowCount(), 0);
    // Valid sections run from 0 to 28. Section 0 has no title, and 29 lies just past the end, so
    // both give an invalid variant.
    EXPECT_EQ(pmus->columnCount(), 29);
    EXPECT_FALSE(pmus->headerData(0, Qt::Horizontal).isValid());
    EXPECT_EQ(pmus->headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(pmus->headerData(28, Qt::Horizontal).toString(), "Group");
    EXPECT_FALSE(pmus->headerData(29, Qt::Horizontal).isValid());
    EXPECT_FALSE(pmus->headerData(1, Qt::Vertical).isValid());

    auto* gateways = qobject_cast<GatewayContainerModel*>(m->m_gatewayContainerModel);
    ASSERT_NE(gateways, nullptr);
    const QStringList gh = {"Name", "SN", "Network", "IP Addr.", "Router", "Subnet Mask",
                            "Product", "Firmware", "X", "Y", "Network Description"};
    for (int i = 0; i < gh.size(); ++i)
        EXPECT_EQ(gateways->headerData(i, Qt::Horizontal).toString(), gh[i]);

    // Adding a fixture connects its moves to the table.
    auto* pmu = new TestPMU(0xAB, "Desk");
    m->addPMU(pmu, zoneUuid);
    EXPECT_EQ(pmus->rowCount(), 1);
    EXPECT_EQ(pmus->data(pmus->index(0, 1)).toString(), "Desk");
    EXPECT_EQ(pmus->data(pmus->index(0, 2)).toString(), "000000AB");
    EXPECT_EQ(pmus->data(pmus->index(0, 0), Qt::UserRole).toString(), pmu->m_uuid.toString());
    // The product name is looked up once and kept in the record.
    const QString product = pmus->data(pmus->index(0, 9)).toString();
    EXPECT_EQ(pmu->m_productName, RVModel::productName(pmu));
    EXPECT_TRUE(product.startsWith(pmu->m_productName + " (")) << product.toStdString();
    const quint64 code = pmu->m_EEprodCode;
    // The cell must not follow the changed code, because its name part comes from the record. The
    // code is then restored and the stored name replaced, and that replacement does show.
    pmu->m_EEprodCode = code + 0x0101;
    EXPECT_EQ(pmus->data(pmus->index(0, 9)).toString(), product);
    pmu->m_EEprodCode = code;
    pmu->m_productName = "Kept Name";
    EXPECT_TRUE(pmus->data(pmus->index(0, 9)).toString().startsWith("Kept Name ("));
    // The two spies separate the notice that something changed from the update of a row. A known
    // fixture raises both, an unknown uuid only the first.
    QSignalSpy changed(pmus, &PMUContainerModel::signalPMUDataChanged);
    QSignalSpy rows(pmus, &QAbstractItemModel::dataChanged);
    pmu->doSignalXYPositionChanged();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rows.count(), 1);
    pmus->slotXYPositionChanged(QUuid::createUuid());
    EXPECT_EQ(changed.count(), 2) << "a record not in the list still marks the window modified";
    EXPECT_EQ(rows.count(), 1);

    // While fixtures are dragged the table waits for the release.
    pmus->slotMousePressInFixtureMovingMode();
    // Two moves during the drag raise nothing, and the release then sends a single notice, taking
    // the count from 2 to 3.
    pmu->doSignalXYPositionChanged();
    pmu->doSignalXYPositionChanged();
    EXPECT_EQ(changed.count(), 2);
    pmus->slotMouseReleaseInFixtureMovingMode();
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(CanvasModel, ProxiesSortNumbersAsNumbers)
{
    for (quint64 sn : {0x10, 0x9, 0xA}) {
        QUuid g;
        m->createGateway(g);
        m->getGatewaybyUUID(g)->m_sn = sn;
    }
    QSortFilterProxyModel* proxy = m->m_gatewayProxyModel;
    // The serials were written straight into the records after each gateway was created, so the
    // sort has to come after the loop.
    proxy->sort(1);
    QStringList order;
    for (int r = 0; r < proxy->rowCount(); ++r)
        order << proxy->data(proxy->index(r, 1)).toString();
    EXPECT_EQ(order, (QStringList{"00000009", "0000000A", "00000010"}));
}

TEST_F(CanvasModel, GroupTreeRanksAndDepths)
{
    auto* groups = qobject_cast<GroupContainerModel*>(m->m_groupContainerModel);
    ASSERT_NE(groups, nullptr);
    m->createGroup(1, "B");
    m->createGroup(2, "A");
    m->createGroup(3, "B1");
    m->getGroupByID(3)->m_parentId = 1;
    // Needed because m_parentId was set directly, past setParentID, so the stored ranks do not yet
    // know the new parent.
    groups->calculateTreeRanksAndDepths();
    struct Row
    {
        quint16 id;
        quint16 rank;
        quint16 depth;
    };
    // Ranks number the tree depth first, with siblings in list order and not by name: root 0, B 1,
    // its child B1 2, then A 3.
    for (const Row& r : {Row{0, 0, 0}, Row{1, 1, 1}, Row{3, 2, 2}, Row{2, 3, 1}}) {
        EXPECT_EQ(m->getGroupByID(r.id)->m_treeRank, r.rank) << r.id;
        EXPECT_EQ(m->getGroupByID(r.id)->m_treeDepth, r.depth) << r.id;
    }
    // The table keeps creation order, so B1 is row 3 here. Its name is indented by two spaces per
    // level, four at depth 2.
    EXPECT_EQ(groups->data(groups->index(3, 1)).toString(), "    B1");
    EXPECT_EQ(groups->data(groups->index(0, 2)).toString(), "");

    QSortFilterProxyModel* proxy = m->m_groupProxyModel;
    proxy->sort(0);
    QStringList names;
    for (int r = 0; r < proxy->rowCount(); ++r)
        names << proxy->data(proxy->index(r, 1)).toString().trimmed();
    EXPECT_EQ(names, (QStringList{"Root Group", "B", "B1", "A"}));

    // A parent change reaches the table through the hook made by createGroup.
    QSignalSpy cells(groups, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(m->getGroupByID(3)->setParentID(m.get(), 2));
    EXPECT_EQ(cells.count(), 1);
}

TEST_F(CanvasModel, SceneShowsTheBackgroundPicture)
{
    QImage img(8, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buf, "PNG"));
    MapBackgroundImage bg(1);
    bg.m_data = png.toBase64();
    bg.m_mimeType = QStringLiteral("image/png");
    bg.m_scale = 2.0;
    MapGraphicsScene scene;
    scene.slotBackgroundImageLoaded(&bg);
    ASSERT_NE(scene.backgroundItem(), nullptr);
    // The scale belongs to the item and not to the pixels: the pixmap stays 8 by 4 and is drawn at
    // 16 by 8.
    EXPECT_EQ(scene.backgroundItem()->pixmap().size(), QSize(8, 4));
    EXPECT_EQ(scene.backgroundItem()->scale(), 2.0);

    // A record that does not decode replaces the old picture by none.
    MapBackgroundImage broken(2);
    broken.m_data = "not a picture";
    broken.m_mimeType = QStringLiteral("image/png");
    scene.slotBackgroundImageLoaded(&broken);
    EXPECT_EQ(scene.backgroundItem(), nullptr);
}
