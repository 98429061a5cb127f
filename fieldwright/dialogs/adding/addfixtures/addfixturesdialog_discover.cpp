// The wireless discovery road: the network combo and scan, the discovery
// rounds through the shared adapter, the signal-strength table, blinking the
// selected fixture, taking it to the configure page, and the report.

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextStream>

#include <limits>
#include <utility>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "blinker.h"
#include "closework.h"
#include "dialogpatterns.h"
#include "discoverjoin.h"
#include "discoverytable.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "networklocker.h"
#include "networkfoundresult.h"
#include "pmu.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "shortaddresscache.h"
#include "workerquestion.h"

namespace {

const QString kWirelessIcon = QStringLiteral(":/Icons/Wireless.png");
constexpr int kButtonDelayMs = 100;
constexpr int kBlinkerStartMs = 1000;
constexpr int kRoundWaitMs = 1000;
constexpr int kBlinkHalfPeriodMs = 1000;

// Inserts text before the first entry from index 1 on that compares greater or equal.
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

// The serial number item of the row of sn, or null.
QTableWidgetItem* serialRow(QTableWidget* table, const QString& sn)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (QTableWidgetItem* item = table->item(row, 0); item && item->text() == sn)
            return item;
    return nullptr;
}

// A parameter field's text as hexadecimal; 0 when it does not parse or fit.
int parseParameter(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 16);
    if (!ok || v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        return 0;
    return int(v);
}

}  // namespace

// ---- setup and start

void AddFixturesDialog::discover_page_setup()
{
    connect(m_ui->discover_cancel_pushButton, &QPushButton::clicked, this, &AddFixturesDialog::reject);
    m_ui->discover_status_label->clear();
    m_ui->discover_rand_lineEdit->setText(QStringLiteral("A"));
    m_discoverRand = 10;
    m_ui->discover_fixed_lineEdit->setText(QStringLiteral("A"));
    m_discoverFixed = 10;
    // The field shows the radius in effect.
    m_ui->discover_radius_lineEdit->setText(QStringLiteral("3"));
    m_discoverRadius = 3;
    m_ui->discover_secret_widget->hide();

    QTableWidget* table = m_ui->discover_tableWidget;
    table->setIconSize(QSize(38, 21));
    table->clearContents();
    table->verticalHeader()->hide();
    table->sortByColumn(1, Qt::DescendingOrder);
    for (int c = 0; c < 2; ++c)
        if (QTableWidgetItem* header = table->horizontalHeaderItem(c))
            header->setFlags(Qt::NoItemFlags);

    QComboBox* masks = m_ui->discover_chMask_comboBox;
    masks->clear();
    masks->addItem(tr("Use Default"), 0);
    for (int channel = 26; channel >= 11; --channel) {
        if (channel == 23 || channel == 19 || channel == 15 || channel == 11 || channel == 26)
            masks->insertSeparator(masks->count());
        const int mask = 1 << channel;
        masks->addItem(QStringLiteral("0x%1").arg(mask, 8, 16, QLatin1Char('0')), mask);
    }
    masks->setCurrentIndex(-1);

    // Leaving the page by any road (a double click, Next, another page) ends its discovery: no
    // round goes on behind the later pages.
    connect(m_ui->topLevel_stackedWidget, &QStackedWidget::currentChanged, this, [this](int index) {
        const bool here = index == Ui_AddFixturesDialog::Discover;
        if (std::exchange(m_onDiscoverPage, here) && !here)
            endDiscovering();
    });

    m_discoverWaitTimer->setSingleShot(true);
    m_discoverWaitTimer->setInterval(kRoundWaitMs);
    connect(m_discoverWaitTimer, &KXClockTimer::timeout, this, &AddFixturesDialog::slot_discoverTimeoutWaitComplete,
            Qt::UniqueConnection);
}

void AddFixturesDialog::emptyDiscoverTable()
{
    discoverytable::empty(m_ui->discover_tableWidget);
}

void AddFixturesDialog::discover_clear_list()
{
    emptyDiscoverTable();
    m_ui->discover_clear_pushButton->setEnabled(false);
    m_ui->discover_next_pushButton->setEnabled(false);
}

void AddFixturesDialog::showDiscoverIdle()
{
    m_ui->discover_pushButton->setText(tr("Discover"));
    m_ui->discover_network_comboBox->setEnabled(true);
    m_discoveryOn = false;
}

void AddFixturesDialog::endRound()
{
    m_discoverWaitTimer->stop();
    PressWork::drop(std::exchange(m_roundPress, nullptr));
    m_roundWindowEnded = false;
}

