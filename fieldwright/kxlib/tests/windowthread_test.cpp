#include <gtest/gtest.h>

#include <QMutex>
#include <QSettings>
#include <QThread>

#include <functional>
#include <memory>

#include "atmoduletelnet.h"
#include "bodyworker.h"
#include "ethermodulepeer.h"
#include "fixtureunitpty.h"
#include "gateway_ether.h"
#include "gateway_usb_ember.h"
#include "kxgn.h"
#include "logcapture.h"
#include "pmu_usb.h"
#include "qttelnet.h"
#include "radiocoprocessorpty.h"
#include "windowthread.h"

namespace {

// The device library's tests drive the links from the test's own thread, which shows no
// window: here the window's thread is named only by the cases below that say so.
class LibraryTestsShowNoWindow : public ::testing::Environment
{
    void SetUp() override { WindowThread::set(nullptr); }
};
[[maybe_unused]] ::testing::Environment* const s_noWindow =
    ::testing::AddGlobalTestEnvironment(new LibraryTestsShowNoWindow);

// The test's thread is the window's while it lives; the faults told are collected.
class WindowHere
{
public:
    WindowHere()
    {
        WindowThread::set(QThread::currentThread());
        m_previous = WindowThread::setFaultHandler([this](const QString& device) {
            QMutexLocker locker(&m_lock);
            m_faults << device;
        });
    }
    ~WindowHere()
    {
        WindowThread::setFaultHandler(m_previous);
        WindowThread::set(nullptr);
    }
    QStringList faults() const
    {
        QMutexLocker locker(&m_lock);
        return m_faults;
    }

private:
    mutable QMutex m_lock;
    QStringList m_faults;
    std::function<void(const QString&)> m_previous;
};

// Runs f on a worker and waits for its end.
void onWorker(const std::function<void()>& f)
{
    fwtest::runOnAWorker(f);
}

}  // namespace

// Every link tells of an exchange begun on the window's thread, and the exchange goes on: the
// USB cable's line link, the AT gateways' telnet link, the Ethernet modules' configuration
// requests and the adapters' conversations. Begun on a worker, none is told.
TEST(WindowThreadCheck, AnExchangeOnTheWindowsThreadIsCaughtOnEveryLink)
{
    // The cable: a fixture unit on a pseudo-terminal.
    {
        fwpeer::FixtureUnitPty pty;
        PMU_USB pmu(pty.slavePath());
        pmu.setTimeoutMs(2000);
        WindowHere window;
        QString reply;
        // The very first command through the object is not awaited: the second is.
        onWorker([&] {
            pmu.issueCommand(QStringLiteral("G0002"), reply, 5);
            pmu.issueCommand(QStringLiteral("G0002"), reply, 5);
        });
        EXPECT_TRUE(window.faults().isEmpty());
        EXPECT_EQ(pmu.issueCommand(QStringLiteral("G0002"), reply, 5), KXResult::Success) << "the exchange went on";
        EXPECT_EQ(reply, QStringLiteral("0A123456"));
        EXPECT_EQ(window.faults(), QStringList {pty.slavePath()}) << "serial link";
    }
    // The telnet link of an AT-command gateway.
    {
        fwpeer::AtModuleTelnet peer;
        QSettings().setValue(QStringLiteral("atGatewayTelnetPort"), peer.port());
        Gateway_Ether gateway(fwpeer::AtModuleTelnet::address());
        WindowHere window;
        KXResult opened = KXResult::Failure;
        onWorker([&] { opened = gateway.openConnection(); });
        ASSERT_EQ(opened, KXResult::Success);
        EXPECT_TRUE(window.faults().isEmpty());
        EXPECT_EQ(gateway.gatewayTextCommand(QStringLiteral("ATI"), nullptr), KXResult::Success);
        const QString at = QStringLiteral("%1:%2").arg(fwpeer::AtModuleTelnet::address()).arg(peer.port());
        EXPECT_EQ(window.faults(), QStringList {at}) << "telnet link";
        onWorker([&] { gateway.closeConnection(); });
        // The wait for the connection too, which no command need follow.
        QtTelnet client;
        client.connectToHost(fwpeer::AtModuleTelnet::address(), peer.port());
        EXPECT_TRUE(client.socket()->waitForConnected(5000)) << "the wait went on";
        client.close();
        EXPECT_EQ(window.faults(), (QStringList {at, at})) << "telnet link's wait for its connection";
        QSettings().remove(QStringLiteral("atGatewayTelnetPort"));
    }
    // The configuration requests of an Ethernet gateway module.
    {
        fwpeer::EtherModulePeer peer;
        KXGN::setPortForTests(peer.udpPort());
        WindowHere window;
        int port = 0;
        onWorker([&] { KXGN(QHostAddress(fwpeer::EtherModulePeer::address())).getPort(port); });
        EXPECT_TRUE(window.faults().isEmpty());
        KXGN module(QHostAddress(fwpeer::EtherModulePeer::address()));
        EXPECT_TRUE(module.getPort(port));
        EXPECT_EQ(port, peer.tcpPort());
        EXPECT_EQ(window.faults(), QStringList {fwpeer::EtherModulePeer::address()}) << "module configuration";
        KXGN::setPortForTests(KXGN::s_port);
    }
    // A radio adapter's conversation.
    {
        fwpeer::RadioCoprocessorPty peer;
        Gateway_USB_Ember gw(peer.slavePath(), 115200, false);
        WindowHere window;
        bool real = false;
        onWorker([&] { real = gw.isRealGateway(); });
        ASSERT_TRUE(real);
        EXPECT_TRUE(window.faults().isEmpty());
        quint16 id = 0;
        EXPECT_EQ(gw.ezspGetNodeId(id), KXResult::Success);
        EXPECT_EQ(window.faults(), QStringList {gw.toString()}) << "adapter";
    }
}

// In the program no handler is installed: the fault is logged at level 1 and the exchange goes on.
TEST(WindowThreadCheck, TheProgramLogsTheFault)
{
    fwpeer::FixtureUnitPty pty;
    PMU_USB pmu(pty.slavePath());
    pmu.setTimeoutMs(2000);
    fwtest::LogCapture log(1);
    WindowHere window;
    const auto installed = WindowThread::setFaultHandler({});
    QString reply;
    pmu.issueCommand(QStringLiteral("G0002"), reply, 5);
    WindowThread::setFaultHandler(installed);
    EXPECT_TRUE(pty.waitForRequests(1, 5000)) << "the exchange went on";
    EXPECT_EQ(log.matchingUnquoted(QStringLiteral("Bug: an exchange with %1 on the window's thread").arg(pty.slavePath()))
                  .size(),
              1);
}
