/*
 * Runs LogFolder on real files in a test folder and judges it by the names left there. The fixture
 * sets up a documents folder, the log folder under it and cleared settings; a test then seeds
 * logs, calls one LogFolder function and lists the result. Names carry a zero-padded time, so a
 * listing sorted by name runs from oldest to newest, and first() and last() rely on that.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <memory>

#include "logfolder.h"
#include "offsetclock.h"
#include "testhome.h"
#include "workerkit.h"

namespace {

// A failed ASSERT leaves only this helper, so the calling test goes on without the file.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x\n");
}

QStringList logsIn(const QString& dir)
{
    // The old Fieldwright_log.txt fits this pattern too, while notes.txt does not.
    return QDir(dir).entryList({QStringLiteral("Fieldwright_*")}, QDir::Files, QDir::Name);
}

class LogFolderTest : public ::testing::Test
{
protected:
    // Some tests call this again for each case in a loop, so it must stay repeatable.
    void SetUp() override
    {
        docs = QString::fromStdString(fwtest::freshDir("docs").string());
        logDir = LogFolder::path(docs);
        QDir().mkpath(logDir);
        QSettings().clear();
    }
    void seedLogs(int n)
    {
        // With i = 0 the name is Fieldwright_2020.01.01-08.00.00.txt, the oldest; the early year
        // keeps seeded logs ahead of one opened at the present time.
        const QDateTime base(QDate(2020, 1, 1), QTime(8, 0, 0));
        for (int i = 0; i < n; ++i)
            touch(logDir + QLatin1Char('/') + LogFolder::fileName(base.addSecs(i)));
    }
    QString docs;
    QString logDir;
};

}  // namespace

TEST_F(LogFolderTest, NameOfStartTime)
{
    EXPECT_EQ(LogFolder::fileName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
              QStringLiteral("Fieldwright_2026.03.04-05.06.07.txt"));
    EXPECT_EQ(LogFolder::path(QStringLiteral("/h/Documents")), QStringLiteral("/h/Documents/Fieldwright Logs"));
}

// One file goes per start, the smallest name, however many are over the limit;
// other files neither count nor go; the limit is stored when absent.
TEST_F(LogFolderTest, RotationDeletesOnlyTheOldestLog)
{
    struct Case
    {
        int present;
        int maxLogs;  // 0: absent
        int left;
    };
    // With no stored limit 20 applies: 20 logs reach it and leave 19, 25 still lose just one, and
    // 19 stay. A stored 5 acts the same way on 5 and 4.
    for (const Case c : {Case{20, 0, 19}, Case{25, 0, 24}, Case{19, 0, 19}, Case{5, 5, 4}, Case{4, 5, 4}}) {
        SetUp();
        seedLogs(c.present);
        touch(logDir + QStringLiteral("/notes.txt"));
        QSettings settings;
        if (c.maxLogs)
            settings.setValue(QStringLiteral("maxLogs"), c.maxLogs);
        // Read before rotating, since this file may be gone afterwards.
        const QString oldest = logsIn(logDir).first();
        LogFolder::rotate(logDir, settings);
        const QStringList left = logsIn(logDir);
        EXPECT_EQ(left.size(), c.left) << c.present;
        EXPECT_EQ(left.contains(oldest), c.left == c.present);
        EXPECT_TRUE(QFile::exists(logDir + QStringLiteral("/notes.txt")));
        EXPECT_EQ(settings.value(QStringLiteral("maxLogs")).toInt(), c.maxLogs ? c.maxLogs : 20);
    }
}

TEST_F(LogFolderTest, LegacyLogKeepsItsFolder)
{
    touch(docs + QStringLiteral("/Fieldwright_log.txt"));
    LogFolder::renameLegacyLog(docs);
    EXPECT_FALSE(QFile::exists(docs + QStringLiteral("/Fieldwright_log.txt")));
    const QStringList moved = logsIn(docs);
    ASSERT_EQ(moved.size(), 1);
    // The date is matched because the listing alone would also accept the old name.
    EXPECT_TRUE(moved.first().contains(QRegularExpression(QStringLiteral("^Fieldwright_\\d{4}\\.\\d\\d\\.\\d\\d-"))));
    EXPECT_TRUE(logsIn(logDir).isEmpty());
}

TEST_F(LogFolderTest, NewLogIsMadeWithItsFolder)
{
    // SetUp made this folder; without it openNewLog has to create it.
    QDir(logDir).removeRecursively();
    QSettings settings;
    std::unique_ptr<QFile> log(LogFolder::openNewLog(docs, settings));
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->isOpen());
    EXPECT_EQ(QFileInfo(*log).absolutePath(), logDir);
    EXPECT_EQ(logsIn(logDir).size(), 1);
}

// Starts within one second: each run writes a file of its own, in start order.
TEST_F(LogFolderTest, StartsInTheSameSecondKeepTheirLogs)
{
    struct StartClock : fwtest::OffsetClock
    {
        QDateTime currentDateTime() const override { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); }
    } clock;
    // Declared after clock, so it is destroyed first.
    fwtest::CurrentClockScope scope(&clock);
    QSettings settings;
    std::vector<std::unique_ptr<QFile>> runs;
    for (int run = 0; run < 3; ++run) {
        runs.emplace_back(LogFolder::openNewLog(docs, settings));
        ASSERT_TRUE(runs.back());
        runs.back()->write(QByteArray("run ") + QByteArray::number(run) + "\n");
        // The files stay open while they are read back below, so buffered bytes must be written
        // out now.
        runs.back()->flush();
    }
    // The name without a suffix sorts first because '.' comes before '_'.
    EXPECT_EQ(logsIn(logDir), (QStringList{QStringLiteral("Fieldwright_2026.03.04-05.06.07.txt"),
                                           QStringLiteral("Fieldwright_2026.03.04-05.06.07_01.txt"),
                                           QStringLiteral("Fieldwright_2026.03.04-05.06.07_02.txt")}));
    for (int run = 0; run < 3; ++run) {
        QFile f(runs[run]->fileName());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("run ") + QByteArray::number(run) + "\n");
    }
}

// A full log goes on in a new file; the oldest goes when maxLogs are there.
TEST_F(LogFolderTest, NextLogKeepsTheCount)
{
    // At the limit of 5 one log goes and one comes, leaving 5; 3 logs lose none and become 4.
    for (const int present : {5, 3}) {
        SetUp();
        seedLogs(present);
        const QString oldest = logsIn(logDir).first();
        std::unique_ptr<QFile> next(LogFolder::openNextLog(logDir, 5));
        ASSERT_TRUE(next && next->isOpen());
        const QStringList left = logsIn(logDir);
        EXPECT_EQ(left.size(), present == 5 ? 5 : 4) << present;
        EXPECT_EQ(left.contains(oldest), present < 5);
        EXPECT_EQ(left.last(), QFileInfo(*next).fileName());
    }
}