void AddFixturesDialog::discover_page_start()
{
    buildNetworkComboBox();
    slot_discover_clearStatusLabel();
    showDiscoverIdle();
    enterPage(Ui_AddFixturesDialog::Discover,
              m_replaceMode ? tr("Replace a fixture in the map by discovering the new fixture using a USB Wireless Adapter")
                            : tr("Add fixtures to the map by discovering them using a USB Wireless Adapter"),
              kWirelessIcon);
    m_discovering = false;
}

void AddFixturesDialog::buildNetworkComboBox()
{
    QComboBox* combo = m_ui->discover_network_comboBox;
    const int index = combo->currentIndex();
    const int count = combo->count();
    combo->clear();
    combo->insertItem(0, RVNetwork::s_FactoryDefaultNwidStr);
    for (const RVNetwork* network : m_model->m_networks)
        insertSorted(combo, RVNetwork::nwidFromGroupAndFreq(network->m_groupNumber, network->m_freqIndex,
                                                            network->m_encrypted));
    combo->setCurrentIndex(combo->count() == count ? index : 0);
}

// ---- scan for networks

void AddFixturesDialog::on_discover_scanNetworks_pushButton_clicked()
{
    m_ui->discover_scanNetworks_pushButton->setEnabled(false);
    KXClock::current()->singleShot(kButtonDelayMs, this, [this] { discover_scanNetworks(); });
}

void AddFixturesDialog::discover_scanNetworks()
{
    interruptBlink();
    deleteDiscoverPMU();
    QPushButton* scanButton = m_ui->discover_scanNetworks_pushButton;
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, true);
    std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway();
    // The adapter's prompt runs the window's events: the page may have been left meanwhile.
    if (m_closing || !isVisible() || !adapter || held.get() != adapter) {
        scanButton->setEnabled(true);
        return;
    }
    // The scan on a worker, Discover held meanwhile; the page goes on at its end (a modal dialog
    // opened meanwhile holds nothing of it). The page's hide ends it (endScan).
    struct Scan
    {
        std::shared_ptr<EmberGateway> adapter;
        QList<networkFoundResultWithRssi> found;
        KXResult result = KXResult::Failure;
    };
    auto scan = std::make_shared<Scan>();
    scan->adapter = std::move(held);
    QPushButton* discover = m_ui->discover_pushButton;
    m_scanHeldDiscover = discover->isEnabled();
    discover->setEnabled(false);
    m_scanPress = PressWork::startThen(
        this, QStringLiteral("network scan"), [scan] { scan->result = scan->adapter->findAllNetworks(scan->found); },
        [this, scan] {
            m_scanPress = nullptr;
            endScan();
            if (!scan->result.isSuccess())
                return;
            const int added = addScannedNetworksToComboBox(scan->found);
            setColor(m_ui->discover_status_label, Qt::black);
            if (added == 1)
                m_ui->discover_status_label->setText(tr("Scanning found and added %1 KX network").arg(added));
            else if (added > 1)
                m_ui->discover_status_label->setText(tr("Scanning found and added %1 KX networks").arg(added));
            else
                m_ui->discover_status_label->setText(tr("Scanning found no additional KX networks"));
            KXClock::current()->singleShot(2000, this, [this] { slot_discover_clearStatusLabel(); });
        },
        scan);
}

void AddFixturesDialog::endScan()
{
    PressWork::drop(std::exchange(m_scanPress, nullptr));
    if (std::exchange(m_scanHeldDiscover, false))
        m_ui->discover_pushButton->setEnabled(true);
    m_ui->discover_scanNetworks_pushButton->setEnabled(true);
}

