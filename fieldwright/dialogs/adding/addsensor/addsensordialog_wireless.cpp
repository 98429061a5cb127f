// The two wireless roads: the enter-serial page with its Connect (join and
// address lookup), and the discovery page with its network list, scan and
// signal table. Both reach the device through the shared USB adapter.

#include <QComboBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>

#include "addsensordialog.h"
#include "addsensordialog_form.h"
#include "adapterpress.h"
#include "closework.h"
#include "dialogpatterns.h"
#include "discoverytable.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "networkfoundresult.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "sensor.h"
#include "shortaddresscache.h"
#include "vibesensor_remote.h"

namespace {

constexpr int kDeferMs = 100;
constexpr int kAfterJoinMs = 2000;

QString sn8(quint64 sn, bool upper)
{
    const QString text = QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0'));
    return upper ? text.toUpper() : text;
}

// Inserts text before the first entry from index 1 on that compares not less than it.
void insertSorted(QComboBox* combo, const QString& text)
{
    int at = combo->count();
    for (int i = 1; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(text, Qt::CaseSensitive) >= 0) {
            at = i;
            break;
        }
    }
    combo->insertItem(at, text);
}

}  // namespace

// ---- network lists

void AddSensorDialog::buildAllNetworksComboBox()
{
    QComboBox* groups = m_ui->netGroup_comboBox;
    groups->clear();
    groups->addItem(tr("FDN"));
    for (char g = 'A'; g <= 'H'; ++g)
        groups->addItem(QString(QLatin1Char(g)));
    QComboBox* freqs = m_ui->netFreq_comboBox;
    freqs->clear();
    const QString suffix = m_model->m_encryptionEnabled ? QStringLiteral("E") : QString();
    for (int f = 1; f <= 16; ++f)
        freqs->addItem(QStringLiteral("%1").arg(f, 2, 10, QLatin1Char('0')) + suffix);
}

QString AddSensorDialog::enterSerialNetworkId() const
{
    if (m_ui->netGroup_comboBox->currentIndex() <= 0)
        return RVNetwork::s_FactoryDefaultNwidStr;
    return m_ui->netGroup_comboBox->currentText() + m_ui->netFreq_comboBox->currentText();
}

void AddSensorDialog::buildDiscoveryNetworkComboBox()
{
    QComboBox* combo = m_ui->network_comboBox;
    const int index = combo->currentIndex();
    const int count = combo->count();
    combo->clear();
    combo->addItem(RVNetwork::s_FactoryDefaultNwidStr);
    for (const RVNetwork* network : std::as_const(m_model->m_networks))
        insertSorted(combo, RVNetwork::nwidFromGroupAndFreq(network->m_groupNumber, network->m_freqIndex,
                                                            network->m_encrypted));
    if (combo->count() == count)
        combo->setCurrentIndex(index);
}

void AddSensorDialog::on_netGroup_comboBox_currentIndexChanged(int index)
{
    m_ui->netFreq_comboBox->setEnabled(index != 0);
}

// ---- enter-serial road

void AddSensorDialog::on_serialNumber_lineEdit_textChanged(const QString& text)
{
    m_sn = 0;
    m_snValid = false;
    quint64 sn = 0;
    if (parseSerialText(text, sn)) {
        m_sn = sn;
        m_snValid = true;
    }
    updateButtonStatus();
}

void AddSensorDialog::on_connect_pushButton_pressed()
{
    setColor(m_ui->status2_label, Qt::black);
    m_ui->status2_label->setText(
        tr("Connecting to %1. This may take as long as 20 seconds, so please be patient.").arg(sn8(m_sn, false)));
    KXClock::current()->singleShot(kDeferMs, this, [this] { slot_connectToSensor(); });
}

