#include "demowindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QThread>
#include <QUrl>

#include "closework.h"
#include "demofixturedialog.h"
#include "demojoindialog.h"
#include "demowindowform.h"
#include "desktopservices.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "gateway_usb_ember.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "pmu.h"
#include "prompts.h"

DemoWindow::DemoWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui_DemoWindow)
{
    m_tabletopMode = false;
    m_preservedRampUp = 0xFFFFFFFF;
    m_preservedRampDown = 0xFFFFFFFF;
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":KX.png")));

    QSettings settings;
    restoreGeometry(settings.value(QStringLiteral("demoWindowGeometry")).toByteArray());
    restoreState(settings.value(QStringLiteral("demoWindowState")).toByteArray(), 0);

    m_joinDialog = new DemoJoinDialog(this);
    m_fixtureDialog = new DemoFixtureDialog(this);
    m_delayIndex = ui->m_delayComboBox->currentIndex();
    buildRampComboBoxes();

    const QString style = QStringLiteral("font: 11pt; color: rgb(74, 74, 74)");
    for (QWidget* w : QList<QWidget*> {ui->m_statusBar, ui->nsLabel, ui->m_networkStatusLabel,
                                                       ui->fsnLabel, ui->m_fixtureSNLabel})
        w->setStyleSheet(style);

    m_state = NO_GATEWAY;
    m_gateway = nullptr;
    m_pmu = nullptr;
    m_usbPmuFound = false;
    m_daylightWasEnabled = false;
    for (QWidget* w : QList<QWidget*> {ui->m_manualSlider, ui->m_activeSlider, ui->m_inactiveSlider,
                                                       ui->m_delayComboBox, ui->rampUpComboBox, ui->rampDownComboBox,
                                                       ui->m_dhEnabledCheckBox, ui->m_daylightButton})
        w->setEnabled(false);

    m_passTimer = KXClock::current()->createTimer(this);
    m_passTimer->setSingleShot(true);
    m_passTimer->setInterval(2000);
    connect(m_passTimer, &KXClockTimer::timeout, this, &DemoWindow::slotDiscoverGatewayTimeout);
}

DemoWindow::~DemoWindow()
{
    endDiscovery();
    setPMU(nullptr);
    delete ui;
}

void DemoWindow::show()
{
    // A press of the fixture cut by the last hide or close never ends: none is at work now.
    if (!isVisible()) {
        dropFixtureJobs();
        // Shown again after a quit: a new one.
        if (std::exchange(m_quitEnded, false)) {
            m_quitting = false;
            ui->centralWidget->setEnabled(true);
            menuBar()->setEnabled(true);
        }
    }
    QMainWindow::show();
    if (m_discoveryAgent)
        return;  // shown already: its agent may hold the adapter in use
    m_discoveryAgent = std::make_unique<DiscoveryAgent>();
    connect(m_discoveryAgent.get(), &DiscoveryAgent::signalGatewayDiscovered, this,
            &DemoWindow::slotGatewayDiscovered);
    slotDiscoverGateways();
}

void DemoWindow::hide()
{
    QMainWindow::hide();
    // A join or leave at work ends at its stop flag; the adapter goes when it has. So does an
    // exchange with the fixture, and the presses waiting for it go.
    dropMove();
    dropFixtureJobs();
    endDiscovery();
    m_state = NO_GATEWAY;
    m_gateway = nullptr;
    m_adapter.reset();
    // Its adapter has gone with the agent: nothing can use the record any more.
    setPMU(nullptr);
}

void DemoWindow::endDiscovery()
{
    m_passTimer->stop();
    // A search at work ends at its stop flag; what it found goes with it.
    PressWork::drop(m_search);
    if (!m_discoveryAgent)
        return;
    disconnect(m_discoveryAgent.get(), &DiscoveryAgent::signalGatewayDiscovered, this,
               &DemoWindow::slotGatewayDiscovered);
    // Takes the adapter with it: it leaves its network, stops its link thread
    // and closes the port for the commissioning side.
    m_discoveryAgent.reset();
}

void DemoWindow::releaseLostGateways()
{
    for (qsizetype i = m_lostGateways.size() - 1; i >= 0; --i) {
        if (m_pmu && m_pmu->m_gateway == m_lostGateways.at(i).get())
            continue;
        m_lostGateways.removeAt(i);
    }
}

