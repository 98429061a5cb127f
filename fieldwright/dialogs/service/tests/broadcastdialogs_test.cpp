#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "adapterjoin.h"
#include "emberdialog.h"
#include "broadcastdialogs.h"
#include "dialogdriver.h"
#include "networkchooser.h"
#include "pmu_remote.h"
#include "radiosite.h"
#include "rvmodel.h"
#include "workerkit.h"

namespace {

const QByteArray kBlink = "S0049 040004\r";

class Broadcast : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        gwClock.paceAtOnce();  // the joins run on workers
    }
    int blinks() const { return int(broadcasts().count(kBlink)); }
    // The dialog's run on its worker (the join, the broadcast) has ended.
    static bool runEnds(AdapterJoin* join) { return fwtest::pumpUntil([join] { return !join->isBusy(); }, 20000); }
    // Moves the dialog's clock on by ms a step at a time, each step once the dialog's run has
    // ended: the timer it arms at its end runs on the moved time as it did on the window's thread.
    void moveIdle(AdapterJoin* join, qint64 ms, qint64 step = 50)
    {
        for (qint64 moved = 0; moved < ms; moved += step) {
            ASSERT_TRUE(runEnds(join));
            fwtest::moveClock(dlgClock, std::min(step, ms - moved));
        }
        ASSERT_TRUE(runEnds(join));
    }
    // Shows the dialog and presses Blink; the first broadcast went out.
    void startBlinking(BroadcastBlinkDialog& d, fwtest::DialogDriver& drive)
    {
        d.show();
        ASSERT_TRUE(drive.click("blinkNetwork_pushButton"));
        ASSERT_NO_FATAL_FAILURE(moveIdle(d.adapterJoin(), 100));
        ASSERT_EQ(blinks(), 1);
    }

    RVModel model;
    PMU_Remote fixture {0x0A5B1234, 0x1234};
};

TEST_F(Broadcast, FormsOfBothDialogs)
{
    EXPECT_EQ(BroadcastBlinkDialog::blinkCommand(), QStringLiteral("S0049 040004"));
    BroadcastBlinkDialog blink(&model, nullptr);
    fwtest::DialogDriver b(&blink);
    blink.show();
    EXPECT_EQ(blink.windowTitle(), QStringLiteral("Blink Network"));
    EXPECT_EQ(b.text("blinkNetwork_pushButton"), QStringLiteral("Blink Network"));
    EXPECT_TRUE(b.find<QPushButton>("blinkNetwork_pushButton")->isDefault());
    EXPECT_EQ(b.text("done_pushButton"), QStringLiteral("Done"));
    EXPECT_EQ(b.text("status_label"), QString());
    EXPECT_FALSE(blink.windowFlags() & Qt::WindowContextHelpButtonHint);
    b.screenshot(QStringLiteral("broadcastblinkdialog"));

    BroadcastWirelessResetDialog reset(&model, nullptr);
    fwtest::DialogDriver r(&reset);
    reset.show();
    EXPECT_EQ(reset.windowTitle(), QStringLiteral("Broadcast Wireless Reset"));
    EXPECT_EQ(r.text("wirelessResetNetwork_pushButton"), QStringLiteral("Issue Wireless Reset"));
    EXPECT_EQ(r.find<QComboBox>("netFreq_comboBox")->itemText(0), QStringLiteral("01"));
    EXPECT_LE(r.find<QComboBox>("netFreq_comboBox")->maximumWidth(), 53);
    r.screenshot(QStringLiteral("broadcastwirelessresetdialog"));
}

// One join, then a broadcast every 4 s; Stop and Blink within 4 s still give
// one chain; Stop, C02, Blink leaves B07 and joins C02 before broadcasting.
TEST_F(Broadcast, BlinkRepeatsEveryFourSecondsAsOneChain)
{
    fixture.m_networkId = QStringLiteral("B07");
    BroadcastBlinkDialog d(&model, &fixture);
    fwtest::DialogDriver drive(&d);
    d.show();
    ASSERT_TRUE(drive.click("blinkNetwork_pushButton"));
    EXPECT_EQ(drive.text("blinkNetwork_pushButton"), QStringLiteral("Stop"));
    ASSERT_NO_FATAL_FAILURE(moveIdle(d.adapterJoin(), 9000));
    EXPECT_EQ(frames(s_joinFrame), 1);
    EXPECT_EQ(blinks(), 3);
    EXPECT_EQ(broadcasts().size(), 3);
    EXPECT_EQ(drive.text("status_label"), QStringLiteral("Blinking network..."));

    ASSERT_TRUE(drive.click("blinkNetwork_pushButton"));  // Stop
    EXPECT_EQ(drive.text("status_label"), QString());
    EXPECT_EQ(drive.text("blinkNetwork_pushButton"), QStringLiteral("Blink"));
    ASSERT_NO_FATAL_FAILURE(moveIdle(d.adapterJoin(), 1000));
    ASSERT_TRUE(drive.click("blinkNetwork_pushButton"));  // Blink within 4 s of the last broadcast
    peer->core().clearAirMessages();
    ASSERT_NO_FATAL_FAILURE(moveIdle(d.adapterJoin(), 9000));
    EXPECT_EQ(blinks(), 3);
    EXPECT_EQ(frames(s_joinFrame), 1);  // same network: no second join

    ASSERT_TRUE(drive.click("blinkNetwork_pushButton"));  // Stop
    ASSERT_NO_FATAL_FAILURE(moveIdle(d.adapterJoin(), 5000));
    d.chooser()->setupNetworkCombos(QStringLiteral("C02"));
    peer->core().clearAirMessages();
    const int framesBefore = int(peer->core().frameIds().size());
    ASSERT_TRUE(drive.click("blinkNetwork_pushButton"));
    EXPECT_EQ(blinks(), 0);  // not before the 50 ms
    ASSERT_NO_FATAL_FAILURE(moveIdle(d.adapterJoin(), 100));
    const QList<quint16> ids = peer->core().frameIds().mid(framesBefore);
    const qsizetype leave = ids.indexOf(s_leaveFrame);
    ASSERT_GE(leave, 0);
    EXPECT_GT(ids.indexOf(s_joinFrame, leave), leave);
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Leaving B07 to join C02")).size(), 1);
    EXPECT_EQ(d.adapterJoin()->joinedNwid(), QStringLiteral("C02"));
    EXPECT_EQ(blinks(), 1);
}

