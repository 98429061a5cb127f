#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>

#include <condition_variable>
#include <mutex>

#include "blinkdialog.h"
#include "bodyworker.h"
#include "dialogdriver.h"
#include "embergateway.h"
#include "fixtureregisters.h"
#include "gapmeter.h"
#include "heldrecord.h"
#include "kxworker.h"
#include "manualcontroldialog.h"
#include "pmu_remote.h"
#include "radiosite.h"
#include "resumeafterrequest.h"
#include "rvmodel.h"
#include "workerkit.h"

namespace {

constexpr quint32 s_sn = 0x0A5B1234;
constexpr quint64 s_fw = 0x020200170C01ull;  // has dim ramps

class ManualControl : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        gwClock.paceAtOnce();  // the joins run on workers
        addFixture(s_sn, s_fw).setName(QStringLiteral("Hall 3"));
        configure(map);
        pmus << &map;
    }
    // The fixture's record with daylight harvesting on and both ramps set.
    static void configure(PMU& p)
    {
        p.m_networkId = QStringLiteral("B07");
        p.m_EEfwRevDate = s_fw;
        p.m_EEminDim = 0x7000;
        p.m_EErampUpSpeed = 0x0100;
        p.m_EErampDownSpeed = 0x0080;
        p.setEEDaylightHarvestingEnabled(true);
    }
    // The unit's requests since the last call.
    QStringList sent()
    {
        const QStringList all = peer->core().unitOf(s_sn)->requests();
        const QStringList fresh = all.mid(seen);
        seen = int(all.size());
        return fresh;
    }
    // Connected, and its first level (100 %) written on its worker.
    std::unique_ptr<ManualControlDialog> openConnected()
    {
        auto d = std::make_unique<ManualControlDialog>(&pmus, &model);
        d->show();
        fwtest::moveClock(dlgClock, ManualControlDialog::s_startMs);
        levelWritten(*d);
        return d;
    }
    // The join and connect ended, and the level they set written.
    static void levelWritten(ManualControlDialog& d)
    {
        EXPECT_TRUE(fwtest::pumpUntil([&] { return !d.isWorking() && !d.isWritingLevel(); }, 30000));
    }
    // The close's restores are handed off: true once they have ended and reached the map.
    static bool restoresEnded()
    {
        const bool ended = fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000);
        QCoreApplication::processEvents();
        return ended;
    }

    RVModel model;
    QSignalSpy mapChanged {&model, &RVModel::signalMapChanged};
    PMU_Remote& map = [this]() -> PMU_Remote& {
        auto* p = new PMU_Remote(s_sn, s_sn & 0xFFFF);
        model.m_pmus.append(p);
        return *p;
    }();
    QList<PMU*> pmus;
    int seen = 0;
};

// Connecting switches daylight and ramps off and sets 100 %; each slider
// move writes the 180 s time-out and both levels; the close puts back
// daylight, both ramps and a 1 s time-out, and the record's gateway.
TEST_F(ManualControl, SliderLevelsAndCloseRestores)
{
    auto d = openConnected();
    fwtest::DialogDriver drive(d.get());
    ASSERT_TRUE(d->isConnected());
    EXPECT_EQ(sent().filter(QRegularExpression("^S")),
              (QStringList {"S0048 00", "S0071 0000", "S0072 0000", "S0029 000000B4", "S0026 0000", "S0027 0000"}));
    EXPECT_FALSE(map.getEEDaylightHarvestingEnabled());
    EXPECT_TRUE(drive.isEnabled("dimmingSlider"));
    EXPECT_EQ(drive.text("status_label"), QStringLiteral("Level: 100"));
    drive.screenshot(QStringLiteral("manualcontroldialog"));

    const QList<std::pair<int, const char*>> moves = {{50, "3890"}, {1, "7000"}, {0, "8001"}, {100, "0000"}};
    for (const auto& [percent, level] : moves) {
        drive.find<QSlider>("dimmingSlider")->setValue(percent);
        levelWritten(*d);
        const QString l = QString::fromLatin1(level);
        EXPECT_EQ(sent(), (QStringList {"S0029 000000B4", "S0026 " + l, "S0027 " + l})) << percent;
        EXPECT_EQ(drive.text("status_label"), QStringLiteral("Level: %1").arg(percent));
    }
    mapChanged.clear();
    d.reset();
    EXPECT_EQ(map.m_gateway, nullptr);  // it had none, at once
    ASSERT_TRUE(restoresEnded());
    EXPECT_EQ(sent(), (QStringList {"S0048 05", "S0071 0100", "S0072 0080", "S0029 00000001"}));
    EXPECT_TRUE(map.getEEDaylightHarvestingEnabled());
    EXPECT_EQ(map.m_EErampUpSpeed, 0x0100u);
    EXPECT_EQ(map.m_EErampDownSpeed, 0x0080u);
    EXPECT_EQ(map.m_gateway, nullptr);
    EXPECT_EQ(mapChanged.count(), 0);  // restored: nothing for the map to save
}

