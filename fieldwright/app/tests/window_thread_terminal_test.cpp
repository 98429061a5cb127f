// The terminal's own roads beside the window: the USB cable (its search and its commands) and an
// Ethernet gateway (its commands and its leave), the device answering and silent. The fixture
// unit on a pseudo-terminal is the cable's; the gateway is found on loopback and carries the
// map's fixture. A 50 ms timer on the window's thread is never more than 250 ms late.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

#include <atomic>
#include <functional>
#include <memory>

#include "cooltermdialog.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "ethermodulepeer.h"
#include "fakegateway.h"
#include "fixtureunitpty.h"
#include "gapmeter.h"
#include "kxgn.h"
#include "kxworker.h"
#include "pacedescape.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "radiosite.h"
#include "rvmodel.h"
#include "workerkit.h"

namespace {

constexpr quint32 kSn = 0x0A5B1234;
constexpr quint32 kGatewaySn = 0x00A1A1A1;
constexpr quint64 kFw = 0x020200170C01ull;
constexpr qint64 kMostLateMs = 250;
// Each pass of the USB search asks a unit its serial number six times: three tries of
// PMU_USB::isRealPMUAtPort, two reads each.
constexpr int kReadsPerPass = 6;

class WindowThreadTerminal : public fwtest::RadioSite
{
protected:
    void SetUp() override
    {
        RadioSite::SetUp();
        gwClock.paceAtOnce();
        addFixture(kSn, kFw);
        pmu = new PMU_Remote(kSn, kSn & 0xFFFF);
        pmu->m_uuid = QUuid::createUuid();
        pmu->m_networkId = QStringLiteral("B07");
        pmu->m_EEfwRevDate = kFw;
        pmu->setNumLightBars(2);
        model.m_pmus.append(pmu);
        // The map's gateway, found by its module's answer on loopback.
        auto* record = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, QStringLiteral("B07"));
        record->m_sn = kGatewaySn;
        record->m_name = QStringLiteral("Hall");
        model.m_gateways.append(record);
        module.setSerialNumber(kGatewaySn);
        KXGN::setPortForTests(module.udpPort());
        DiscoveryAgent::setInterfaceLister([] {
            return QList<EthernetInterface> {{QStringLiteral("Ethernet"), QStringLiteral("en0"),
                                              QStringLiteral("00:11:22:33:44:55"), QHostAddress(QStringLiteral("127.0.0.2")),
                                              QHostAddress(QStringLiteral("127.0.0.1"))}};
        });
        DiscoveryAgent::setGatewayMaker([this](const QHostAddress&, quint32, bool&) -> Gateway* {
            auto* gw = new fwpeer::FakeGateway(Gateway::TypeTCPEmber, QStringLiteral("B07"));
            gw->setClock(&dlgClock);
            gw->addUnit(kSn).setRegister(0x68, QStringLiteral("04"));
            gw->setCommandHook([this](quint64, const QString&) { silentWhile(commandsSilent); });
            gw->setLeaveHook([this] {
                silentWhile(leaveSilent);
                ++leaves;
            });
            return gw;
        });
    }
    void TearDown() override
    {
        commandsSilent = leaveSilent = false;
        DiscoveryAgent::setGatewayMaker({});
        DiscoveryAgent::setInterfaceLister({});
        KXGN::setPortForTests(KXGN::s_port);
        RadioSite::TearDown();
    }
    // A gateway that does not answer while silent is set: its wait ends at the caller's stop
    // flag, as a device wait does, or (a safety net) after ten seconds.
    void silentWhile(const std::atomic<bool>& silent)
    {
        if (!silent)
            return;
        heard = true;
        QElapsedTimer waited;
        waited.start();
        while (silent && waited.elapsed() < 10000)
            if (!KXWorker::devicePause(KXClock::system(), 5))
                return;
    }
    // The fixture on a cable, plugged in.
    fwpeer::FixtureUnitPty& plugCable()
    {
        cable = std::make_unique<fwpeer::FixtureUnitPty>(kSn);
        cable->unit().setRegister(0x68, QStringLiteral("03"));
        cables = {cable->slavePath()};
        return *cable;
    }
    static void type(fwtest::DialogDriver& drive, const char* text)
    {
        drive.find<QLineEdit>(QStringLiteral("command_lineEdit"))->setText(QString::fromLatin1(text));
        drive.click(QStringLiteral("sendCommand_pushButton"));
    }
    static QString pane(fwtest::DialogDriver& drive)
    {
        return drive.find<QTextEdit>(QStringLiteral("results_textEdit"))->toPlainText();
    }