void AddSensorDialog::slot_connectToSensor()
{
    if (!m_snValid || adapterBusy())
        return;
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, true);
    if (!adapter)
        return;
    // Held through the join: the adapter is looked up again at its end.
    const std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway();
    const QString nwid = enterSerialNetworkId();
    m_extPanId = RVNetwork::panidFromNwid(nwid);
    m_chMask = quint32(RVNetwork::chmaskFromNwid(nwid));
    joinNetworkThen([this, held, nwid](bool joined) {
        QLabel* status = m_ui->status2_label;
        if (!joined) {
            setColor(status, Qt::black);
            status->setText(tr("Did not join network"));
            return;
        }
        setColor(status, Qt::black);
        status->setText(tr("Joined network %1").arg(nwid));
        if (!held || GlobalGateway::Instance()->holdGateway() != held) {
            status->setText(tr("Failed to connect"));
            return;
        }
        lookUpSensor(held, nwid);
    });
}

void AddSensorDialog::lookUpSensor(const std::shared_ptr<EmberGateway>& held, const QString& nwid)
{
    const KindInfo* info = kindInfo(m_kind);
    const bool sleepy = info && info->sleepy;
    // The lookup on a worker; Connect waits for it.
    m_lookupPress = AdapterPress::lookupThen(
        this, held, m_sn, sleepy, [this, held, nwid](KXResult r, const AdapterPress::Lookup& found) {
            showWorking();
            QLabel* status = m_ui->status2_label;
            if (r.isSuccess()) {
                status->setText(tr("Connected to %1 on %2 at %3")
                                    .arg(sn8(found.sn, false), nwid)
                                    .arg(found.address, 4, 16, QLatin1Char('0')));
                createNewSensorRemote(found.sn, found.address, nwid, held.get());
                ShortAddressCache::Instance()->setSNAddress(static_cast<unsigned long>(found.sn), found.address, false);
                m_eui64 = found.eui64;
            } else {
                status->setText(tr("Failed to connect"));
            }
            updateButtonStatus();
        });
    showWorking();
    updateButtonStatus();
}

void AddSensorDialog::createNewSensorRemote(quint64 sn, quint16 shortAddress, const QString& nwid, Gateway* adapter)
{
    deleteSensorRemote();
    if (m_kind == 6)
        m_sensorRemote = new VibeSensor_Remote(static_cast<unsigned long>(sn), shortAddress);
    else
        m_sensorRemote = new Sensor_Remote(static_cast<unsigned long>(sn), shortAddress);
    m_sensorRemote->m_networkId = nwid;
    std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway();
    if (held && held.get() == adapter)
        m_remoteAdapter = std::move(held);
    m_sensorRemote->setGateway(adapter);
    m_sensorRemote->m_sensorType = m_kind;
    m_sn = sn;
}

void AddSensorDialog::joinNetworkThen(std::function<void(bool joined)> then)
{
    for (QLabel* label : {m_ui->status_label, m_ui->status2_label}) {
        setColor(label, Qt::black);
        label->setText(tr("Joining network as a router"));
    }
    const quint64 panid = m_extPanId;
    const quint32 chmask = m_chMask;
    quint32 group = 0;
    quint32 freq = 0;
    bool encrypted = false;
    const bool valid = RVNetwork::groupAndFreqFromPanidAndChmask(panid, chmask, &group, &freq, &encrypted);
    const QString nwid = valid ? RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted) : QString();
    if (valid && nwid == m_joinedNetwork) {
        KXDebug(100, Q_FUNC_INFO) << "Already joined to" << nwid;
        then(true);
        return;
    }
    KXDebug(100, Q_FUNC_INFO) << "Joining" << nwid;
    // On a worker; the page goes on at its end, and at the settle's end after it. The dialog's
    // close ends either (the worker, handed off, ends at its stop flag) and then never runs. A
    // press meanwhile that talks to the adapter does nothing.
    m_joinPress = AdapterPress::joinThen(
        this, QStringLiteral("sensor join"), panid, chmask, 3,
        [this, panid, chmask, valid, nwid, then = std::move(then)](KXResult result) {
            if (!result.isSuccess())
                return then(false);
            if (!valid) {
                KXDebug(1, Q_FUNC_INFO) << "Error: failed to get groupAndFreqFromPanidAndChmask using" << panid
                                        << chmask;
                return then(false);
            }
            m_joinedNetwork = nwid;
            for (QLabel* label : {m_ui->status_label, m_ui->status2_label}) {
                setColor(label, Qt::black);
                label->setText(tr("Joined network %1").arg(nwid));
            }
            m_joinPress = AdapterPress::pauseThen(this, QStringLiteral("sensor join settle"), kAfterJoinMs,
                                                  [then] { then(true); });
        });
}

