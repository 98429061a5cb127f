#include "registerdialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "adapterjoin.h"
#include "closework.h"
#include "dialogpatterns.h"
#include "embergateway.h"
#include "fixtureregisters.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "pmu_remote.h"
#include "tabletext.h"

namespace {

enum Row {
    SerialRow,
    TempRow,
    EventRow,
    KWhRow,
    ActiveTimeRow,
    InactiveTimeRow,
    ActiveLevelRow,
    InactiveLevelRow,
    SensorTimeoutRow,
    CurrentLevelRow,
    DaylightRow,
    AmbientRow,
    RowCount
};

struct RowText
{
    const char* caption;
    const char* name;
};
const RowText kRows[RowCount] = {
    {QT_TRANSLATE_NOOP("RegisterDialog", "Serial Number:"), "lightSerial_label"},
    {QT_TRANSLATE_NOOP("RegisterDialog", "PMU Temp:"), "pmuTemp_label"},
    {QT_TRANSLATE_NOOP("RegisterDialog", "Event Count:"), "eventCount_label"},
    {QT_TRANSLATE_NOOP("RegisterDialog", "kWh Used:"), "kWhUsed_label"},
    {QT_TRANSLATE_NOOP("RegisterDialog", "Active Time:"), "activeTime_label"},
    {QT_TRANSLATE_NOOP("RegisterDialog", "Inactive Time:"), "inactiveTime_label"},
    {QT_TRANSLATE_NOOP("RegisterDialog", "Active Level:"), "activeLevel_label"},
    {QT_TRANSLATE_NOOP("RegisterDialog", "Inactive Level:"), "inactiveLevel_label"},
    {QT_TRANSLATE_NOOP("RegisterDialog", "Sensor Timeout:"), "sensorTimeout_label"},
    {QT_TRANSLATE_NOOP("RegisterDialog", "Current Light Level:"), "currentLightLevel_label"},
    {QT_TRANSLATE_NOOP("RegisterDialog", "Daylight Harvesting:"), "daylightHarvesting_label"},
    {QT_TRANSLATE_NOOP("RegisterDialog", "Ambient Sensor Value:"), "ambientSensorValue_label"},
};

QString percentText(unsigned long percent)
{
    if (percent == 0xFFFFFFFF)
        return QStringLiteral("N/A");
    return QStringLiteral("%1%").arg(percent);
}

}  // namespace

QString RegisterDialog::temperatureText(unsigned long reg)
{
    const double c = double(qint16(quint16(reg))) / 128.0;
    return QStringLiteral("%1%2C").arg(c, 0, 'f', 1).arg(QChar(0x00B0));
}

QString RegisterDialog::usageText(unsigned long counter, unsigned long active, unsigned long inactive)
{
    // Both counters 0: there is no share to show.
    if (active + inactive == 0)
        return QStringLiteral("N/A");
    const double share = double(counter) * 100.0 / (double(active) + double(inactive));
    return tr("%1 sec. (%2%)").arg(counter).arg(share, 0, 'f', 2);
}

QString RegisterDialog::kWhText(unsigned long wh)
{
    return QStringLiteral("%1 kWh").arg(double(wh) / 1000.0, 0, 'f', 3);
}

RegisterDialog::RegisterDialog(QList<PMU*>* pmus, QWidget* parent)
    : RegisterDialog(nullptr, pmus ? *pmus : QList<PMU*>(), parent)
{
}

RegisterDialog::RegisterDialog(RVModel* model, const QList<PMU*>& pmus, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Read Fixture Info"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("lightName_label"));
    QFont bold = m_name->font();
    bold.setWeight(QFont::Bold);
    m_name->setFont(bold);
    layout->addWidget(m_name);

    QFont small = font();
    small.setPointSize(11);
    auto* grid = new QGridLayout;
    for (int r = 0; r < RowCount; ++r) {
        auto* caption = new QLabel(tr(kRows[r].caption), this);
        auto* value = new QLabel(this);
        value->setObjectName(QLatin1String(kRows[r].name));
        caption->setFont(small);
        value->setFont(small);
        grid->addWidget(caption, r, 0);
        grid->addWidget(value, r, 1);
        m_values << value;
        if (r == AmbientRow) {
            caption->setObjectName(QStringLiteral("_ambientSensorValue_label"));
            m_ambientCaption = caption;
        }
    }
    layout->addLayout(grid);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status_label"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setFont(small);
    layout->addWidget(m_status);
    layout->addStretch();
    auto* row = new QHBoxLayout;
    row->addStretch();
    m_read = new QPushButton(tr("Read"), this);
    m_read->setObjectName(QStringLiteral("readRegisters_pushButton"));
    row->addWidget(m_read);
    layout->addLayout(row);
    connect(m_read, &QPushButton::pressed, this, &RegisterDialog::on_readRegisters_pushButton_pressed);

    m_join = new AdapterJoin(this);
    // Every text of this dialog is black.
    m_join->setReport([this](const QString& text, bool) { status(text); });
    connect(m_join, &AdapterJoin::sigGatewayDeleted, this, &RegisterDialog::forgetAdapter);

    resetRegisterLabels();
    if (PMU* first = pmus.value(0)) {
        m_held = HeldRecord<PMU>(model, first);
        m_serial = first->m_EEsn;
        m_nwid = first->m_networkId;
        m_name->setText(first->m_mapName);
    }
}

