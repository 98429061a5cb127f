// The gateway assignment wizard's search and program with the Ethernet module answering and
// silent: the reads of the gateways found, and the name's write, run on workers, so the window's
// thread never waits for the module, and Cancel or a close is taken at once.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSettings>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "assignwizard.h"
#include "awconnectpage.h"
#include "dialogdriver.h"
#include "discoveryagent.h"
#include "ethermodulepeer.h"
#include "gapmeter.h"
#include "gateway.h"
#include "kxgn.h"
#include "kxworker.h"
#include "lobbygateway.h"
#include "offsetclock.h"
#include "recordinghost.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "scriptedprompts.h"
#include "workerkit.h"

namespace {

constexpr qint64 kMostLateMs = 250;

class WindowThreadAssign : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        addingtest::answerAsLobbyGateway(peer);
        addingtest::listLoopbackInterfaces(1);
        makeMap();
    }
    void makeMap()
    {
        model = std::make_unique<RVModel>();
        ASSERT_TRUE(model->createRVNetwork(QStringLiteral("B02")));
        QUuid uuid;
        model->createRVZone(uuid);
        RVZone* z = model->getRVZonebyUUID(uuid);
        z->m_name = QStringLiteral("Zone B02");
        z->m_networkId = QStringLiteral("B02");
    }
    void TearDown() override
    {
        stopTicker();
        wizard.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(KXWorker::finishHandedOff());
        model.reset();
        DiscoveryAgent::setInterfaceLister({});
        KXGN::setPortForTests(KXGN::s_port);
        QSettings().clear();
    }

    // The clock moves on from a thread of its own, at about twice the real pace: a wait of
    // the module on the window's thread stands for about half of its 2000 ms there, and the
    // window's thread need not run for the clock to move.
    void startTicker()
    {
        ticking = true;
        ticker = std::thread([this] {
            while (ticking) {
                clock.advance(10);
                peer.waitForUdpRequests(1 << 30, 5);
            }
        });
    }
    void stopTicker()
    {
        ticking = false;
        if (ticker.joinable())
            ticker.join();
    }

    QAbstractButton* button(QWizard::WizardButton which) const { return wizard->button(which); }
    fwtest::DialogDriver page() const { return fwtest::DialogDriver(wizard->currentPage()); }
    QComboBox* gateways() const { return page().find<QComboBox>(QStringLiteral("gw_comboBox")); }
    bool listed() const
    {
        return wizard->currentId() == int(AssignWizard::ConnectPage) && gateways()->count() == 1 &&
               gateways()->itemText(0).contains(QLatin1String("SN:"));
    }
    // Asked since the row's press.
    bool asked(quint16 command) const
    {
        for (const QByteArray& d : peer.udpRequests().mid(pressedAt))
            if (d.size() >= 6 && quint16(quint8(d[4]) | quint8(d[5]) << 8) == command)
                return true;
        return false;
    }
    void open()
    {
        wizard = std::make_unique<AssignWizard>(model.get(), QStringList {QStringLiteral("B02")}, host);
        wizard->show();
    }
    // From the wizard's start to its connect page, which searches at once.
    bool toConnectPage()
    {
        fwtest::DialogDriver drive(wizard.get());
        if (!drive.setChecked(QStringLiteral("device_radioButton"), true))
            return false;
        button(QWizard::NextButton)->click();
        return wizard->currentId() == int(AssignWizard::ConnectPage);
    }
    // Listed, then through the identify page to the program page.
    bool toProgramPage()
    {
        if (!toConnectPage() ||
            !fwtest::moveClockUntil(clock, [&] { return listed(); }, AWConnectPage::s_pollMs, 20000))
            return false;
        button(QWizard::NextButton)->click();
        if (wizard->currentId() != int(AssignWizard::IdentifyPage) ||
            !page().type(QStringLiteral("newGWName_lineEdit"), QStringLiteral("New GW")))
            return false;
        auto* networks = page().find<QComboBox>(QStringLiteral("newGWNetwork_comboBox"));
        networks->setCurrentIndex(networks->findText(QStringLiteral("B02")));
        emit networks->activated(networks->currentIndex());
        button(QWizard::NextButton)->click();
        return wizard->currentId() == int(AssignWizard::ProgramPage);
    }

    fwtest::OffsetClock clock;
    fwtest::CurrentClockScope clockScope {&clock};
    fwpeer::EtherModulePeer peer;
    ScriptedPrompts prompts;
    fwtest::RecordingHost host;
    std::unique_ptr<RVModel> model;
    std::unique_ptr<AssignWizard> wizard;
    qsizetype pressedAt = 0;
    std::atomic<bool> ticking {false};
    std::thread ticker;
};

}  // namespace

