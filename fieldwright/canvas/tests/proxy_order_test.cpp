// The table proxies keep their own row maps. These tests hold them to the
// order the base class's own sort gives with the same comparison (each
// comparison reading the two cells afresh): every sort mode, ties, both
// orders, with a filter, and after the source's inserts, removals, changes,
// layout changes and resets; and a selection kept across a sort.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <memory>
#include <random>

#include "../../kxlib/tests/testpmu.h"
#include "canvasservices.h"
#include "pmucontainermodel.h"
#include "proxycompare.h"
#include "rvmodel.h"
#include "rvzone.h"

namespace {

// The base class's own sort over the same comparison.
class ReferenceProxy : public QSortFilterProxyModel
{
public:
    explicit ReferenceProxy(const ProxyCompare::Columns& columns) : m_columns(columns) {}

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        return ProxyCompare::lessThan(sourceModel(), left, right, m_columns);
    }

private:
    ProxyCompare::Columns m_columns;
};

QList<int> sourceOrder(const QAbstractProxyModel& proxy)
{
    QList<int> rows;
    for (int r = 0; r < proxy.rowCount(); ++r)
        rows << proxy.mapToSource(proxy.index(r, 0)).row();
    return rows;
}

// Text, decimal, hexadecimal, user role 1, user role 2; few values, many ties.
const ProxyCompare::Columns kColumns{{1}, {2}, {3}, {4}};
const QStringList kTexts{"b 10", "B 9", "a", "a ", "c", "", "Ä", "b 9"};
const QStringList kDecimals{"3", "-1", "x", "12", "03"};
const QStringList kHex{"A", "9", "ff", "0", "N.A."};

void fillRow(QStandardItemModel& model, int row, std::mt19937& rng)
{
    const auto pick = [&](const QStringList& from) { return from[int(rng() % unsigned(from.size()))]; };
    model.setData(model.index(row, 0), pick(kTexts));
    model.setData(model.index(row, 1), pick(kTexts));
    model.setData(model.index(row, 2), pick(kDecimals));
    model.setData(model.index(row, 3), pick(kHex));
    model.setData(model.index(row, 4), int(rng() % 3) - 1, Qt::UserRole + 1);
    model.setData(model.index(row, 5), int(rng() % 2), Qt::UserRole + 2);
}