std::shared_ptr<EmberGateway> DemoWindow::ownAdapter(EmberGateway* adapter, bool owned)
{
    if (!owned)
        return std::shared_ptr<EmberGateway>(adapter, [](EmberGateway*) {});
    return std::shared_ptr<EmberGateway>(adapter, [](EmberGateway* gone) {
        // Still on a network: its end leaves it, an exchange the window's thread never makes.
        // Let go last on a worker, the leave runs there, to its end within the workers' bound.
        // Until its port is closed, a search of the ports waits for it
        // (Gateway_USB_Ember::waitForLeaves): two objects on one port otherwise.
        QCoreApplication* app = QCoreApplication::instance();
        const bool onWindow = !app || QThread::currentThread() == app->thread();
        auto* usb = dynamic_cast<Gateway_USB_Ember*>(gone);
        if (gone->m_joined && gone->isTransportConnected() && !onWindow) {
            if (usb)
                usb->markLeaving();
            const KXWorker::StopDeadlineScope toItsEnd;
            gone->leaveNetwork();
            gone->m_joined = false;
            if (usb)
                usb->closePort();
        }
        if (gone->m_joined && gone->isTransportConnected()) {
            if (usb)
                usb->markLeaving();
            std::shared_ptr<const void> deleting(gone, [](const void* p) {
                auto* adapter = static_cast<EmberGateway*>(const_cast<void*>(p));
                if (QThread::currentThread() == adapter->thread())
                    delete adapter;
                else
                    adapter->deleteLater();
            });
            CloseWork::runHandedOff(
                QStringLiteral("demonstration adapter leave"),
                [gone, usb] {
                    gone->leaveNetwork();
                    gone->m_joined = false;  // tried: its end does not leave again
                    if (usb)
                        usb->closePort();
                },
                std::move(deleting));
            return;
        }
        if (QThread::currentThread() == gone->thread())
            delete gone;
        else
            gone->deleteLater();
    });
}

void DemoWindow::slotDiscoverGateways()
{
    if (m_state != NO_GATEWAY) {
        KXDebug(100, Q_FUNC_INFO) << "Already connected";
        return;
    }
    // A rescan still due when the window was hidden: the agent has gone with it. One search at
    // a time.
    if (!m_discoveryAgent || isSearching())
        return;
    showStatusMessage(tr("Discovering wireless adapters..."), 2000);
    // The ports are opened and probed on a worker; what it found comes to the window's thread.
    // Found and not taken (the window closed first), it goes with the worker.
    auto found = std::shared_ptr<QList<Gateway*>>(new QList<Gateway*>, [](QList<Gateway*>* left) {
        qDeleteAll(*left);
        delete left;
    });
    QThread* home = thread();
    m_search = PressWork::startThen(
        this, QStringLiteral("demonstration adapter search"),
        [found, home] {
            DiscoveryAgent agent;
            agent.discoverGateway_usbs(false);
            for (Gateway* g : std::as_const(agent.m_gateways)) {
                g->disconnect(&agent);
                g->moveToThread(home);
            }
            *found = std::exchange(agent.m_gateways, {});
        },
        [this, found] {
            // Announced by the window's agent, which owns them from here, as its own scan would.
            const QList<Gateway*> gateways = std::exchange(*found, {});
            for (Gateway* g : gateways) {
                if (m_discoveryAgent)
                    m_discoveryAgent->addGateway(g);
                else
                    delete g;
            }
            // Counted from the end of the scan, so that a slow scan never overlaps the next.
            if (m_discoveryAgent)
                m_passTimer->start();
        },
        found);
}

bool DemoWindow::isSearching() const
{
    return PressWork::isRunning(m_search);
}

void DemoWindow::slotDiscoverGatewayTimeout()
{
    if (!isVisible() || m_state != NO_GATEWAY)
        return;
    KXDebug(100, Q_FUNC_INFO) << "No gateways discovered. Kicking off another scan.";
    slotDiscoverGateways();
}