int AddFixturesDialog::addScannedNetworksToComboBox(QList<networkFoundResultWithRssi>& found)
{
    QComboBox* combo = m_ui->discover_network_comboBox;
    const QString current = combo->currentText();
    int added = 0;
    for (const networkFoundResultWithRssi& network : found) {
        if (!network.panVariant.isEmpty() || combo->findText(network.nwid, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            continue;
        insertSorted(combo, network.nwid);
        ++added;
    }
    combo->setCurrentIndex(combo->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
    return added;
}

// ---- discovery rounds

void AddFixturesDialog::connectAdapterDiscovery(EmberGateway* adapter, bool on)
{
    disconnect(adapter, &Gateway::signalPMUDiscovered, this, &AddFixturesDialog::slot_pmuDiscovered);
    disconnect(adapter, &Gateway::signalDiscoverTimeout, this, &AddFixturesDialog::slot_discoverTimeout);
    if (!on)
        return;
    connect(adapter, &Gateway::signalPMUDiscovered, this, &AddFixturesDialog::slot_pmuDiscovered);
    connect(adapter, &Gateway::signalDiscoverTimeout, this, &AddFixturesDialog::slot_discoverTimeout);
}

void AddFixturesDialog::on_discover_pushButton_clicked()
{
    m_selectedRow = -1;
    // The press does what the button offered: while a discovery is on (its join, a round's
    // request or window, the pause between rounds) it stops it, and nothing of it goes on
    // until the stop's step has ended it. After Clear it offers a new discovery.
    if (!m_stopping && (m_discoveryOn || m_join)) {
        m_stopping = true;
        m_discoveryOn = false;
        m_ui->discover_pushButton->setText(tr("Discover"));
        KXClock::current()->singleShot(kButtonDelayMs, this, [this] { discover_stop_discovering(); });
    } else {
        m_ui->discover_network_comboBox->setEnabled(false);
        KXClock::current()->singleShot(kButtonDelayMs, this, [this] { discover_start_discovering(); });
    }
}

void AddFixturesDialog::discover_start_discovering()
{
    KXDebug(100, Q_FUNC_INFO) << "========== UI: Discovering Fixtures ==========";
    interruptBlink();
    deleteDiscoverPMU();
    discover_clear_list();
    // A round still runs (the list was cleared under it): its end joins again.
    if (m_discovering || PressWork::isRunning(m_roundPress) || m_discoverWaitTimer->isActive()) {
        m_rejoinRequested = true;
        m_ui->discover_pushButton->setText(tr("Stop Discovering"));
        m_discoveryOn = true;
        return;
    }
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, true);
    activateWindow();
    raise();
    if (!adapter) {
        showDiscoverIdle();
        m_discovering = false;
        return;
    }
    connectAdapterDiscovery(adapter, true);
    discoverOnNetwork(true);
}

void AddFixturesDialog::discover_stop_discovering()
{
    KXDebug(100, Q_FUNC_INFO) << "========== UI: Stop Discovering Fixtures ==========";
    releaseNetworkLockAtWorkersEnd();
    endJoin();
    endRound();
    m_rejoinRequested = m_selectionPending = false;
    interruptBlink();
    deleteDiscoverPMU();
    if (EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, true))
        connectAdapterDiscovery(adapter, false);
    showDiscoverIdle();
    m_discovering = false;
    m_stopping = false;
}

void AddFixturesDialog::endDiscovering()
{
    endScan();
    const bool working = m_discovering || m_join || m_discoveryOn || PressWork::isRunning(m_roundPress);
    releaseNetworkLockAtWorkersEnd();
    endJoin();
    endRound();
    if (const std::shared_ptr<EmberGateway> adapter = GlobalGateway::Instance()->holdGateway())
        connectAdapterDiscovery(adapter.get(), false);
    m_discovering = m_rejoinRequested = m_selectionPending = m_stopping = m_discoveryOn = false;
    if (working) {
        slot_discover_clearStatusLabel();
        showDiscoverIdle();
    }
}

void AddFixturesDialog::discoverOnNetwork(bool join)
{
    if (m_closing || m_join || m_stopping || PressWork::isRunning(m_roundPress))
        return;
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, true);
    // The adapter's prompt runs the window's events: a close or a stop may have come.
    if (m_closing || m_join || m_stopping)
        return;
    QLabel* status = m_ui->discover_status_label;
    m_ui->discover_pushButton->setText(tr("Stop Discovering"));
    m_ui->discover_pushButton->setEnabled(true);
    m_ui->discover_network_comboBox->setEnabled(false);
    m_discoveryOn = true;

    if (!join) {
        discoverRound();
        return;
    }
    setColor(status, Qt::black);
    status->setText(tr("Joining network..."));
    const QString nwid = m_ui->discover_network_comboBox->currentText();
    m_extPanId = RVNetwork::panidFromNwid(nwid);
    QComboBox* masks = m_ui->discover_chMask_comboBox;
    if (masks->currentIndex() >= 1) {
        m_chMask = quint64(masks->currentData().toInt());
        KXDebug(700, Q_FUNC_INFO) << qPrintable(QStringLiteral("Custom channel mask: %1").arg(m_chMask, 8, 16, QLatin1Char('0')));
    } else {
        m_chMask = RVNetwork::chmaskFromNwid(nwid);
    }
    m_joinStatusLabel = status;
    if (!adapter) {
        discoverJoined(KXResult::Failure, false);
        return;
    }
    joinNetwork();
}

void AddFixturesDialog::discoverDisconnected()
{
    QLabel* status = m_ui->discover_status_label;
    showDiscoverIdle();
    releaseNetworkLock();
    setColor(status, Qt::red);
    status->setText(tr("USB Wireless Adapter disconnected"));
    KXDebug(100, Q_FUNC_INFO) << "Deleting gateway at disconnected2";
    m_joinedNetwork.clear();
    GlobalGateway::Instance()->deleteGateway();
}

