// The discovery page: rounds of keypad discovery through the shared adapter,
// the signal-strength table, the selected keypad's blink, and the network scan.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "adapterpress.h"
#include "addvntkeypaddialog.h"
#include "addvntkeypaddialog_form.h"
#include "closework.h"
#include "discoverytable.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "levkeypad_remote.h"
#include "networkfoundresult.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "shortaddresscache.h"

namespace {

constexpr int kButtonDelayMs = 100;
// Both the pause after a round times out and the recheck interval while the last round's request
// is still running.
constexpr int kRoundWaitMs = 1000;
constexpr int kStatusClearMs = 2000;
constexpr unsigned kKeypadKind = 1;
// Each serial item keeps its row's EUI-64 under this role: slot_keypadDiscovered writes it,
// on_tableWidget_itemSelectionChanged reads it back.
constexpr int kEuiRole = Qt::UserRole + 1;

}  // namespace

// Always disconnects before it connects, so calling it with on set twice still leaves one
// connection per signal. That happens in a normal start: slot_startDiscovering connects, and the
// end of the join connects again. Without the disconnects each answer and each timeout would reach
// its slot twice.
void AddVntKeypadDialog::connectAdapterDiscovery(EmberGateway* adapter, bool on)
{
    disconnect(adapter, &Gateway::signalDeviceDiscovered, this, &AddVntKeypadDialog::slot_keypadDiscovered);
    disconnect(adapter, &Gateway::signalDiscoverTimeout, this, &AddVntKeypadDialog::slot_discoverTimeout);
    if (!on)
        return;
    connect(adapter, &Gateway::signalDeviceDiscovered, this, &AddVntKeypadDialog::slot_keypadDiscovered);
    connect(adapter, &Gateway::signalDiscoverTimeout, this, &AddVntKeypadDialog::slot_discoverTimeout);
}

// Resets the widgets and m_discoveryRuns only. It leaves m_discovering and the wait timer as they
// are, so a caller that ends a round midway clears those itself, as endDiscovery does.
void AddVntKeypadDialog::showDiscoverIdle()
{
    m_discoveryRuns = false;
    m_ui->discover_pushButton->setText(tr("Discover"));
    m_ui->network_comboBox->setEnabled(true);
}

void AddVntKeypadDialog::emptyTable()
{
    discoverytable::empty(m_ui->tableWidget);
}

void AddVntKeypadDialog::on_discover_pushButton_pressed()
{
    // Goes before the reports below: if a row was selected, this runs
    // on_tableWidget_itemSelectionChanged, which releases the held keypad and blanks status_label.
    m_ui->tableWidget->clearSelection();
    // Between rounds the answers do not count, yet the discovery runs: Stop ends it then too.
    if (m_discovering || m_discoveryRuns) {
        endDiscovery();
        report(m_ui->status_label, QString(), false);
        return;
    }
    m_ui->network_comboBox->setEnabled(false);
    m_ui->discover_pushButton->setText(tr("Stop Discovering"));
    report(m_ui->status_label, tr("Discovering..."), false);
    m_discovering = true;
    m_discoveryRuns = true;
    // Both flags are set before the delay, so a second press within these 100 ms already counts as
    // Stop. slot_startDiscovering then finds m_discoveryRuns false and returns without touching
    // the adapter.
    KXClock::current()->singleShot(kButtonDelayMs, this, [this] { slot_startDiscovering(); });
}

// Ends a discovery in whatever state it is: joining, waiting for answers or pausing between
// rounds. With no adapter present there is nothing to disconnect, and the rest still runs.
void AddVntKeypadDialog::endDiscovery()
{
    if (std::shared_ptr<EmberGateway> adapter = GlobalGateway::Instance()->holdGateway())
        connectAdapterDiscovery(adapter.get(), false);
    showDiscoverIdle();
    m_discovering = false;
    // A wait left running could fire into a discovery started within the next second, when
    // m_discoveryRuns is true again, and ask for a round too early.
    m_waitTimer->stop();
    // A round's request at work goes with the end.
    PressWork::drop(m_roundPress);
    showWorking();
}

