// The log download's USB search beside the window: a unit on the cable that takes every byte
// and answers nothing is tried pass after pass while a 50 ms timer on the window's thread is
// never more than 250 ms late, and Escape is taken at once; one that answers is downloaded.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <atomic>
#include <memory>

#include "dialogdriver.h"
#include "discoveryagent.h"
#include "downloadlogdialog.h"
#include "fixtureregisters.h"
#include "fixtureunitpty.h"
#include "fixtureunitscript.h"
#include "gapmeter.h"
#include "kxworker.h"
#include "offsetclock.h"
#include "pacedescape.h"
#include "scriptedprompts.h"
#include "testhome.h"
#include "usbports.h"
#include "workerkit.h"

namespace {

constexpr quint32 kSn = 0x01234567;
constexpr qint64 kMostLateMs = 250;
// Each pass asks a unit its serial number six times: three tries of PMU_USB::isRealPMUAtPort,
// two reads each.
constexpr int kReadsPerPass = 6;

class DownloadLogSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DiscoveryAgent::setPortLister([this] { return fwtest::cableListing(cable); });
        dir = QString::fromStdString(fwtest::freshDir("downloadlogsearch").string());
    }
    void TearDown() override
    {
        // The ports are the next test's once every pass dropped has ended.
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 20000));
        DiscoveryAgent::setPortLister({});
    }

    // An old-form unit on the cable with no log entries.
    fwpeer::FixtureUnitPty& plugCable()
    {
        cable = std::make_unique<fwpeer::FixtureUnitPty>(kSn);
        fwpeer::FixtureUnit& u = cable->unit();
        u.setFirmwareVersion(0x01011E170C01ull);
        u.setName(QStringLiteral("Hall"));
        for (quint32 r = 0x03; r <= 0x15; ++r)
            u.setRegister(r, QStringLiteral("0000"));
        u.setRegister(PMU_NUMBER_OF_LOG_ENTRIES, QStringLiteral("0000"));
        return *cable;
    }

    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    ScriptedPrompts prompts;
    std::unique_ptr<fwpeer::FixtureUnitPty> cable;
    QString dir;
};

}  // namespace

TEST_F(DownloadLogSearch, KeepsTheWindowAnswering)
{
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "the cable unit silent" : "the cable unit answering");
        fwpeer::FixtureUnitPty& unit = plugCable();
        if (silent)
            unit.script().silence(QString(), -1);
        const QString target = dir + (silent ? "/silent.csv" : "/answering.csv");
        prompts.paths = {target};
        auto d = std::make_unique<DownloadLogDialog>(nullptr, nullptr);
        fwtest::DialogDriver drive(d.get());
        d->show();
        QCoreApplication::processEvents();
        // The unit's reply waits and the search's interval run on the clock, moved on from the
        // window's thread; Escape once a third pass has begun, from there too.
        fwtest::PacedEscape escape(
            d.get(), [&] { return unit.unit().requests().size() > 2 * kReadsPerPass; }, clock, 1000);
        fwtest::GapMeter gaps;
        ASSERT_TRUE(drive.click(QStringLiteral("download_pushButtonUSB")));
        fwtest::moveClock(clock, DownloadLogDialog::s_startMs);
        if (silent) {
            escape.start();
            EXPECT_TRUE(fwtest::pumpUntil([&] { return escape.escaped(); }, 120000)) << "no third pass";
            EXPECT_TRUE(escape.goneAtOnce()) << "Escape was not taken at once";
            EXPECT_EQ(d->worker(), nullptr);
            EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("Searching for USB fixture..."));
            fwtest::pumpUntil([] { return false; }, 100);
        } else {
            // Found at once; the window goes on with the download.
            EXPECT_TRUE(fwtest::pumpUntil([&] { return d->worker() != nullptr; }, 20000));
        }
        escape.stop();
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
        if (!silent) {
            EXPECT_TRUE(fwtest::pumpUntil([&] { return !d->isVisible(); }, 20000));
            EXPECT_EQ(prompts.files.size(), 1);
            EXPECT_TRUE(QFile::exists(target));
        }
        d.reset();
        EXPECT_TRUE(KXWorker::finishHandedOff()) << "the search outlived the workers' bound";
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
        EXPECT_EQ(QFile::exists(dir + "/silent.csv"), false);
        prompts.files.clear();
        cable.reset();
    }
}
