// Construction, the network and zone lists, the serial page with its connect
// and join, the held keypad's blink, and the ways out.

#include "addvntkeypaddialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>

#include <mutex>
#include <utility>

#include "adapterpress.h"
#include "addvntkeypaddialog_form.h"
#include "closework.h"
#include "dialoghost.h"
#include "dialogpatterns.h"
#include "discoverytable.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "levkeypad_remote.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "shortaddresscache.h"

namespace {

constexpr int kButtonDelayMs = 100;
constexpr int kAfterJoinMs = 2000;

QString hex(quint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

}  // namespace

AddVntKeypadDialog::AddVntKeypadDialog(RVModel* model, DialogHost& host, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui_AddVntKeypadDialog>()), m_model(model), m_host(host)
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_waitTimer = KXClock::current()->createTimer(this);
    m_waitTimer->setSingleShot(true);
    connect(m_waitTimer, &KXClockTimer::timeout, this, &AddVntKeypadDialog::slot_discoverTimeoutWaitComplete);

    buildAllNetworksComboBox();
    buildDiscoveryNetworkComboBox();
    buildZoneComboBox();
    QMetaObject::connectSlotsByName(this);

    m_ui->connect_pushButton->setEnabled(false);
    m_ui->enterSerial_next_pushButton->setEnabled(false);
    m_ui->discover_next_pushButton->setEnabled(false);
    m_ui->stackedWidget->setCurrentWidget(m_ui->method_page);
    report(m_ui->status_label, QString(), false);
    report(m_ui->status2_label, QString(), false);
    report(m_ui->status3_label, QString(), false);
    m_ui->netGroup_comboBox->setCurrentIndex(0);
    on_netGroup_comboBox_currentIndexChanged(0);
}

AddVntKeypadDialog::~AddVntKeypadDialog()
{
    aboutToClose();
}

// ---- lists

void AddVntKeypadDialog::buildAllNetworksComboBox()
{
    QComboBox* groups = m_ui->netGroup_comboBox;
    groups->clear();
    groups->addItem(tr("FDN"));
    for (char letter = 'A'; letter <= 'H'; ++letter)
        groups->addItem(QString(QLatin1Char(letter)));
    QComboBox* freqs = m_ui->netFreq_comboBox;
    freqs->clear();
    const QString suffix = m_model && m_model->m_encryptionEnabled ? QStringLiteral("E") : QString();
    for (int f = 1; f <= 16; ++f)
        freqs->addItem(QStringLiteral("%1").arg(f, 2, 10, QLatin1Char('0')) + suffix);
}

void AddVntKeypadDialog::buildDiscoveryNetworkComboBox()
{
    QComboBox* combo = m_ui->network_comboBox;
    const int index = combo->currentIndex();
    const int count = combo->count();
    combo->clear();
    combo->addItem(RVNetwork::s_FactoryDefaultNwidStr);
    if (m_model) {
        for (const RVNetwork* network : m_model->m_networks) {
            const QString nwid =
                RVNetwork::nwidFromGroupAndFreq(network->m_groupNumber, network->m_freqIndex, network->m_encrypted);
            int at = combo->count();
            for (int i = 1; i < combo->count(); ++i)
                if (combo->itemText(i).compare(nwid, Qt::CaseSensitive) >= 0) {
                    at = i;
                    break;
                }
            combo->insertItem(at, nwid);
        }
    }
    if (combo->count() == count)
        combo->setCurrentIndex(index);
}

void AddVntKeypadDialog::buildZoneComboBox()
{
    QComboBox* combo = m_ui->zone_comboBox;
    combo->clear();
    if (!m_model)
        return;
    for (const RVZone* zone : m_model->m_zones) {
        int at = combo->count();
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemText(i).compare(zone->m_name, Qt::CaseSensitive) >= 0) {
                at = i;
                break;
            }
        combo->insertItem(at, tr("%1 [Network %2]").arg(zone->m_name, zone->m_networkId), zone->m_uuid);
    }
}

QString AddVntKeypadDialog::serialPageNetworkId() const
{
    if (m_ui->netGroup_comboBox->currentIndex() <= 0)
        return RVNetwork::s_FactoryDefaultNwidStr;
    return m_ui->netGroup_comboBox->currentText() + m_ui->netFreq_comboBox->currentText();
}