void AddVntKeypadDialog::slot_startDiscovering()
{
    if (!m_discoveryRuns)
        return;  // stopped before it began
    if (m_closing || adapterBusy())
        return;  // (a join that runs goes on to discover)
    KXDebug(100, Q_FUNC_INFO) << "========== UI: Discovering VntKeypads ==========";
    // The rows go away below, so the keypad held for one of them is released first; Next stays off
    // until a new selection lets updateButtonStatus decide.
    deleteAnyKeypadRemote();
    emptyTable();
    m_ui->discover_next_pushButton->setEnabled(false);
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, true);
    if (!adapter) {
        showDiscoverIdle();
        m_discovering = false;
        return;
    }
    // Connected before the join and before any request, so that no answer can come in without a
    // receiver.
    connectAdapterDiscovery(adapter, true);
    discoverOnNetwork(true);
}

// Runs one round. With join set it first joins the network chosen in the combo box and asks for
// the round when the join ends; without it, the round goes out on the network the adapter is
// already on, as slot_discoverTimeoutWaitComplete wants for repeats.
void AddVntKeypadDialog::discoverOnNetwork(bool join)
{
    if (m_closing)
        return;
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, true);
    if (!adapter) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Gateway is not EmberGateway";
        return;
    }
    m_ui->network_comboBox->setEnabled(false);
    if (!join) {
        requestDiscoveryRound(GlobalGateway::Instance()->holdGateway());
        return;
    }
    report(m_ui->status_label, tr("Joining network..."), false);
    const QString nwid = m_ui->network_comboBox->currentText();
    // Both members must be set before joinNetworkThen, which takes its target from them and not
    // from an argument.
    m_extPanId = RVNetwork::panidFromNwid(nwid);
    m_chMask = RVNetwork::chmaskFromNwid(nwid);
    joinNetworkThen([this, nwid](bool joined) {
        if (!joined) {
            // After a failed join the choice falls back to the first entry, and showDiscoverIdle
            // unlocks the combo box for another try.
            m_ui->network_comboBox->setCurrentIndex(0);
            showDiscoverIdle();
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
        report(m_ui->status_label, tr("Joined network %1").arg(nwid), false);
        requestDiscoveryRound(GlobalGateway::Instance()->holdGateway());
    });
}

// Sends the request on a worker and returns at once. The answers come separately through
// slot_keypadDiscovered and the round's end through slot_discoverTimeout; the callback here deals
// only with a request that failed.
void AddVntKeypadDialog::requestDiscoveryRound(const std::shared_ptr<EmberGateway>& adapter)
{
    // The retry goes through slot_discoverTimeoutWaitComplete, so if a keypad reached the table
    // meanwhile, the discovery completes there and no further round is asked for.
    if (PressWork::isRunning(m_roundPress)) {
        // The last round's request still waits for the adapter: this round comes after it.
        m_waitTimer->start(kRoundWaitMs);
        return;
    }
    // Discovering from the request on: a Stop meanwhile ends it, and its answers count.
    m_discovering = true;
    // The first lambda does the exchange and touches nothing but the adapter; widgets and members
    // are left to the second one, which gets the result.
    m_roundPress = AdapterPress::startThen(
        this, QStringLiteral("keypad discovery round"), adapter,
        [](EmberGateway& adapter) { return adapter.discoverDevices(kKeypadKind, 10, 10, 3); },
        [this](KXResult r) {
            showWorking();
            if (m_closing)
                return;
            if (const QString silent = AdapterPress::silentText(r); !silent.isEmpty()) {
                // The adapter did not take the round's request: no round after it would fare better.
                endDiscovery();
                report(m_ui->status_label, silent, true);
                return;
            }
            // Any other result, success included, needs nothing here: slot_discoverTimeout carries
            // the discovery on.
            if (r != KXResult::UsbDisconnected)
                return;
            showDiscoverIdle();
            report(m_ui->status_label, tr("USB Wireless Adapter disconnected"), true);
            KXDebug(100, Q_FUNC_INFO) << "Deleting gateway at disconnected2";
            // Forgotten along with the adapter, because joinNetworkThen skips a join to a network
            // it takes as joined already, and a newly plugged adapter has to join again.
            m_joinedNetwork.clear();
            m_discovering = false;
            GlobalGateway::Instance()->deleteGateway();
        });
    showWorking();
}