void AddFixturesDialog::discoverJoined(const KXResult& result, bool hadAdapter)
{
    QLabel* status = m_ui->discover_status_label;
    if (result.isSuccess()) {
        setColor(status, Qt::black);
        status->setText(tr("Joined network %1").arg(m_ui->discover_network_comboBox->currentText()));
        discoverRound();
    } else if (hadAdapter) {
        m_ui->discover_network_comboBox->setCurrentIndex(0);
        reportTextProgress(status, QString());
        showDiscoverIdle();
        if (result == KXResult::Timeout) {
            setColor(status, Qt::red);
            status->setText(GlobalGateway::silentAdapterText());
        }
        releaseNetworkLock();
    } else {
        discoverDisconnected();
    }
}

void AddFixturesDialog::discoverRound()
{
    if (m_closing || m_stopping || PressWork::isRunning(m_roundPress))
        return;
    QLabel* status = m_ui->discover_status_label;
    setColor(status, Qt::black);
    status->setText(tr("Discovering fixtures..."));
    m_rejoinRequested = false;
    m_selectionPending = false;
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, false);
    if (!adapter) {
        // No round runs: the page is idle again.
        showDiscoverIdle();
        releaseNetworkLock();
        return;
    }
    // Only on the page's own join: once another run moved the adapter, the network it is on is
    // that run's, and the next Discover joins again.
    if (!m_adapterMark->isUnmoved(GlobalGateway::Instance()->holdGateway())) {
        KXDebug(100, Q_FUNC_INFO) << "The adapter was moved by another run: the rounds stop";
        connectAdapterDiscovery(adapter, false);
        m_discovering = false;
        m_joinedNetwork.clear();
        showDiscoverIdle();
        setColor(status, Qt::red);
        status->setText(tr("USB Wireless Adapter taken by another run"));
        releaseNetworkLock();
        return;
    }
    // The request on a worker: it waits for the adapter's turn behind another run's conversation,
    // and on a silent adapter for its time-out. Answers are taken from the first on.
    struct Round
    {
        std::shared_ptr<EmberGateway> adapter;
        quint8 rand = 0;
        quint8 fixed = 0;
        quint8 radius = 0;
        KXResult result = KXResult::Failure;
    };
    auto round = std::make_shared<Round>();
    round->adapter = GlobalGateway::Instance()->holdGateway();
    round->rand = quint8(m_discoverRand);
    round->fixed = quint8(m_discoverFixed);
    round->radius = quint8(m_discoverRadius);
    m_discovering = true;
    m_roundWindowEnded = false;
    m_roundPress = PressWork::startThen(
        this, QStringLiteral("discovery round"),
        [round] {
            if (!round->adapter)
                return;
            // The turn is awaited as long as another run's join may hold it: a time-out of the
            // request itself then means the adapter did not answer.
            const EmberGateway::Conversation turn(*round->adapter, EmberGateway::s_moveWaitMs);
            round->result = turn.isHeld() ? round->adapter->discoverPMUs(round->rand, round->fixed, round->radius)
                                          : turn.result();
        },
        [this, round] { discoverRoundSent(round->result); }, round);
}

void AddFixturesDialog::discoverRoundSent(const KXResult& result)
{
    m_roundPress = nullptr;
    if (m_closing || m_stopping)
        return;
    if (result == KXResult::UsbDisconnected) {
        m_discovering = false;
        endRound();
        discoverDisconnected();
        return;
    }
    if (result == KXResult::Timeout) {
        // Unanswered: no round goes on for ever on a silent adapter.
        KXDebug(100, Q_FUNC_INFO) << "The adapter did not answer the round: the rounds stop";
        m_discovering = false;
        endRound();
        if (const std::shared_ptr<EmberGateway> adapter = GlobalGateway::Instance()->holdGateway())
            connectAdapterDiscovery(adapter.get(), false);
        m_joinedNetwork.clear();
        showDiscoverIdle();
        QLabel* status = m_ui->discover_status_label;
        setColor(status, Qt::red);
        status->setText(GlobalGateway::silentAdapterText());
        releaseNetworkLock();
        return;
    }
    // The adapter's window ended while the request was out: the pause between rounds now.
    if (std::exchange(m_roundWindowEnded, false))
        m_discoverWaitTimer->start(kRoundWaitMs);
}