void AddVntKeypadDialog::on_netGroup_comboBox_currentIndexChanged(int index)
{
    m_ui->netFreq_comboBox->setEnabled(index > 0);
}

// ---- serial page

void AddVntKeypadDialog::on_method_next_pushButton_pressed()
{
    if (m_ui->enterSerials_radioButton->isChecked()) {
        m_ui->stackedWidget->setCurrentWidget(m_ui->enterSerial_page);
        m_ui->netGroup_comboBox->setFocus();
    } else if (m_ui->discover_radioButton->isChecked()) {
        m_ui->stackedWidget->setCurrentWidget(m_ui->discover_page);
        m_ui->network_comboBox->setFocus();
    } else {
        KXDebug(1, Q_FUNC_INFO) << "BUG!";
    }
}

void AddVntKeypadDialog::on_serialNumber_lineEdit_textChanged(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("^[\\dA-F]{7,8}$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression labelForm(
        QStringLiteral("^([0-9a-fA-F]{8})[^a-zA-Z\\d\\s:](.*)[^a-zA-Z\\d\\s:]([\\d]{2}).*$"),
        QRegularExpression::CaseInsensitiveOption);
    m_serialNumber = 0;
    m_serialValid = false;
    QString number;
    if (digits.match(text).hasMatch()) {
        number = text;
    } else if (const QRegularExpressionMatch m = labelForm.match(text); m.hasMatch()) {
        number = m.captured(1);
    }
    if (!number.isEmpty()) {
        bool ok = false;
        m_serialNumber = number.toUInt(&ok, 16);
        m_serialValid = ok;
        if (!ok)
            m_serialNumber = 0;
    }
    if (m_serialValid && keypadExists(m_serialNumber))
        report(m_ui->status3_label, tr("This keypad is already in the mapfile"), false);
    updateButtonStatus();
}

void AddVntKeypadDialog::on_connect_pushButton_pressed()
{
    report(m_ui->status3_label, QString(), false);
    report(m_ui->status2_label, tr("Connecting to %1...").arg(hex(m_serialNumber, 8)), false);
    KXClock::current()->singleShot(kButtonDelayMs, this, [this] { slot_connectToKeypad(); });
}

void AddVntKeypadDialog::slot_connectToKeypad()
{
    if (m_closing || !m_serialValid || adapterBusy())
        return;
    EmberGateway* adapter = GlobalGateway::Instance()->getGateway(this, true);
    if (!adapter)
        return;
    // Held through the join: the adapter is looked up again at its end.
    const std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway();
    const QString nwid = serialPageNetworkId();
    m_extPanId = RVNetwork::panidFromNwid(nwid);
    m_chMask = RVNetwork::chmaskFromNwid(nwid);
    joinNetworkThen([this, held, nwid](bool joined) {
        if (!joined) {
            report(m_ui->status2_label, tr("Did not join network"), false);
            return;
        }
        report(m_ui->status2_label, tr("Joined network %1").arg(nwid), false);
        if (m_closing)
            return;
        if (!held || GlobalGateway::Instance()->holdGateway() != held) {
            report(m_ui->status2_label, tr("Failed to connect"), false);
            updateButtonStatus();
            return;
        }
        lookUpKeypad(held, nwid);
    });
}

void AddVntKeypadDialog::lookUpKeypad(const std::shared_ptr<EmberGateway>& held, const QString& nwid)
{
    // The lookup on a worker; Connect waits for it.
    m_lookupPress = AdapterPress::lookupThen(
        this, held, m_serialNumber, false, [this, held, nwid](KXResult found, const AdapterPress::Lookup& looked) {
            showWorking();
            if (m_closing)
                return;
            if (!found.isSuccess()) {
                report(m_ui->status2_label, tr("Failed to connect"), false);
                updateButtonStatus();
                return;
            }
            report(m_ui->status2_label,
                   tr("Connected to %1 on %2 at %3").arg(hex(looked.sn, 8), nwid, hex(looked.address, 4)), false);
            if (keypadExists(looked.sn)) {
                report(m_ui->status3_label, tr("This keypad is already in the mapfile"), false);
            } else {
                // The cache first, so that the keypad takes this address and not an older one.
                ShortAddressCache::Instance()->setSNAddress(static_cast<unsigned long>(looked.sn), looked.address, true);
                holdKeypad(createNewLevKeypadRemote(looked.sn, looked.address, nwid, held.get()));
                m_keypadEui64 = looked.eui64;
                blinkHeldKeypad();
            }
            updateButtonStatus();
        });
    showWorking();
    updateButtonStatus();
}