// Turns one answer into a table row. Answers that arrive between rounds or after a Stop are
// dropped, since m_discovering is false then.
void AddVntKeypadDialog::slot_keypadDiscovered(quint64 serialNumber, quint64 shortAddress)
{
    if (!m_discovering || m_closing)
        return;
    // Only the low 16 bits are the address: 0x10A2F becomes 0x0A2F.
    const quint16 address = quint16(shortAddress & 0xFFFF);
    // Padded to eight upper-case hex digits, so 0x1A2B3C shows as 001A2B3C and the text order in
    // the table equals the numeric order.
    const QString sn = QStringLiteral("%1").arg(serialNumber, 8, 16, QLatin1Char('0')).toUpper();
    KXDebug(100, Q_FUNC_INFO) << qPrintable(QStringLiteral("Discovered %1 %2").arg(sn).arg(address, 4, 16, QLatin1Char('0')));
    ShortAddressCache::Instance()->setSNAddress(static_cast<unsigned long>(serialNumber), address, true);
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, true);
    if (!adapter)
        return;
    const int rssi = adapter->getLastRSSI(address);

    discoverytable::report(m_ui->tableWidget, sn, address, rssi, [&](QTableWidgetItem* snItem, QTableWidgetItem* signal) {
        // Discovery answers carry no EUI-64: the row takes the one the adapter
        // resolved for this very serial number, if any.
        snItem->setData(kEuiRole, adapter->lookupEui64(serialNumber));
        // A keypad already in the map is greyed but can still be selected; the selection handler
        // then says so and holds nothing.
        const QColor colour = keypadExists(serialNumber) ? Qt::darkGray : Qt::black;
        snItem->setForeground(colour);
        signal->setForeground(colour);
    });
}

// Closes a round but not the discovery: m_discoveryRuns stays true, so the button still means Stop
// during the wait.
void AddVntKeypadDialog::slot_discoverTimeout()
{
    m_discovering = false;
    m_waitTimer->start(kRoundWaitMs);
}

// Decides between another round and the end. With an empty table it asks for a new round without
// joining, and this repeats until a keypad answers, the user stops or the adapter fails; a single
// row is enough to finish.
void AddVntKeypadDialog::slot_discoverTimeoutWaitComplete()
{
    if (m_closing || !m_discoveryRuns)
        return;
    if (m_ui->tableWidget->rowCount() == 0) {
        discoverOnNetwork(false);
        return;
    }
    report(m_ui->status_label, tr("Discovery complete."), false);
    showDiscoverIdle();
}

// Runs on every change of selection, a cleared one included. The keypad held before is released
// first, so its blink stops before another starts; with no row selected, the method only releases
// and updates the buttons.
void AddVntKeypadDialog::on_tableWidget_itemSelectionChanged()
{
    report(m_ui->status_label, QString(), false);
    deleteAnyKeypadRemote();
    if (QTableWidgetItem* item = discoverytable::selectedSerialItem(m_ui->tableWidget)) {
        const quint64 sn = discoverytable::serialOf(item);
        const quint16 address = discoverytable::addressOf(item);
        // Zero when the row carries no EUI-64, since an unset value converts to 0.
        m_keypadEui64 = item->data(kEuiRole).toULongLong();
        if (keypadExists(sn)) {
            report(m_ui->status_label, tr("This keypad is already in the mapfile"), false);
        } else {
            holdKeypad(createNewLevKeypadRemote(sn, address, m_ui->network_comboBox->currentText(),
                                                GlobalGateway::Instance()->getGateway(this, true)));
            blinkHeldKeypad();
        }
    }
    updateButtonStatus();
}