void AddSensorDialog::on_enterSerial_next_pushButton_pressed()
{
    on_discover_next_pushButton_pressed();
}

void AddSensorDialog::on_discover_next_pushButton_pressed()
{
    m_ui->name_lineEdit->setCursorPosition(0);
    m_ui->serialNumber_label->setText(m_sensorRemote ? sn8(m_sensorRemote->m_EEsn, true)
                                                     : m_ui->serialNumber_lineEdit->text());
    m_ui->stackedWidget->setCurrentWidget(m_ui->name_page);
}

// ---- scan for networks

void AddSensorDialog::on_scanNetworks_pushButton_pressed()
{
    m_ui->scanNetworks_pushButton->setEnabled(false);
    KXClock::current()->singleShot(kDeferMs, this, [this] { slot_scanNetworks(); });
}

void AddSensorDialog::slot_scanNetworks()
{
    if (adapterBusy()) {
        m_ui->scanNetworks_pushButton->setEnabled(true);
        return;
    }
    deleteSensorRemote();
    updateButtonStatus();
    if (!GlobalGateway::Instance()->getGateway(this, true)) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Gateway is not EmberGateway";
        // Without an adapter the scan can be asked for again.
        m_ui->scanNetworks_pushButton->setEnabled(true);
        return;
    }
    // On a worker; the button stays held until it ends.
    m_scanPress = AdapterPress::scanThen(
        this, GlobalGateway::Instance()->holdGateway(),
        [this](KXResult r, const QList<networkFoundResultWithRssi>& found) {
            showWorking();
            m_ui->scanNetworks_pushButton->setEnabled(true);
            QLabel* status = m_ui->status_label;
            if (!r.isSuccess()) {
                if (const QString silent = AdapterPress::silentText(r); !silent.isEmpty()) {
                    setColor(status, Qt::red);
                    status->setText(silent);
                }
                return;
            }
            QList<networkFoundResultWithRssi> networks = found;
            const int added = addScannedNetworksToComboBox(networks);
            setColor(status, Qt::black);
            if (added == 1)
                status->setText(tr("Scanning found and added %1 KX network").arg(added));
            else if (added > 1)
                status->setText(tr("Scanning found and added %1 KX networks").arg(added));
            else
                status->setText(tr("Scanning found no additional KX networks"));
            KXClock::current()->singleShot(2000, this, [this] { slot_clearStatusLabel(); });
        });
    showWorking();
}