// A record bound to the adapter by discovery keeps that binding; closed
// before connecting, only the 1 s time-out goes out, through that gateway.
TEST_F(ManualControl, CloseBeforeConnectingKeepsTheRecordsGateway)
{
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(nullptr, false);
    ASSERT_NE(adapter, nullptr);
    // Joined by another run, on a worker as every run joins.
    KXResult joined = KXResult::Failure;
    fwtest::BodyWorker join([&joined] {
        joined = GlobalGateway::Instance()->joinNetwork(RVNetwork::panidFromNwid("B07"),
                                                        RVNetwork::chmaskFromNwid("B07"), true, true, true, 0, false);
    });
    join.start();
    ASSERT_TRUE(fwtest::pumpUntil([&] { return join.isFinished(); }, 60000));
    ASSERT_EQ(joined, KXResult::Success);
    map.setGateway(adapter);
    {
        ManualControlDialog d(&pmus, &model);
        d.show();
        fwtest::moveClock(dlgClock, 500);
    }
    ASSERT_TRUE(restoresEnded());
    EXPECT_EQ(sent(), QStringList {"S0029 00000001"});
    EXPECT_EQ(map.m_gateway, adapter);
    EXPECT_TRUE(map.getEEDaylightHarvestingEnabled());
}

// The ramp-down write fails after ramp-up was zeroed: Connect is offered and
// the close still restores the ramp-up speed.
TEST_F(ManualControl, FailedRampDownWriteStillRestoresRampUp)
{
    scriptFor(s_sn)->reply(QStringLiteral("S0072"), {QStringLiteral("ERROR: 02")}, 1);
    auto d = openConnected();
    fwtest::DialogDriver drive(d.get());
    EXPECT_FALSE(d->isConnected());
    EXPECT_EQ(drive.text("status_label"), QStringLiteral("Unable to connect to fixture. Click 'Connect' to try again."));
    EXPECT_TRUE(drive.find("connect_pushButton")->isVisible());
    EXPECT_TRUE(drive.isEnabled("connect_pushButton"));
    EXPECT_FALSE(drive.isEnabled("dimmingSlider"));
    EXPECT_TRUE(d->rampFlag());
    sent();
    d.reset();
    ASSERT_TRUE(restoresEnded());
    const QStringList closing = sent();
    EXPECT_TRUE(closing.contains("S0071 0100")) << closing.join(", ").toStdString();
    EXPECT_TRUE(closing.contains("S0072 0080")) << closing.join(", ").toStdString();
    EXPECT_EQ(map.m_EErampUpSpeed, 0x0100u);
}