// Disabled at once, so a second press cannot queue another scan during the 100 ms. From here every
// way out of slot_scanNetworks enables the button again, except when the dialog is closing.
void AddVntKeypadDialog::on_scanNetworks_pushButton_pressed()
{
    m_ui->scanNetworks_pushButton->setEnabled(false);
    KXClock::current()->singleShot(kButtonDelayMs, this, [this] { slot_scanNetworks(); });
}

void AddVntKeypadDialog::slot_scanNetworks()
{
    if (m_closing)
        return;
    if (adapterBusy()) {
        m_ui->scanNetworks_pushButton->setEnabled(true);
        return;
    }
    deleteAnyKeypadRemote();
    if (!GlobalGateway::Instance()->getGateway(this, true)) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Gateway is not EmberGateway";
        // Nothing was scanned; the user may try again once an adapter is in.
        m_ui->scanNetworks_pushButton->setEnabled(true);
        return;
    }
    // On a worker; the button stays held until it ends.
    m_scanPress = AdapterPress::scanThen(
        this, GlobalGateway::Instance()->holdGateway(),
        [this](KXResult r, const QList<networkFoundResultWithRssi>& found) {
            showWorking();
            if (m_closing)
                return;
            m_ui->scanNetworks_pushButton->setEnabled(true);
            if (!r.isSuccess()) {
                // A failure without such a text ends quietly, leaving the label and the combo box
                // unchanged.
                if (const QString silent = AdapterPress::silentText(r); !silent.isEmpty())
                    report(m_ui->status_label, silent, true);
                return;
            }
            const int added = addScannedNetworksToComboBox(found);
            if (added == 1)
                report(m_ui->status_label, tr("Scanning found and added %1 KX network").arg(added), false);
            else if (added > 1)
                report(m_ui->status_label, tr("Scanning found and added %1 KX networks").arg(added), false);
            else
                report(m_ui->status_label, tr("Scanning found no additional KX networks"), false);
            // Only the result of a finished scan is cleared after two seconds; a failure text
            // returns earlier and stays.
            KXClock::current()->singleShot(kStatusClearMs, this, [this] { slot_clearStatusLabel(); });
        });
    showWorking();
}

// Adds the networks not yet listed and returns how many went in. Names that occur twice in found
// are added once, because findText sees the first one already inserted.
int AddVntKeypadDialog::addScannedNetworksToComboBox(const QList<networkFoundResultWithRssi>& found)
{
    QComboBox* combo = m_ui->network_comboBox;
    const QString current = combo->currentText();
    int added = 0;
    for (const networkFoundResultWithRssi& network : found) {
        if (!network.panVariant.isEmpty()
            || combo->findText(network.nwid, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            continue;
        // The search starts at 1, so entry 0 keeps its place and the others stay in case-sensitive
        // order. With entries X, A, C, adding B stops at C, gives at = 2 and yields X, A, B, C; a
        // name after all others keeps at = count and is appended.
        int at = combo->count();
        for (int i = 1; i < combo->count(); ++i)
            if (combo->itemText(i).compare(network.nwid, Qt::CaseSensitive) >= 0) {
                at = i;
                break;
            }
        combo->insertItem(at, network.nwid);
        ++added;
    }
    // Selected again by text, because insertions shift the indexes. If the box had no current text
    // and none matches, findText gives -1 and nothing is selected.
    combo->setCurrentIndex(combo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
    return added;
}

void AddVntKeypadDialog::slot_clearStatusLabel()
{
    report(m_ui->status_label, QString(), false);
}