int AddSensorDialog::addScannedNetworksToComboBox(QList<networkFoundResultWithRssi>& found)
{
    QComboBox* combo = m_ui->network_comboBox;
    const QString current = combo->currentText();
    int added = 0;
    for (const networkFoundResultWithRssi& network : found) {
        if (!network.panVariant.isEmpty() ||
            combo->findText(network.nwid, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            continue;
        insertSorted(combo, network.nwid);
        ++added;
    }
    combo->setCurrentIndex(combo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
    return added;
}

void AddSensorDialog::slot_clearStatusLabel()
{
    setColor(m_ui->status_label, Qt::black);
    m_ui->status_label->clear();
}

// ---- discovery

void AddSensorDialog::connectAdapterDiscovery(EmberGateway* adapter, bool on)
{
    disconnect(adapter, &Gateway::signalDeviceDiscovered, this, &AddSensorDialog::slotSensorDiscovered);
    disconnect(adapter, &Gateway::signalDiscoverTimeout, this, &AddSensorDialog::slot_discoverTimeout);
    if (!on)
        return;
    // Emitted on the adapter's reader thread.
    connect(adapter, &Gateway::signalDeviceDiscovered, this, &AddSensorDialog::slotSensorDiscovered,
            Qt::QueuedConnection);
    connect(adapter, &Gateway::signalDiscoverTimeout, this, &AddSensorDialog::slot_discoverTimeout,
            Qt::QueuedConnection);
}

void AddSensorDialog::showDiscoverIdle()
{
    m_discoveryRuns = false;
    m_ui->discover_pushButton->setText(tr("Discover"));
    m_ui->network_comboBox->setEnabled(true);
}

void AddSensorDialog::emptyTable()
{
    discoverytable::empty(m_ui->tableWidget);
}

void AddSensorDialog::on_discover_pushButton_pressed()
{
    m_selectedRow = -1;
    // Between rounds the answers do not count, yet the discovery runs: Stop ends it then too.
    if (m_discovering || m_discoveryRuns) {
        endDiscovery();
        slot_clearStatusLabel();
        return;
    }
    m_ui->network_comboBox->setEnabled(false);
    m_ui->discover_pushButton->setText(tr("Stop Discovering"));
    setColor(m_ui->status_label, Qt::black);
    m_ui->status_label->setText(tr("Discovering..."));
    m_discovering = true;
    m_discoveryRuns = true;
    KXClock::current()->singleShot(kDeferMs, this, [this] { slot_startDiscovering(); });
}

void AddSensorDialog::endDiscovery()
{
    if (std::shared_ptr<EmberGateway> adapter = GlobalGateway::Instance()->holdGateway())
        connectAdapterDiscovery(adapter.get(), false);
    showDiscoverIdle();
    m_discovering = false;
    m_discoverPauseTimer->stop();
    // A round's request at work goes with the end.
    PressWork::drop(m_roundPress);
    showWorking();
}

void AddSensorDialog::slot_startDiscovering()
{
    KXDebug(100, Q_FUNC_INFO) << "========== UI: Discovering Sensors ==========";
    if (!m_discoveryRuns)
        return;  // stopped before it began
    if (adapterBusy())
        return;  // the join that runs goes on to discover
    deleteSensorRemote();
    emptyTable();
    m_ui->discover_next_pushButton->setEnabled(false);
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, true);
    if (!adapter) {
        showDiscoverIdle();
        m_discovering = false;
        return;
    }
    connectAdapterDiscovery(adapter, true);
    discoverOnNetwork(true);
}

void AddSensorDialog::discoverOnNetwork(bool join)
{
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, true);
    if (!adapter) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Gateway is not EmberGateway";
        // The adapter went and its prompt was cancelled: the page is idle again.
        showDiscoverIdle();
        m_discovering = false;
        return;
    }
    m_ui->network_comboBox->setEnabled(false);
    QLabel* status = m_ui->status_label;
    if (!join) {
        requestDiscoveryRound(GlobalGateway::Instance()->holdGateway());
        return;
    }
    setColor(status, Qt::black);
    status->setText(tr("Joining network..."));
    const QString nwid = m_ui->network_comboBox->currentText();
    m_extPanId = RVNetwork::panidFromNwid(nwid);
    m_chMask = quint32(RVNetwork::chmaskFromNwid(nwid));
    joinNetworkThen([this, nwid](bool joined) {
        if (!joined) {
            m_ui->network_comboBox->setCurrentIndex(0);
            showDiscoverIdle();
            m_discovering = false;
            return;
        }
        // Looked up again at the join's end: stopped meanwhile, or the adapter gone.
        if (!m_discovering)
            return;
        EmberGateway* now = GlobalGateway::Instance()->holdGateway().get();
        if (!now) {
            showDiscoverIdle();
            m_discovering = false;
            return;
        }
        connectAdapterDiscovery(now, true);  // (a Stop and Discover meanwhile let it go)
        QLabel* status = m_ui->status_label;
        setColor(status, Qt::black);
        status->setText(tr("Joined network %1").arg(nwid));
        requestDiscoveryRound(GlobalGateway::Instance()->holdGateway());
    });
}