void AddFixturesDialog::joinNetwork()
{
    if (m_joinStatusLabel) {
        setColor(m_joinStatusLabel, Qt::black);
        m_joinStatusLabel->setText(tr("Joining network as a router"));
    }
    quint32 group = 0;
    quint32 freq = 0;
    bool encrypted = false;
    const bool valid = RVNetwork::groupAndFreqFromPanidAndChmask(m_extPanId, m_chMask, &group, &freq, &encrypted);
    const QString nwid = valid ? RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted) : QString();
    GlobalGateway* gg = GlobalGateway::Instance();
    bool reuse = false;
    if (valid && nwid == m_joinedNetwork) {
        // Only while nothing moved the adapter since: another run's join or leave took it.
        if (m_adapterMark->isUnmoved(gg->holdGateway())) {
            // The page's lock went back when its last rounds ended: taken again on the join's
            // worker, which then reuses the join unless another run moved the adapter meanwhile.
            reuse = m_lockedNetwork != nwid;
            if (!reuse) {
                KXDebug(100, Q_FUNC_INFO) << "Already joined to" << nwid;
                discoverJoined(KXResult::Success, true);
                return;
            }
        } else {
            KXDebug(100, Q_FUNC_INFO) << "Joining" << nwid << "again: the adapter was moved since it joined";
            m_joinedNetwork.clear();
        }
    }
    if (!reuse)
        KXDebug(100, Q_FUNC_INFO) << "Joining" << nwid;
    // The page works on one network at a time: the lock of the last one goes back first.
    if (m_lockedNetwork != nwid)
        releaseNetworkLock();
    auto* join = new DiscoverJoin(m_extPanId, m_chMask, nwid, valid && m_lockedNetwork.isEmpty(),
                                  unsigned(m_discoverRadius), m_adapterMark, reuse);
    m_join = join;
    connect(join, &DiscoverJoin::sigStatus, this, [this](const QString& text) {
        if (m_joinStatusLabel) {
            setColor(m_joinStatusLabel, Qt::black);
            m_joinStatusLabel->setText(text);
        }
    });
    // A question queued before the join was let go still comes after its deletion: the guard,
    // made while it lives, tells.
    const QPointer<DiscoverJoin> guard(join);
    connect(join, &DiscoverJoin::sigAskCoordination, this, [this, guard](const QString& id) {
        if (guard && guard == m_join)
            answerCoordination(guard, id);
    });
    connect(join, &DiscoverJoin::sigAskBifurcation, this, [this, guard] {
        if (guard && guard == m_join)
            answerBifurcation(guard);
    });
    connect(join, &QThread::finished, this, [this, join, valid, nwid] {
        if (join != m_join)
            return;
        m_join = nullptr;
        const KXResult r = join->result();
        const bool hadAdapter = join->adapter() != nullptr;
        if (join->takeLock())
            m_lockedNetwork = nwid;
        delete join;
        if (r.isSuccess() && valid) {
            m_joinedNetwork = nwid;
            if (m_joinStatusLabel) {
                setColor(m_joinStatusLabel, Qt::black);
                m_joinStatusLabel->setText(tr("Joined network %1").arg(nwid));
            }
        }
        discoverJoined(r, hadAdapter);
    });
    join->start();
}

void AddFixturesDialog::endJoin()
{
    DiscoverJoin* join = std::exchange(m_join, nullptr);
    if (!join)
        return;
    disconnect(join, nullptr, this, nullptr);
    join->abandon();
    KXWorker::stopAndDelete(join, KXWorker::s_graceMs);
}

void AddFixturesDialog::releaseNetworkLockAtWorkersEnd()
{
    // Before they are let go: one that has ended is deleted as it is.
    const std::shared_ptr<const void> lock = heldNetworkLock(std::exchange(m_lockedNetwork, QString()));
    for (QObject* worker : {static_cast<QObject*>(m_join), static_cast<QObject*>(m_roundPress.data())})
        if (worker)
            connect(worker, &QObject::destroyed, qApp, [lock] {});
}

void AddFixturesDialog::releaseNetworkLock()
{
    const QString nwid = std::exchange(m_lockedNetwork, QString());
    if (nwid.isEmpty())
        return;
    NetworkLocker::Instance()->releaseNetworkLock(nwid);
}

void AddFixturesDialog::answerCoordination(DiscoverJoin* join, const QString& nwid)
{
    // The run may be let go while the box is up.
    const QPointer<DiscoverJoin> alive(join);
    int code = 0;
    if (WorkerQuestion::ask(this, join, [&] { code = GlobalGateway::allowWirelessCoordinationDialog(nwid); })
        && alive && (alive == m_join || alive == m_passJoin))
        alive->answer(code);
}

