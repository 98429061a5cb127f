// The fixtures table with 10,000 rows: a model reset and a sort of the proxy
// by a text, a hexadecimal and a number column, each next to a plain
// std::sort of the same keys, made before the clock starts. Best of five.
// Usage: table_sort_bench [fixtures]

#include <QApplication>
#include <QCollator>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <algorithm>
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_kxlibDebugLevel = 0;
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
    std::printf("fixtures %d\n%-24s %9.4f s\n", n, "model reset", reset);
    std::printf("%-24s %9s %12s %7s\n", "sort by", "proxy s", "std::sort s", "ratio");

    // The reference sorts the keys the sort rules define, each made once
    // before the clock starts: the collation key of the sort-safe name, the
    // serial number, the number the X text reads as.
    QCollator collator;
    struct Column
    {
        const char* name;
        int column;
    };
    for (const Column c : {Column{"Name (text)", 1}, Column{"SN (hex)", 2}, Column{"X (number)", 14}}) {
        double sorted = 1e99, plain = 1e99;
        for (int round = 0; round < kRounds; ++round) {
            proxy->sort(-1);
            t.start();
            proxy->sort(c.column, Qt::AscendingOrder);
            sorted = std::min(sorted, seconds(t));

            if (c.column == 1) {
                std::vector<QCollatorSortKey> keys;
                keys.reserve(size_t(n));
                for (const PMU* p : std::as_const(model.m_pmus))
                    keys.push_back(collator.sortKey(makeStringSortSafe(p->m_mapName)));
                t.start();
                std::sort(keys.begin(), keys.end(),
                          [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; });
                plain = std::min(plain, seconds(t));
            } else {
                std::vector<quint64> keys;
                keys.reserve(size_t(n));
                for (const PMU* p : std::as_const(model.m_pmus))
                    keys.push_back(c.column == 2 ? p->m_EEsn : quint64(qint64(p->x())));
                t.start();
                std::sort(keys.begin(), keys.end());
                plain = std::min(plain, seconds(t));
            }
        }
        std::printf("%-24s %9.5f %12.5f %7.2f  (target <= 3)\n", c.name, sorted, plain, sorted / plain);
    }
    return 0;
}
