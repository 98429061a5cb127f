#include "cooltermdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include <atomic>
#include <mutex>
#include <utility>

#include "adapterjoin.h"
#include "cablesearch.h"
#include "closework.h"
#include "cooltermrun.h"
#include "dialogpatterns.h"
#include "discoveryagent.h"
#include "embergateway.h"
#include "gateway.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "levkeypad.h"
#include "networklocker.h"
#include "pmu.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "sensor.h"
#include "sensor_usb.h"

namespace {

const char* const s_tag = "CoolTermDialog";

QString hex8(quint64 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0'));
}

}  // namespace

CoolTermDialog::CoolTermDialog(const QList<QUuid>& uuids, RVModel* model, QWidget* parent)
    : QDialog(parent), m_model(model)
{
    buildForm();
    // The window the dialog reports its record changes to, when it has that slot.
    if (parent && parent->metaObject()->indexOfSlot("slotMapChanged()") >= 0)
        connect(this, SIGNAL(sigMapChanged()), parent, SLOT(slotMapChanged()));
    if (uuids.size() == 1 && m_model) {
        const QUuid& uuid = uuids.first();
        m_pmu = HeldRecord<PMU>(m_model, m_model->getPMUbyUUID(uuid));
        if (!m_pmu)
            m_sensor = HeldRecord<Sensor>(m_model, m_model->getSensorByUUID(uuid));
        if (!m_pmu && !m_sensor)
            m_keypad = HeldRecord<LevKeypad>(m_model, m_model->getLevKeypadByUUID(uuid));
        // Told before the record is freed: the roads to it are closed, a connection made stays.
        auto* watch = new HeldRecordWatch(m_model, this);
        watch->watch(m_pmu);
        watch->watch(m_sensor);
        watch->watch(m_keypad);
        connect(watch, &HeldRecordWatch::recordGone, this, [this] {
            const QString what = !m_pmu.isNull() ? tr("fixture") : !m_sensor.isNull() ? tr("sensor") : tr("keypad");
            append(heldRecordGoneText(what), true);
            updateEnabled();
        });
    }
    QString kind;
    QString nwid;
    if (m_pmu) {
        kind = tr("Fixture Serial Number: %1 on %2");
        nwid = m_pmu->m_networkId;
    } else if (m_sensor) {
        kind = tr("Sensor Serial Number: %1 on %2");
        nwid = m_sensor->m_networkId;
    } else if (m_keypad) {
        kind = tr("Keypad Serial Number: %1 on %2");
        nwid = m_keypad->m_networkId;
    }
    if (kind.isEmpty()) {
        m_status->clear();
    } else {
        status(kind.arg(hex8(deviceSn()).toUpper(), nwid));
        fillLists();
        if (nwid == QLatin1String("Z01") && m_groups->findText(QStringLiteral("Z")) >= 0) {
            m_groups->setCurrentIndex(m_groups->findText(QStringLiteral("Z")));
            m_freqs->setCurrentIndex(0);
        } else {
            quint32 group = 0;
            quint32 freq = 0;
            if (RVNetwork::groupAndFreqFromNwid(nwid, &group, &freq)) {
                if (group == 0 && freq == 7) {
                    m_groups->setCurrentIndex(0);
                } else if (int(group) < m_groups->count() && freq >= 1 && freq <= 16) {
                    m_groups->setCurrentIndex(int(group));
                    m_freqs->setCurrentIndex(int(freq) - 1);
                }
            }
        }
    }
    updateEnabled();

    m_join = new AdapterJoin(this);
    AdapterJoin::Texts texts;
    m_join->setTexts(texts);
    m_join->setReport([this, joining = texts.joining](const QString& text, bool) {
        status(text);
        if (text != joining)
            append(text);
    });

    m_agent = std::make_unique<DiscoveryAgent>();
    connect(m_agent.get(), &DiscoveryAgent::signalPMUDiscovered, this, &CoolTermDialog::slotPMUDiscovered);
    connect(m_agent.get(), &DiscoveryAgent::signalGatewayDiscovered, this, &CoolTermDialog::slotGatewayDiscovered);
    connect(m_agent.get(), &DiscoveryAgent::signalDiscoverTimeout, this, &CoolTermDialog::slotDiscoverTimeout);
    m_command->installEventFilter(this);
}

