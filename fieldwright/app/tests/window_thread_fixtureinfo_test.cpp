#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "blinkdialog.h"
#include "dialogdriver.h"
#include "embergateway.h"
#include "fixtureregisters.h"
#include "gapmeter.h"
#include "globalgateway.h"
#include "kxworker.h"
#include "networklocker.h"
#include "pmu_remote.h"
#include "radiosite.h"
#include "recordinghost.h"
#include "registerdialog.h"
#include "resethost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"

namespace {

constexpr quint32 kSn = 0x0A5B1234;
constexpr quint64 kEmber210 = (2ull << 40) | (1ull << 32);
constexpr qint64 kMostLateMs = 250;

// The map's fixture on B07 behind the shared adapter, and the kept add-fixtures wizard.
class WindowThreadFixtureInfo : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        gwClock.paceAtOnce();
        peer->core().addNetwork(fwtest::airOf(RVNetwork::s_FactoryDefaultNwidStr));
        fwpeer::FixtureUnit& u = addFixture(kSn, kEmber210);
        u.setRegister(0x49, QStringLiteral("000000"));
        for (quint32 r = 0x03; r <= 0x15; ++r)
            u.setRegister(r, QStringLiteral("0000"));
        u.setRegister(PMU_TEMPERATURE, QStringLiteral("14C0"));
        u.setRegister(PMU_MINIMUM_DIMMING_VALUE, QStringLiteral("7000"));
        QUuid uuid;
        model.createRVZone(uuid);
        model.getRVZonebyUUID(uuid)->m_networkId = QStringLiteral("B07");
        model.createRVNetwork(QStringLiteral("B07"));
        pmu = new PMU_Remote(kSn, kSn & 0xFFFF);
        pmu->m_EEfwRevDate = kEmber210;
        pmu->m_networkId = QStringLiteral("B07");
        pmu->m_zoneId = model.getRVZonebyUUID(uuid)->m_zoneId;
        pmu->m_mapName = QStringLiteral("Radio 7");
        model.m_pmus.append(pmu);
        pmus = {pmu};
    }
    void TearDown() override
    {
        wizard.reset();
        peer->setPaused(false);
        EXPECT_TRUE(KXWorker::finishHandedOff());
        // The adapter leaves its network on a thread of its own before the site lets it go.
        std::unique_ptr<QThread> leave(QThread::create([held = gg->holdGateway()] {
            if (held)
                held->leaveNetwork();
        }));
        leave->start();
        EXPECT_TRUE(fwtest::pumpUntil([&] { return leave->isFinished(); }, 30000));
        RadioSite::TearDown();
        model.purge();
    }
    // Another run's join of C02 on a thread of its own, under C02's lock.
    std::unique_ptr<QThread> otherJoin()
    {
        std::unique_ptr<QThread> t(QThread::create([this] {
            const QString c02 = QStringLiteral("C02");
            if (!NetworkLocker::Instance()->waitToJoin(c02))
                return;
            gg->joinNetwork(RVNetwork::panidFromNwid(c02), RVNetwork::chmaskFromNwid(c02), false, false, false, 0,
                            false);
            NetworkLocker::Instance()->releaseNetworkLock(c02);
        }));
        t->start();
        return t;
    }
    // The kept wizard's Discover on B07 pressed, and its step 100 ms later: its join begins.
    void discoverOnB07()
    {
        wizard = std::make_unique<AddFixturesDialog>(&model, false, host, nullptr);
        wizardDrive = std::make_unique<fwtest::DialogDriver>(wizard.get());
        wizard->show();
        ASSERT_TRUE(wizardDrive->setChecked(QStringLiteral("sharedIntro_discover_radioButton"), true));
        ASSERT_TRUE(wizardDrive->click(QStringLiteral("sharedIntro_next_pushButton")));
        ASSERT_TRUE(wizardDrive->choose(QStringLiteral("discover_network_comboBox"), QStringLiteral("B07")));
        ASSERT_TRUE(wizardDrive->click(QStringLiteral("discover_pushButton")));
        fwtest::moveClock(dlgClock, 100);
    }
    fwpeer::FixtureUnit& unit() { return *peer->core().unitOf(kSn); }
    QString wizardStatus() const { return wizard->ui()->discover_status_label->text(); }

    RVModel model;
    PMU_Remote* pmu = nullptr;
    QList<PMU*> pmus;
    fwtest::RecordingHost host;
    std::unique_ptr<AddFixturesDialog> wizard;
    std::unique_ptr<fwtest::DialogDriver> wizardDrive;
};

}  // namespace