void AddFixturesDialog::answerBifurcation(DiscoverJoin* join)
{
    const QPointer<DiscoverJoin> alive(join);
    const auto own = [&] { return alive && (alive == m_join || alive == m_passJoin); };
    if (!own())
        return;
    const QStringList segments = alive->splitSegments();
    QString choice;
    bool chosen = false;
    const bool answered = WorkerQuestion::ask(this, join, [&] {
        chosen = GlobalGateway::askForBifurcatedJoin(segments, this, choice);
    });
    if (!answered || !own())
        return;
    // "<extended PAN id>,<short PAN id>": the short PAN id is the second field.
    const QStringList fields = choice.split(QLatin1Char(','));
    bool ok = false;
    const quint32 shortPanId = fields.size() > 1 ? fields.at(1).toUInt(&ok, 16) : 0;
    if (!chosen || !ok || shortPanId > 0xFFFF) {
        if (chosen)
            KXDebug(1, Q_FUNC_INFO) << "Bug: Failed to convert BifurcationDialog str to short panid:" << choice;
        alive->answer(QMessageBox::Cancel);
        return;
    }
    alive->setShortPanId(quint16(shortPanId));
    alive->answer(QMessageBox::Ok);
}

void AddFixturesDialog::slot_pmuDiscovered(PMU* pmu)
{
    // The record is this page's whatever happens to it.
    std::unique_ptr<PMU> record(pmu);
    if (!m_discovering || !pmu)
        return;
    record->setGateway(nullptr);
    const QString sn = pmu->getEESNStr();
    const quint16 address = quint16(pmu->m_wsrc);
    KXDebug(100, Q_FUNC_INFO) << qPrintable(QStringLiteral("Discovered %1 %2").arg(sn).arg(address, 4, 16, QLatin1Char('0')));
    ShortAddressCache::Instance()->setSNAddress(static_cast<unsigned long>(pmu->m_EEsn), address, true);
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, true);
    if (!adapter)
        return;
    const int rssi = adapter->getLastRSSI(address);

    const bool added = discoverytable::report(m_ui->discover_tableWidget, sn, address, rssi,
                                              [&](QTableWidgetItem* snItem, QTableWidgetItem* signal) {
        if (PMU* inMap = m_model->getPMUbySN(pmu->m_EEsn)) {
            setSyncStatusIconForItem(snItem, inMap->getIcon(m_model));
            snItem->setForeground(Qt::darkGray);
            signal->setForeground(Qt::darkGray);
        } else {
            snItem->setForeground(Qt::black);
            signal->setForeground(Qt::black);
        }
    });
    if (added)
        m_ui->discover_clear_pushButton->setEnabled(true);
}

void AddFixturesDialog::slot_discoverTimeout()
{
    m_discovering = false;
    if (m_stopping)
        return;
    // The window can end before its request does (the request's own time-out is longer): the
    // pause waits for the request's end.
    if (PressWork::isRunning(m_roundPress)) {
        m_roundWindowEnded = true;
        return;
    }
    m_discoverWaitTimer->start(kRoundWaitMs);
}

void AddFixturesDialog::slot_discoverTimeoutWaitComplete()
{
    if (m_closing || m_stopping)
        return;
    if (m_selectionPending) {
        m_selectionPending = false;
        // No round runs any more: the page is idle while the selection blinks.
        showDiscoverIdle();
        releaseNetworkLock();
        on_discover_tableWidget_itemSelectionChanged();
    } else if ((m_rejoinRequested || m_ui->discover_tableWidget->rowCount() == 0) && givesWayToWaitingRun()) {
        return;
    } else if (m_rejoinRequested) {
        m_rejoinRequested = false;
        discoverOnNetwork(true);
    } else if (m_ui->discover_tableWidget->rowCount() > 0) {
        setColor(m_ui->discover_status_label, Qt::black);
        m_ui->discover_status_label->setText(tr("Discovery complete."));
        showDiscoverIdle();
        releaseNetworkLock();
    } else {
        discoverOnNetwork(false);
    }
}

bool AddFixturesDialog::givesWayToWaitingRun()
{
    // Only the discovery's own hold between its rounds: a program pass keeps the lock to its end.
    const QString nwid = m_lockedNetwork;
    if (nwid.isEmpty() || passRunning() || m_ui->topLevel_stackedWidget->currentWidget() != m_ui->discover_page
        || !NetworkLocker::Instance()->isWaitedFor(nwid))
        return false;
    // Another run waits for the network: one opened modally leaves its user no way to Stop
    // Discovering, and a discovery where nothing answers would never end.
    KXDebug(100, Q_FUNC_INFO) << "Another run waits for" << nwid << ": the rounds stop";
    m_rejoinRequested = false;
    if (const std::shared_ptr<EmberGateway> adapter = GlobalGateway::Instance()->holdGateway())
        connectAdapterDiscovery(adapter.get(), false);
    showDiscoverIdle();
    QLabel* status = m_ui->discover_status_label;
    setColor(status, Qt::red);
    status->setText(NetworkLocker::takenText(nwid));
    releaseNetworkLock();
    return true;
}