void AddSensorDialog::requestDiscoveryRound(const std::shared_ptr<EmberGateway>& adapter)
{
    if (PressWork::isRunning(m_roundPress)) {
        // The last round's request still waits for the adapter: this round comes after it.
        m_discoverPauseTimer->start(1000);
        return;
    }
    const KindInfo* info = kindInfo(m_kind);
    const bool sleepy = info && info->sleepy;
    const unsigned int code = info ? info->discoveryCode : 0;
    // Discovering from the request on: a Stop meanwhile ends it, and its answers count.
    m_discovering = true;
    m_roundPress = AdapterPress::startThen(
        this, QStringLiteral("sensor discovery round"), adapter,
        [sleepy, code](EmberGateway& adapter) {
            return sleepy ? adapter.sleepyDiscover(10, 3) : adapter.discoverDevices(code, 10, 10, 3);
        },
        [this](KXResult r) {
            showWorking();
            if (const QString silent = AdapterPress::silentText(r); !silent.isEmpty()) {
                // The adapter did not take the round's request: no round after it would fare better.
                endDiscovery();
                setColor(m_ui->status_label, Qt::red);
                m_ui->status_label->setText(silent);
                return;
            }
            if (r != KXResult::UsbDisconnected)
                return;
            showDiscoverIdle();
            QLabel* status = m_ui->status_label;
            setColor(status, Qt::red);
            status->setText(tr("USB Wireless Adapter disconnected"));
            KXDebug(100, Q_FUNC_INFO) << "Deleting gateway at disconnected2";
            m_joinedNetwork.clear();
            m_discovering = false;
            GlobalGateway::Instance()->deleteGateway();
        });
    showWorking();
}

int AddSensorDialog::signalLevel(int rssi) { return discoverytable::signalLevel(rssi); }

void AddSensorDialog::setSignalStrengthIconForItem(QTableWidgetItem* item, int rssi)
{
    discoverytable::setSignalIcon(item, rssi);
}

void AddSensorDialog::slotSensorDiscovered(quint64 sn, quint64 shortAddress)
{
    if (!m_discovering)
        return;
    const quint16 address = quint16(shortAddress & 0xFFFF);
    const QString snText = sn8(sn, true);
    KXDebug(100, Q_FUNC_INFO) << QStringLiteral("Discovered %1 %2").arg(snText).arg(address, 4, 16, QLatin1Char('0'));
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, false);
    if (!adapter)
        return;
    ShortAddressCache::Instance()->setSNAddress(static_cast<unsigned long>(sn), address, false);
    const int rssi = adapter->getLastRSSI(address);

    discoverytable::report(
        m_ui->tableWidget, snText, address, rssi,
        [&](QTableWidgetItem* snItem, QTableWidgetItem* signal) {
            // Discovery answers carry no EUI-64: only the one a lookup resolved for this serial.
            snItem->setData(Qt::UserRole + 1, adapter->lookupEui64(sn));
            const Qt::GlobalColor colour = m_model->getSensorBySN(sn) ? Qt::darkGray : Qt::black;
            snItem->setForeground(colour);
            signal->setForeground(colour);
        },
        true);
}

void AddSensorDialog::slot_discoverTimeout()
{
    m_discovering = false;
    m_discoverPauseTimer->start(1000);
}

void AddSensorDialog::slot_discoverTimeoutWaitComplete()
{
    if (!m_discoveryRuns)
        return;
    const KindInfo* info = kindInfo(m_kind);
    const bool sleepy = info && info->sleepy;
    if (!sleepy && m_ui->tableWidget->rowCount() == 0 && m_ui->discover_pushButton->text() == tr("Stop Discovering")) {
        discoverOnNetwork(false);
        return;
    }
    setColor(m_ui->status_label, Qt::black);
    m_ui->status_label->setText(tr("Discovery complete."));
    showDiscoverIdle();
}

void AddSensorDialog::on_tableWidget_itemSelectionChanged()
{
    deleteSensorRemote();
    bool anySelected = false;
    QTableWidgetItem* item = discoverytable::selectedSerialItem(m_ui->tableWidget, &anySelected);
    if (!anySelected) {
        updateButtonStatus();
        return;
    }
    if (!item)
        return;
    m_selectedRow = item->row();
    const quint64 sn = discoverytable::serialOf(item);
    const quint16 address = discoverytable::addressOf(item);
    m_eui64 = item->data(Qt::UserRole + 1).toULongLong();
    createNewSensorRemote(sn, address, m_ui->network_comboBox->currentText(),
                          GlobalGateway::Instance()->getGateway(this, false));
    updateButtonStatus();
}