RegisterDialog::~RegisterDialog()
{
    m_remote.reset();  // the adapter join then lets the adapter leave
}

void RegisterDialog::status(const QString& text)
{
    setColor(m_status, Qt::black);
    m_status->setText(text);
}

void RegisterDialog::resetRegisterLabels()
{
    for (QLabel* v : std::as_const(m_values))
        v->setText(QStringLiteral("-"));
    status(QString());
}

void RegisterDialog::reject()
{
    m_closing = true;
    QDialog::reject();
}

void RegisterDialog::on_readRegisters_pushButton_pressed()
{
    if (PressWork::isRunning(m_run))
        return;
    // The record as it is now: the map may have changed, or freed it, since the last look.
    if (!m_held.isNull()) {
        const PMU* pmu = m_held.get();
        if (!pmu) {
            m_read->setEnabled(false);
            status(heldRecordGoneText(tr("fixture")));
            return;
        }
        if (pmu->m_EEsn != m_serial)
            m_connected = false;  // another fixture: connect to it afresh
        m_serial = pmu->m_EEsn;
        m_nwid = pmu->m_networkId;
        m_name->setText(pmu->m_mapName);
    }
    m_step = 0;
    m_failText = false;
    resetRegisterLabels();
    m_read->setEnabled(false);
    status(tr("Reading registers..."));
    m_join->setTarget(m_nwid);
    KXClock::current()->singleShot(s_stepMs, this, [this] { join_connect_read(); });
}

void RegisterDialog::join_connect_read()
{
    if (m_closing || PressWork::isRunning(m_run))
        return;
    EmberGateway* adapter = m_join->takeAdapter();
    if (!adapter) {
        reject();
        return;
    }
    // Another adapter than the one the record was bound to: join and connect afresh.
    if (m_remote && m_remote->m_gateway != adapter)
        forgetAdapter();
    status(tr("USB Wireless Adapter found"));
    m_join->setTarget(m_nwid);
    // The fixture's copy the run talks through; the window leaves it alone until the run's end.
    const bool connect = !m_connected || !m_remote;
    if (connect) {
        m_remote = std::make_shared<PMU_Remote>(m_serial, quint16(m_serial));
        m_remote->setGateway(adapter);
    }
    struct Run
    {
        std::shared_ptr<EmberGateway> adapter;
        std::shared_ptr<PMU_Remote> remote;
        KXClock* clock;
        bool connect;
        bool connected = false;
    };
    auto run = std::make_shared<Run>(Run {m_join->heldAdapter(), m_remote, KXClock::current(), connect});
    // What the worker posts runs only while the dialog lives.
    const QPointer<QObject> guard(this);
    auto work = [this, run, guard] {
        if (run->connect) {
            AdapterJoin::post(guard, [this] { status(tr("Connecting to fixture...")); });
            unsigned long probe = 0;
            run->connected = run->remote->getRegister(PMU_SERIAL_NUMBER, probe) == KXResult::Success;
            const bool connected = run->connected;
            AdapterJoin::post(guard, [this, connected] {
                status(connected ? tr("Connected to fixture") : tr("Unable to connect to fixture."));
            });
            if (!connected)
                return;
        }
        for (int step = 0; step <= s_lastStep; ++step) {
            if (!KXWorker::devicePause(run->clock, s_stepMs))
                return;
            const Step read = readStep(step, *run->remote);
            AdapterJoin::post(guard, [this, read] { showStep(read); });
            if (read.stopped)
                return;
        }
    };
    m_run = m_join->runOnTarget(std::move(work), [this, run](KXResult result) {
        const bool joined = result == KXResult::Success;
        m_joined = joined;
        if (m_adapterLost) {
            m_adapterLost = false;
            forgetAdapter();
        }
        if (!joined)
            return;  // the button stays disabled
        if (run->connect) {
            m_connected = run->connected;
            if (!m_connected) {
                m_read->setText(tr("Retry"));
                m_read->setEnabled(true);
                return;
            }
        }
        if (!m_closing)
            finish();
    });
}

void RegisterDialog::forgetAdapter()
{
    // A run at work keeps its copy (and the adapter it holds) to its end, which forgets them.
    if (PressWork::isRunning(m_run)) {
        m_adapterLost = true;
        return;
    }
    if (m_remote)
        m_remote->setGateway(nullptr);
    m_joined = false;
    m_connected = false;
}