void AddVntKeypadDialog::joinNetworkThen(std::function<void(bool joined)> then)
{
    report(m_ui->status_label, tr("Joining network as a router"), false);
    report(m_ui->status2_label, tr("Joining network as a router"), false);
    quint32 group = 0;
    quint32 freq = 0;
    bool encrypted = false;
    const bool valid = RVNetwork::groupAndFreqFromPanidAndChmask(m_extPanId, m_chMask, &group, &freq, &encrypted);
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
        this, QStringLiteral("keypad join"), m_extPanId, m_chMask, 3,
        [this, panid = m_extPanId, chmask = m_chMask, valid, nwid, then = std::move(then)](KXResult result) {
            if (m_closing || !result.isSuccess())
                return then(false);
            if (!valid) {
                KXDebug(1, Q_FUNC_INFO) << "Error: failed to get groupAndFreqFromPanidAndChmask using" << panid
                                        << chmask;
                return then(false);
            }
            m_joinedNetwork = nwid;
            report(m_ui->status_label, tr("Joined network %1").arg(nwid), false);
            report(m_ui->status2_label, tr("Joined network %1").arg(nwid), false);
            m_joinPress = AdapterPress::pauseThen(this, QStringLiteral("keypad join settle"), kAfterJoinMs,
                                                  [this, then] { then(!m_closing); });
        });
}

void AddVntKeypadDialog::on_enterSerial_next_pushButton_pressed()
{
    on_discover_next_pushButton_pressed();
}

void AddVntKeypadDialog::on_discover_next_pushButton_pressed()
{
    stopAnyBlinking();
    m_ui->name_lineEdit->setCursorPosition(0);
    m_ui->serialNumber_label->setText(m_keypadRemote ? m_keypadRemote->getSNStr() : m_ui->serialNumber_lineEdit->text());
    // Program Now writes to the held keypad; without one only Program Later can go on.
    m_ui->program_pushButton->setEnabled(m_keypadRemote != nullptr);
    m_ui->program_later_pushButton->setEnabled(true);
    m_ui->stackedWidget->setCurrentWidget(m_ui->name_page);
}

// ---- the held keypad

LevKeypad_Remote* AddVntKeypadDialog::createNewLevKeypadRemote(quint64 serialNumber, quint16 shortAddress,
                                                               const QString& nwid, EmberGateway* gateway) const
{
    auto* keypad = new LevKeypad_Remote(static_cast<unsigned long>(serialNumber), shortAddress);
    keypad->m_networkId = nwid;
    keypad->setGateway(gateway);
    return keypad;
}

void AddVntKeypadDialog::holdKeypad(LevKeypad_Remote* keypad)
{
    stopAnyBlinking();
    m_keypadRemote.reset(keypad);
    m_keypadAdapter.reset();
    if (keypad && keypad->m_gateway) {
        std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway();
        if (held && held.get() == keypad->m_gateway)
            m_keypadAdapter = std::move(held);
    }
}

void AddVntKeypadDialog::deleteAnyKeypadRemote()
{
    stopAnyBlinking();
    m_keypadRemote.reset();
    m_keypadAdapter.reset();
    m_keypadEui64 = 0;
}

struct AddVntKeypadDialog::Blink
{
    std::shared_ptr<EmberGateway> adapter;  // the keypad's, held while its blink lasts
    std::unique_ptr<LevKeypad_Remote> keypad;  // a copy of the held one: it keeps the saved state
    std::mutex lock;  // the start and the stop, in that order
    bool started = false;  // its write went out: the stop writes the saved state back
    bool stopped = false;
};

void AddVntKeypadDialog::blinkHeldKeypad()
{
    auto* gateway = m_keypadRemote ? qobject_cast<EmberGateway*>(m_keypadRemote->m_gateway) : nullptr;
    if (!gateway)
        return;
    stopAnyBlinking();
    auto blink = std::make_shared<Blink>();
    blink->adapter = m_keypadAdapter;
    blink->keypad.reset(createNewLevKeypadRemote(m_keypadRemote->m_EEsn, m_keypadRemote->m_wsrc,
                                                 m_keypadRemote->m_networkId, gateway));
    m_blink = blink;
    m_blinkPress = PressWork::startThen(
        this, QStringLiteral("keypad blink"),
        [blink] {
            std::lock_guard locked(blink->lock);
            // Once the state is read the blink's write goes out, and the keypad may take it
            // though its answer never comes back (the stop's flag ends the wait for it).
            if (!blink->stopped)
                blink->started = blink->keypad->setBlinking(true) != KXResult::Unexpected;
        },
        {}, blink);
}

