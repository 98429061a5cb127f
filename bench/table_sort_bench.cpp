// The fixtures table with 10,000 rows: a model reset and a sort of the proxy
// by a text, a hexadecimal and a number column, each next to a plain
// std::sort of the same cell texts with the same comparison.
// Usage: table_sort_bench [fixtures]

#include <QApplication>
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

quint64 number(const QString& s, int base)
{
    bool ok = false;
    if (base == 10) {
        const qint64 v = s.toLongLong(&ok);
        return ok ? quint64(v) : 0;
    }
    const quint64 v = s.toULongLong(&ok, 16);
    return ok ? v : 0;
}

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

    struct Column
    {
        const char* name;
        int column;
        int base;  // 0: sort-safe text
    };
    for (const Column c : {Column{"Name (text)", 1, 0}, Column{"SN (hex)", 2, 16}, Column{"X (number)", 14, 10}}) {
        proxy->sort(-1);
        t.start();
        proxy->sort(c.column, Qt::AscendingOrder);
        const double sorted = seconds(t);

        std::vector<QString> keys;
        keys.reserve(size_t(n));
        for (int r = 0; r < n; ++r)
            keys.push_back(table->data(table->index(r, c.column)).toString());
        t.start();
        if (c.base == 0)
            std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
                return QString::localeAwareCompare(makeStringSortSafe(a), makeStringSortSafe(b)) < 0;
            });
        else
            std::sort(keys.begin(), keys.end(),
                      [&](const QString& a, const QString& b) { return number(a, c.base) < number(b, c.base); });
        const double plain = seconds(t);
        std::printf("%-24s %9.4f %12.4f %7.2f  (target <= 5)\n", c.name, sorted, plain, sorted / plain);
    }
    return 0;
}