// ---- selecting and blinking

PMU* AddFixturesDialog::makeDiscoverPMU(QTableWidgetItem* item)
{
    bool ok = false;
    const unsigned long sn = item->text().toULong(&ok, 16);
    auto* pmu = new PMU_Remote(sn, item->data(Qt::UserRole).toUInt() & 0xFFFF);
    pmu->m_networkId = m_ui->discover_network_comboBox->currentText();
    return pmu;
}

void AddFixturesDialog::deleteDiscoverPMU()
{
    PMU* p = std::exchange(m_pmu, nullptr);
    if (!p)
        return;
    for (const EndingBlink& e : std::as_const(m_endingBlinks))
        if (e.blinker && e.fixture == p) {
            connect(e.blinker, &QObject::destroyed, [p] {
                p->setGateway(nullptr);
                delete p;
            });
            return;
        }
    p->setGateway(nullptr);
    delete p;
}

void AddFixturesDialog::endBlinker()
{
    Blinker* b = std::exchange(m_blinker, nullptr);
    if (!b)
        return;
    disconnect(b, nullptr, this, nullptr);
    m_endingBlinks.removeIf([](const EndingBlink& e) { return e.blinker.isNull(); });
    // The grace only: one still in a command ends on its own, its fixture kept until then.
    if (b->stop(KXWorker::s_graceMs)) {
        delete b;
        return;
    }
    m_endingBlinks.append({b, b->fixture()});
    KXWorker::stopAndDelete(b, 0);
}

void AddFixturesDialog::on_discover_tableWidget_itemSelectionChanged()
{
    if (m_discovering || PressWork::isRunning(m_roundPress)) {
        m_selectionPending = true;
        return;
    }
    interruptBlink();
    if (!discoverytable::selectedSerialItem(m_ui->discover_tableWidget))
        return;
    // The adapter's prompt and search run the window's events: the wizard may close and the
    // selection change meanwhile, so the row is taken after.
    GlobalGateway::Instance()->getGateway(this, true);
    if (m_closing)
        return;
    QTableWidgetItem* item = discoverytable::selectedSerialItem(m_ui->discover_tableWidget);
    if (!item)
        return;
    m_selectedRow = item->row();
    // One the wait's events began goes first.
    interruptBlink();
    deleteDiscoverPMU();
    m_pmu = makeDiscoverPMU(item);
    // Held for the blinker's whole life, so that a release cannot free it under the thread.
    std::shared_ptr<EmberGateway> adapter = GlobalGateway::Instance()->holdGateway();
    if (m_blinker) {
        KXDebug(1, Q_FUNC_INFO) << "ERROR: Old blinker still around!";
        endBlinker();
    }
    m_blinker = new Blinker(std::move(adapter), m_pmu, true, kBlinkHalfPeriodMs);
    connect(m_blinker, &Blinker::sigStatus, this, &AddFixturesDialog::slot_discover_blinkerStatus);
    KXClock::current()->singleShot(kBlinkerStartMs, this, [this] { discover_start_blinker(); });
}

void AddFixturesDialog::discover_start_blinker()
{
    if (m_pmu && m_blinker && !m_blinker->isRunning() && !m_blinker->isFinished())
        m_blinker->start(QThread::InheritPriority);
}

void AddFixturesDialog::slot_discover_blinkerStatus(bool ok, QString text, bool error)
{
    // A report still queued from a blinker already ended says nothing of the
    // page now (and that blinker is gone: only its address is compared).
    QObject* from = sender();
    const bool current = from && from == m_blinker;
    // The blinker is its own thread: the sender names both.
    KXDebug(200, Q_FUNC_INFO) << "from blinker thread" << static_cast<const void*>(from);
    if (from && !current)
        return;
    if (ok) {
        m_ui->discover_next_pushButton->setEnabled(true);
        m_ui->discover_next_pushButton->setDefault(true);
    }
    setColor(m_ui->discover_status_label, error ? Qt::red : Qt::black);
    m_ui->discover_status_label->setText(text);
}

void AddFixturesDialog::interruptBlink()
{
    if (!m_blinker)
        return;
    // The fixture it blinks goes only after it has ended.
    endBlinker();
    slot_discover_clearStatusLabel();
}

PMU* AddFixturesDialog::getBlinkerPMU() const
{
    return m_blinker && m_blinker->state() == Blinker::Blinking ? m_blinker->fixture() : nullptr;
}