void RegisterDialog::fail(const QString& text, const char* logText)
{
    status(text);
    KXDebug(100, "void RegisterDialog::readRegisters()") << logText;
    m_failText = true;
    m_step = s_stopped;
}

void RegisterDialog::showStep(const Step& step)
{
    for (const auto& [row, text] : step.values)
        m_values[row]->setText(text);
    if (step.hideAmbient) {
        m_ambientCaption->hide();
        m_values[AmbientRow]->hide();
    }
    if (step.logText)
        fail(step.failText, step.logText);
    if (step.disconnected) {
        forgetAdapter();
        GlobalGateway::Instance()->deleteGateway();
    }
    if (step.stopped)
        m_step = s_stopped;
}

void RegisterDialog::finish()
{
    m_read->setText(tr("Read"));
    m_read->setEnabled(true);
    if (!m_failText)
        status(QString());
}

RegisterDialog::Step RegisterDialog::readStep(int step, PMU_Remote& r)
{
    Step out;
    unsigned long v = 0;
    auto failed = [&out](const QString& text, const char* logText) {
        out.failText = text;
        out.logText = logText;
        out.stopped = true;
        return out;
    };
    switch (step) {
    case 0: {
        const KXResult result = r.getRegister(PMU_SERIAL_NUMBER, v);
        if (result == KXResult::UsbDisconnected) {
            out.disconnected = true;
            out.stopped = true;
            return out;
        }
        if (result != KXResult::Success)
            return failed(tr("Get PMU SN failed."), "getRegister PMU_SERIAL_NUMBER failed");
        out.values.append({SerialRow, QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper()});
        return out;
    }
    case 1:
        if (r.getRegister(PMU_TEMPERATURE, v) != KXResult::Success)
            return failed(tr("Get PMU Temp failed."), "getRegister PMU_TEMPERATURE failed");
        out.values.append({TempRow, temperatureText(v)});
        return out;
    case 2: {
        unsigned long active = 0;
        unsigned long inactive = 0;
        if (r.getRegister(PMU_USAGE_ACTIVE_SECONDS, active) != KXResult::Success)
            return failed(tr("Get Active Time failed."), "getRegister PMU_USAGE_ACTIVE_SECONDS failed");
        if (r.getRegister(PMU_USAGE_INACTIVE_SECONDS, inactive) != KXResult::Success)
            return failed(tr("Get Inactive Time failed."), "getRegister PMU_USAGE_INACTIVE_SECONDS failed");
        out.values.append({ActiveTimeRow, usageText(active, active, inactive)});
        out.values.append({InactiveTimeRow, usageText(inactive, active, inactive)});
        return out;
    }
    case 3:
        if (r.getRegister(PMU_USAGE_SENSOR_EVENTS, v) != KXResult::Success)
            return failed(tr("Get Event Count failed."), "getRegister PMU_USAGE_SENSOR_EVENTS failed");
        out.values.append({EventRow, QString::number(v)});
        return out;
    case 4:
        if (r.getRegister(PMU_USAGE_WH, v) != KXResult::Success)
            return failed(tr("Get kWh Used failed."), "getRegister PMU_USAGE_WH failed");
        out.values.append({KWhRow, kWhText(v)});
        return out;
    case 5: {
        if (r.fromPhysicalFixture() != KXResult::Success) {
            out.stopped = true;
            return out;
        }
        out.values.append({ActiveLevelRow, percentText(r.swDimFromHwDim(r.m_EEactive))});
        out.values.append({InactiveLevelRow, r.m_EEinactive == 0 ? QStringLiteral("N/A")
                                                                 : percentText(r.swDimFromHwDim(r.m_EEinactive))});
        out.values.append(
            {SensorTimeoutRow, convertDelayToStr(static_cast<unsigned long>(r.m_EEdelay + r.m_minDelay))});
        QString daylight = QStringLiteral("N/A");
        if (r.getEEDaylightHarvestingEnabled())
            daylight = tr("Yes");
        else if (r.supportsDaylightHarvesting())
            daylight = r.ambientSensorCalibrated() ? tr("No") : tr("N.C.");
        out.values.append({DaylightRow, daylight});
        if (!r.supportsDaylightHarvesting()) {
            out.hideAmbient = true;
            return out;
        }
        if (r.getRegister(PMU_AMBIENT_SENSOR_VALUE, v) != KXResult::Success)
            return failed(tr("Get ambient sensor value failed."), "getRegister PMU_AMBIENT_SENSOR_VALUE failed");
        out.values.append({AmbientRow, QString::number(v)});
        return out;
    }
    case 6:
        if (r.getRegister(PMU_CURRENT_LIGHT_LEVEL, v) != KXResult::Success)
            return failed(tr("Get current light level failed."), "getRegister PMU_CURRENT_LIGHT_LEVEL failed");
        out.values.append({CurrentLevelRow, percentText(r.swDimFromHwDim(v))});
        return out;
    default:
        return out;
    }
}