void DemoWindow::slotGatewayDiscovered(Gateway* gateway)
{
    KXDebug(100, Q_FUNC_INFO) << "Gateway Discovered";
    auto* ember = qobject_cast<EmberGateway*>(gateway);
    if (m_state != NO_GATEWAY || !ember)
        return;  // stays with the agent, which owns it
    KXDebug(100, Q_FUNC_INFO) << "Found a Gateway_USB_Ember. GATEWAY_CONNECTED";
    // Held by the window from here, and by each join or leave while it works.
    const bool listed = m_discoveryAgent && m_discoveryAgent->m_gateways.removeOne(gateway);
    m_adapter = ownAdapter(ember, listed);
    // Its own, and like the shared one never conversed with from the window's thread.
    if (QCoreApplication* app = QCoreApplication::instance())
        ember->setWindowThread(app->thread());
    m_gateway = ember;
    m_state = GATEWAY_CONNECTED;
    ui->m_networkStatusLabel->setText(tr("Wireless Adapter Connected"));
    if (auto* usb = qobject_cast<Gateway_USB_Ember*>(gateway))
        connect(usb, &Gateway_USB_Ember::sigUsbDisconnected, this, &DemoWindow::slotGatewayDisconnected);
}

void DemoWindow::slotGatewayDisconnected()
{
    KXDebug(100, Q_FUNC_INFO);
    if (m_state == NO_GATEWAY)
        KXDebug(100, Q_FUNC_INFO) << "Strange... we were already disconnected";
    handleGatewayDisconnect();
}

void DemoWindow::handleGatewayDisconnect()
{
    KXDebug(100, Q_FUNC_INFO);
    // The window is without the adapter before the box: a loss reported while it is up finds it so.
    // The rescan is the one after the box; no pass still due runs under it.
    m_passTimer->stop();
    m_gateway = nullptr;
    m_state = NO_GATEWAY;
    ui->m_networkStatusLabel->setText(tr("No Wireless Adapter"));
    ui->m_joinButton->setText(tr("Join..."));
    ui->m_fixtureSNLabel->setText(tr("--------"));
    ui->m_selectFixtureButton->setEnabled(false);
    ui->m_modeTabWidget->setEnabled(false);
    // The next scan tests the adapter's port again instead of skipping it as
    // known. The agent no longer owns what it listed: the window keeps it, as
    // the selected fixture may still send through it.
    if (m_adapter)
        m_lostGateways.append(std::exchange(m_adapter, nullptr));
    if (m_discoveryAgent) {
        for (Gateway* listed : std::as_const(m_discoveryAgent->m_gateways))
            m_lostGateways.append(std::shared_ptr<Gateway>(listed));
        m_discoveryAgent->m_gateways.clear();
    }
    Prompts::warning(this, tr("Network Error"), tr("Lost connection with USB Wireless Adapter."));
    KXClock::current()->singleShot(1000, this, [this] { slotDiscoverGateways(); });
}

void DemoWindow::showStatusMessage(const QString& text, int ms)
{
    ui->m_statusBar->showMessage(text, ms);
    KXDebug(100, Q_FUNC_INFO) << text;
    ui->m_statusBar->repaint();
}

void DemoWindow::openHelpFile(const QString& fileName)
{
    const QString path = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/") + fileName;
    if (QFile::exists(path) && DesktopServices::instance().openUrl(QUrl::fromLocalFile(path)))
        return;
    Prompts::critical(QApplication::activeWindow(), tr("Error opening %1").arg(fileName),
                      tr("Failed to find \"%1\" at %2.\n\nYour system must have a default PDF viewer application "
                         "installed.\n\nThe \"%3\" document must be in the folder shown above.")
                          .arg(fileName, path, fileName));
}

void DemoWindow::on_actionDemoHelp_triggered()
{
    openHelpFile(tr("Fieldwright Admin Guide.pdf"));
}

void DemoWindow::on_actionSwitchToFieldwright_triggered()
{
    // A join at work is let go: the switch leaves whatever it reached as the adapter goes.
    dropMove();
    handleLeaveNetwork([this] { emit sigChangeApplicationModes(); });
}