    RVModel model;
    PMU_Remote* pmu = nullptr;
    fwpeer::EtherModulePeer module;
    std::unique_ptr<fwpeer::FixtureUnitPty> cable;
    std::atomic<bool> commandsSilent {false};
    std::atomic<bool> leaveSilent {false};
    std::atomic<bool> heard {false};
    std::atomic<int> leaves {0};
};

}  // namespace

// Connect via USB with a cable device plugged: one that answers is connected; one that takes
// every byte and answers nothing is tried pass after pass while the window answers, and Escape
// is taken at once.
TEST_F(WindowThreadTerminal, TheUsbSearchKeepsTheWindowAnswering)
{
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "the cable device silent" : "the cable device answering");
        fwpeer::FixtureUnitPty& unit = plugCable();
        if (silent)
            unit.script().silence(QString(), -1);
        auto d = std::make_unique<CoolTermDialog>(QList<QUuid> {pmu->m_uuid}, &model);
        fwtest::DialogDriver drive(d.get());
        d->show();
        QCoreApplication::processEvents();
        // The unit's reply waits run on the dialogs' clock, moved on from the window's thread;
        // Escape once a third pass has begun, from there too.
        fwtest::PacedEscape escape(
            d.get(), [&] { return unit.unit().requests().size() > 2 * kReadsPerPass; }, dlgClock, 1000);
        fwtest::GapMeter gaps;
        if (silent)
            escape.start();
        drive.click(QStringLiteral("connectViaUSB_pushButton"));
        if (silent) {
            EXPECT_TRUE(fwtest::pumpUntil([&] { return escape.escaped(); }, 120000)) << "no third pass";
            EXPECT_TRUE(escape.goneAtOnce()) << "Escape was not taken at once";
            EXPECT_EQ(d->usbFixture(), nullptr);
        } else {
            EXPECT_TRUE(fwtest::pumpUntil([&] { return d->usbFixture() != nullptr; }, 20000));
            EXPECT_EQ(drive.text(QStringLiteral("status_label")), QStringLiteral("0A5B1234 connected."));
            EXPECT_TRUE(drive.isEnabled(QStringLiteral("sendCommand_pushButton")));
        }
        fwtest::pumpUntil([] { return false; }, 100);
        escape.stop();
        gaps.stop();
        EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
        d.reset();
        EXPECT_TRUE(KXWorker::finishHandedOff()) << "the search outlived the workers' bound";
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
        cables.clear();
        cable.reset();
    }
}

namespace {

// One exchange of the terminal's cable and Ethernet roads: the road it goes by, its press, the
// result it shows, and the device made silent to it.
struct Road
{
    const char* name;
    // Connects the dialog by the road, the device answering; true then.
    std::function<bool(CoolTermDialog&, fwtest::DialogDriver&)> connect;
    std::function<void(fwtest::DialogDriver&)> press;
    // The result shown, the device answering.
    std::function<bool(CoolTermDialog&, fwtest::DialogDriver&)> shown;
    // Makes the device silent to the press; and whether the silent device has what it was sent.
    std::function<void()> silence;
    std::function<bool()> sent;
    // Cancel (Escape) or the close.
    std::function<void(QDialog&)> wayOut;
};

}  // namespace

