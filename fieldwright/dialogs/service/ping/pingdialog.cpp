#include "pingdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "adapterjoin.h"
#include "closework.h"
#include "embergateway.h"
#include "gwcommandquestions.h"
#include "gwcommandthread.h"
#include "kxdebug.h"
#include "networkchooser.h"
#include "pmu.h"
#include "prompts.h"
#include "rvnetwork.h"
#include "sensor_remote.h"

namespace {

const QString kZ01 = QStringLiteral("Z01");

}  // namespace

PingDialog::PingDialog(const QList<PMU*>& pmus, const QList<Sensor_Remote*>& sensors, QWidget* parent)
    : PingDialog(nullptr, pmus, sensors, parent)
{
}

PingDialog::PingDialog(RVModel* model, const QList<PMU*>& pmus, const QList<Sensor_Remote*>& sensors,
                       QWidget* parent)
    : QDialog(parent), m_model(model), m_sensors(sensors)
{
    if (m_model)
        m_held = HeldRecords<PMU>(m_model, pmus);
    else
        m_own = pmus;
    for (const PMU* p : pmus)
        m_fixtureTexts << p->getEESNStr();
    buildForm();
    m_join = new AdapterJoin(this);
    connect(m_join, &AdapterJoin::sigGatewayDeleted, this, &PingDialog::slot_gatewayDeleted);

    m_nwid = QStringLiteral("A01");
    if (!pmus.isEmpty())
        m_nwid = pmus.first()->m_networkId;
    else if (!m_sensors.isEmpty())
        m_nwid = m_sensors.first()->m_networkId;
    else
        Prompts::warning(this, tr("ERROR"), tr("No PMU or Sensor selected"), QMessageBox::Ok);
    createNetworkCombos(RVNetwork::isEncrypted(m_nwid));
    setupNetworkCombos(m_nwid);
    resetLabels();
}

PingDialog::~PingDialog()
{
    if (m_worker) {
        // Its reports go nowhere from here on; the entries go once it has ended.
        m_worker->cancel();
        disconnect(m_worker, nullptr, this, nullptr);
        // Past the grace it is handed off: it keeps its entries and the adapter, which stays on
        // the network until it has gone.
        m_join->leaveAfter(m_worker);
        KXWorker::stopAndDelete(std::exchange(m_worker, nullptr), KXWorker::s_graceMs,
                                std::make_shared<std::pair<decltype(m_entries), std::shared_ptr<EmberGateway>>>(
                                    std::move(m_entries), m_join->heldAdapter()));
    }
}

void PingDialog::buildForm()
{
    setObjectName(QStringLiteral("PingDialog"));
    setWindowTitle(tr("Ping"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);

    auto* snRow = new QHBoxLayout;
    m_titleLabel = new QLabel(tr("Serial Number:"), this);
    m_titleLabel->setObjectName(QStringLiteral("lightSNtitle_label"));
    m_snLabel = new QLabel(this);
    m_snLabel->setObjectName(QStringLiteral("lightSN_label"));
    m_snLabel->setWordWrap(true);
    snRow->addWidget(m_titleLabel);
    snRow->addWidget(m_snLabel, 1);
    layout->addLayout(snRow);

    const NetworkChooser::Widgets w = NetworkChooser::buildForm(this);
    delete w.status_label;  // the results pane reports instead
    NetworkChooser::Widgets bound = w;
    bound.status_label = nullptr;
    layout->addLayout(w.row);
    m_netDefault = w.netDefault_checkBox;
    w.networkUp_toolButton->setAutoRepeat(true);
    w.networkDown_toolButton->setAutoRepeat(true);
    w.networkDown_toolButton->setAutoRepeatDelay(400);
    w.networkDown_toolButton->setAutoRepeatInterval(150);
    m_chooser = new NetworkChooser(bound, this);

    m_results = new QTextEdit(this);
    m_results->setObjectName(QStringLiteral("results_textEdit"));
    m_results->setReadOnly(true);
    m_results->setAcceptRichText(false);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() - 2);
    m_results->setFont(small);
    layout->addWidget(m_results, 1);

    auto* buttons = new QHBoxLayout;
    m_anyNetwork = new QCheckBox(tr("Find on any network"), this);
    m_anyNetwork->setObjectName(QStringLiteral("anyNetwork_checkBox"));
    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("done_pushButton"));
    m_done->setAutoDefault(false);
    m_ping = new QPushButton(tr("Ping"), this);
    m_ping->setObjectName(QStringLiteral("pingFixture_pushButton"));
    m_ping->setDefault(true);
    buttons->addWidget(m_anyNetwork);
    buttons->addStretch(1);
    buttons->addWidget(m_done);
    buttons->addWidget(m_ping);
    layout->addLayout(buttons);
    resize(420, 320);

    connect(m_ping, &QPushButton::pressed, this, &PingDialog::on_pingFixture_pushButton_pressed);
    connect(m_done, &QPushButton::pressed, this, &PingDialog::on_done_pushButton_pressed);
}

