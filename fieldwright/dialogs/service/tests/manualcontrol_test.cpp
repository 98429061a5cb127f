#include <gtest/gtest.h>

#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>

#include "blinkdialog.h"
#include "dialogdriver.h"
#include "embergateway.h"
#include "fixtureregisters.h"
#include "manualcontroldialog.h"
#include "pmu_remote.h"
#include "radiosite.h"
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
        addFixture(s_sn, s_fw).setName(QStringLiteral("Hall 3"));
        map.m_networkId = QStringLiteral("B07");
        map.m_EEfwRevDate = s_fw;
        map.m_EEminDim = 0x7000;
        map.m_EErampUpSpeed = 0x0100;
        map.m_EErampDownSpeed = 0x0080;
        map.setEEDaylightHarvestingEnabled(true);
        pmus << &map;
    }
    // The unit's requests since the last call.
    QStringList sent()
    {
        const QStringList all = peer->core().unitOf(s_sn)->requests();
        const QStringList fresh = all.mid(seen);
        seen = int(all.size());
        return fresh;
    }
    std::unique_ptr<ManualControlDialog> openConnected()
    {
        auto d = std::make_unique<ManualControlDialog>(&pmus);
        d->show();
        fwtest::moveClock(dlgClock, ManualControlDialog::s_startMs);
        return d;
    }

    PMU_Remote map {s_sn, s_sn & 0xFFFF};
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
        const QString l = QString::fromLatin1(level);
        EXPECT_EQ(sent(), (QStringList {"S0029 000000B4", "S0026 " + l, "S0027 " + l})) << percent;
        EXPECT_EQ(drive.text("status_label"), QStringLiteral("Level: %1").arg(percent));
    }
    QSignalSpy changed(d.get(), &ManualControlDialog::sigMapChanged);
    d.reset();
    EXPECT_EQ(sent(), (QStringList {"S0048 05", "S0071 0100", "S0072 0080", "S0029 00000001"}));
    EXPECT_TRUE(map.getEEDaylightHarvestingEnabled());
    EXPECT_EQ(map.m_EErampUpSpeed, 0x0100u);
    EXPECT_EQ(map.m_EErampDownSpeed, 0x0080u);
    EXPECT_EQ(map.m_gateway, nullptr);  // it had none
}

// A record bound to the adapter by discovery keeps that binding; closed
// before connecting, only the 1 s time-out goes out, through that gateway.
TEST_F(ManualControl, CloseBeforeConnectingKeepsTheRecordsGateway)
{
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(nullptr, false);
    ASSERT_NE(adapter, nullptr);
    ASSERT_EQ(GlobalGateway::Instance()->joinNetwork(RVNetwork::panidFromNwid("B07"), RVNetwork::chmaskFromNwid("B07"),
                                                     true, true, true, 0, false),
              KXResult::Success);
    map.setGateway(adapter);
    {
        ManualControlDialog d(&pmus);
        d.show();
        fwtest::moveClock(dlgClock, 500);
    }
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
    QSignalSpy changed(d.get(), &ManualControlDialog::sigMapChanged);
    d.reset();
    EXPECT_GE(changed.count(), 1);  // the restores could not be written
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
        ManualControlDialog m(nullptr);
        m.setGeometry(manualRect);
        m.show();
    }
    EXPECT_FALSE(QSettings().value("blinkDlgGeometry").toByteArray().isEmpty());
    EXPECT_FALSE(QSettings().value("manualControlDlgGeometry").toByteArray().isEmpty());
    BlinkDialog b({});
    ManualControlDialog m(nullptr);
    EXPECT_EQ(b.size(), blinkRect.size());
    EXPECT_EQ(m.size(), manualRect.size());
}

}  // namespace
