// The join button of the demonstration window: joining the chosen network as
// a router (a chosen segment of a split one), forming it in tabletop mode, and
// leaving it.

#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include "demofixturedialog.h"
#include "demojoindialog.h"
#include "demowindow.h"
#include "demowindowform.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "kxdebug.h"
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

void DemoWindow::on_m_joinButton_clicked()
{
    KXDebug(100, Q_FUNC_INFO);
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
    // Painting the status runs queued slots: the adapter may be lost by now.
    if (!m_gateway)
        return;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const KXResult result = m_gateway->joinNetwork(kRouter, panid, chmask, 0);
        KXDebug(100, Q_FUNC_INFO) << "joinNetwork returned " << result.toString();
        if (result == KXResult::BifurcatedNetwork)
            return joinSegment(nwid, panid, chmask);
        if (result == KXResult::UsbDisconnected)
            return handleGatewayDisconnect();
        if (result == KXResult::Success)
            return routerJoined(nwid);
    }

    if (!m_tabletopMode) {
        Prompts::warning(this, tr("Join Failed"), tr("Unable to join selected network as router."));
        ui->m_selectFixtureButton->setEnabled(false);
        return;
    }
    const QString asCoordinator = tr("Using %1 to join network %2 as a coordinator").arg(m_gateway->getAddress(), nwid);
    KXDebug(100, Q_FUNC_INFO) << asCoordinator;
    showStatusMessage(asCoordinator, 0);
    if (!m_gateway)
        return;
    const KXResult result = m_gateway->joinNetwork(kCoordinator, panid, chmask, 0);
    KXDebug(100, Q_FUNC_INFO) << "joinNetwork returned " << result.toString();
    if (result == KXResult::Success)
        return coordinatorJoined(nwid);
    if (result == KXResult::UsbDisconnected)
        return handleGatewayDisconnect();
    Prompts::warning(this, tr("Join Failed"), tr("Unable to join selected network as coordinator."));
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
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        {
            KXDebug line(100, Q_FUNC_INFO);
            line.writeRaw(QStringLiteral("Joining network %1: %2 as router with shortpanid %3: %4")
                              .arg(hex(panid, 16), hex(chmask, 4), hex(shortPanId, 4))
                              .arg(attempt));
        }
        const KXResult result = m_gateway->joinNetworkWithShortPanId(kRouter, panid, chmask, shortPanId, kSegmentHops);
        if (result == KXResult::Success)
            return routerJoined(nwid);
        if (result == KXResult::UsbDisconnected)
            return handleGatewayDisconnect();
    }
    Prompts::warning(this, tr("Join Failed"), tr("Unable to join selected network as router."));
}

bool DemoWindow::askForBifurcatedJoin(QString& choice)
{
    // The segment choice of the join this window just made on its own thread, among the
    // segments that join found: a bifurcation dialog of this window, shown for two or more.
    return GlobalGateway::askForBifurcatedJoin(EmberGateway::lastSplitOfThisThread(), this, choice);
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

void DemoWindow::handleLeaveNetwork()
{
    // The fixture returns to its own behaviour before the adapter leaves.
    if (m_pmu && ui->m_modeTabWidget->currentIndex() == 0)
        exitManualMode();
    if (!m_gateway)
        return;
    if (m_gateway->leaveNetwork() != KXResult::Success) {
        Prompts::warning(this, tr("Network Error"), tr("Failed to leave network."));
        return;
    }
    m_fixtureDialog->handleLeaveNetwork();
    ui->m_selectFixtureButton->setEnabled(false);
    ui->m_modeTabWidget->setEnabled(false);
    m_state = GATEWAY_CONNECTED;
    ui->m_networkStatusLabel->setText(tr("Wireless Adapter Connected"));
    ui->m_joinButton->setText(tr("Join..."));
    ui->m_fixtureSNLabel->setText(tr("--------"));
}