void DemoWindow::slotAboutToQuit()
{
    // Under way already: its end closes the window.
    if (m_quitting)
        return;
    m_quitting = true;
    const char* const fn = Q_FUNC_INFO;
    // The presses at work end here: what they sent stays, nothing more of them goes out.
    dropFixtureJobs();
    std::shared_ptr<PMU> manual;
    std::shared_ptr<Gateway> route;
    bool daylight = false;
    if (m_pmu && ui->m_modeTabWidget->currentIndex() == 0) {
        manual = m_pmuHeld;
        route = fixtureRoute();
        daylight = std::exchange(m_daylightWasEnabled, false);
    }
    setPMU(nullptr);
    std::shared_ptr<EmberGateway> adapter;
    if (m_state == JOINED_AS_ROUTER || m_state == JOINED_AS_COORDINATOR) {
        showStatusMessage(tr("Leaving network..."), 0);
        // A join at work is let go: the leave below is the adapter's last exchange.
        dropMove();
        // An adapter gone already has nothing to leave; its loss is told as it comes.
        if (m_adapter && m_adapter->isTransportConnected())
            adapter = m_adapter;
    }
    // The leave is counted until its port is closed, as the shared adapter's are, so that no
    // search opens the port beside it.
    auto* usb = qobject_cast<Gateway_USB_Ember*>(adapter.get());
    if (usb)
        usb->markLeaving();
    // The window lets the adapter go, as a hide does.
    endDiscovery();
    m_state = NO_GATEWAY;
    m_gateway = nullptr;
    m_adapter.reset();
    QSettings settings;
    settings.setValue(QStringLiteral("demoWindowGeometry"), saveGeometry());
    settings.setValue(QStringLiteral("demoWindowState"), saveState(0));
    m_joinDialog->aboutToQuit();
    m_fixtureDialog->aboutToQuit();
    if (!manual && !adapter)
        return endQuit(false, false);
    // The window stays, answering, until the fixture is handed back and the adapter has left.
    ui->centralWidget->setEnabled(false);
    menuBar()->setEnabled(false);
    struct Failed
    {
        std::atomic<bool> handBack {false};
        std::atomic<bool> leave {false};
    };
    auto failed = std::make_shared<Failed>();
    QList<Step> steps;
    if (manual)
        steps << [this, fn, manual, route, daylight, failed](Done next) {
            quitStep(
                QStringLiteral("demonstration fixture hand-back at quit"),
                [fn, manual, daylight, failed] {
                    if (handBack(*manual, daylight))
                        return;
                    KXDebug(100, fn) << "The fixture was not handed back";
                    failed->handBack = true;
                },
                std::make_shared<std::pair<std::shared_ptr<PMU>, std::shared_ptr<Gateway>>>(manual, route),
                std::move(next));
        };
    if (adapter)
        steps << [this, fn, adapter, usb, failed](Done next) {
            quitStep(
                QStringLiteral("demonstration leave at quit"),
                [fn, adapter, usb, failed] {
                    const KXResult left = adapter->leaveNetwork();
                    adapter->m_joined = false;  // tried: its end does not leave again
                    if (usb)
                        usb->closePort();
                    if (left == KXResult::Success)
                        return;
                    KXDebug(100, fn) << "leaveNetwork returned" << left.toString();
                    failed->leave = true;
                },
                adapter, std::move(next));
        };
    inTurn(std::move(steps), [this, failed] { endQuit(failed->handBack, failed->leave); });
}

void DemoWindow::quitStep(const QString& name, std::function<void()> work, std::shared_ptr<const void> keep,
                          Done next)
{
    m_quitNext = std::move(next);
    const QPointer<DemoWindow> window(this);
    CloseWork::runHandedOff(
        name,
        [work = std::move(work), window] {
            work();
            QMetaObject::invokeMethod(
                qApp,
                [window] {
                    if (window && window->m_quitNext)
                        std::exchange(window->m_quitNext, {})();
                },
                Qt::QueuedConnection);
        },
        std::move(keep));
}

void DemoWindow::endQuit(bool handBackFailed, bool leaveFailed)
{
    QStringList told;
    if (handBackFailed)
        told << tr("Error returning the fixture to automatic mode.");
    if (leaveFailed) {
        showStatusMessage(tr("Leaving network...") + tr(" failed"), 2000);
        told << tr("Error leaving network.");
    }
    // One box, while the window still shows.
    if (!told.isEmpty())
        Prompts::warning(this, tr("Network Error"),
                         told.join(QStringLiteral("\n\n")) + QLatin1Char(' ') + tr("Exiting anyway."));
    ui->m_statusBar->clearMessage();
    m_quitEnded = true;
    close();
}

void DemoWindow::closeEvent(QCloseEvent* event)
{
    // Every way out hands the fixture back and leaves the network first; the quit's end closes
    // the window (at once when there is nothing to do).
    if (!m_quitEnded)
        slotAboutToQuit();
    if (m_quitEnded)
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}