void PingDialog::createNetworkCombos(bool encrypted)
{
    m_chooser->createNetworkCombos(encrypted);
    m_netDefault->setChecked(true);
}

void PingDialog::setupNetworkCombos(const QString& nwid)
{
    if (nwid == kZ01) {
        const NetworkChooser::Widgets& w = m_chooser->widgets();
        m_z01 = true;
        w.netGroup_comboBox->setCurrentIndex(-1);
        w.netFreq_comboBox->setCurrentIndex(0);
        const QSignalBlocker blocker(m_netDefault);
        m_netDefault->setChecked(false);
        return;
    }
    m_chooser->setupNetworkCombos(nwid);
}

QString PingDialog::chosenNwid() const
{
    if (m_netDefault->isChecked())
        return RVNetwork::s_FactoryDefaultNwidStr;
    const NetworkChooser::Widgets& w = m_chooser->widgets();
    if (m_z01 && w.netGroup_comboBox->currentIndex() < 0)
        return kZ01;
    return w.netGroup_comboBox->currentText() + w.netFreq_comboBox->currentText();
}

void PingDialog::resetLabels()
{
    m_results->clear();
    m_titleLabel->setText(deviceCount() >= 2 ? tr("Serial Numbers:") : tr("Serial Number:"));
    QString text;
    if (!m_fixtureTexts.isEmpty())
        text = m_fixtureTexts.first();
    else if (!m_sensors.isEmpty())
        text = m_sensors.first()->getSNStr();
    QStringList others = m_fixtureTexts;
    for (Sensor_Remote* s : std::as_const(m_sensors))
        others << s->getSNStr();
    for (const QString& sn : std::as_const(others))
        if (!text.contains(sn))
            text += QStringLiteral(", ") + sn;
    m_snLabel->setText(text);
}

void PingDialog::adjustControlsToPingingState()
{
    KXDebug(500, Q_FUNC_INFO) << "Pinging:" << m_pinging;
    m_anyNetwork->setEnabled(!m_pinging);
    m_netDefault->setEnabled(!m_pinging);
    m_ping->setText(m_pinging ? tr("Stop") : tr("Ping"));
    const NetworkChooser::Widgets& w = m_chooser->widgets();
    const bool enable = !m_pinging && !m_netDefault->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(w.netGroup_comboBox), static_cast<QWidget*>(w.netFreq_comboBox),
                            static_cast<QWidget*>(w.snEntry_other_label), static_cast<QWidget*>(w.networkUp_toolButton),
                            static_cast<QWidget*>(w.networkDown_toolButton)})
        widget->setEnabled(enable);
}

void PingDialog::on_netDefault_checkBox_stateChanged(int state)
{
    m_chooser->on_netDefault_checkBox_stateChanged(state);
}

void PingDialog::on_networkUp_toolButton_pressed()
{
    m_chooser->stepUp();
}

void PingDialog::on_networkDown_toolButton_pressed()
{
    m_chooser->stepDown();
}

void PingDialog::keyPressEvent(QKeyEvent* event)
{
    if (!m_chooser->handleKey(event) && event->key() == Qt::Key_P)
        on_pingFixture_pushButton_pressed();
    QDialog::keyPressEvent(event);
}