// Read Fixture Info and Blink, with the adapter answering and silent, alone and beside another
// run's join of C02: the window's 50 ms timer never more than 250 ms late; answering, the result
// as before (the registers read, the blink's write at the fixture); silent, the close ends the
// run's worker within the workers' bound.
TEST_F(WindowThreadFixtureInfo, TheSitesKeepTheWindowAnsweringAloneAndBesideAnotherJoin)
{
    struct Site
    {
        const char* name;
        std::function<std::unique_ptr<QDialog>()> make;
        const char* press;
        std::function<bool(fwtest::DialogDriver&)> shown;  // the result as before
    };
    qsizetype blinksBefore = 0;
    const QList<Site> sites = {
        {"fixture info", [this] { return std::make_unique<RegisterDialog>(&pmus); }, "readRegisters_pushButton",
         [](fwtest::DialogDriver& d) {
             return d.text("lightSerial_label") == QStringLiteral("0A5B1234")
                    && d.text("pmuTemp_label") == QStringLiteral("41.5") + QChar(0x00B0) + 'C'
                    && d.text("readRegisters_pushButton") == QStringLiteral("Read") && d.isEnabled("readRegisters_pushButton");
         }},
        {"blink", [this] { return std::make_unique<BlinkDialog>(pmus); }, "action_pushButton",
         [this, &blinksBefore](fwtest::DialogDriver& d) {
             return requests(kSn, QStringLiteral("S0049 020004")).size() == blinksBefore + 1
                    && d.text("action_pushButton") == QStringLiteral("Blink");
         }},
    };
    for (const Site& site : sites)
        for (const bool silent : {false, true})
            for (const bool beside : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                 .arg(QLatin1String(site.name), silent ? "silent" : "answering",
                                      beside ? "beside another join" : "alone")
                                 .toStdString());
                ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
                blinksBefore = requests(kSn, QStringLiteral("S0049 020004")).size();
                std::unique_ptr<QDialog> d = site.make();
                fwtest::DialogDriver drive(d.get());
                if (auto* once = d->findChild<QCheckBox*>(QStringLiteral("blinkOnce_checkBox")))
                    once->setChecked(true);
                d->show();
                std::unique_ptr<QThread> other;
                if (beside)
                    other = otherJoin();
                peer->setPaused(silent);
                fwtest::GapMeter gaps;
                ASSERT_TRUE(drive.click(QString::fromLatin1(site.press)));
                if (silent) {
                    fwtest::pumpUntil([] { return false; }, 1000);
                    d->close();
                    EXPECT_FALSE(d->isVisible());
                    d.reset();
                    EXPECT_TRUE(KXWorker::finishHandedOff()) << "the run outlived its close";
                    gaps.stop();
                    peer->setPaused(false);
                } else {
                    EXPECT_TRUE(fwtest::moveClockUntil(dlgClock, [&] { return site.shown(drive); }, 50, 30000));
                    gaps.stop();
                    d.reset();
                }
                EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
                if (other) {
                    ASSERT_TRUE(fwtest::pumpUntil([&] { return other->isFinished(); }, 30000));
                }
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_TRUE(KXWorker::finishHandedOff());
                for (const char* nwid : {"B07", "C02"})
                    EXPECT_TRUE(fwtest::networkLockIsFree(QString::fromLatin1(nwid))) << nwid;
            }
}

