// Builds site maps of 1,000, 10,000 and 100,000 fixtures with zones and groups,
// saves them to a file and opens them again; prints the times and the peak
// memory of the open beside two references on the same file: xmllint --noout
// and a plain QDomDocument::setContent, with the ratios (open against both).
// Usage: map_scale_bench [fixture counts...]

#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

#include "canvasservices.h"
#include "group.h"
#include "kxdebug.h"
#include "rvmodel.h"
#include "rvrule.h"
#include "rvzone.h"
#include "testpmu.h"

namespace {

// Measures how building, saving and opening a map scale with its number of fixtures. For each
// count main fills a model, saves it, destroys it and opens the file into a fresh model, then
// times two XML parsers on that same file as references. The memory peak is reset just before the
// open and read right after it, so the order of these steps decides what the figure covers. A
// second part opens crafted files of doubling size and prints time and status for each.
constexpr int kFixturesPerZone = 50;
constexpr int kZonesPerGroup = 4;

// Peak for the whole life of the process, which never goes down; Linux gives it in KiB.
long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// The peak resident size since the last resetPeak(), in KiB.
long highWaterKiB()
{
    // VmHWM is the kernel's resident high-water mark, which resetPeak can lower. The label is six
    // characters long, and stol skips the blanks after it and stops before the unit. If the line
    // is not found, the lifetime peak is returned instead.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return peakKiB();
}

// Hands freed memory back first, so the peak is that of what follows.
void resetPeak()
{
    // Writing 5 to clear_refs sets the high-water mark to the current resident size, not to zero.
    // Later readings therefore include what the process already holds, and trimming the heap first
    // keeps that base small.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The file is read before the timer starts, so only parsing counts. A failure gives -1, which main
// prints as it stands.
double domParseSeconds(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    QElapsedTimer t;
    QDomDocument doc;
    t.start();
    if (!doc.setContent(bytes))
        return -1;
    return t.nsecsElapsed() / 1e9;
}

// Unlike the DOM figure, this includes starting the process and reading the file. The huge option
// lifts the parser's built-in size limits, and the wait ends after ten minutes. Failure gives -1.
double xmllintSeconds(const QString& path)
{
    QProcess lint;
    QElapsedTimer t;
    t.start();
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--huge"), path});
    if (!lint.waitForFinished(600000) || lint.exitCode() != 0)
        return -1;
    return t.nsecsElapsed() / 1e9;
}

// Fills an empty model. Groups, the rule and zones come first because each fixture is added by the
// uuid of a zone that must already exist. The bulk flag stays set during the whole fill and is
// cleared at the end.
void build(RVModel& model, int fixtures)
{
    model.m_bulkUpdate = true;
    // Both counts round up so that a partly filled zone or group still exists: 1010 fixtures need
    // 21 zones and 6 groups.
    const int zones = (fixtures + kFixturesPerZone - 1) / kFixturesPerZone;
    for (int g = 0; g < (zones + kZonesPerGroup - 1) / kZonesPerGroup; ++g) {
        auto* group = new Group();
        group->m_id = quint16(g + 1);
        group->m_name = QStringLiteral("Group %1").arg(g + 1);
        model.m_groups.append(group);
    }
    auto* rule = new RVRule();
    model.m_rules.append(rule);
    for (int z = 0; z < zones; ++z) {
        auto* zone = new RVZone();
        zone->m_zoneId = quint16(z + 1);
        zone->m_name = QStringLiteral("Zone %1").arg(z + 1);
        zone->m_ruleUuid = rule->m_uuid;
        model.m_zones.append(zone);
    }
    for (int i = 0; i < fixtures; ++i) {
        // The index added to the base gives every fixture its own identifier.
        auto* pmu = new TestPMU(0x0A000000u + quint64(i), QStringLiteral("Fixture %1").arg(i + 1));
        pmu->m_EEname = pmu->m_mapName;
        // A group spans 200 fixtures, the same split as four zones of 50. Fixture 250 lands in
        // group 2 and in the zone at index 5, whose id is 6.
        pmu->m_groupId = quint16(i / (kFixturesPerZone * kZonesPerGroup) + 1);
        pmu->m_networkId = QStringLiteral("A01");
        pmu->m_EEminDim = 0x6C00;
        pmu->m_EEprodCode = 0x00030107;
        pmu->m_EEfwRevDate = 0x0201190A0C15ull;
        pmu->m_numLightBars = 2;
        // Lays fixtures out in rows of 100, ten units apart: fixture 250 sits at x 500, y 20.
        pmu->setX(10.0 * (i % 100));
        pmu->setY(10.0 * (i / 100));
        model.addPMU(pmu, model.m_zones[i / kFixturesPerZone]->m_uuid, true);
    }
    model.m_bulkUpdate = false;
}

bool save(RVModel& model, const QString& path)
{
    const RVSaveStatus status = model.save(path);
    if (status != RVSaveStatus::Success)
        std::fprintf(stderr, "save: status %d\n", int(status));
    return status == RVSaveStatus::Success;
}

// Success becomes 0 whatever its enum value is, and other statuses keep their number for the
// printout.
int open(RVModel& model, const QString& path)
{
    const RVOpenStatus status = model.open(path, false);
    return status == RVOpenStatus::Success ? 0 : int(status);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first; no
    // display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_kxlibDebugLevel = 0;
    CanvasServices services;
    // Declared after services, so it is destroyed before the object it refers to.
    KXServicesScope servicesScope(services);

    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {1000, 10000, 100000};

    QTemporaryDir dir;
    std::printf("%9s %8s %8s %8s %8s %8s %8s %9s %9s %9s %10s %8s %9s %9s\n", "fixtures", "file MiB", "build s",
                "save s", "open s", "DOM s", "xmllint", "save/DOM", "open/DOM", "open/lint", "open MiB", "RSS/file",
                "save us/f", "open us/f");
    for (int n : counts) {
        const QString path = dir.filePath(QStringLiteral("map%1.map").arg(n));
        QElapsedTimer t;
        double buildS = 0, saveS = 0, openS = 0;
        {
            // This scope ends the built model before the open is measured, so its memory does not
            // count as live in that peak.
            RVModel model;
            t.start();
            build(model, n);
            buildS = t.nsecsElapsed() / 1e9;
            t.start();
            if (!save(model, path)) {
                std::fprintf(stderr, "save failed\n");
                return 1;
            }
            saveS = t.nsecsElapsed() / 1e9;
        }
        int failed = 0;
        qsizetype loaded = 0;
        long openPeak = 0;
        {
            RVModel model;
            resetPeak();
            t.start();
            failed = open(model, path);
            openS = t.nsecsElapsed() / 1e9;
            // Read before the DOM parse below, which could raise the mark further.
            openPeak = highWaterKiB();
            loaded = model.m_pmus.size();
        }
        const double domS = domParseSeconds(path);
        const double lintS = xmllintSeconds(path);
        // The number of loaded fixtures is checked too, so an open that reports success but drops
        // some still fails the run.
        if (failed != 0 || loaded != n) {
            std::fprintf(stderr, "open of %d fixtures: %d failed, %lld loaded\n", n, failed,
                         static_cast<long long>(loaded));
            return 1;
        }
        const double fileMiB = QFile(path).size() / 1048576.0;
        // Times per fixture are in microseconds: 0.5 s for 10,000 fixtures prints as 50.0.
        std::printf("%9d %8.2f %8.3f %8.3f %8.3f %8.3f %8.3f %9.2f %9.2f %9.2f %10.1f %8.1f %9.1f %9.1f\n", n,
                    fileMiB, buildS, saveS, openS, domS, lintS, saveS / domS, openS / domS, openS / lintS,
                    openPeak / 1024.0, openPeak / 1024.0 / fileMiB, saveS * 1e6 / n, openS * 1e6 / n);
        std::fflush(stdout);
    }

    // Crafted files: deep nesting and many attributes on one element are
    // refused in time that grows with the size of the file.
    std::printf("\n%-12s %10s %10s %10s %8s\n", "hostile", "count", "file KiB", "open s", "status");
    // Each count is twice the one before, so linear work shows as roughly doubled times and
    // quadratic work as fourfold ones.
    for (const int count : {10000, 20000, 40000, 80000}) {
        QByteArray deep = "<KXML version=\"13\"><Foo>" + QByteArray("<a>").repeated(count) +
                          QByteArray("</a>").repeated(count) + "</Foo></KXML>";
        // Attribute names are numbered because XML does not allow the same name twice in one
        // element.
        QByteArray wide = "<KXML version=\"13\"><Foo";
        for (int i = 0; i < count; ++i)
            wide += " a" + QByteArray::number(i) + "=\"1\"";
        wide += "/></KXML>";
        for (const auto& [name, bytes] : {std::pair{"depth", deep}, std::pair{"attributes", wide}}) {
            const QString hostile = dir.filePath(QStringLiteral("hostile.map"));
            QFile f(hostile);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 1;
            f.write(bytes);
            // Closing flushes the buffered bytes, so the open below sees the complete file.
            f.close();
            RVModel model;
            QElapsedTimer t;
            t.start();
            // The status is only printed and does not affect the exit code; 0 would mean that the
            // file was accepted.
            const int status = open(model, hostile);
            std::printf("%-12s %10d %10lld %10.4f %8d\n", name, count, static_cast<long long>(bytes.size() / 1024),
                        t.nsecsElapsed() / 1e9, status);
        }
    }
    return 0;
}
