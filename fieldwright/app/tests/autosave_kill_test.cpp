/*
 * Starts helper processes in batches, one per map, kills each one once its output announces a
 * chosen write, then parses the autosave copy left on disk. The maps are written once and reused
 * by every round, while the copies are deleted before each start, so a copy that is checked comes
 * from that round's helper.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDomDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <memory>
#include <vector>

#include "appservices.h"
#include "canonicalxml.h"
#include "kxservices.h"
#include "mainwindow.h"
#include "mapfiles.h"
#include "rvzone.h"
#include "testhome.h"

// Processes killed with SIGKILL at random moments while they autosave a
// large map: the copy is always a whole map, the old one or the new one.
TEST(AutosaveKill, CopyIsAlwaysACompleteMap)
{
    KXServicesScope servicesScope(appServices());
    const QString dir = QString::fromStdString(fwtest::freshDir("kill").string());
    constexpr int kFixtures = 400;
    constexpr int kRuns = 20;
    constexpr int kAtOnce = 5;
    // The fixed seed repeats the same choices of write on each run; where in the write the kill
    // lands still depends on timing.
    QRandomGenerator random(20261217);
    QStringList maps;
    for (int i = 0; i < kAtOnce; ++i) {
        const QString sub = dir + QStringLiteral("/%1").arg(i);
        QDir().mkpath(sub);
        maps << sub + QStringLiteral("/large.map");
        ASSERT_TRUE(fwtest::writeMap(maps.last(), kFixtures));
    }
    for (int round = 0; round < kRuns / kAtOnce; ++round) {
        // Held by pointer because a QProcess can be neither copied nor moved.
        std::vector<std::unique_ptr<QProcess>> helpers;
        for (const QString& map : std::as_const(maps)) {
            QFile::remove(MainWindow::generateAutoSaveFileName(map));
            helpers.push_back(std::make_unique<QProcess>());
            helpers.back()->start(QStringLiteral(FW_BINARY_DIR "/fieldwright/app/autosave_kill_helper"), {map});
        }
        for (int i = 0; i < kAtOnce; ++i) {
            QProcess& helper = *helpers[size_t(i)];
            ASSERT_TRUE(helper.waitForStarted(10000));
            // Killed once it reports the start of a write chosen at random;
            // the first write makes the copy that later ones replace.
            const int at = 2 + int(random.bounded(2));
            // The newline ends the number, so "writing 2" cannot match the start of "writing 20".
            const QByteArray mark = "writing " + QByteArray::number(at) + '\n';
            QByteArray out;
            // Output is gathered across reads since the mark may arrive split; a helper that exits
            // early or stays silent for 60 seconds ends the loop.
            while (!out.contains(mark) && helper.waitForReadyRead(60000))
                out += helper.readAllStandardOutput();
            ASSERT_TRUE(out.contains(mark)) << out.constData() << helper.readAllStandardError().right(2000).constData();
            helper.kill();
            ASSERT_TRUE(helper.waitForFinished(10000));

            const QString copy = MainWindow::generateAutoSaveFileName(maps[i]);
            QDomDocument doc;
            // A copy cut off partway has unclosed elements and fails to parse.
            ASSERT_TRUE(doc.setContent(fwtest::readAll(copy))) << "round " << round << " map " << i;
            const QDomNodeList fixtures = doc.elementsByTagName(QStringLiteral("PMU"));
            ASSERT_EQ(fixtures.size(), kFixtures) << "round " << round << " map " << i;
            const QString first = fixtures.at(0).toElement().attribute(QStringLiteral("map_name"));
            // Either name passes, as the kill may fall before or after the copy is replaced.
            EXPECT_TRUE(first == QLatin1String("Odd") || first == QLatin1String("Even")) << qPrintable(first);
        }
    }
}
