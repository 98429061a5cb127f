/*
 * Checks who owns a record once it has been removed from an RVModel rather than deleted. The first
 * test moves a PMU, a sensor and a gateway from one model to a second and counts QObject
 * destructions to see which model deletes them. The second test takes a gateway out and puts it
 * back at its old position, after a gateway with the same serial has stood in the way.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <memory>

#include "gateway_ether.h"
#include "rvmodel.h"
#include "testpmu.h"
#include "vibesensor.h"

namespace {

void flushDeferredDeletes()
{
    // These tests run no event loop, so objects passed to deleteLater() would stay queued; this
    // delivers the pending deletions for all receivers at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// A record taken out of one model and handed to another belongs to the second
// alone: the first model's purge and destruction leave it, the second deletes it once.
TEST(RVModelTake, TakenRecordsSurviveTheirFirstModelAndDieOnceWithTheSecond)
{
    auto first = std::make_unique<RVModel>();
    auto second = std::make_unique<RVModel>();
    QUuid firstZone, secondZone;
    ASSERT_TRUE(first->createRVZone(firstZone));
    ASSERT_TRUE(second->createRVZone(secondZone));

    auto* pmu = new TestPMU(0x1001, QStringLiteral("Lobby 1"));
    ASSERT_TRUE(first->addPMU(pmu, firstZone));
    auto* sensor = new VibeSensor();
    sensor->m_EEsn = 0x2002;
    ASSERT_TRUE(first->addSensor(sensor));
    auto* gateway = new Gateway_Ether(QStringLiteral("0.0.0.0"));
    gateway->m_sn = 0x3003;
    ASSERT_TRUE(first->addGateway(gateway));

    int destroyed = 0;
    // The lambda refers to the local counter, so the three records must die before the test
    // returns; resetting the second model does that.
    for (QObject* o : {static_cast<QObject*>(pmu), static_cast<QObject*>(sensor), static_cast<QObject*>(gateway)})
        QObject::connect(o, &QObject::destroyed, [&destroyed] { ++destroyed; });

    QSignalSpy sensorGone(first.get(), &RVModel::signalSensorDeleted);
    QSignalSpy gatewayGone(first.get(), &RVModel::signalGatewayDeleted);
    ASSERT_TRUE(first->removePMU(pmu->m_uuid));
    ASSERT_TRUE(first->removeSensor(sensor->m_uuid));
    ASSERT_TRUE(first->removeGateway(gateway->m_uuid));
    EXPECT_EQ(sensorGone.count(), 1);
    EXPECT_EQ(gatewayGone.count(), 1);
    EXPECT_TRUE(first->m_pmus.isEmpty());
    EXPECT_TRUE(first->m_sensors.isEmpty());
    EXPECT_TRUE(first->m_gateways.isEmpty());
    // Not in the list any more: a second take finds nothing.
    EXPECT_FALSE(first->removeSensor(sensor->m_uuid));
    EXPECT_FALSE(first->removeGateway(gateway->m_uuid));

    ASSERT_TRUE(second->addPMU(pmu, secondZone));
    ASSERT_TRUE(second->addSensor(sensor));
    ASSERT_TRUE(second->addGateway(gateway));

    // Purge and destruction are each followed by a flush, so a deletion that either had merely
    // scheduled would already show in the counter.
    first->purge();
    flushDeferredDeletes();
    first.reset();
    flushDeferredDeletes();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(second->getPMUbySN(0x1001), pmu);
    EXPECT_EQ(second->getSensorBySN(0x2002), sensor);
    EXPECT_EQ(second->getGatewayBySN(0x3003), gateway);

    second.reset();
    flushDeferredDeletes();
    EXPECT_EQ(destroyed, 3);
}

// A gateway taken out goes back at its place with its uuid; not while one of its serial is in.
TEST(RVModelTake, GatewayPutBackKeepsItsPlaceAndUuid)
{
    RVModel model;
    QList<Gateway*> gateways;
    for (quint64 sn : {0x11, 0x22, 0x33}) {
        auto* g = new Gateway_Ether(QStringLiteral("0.0.0.0"));
        g->m_sn = sn;
        ASSERT_TRUE(model.addGateway(g));
        gateways << g;
    }
    Gateway* middle = gateways.at(1);
    const QUuid uuid = middle->m_uuid;
    ASSERT_TRUE(model.removeGateway(uuid));

    // The twin holds serial 0x22 while the original is out, so the put-back must be refused. The
    // original is used again below, so the refusal must leave it alive.
    auto* twin = new Gateway_Ether(QStringLiteral("0.0.0.0"));
    twin->m_sn = 0x22;
    ASSERT_TRUE(model.addGateway(twin));
    EXPECT_FALSE(model.putBackGateway(middle, 1));
    ASSERT_TRUE(model.deleteGateway(twin->m_uuid));

    // Created after the twin has come and gone, so the one signal counted belongs to the put-back.
    QSignalSpy added(&model, &RVModel::signalGatewayAdded);
    ASSERT_TRUE(model.putBackGateway(middle, 1));
    EXPECT_EQ(model.m_gateways, gateways);
    EXPECT_EQ(middle->m_uuid, uuid);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.first().first().toUuid(), uuid);
    EXPECT_FALSE(model.putBackGateway(middle, 0));  // already in
}
