/*
 * Checks the distance sort and the dialog answer parsing on in-memory data. The sorting tests
 * build a Placed map, pass sortByDistance a list of fixtures or bare serials, and compare the
 * reordered list with distances worked out by hand. The last test feeds DialogAnswer button codes
 * and choice strings.
 */
#include <gtest/gtest.h>

#include "dialoganswer.h"
#include "fixtureorder.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "sensor_remote.h"
#include "fakegateway.h"

namespace {

// A map with a gateway at (100, 100) and fixtures placed around it.
struct Placed
{
    Placed()
    {
        record = new fwpeer::FakeGateway();
        // The serial lets a separate gateway object with the same number be matched to this record
        // and its position.
        record->setSN(0x1234);
        record->setX(100);
        record->setY(100);
        model.m_gateways.append(record);
    }
    // Each call adds a new fixture, so repeating a serial puts two fixtures with that serial on
    // the map.
    PMU* at(quint32 sn, double x, double y)
    {
        auto* p = new PMU_Remote(sn, 0);
        p->setX(x);
        p->setY(y);
        model.m_pmus.append(p);
        return p;
    }
    RVModel model;
    Gateway* record = nullptr;
};

QList<quint64> serials(const QList<PMU*>& list)
{
    QList<quint64> out;
    for (PMU* p : list)
        out << p->m_EEsn;
    return out;
}

}  // namespace

TEST(SortByDistance, OrdersByTheSumOfCoordinateDifferencesAndKeepsTies)
{
    Placed site;
    // |dx| + |dy|: 1 -> 50, 2 -> 10, 3 -> 30 (Euclidean would put 3 after 1), 4 -> 10 (tie with 2).
    QList<PMU*> list {site.at(1, 150, 100), site.at(2, 105, 105), site.at(3, 80, 90), site.at(4, 90, 100)};
    // Its distance is 200; if that were used for serial 3, 3 would fall behind 1 at 50.
    site.at(3, 0, 0);  // elsewhere on the map, not in the list
    QList<PMU*> nearest = list;
    sortByDistance(&site.model, site.record, nearest, true, "A01");
    EXPECT_EQ(serials(nearest), (QList<quint64> {2, 4, 3, 1}));
    QList<PMU*> farthest = list;
    sortByDistance(&site.model, site.record, farthest, false, "A01");
    // Not the nearest order reversed: the tied 2 and 4 keep their list order in both directions.
    EXPECT_EQ(serials(farthest), (QList<quint64> {1, 3, 2, 4}));

    // Same serial number, a gateway object found on the network, no map record: unchanged.
    fwpeer::FakeGateway found;
    // No position is set on this object; the expected order comes from the map record with the
    // same serial.
    found.setSN(0x1234);
    QList<PMU*> byFound = list;
    sortByDistance(&site.model, &found, byFound, true);
    EXPECT_EQ(serials(byFound), (QList<quint64> {2, 4, 3, 1}));
    fwpeer::FakeGateway unknown;
    // No record on the map has this serial, so there is no point to measure from and the list must
    // stay as it was.
    unknown.setSN(0x9999);
    QList<PMU*> unchanged = list;
    sortByDistance(&site.model, &unknown, unchanged, true);
    EXPECT_EQ(unchanged, list);
}

TEST(SortByDistance, AFixtureListedTwiceIsPlacedOnce)
{
    Placed site;
    PMU* a = site.at(1, 100, 100);
    PMU* b = site.at(2, 200, 200);
    // The distances are 200, 0 and 200; the sort also drops the repeated b, so three entries
    // become two.
    QList<PMU*> list {b, a, b};
    sortByDistance(&site.model, site.record, list, true);
    EXPECT_EQ(list, (QList<PMU*> {a, b}));
}

TEST(SortByDistance, SerialsStandWhereTheirFixtureOrElseTheirSensorStands)
{
    Placed site;
    const auto sensorAt = [&](quint32 sn, double x, double y) {
        auto* s = new Sensor_Remote(sn, 0);
        s->setX(x);
        s->setY(y);
        site.model.m_sensors.append(s);
    };
    site.at(1, 150, 100);    // 50
    sensorAt(2, 110, 100);   // 10
    site.at(3, 120, 100);    // 20: the fixture, not the sensor of the same serial
    // At distance 0 this sensor would put 3 first if it were preferred to the fixture.
    sensorAt(3, 100, 100);
    sensorAt(4, 90, 100);    // 10, a tie with 2
    // From (0, 0) to the gateway is 100 + 100 = 200, which puts 5 last.
    QList<quint32> list {1, 2, 3, 4, 5};  // 5 is on the map nowhere: (0, 0)
    sortByDistance(&site.model, site.record, list, "USB");
    EXPECT_EQ(list, (QList<quint32> {2, 4, 3, 1, 5}));
}

TEST(DialogAnswer, ButtonCodesAndBifurcationChoice)
{
    EXPECT_EQ(DialogAnswer::fromCode(0x400), DialogAnswer::Ok);
    EXPECT_EQ(DialogAnswer::fromCode(0x4000), DialogAnswer::Yes);
    EXPECT_EQ(DialogAnswer::fromCode(0x10000), DialogAnswer::No);
    EXPECT_EQ(DialogAnswer::fromCode(0x400000), DialogAnswer::Cancel);
    EXPECT_EQ(DialogAnswer::fromCode(0), DialogAnswer::None);
    // A nonzero code other than the four above also gives None.
    EXPECT_EQ(DialogAnswer::fromCode(0x800), DialogAnswer::None);
    EXPECT_TRUE(DialogAnswer::accepts(0x400));
    EXPECT_TRUE(DialogAnswer::accepts(0x4000));
    EXPECT_FALSE(DialogAnswer::accepts(0x10000));
    EXPECT_FALSE(DialogAnswer::accepts(0x400000));
    EXPECT_FALSE(DialogAnswer::accepts(0));

    quint64 pan = 0;
    quint16 shortPan = 0;
    // Both fields are read as hexadecimal, in either letter case, and the space after the comma is
    // tolerated.
    EXPECT_TRUE(DialogAnswer::parseBifurcationChoice("00AB00CD00EF0102, 1a2b", pan, shortPan));
    EXPECT_EQ(pan, 0x00AB00CD00EF0102ull);
    EXPECT_EQ(shortPan, 0x1a2b);
    // In turn: empty, one field, not hexadecimal, empty second field, second field over 16 bits,
    // and three fields.
    for (const char* bad : {"", "1a2b", "zz,1a2b", "12,", "12,10000", "1,2,3"}) {
        SCOPED_TRACE(bad);
        // Starting from 7 rather than 0 shows that a failed parse leaves both outputs untouched
        // instead of zeroing them.
        pan = 7;
        shortPan = 7;
        EXPECT_FALSE(DialogAnswer::parseBifurcationChoice(bad, pan, shortPan));
        EXPECT_EQ(pan, 7u);
        EXPECT_EQ(shortPan, 7);
    }
}
