/*
 * Creates one record of each of six kinds, fires its position signal and checks that the matching
 * table model reports its row as changed. The fixture gives the test a purged model of its own
 * under the canvas services, and the cases run through one loop, so a failure is told apart by the
 * case name.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QSignalSpy>
#include <QUuid>

#include "canvasservices.h"
#include "gateway.h"
#include "keypad.h"
#include "levkeypad.h"
#include "mbgateway.h"
#include "meter.h"
#include "rvmodel.h"
#include "sensor.h"

namespace {

class TableModels : public ::testing::Test
{
protected:
    // Member order matters: the scope refers to the services, and both must exist before SetUp
    // builds the model. TearDown drops the model and flushes deferred deletes while they are still
    // alive.
    CanvasServices services;
    KXServicesScope servicesScope{services};

    void SetUp() override
    {
        m = std::make_unique<RVModel>();
        m->purge();
    }
    void TearDown() override
    {
        m.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<RVModel> m;
};

}  // namespace

// Every table with a record signal announces the moved record's row, whatever its identity's form.
TEST_F(TableModels, MovedRecordsAnnounceTheirRow)
{
    QUuid g;
    m->createGateway(g);
    m->createKeypad(5, "K", 0x12, "10.0.0.5", "");
    const QUuid lk = QUuid::createUuid(), mb = QUuid::createUuid(), me = QUuid::createUuid(),
                se = QUuid::createUuid();
    m->createLevKeypad(lk, "L", 0x34, "");
    m->createMBGateway(mb);
    m->createMeter(me);
    m->createSensor(se, 6);

    // The records share no type here but QObject, which has no doSignalXYPositionChanged, so each
    // case brings its own call as a closure.
    struct Case
    {
        const char* name;
        RVContainerModel* table;
        QObject* record;
        std::function<void()> move;
    };
    Gateway* gw = m->getGatewaybyUUID(g);
    Keypad* kp = m->getKeypadByID(5);
    LevKeypad* lkp = m->getLevKeypadByUUID(lk);
    MBGateway* mbg = m->getMBGatewayByUUID(mb);
    Meter* mt = m->getMeterByUUID(me);
    Sensor* sn = m->getSensorByUUID(se);
    const Case cases[] = {
        {"gateways", m->m_gatewayContainerModel, gw, [&] { gw->doSignalXYPositionChanged(); }},
        {"keypads", m->m_keypadContainerModel, kp, [&] { kp->doSignalXYPositionChanged(); }},
        {"levkeypads", m->m_levKeypadContainerModel, lkp, [&] { lkp->doSignalXYPositionChanged(); }},
        {"mbgateways", m->m_mbGatewayContainerModel, mbg, [&] { mbg->doSignalXYPositionChanged(); }},
        {"meters", m->m_meterContainerModel, mt, [&] { mt->doSignalXYPositionChanged(); }},
        {"sensors", m->m_sensorContainerModel, sn, [&] { sn->doSignalXYPositionChanged(); }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.table->rowCount(), 1) << c.name;
        // The row is there before this call, so the call is not what creates it. The single
        // dataChanged counted below also shows that one move is not reported twice.
        c.table->recordAdded(c.record);
        EXPECT_EQ(c.table->flags(c.table->index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled) << c.name;
        EXPECT_EQ(c.table->data(c.table->index(0, 1), Qt::FontRole).value<QFont>().pointSize(), 11) << c.name;
        EXPECT_FALSE(c.table->headerData(1, Qt::Vertical).isValid()) << c.name;
        // Set up after recordAdded, so that it counts just what the move causes.
        QSignalSpy rows(c.table, &QAbstractItemModel::dataChanged);
        c.move();
        // Has to stop the test on failure, because at(0) below would read from an empty list.
        ASSERT_EQ(rows.count(), 1) << c.name;
        EXPECT_EQ(rows.at(0).at(0).toModelIndex(), c.table->index(0, 0)) << c.name;
        // The changed range runs from column 0 to the last column of row 0, so a view repaints the
        // whole row and not one cell.
        EXPECT_EQ(rows.at(0).at(1).toModelIndex(), c.table->index(0, c.table->columnCount() - 1)) << c.name;
    }
}