// For each road: the device answering and silent. The window's 50 ms timer is never more than
// 250 ms late from the press to past the way out, which is taken at once, and the road's workers
// end within the workers' bound; answering, the result is shown as before.
TEST_F(WindowThreadTerminal, TheCableAndEthernetRoadsKeepTheWindowAnswering)
{
    const auto connectUsb = [this](CoolTermDialog& d, fwtest::DialogDriver& drive) {
        plugCable();
        drive.click(QStringLiteral("connectViaUSB_pushButton"));
        return fwtest::pumpUntil([&] { return d.usbFixture() != nullptr; }, 20000);
    };
    const auto connectGateway = [](CoolTermDialog& d, fwtest::DialogDriver& drive) {
        drive.click(QStringLiteral("connectViaGateway_pushButton"));
        return fwtest::pumpUntil([&] { return d.isConnected() && d.etherGateway() != nullptr; }, 20000);
    };
    const auto escape = [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); };
    const auto close = [](QDialog& d) { d.close(); };
    const auto cableSilent = [this] { cable->script().silence(QString(), -1); };
    qsizetype cableAsked = 0;
    const auto cableSent = [this, &cableAsked] { return cable->unit().requests().size() > cableAsked; };
    const QList<Road> roads = {
        {"the cable, a typed command", connectUsb,
         [](fwtest::DialogDriver& drive) { type(drive, "g0068"); },
         [](CoolTermDialog&, fwtest::DialogDriver& drive) { return pane(drive).endsWith(QStringLiteral("G0068\nG0068: 03")); },
         cableSilent, cableSent, escape},
        {"the cable, a macro of several commands", connectUsb,
         [](fwtest::DialogDriver& drive) { type(drive, "lbblm"); },
         [](CoolTermDialog&, fwtest::DialogDriver& drive) {
             const QString text = pane(drive);
             return text.contains(QStringLiteral("S0068 08: 08")) && text.contains(QStringLiteral("S0068 02: 02"))
                    && text.endsWith(QStringLiteral("-- End LightBarBootLoaderMode Macro --\n"));
         },
         cableSilent, cableSent, close},
        {"the gateway, a typed command", connectGateway,
         [](fwtest::DialogDriver& drive) { type(drive, "g0068"); },
         [](CoolTermDialog&, fwtest::DialogDriver& drive) { return pane(drive).endsWith(QStringLiteral("G0068\nG0068: 04")); },
         [this] { commandsSilent = true; }, [this] { return heard.load(); }, escape},
        {"the gateway's leave at a change of road", connectGateway,
         [](fwtest::DialogDriver& drive) { drive.click(QStringLiteral("connectWirelessly_pushButton")); },
         [this](CoolTermDialog& d, fwtest::DialogDriver& drive) {
             return leaves == 1 && !d.etherGateway() && !d.networkLocked()
                    && pane(drive).endsWith(QStringLiteral("Joined network B07"));
         },
         [this] { leaveSilent = true; }, [this] { return heard.load(); }, close},
    };
    for (const Road& road : roads) {
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, the device %2")
                             .arg(QLatin1String(road.name), silent ? QStringLiteral("silent") : QStringLiteral("answering"))
                             .toStdString());
            commandsSilent = leaveSilent = heard = false;
            leaves = 0;
            auto d = std::make_unique<CoolTermDialog>(QList<QUuid> {pmu->m_uuid}, &model);
            fwtest::DialogDriver drive(d.get());
            d->show();
            QCoreApplication::processEvents();
            ASSERT_TRUE(road.connect(*d, drive)) << pane(drive).toStdString();
            if (silent)
                road.silence();
            cableAsked = cable ? cable->unit().requests().size() : 0;
            fwtest::GapMeter gaps;
            road.press(drive);
            if (silent) {
                EXPECT_TRUE(fwtest::pumpUntil(road.sent, 20000)) << "the press sent nothing";
                fwtest::pumpUntil([] { return false; }, 300);
                road.wayOut(*d);
                EXPECT_FALSE(d->isVisible()) << "the way out was not taken at once";
            } else {
                EXPECT_TRUE(fwtest::pumpUntil([&] { return road.shown(*d, drive); }, 30000))
                    << "no result shown: " << pane(drive).toStdString();
                road.wayOut(*d);
            }
            fwtest::pumpUntil([] { return false; }, 100);
            gaps.stop();
            EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
            d.reset();
            commandsSilent = leaveSilent = false;
            EXPECT_TRUE(KXWorker::finishHandedOff()) << "a worker outlived the workers' bound";
            EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 30000));
            cables.clear();
            cable.reset();
        }
    }
}
