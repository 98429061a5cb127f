// The join button of the demonstration window: joining the chosen network as
// a router (a chosen segment of a split one), forming it in tabletop mode, and
// leaving it.

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include "adapterpress.h"
#include "closework.h"
#include "demofixturedialog.h"
#include "demojoindialog.h"
#include "demowindow.h"
#include "demowindowform.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "prompts.h"
#include "rvnetwork.h"

namespace {

constexpr int kAttempts = 6;
constexpr int kRouter = 1;
constexpr int kCoordinator = 0;
constexpr unsigned int kSegmentHops = 3;

QString hex(quint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0'));
}

}  // namespace

struct DemoWindow::MoveResult
{
    KXResult result = KXResult::Failure;
    // The result was a time-out of a request the adapter never answered.
    bool silent = false;
    // The segments a join's scan found of a split network.
    QStringList split;
};

namespace {

void take(DemoWindow::MoveResult& r, KXResult result)
{
    r.result = result;
    r.silent = result == KXResult::Timeout && EmberGateway::lastRequestOfThisThreadUnanswered()
               && !KXWorker::currentCancelled();
}

}  // namespace

void DemoWindow::on_m_joinButton_clicked()
{
    KXDebug(100, Q_FUNC_INFO);
    // One move at a time: the button is held while one works.
    if (isMoving())
        return;
    switch (m_state) {
    case JOINED_AS_ROUTER:
    case JOINED_AS_COORDINATOR:
        handleLeaveNetwork();
        break;
    case NO_GATEWAY:
        Prompts::warning(this, tr("Join Error"), tr("No USB Wireless Adapter connected"));
        break;
    case GATEWAY_CONNECTED:
        handleJoinNetwork();
        break;
    default:
        break;
    }
}

bool DemoWindow::isMoving() const
{
    return PressWork::isRunning(m_move);
}

void DemoWindow::dropMove()
{
    if (!isMoving())
        return;
    PressWork::drop(m_move);
    m_move.clear();
    ui->m_joinButton->setEnabled(true);
}

void DemoWindow::moveThen(const QString& name, std::function<void(EmberGateway&, MoveResult&)> move,
                          std::function<void(const MoveResult&)> then, std::function<void()> lost)
{
    const std::shared_ptr<EmberGateway> adapter = m_adapter;
    if (!adapter)
        return;
    auto r = std::make_shared<MoveResult>();
    ui->m_joinButton->setEnabled(false);
    m_move = PressWork::startThen(
        this, name, [adapter, r, move = std::move(move)] { move(*adapter, *r); },
        [this, adapter, r, then = std::move(then), lost = std::move(lost)] {
            m_move.clear();
            ui->m_joinButton->setEnabled(true);
            if (!isVisible())
                return;
            // Lost meanwhile, its loss told already: the result is for an adapter gone. A
            // move that met the loss itself tells it too, as the adapter's own signal does.
            const bool metTheLoss = r->result == KXResult::UsbDisconnected && !m_gateway;
            if ((m_gateway != adapter.get() || !m_gateway) && !metTheLoss) {
                if (lost)
                    lost();
                return;
            }
            then(*r);
        },
        adapter);
}

