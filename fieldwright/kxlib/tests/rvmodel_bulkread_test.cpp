/*
 * Checks that RVModel's finders give the same answers from the bulk-read indexes as from a walk
 * through its lists, and that reading XML reports duplicate fixtures as a merge conflict. The
 * first test changes the list between beginBulkRead() and endBulkRead() and compares both ways of
 * finding after each step. The other two read fixtures from XML, one element at a time and then as
 * a whole map document.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDomDocument>

#include "rvmodel.h"
#include "rvzone.h"
#include "testpmu.h"

namespace {

class RVModelBulkRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m.purge();
        m.createRVZone(zoneUuid);
    }
    void TearDown() override
    {
        // A test that stops at a failed assertion can leave the bulk read open, so it is closed
        // here.
        m.endBulkRead();
        m.purge();
        // No event loop runs in these tests, so objects queued with deleteLater() are freed only
        // when those events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TestPMU* add(quint64 sn, const QUuid& uuid)
    {
        auto* p = new TestPMU(sn);
        p->m_uuid = uuid;
        EXPECT_TRUE(m.addPMU(p, zoneUuid, true));
        // Uuids are never taken off this list, so later comparisons also ask for fixtures that are
        // gone.
        uuids << uuid;
        return p;
    }

    // The indexed finders answer as the linear ones for every key seen.
    void expectSameAnswers(const char* step)
    {
        SCOPED_TRACE(step);
        ASSERT_TRUE(m.m_bulkReadActive);
        // The range takes in serials that no fixture here has, such as 0, 4 and 6, so misses are
        // compared too.
        for (quint64 sn = 0; sn <= 6; ++sn) {
            PMU* indexed = m.getPMUbySN(sn);
            // Only the flag is flipped, since endBulkRead() would empty the indexes under test. It
            // must be set again before the next indexed lookup.
            m.m_bulkReadActive = false;
            EXPECT_EQ(indexed, m.getPMUbySN(sn)) << "sn " << sn;
            m.m_bulkReadActive = true;
        }
        for (const QUuid& u : uuids + QList<QUuid>{QUuid()}) {
            PMU* indexed = m.getPMUbyUUID(u);
            m.m_bulkReadActive = false;
            EXPECT_EQ(indexed, m.getPMUbyUUID(u)) << u.toString().toStdString();
            m.m_bulkReadActive = true;
        }
    }

    RVModel m;
    QUuid zoneUuid;
    QList<QUuid> uuids;
};

}  // namespace

TEST_F(RVModelBulkRead, FindersMatchLinearThroughAddRemoveDelete)
{
    const QUuid shared = QUuid::createUuid();
    TestPMU* a = add(1, QUuid::createUuid());
    TestPMU* b = add(2, shared);
    m.beginBulkRead();
    expectSameAnswers("begin");

    // Duplicate serial and uuid: the first in the list stays the answer.
    TestPMU* c = add(1, shared);
    TestPMU* d = add(3, QUuid::createUuid());
    expectSameAnswers("duplicates added");
    EXPECT_EQ(m.getPMUbySN(1), a);
    EXPECT_EQ(m.getPMUbyUUID(shared), b);

    // Taking out the first holder of a key hands it to the next.
    ASSERT_TRUE(m.removePMU(a->m_uuid));
    // removePMU() only takes the fixture out of the model, so the test deletes it; deletePMU()
    // below does both.
    delete a;
    expectSameAnswers("first serial removed");
    EXPECT_EQ(m.getPMUbySN(1), c);
    ASSERT_TRUE(m.deletePMU(shared));  // deletes b, the first with that uuid
    expectSameAnswers("first uuid deleted");
    EXPECT_EQ(m.getPMUbyUUID(shared), c);
    EXPECT_EQ(m.getPMUbySN(2), nullptr);

    ASSERT_TRUE(m.deletePMU(d->m_uuid));
    add(3, QUuid::createUuid());
    expectSameAnswers("serial reused");

    m.purge();
    expectSameAnswers("purged");
    // The purge took the zone as well, and add() needs one to put its fixture in.
    m.createRVZone(zoneUuid);
    add(5, QUuid::createUuid());
    expectSameAnswers("added after purge");

    m.endBulkRead();
    EXPECT_FALSE(m.m_bulkReadActive);
    EXPECT_TRUE(m.m_bulkPmuBySn.isEmpty() && m.m_bulkPmuByUuid.isEmpty());
    EXPECT_NE(m.getPMUbySN(5), nullptr);
}

TEST_F(RVModelBulkRead, ReaderReportsDuplicatesAsMergeConflict)
{
    TestPMU* existing = add(0x1234, QUuid::createUuid());
    QDomDocument doc;
    QDomElement e = doc.createElement(PMU::getXmlTag());
    ASSERT_TRUE(existing->toDomElement(e, 13));

    struct Case {
        const char* name;
        bool sameUuid;
        bool sameSn;
        RVOpenStatus expected;
    };
    const Case cases[] = {
        {"same uuid", true, false, RVOpenStatus::MergeConflict},
        {"same serial", false, true, RVOpenStatus::MergeConflict},
        {"neither", false, false, RVOpenStatus::Success},
    };
    for (bool indexed : {false, true}) {
        if (indexed)
            m.beginBulkRead();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (indexed ? " indexed" : " linear"));
            // A deep copy, so the attributes changed for one case don't reach the next.
            QDomElement copy = e.cloneNode().toElement();
            if (!c.sameUuid)
                copy.setAttribute("uuid", QUuid::createUuid().toString());
            if (!c.sameSn)
                copy.setAttribute("sn", "5678");
            // Never added to the model, so existing stays the only fixture that a case can clash
            // with.
            TestPMU read;
            EXPECT_EQ(read.fromDomElement(copy, &m, 13, false), c.expected);
        }
        m.endBulkRead();
    }
}

TEST_F(RVModelBulkRead, MapReaderDropsDuplicateFixturesWithMergeConflict)
{
    QDomDocument source;
    QDomElement fixtureElement = source.createElement(PMU::getXmlTag());
    ASSERT_TRUE(TestPMU(1).toDomElement(fixtureElement, 13));
    using Fixture = std::pair<int, quint64>;  // uuid number, serial
    const auto read = [&](const QList<Fixture>& fixtures, bool merge) {
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("KXML"));
        root.setAttribute(QStringLiteral("version"), 13);
        doc.appendChild(root);
        for (const auto& [uuid, sn] : fixtures) {
            // The element belongs to another document and has to be imported before it can be
            // appended to this one.
            QDomElement e = doc.importNode(fixtureElement, true).toElement();
            // Small numbers make fixed uuids, so a duplicate is written by repeating its number.
            e.setAttribute(QStringLiteral("uuid"), QUuid(uuid, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0).toString());
            e.setAttribute(QStringLiteral("sn"), QString::number(sn, 16));
            root.appendChild(e);
        }
        return m.parseMapDocument(doc, merge);
    };

    // Later copies of a uuid or serial in one file are dropped.
    EXPECT_EQ(read({{1, 1}, {2, 2}, {1, 3}, {3, 2}, {4, 4}}, false), RVOpenStatus::MergeConflict);
    EXPECT_FALSE(m.m_bulkReadActive);
    QList<quint64> serials;
    for (PMU* p : std::as_const(m.m_pmus))
        serials << p->m_EEsn;
    // {1, 3} repeats uuid 1 and {3, 2} repeats serial 2, so both are dropped, and the rest keep
    // their order.
    EXPECT_EQ(serials, (QList<quint64>{1, 2, 4}));

    // A merge clashes with what the map already holds.
    m.createRVZone(zoneUuid);
    fixtureElement.setAttribute(QStringLiteral("map_zone_id"),
                                QString::number(m.getRVZonebyUUID(zoneUuid)->m_zoneId, 16));
    // Serial 4 is taken here, and uuid 4 in the next read. The pair {3, 5} then goes in, which
    // also shows that the two refused fixtures left nothing behind: three fixtures plus one make
    // four.
    EXPECT_EQ(read({{3, 4}}, true), RVOpenStatus::MergeConflict);
    EXPECT_EQ(read({{4, 5}}, true), RVOpenStatus::MergeConflict);
    EXPECT_EQ(read({{3, 5}}, true), RVOpenStatus::Success);
    EXPECT_EQ(m.m_pmus.size(), 4);
}