CoolTermDialog::~CoolTermDialog()
{
    m_closing = true;
    PressWork::drop(m_usbSearch);
    dropWiredJoin();
    leaveGatewayOffThread();
    clearDiscovery();
    m_agent.reset();
    m_remote.reset();
    m_usbSensor.reset();
    // The adapter leaves its network when the join helper goes (it is a child of this dialog).
}

void CoolTermDialog::buildForm()
{
    setWindowTitle(tr("Advanced Commands"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont small = font();
    small.setPointSizeF(std::max(1.0, small.pointSizeF() - 2));

    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_wireless = button("connectWirelessly_pushButton", tr("Connect Wirelessly"));
    m_groups = new QComboBox(this);
    m_groups->setObjectName(QStringLiteral("netGroup_comboBox"));
    m_freqs = new QComboBox(this);
    m_freqs->setObjectName(QStringLiteral("netFreq_comboBox"));
    m_viaGateway = button("connectViaGateway_pushButton", tr("Connect via Ethernet Gateway"));
    m_gateways = new QComboBox(this);
    m_gateways->setObjectName(QStringLiteral("gateway_comboBox"));
    m_viaUsb = button("connectViaUSB_pushButton", tr("Connect via USB"));
    m_results = new QTextEdit(this);
    m_results->setObjectName(QStringLiteral("results_textEdit"));
    m_results->setReadOnly(true);
    m_results->setAcceptRichText(false);
    m_results->setFont(small);
    m_status = new QLabel(tr("Finding USB Wireless Adapter..."), this);
    m_status->setObjectName(QStringLiteral("status_label"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setFont(small);
    auto* commandLabel = new QLabel(tr("Command:"), this);
    commandLabel->setObjectName(QStringLiteral("command_label"));
    m_command = new QLineEdit(this);
    m_command->setObjectName(QStringLiteral("command_lineEdit"));
    m_send = button("sendCommand_pushButton", tr("Send"));
    m_send->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(m_wireless);
    top->addWidget(m_groups);
    top->addWidget(m_freqs);
    top->addSpacing(12);
    top->addWidget(m_viaGateway);
    top->addWidget(m_gateways, 1);
    top->addSpacing(12);
    top->addWidget(m_viaUsb);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(commandLabel);
    bottom->addWidget(m_command, 1);
    bottom->addWidget(m_send);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_results, 1);
    layout->addWidget(m_status);
    layout->addLayout(bottom);
    resize(760, 480);

    QWidget* order[] = {m_wireless, m_groups, m_freqs, m_viaGateway, m_gateways, m_viaUsb, m_command, m_send, m_results};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    QMetaObject::connectSlotsByName(this);
}

void CoolTermDialog::fillLists()
{
    m_groups->clear();
    m_groups->addItem(QStringLiteral("FDN"));
    for (int g = 1; g <= 8; ++g)
        m_groups->addItem(QString(QChar(u'A' + g - 1)));
    if (m_pmu && m_pmu->m_isKXA)
        m_groups->addItem(QStringLiteral("Z"));
    const QString nwid = m_pmu ? m_pmu->m_networkId : m_sensor ? m_sensor->m_networkId : m_keypad->m_networkId;
    const bool encrypted = RVNetwork::isEncrypted(nwid);
    m_freqs->clear();
    for (int f = 1; f <= 16; ++f)
        m_freqs->addItem(QStringLiteral("%1").arg(f, 2, 10, QLatin1Char('0')) + (encrypted ? QStringLiteral("E") : QString()));
    m_gateways->clear();
    if (m_model)
        for (Gateway* gw : std::as_const(m_model->m_gateways))
            m_gateways->addItem(QStringLiteral("%1: %2 [%3]").arg(hex8(gw->getSN()), gw->getName(), gw->getNetworkID()),
                                QVariant::fromValue<quint32>(quint32(gw->getSN())));
}

void CoolTermDialog::updateEnabled()
{
    const bool device = m_pmu || m_sensor || m_keypad;
    m_send->setEnabled(m_connected);
    m_wireless->setEnabled(device);
    m_groups->setEnabled(device);
    m_gateways->setEnabled(device);
    m_freqs->setEnabled(device && m_groups->currentIndex() != 0);
    m_viaGateway->setEnabled(device && m_gateways->count() > 0);
}

void CoolTermDialog::holdRoads()
{
    // Held while commands run on the road: Send stays, a command typed waits its turn.
    const bool device = (m_pmu || m_sensor || m_keypad) && !commandsPending();
    m_wireless->setEnabled(device);
    m_viaGateway->setEnabled(device && m_gateways->count() > 0);
}

void CoolTermDialog::on_netGroup_comboBox_currentIndexChanged(int index)
{
    m_freqs->setEnabled(index != 0);
}

void CoolTermDialog::formTarget()
{
    if (m_groups->currentIndex() == 0)
        m_nwid = RVNetwork::s_FactoryDefaultNwidStr;
    else
        m_nwid = m_groups->currentText() + m_freqs->currentText();
    m_panid = RVNetwork::panidFromNwid(m_nwid);
    m_chmask = RVNetwork::chmaskFromNwid(m_nwid);
}

void CoolTermDialog::status(const QString& text)
{
    setColor(m_status, Qt::black);
    m_status->setText(text);
}

void CoolTermDialog::append(const QString& text, bool red)
{
    m_results->setTextColor(red ? Qt::red : Qt::black);
    m_results->append(text);
    m_results->setTextColor(Qt::black);
}

quint64 CoolTermDialog::deviceSn() const
{
    return m_pmu ? m_pmu->m_EEsn : m_sensor ? m_sensor->m_EEsn : m_keypad ? m_keypad->m_EEsn : 0;
}

quint16 CoolTermDialog::deviceShortAddress() const
{
    return m_pmu ? m_pmu->m_wsrc : m_sensor ? m_sensor->m_wsrc : m_keypad ? m_keypad->m_wsrc : 0;
}

void CoolTermDialog::connectThrough(Gateway* gateway)
{
    if (!m_pmu && !m_sensor && !m_keypad)
        return;
    m_remote = std::make_shared<PMU_Remote>(deviceSn(), deviceShortAddress());
    if (m_pmu)
        m_remote->m_EEfwRevDate = m_pmu->m_EEfwRevDate;
    m_remote->setGateway(gateway);
    m_connected = true;
    m_send->setEnabled(true);
    m_command->setFocus();
}

// ---------------------------------------------------------------- roads

void CoolTermDialog::on_connectWirelessly_pushButton_pressed()
{
    if (m_wiredJoin)
        return;  // the gateway is the join's until it ends
    if (commandsPending())
        return;  // the road stays the commands' until they have ended
    ++m_roadPresses;
    PressWork::drop(m_usbSearch);
    m_viaUsb->setEnabled(false);
    m_send->setEnabled(false);
    formTarget();
    EmberGateway* adapter = m_join->takeAdapter();
    if (!adapter)
        return;
    leaveGatewayOffThread();
    // The join is kept only while it is to this network on this adapter (takeAdapter forgets a
    // join of an adapter that went away).
    if (!m_join->isJoined() || m_join->joinedNwid() != m_nwid) {
        if (m_join->isJoined())
            KXDebug(100, s_tag) << "Leaving" << m_join->joinedNwid() << "to join" << m_nwid;
        m_join->setTarget(m_nwid);
        // The connection follows at the join's end, unless another road was chosen meanwhile.
        const int press = m_roadPresses;
        m_join->joinThen([this, press](KXResult joined) {
            EmberGateway* held = m_join->adapter();
            if (!joined.isSuccess() || press != m_roadPresses || !held)
                return;
            m_joined = true;
            connectThrough(held);
        });
        return;
    }
    m_joined = true;
    connectThrough(adapter);
}

void CoolTermDialog::on_connectViaGateway_pushButton_pressed()
{
    if (m_wiredJoin)
        return;  // the gateway is the join's until it ends
    if (commandsPending())
        return;  // the road stays the commands' until they have ended
    const int press = ++m_roadPresses;
    PressWork::drop(m_usbSearch);
    m_viaUsb->setEnabled(false);
    m_send->setEnabled(false);
    formTarget();
    m_wantedGateway = m_gateways->currentData().value<quint32>();
    // The discovery goes out once the gateway joined before has left: the module is then free
    // for the new connection, as it was when the leave ran here.
    leaveGatewayOffThread([this, press] {
        if (press != m_roadPresses)
            return;  // another road was chosen meanwhile
        clearDiscovery();
        m_passes = 0;
        slotDiscoverGateways();
    });
}

void CoolTermDialog::slotDiscoverGateways()
{
    if (m_closing || !m_agent)
        return;
    for (const EthernetInterface* i : std::as_const(m_agent->m_interfaces)) {
        KXDebug(700, s_tag) << "interface" << i->humanReadableName << i->name << i->hardwareAddress << i->ip.toString()
                            << i->broadcast.toString();
        m_agent->setDiscoveryTarget(i->broadcast);
        m_agent->discoverEtherDevices(true);
    }
}

void CoolTermDialog::schedulePass()
{
    KXClockTimer* timer = KXClock::current()->createTimer(this);
    timer->setSingleShot(true);
    connect(timer, &KXClockTimer::timeout, this, [this, timer] {
        timer->deleteLater();
        slotDiscoverGateways();
    });
    timer->start(s_passMs);
}

void CoolTermDialog::slotGatewayDiscovered(Gateway* gateway)
{
    if (m_etherGateway || m_closing)
        return;
    if (quint32(gateway->getSN()) == m_wantedGateway) {
        m_etherGateway = takeFromAgent(gateway);
        gateway->m_networkId = m_nwid;
        joinNetworkWired();
        return;
    }
    if (m_passes < s_maxPasses) {
        ++m_passes;
        schedulePass();
    } else {
        status(tr("Failed to connect to gateway"));
    }
}

void CoolTermDialog::slotDiscoverTimeout()
{
    if (m_etherGateway)
        return;
    while (m_passes < s_maxPasses) {
        ++m_passes;
        schedulePass();
    }
}

// The gateway's join, shared by its worker and the window.
struct CoolTermDialog::WiredJoin
{
    std::shared_ptr<Gateway> gateway;
    QString nwid;
    QThread* home = nullptr;
    std::mutex lock;  // guards what follows
    bool locked = false;
    bool givenUp = false;
    bool handed = false;
    QString message;
    KXResult result = KXResult::Failure;
};

void CoolTermDialog::joinNetworkWired()
{
    // The wait for the network's lock and the join run on a worker while the window answers; the
    // connection follows at its end. Once the join has ended, the lock is this thread's
    // (released at the leave, as before); a join the dialog's close gave up leaves and frees
    // what it took on the worker.
    auto run = std::make_shared<WiredJoin>();
    run->gateway = m_etherGateway;
    run->nwid = m_etherGateway->getNetworkID();
    run->home = thread();
    run->locked = m_networkLocked;
    const QPointer<QObject> guard(this);
    m_wiredJoin = true;
    m_wiredRun = run;
    m_wiredPress = PressWork::startThen(
        this, QStringLiteral("gateway join"),
        [run, guard, self = this] {
            bool locked = run->locked;
            // Said on the window's thread, while the dialog lives.
            if (!locked && NetworkLocker::Instance()->isHeld(run->nwid))
                AdapterJoin::post(guard, [self, nwid = run->nwid] {
                    self->status(tr("%1 is in use by another run; waiting").arg(nwid));
                });
            // A lock that cannot be taken (a stop, a bogus id): the join's own try says why.
            if (!locked && NetworkLocker::Instance()->waitToJoin(run->nwid))
                locked = true;
            bool abort = false;
            bool coordinated = false;
            QString message;
            const KXResult result = run->gateway->joinNetworkWired(abort, locked, message, coordinated);
            bool givenUp = false;
            {
                std::lock_guard taken(run->lock);
                givenUp = run->givenUp;
                run->handed = !givenUp;
                run->locked = locked;
                run->message = message;
                run->result = result;
            }
            if (!givenUp) {
                if (locked)
                    NetworkLocker::Instance()->handOver(run->nwid, run->home);
                return;
            }
            KXWorker::StopDeadlineScope toItsEnd;
            if (locked) {
                run->gateway->leaveNetwork();
                NetworkLocker::Instance()->releaseNetworkLock(run->nwid);
            }
        },
        [this, run] { wiredJoined(*run); }, run);
    if (!m_wiredPress) {
        // The window is shut: nothing joins.
        m_wiredJoin = false;
        m_wiredRun.reset();
        forgetEtherGateway();
    }
}

void CoolTermDialog::wiredJoined(const WiredJoin& run)
{
    m_wiredJoin = false;
    m_wiredRun.reset();
    m_networkLocked = run.locked;
    if (m_networkLocked)
        m_lockedNwid = run.nwid;
    bool joined = run.result.isSuccess();
    if (run.result == KXResult::BifurcatedNetwork) {
        status(tr("Bifurcated network: not supported for this dialog."));
        joined = false;
    }
    if (!run.message.isEmpty()) {
        status(run.message);
        append(run.message);
    }
    if (joined && m_etherGateway) {
        m_joined = true;
        connectThrough(m_etherGateway.get());
    }
}

void CoolTermDialog::dropWiredJoin()
{
    const std::shared_ptr<WiredJoin> run = std::exchange(m_wiredRun, nullptr);
    if (!run)
        return;
    m_wiredJoin = false;
    bool givenUp = false;
    {
        std::lock_guard taken(run->lock);
        givenUp = run->givenUp = !run->handed;
    }
    if (givenUp) {
        // The gateway goes to the worker (its run holds it), which ends at its stop.
        forgetEtherGateway();
    } else {
        // Ended before the close: the lock is this thread's, freed at the close's leave.
        m_networkLocked = run->locked;
        if (m_networkLocked)
            m_lockedNwid = run->nwid;
    }
    PressWork::drop(std::exchange(m_wiredPress, nullptr));
}

void CoolTermDialog::leaveGatewayOffThread(std::function<void()> then)
{
    std::shared_ptr<Gateway> gateway = m_etherGateway;
    forgetEtherGateway();
    m_joined = false;
    const bool locked = std::exchange(m_networkLocked, false);
    const QString nwid = m_lockedNwid;
    if (!gateway) {
        if (locked)
            NetworkLocker::Instance()->releaseNetworkLock(nwid);
        if (then)
            then();
        return;
    }
    // The leave goes once the command at work through the gateway has let it go (a close or a
    // road's press stopped it), within the bound of that stop.
    const QPointer<QObject> before(m_etherWork.data());
    const qint64 closed = CloseWork::closedAt({before});
    const QPointer<CoolTermDialog> self(this);
    auto leave = [gateway, locked, nwid, closed, self, then] {
        auto* work = new CloseWork(
            QStringLiteral("gateway leave"),
            [gateway = gateway.get(), locked, nwid] {
                gateway->leaveNetwork();
                // Released once the gateway is off the network: no other join to it goes first.
                if (locked)
                    NetworkLocker::Instance()->releaseNetworkLock(nwid);
            },
            closed);
        // The worker releases the lock as its own: released by this thread, it would wait for
        // this thread's events, and a join here to the same network would wait for it for ever.
        if (locked)
            NetworkLocker::Instance()->handOver(nwid, work);
        if (then && self)
            connect(work, &QThread::finished, self.data(), [self, then] {
                if (self && !self->m_closing)
                    then();
            });
        // Deleted with the worker, on this thread, once the leave has ended.
        work->handOff(gateway);
    };
    if (!before) {
        leave();
        return;
    }
    connect(before.data(), &QObject::destroyed, QCoreApplication::instance(), leave);
}

bool CoolTermDialog::isJoining() const
{
    return m_wiredJoin || m_join->isBusy();
}

void CoolTermDialog::forgetEtherGateway()
{
    // The remote command object must not keep a gateway that goes to its leave; a command at work
    // keeps its own.
    if (m_remote && m_etherGateway && m_remote->m_gateway == m_etherGateway.get())
        m_remote.reset();
    m_etherGateway.reset();
}

std::shared_ptr<Gateway> CoolTermDialog::takeFromAgent(Gateway* gateway)
{
    // Clearing the lists must not free it under a worker, and it signals the agent no more.
    m_agent->m_gateways.removeAll(gateway);
    disconnect(gateway, nullptr, m_agent.get(), nullptr);
    return std::shared_ptr<Gateway>(gateway);
}

void CoolTermDialog::clearDiscovery()
{
    if (m_agent)
        m_agent->clearLists();
    m_usbPmu.reset();
}

void CoolTermDialog::on_connectViaUSB_pushButton_pressed()
{
    if (m_wiredJoin)
        return;  // the gateway is the join's until it ends
    if (commandsPending())
        return;  // the road stays the commands' until they have ended
    ++m_roadPresses;
    m_send->setEnabled(false);
    status(tr("Please connect a device using a USB cable"));
    // The gateway the dialog is joined through leaves first.
    leaveGatewayOffThread();
    clearDiscovery();
    startUsbSearch();
}

// What a search found, handed to the window at its end.
struct CoolTermDialog::UsbFind
{
    std::shared_ptr<PMU_USB> fixture;
    std::shared_ptr<Sensor_USB> sensor;
    QString sn;    // 8 upper-case hexadecimal digits
    QString port;  // a sensor's that did not answer, else empty
};

void CoolTermDialog::startUsbSearch()
{
    PressWork::drop(m_usbSearch);
    auto found = std::make_shared<UsbFind>();
    QThread* window = thread();
    // The search's links are made on the worker and handed to the window's thread, where they are
    // used by the commands' workers in turn and deleted.
    m_usbSearch = PressWork::startThen(
        this, QStringLiteral("terminal USB search"),
        [found, window] {
            std::shared_ptr<PMU_USB> fixture;
            while (!(fixture = CableSearch::firstFixture()))
                if (!KXWorker::devicePause(KXClock::current(), s_searchMs))
                    return;
            found->sn = hex8(fixture->m_EEsn).toUpper();
            KXDebug(100, s_tag) << "Found via USB: " << QStringLiteral("\"%1\"").arg(found->sn);
            int sensorType = 0;
            if (found->sn.startsWith(QLatin1String("0E")))
                sensorType = 5;
            else if (found->sn.startsWith(QLatin1String("65")))
                sensorType = 4;
            else if (found->sn.startsWith(QLatin1String("66")))
                sensorType = 3;
            if (!sensorType) {
                fixture->moveToThread(window);
                found->fixture = std::move(fixture);
                return;
            }
            // The sensor's link takes the port alone.
            const QString port = fixture->portName();
            fixture.reset();
            auto sensor = std::make_shared<Sensor_USB>(port);
            if (!sensor->isRealSensorAtPort()) {
                KXDebug(1, s_tag) << "Failed to communicate with sensorUSB.";
                found->port = port;
                return;
            }
            sensor->m_sensorType = sensorType;
            sensor->moveToThread(window);
            found->sensor = std::move(sensor);
        },
        [this, found] { usbFound(*found); }, found);
}

void CoolTermDialog::usbFound(const UsbFind& found)
{
    if (!found.port.isEmpty()) {
        status(tr("Failed to communicate with sensor %1 at port %2.").arg(found.sn, found.port));
        return;
    }
    if (found.sensor)
        m_usbSensor = found.sensor;
    else if (found.fixture)
        m_usbPmu = found.fixture;
    else
        return;
    status(tr("%1 connected.").arg(found.sn));
    m_send->setEnabled(true);
}

void CoolTermDialog::slotPMUDiscovered(PMU* pmu)
{
    // The cable's units are the USB search's (startUsbSearch); the gateways' are not the terminal's.
    Q_UNUSED(pmu);
}

void CoolTermDialog::reject()
{
    m_closing = true;
    PressWork::drop(m_usbSearch);
    dropWiredJoin();
    // The command at work ends with the window (its worker's stop); none waiting starts.
    m_jobs.clear();
    if (m_run)
        m_run->macroStop = false;
    QDialog::reject();
}

// ---------------------------------------------------------------- commands

void CoolTermDialog::on_sendCommand_pushButton_pressed()
{
    if (m_wiredJoin)
        return;  // the gateway is the join's until it ends
    const QString text = m_command->text();
    if (text.isEmpty())
        return;
    m_history << text;
    m_historyPos = int(m_history.size());
    // A line typed ends a macro that runs until Escape; it runs after it.
    if (m_run)
        m_run->macroStop = false;
    m_command->clear();
    if (m_pmu) {
        const std::pair<const char*, Job> macros[] = {
            {"LBBLM", &CoolTermDialog::specialLightBarBootLoaderMode},
            {"LBT",
             [](Run& run) {
                 run.macroStop = true;
                 specialLightBarTest(run);
             }},
            {"FINDWQL", &CoolTermDialog::specialFindWQL},
            {"FIXPGE", &CoolTermDialog::specialFixPGE}};
        for (const auto& [word, macro] : macros)
            if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
                enqueue(macro);
                return;
            }
    }
    const QString command = text.toUpper();
    enqueue([command](Run& run) {
        QString reply;
        const KXResult result = run.send(command, reply);
        run.append(command);
        if (result.isSuccess()) {
            run.append(QStringLiteral("%1: %2").arg(command, reply));
            return;
        }
        run.append(QStringLiteral("%1: %2 (%3)").arg(command, run.resultText(result), reply), true);
    });
}

void CoolTermDialog::enqueue(Job job)
{
    m_jobs << std::move(job);
    runNext();
}

std::shared_ptr<CoolTermDialog::Run> CoolTermDialog::makeRun()
{
    auto run = std::make_shared<Run>();
    run->dialog = this;
    run->remote = m_remote;
    run->usbPmu = m_usbPmu;
    run->usbSensor = m_usbSensor;
    run->ether = m_etherGateway;
    if (!m_usbPmu && !m_usbSensor && !m_etherGateway && m_remote) {
        // The prompt waits here with the window's events running; the adapter is held for the run.
        GlobalGateway::Instance()->getGateway(this, true);
        run->adapter = GlobalGateway::Instance()->holdGateway();
    }
    if (m_pmu) {
        run->fixture = true;
        run->sn = m_pmu->m_EEsn;
        run->lightBars = m_pmu->m_numLightBars;
        for (int i = 0; i < m_pmu->m_daliChildCount; ++i)
            run->childProdCodes << m_pmu->getDaliChildProdCode(quint8(i));
    }
    return run;
}

void CoolTermDialog::runNext()
{
    if (m_starting || m_run)
        return;  // the one at work starts the next at its end
    while (!m_jobs.isEmpty() && !m_closing) {
        const Job job = m_jobs.takeFirst();
        m_starting = true;
        std::shared_ptr<Run> run = makeRun();
        m_starting = false;
        if (m_closing)
            break;
        m_run = run;
        holdRoads();
        // On a worker whatever its road, none too (a macro then still runs until Escape): the
        // window goes on at its end.
        setCursor(Qt::BusyCursor);
        const QPointer<PressWork> work = PressWork::startThen(
            this, QStringLiteral("terminal command"), [run, job] { job(*run); },
            [this] {
                m_run.reset();
                unsetCursor();
                holdRoads();
                runNext();
            },
            run);
        // The adapter's or the gateway's leave at the close goes after the command.
        if (work && run->adapter)
            m_join->leaveAfter(work);
        if (work && run->ether)
            m_etherWork = work;
        return;
    }
    if (m_closing)
        m_jobs.clear();
    holdRoads();
}

bool CoolTermDialog::macroRunning() const
{
    return m_run && m_run->macroStop;
}

bool CoolTermDialog::Run::stopped() const
{
    return KXWorker::currentCancelled();
}

KXResult CoolTermDialog::Run::send(const QString& command, QString& reply)
{
    const qsizetype blank = command.indexOf(QLatin1Char(' '));
    const int echo = int(blank < 0 ? command.size() : blank);
    if (usbPmu)
        return usbPmu->issueCommand(command, reply, echo);
    if (usbSensor)
        return usbSensor->sensorCommand(command, reply);
    Gateway* gateway = ether ? ether.get() : adapter.get();
    if (remote && gateway)
        return gateway->issuePMUCommand(remote.get(), command, reply, echo, false);
    return KXResult::Failure;
}

void CoolTermDialog::Run::toWindow(std::function<void(CoolTermDialog&)> f)
{
    // Posted in order; the run, kept by the call, is read on the window's thread only.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = shared_from_this(), f = std::move(f)] {
            if (self->dialog)
                f(*self->dialog);
        },
        Qt::QueuedConnection);
}