void DemoWindow::handleJoinNetwork()
{
    if (m_joinDialog->exec() != QDialog::Accepted)
        return;
    // The dialog may have run a loss of the adapter in its event loop.
    if (!m_gateway)
        return;
    m_tabletopMode = m_joinDialog->getEnableTabletop();
    const QString nwid = m_joinDialog->getUseDefaultNetwork()
                             ? RVNetwork::s_FactoryDefaultNwidStr
                             : m_joinDialog->getNetworkGroup() + m_joinDialog->getNetworkFreq();
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);

    const QString asRouter = tr("Using %1 to join network %2 as a router...").arg(m_gateway->getAddress(), nwid);
    KXDebug(100, Q_FUNC_INFO) << asRouter;
    showStatusMessage(asRouter, 0);
    const char* const fn = Q_FUNC_INFO;
    moveThen(
        QStringLiteral("demonstration join"),
        [fn, panid, chmask](EmberGateway& adapter, MoveResult& r) {
            for (int attempt = 1; attempt <= kAttempts; ++attempt) {
                // A stopped join tries no more.
                if (KXWorker::currentCancelled())
                    return;
                take(r, adapter.joinNetwork(kRouter, panid, chmask, 0));
                KXDebug(100, fn) << "joinNetwork returned " << r.result.toString();
                if (r.result == KXResult::BifurcatedNetwork) {
                    r.split = EmberGateway::lastSplitOfThisThread();
                    return;
                }
                if (r.result == KXResult::UsbDisconnected || r.result == KXResult::Success)
                    return;
            }
        },
        [this, nwid, panid, chmask](const MoveResult& r) { routerAttemptsEnded(nwid, panid, chmask, r); });
}

void DemoWindow::routerAttemptsEnded(const QString& nwid, quint64 panid, quint64 chmask, const MoveResult& r)
{
    if (r.result == KXResult::BifurcatedNetwork) {
        m_split = r.split;
        return joinSegment(nwid, panid, chmask);
    }
    if (r.result == KXResult::UsbDisconnected)
        return handleGatewayDisconnect();
    if (r.result == KXResult::Success)
        return routerJoined(nwid);
    // A silent adapter is no reason to form the network: the fixtures are not to blame.
    if (!m_tabletopMode || r.silent) {
        joinFailed(r, tr("Unable to join selected network as router."));
        ui->m_selectFixtureButton->setEnabled(false);
        return;
    }
    const QString asCoordinator = tr("Using %1 to join network %2 as a coordinator").arg(m_gateway->getAddress(), nwid);
    KXDebug(100, Q_FUNC_INFO) << asCoordinator;
    showStatusMessage(asCoordinator, 0);
    const char* const fn = Q_FUNC_INFO;
    moveThen(
        QStringLiteral("demonstration join as coordinator"),
        [fn, panid, chmask](EmberGateway& adapter, MoveResult& r) {
            take(r, adapter.joinNetwork(kCoordinator, panid, chmask, 0));
            KXDebug(100, fn) << "joinNetwork returned " << r.result.toString();
        },
        [this, nwid](const MoveResult& r) {
            if (r.result == KXResult::Success)
                return coordinatorJoined(nwid);
            if (r.result == KXResult::UsbDisconnected)
                return handleGatewayDisconnect();
            joinFailed(r, tr("Unable to join selected network as coordinator."));
        });
}

void DemoWindow::joinFailed(const MoveResult& r, const QString& text)
{
    if (r.silent) {
        const QString silent = AdapterPress::silentText(r.result);
        KXDebug(100, Q_FUNC_INFO) << silent;
        ui->m_statusBar->showMessage(silent, 0);
        // The adapter did not answer: it is not shown as connected.
        ui->m_networkStatusLabel->setText(silent);
        Prompts::warning(this, tr("Join Failed"), silent);
        return;
    }
    Prompts::warning(this, tr("Join Failed"), text);
}