void PingDialog::on_pingFixture_pushButton_pressed()
{
    if (!m_join->takeAdapter())
        return;
    if (!m_pinging) {
        m_pinging = true;
        adjustControlsToPingingState();
        m_results->clear();
        m_nwid = chosenNwid();
        slot_join_connect_read();
        return;
    }
    m_pinging = false;
    adjustControlsToPingingState();
    if (m_worker)
        m_worker->clear();
    // Stop ends the search too: no further pass starts when the worker ends, nor after a scan.
    if (PressWork::isRunning(m_scanWork)) {
        PressWork::drop(m_scanWork);
        unsetCursor();
    }
    m_foundNetworks.clear();
    printToLog(QStringLiteral("--> Stop"));
}

void PingDialog::slot_join_connect_read()
{
    KXDebug(900, Q_FUNC_INFO);
    EmberGateway* adapter = m_join->adapter();
    if (!adapter)
        return;
    m_results->clear();
    m_successes = 0;
    if (!m_worker)
        m_worker = new GWCommandThread(adapter, this);
    m_worker->clear();
    m_foundNetworks.clear();
    if (!m_anyNetwork->isChecked()) {
        pingOnChosen();
        return;
    }
    // The scan's result is not looked at: the networks it heard are the search's.
    struct Scan
    {
        std::shared_ptr<EmberGateway> adapter;
        QList<networkFoundResultWithRssi> found;
    };
    auto scan = std::make_shared<Scan>();
    scan->adapter = m_join->heldAdapter();
    setCursor(Qt::BusyCursor);
    m_scanWork = PressWork::startThen(
        this, QStringLiteral("ping network scan"), [scan] { scan->adapter->findAllNetworks(scan->found); },
        [this, scan] {
            unsetCursor();
            m_foundNetworks = scan->found;
            pingOnChosen();
        },
        scan);
    if (m_scanWork)
        m_join->leaveAfter(m_scanWork);
}

void PingDialog::pingOnChosen()
{
    m_pmusToFind.clear();
    for (qsizetype i = 0; i < m_fixtureTexts.size(); ++i)
        m_pmusToFind << i;
    m_gone = 0;
    m_sensorsToFind = m_sensors;
    networkFoundResultWithRssi chosen;
    chosen.nwid = m_nwid;
    pingOnNetwork(chosen);
}

PMU* PingDialog::fixtureAt(qsizetype i) const
{
    return m_model ? m_held.held().value(i).get() : m_own.value(i);
}

qsizetype PingDialog::fixtureOf(const GWCommandListEntry* entry) const
{
    const qsizetype i = m_entryFixture.value(entry, -1);
    // An entry the dialog did not make names a record of the caller's own, on no map.
    return i >= 0 || m_model || !entry->pmu ? i : m_own.indexOf(entry->pmu);
}

GWCommandListEntry* PingDialog::newEntry()
{
    m_entries.push_back(std::make_unique<GWCommandListEntry>());
    return m_entries.back().get();
}

void PingDialog::pingOnNetwork(const networkFoundResultWithRssi& network)
{
    // Reads left behind by an earlier pass's failed join never run on this network.
    m_worker->clear();
    GWCommandListEntry* join = newEntry();
    join->command = GWCommandListEntry::Join;
    join->value = network.nwid;
    m_worker->append(join);
    for (const qsizetype i : QList<qsizetype>(m_pmusToFind)) {
        // As it is now: the map may have freed it since the last pass.
        PMU* pmu = fixtureAt(i);
        if (!pmu) {
            printToLogRed(heldRecordGoneText(tr("fixture %1").arg(m_fixtureTexts.value(i))));
            m_pmusToFind.removeAll(i);
            ++m_gone;
            continue;
        }
        GWCommandListEntry* e = newEntry();
        m_entryFixture.insert(e, i);
        e->command = GWCommandListEntry::Read;
        e->pmu = pmu;
        e->reg = 0x0002;  // PMU_SERIAL_NUMBER
        m_worker->append(e);
    }
    for (Sensor_Remote* sensor : std::as_const(m_sensorsToFind)) {
        GWCommandListEntry* e = newEntry();
        e->command = GWCommandListEntry::Read;
        e->sensor = sensor;
        e->reg = 0x0002;
        m_worker->append(e);
    }
    m_worker->start();
}