// Each exchange with the module answering and silent. From the press on the clock moves until
// the row's point is reached (answering: the result, as before; silent: the unanswered request
// out), a 50 ms timer on the window's thread never more than 250 ms late meanwhile; then Cancel
// or a close is taken at once, and the worker ends at its stop flag.
TEST_F(WindowThreadAssign, SearchAndProgramKeepTheWindowAnswering)
{
    enum class Out { Cancel, Close, Finished };
    struct Row
    {
        const char* name;
        std::function<bool()> before;   // unmeasured, up to the press
        std::function<void()> silence;  // the module's silence
        std::function<bool()> press;
        std::function<bool()> reached;
        std::function<bool()> shown;  // the result, as before
        Out out;
    };
    const auto finish = [this] {
        button(QWizard::FinishButton)->click();
        return true;
    };
    const Row rows[] = {
        {"search, answering", {}, {}, [this] { return toConnectPage(); }, [this] { return listed(); },
         [this] {
             return gateways()->itemText(0) == QStringLiteral("Lobby GW  SN: 00c0ffee  FW: 10.11.12") &&
                    button(QWizard::NextButton)->isEnabled();
         },
         Out::Cancel},
        {"search, the module silent on its name", {},
         [this] { peer.leaveUnanswered(KXGN::CmdGetName, 1 << 20); }, [this] { return toConnectPage(); },
         [this] { return asked(KXGN::CmdGetName); }, {}, Out::Close},
        {"program, answering", [this] { return toProgramPage(); }, {}, finish, [this] { return !wizard->isVisible(); },
         [this] {
             return wizard->result() == int(QDialog::Accepted) && model->m_gateways.size() == 1 &&
                    model->m_gateways.first()->m_name == QStringLiteral("New GW") &&
                    model->getRVNetworkByNwid(QStringLiteral("B02"))->m_gatewayUuid == model->m_gateways.first()->m_uuid;
         },
         Out::Finished},
        {"program, the module silent on the name", [this] { return toProgramPage(); },
         [this] { peer.leaveUnanswered(KXGN::CmdSetName, 1 << 20); }, finish,
         [this] { return asked(KXGN::CmdSetName); }, {}, Out::Cancel},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open();
        if (row.before) {
            ASSERT_TRUE(row.before());
        }
        if (row.silence)
            row.silence();
        startTicker();
        pressedAt = peer.udpRequests().size();
        fwtest::GapMeter gaps;
        ASSERT_TRUE(row.press());
        const bool reached = fwtest::pumpUntil(row.reached, 30000);
        gaps.stop();
        ASSERT_TRUE(reached);
        EXPECT_LE(gaps.longestMissMs(), kMostLateMs) << "the window's thread stood still";
        if (row.shown) {
            EXPECT_TRUE(row.shown());
        }

        // The way out, with no event handled after it.
        switch (row.out) {
        case Out::Cancel:
            button(QWizard::CancelButton)->click();
            break;
        case Out::Close:
            wizard->close();
            break;
        case Out::Finished:
            break;
        }
        EXPECT_FALSE(wizard->isVisible());
        // Ended at its stop flag: the module's 2000 ms wait does not run out meanwhile.
        stopTicker();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(fwtest::pumpUntil([] { return KXWorker::handedOffAlive() == 0; }, 3000));
        if (row.out != Out::Finished) {
            // Nothing of the wizard's stays in the map.
            EXPECT_TRUE(model->m_gateways.isEmpty());
        }
        wizard.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(KXWorker::finishHandedOff());
        makeMap();
        peer.leaveUnanswered(KXGN::CmdGetName, 0);
        peer.leaveUnanswered(KXGN::CmdSetName, 0);
    }
}