// A long scripted run over a plain model: sorts of every mode and order,
// filters, inserts, removals, cell changes, the source's own sort (a layout
// change) and resets, each followed by a comparison of the two orders and of
// where a persistent index of each proxy points.
TEST(ProxyOrder, FollowsTheBaseClassSortThroughEveryChange)
{
    std::mt19937 rng(106);
    QStandardItemModel source(0, 6);
    const auto addRows = [&](int at, int count) {
        source.insertRows(at, count);
        for (int r = at; r < at + count; ++r)
            fillRow(source, r, rng);
    };
    addRows(0, 40);

    ProxyCompare proxy(kColumns, nullptr);
    ReferenceProxy reference(kColumns);
    for (QSortFilterProxyModel* p : {static_cast<QSortFilterProxyModel*>(&proxy),
                                     static_cast<QSortFilterProxyModel*>(&reference)}) {
        p->setDynamicSortFilter(true);
        p->setSourceModel(&source);
        p->setFilterKeyColumn(-1);
        p->setFilterCaseSensitivity(Qt::CaseInsensitive);
    }
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QPersistentModelIndex held = proxy.index(5, 2);
    QPersistentModelIndex heldReference = reference.index(5, 2);

    const QStringList filters{"", "b", "1", "a", ""};
    for (int step = 0; step < 400; ++step) {
        const unsigned op = rng() % 10;
        QString what;
        if (op <= 2) {
            const int column = int(rng() % 7) - 1;  // -1 and one past the columns too
            const auto order = rng() % 2 ? Qt::AscendingOrder : Qt::DescendingOrder;
            what = QStringLiteral("sort %1 %2").arg(column).arg(int(order));
            proxy.sort(column, order);
            reference.sort(column, order);
        } else if (op == 3) {
            const QString f = filters[int(rng() % unsigned(filters.size()))];
            what = QStringLiteral("filter '%1'").arg(f);
            proxy.setFilterFixedString(f);
            reference.setFilterFixedString(f);
        } else if (op == 4) {
            const int at = int(rng() % unsigned(source.rowCount() + 1));
            const int count = 1 + int(rng() % 4);
            what = QStringLiteral("insert %1 at %2").arg(count).arg(at);
            addRows(at, count);
        } else if (op == 5 && source.rowCount() > 4) {
            const int at = int(rng() % unsigned(source.rowCount() - 3));
            const int count = 1 + int(rng() % 3);
            what = QStringLiteral("remove %1 at %2").arg(count).arg(at);
            source.removeRows(at, count);
        } else if (op <= 7 && source.rowCount() > 0) {
            const int row = int(rng() % unsigned(source.rowCount()));
            what = QStringLiteral("change row %1").arg(row);
            fillRow(source, row, rng);
        } else if (op == 8) {
            const int column = int(rng() % 6);
            what = QStringLiteral("source sort %1").arg(column);
            source.sort(column, rng() % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
        } else if (rng() % 4 == 0) {
            what = QStringLiteral("reset");
            source.clear();
            source.setColumnCount(6);
            addRows(0, 30 + int(rng() % 20));
        } else {
            continue;
        }
        ASSERT_EQ(sourceOrder(proxy), sourceOrder(reference)) << "step " << step << ": " << qPrintable(what);
        ASSERT_EQ(proxy.sortColumn(), reference.sortColumn());
        ASSERT_EQ(proxy.sortOrder(), reference.sortOrder());
        ASSERT_EQ(proxy.mapToSource(held), reference.mapToSource(heldReference)) << "step " << step;
        if (!held.isValid() && proxy.rowCount() > 0) {
            held = proxy.index(proxy.rowCount() / 2, 1);
            heldReference = reference.index(reference.rowCount() / 2, 1);
        }
    }
}

// The fixtures table over the real map model: the keys read from the
// records' fields order the rows as the cells did, in every sorted column
// and both orders, with ties, a filter, and after adds, deletions and an
// announced change.
class ProxyOrderOnFixtures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m = std::make_unique<RVModel>();
        m->purge();
        reference = std::make_unique<ReferenceProxy>(ProxyCompare::Columns{{6, 7, 14, 15}, {2}, {0}, {8}});
        reference->setDynamicSortFilter(true);
        reference->setSourceModel(m->m_pmuContainerModel);
        for (QSortFilterProxyModel* p : {m->m_pmuProxyModel, static_cast<QSortFilterProxyModel*>(reference.get())}) {
            p->setFilterKeyColumn(-1);
            p->setFilterCaseSensitivity(Qt::CaseInsensitive);
        }
    }
    void TearDown() override
    {
        reference.reset();
        m.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    PMU* fixture(int i, const QUuid& zone)
    {
        // Names, serial numbers and places that repeat.
        auto* p = new TestPMU(0x10u + quint64(i % 7), QStringLiteral("Fixture %1").arg(i % 5));
        p->setX(16.0 * (i % 3) + 0.25);
        p->setY(-8.0 * (i % 4));
        EXPECT_TRUE(m->addPMU(p, zone, true));
        return p;
    }
    void expectSameOrder(const char* what)
    {
        for (int column : {0, 1, 2, 3, 8, 14, 15, -1}) {
            for (auto order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                m->m_pmuProxyModel->sort(column, order);
                reference->sort(column, order);
                ASSERT_EQ(sourceOrder(*m->m_pmuProxyModel), sourceOrder(*reference))
                    << what << ", column " << column << " order " << int(order);
            }
        }
    }

    CanvasServices services;
    KXServicesScope servicesScope{services};
    std::unique_ptr<RVModel> m;
    std::unique_ptr<ReferenceProxy> reference;
};

TEST_F(ProxyOrderOnFixtures, SortsAsTheCellsRead)
{
    QList<QUuid> zones;
    for (int z = 0; z < 3; ++z) {
        zones << QUuid();
        m->createRVZone(zones.back());
        m->getRVZonebyUUID(zones.back())->m_name = QStringLiteral("Zone %1").arg(3 - z);
    }
    QList<PMU*> all;
    for (int i = 0; i < 30; ++i)
        all << fixture(i, zones[i % 3]);
    expectSameOrder("filled");

    for (auto* p : {m->m_pmuProxyModel, static_cast<QSortFilterProxyModel*>(reference.get())})
        p->setFilterFixedString(QStringLiteral("fixture 3"));
    ASSERT_GT(m->m_pmuProxyModel->rowCount(), 0);
    expectSameOrder("filtered");
    for (auto* p : {m->m_pmuProxyModel, static_cast<QSortFilterProxyModel*>(reference.get())})
        p->setFilterFixedString(QString());

    m->deletePMU(all[4]->m_uuid);
    m->deletePMU(all[17]->m_uuid);
    fixture(40, zones[1]);
    expectSameOrder("after adds and deletions");

    // A moved fixture announces its row; the sorted X column places it anew.
    m->m_pmuProxyModel->sort(14, Qt::DescendingOrder);
    reference->sort(14, Qt::DescendingOrder);
    all[9]->setX(500);
    emit all[9]->signalXYPositionChanged(all[9]->m_uuid);
    EXPECT_EQ(sourceOrder(*m->m_pmuProxyModel), sourceOrder(*reference));
    EXPECT_EQ(m->m_pmuProxyModel->data(m->m_pmuProxyModel->index(0, 1)).toString(), all[9]->m_mapName);
}

