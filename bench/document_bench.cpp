// 100 fixtures added one by one, as the adding dialogs add them (the model's
// addition, then the dialog's map-changed report), to an open map of 10,000
// fixtures, autosave included, five rounds; next to one save of that map.
// The window waits for the adds and the turn that takes the autosave copy;
// the copy's writing to disk, on a thread of its own, is shown beside it.
// Usage: document_bench [fixtures] [added]

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "appservices.h"
#include "kxdebug.h"
#include "kxservices.h"
#include "mainwindow.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvzone.h"

namespace {

bool writeMap(const QString& path, int fixtures)
{
    RVModel m;
    m.purge();
    QUuid zone;
    for (int i = 0; i < fixtures; ++i) {
        if (i % 50 == 0)
            m.createRVZone(zone);
        auto* p = new PMU_Remote();
        p->m_EEsn = 0x0A000000u + quint64(i);
        p->m_mapName = QStringLiteral("Fixture %1").arg(i + 1);
        p->m_networkId = QStringLiteral("A01");
        p->setX(48 + 32 * (i % 100));
        p->setY(48 + 32 * (i / 100));
        m.addPMU(p, zone, true);
    }
    return m.save(path) == RVSaveStatus::Success;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantora Software"));
    QCoreApplication::setApplicationName(QStringLiteral("FieldwrightBench"));
    g_kxlibDebugLevel = 0;
    KXServicesScope services(appServices());
    const int fixtures = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int added = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100;
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

    const QString map = home.filePath(QStringLiteral("bench.map"));
    if (!writeMap(map, fixtures)) {
        std::fprintf(stderr, "could not write the map\n");
        return 1;
    }
    MainWindow window;
    window.loadFile(map, false);
    RVModel* model = RVModel::Instance();
    if (model->m_pmus.size() != fixtures) {
        std::fprintf(stderr, "open failed\n");
        return 1;
    }

    QElapsedTimer t;
    t.start();
    if (model->save(home.filePath(QStringLiteral("once.map"))) != RVSaveStatus::Success)
        return 1;
    const double save = t.nsecsElapsed() / 1e9;

    // Five rounds of adds, each ended by the turn of the event loop that
    // writes the autosave copy and recounts; the worst round counts.
    const QUuid zone = model->m_zones.first()->m_uuid;
    const QString copy = MainWindow::generateAutoSaveFileName(map);
    constexpr int kRounds = 5;
    double worst = 0, worstLoop = 0, worstTurn = 0, worstLanded = 0;
    std::printf("map of %d fixtures, %d added per round\n", fixtures, added);
    for (int round = 0; round < kRounds; ++round) {
        QFile::remove(copy);
        t.restart();
        for (int i = 0; i < added; ++i) {
            auto* p = new PMU_Remote();
            p->m_EEsn = 0x0B000000u + quint64(round * added + i);
            p->m_mapName = QStringLiteral("Added %1").arg(round * added + i + 1);
            p->m_networkId = QStringLiteral("A01");
            if (!model->addPMU(p, zone, true))
                return 1;
            window.slotMapChanged();
        }
        const double loop = t.nsecsElapsed() / 1e9;
        QCoreApplication::processEvents();
        const double adds = t.nsecsElapsed() / 1e9;
        window.flushAutoSave();
        const double landed = t.nsecsElapsed() / 1e9;
        if (!QFile::exists(copy)) {
            std::fprintf(stderr, "no autosave copy was written\n");
            return 1;
        }
        std::printf("round %d: %8.3f s (adds %.3f s, then autosave and recount %.3f s; copy on disk after %.3f s)\n",
                    round + 1, adds, loop, adds - loop, landed);
        worst = std::max(worst, adds);
        worstLoop = std::max(worstLoop, loop);
        worstTurn = std::max(worstTurn, adds - loop);
        worstLanded = std::max(worstLanded, landed);
    }
    std::printf("%-44s %8.3f s\n", "one save of the map (reference)", save);
    std::printf("%-44s %8.3f s (target <= 0.2 s)\n", "worst round of adds with autosave", worst);
    std::printf("%-44s %8.3f s\n", "worst adds alone", worstLoop);
    std::printf("%-44s %8.3f s\n", "worst autosave and recount", worstTurn);
    std::printf("%-44s %8.3f s\n", "worst until the copy is on disk", worstLanded);
    std::printf("%-44s %8.2f x\n", "ratio worst round / one save", worst / save);
    return 0;
}
