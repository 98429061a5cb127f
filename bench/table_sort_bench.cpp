// The fixtures table with 10,000 rows: a model reset and a sort of the proxy
// by a text, a hexadecimal and a number column. Each sort is timed from the
// table's order, reading the keys included, and set beside a plain std::sort
// of the same keys made before the clock starts (the reference), and beside
// a bare QSortFilterProxyModel over the same table sorting by those keys.
// The proxy keeps the collation keys of unchanged texts between sorts, so
// the first round and the best of five are both shown.
// Usage: table_sort_bench [fixtures]
// TABLE_SORT_LOCALE=de_DE (for one) sorts under that locale, set as the
// default before anything collates; unset, under the locale of the process.

#include <QApplication>
#include <QCollator>
#include <QElapsedTimer>
#include <QLocale>
#include <QSortFilterProxyModel>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "canvasservices.h"
#include "kxdebug.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "tabletext.h"
#include "testpmu.h"

namespace {

double seconds(QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

constexpr int kRounds = 5;

// A bare proxy over the same table whose comparison reads the same
// precomputed keys by source row: the base class's own sort.
template <typename Key, typename Less>
class FloorProxy : public QSortFilterProxyModel
{
public:
    FloorProxy(const std::vector<Key>& keys, Less less) : m_keys(keys), m_less(less) {}

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        return m_less(m_keys[size_t(left.row())], m_keys[size_t(right.row())]);
    }

private:
    const std::vector<Key>& m_keys;
    Less m_less;
};

// The first and the best of the rounds of a sort of the proxy by the
// column, from source order.
struct Rounds
{
    double first = 0;
    double best = 1e99;
};
Rounds sortRounds(QSortFilterProxyModel& proxy, int column)
{
    Rounds r;
    QElapsedTimer t;
    for (int round = 0; round < kRounds; ++round) {
        proxy.sort(-1);
        t.start();
        proxy.sort(column, Qt::AscendingOrder);
        const double s = seconds(t);
        if (round == 0)
            r.first = s;
        r.best = std::min(r.best, s);
    }
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_kxlibDebugLevel = 0;
    const QString localeName = qEnvironmentVariable("TABLE_SORT_LOCALE");
    if (!localeName.isEmpty())
        QLocale::setDefault(QLocale(localeName));
    CanvasServices services;
    KXServicesScope servicesScope(services);
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;

    RVModel model;
    model.purge();
    QUuid zone;
    for (int i = 0; i < n; ++i) {
        if (i % 50 == 0) {
            model.createRVZone(zone);
            model.getRVZonebyUUID(zone)->m_name = QStringLiteral("Zone %1").arg(i / 50 + 1);
        }
        // Names and serial numbers in an order unlike the list's.
        const int k = int((quint64(i) * 7919u) % quint64(n));
        auto* p = new TestPMU(0x0A000000u + quint64(k), QStringLiteral("Fixture %1").arg(k));
        p->setX(16.0 * (k % 97));
        p->setY(16.0 * (k / 97));
        model.addPMU(p, zone, true);
    }
    RVContainerModel* table = model.m_pmuContainerModel;
    QSortFilterProxyModel* proxy = model.m_pmuProxyModel;

    QElapsedTimer t;
    t.start();
    table->beginUpdateRVModel();
    table->endUpdateRVModel();
    const double reset = seconds(t);
    if (!localeName.isEmpty())
        std::printf("locale %s (collation %s)\n", qPrintable(localeName), qPrintable(QCollator().locale().name()));
    std::printf("fixtures %d\n%-14s %9.4f s\n", n, "model reset", reset);
    std::printf("%-14s %9s %9s %12s %7s %7s %10s %7s\n", "sort by", "first s", "best s", "std::sort s", "first/", "best/",
                "qsfpm s", "/qsfpm");

    // The reference sorts the keys the sort rules define, each made once
    // before the clock starts: the collation key of the sort-safe name, the
    // serial number, the number the X text reads as. The bare proxy sorts
    // by the same keys.
    QCollator collator;
    struct Column
    {
        const char* name;
        int column;
    };
    for (const Column c : {Column{"Name (text)", 1}, Column{"SN (hex)", 2}, Column{"X (number)", 14}}) {
        const Rounds sorted = sortRounds(*proxy, c.column);
        double plain = 1e99, floor = 1e99;
        if (c.column == 1) {
            std::vector<QCollatorSortKey> keys;
            keys.reserve(size_t(n));
            for (const PMU* p : std::as_const(model.m_pmus))
                keys.push_back(collator.sortKey(makeStringSortSafe(p->m_mapName)));
            const auto less = [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; };
            FloorProxy bare(keys, less);
            bare.setSourceModel(table);
            floor = sortRounds(bare, c.column).best;
            for (int round = 0; round < kRounds; ++round) {
                std::vector<QCollatorSortKey> copy = keys;
                t.start();
                std::sort(copy.begin(), copy.end(), less);
                plain = std::min(plain, seconds(t));
            }
        } else {
            std::vector<quint64> keys;
            keys.reserve(size_t(n));
            for (const PMU* p : std::as_const(model.m_pmus))
                keys.push_back(c.column == 2 ? p->m_EEsn : quint64(qint64(p->x())));
            FloorProxy bare(keys, std::less<quint64>());
            bare.setSourceModel(table);
            floor = sortRounds(bare, c.column).best;
            for (int round = 0; round < kRounds; ++round) {
                std::vector<quint64> copy = keys;
                t.start();
                std::sort(copy.begin(), copy.end());
                plain = std::min(plain, seconds(t));
            }
        }
        std::printf("%-14s %9.5f %9.5f %12.5f %7.2f %7.2f %10.5f %7.2f  (target first/ <= 2)\n", c.name,
                    sorted.first, sorted.best, plain, sorted.first / plain, sorted.best / plain, floor,
                    sorted.best / floor);
    }
    return 0;
}