// A table of thousands of names has them collated together, on several
// threads where the machine has them: the order is still the one of the
// cells read two by two, over names with digits, case, accents, blanks and
// empty ones, most of them equal to others (ties keep their order); and
// again once every name has changed.
TEST_F(ProxyOrderOnFixtures, ManyNamesSortAsTheCellsRead)
{
    const QStringList names{"F10", "f9", "F 9", "F9", " F9", "F\t9", "f10", "Ä", "a", "A", "ä", "é", "e", "E",
                            "", "Zone 0010", "Zone 10", "x123456789012", "b2c3", "B2C3"};
    QUuid zone;
    m->createRVZone(zone);
    QList<PMU*> all;
    m->m_bulkUpdate = true;
    for (int i = 0; i < 4500; ++i) {
        all << new TestPMU(0x10u + quint64(i), names[(i * 7) % names.size()]);
        ASSERT_TRUE(m->addPMU(all.back(), zone, true));
    }
    m->m_bulkUpdate = false;
    const auto announce = [&] {
        m->m_pmuContainerModel->beginUpdateRVModel();
        m->m_pmuContainerModel->endUpdateRVModel();
    };
    const auto expectSameOrder = [&](const char* what) {
        for (auto order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            m->m_pmuProxyModel->sort(1, order);
            reference->sort(1, order);
            ASSERT_EQ(sourceOrder(*m->m_pmuProxyModel), sourceOrder(*reference)) << what << ", order " << int(order);
        }
    };
    announce();
    expectSameOrder("filled");
    for (int i = 0; i < all.size(); ++i)
        all[i]->m_mapName = names[(i * 11 + 3) % names.size()] + QString::number(i % 4);
    announce();
    expectSameOrder("every name changed");
}

// A table of thousands of rows has its keys read from the records in parts,
// on several threads where the machine has them: numbers, zone names and
// rule delays still order the rows as the cells do, also for fixtures whose
// zone is gone and zones that share a number (the first one counts).
TEST_F(ProxyOrderOnFixtures, ManyRowsReadInPartsSortAsTheCellsRead)
{
    QList<QUuid> zones;
    for (int z = 0; z < 5; ++z) {
        zones << QUuid();
        m->createRVZone(zones.back());
        m->getRVZonebyUUID(zones.back())->m_name = QStringLiteral("Zone %1").arg(z % 3);
        m->getRVRulebyUUID(m->getRVZonebyUUID(zones.back())->m_ruleUuid)->m_delay = quint32(60 * (z % 4));
    }
    m->getRVZonebyUUID(zones[4])->m_zoneId = m->getRVZonebyUUID(zones[1])->m_zoneId;
    m->m_bulkUpdate = true;
    for (int i = 0; i < 4700; ++i) {
        auto* p = new TestPMU(0x10u + quint64((i * 37) % 611), QStringLiteral("F%1").arg(i % 13));
        p->setX(16.0 * ((i * 7) % 29) + 0.25);
        p->setY(-8.0 * (i % 17));
        ASSERT_TRUE(m->addPMU(p, zones[(i / 40) % zones.size()], true));
        if (i % 301 == 0)
            p->m_zoneId = 0x6FFF;
    }
    m->m_bulkUpdate = false;
    m->m_pmuContainerModel->beginUpdateRVModel();
    m->m_pmuContainerModel->endUpdateRVModel();
    for (int column : {2, 3, 8, 14, 15}) {
        for (auto order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            m->m_pmuProxyModel->sort(column, order);
            reference->sort(column, order);
            ASSERT_EQ(sourceOrder(*m->m_pmuProxyModel), sourceOrder(*reference))
                << "column " << column << " order " << int(order);
        }
    }
}

// A selection, and the current index, stay on their records across sorts.
TEST_F(ProxyOrderOnFixtures, SelectionSurvivesASort)
{
    QUuid zone;
    m->createRVZone(zone);
    for (int i = 0; i < 12; ++i)
        fixture(i, zone);
    QSortFilterProxyModel* proxy = m->m_pmuProxyModel;
    QItemSelectionModel selection(proxy);
    const auto rowsOf = [&](const QList<int>& sourceRows) {
        QItemSelection s;
        for (int row : sourceRows) {
            const QModelIndex at = proxy->mapFromSource(m->m_pmuContainerModel->index(row, 0));
            s.select(at, at.siblingAtColumn(proxy->columnCount() - 1));
        }
        return s;
    };
    selection.select(rowsOf({2, 5, 11}), QItemSelectionModel::ClearAndSelect);
    selection.setCurrentIndex(proxy->mapFromSource(m->m_pmuContainerModel->index(5, 1)), QItemSelectionModel::NoUpdate);
    const auto selectedSources = [&] {
        QList<int> rows;
        for (const QModelIndex& i : selection.selectedRows())
            rows << proxy->mapToSource(i).row();
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    for (int column : {1, 2, 14, 0}) {
        for (auto order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
            proxy->sort(column, order);
            EXPECT_EQ(selectedSources(), (QList<int>{2, 5, 11})) << column;
            EXPECT_EQ(proxy->mapToSource(selection.currentIndex()).row(), 5) << column;
            EXPECT_EQ(selection.currentIndex().column(), 1);
        }
    }
}

}  // namespace