// An encrypted map: both dialogs offer "E" networks, and the reset from a
// fixture on B07E joins B07E; two presses, one join, two resets.
TEST_F(Broadcast, EncryptedSiteResetsItsOwnNetwork)
{
    model.m_encryptionEnabled = true;
    fixture.m_networkId = QStringLiteral("B07E");
    {
        BroadcastBlinkDialog blink(&model, &fixture);
        fwtest::DialogDriver b(&blink);
        auto* freq = b.find<QComboBox>("netFreq_comboBox");
        EXPECT_EQ(freq->itemText(0), QStringLiteral("01E"));
        EXPECT_EQ(freq->itemText(15), QStringLiteral("16E"));
        EXPECT_EQ(blink.chooser()->targetNwid(), QStringLiteral("B07E"));
    }
    BroadcastWirelessResetDialog d(&model, &fixture);
    fwtest::DialogDriver drive(&d);
    d.show();
    EXPECT_EQ(d.chooser()->targetNwid(), QStringLiteral("B07E"));
    ASSERT_TRUE(drive.click("wirelessResetNetwork_pushButton"));
    ASSERT_TRUE(runEnds(d.adapterJoin()));
    EXPECT_EQ(d.adapterJoin()->joinedNwid(), QStringLiteral("B07E"));
    QByteArray panid;
    for (int i = 0; i < 8; ++i)
        panid.append(char(RVNetwork::panidFromNwid(QStringLiteral("B07E")) >> (8 * i)));
    EXPECT_EQ(peer->core().lastNetworkParameters().left(8), panid);  // not the unencrypted twin
    EXPECT_EQ(drive.text("status_label"), QStringLiteral("Broadcasting to network..."));
    EXPECT_EQ(broadcasts(), QList<QByteArray> {"!W\r"});
    fwtest::moveClock(dlgClock, BroadcastWirelessResetDialog::s_reportMs);
    EXPECT_EQ(drive.text("status_label"), QString());
    ASSERT_TRUE(drive.click("wirelessResetNetwork_pushButton"));
    ASSERT_TRUE(runEnds(d.adapterJoin()));
    EXPECT_EQ(broadcasts().count("!W\r"), 2);
    EXPECT_EQ(frames(s_joinFrame), 1);
}

}  // namespace

namespace {

// Unplugged while blinking: the cycle ends, the button keeps "Stop".
TEST_F(Broadcast, UnplugEndsTheBlinkCycle)
{
    fixture.m_networkId = QStringLiteral("B07");
    BroadcastBlinkDialog d(&model, &fixture);
    fwtest::DialogDriver drive(&d);
    ASSERT_NO_FATAL_FAILURE(startBlinking(d, drive));
    peer->hangUp();
    ASSERT_TRUE(waitUntilReleased());
    // The reader thread tells the holder and the dialog one after the other: the
    // dialog may hear of it after the holder has let the adapter go.
    EXPECT_TRUE(fwtest::pumpUntil([&] { return !d.isBlinking(); }, 20000));
    EXPECT_EQ(d.adapterJoin()->adapter(), nullptr);
    EXPECT_EQ(drive.text("blinkNetwork_pushButton"), QStringLiteral("Stop"));
    fwtest::moveClock(dlgClock, 9000);
    EXPECT_EQ(blinks(), 1);
}

// Stop while the held adapter was released and none is listed: the blink stops at once,
// without the question for an adapter.
TEST_F(Broadcast, StopAsksForNoAdapter)
{
    fixture.m_networkId = QStringLiteral("B07");
    BroadcastBlinkDialog d(&model, &fixture);
    fwtest::DialogDriver drive(&d);
    ASSERT_NO_FATAL_FAILURE(startBlinking(d, drive));

    gg->deleteGateway();  // released without a signal to the dialog
    std::unique_ptr<fwpeer::RadioCoprocessorPty> unlisted = std::move(peers.back());
    peers.pop_back();
    bool asked = false;
    QTimer::singleShot(0, [&asked] {
        if (EmberDialog* ask = GlobalGateway::Instance()->prompt()) {
            asked = true;
            ask->reject();
        }
    });
    ASSERT_TRUE(drive.click("blinkNetwork_pushButton"));  // Stop
    EXPECT_FALSE(asked);
    EXPECT_FALSE(d.isBlinking());
    EXPECT_EQ(drive.text("blinkNetwork_pushButton"), QStringLiteral("Blink"));
    EXPECT_EQ(drive.text("status_label"), QString());
    QCoreApplication::processEvents();
    peers.push_back(std::move(unlisted));
}

}  // namespace