void AddVntKeypadDialog::stopAnyBlinking()
{
    // Only a blink this dialog started for the keypad held now is stopped, and only once; off
    // the window's thread, after its start has ended.
    const std::shared_ptr<Blink> blink = std::exchange(m_blink, {});
    if (!blink)
        return;
    PressWork::drop(m_blinkPress);
    CloseWork::runHandedOff(
        QStringLiteral("keypad blink stop"),
        [blink] {
            std::lock_guard locked(blink->lock);
            blink->stopped = true;
            if (blink->started && !blink->keypad->setBlinking(false).isSuccess())
                KXDebug(1, Q_FUNC_INFO) << "Failed to stop blinking for" << blink->keypad->getSNStr();
        },
        blink);
}

bool AddVntKeypadDialog::adapterBusy() const
{
    return PressWork::isRunning(m_joinPress) || PressWork::isRunning(m_lookupPress) || PressWork::isRunning(m_scanPress)
           || PressWork::isRunning(m_roundPress);
}

bool AddVntKeypadDialog::isJoining() const
{
    return PressWork::isRunning(m_joinPress);
}

bool AddVntKeypadDialog::isRoundRequestOut() const
{
    return PressWork::isRunning(m_roundPress);
}

bool AddVntKeypadDialog::isProgramming() const
{
    return PressWork::isRunning(m_programPress);
}

void AddVntKeypadDialog::showWorking()
{
    // One press's end leaves it while another works (a round's request ending under Program Now).
    if (PressWork::isRunning(m_lookupPress) || PressWork::isRunning(m_scanPress) || PressWork::isRunning(m_roundPress)
        || PressWork::isRunning(m_programPress))
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

bool AddVntKeypadDialog::keypadExists(quint64 serialNumber) const
{
    return m_model && m_model->getLevKeypadBySN(quint32(serialNumber));
}

void AddVntKeypadDialog::updateButtonStatus()
{
    // Connect waits while its lookup works.
    m_ui->connect_pushButton->setEnabled(m_serialValid && !PressWork::isRunning(m_lookupPress));
    m_ui->enterSerial_next_pushButton->setEnabled(m_serialValid);
    m_ui->discover_next_pushButton->setEnabled(m_keypadRemote != nullptr);
}

void AddVntKeypadDialog::report(QLabel* label, const QString& text, bool error)
{
    setColor(label, error ? Qt::red : Qt::black);
    label->setText(text);
}

void AddVntKeypadDialog::setSignalStrengthIconForItem(QTableWidgetItem* item, int rssi)
{
    discoverytable::setSignalIcon(item, rssi);
}

// ---- ways out

void AddVntKeypadDialog::aboutToClose()
{
    m_closing = true;
    PressWork::drop(m_joinPress);
    m_waitTimer->stop();
    if (std::shared_ptr<EmberGateway> adapter = GlobalGateway::Instance()->holdGateway())
        connectAdapterDiscovery(adapter.get(), false);
    m_discovering = false;
    m_discoveryRuns = false;
    deleteAnyKeypadRemote();
}

void AddVntKeypadDialog::reject()
{
    aboutToClose();
    QDialog::reject();
}

void AddVntKeypadDialog::done(int result)
{
    aboutToClose();
    QDialog::done(result);
}

void AddVntKeypadDialog::closeEvent(QCloseEvent* event)
{
    aboutToClose();
    event->accept();
}

void AddVntKeypadDialog::on_method_cancel_pushButton_pressed() { reject(); }
void AddVntKeypadDialog::on_enterSerial_cancel_pushButton_pressed() { reject(); }
void AddVntKeypadDialog::on_discover_cancel_pushButton_pressed() { reject(); }
void AddVntKeypadDialog::on_name_cancel_pushButton_pressed() { reject(); }
void AddVntKeypadDialog::on_sharedProgram_cancel_pushButton_pressed() { reject(); }