// ---- taking the fixture

void AddFixturesDialog::on_discover_next_pushButton_clicked()
{
    interruptBlink();
    discover_page_finish();
}

void AddFixturesDialog::on_discover_tableWidget_itemDoubleClicked(QTableWidgetItem* clicked)
{
    if (m_model->m_encryptionEnabled || !clicked)
        return;
    QTableWidgetItem* item = discoverytable::serialItem(m_ui->discover_tableWidget, clicked->row());
    if (!item)
        return;
    interruptBlink();
    deleteDiscoverPMU();
    // The adapter first: its prompt and search run the window's events, where the wizard may
    // close and its table change. The row is found again by its serial number after.
    const QString sn = item->text();
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, true);
    if (m_closing)
        return;
    item = serialRow(m_ui->discover_tableWidget, sn);
    if (!item)
        return;
    m_selectedRow = item->row();
    interruptBlink();
    deleteDiscoverPMU();
    m_pmu = makeDiscoverPMU(item);
    m_pmu->prodCodeWasUpdated();
    m_pmu->setGateway(adapter);
    discover_page_finish();
}

void AddFixturesDialog::discover_page_finish()
{
    if (!validatedForCurrentEncryptionStatus())
        return;
    if (!m_pmu) {
        setColor(m_ui->discover_status_label, Qt::red);
        m_ui->discover_status_label->setText(tr("Selected PMU is not in model!"));
        return;
    }
    QTableWidget* table = m_ui->discover_tableWidget;
    if (m_selectedRow >= 0 && m_selectedRow < table->rowCount()) {
        const bool blocked = table->blockSignals(true);
        table->removeRow(m_selectedRow);
        table->blockSignals(blocked);
    }
    if (m_replaceMode)
        sharedConfigReplacing_page_start();
    else
        sharedConfig_page_start();
}

void AddFixturesDialog::on_discover_clear_pushButton_clicked()
{
    interruptBlink();
    m_ui->discover_next_pushButton->setEnabled(false);
    m_ui->discover_pushButton->setText(tr("Stop Discovering"));
    m_ui->discover_network_comboBox->setEnabled(false);
    // Shown, not a turn of the window's events: a round's end run there would blink a row this
    // empties.
    repaint();
    emptyDiscoverTable();
    m_ui->discover_clear_pushButton->setEnabled(false);
    showDiscoverIdle();
}

// ---- parameters and report

void AddFixturesDialog::on_discover_rand_lineEdit_textEdited(const QString& text)
{
    m_discoverRand = parseParameter(text);
}

void AddFixturesDialog::on_discover_fixed_lineEdit_textEdited(const QString& text)
{
    m_discoverFixed = parseParameter(text);
}

void AddFixturesDialog::on_discover_radius_lineEdit_textEdited(const QString& text)
{
    m_discoverRadius = parseParameter(text);
}

void AddFixturesDialog::on_report_pushButton_clicked()
{
    QFile file(QDir::homePath() + QStringLiteral("/discovery_report.txt"));
    if (!file.open(QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&file);
    out << m_ui->discover_network_comboBox->currentText() << ',' << "D0"
        << QString::number(m_discoverRand, 16).toUpper() << '0' << QString::number(m_discoverFixed, 16).toUpper() << ','
        << QString::number(m_discoverRadius, 16) << ',' << m_ui->notation_lineEdit->text() << '\n';
    QTableWidget* table = m_ui->discover_tableWidget;
    for (int row = 0; row < table->rowCount(); ++row)
        if (QTableWidgetItem* item = table->item(row, 0))
            out << item->text() << '\n';
}

// ---- after programming

void AddFixturesDialog::discover_page_rebuild_table_list()
{
    QTableWidget* table = m_ui->discover_tableWidget;
    table->clearSelection();
    for (int row = 0; row < table->rowCount(); ++row) {
        QTableWidgetItem* item = table->item(row, 0);
        if (!item)
            continue;
        bool ok = false;
        const quint64 sn = item->text().toULongLong(&ok, 16);
        if (!ok)
            continue;
        if (PMU* inMap = m_model->getPMUbySN(sn)) {
            item->setForeground(Qt::darkGray);
            setSyncStatusIconForItem(item, inMap->getIcon(m_model));
        }
    }
    table->resizeColumnToContents(0);
    // Re-entered: the programmed fixture is not taken again, nor its stale row.
    deleteDiscoverPMU();
    m_selectedRow = -1;
    m_ui->discover_next_pushButton->setEnabled(false);
}

void AddFixturesDialog::on_discover_network_comboBox_currentIndexChanged(int) {}

void AddFixturesDialog::slot_discover_updateLastSeen() {}
