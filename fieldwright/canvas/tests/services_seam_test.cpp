/*
 * Opens maps and creates records in an RVModel while a services object is in scope, then compares
 * what the model holds with what the canvas items show. The first test saves the same map under
 * the plain services and under the canvas ones and compares the two files; the second moves an
 * item and its record in turn. In both, the scope must be in place before the model is built,
 * since the records get their items from the services then in force. Each model is purged before
 * it goes out of scope, and objects waiting for deletion are flushed after that.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QProcess>
#include <QSignalSpy>

#include "canonicalxml.h"
#include "canvasservices.h"
#include "gateway.h"
#include "keypad.h"
#include "levkeypad.h"
#include "mapitem.h"
#include "mapplacement.h"
#include "mbgateway.h"
#include "meter.h"
#include "pmu.h"
#include "rvmodel.h"
#include "sensor.h"
#include "testhome.h"

namespace {

QString pathIn(const std::filesystem::path& dir, const char* name)
{
    return QString::fromStdString((dir / name).string());
}

// The saved file without the root's timestamp, the one part that differs between saves.
QByteArray savedBytes(RVModel& model, const QString& path)
{
    // A failed save gives an empty array. Two failures would therefore compare equal, so a caller
    // has to check one result for emptiness first.
    if (model.save(path) != RVSaveStatus::Success)
        return {};
    QByteArray bytes = fwtest::readAll(path);
    const qsizetype at = bytes.indexOf("timestamp=\"");
    // The 11 is the length of timestamp=" so the search for the closing quote starts behind the
    // opening one. With timestamp="12" at offset 0 the closing quote is at 13, and 13 - 0 + 1 = 14
    // bytes go.
    if (at >= 0)
        bytes.remove(at, bytes.indexOf('"', at + 11) - at + 1);
    return bytes;
}

// Every device record of the model with its item and position.
QList<MapPlacement*> placedRecords(RVModel& m)
{
    QList<MapPlacement*> out;
    for (auto* r : m.m_pmus)
        out << r;
    for (auto* r : m.m_gateways)
        out << r;
    for (auto* r : m.m_keypads)
        out << r;
    for (auto* r : m.m_levKeypads)
        out << r;
    for (auto* r : m.m_mbGateways)
        out << r;
    for (auto* r : m.m_meters)
        out << r;
    for (auto* r : m.m_sensors)
        out << r;
    return out;
}

// deleteLater() posts an event that waits for an event loop, and no test here runs one. Sending
// the events by hand deletes the objects at a known point.
void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// A map read with the canvas saves the same bytes as without it, and each item sits where its record is.
TEST(ServicesSeam, CanvasKeepsTheBytesAndPlacesEveryItem)
{
    const auto dir = fwtest::freshDir("seam");
    const QString in = pathIn(dir, "every_kind.map");
    QProcess tool;
    tool.start(QStringLiteral("python3"),
               {QStringLiteral(FW_SOURCE_DIR "/fieldwright/kxlib/tests_alone/every_kind_map.py"), in});
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    QByteArray plainBytes;
    {
        KXServices plain;
        KXServicesScope scope(plain);
        RVModel model;
        ASSERT_EQ(model.open(in, false), RVOpenStatus::Success);
        plainBytes = savedBytes(model, pathIn(dir, "plain.map"));
        model.purge();
    }
    flushDeferredDeletes();
    // Without this check, a save that failed in both runs would pass the comparison below.
    ASSERT_FALSE(plainBytes.isEmpty());

    CanvasServices canvas;
    KXServicesScope scope(canvas);
    {
        RVModel model;
        ASSERT_EQ(model.open(in, false), RVOpenStatus::Success);
        const QList<MapPlacement*> records = placedRecords(model);
        // Keeps the loop from passing on an empty or short list. Lines and path points are not in
        // the list and are counted on their own below.
        ASSERT_EQ(records.size(), 15);
        for (MapPlacement* r : records) {
            ASSERT_NE(r->m_mapItem, nullptr);
            EXPECT_EQ(canvas.itemPos(r->m_mapItem), r->position());
            EXPECT_EQ(r->m_mapItem->lastPos, r->position());
        }
        EXPECT_EQ(model.m_lines.size(), 1);
        EXPECT_EQ(model.m_pathPoints.size(), 3);
        EXPECT_EQ(savedBytes(model, pathIn(dir, "canvas.map")).toStdString(), plainBytes.toStdString());
        model.purge();
    }
    flushDeferredDeletes();
}

// A move on the scene moves the record once; a move of the record moves its item.
TEST(ServicesSeam, ItemAndRecordFollowEachOther)
{
    CanvasServices canvas;
    KXServicesScope scope(canvas);
    RVModel model;
    QUuid uuid = QUuid::createUuid();
    ASSERT_TRUE(model.createSensor(uuid, 6));
    Sensor* sensor = model.getSensorByUUID(uuid);
    ASSERT_TRUE(model.createLevKeypad(QUuid::createUuid(), QStringLiteral("L"), 7, QString()));
    LevKeypad* keypad = model.m_levKeypads.first();
    QGraphicsScene scene;
    // The list type is spelled out because the two pointers have different types and the compiler
    // could not deduce a common one.
    for (MapPlacement* r : std::initializer_list<MapPlacement*>{sensor, keypad}) {
        MapItem* item = r->m_mapItem;
        ASSERT_NE(item, nullptr);
        scene.addItem(item);
        // The record is held by its placement base, so the cast goes across to its QObject side.
        // QObject itself does not declare the signal, hence the lookup by name.
        QSignalSpy moved(dynamic_cast<QObject*>(r), SIGNAL(signalXYPositionChanged(QUuid)));
        item->setPos(QPointF(37, 70));  // snapped to the grid
        EXPECT_EQ(moved.count(), 1);
        EXPECT_EQ(r->position(), QPointF(32, 64));

        r->setX(5.5);
        r->setY(-7.25);
        EXPECT_EQ(item->pos(), QPointF(5.5, -7.25));
        // Still 1: setting the record's coordinates moves the item without a further signal, so
        // the two do not set each other off in a loop. The position is not snapped on this path
        // either, as 5.5 and -7.25 arrive unchanged.
        EXPECT_EQ(moved.count(), 1);
        // A scene deletes the items it still holds when it is destroyed; removing the item hands
        // ownership back first.
        scene.removeItem(item);
    }
    model.purge();
    flushDeferredDeletes();
}