// A fixture that does not answer: its address lookup and probe wait on a worker, the window
// answering; "Unable to connect to fixture." shown, and the close taken at once.
TEST_F(WindowThreadFixtureInfo, AFixtureThatDoesNotAnswer)
{
    gwClock.setStepPerPause(1);  // the lookup nobody answers ends on the adapter's clock
    gwClock.setStepAnswerWaits(true);
    pmu->m_EEsn = 0x0A5B9999;  // no such node on the air
    RegisterDialog d(&pmus);
    fwtest::DialogDriver drive(&d);
    d.show();
    fwtest::GapMeter gaps;
    ASSERT_TRUE(drive.click("readRegisters_pushButton"));
    // The run's end: its text is said before it, and "Retry" comes with it.
    EXPECT_TRUE(fwtest::moveClockUntil(
        dlgClock, [&] { return drive.text("readRegisters_pushButton") == QStringLiteral("Retry"); }, 50, 60000));
    EXPECT_EQ(drive.text("status_label"), QStringLiteral("Unable to connect to fixture."));
    // The retry's lookup is cut by the close.
    ASSERT_TRUE(drive.click("readRegisters_pushButton"));
    fwtest::moveClock(dlgClock, 100);
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(KXWorker::finishHandedOff()) << "the run outlived its close";
    gaps.stop();
    EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
    EXPECT_TRUE(fwtest::networkLockIsFree(QStringLiteral("B07")));
}

// Read Fixture Info on the wizard's B07 pressed while the wizard joins and discovers: it says it
// waits for B07's lock, the wizard's join and discovery go on unbroken (no second join, no leave),
// and its Cancel (the close) ends the wait at once. On C02 while the wizard's join holds the
// adapter: it says it waits for the adapter.
TEST_F(WindowThreadFixtureInfo, FixtureInfoPressedWhileTheWizardJoinsWaitsAndSaysSo)
{
    ASSERT_NE(gg->getGateway(nullptr, false), nullptr);
    {
        SCOPED_TRACE("on the wizard's network");
        discoverOnB07();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return NetworkLocker::Instance()->isHeld(QStringLiteral("B07")); }, 10000));
        const int joins = frames(s_joinFrame);
        RegisterDialog d(&pmus);
        fwtest::DialogDriver drive(&d);
        d.show();
        fwtest::GapMeter gaps;
        ASSERT_TRUE(drive.click("readRegisters_pushButton"));
        fwtest::moveClock(dlgClock, 100);
        EXPECT_TRUE(fwtest::pumpUntil(
            [&] { return drive.text("status_label") == QStringLiteral("B07 is in use by another run; waiting"); },
            10000));
        EXPECT_TRUE(fwtest::moveClockUntil(
            dlgClock, [&] { return wizardStatus() == QStringLiteral("Discovering fixtures..."); }, 100, 30000))
            << qPrintable(wizardStatus());
        fwtest::pumpUntil([] { return false; }, 300);
        EXPECT_EQ(drive.text("status_label"), QStringLiteral("B07 is in use by another run; waiting"));
        EXPECT_LE(frames(s_joinFrame) - joins, 1) << "the fixture info joined under the wizard";
        EXPECT_EQ(frames(s_leaveFrame), 0) << "the fixture info left the wizard's network";
        d.close();
        EXPECT_TRUE(KXWorker::finishHandedOff()) << "the wait outlived the close";
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
        EXPECT_NE(wizardStatus(), QStringLiteral("USB Wireless Adapter taken by another run"));
        ASSERT_TRUE(wizardDrive->click(QStringLiteral("discover_cancel_pushButton")));
        EXPECT_TRUE(KXWorker::finishHandedOff());
    }
    {
        SCOPED_TRACE("on another network");
        peer->core().setJoinNeverReported(true);  // the wizard's join holds the adapter
        const int joinsBefore = frames(s_joinFrame);
        discoverOnB07();
        ASSERT_TRUE(fwtest::pumpUntil([&] { return frames(s_joinFrame) > joinsBefore; }, 10000));
        pmu->m_networkId = QStringLiteral("C02");
        RegisterDialog d(&pmus);
        fwtest::DialogDriver drive(&d);
        d.show();
        fwtest::GapMeter gaps;
        ASSERT_TRUE(drive.click("readRegisters_pushButton"));
        fwtest::moveClock(dlgClock, 100);
        EXPECT_TRUE(fwtest::pumpUntil(
            [&] {
                return drive.text("status_label") == QStringLiteral("USB Wireless Adapter in use by another run; waiting");
            },
            10000))
            << qPrintable(drive.text("status_label"));
        d.close();
        EXPECT_TRUE(KXWorker::finishHandedOff()) << "the wait outlived the close";
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
        peer->core().setJoinNeverReported(false);
        ASSERT_TRUE(wizardDrive->click(QStringLiteral("discover_cancel_pushButton")));
    }
}
