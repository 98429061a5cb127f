// Start of Fieldwright on a map of 10,000 fixtures: from process start to the
// first painted frame of the main window with the map loaded, next to the
// open of the same map alone. The open alone runs in a fresh process of its
// own (not the one that wrote the map), set up as the program sets itself up
// before a read: the same services (floor-plan items, record makers) and
// product data, the same log level.
// Usage: startup_bench [fixtures] [runs]
//        startup_bench --write-map FILE [fixtures]   (writes the map only)
//        startup_bench --open-alone FILE [fixtures]  (times one open, prints it)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "appservices.h"
#include "kxservices.h"
#include "kxdebug.h"
#include "kxlib.h"
#include "platformmap.h"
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

// The home of a run: a settings file as a returning user has it.
bool prepareHome(const QString& home)
{
    QDir(home).removeRecursively();
    QDir().mkpath(home + QStringLiteral("/Documents"));
    QDir().mkpath(home + QStringLiteral("/config/Vantora Software"));
    QFile conf(home + QStringLiteral("/config/Vantora Software/Fieldwright.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    conf.write("[General]\nappMode=0\nfirstRun=4.0.9\neditor_name=Bench\nlogLevel=1\n");
    return true;
}

QProcessEnvironment runEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    if (!env.contains(QStringLiteral("DISPLAY")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// In a fresh process: the open of the map alone, in seconds; -1 on failure.
double openAlone(const QString& bench, const QString& home, const QString& map, int fixtures)
{
    if (!prepareHome(home))
        return -1;
    QProcess p;
    p.setProcessEnvironment(runEnvironment(home));
    p.start(bench, {QStringLiteral("--open-alone"), map, QString::number(fixtures)});
    if (!p.waitForFinished(300000))
        p.kill();
    p.waitForFinished();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = QString::fromLatin1(p.readAllStandardOutput()).trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

// The child of openAlone: set up as the program is before its read, then one
// timed open.
int runOpenAlone(int argc, char** argv, const QString& map, int fixtures)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantora Software"));
    QCoreApplication::setApplicationName(QStringLiteral("Fieldwright"));
    g_kxlibDebugLevel = 1;
    // The product data files beside the program, as it finds them.
    platformmap_set_bundled_folder(QFileInfo(QStringLiteral(FW_FIELDWRIGHT_PROGRAM)).absolutePath()
                                   + QStringLiteral("/../Resources"));
    if (kxlib_init(0, false, &appServices()) != 0) {
        std::fprintf(stderr, "could not load the product data\n");
        return 1;
    }
    RVModel model;
    QElapsedTimer t;
    t.start();
    const RVOpenStatus status = model.open(map, false);
    const double seconds = t.nsecsElapsed() / 1e9;
    if (status != RVOpenStatus::Success || (fixtures > 0 && model.m_pmus.size() != fixtures)) {
        std::fprintf(stderr, "open failed: status %d\n", int(status));
        return 1;
    }
    std::printf("%.6f\n", seconds);
    return 0;
}

// Seconds from the start of the program to its report of the first frame.
double startToFirstFrame(const QString& program, const QString& home, const QString& map)
{
    if (!prepareHome(home))
        return -1;
    QProcess p;
    p.setProcessEnvironment(runEnvironment(home));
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
    if (argc >= 3 && qstrcmp(argv[1], "--open-alone") == 0)
        return runOpenAlone(argc, argv, QString::fromLocal8Bit(argv[2]),
                            argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 0);
    QApplication app(argc, argv);
    g_kxlibDebugLevel = 0;
    KXServicesScope servicesScope(appServices());
    if (argc >= 3 && qstrcmp(argv[1], "--write-map") == 0) {
        const int n = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 10000;
        return writeMap(QString::fromLocal8Bit(argv[2]), n) ? 0 : 1;
    }
    const int fixtures = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int runs = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 3;
    const QString program = QStringLiteral(FW_FIELDWRIGHT_PROGRAM);
    const QString bench = QCoreApplication::applicationFilePath();

    QTemporaryDir dir;
    const QString map = dir.filePath(QStringLiteral("bench.map"));
    const QString home = dir.filePath(QStringLiteral("home"));
    if (!writeMap(map, fixtures)) {
        std::fprintf(stderr, "could not write the map\n");
        return 1;
    }
    std::vector<double> opens, starts;
    for (int i = 0; i < runs; ++i) {
        const double o = openAlone(bench, home, map, fixtures);
        if (o < 0) {
            std::fprintf(stderr, "the open alone failed\n");
            return 1;
        }
        opens.push_back(o);
        const double s = startToFirstFrame(program, home, map);
        if (s < 0) {
            std::fprintf(stderr, "the program reported no first frame\n");
            return 1;
        }
        starts.push_back(s);
    }
    const double open = median(opens), start = median(starts);
    std::printf("fixtures %d, median of %d runs\n", fixtures, runs);
    std::printf("%-44s %8.3f s\n", "map open alone, fresh process (reference)", open);
    std::printf("%-44s %8.3f s\n", "process start to first frame with the map", start);
    std::printf("%-44s %8.2f x (target <= 1.2)\n", "ratio", start / open);
    return 0;
}
