#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include "heldrecord.h"
#include "mapnodechange.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvzone.h"

namespace {

struct HeldModel {
    RVModel model;
    QUuid zone;
    QList<PMU*> pmus;
    HeldModel()
    {
        model.purge();
        model.createRVZone(zone);
        for (quint64 sn : {0x0A000001ull, 0x0A000002ull, 0x0A000003ull}) {
            auto* p = new PMU_Remote(sn, 0);
            model.addPMU(p, zone);
            pmus << p;
        }
    }
};

}  // namespace

// Every road that takes a record off the map leaves the hold empty, whether the record is
// freed, kept by an undo or deferred; the others stay held, in order.
TEST(HeldRecord, AHoldIsEmptyOnceItsRecordLeftTheMapByAnyRoad)
{
    struct Road {
        const char* name;
        void (*take)(HeldModel&);
        int left;         // records still held after the road
        bool keptByUndo;  // off the map but not freed
    };
    const Road roads[] = {
        {"deleted", [](HeldModel& m) { m.model.deletePMU(m.pmus[1]->m_uuid); }, 2, false},
        {"removed, kept by an undo", [](HeldModel& m) { m.model.removePMU(m.pmus[1]->m_uuid); }, 2, true},
        {"map purged", [](HeldModel& m) { m.model.purge(); }, 0, false},
        {"map closed", [](HeldModel& m) { MapNodeChange::closeMap(m.model); }, 0, false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        HeldModel m;
        PMU* middle = m.pmus[1];
        HeldRecords<PMU> held(&m.model, m.pmus);
        HeldRecord<PMU> one(&m.model, m.pmus[1]);
        HeldRecordWatch watch(&m.model);
        watch.watch(held);
        QList<QUuid> told;
        QObject::connect(&watch, &HeldRecordWatch::recordGone, [&](QUuid u) { told << u; });

        road.take(m);

        EXPECT_TRUE(one.isGone());
        EXPECT_EQ(one.get(), nullptr);
        EXPECT_EQ(held.present().size(), road.left);
        EXPECT_EQ(held.goneCount(), 3 - road.left);
        if (road.left == 2) {
            EXPECT_EQ(held.first(), m.pmus[0]);
            EXPECT_EQ(held.present(), (QList<PMU*>{m.pmus[0], m.pmus[2]}));
            EXPECT_EQ(told, QList<QUuid>{one.uuid()});
        }
        if (road.keptByUndo)
            delete middle;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The watch tells before the record is freed, so a window can end what it does with it.
TEST(HeldRecord, TheWatchTellsWhileTheRecordStillExists)
{
    HeldModel m;
    HeldRecordWatch watch(&m.model);
    HeldRecord<PMU> held(&m.model, m.pmus[0]);
    HeldRecord<RVZone> zone(&m.model, m.model.getRVZonebyUUID(m.zone));
    watch.watch(held);
    watch.watch(zone);
    QPointer<PMU> seen;
    bool aliveWhenTold = false;
    QObject::connect(&watch, &HeldRecordWatch::recordGone, [&](QUuid u) {
        if (u == held.uuid()) {
            seen = m.pmus[0];
            aliveWhenTold = !seen.isNull();
        }
    });
    m.model.deletePMU(held.uuid());
    EXPECT_TRUE(aliveWhenTold);
    EXPECT_TRUE(seen.isNull());
    EXPECT_FALSE(zone.isGone());
    EXPECT_TRUE(HeldRecord<PMU>().isNull());
    EXPECT_FALSE(HeldRecord<PMU>().isGone());
}