void CoolTermDialog::Run::append(const QString& text, bool red)
{
    toWindow([text, red](CoolTermDialog& d) { d.append(text, red); });
}

QString CoolTermDialog::Run::resultText(KXResult result) const
{
    if (result != KXResult::NoAddressForSerial || !remote)
        return result.toString();
    return QStringLiteral("%1 %2").arg(result.toString(), hex8(remote->m_EEsn).toUpper());
}

void CoolTermDialog::Run::reportResult(KXResult result, const QString& command, const QString& reply)
{
    if (result.isSuccess())
        append(QStringLiteral("%1: %2").arg(command, reply));
    else
        append(QStringLiteral("%1: %2").arg(resultText(result), command), true);
}

void CoolTermDialog::Run::pause(int ms)
{
    KXWorker::devicePause(KXClock::current(), ms);
}

bool CoolTermDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_command && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape && macroRunning()) {
            m_run->macroStop = false;
            return true;
        }
        if (key == Qt::Key_Up) {
            handleUpArrow();
            return true;
        }
        if (key == Qt::Key_Down) {
            handleDownArrow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CoolTermDialog::handleUpArrow()
{
    if (m_historyPos >= 1 && m_historyPos - 1 < m_history.size()) {
        --m_historyPos;
        m_command->setText(m_history.at(m_historyPos));
    } else {
        m_command->clear();
    }
}

void CoolTermDialog::handleDownArrow()
{
    if (m_historyPos + 1 >= 0 && m_historyPos + 1 < m_history.size()) {
        ++m_historyPos;
        m_command->setText(m_history.at(m_historyPos));
    } else {
        m_command->clear();
    }
}