void PingDialog::slotCommandSucceeded(GWCommandListEntry* entry)
{
    switch (entry->command) {
    case GWCommandListEntry::Join:
        printToLog(tr("Joined ") + entry->value);
        break;
    case GWCommandListEntry::Read:
        if (const qsizetype i = fixtureOf(entry); i >= 0) {
            printToLog(tr("Fixture %1 succeeded").arg(m_fixtureTexts.value(i)));
            m_pmusToFind.removeAll(i);
        } else if (entry->sensor) {
            printToLog(tr("Sensor %1 succeeded").arg(entry->sensor->getSNStr()));
            m_sensorsToFind.removeAll(static_cast<Sensor_Remote*>(entry->sensor));
        }
        ++m_successes;
        break;
    default:
        break;
    }
}

void PingDialog::slotCommandFailed(GWCommandListEntry* entry)
{
    if (entry->command == GWCommandListEntry::Write)
        return;
    KXDebug(900, Q_FUNC_INFO) << "command" << entry->command << entry->value;
    m_pinging = false;
    adjustControlsToPingingState();
    if (entry->command == GWCommandListEntry::Join)
        printToLogRed(tr("Unable to join ") + entry->value);
    else if (const qsizetype i = fixtureOf(entry); i >= 0)
        printToLogRed(tr("Fixture %1 failed").arg(m_fixtureTexts.value(i)));
    else if (entry->sensor)
        printToLogRed(tr("Sensor %1 failed").arg(entry->sensor->getSNStr()));
}

void PingDialog::slotGWCommandThreadFinished()
{
    if (!m_worker)
        return;
    // finished() comes just before the thread ends; a start before that would do nothing.
    m_worker->wait(KXWorker::s_stopMs);
    // Entries appended while the worker was finishing would be stranded.
    if (!m_worker->isCancelled() && m_worker->hasCommands() && !m_worker->endedAtFailedJoin()) {
        m_worker->start();
        return;
    }
    if (m_successes >= deviceCount() || m_foundNetworks.isEmpty()) {
        printToLog(tr("Done"));
        m_pinging = false;
        m_ping->setText(tr("Ping"));
        m_anyNetwork->setEnabled(true);
    } else {
        pingOnNetwork(m_foundNetworks.takeFirst());
    }
    adjustControlsToPingingState();
}

void PingDialog::slotMessage(const QString& text)
{
    printToLog(text);
}

void PingDialog::slotError(const QString& text)
{
    printToLogRed(text);
    m_pinging = false;
    m_ping->setText(tr("Ping"));
    adjustControlsToPingingState();
}

void PingDialog::slotShowNeedCoordinationDialog(const QString& nwid)
{
    answerCoordinationQuestion(m_worker, this, nwid);
}

void PingDialog::slotShowBifurcatedNetworkDialog()
{
    answerBifurcationQuestion(m_worker, this);
}

void PingDialog::slot_gatewayDeleted()
{
    // AdapterJoin has forgotten the adapter; the next ping asks for one again.
}

void PingDialog::printToLog(const QString& text)
{
    m_results->append(text);
    KXDebug(100, Q_FUNC_INFO) << text;
}

void PingDialog::printToLogRed(const QString& text)
{
    m_results->setTextColor(Qt::red);
    m_results->append(text);
    m_results->setTextColor(Qt::black);
    KXDebug(100, Q_FUNC_INFO) << text;
}

void PingDialog::on_done_pushButton_pressed()
{
    if (m_worker)
        m_worker->cancel();
    m_pinging = false;
    reject();
}

void PingDialog::done(int result)
{
    if (m_worker)
        m_worker->cancel();  // Escape and the window's close end the worker too
    QDialog::done(result);
}