void DemoWindow::joinSegment(const QString& nwid, quint64 panid, quint64 chmask)
{
    QString choice;
    // The choice runs a modal loop, in which the adapter may be lost.
    if (!askForBifurcatedJoin(choice) || !m_gateway)
        return;
    // "<extended PAN id>,<short PAN id>", both hexadecimal.
    const QStringList parts = choice.split(QLatin1Char(','), Qt::KeepEmptyParts);
    bool ok = false;
    const quint32 field = parts.size() > 1 ? parts.at(1).toUInt(&ok, 16) : 0;
    if (!ok) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Failed to convert BifurcationDialog str to short panid:" << choice;
        Prompts::warning(this, tr("Join Failed"), tr("Unable to join selected network as router."));
        return;
    }
    const quint16 shortPanId = quint16(field & 0xFFFF);
    const char* const fn = Q_FUNC_INFO;
    moveThen(
        QStringLiteral("demonstration join of a segment"),
        [fn, panid, chmask, shortPanId](EmberGateway& adapter, MoveResult& r) {
            for (int attempt = 1; attempt <= kAttempts; ++attempt) {
                if (KXWorker::currentCancelled())
                    return;
                {
                    KXDebug line(100, fn);
                    line.writeRaw(QStringLiteral("Joining network %1: %2 as router with shortpanid %3: %4")
                                      .arg(hex(panid, 16), hex(chmask, 4), hex(shortPanId, 4))
                                      .arg(attempt));
                }
                take(r, adapter.joinNetworkWithShortPanId(kRouter, panid, chmask, shortPanId, kSegmentHops));
                if (r.result == KXResult::Success || r.result == KXResult::UsbDisconnected)
                    return;
            }
        },
        [this, nwid](const MoveResult& r) {
            if (r.result == KXResult::Success)
                return routerJoined(nwid);
            if (r.result == KXResult::UsbDisconnected)
                return handleGatewayDisconnect();
            joinFailed(r, tr("Unable to join selected network as router."));
        });
}

bool DemoWindow::askForBifurcatedJoin(QString& choice)
{
    // The segment choice of the join this window just made, among the segments that join
    // found: a bifurcation dialog of this window, shown for two or more.
    return GlobalGateway::askForBifurcatedJoin(m_split, this, choice);
}

void DemoWindow::routerJoined(const QString& nwid)
{
    ui->m_statusBar->clearMessage();
    m_state = JOINED_AS_ROUTER;
    QString status = tr("Joined %1").arg(nwid);
    if (m_tabletopMode)
        status += tr(" (Tabletop Mode)");
    ui->m_networkStatusLabel->setText(status);
    ui->m_joinButton->setText(tr("Leave"));
    ui->m_selectFixtureButton->setEnabled(true);
}

void DemoWindow::coordinatorJoined(const QString& nwid)
{
    ui->m_statusBar->clearMessage();
    m_state = JOINED_AS_COORDINATOR;
    ui->m_networkStatusLabel->setText(tr("Joined network %1").arg(nwid));
    ui->m_joinButton->setText(tr("Leave"));
    ui->m_selectFixtureButton->setEnabled(true);
}

void DemoWindow::handleLeaveNetwork(std::function<void()> after)
{
    // The fixture returns to its own behaviour before the adapter leaves: the leave waits its
    // turn after the fixture's presses, the join button held meanwhile.
    ui->m_joinButton->setEnabled(false);
    fixtureJob([this, after = std::move(after)](Done done) {
        const auto leave = [this, after, done] {
            done();
            if (!m_gateway || !m_adapter || isMoving()) {
                ui->m_joinButton->setEnabled(!isMoving());
                if (after)
                    after();
                return;
            }
            moveThen(
                QStringLiteral("demonstration leave"),
                [](EmberGateway& adapter, MoveResult& r) { take(r, adapter.leaveNetwork()); },
                [this, after](const MoveResult& r) {
                    if (r.result != KXResult::Success) {
                        Prompts::warning(this, tr("Network Error"),
                                         r.silent ? AdapterPress::silentText(r.result) : tr("Failed to leave network."));
                    } else {
                        m_fixtureDialog->handleLeaveNetwork();
                        ui->m_selectFixtureButton->setEnabled(false);
                        ui->m_modeTabWidget->setEnabled(false);
                        m_state = GATEWAY_CONNECTED;
                        ui->m_networkStatusLabel->setText(tr("Wireless Adapter Connected"));
                        ui->m_joinButton->setText(tr("Join..."));
                        ui->m_fixtureSNLabel->setText(tr("--------"));
                    }
                    if (after)
                        after();
                },
                after);
        };
        if (m_pmu && ui->m_modeTabWidget->currentIndex() == 0)
            return exitManualMode(leave);
        leave();
    });
}