// The adapter unplugged while the dialog is open: the record lets it go,
// Connect is offered again, and the close never touches the dead adapter.
TEST_F(ManualControl, UnpluggedAdapterOffersConnectAgain)
{
    auto d = openConnected();
    fwtest::DialogDriver drive(d.get());
    ASSERT_TRUE(d->isConnected());
    peer->hangUp();
    ASSERT_TRUE(waitUntilReleased());
    // Told after the holder, from the reader thread.
    EXPECT_TRUE(fwtest::pumpUntil(
        [&] { return drive.text("status_label") == QStringLiteral("USB Wireless Adapter disconnected"); }, 20000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(drive.find("connect_pushButton")->isVisible());
    EXPECT_TRUE(drive.isEnabled("connect_pushButton"));
    EXPECT_FALSE(drive.isEnabled("dimmingSlider"));
    EXPECT_EQ(map.m_gateway, nullptr);
    drive.find<QSlider>("dimmingSlider")->setValue(40);  // nothing to send it by
    mapChanged.clear();
    d.reset();
    ASSERT_TRUE(restoresEnded());
    EXPECT_EQ(mapChanged.count(), 1);  // the restores could not be written: told once
    EXPECT_FALSE(map.getEEDaylightHarvestingEnabled());
}

// Refused restores leave the record as the unit is and mark the map once however many were
// refused; those written reach the record.
TEST_F(ManualControl, RefusedRestoresMarkTheMapOnce)
{
    const QList<std::pair<const char*, QStringList>> cases = {
        {"daylight refused", {"S0048"}},
        {"daylight and both ramps refused", {"S0048", "S0071", "S0072"}},
        {"ramp-down refused", {"S0072"}},
    };
    for (const auto& [what, refused] : cases) {
        SCOPED_TRACE(what);
        map.setEEDaylightHarvestingEnabled(true);
        map.m_EErampUpSpeed = 0x0100;
        map.m_EErampDownSpeed = 0x0080;
        auto d = openConnected();
        ASSERT_TRUE(d->isConnected());
        auto script = scriptFor(s_sn);
        for (const QString& head : refused)
            script->reply(head, {QStringLiteral("ERROR: 02")}, 1);
        map.m_EErampUpSpeed = map.m_EErampDownSpeed = 0x0777;  // what a refused ramp leaves alone
        sent();
        mapChanged.clear();
        d.reset();
        ASSERT_TRUE(restoresEnded());
        QStringList written = {"S0048 05", "S0071 0100", "S0072 0080", "S0029 00000001"};
        written.removeIf([&](const QString& r) { return refused.contains(r.left(5)); });
        EXPECT_EQ(sent(), written);  // (a refusal is the script's, not the unit's)
        EXPECT_EQ(mapChanged.count(), 1);
        EXPECT_EQ(map.getEEDaylightHarvestingEnabled(), !refused.contains("S0048"));
        EXPECT_EQ(map.m_EErampUpSpeed, refused.contains("S0071") ? 0x0777u : 0x0100u);
        EXPECT_EQ(map.m_EErampDownSpeed, refused.contains("S0072") ? 0x0777u : 0x0080u);
    }
}

// Closed with the adapter silent: the window answers at the close (its 50 ms timer never more
// than 250 ms late), the record's gateway is back at once, and the restores go out once the
// adapter answers. A record deleted or a map closed meanwhile takes nothing: a logged drop.
TEST_F(ManualControl, CloseWithTheAdapterSilentIsHandedOff)
{
    struct Case
    {
        const char* what;
        std::function<void()> meanwhile;  // while the restores wait for the adapter
        bool recordStays;
        const char* dropped;  // the road's log line, or null
    };
    PMU_Remote* successor = nullptr;  // the new map's fixture of the same serial number
    const QList<Case> cases = {
        {"the adapter answers again", [] {}, true, nullptr},
        {"the record deleted", [this] { ASSERT_TRUE(model.deletePMU(model.m_pmus.first()->m_uuid)); }, false, "any more; change dropped"},
        {"the map purged",
         [this, &successor] {
             ASSERT_TRUE(model.purge());
             successor = new PMU_Remote(s_sn, s_sn & 0xFFFF);
             model.m_pmus.append(successor);
         },
         false, "after its map was closed; dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's record: the fixture's, or a new one once a case took it away.
        if (model.m_pmus.isEmpty())
            model.m_pmus.append(new PMU_Remote(s_sn, s_sn & 0xFFFF));
        PMU* record = model.m_pmus.first();
        configure(*record);
        pmus = {record};
        auto d = openConnected();
        ASSERT_TRUE(d->isConnected());
        sent();
        log.clear();
        mapChanged.clear();
        peer->setPaused(true);
        // Some ticks after the first restore reached it, the adapter answers again.
        fwpeer::ResumeAfterRequest answerAgain(*peer);
        fwtest::GapMeter gaps;
        d.reset();
        EXPECT_EQ(record->m_gateway, nullptr) << "the record keeps the adapter";
        c.meanwhile();
        EXPECT_TRUE(restoresEnded());
        gaps.stop();
        answerAgain.stop();
        peer->setPaused(false);
        EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
        EXPECT_EQ(sent(), (QStringList {"S0048 05", "S0071 0100", "S0072 0080", "S0029 00000001"}));
        EXPECT_EQ(mapChanged.count(), 0);
        if (c.recordStays) {
            EXPECT_TRUE(record->getEEDaylightHarvestingEnabled());
            EXPECT_EQ(record->m_EErampUpSpeed, 0x0100u);
            EXPECT_EQ(record->m_EErampDownSpeed, 0x0080u);
        }
        if (c.dropped) {
            // Each restore written was dropped by the road, the record untouched.
            EXPECT_EQ(log.matching(QString::fromLatin1(c.dropped)).size(), 3) << qPrintable(log.lines().join('\n'));
        }
    }
    ASSERT_NE(successor, nullptr);
    EXPECT_FALSE(successor->getEEDaylightHarvestingEnabled());
    EXPECT_EQ(successor->m_EErampUpSpeed, 0u);
    EXPECT_EQ(successor->m_EErampDownSpeed, 0u);
}

// Closed while the connect's worker waits for the unit (its ramp-up write unanswered): the close
// is taken at once, the connect goes no further, and the close still puts back the daylight
// harvesting it had switched off.
TEST_F(ManualControl, ACloseDuringTheConnectStillPutsBackWhatItSwitchedOff)
{
    scriptFor(s_sn)->silence(QStringLiteral("S0071"), -1);
    auto d = std::make_unique<ManualControlDialog>(&pmus, &model);
    d->show();
    const auto rampUpOut = [this] {
        for (const auto& m : peer->core().airMessages())
            if (!m.broadcast && m.destination == (s_sn & 0xFFFF) && m.payload.startsWith("S0071"))
                return true;
        return false;
    };
    fwtest::moveClock(dlgClock, ManualControlDialog::s_startMs);
    ASSERT_TRUE(fwtest::pumpUntil(rampUpOut, 30000));
    EXPECT_EQ(d->cursor().shape(), Qt::BusyCursor) << "the dialog did not show that it works";
    d->close();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->isConnected());
    EXPECT_EQ(sent().filter(QRegularExpression("^S")), QStringList {"S0048 00"});
    d.reset();
    scriptFor(s_sn);
    ASSERT_TRUE(restoresEnded());
    const QStringList closing = sent();
    EXPECT_TRUE(closing.contains("S0048 05")) << closing.join(", ").toStdString();
    EXPECT_TRUE(closing.contains("S0029 00000001")) << closing.join(", ").toStdString();
    EXPECT_FALSE(closing.contains("S0072 0000")) << "the cut connect went on";
    EXPECT_TRUE(map.getEEDaylightHarvestingEnabled());
    EXPECT_EQ(map.m_gateway, nullptr);
}

// A box run with exec() from a timer, its own loop, beside the join's and the connect's exchange
// with its answer held: opened while the exchange is out, the step's end comes while the box is
// up, within 1 s on the dialog's clock of the answer's release, the window's 50 ms timer never
// more than 250 ms late meanwhile; and a step begun under the box does not hold the box, which
// closes while the exchange is still out.
TEST_F(ManualControl, ABoxBesideTheJoinOrTheConnectNeitherHoldsItsEndNorIsHeldByIt)
{
    // The connect's first request ("T") held in the unit until released.
    std::mutex lock;
    std::condition_variable wake;
    bool holdText = false;
    bool textOut = false;
    bool textReleased = false;
    peer->core().unitOf(s_sn)->setRequestHook([&](const QString& request) {
        std::unique_lock held(lock);
        if (!holdText || !request.startsWith(QLatin1Char('T')))
            return;
        textOut = true;
        wake.wait_for(held, std::chrono::seconds(10), [&] { return textReleased; });
    });
    const auto releaseText = [&] {
        std::lock_guard held(lock);
        textReleased = true;
        wake.notify_all();
    };
    struct Row
    {
        const char* what;
        std::function<void()> hold;
        std::function<bool()> out;
        std::function<void()> release;
        std::function<bool(ManualControlDialog&)> ended;
    };
    qsizetype heard = 0;
    // The adapter found before: the first exchange held is the join's.
    ASSERT_NE(GlobalGateway::Instance()->getGateway(nullptr, false), nullptr);
    const QList<Row> rows = {
        {"the join",
         [&] {
             heard = peer->received().size();
             peer->setPaused(true);
         },
         [&] { return peer->received().size() > heard; }, [&] { peer->setPaused(false); },
         [](ManualControlDialog& d) { return d.isJoined(); }},
        {"the connect",
         [&] {
             std::lock_guard held(lock);
             holdText = true;
             textOut = textReleased = false;
         },
         [&] {
             std::lock_guard held(lock);
             return textOut;
         },
         releaseText, [](ManualControlDialog& d) { return d.isConnected(); }},
    };
    for (const Row& row : rows) {
        for (const bool boxFirst : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (boxFirst ? ", begun under the box" : ", the box opened meanwhile"));
            auto d = std::make_unique<ManualControlDialog>(&pmus, &model);
            d->show();
            row.hold();
            bool opened = false;
            bool endedWhileUp = false;
            bool workingAtClose = false;
            qint64 releasedAt = -1;
            qint64 endedAt = -1;
            fwtest::GapMeter gaps;
            const auto runBox = [&] {
                opened = true;
                QDialog box(d.get());
                QDeadlineTimer limit(10000);
                QTimer check;
                QObject::connect(&check, &QTimer::timeout, [&] {
                    if (limit.hasExpired())
                        return box.reject();
                    if (boxFirst) {
                        // Closed while the step's exchange is out, its answer held.
                        if (row.out())
                            box.accept();
                        return;
                    }
                    if (releasedAt < 0) {
                        releasedAt = dlgClock.steadyMs();
                        row.release();
                    } else if (row.ended(*d)) {
                        endedWhileUp = true;
                        endedAt = dlgClock.steadyMs();
                        box.accept();
                    }
                });
                check.start(5);
                if (boxFirst)
                    QTimer::singleShot(0, &box,
                                       [this] { fwtest::moveClock(dlgClock, ManualControlDialog::s_startMs); });
                box.exec();
                workingAtClose = d->isWorking();
            };
            QTimer opener;
            QObject::connect(&opener, &QTimer::timeout, [&] {
                if (!opened && (boxFirst || row.out()))
                    runBox();
            });
            opener.start(0);
            if (!boxFirst)
                fwtest::moveClock(dlgClock, ManualControlDialog::s_startMs);
            EXPECT_TRUE(fwtest::pumpUntil([&] { return opened; }, 30000)) << "the exchange never went out";
            opener.stop();
            gaps.stop();
            if (boxFirst) {
                EXPECT_TRUE(workingAtClose) << "the box was held until the step ended";
                row.release();
            } else {
                EXPECT_TRUE(endedWhileUp) << "the step's end waited for the box";
                EXPECT_LE(endedAt - releasedAt, 1000);
                EXPECT_LE(gaps.longestMissMs(), 250) << "the window's thread stood still";
            }
            levelWritten(*d);
            EXPECT_TRUE(d->isConnected());
            d.reset();
            ASSERT_TRUE(restoresEnded());
            std::lock_guard held(lock);
            holdText = false;
        }
    }
    peer->core().unitOf(s_sn)->setRequestHook({});
}

// Opened modally on the map's record as the window opens it, the record deleted by the model's
// road from the dialog's own loop: the dialog reads nothing freed (AddressSanitizer), says that
// the fixture is gone, sends the fixture nothing more, and its close still puts back what it
// switched off.
TEST_F(ManualControl, TheRecordDeletedUnderTheOpenDialog)
{
    const QList<std::pair<const char*, bool>> cases = {{"connected", true}, {"while it connects", false}};
    for (const auto& [what, connected] : cases) {
        SCOPED_TRACE(what);
        if (model.m_pmus.isEmpty())
            model.m_pmus.append(new PMU_Remote(s_sn, s_sn & 0xFFFF));
        PMU* record = model.m_pmus.first();
        configure(*record);
        if (!connected)
            scriptFor(s_sn)->delay(QStringLiteral("S0071"), 200);
        const qsizetype rampsBefore = requests(s_sn, "S0071").size();
        QString shown;
        QStringList after;
        bool sliderLeft = true;
        {
            QList<PMU*> list {record};
            ManualControlDialog dialog(&list, &model);
            fwtest::DialogDriver drive(&dialog);
            QTimer::singleShot(0, &dialog, [&] {
                fwtest::moveClock(dlgClock, ManualControlDialog::s_startMs);
                const auto settled = [&] { return !dialog.isWorking() && !dialog.isWritingLevel(); };
                const auto rampOut = [&] { return requests(s_sn, "S0071").size() > rampsBefore; };
                const bool ready = fwtest::pumpUntil(connected ? std::function<bool()>(settled) : rampOut, 30000);
                EXPECT_TRUE(ready);
                sent();
                ASSERT_TRUE(model.deletePMU(record->m_uuid));
                // The dialog used after: the slider, Connect and the start's retry.
                drive.find<QSlider>("dimmingSlider")->setValue(30);
                dialog.on_connect_pushButton_pressed();
                dialog.slot_joinAndConnectToFixture();
                fwtest::pumpUntil([&] { return !dialog.isWritingLevel(); }, 30000);
                fwtest::moveClock(dlgClock, 2000);
                after = sent().filter(QRegularExpression("^S00(26|27)|^T"));
                shown = drive.text("status_label");
                sliderLeft = drive.isEnabled("dimmingSlider");
                dialog.reject();
            });
            dialog.exec();
        }
        EXPECT_EQ(shown, heldRecordGoneText(QObject::tr("fixture")));
        EXPECT_FALSE(sliderLeft);
        EXPECT_TRUE(after.isEmpty()) << qPrintable(after.join(", "));
        scriptFor(s_sn);
        ASSERT_TRUE(restoresEnded());
        const QStringList closing = sent();
        EXPECT_TRUE(closing.contains("S0048 05")) << qPrintable(closing.join(", "));
        EXPECT_TRUE(closing.contains("S0029 00000001")) << qPrintable(closing.join(", "));
    }
}

// Without dim ramps, or with both speeds 0, the ramp registers are never written.
TEST_F(ManualControl, RampsUntouchedWithoutRampsToZero)
{
    const QList<std::tuple<const char*, quint64, quint32, quint32>> cases = {
        {"no dim-ramp support", 0x020000170C01ull, 0x0100, 0x0080},
        {"both speeds 0", s_fw, 0, 0},
    };
    for (const auto& [what, fw, up, down] : cases) {
        map.m_EEfwRevDate = fw;
        map.m_EErampUpSpeed = up;
        map.m_EErampDownSpeed = down;
        map.setEEDaylightHarvestingEnabled(false);
        sent();
        {
            auto d = openConnected();
            EXPECT_TRUE(d->isConnected()) << what;
            EXPECT_FALSE(d->rampFlag()) << what;
        }
        ASSERT_TRUE(restoresEnded());
        const QStringList all = sent();
        EXPECT_TRUE(all.filter(QRegularExpression("^S007[12]|^S0048")).isEmpty()) << what << all.join(", ").toStdString();
    }
}

TEST(ServiceGeometry, BlinkAndManualControlGeometryPersist)
{
    for (const char* key : {"blinkDlgGeometry", "manualControlDlgGeometry"})
        QSettings().remove(QLatin1String(key));
    const QRect blinkRect(40, 50, 420, 120);
    const QRect manualRect(60, 70, 360, 180);
    {
        BlinkDialog b({});
        b.setGeometry(blinkRect);
        b.show();
        ManualControlDialog m(nullptr, nullptr);
        m.setGeometry(manualRect);
        m.show();
    }
    EXPECT_FALSE(QSettings().value("blinkDlgGeometry").toByteArray().isEmpty());
    EXPECT_FALSE(QSettings().value("manualControlDlgGeometry").toByteArray().isEmpty());
    BlinkDialog b({});
    ManualControlDialog m(nullptr, nullptr);
    EXPECT_EQ(b.size(), blinkRect.size());
    EXPECT_EQ(m.size(), manualRect.size());
}

}  // namespace
