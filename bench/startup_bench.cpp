// Start of Fieldwright on a map of 10,000 fixtures: from process start to the
// first painted frame of the main window with the map loaded, next to the
// open of the same map alone (in this process, with the same record makers).
// Usage: startup_bench [fixtures] [runs]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "appservices.h"
#include "kxservices.h"
#include "kxdebug.h"
#include "pmu_remote.h"
#include "rvmodel.h"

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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds from the start of the program to its report of the first frame.
double startToFirstFrame(const QString& program, const QString& home, const QString& map)
{
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/Documents"));
    QDir().mkpath(home + QStringLiteral("/config/Vantora Software"));
    QFile conf(home + QStringLiteral("/config/Vantora Software/Fieldwright.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return -1;
    conf.write("[General]\nappMode=0\nfirstRun=4.0.9\neditor_name=Bench\nlogLevel=1\n");
    conf.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    if (!env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    double seconds = -1;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] {
        if (seconds < 0 && p.readAllStandardOutput().contains("Screenshot written to"))
            seconds = t.nsecsElapsed() / 1e9;
    });
    t.start();
    p.start(program, {QStringLiteral("--screenshot"), home + QStringLiteral("/shot.png"), map});
    if (!p.waitForFinished(300000))
        p.kill();
    p.waitForFinished();
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_kxlibDebugLevel = 0;
    KXServicesScope servicesScope(appServices());
    const int fixtures = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    const QString program = QStringLiteral(FW_FIELDWRIGHT_PROGRAM);

    QTemporaryDir dir;
    const QString map = dir.filePath(QStringLiteral("bench.map"));
    if (!writeMap(map, fixtures)) {
        std::fprintf(stderr, "could not write the map\n");
        return 1;
    }
    std::vector<double> opens, starts;
    for (int i = 0; i < runs; ++i) {
        {
            RVModel model;
            QElapsedTimer t;
            t.start();
            const RVOpenStatus status = model.open(map, false);
            opens.push_back(t.nsecsElapsed() / 1e9);
            if (status != RVOpenStatus::Success || model.m_pmus.size() != fixtures) {
                std::fprintf(stderr, "open failed: status %d\n", int(status));
                return 1;
            }
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const double s = startToFirstFrame(program, dir.filePath(QStringLiteral("home")), map);
        if (s < 0) {
            std::fprintf(stderr, "the program reported no first frame\n");
            return 1;
        }
        starts.push_back(s);
    }
    const double open = median(opens), start = median(starts);
    std::printf("fixtures %d, median of %d runs\n", fixtures, runs);
    std::printf("%-44s %8.3f s\n", "map open alone (reference)", open);
    std::printf("%-44s %8.3f s\n", "process start to first frame with the map", start);
    std::printf("%-44s %8.2f x (target <= 1.5)\n", "ratio", start / open);
    return 0;
}
