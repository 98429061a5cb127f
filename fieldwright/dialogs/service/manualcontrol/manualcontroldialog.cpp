#include "manualcontroldialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

#include "adapterjoin.h"
#include "closework.h"
#include "embergateway.h"
#include "fixtureregisters.h"
#include "fixtureunitcopy.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "mapnodechange.h"
#include "pmu.h"
#include "pmu_remote.h"
#include "rvmodel.h"

namespace {

const QString kGeometryKey = QStringLiteral("manualControlDlgGeometry");

// What the close puts back on the unit, written from a copy of the fixture so that the map's
// record is never touched off the window's thread; the record learns the outcome by the road.
struct CloseRestores
{
    CloseRestores(const PMU& from, Gateway* through, std::shared_ptr<EmberGateway> held, MapNodeChange road)
        : unit(from.m_EEsn, from.m_wsrc), adapter(std::move(held)), map(std::move(road)), serial(from.m_EEsn)
    {
        unit.m_EEfwRevDate = from.m_EEfwRevDate;
        unit.m_lastCommandState = from.m_lastCommandState;
        unit.m_isGen3 = from.m_isGen3;
        unit.m_isGen2Ember = from.m_isGen2Ember;
        unit.setGateway(through);
    }

    PMU_Remote unit;
    std::shared_ptr<EmberGateway> adapter;  // the shared adapter, kept open while written through
    MapNodeChange map;
    quint64 serial = 0;
    bool daylight = false;
    bool ramp = false;
    unsigned long rampUp = 0;
    unsigned long rampDown = 0;
    std::shared_ptr<const void> cutConnect;  // a connect the close cut, deleted with this
};

// On the close's worker: the writes in their order, each success given back to the record.
void writeRestores(CloseRestores& r)
{
    bool failed = false;
    if (r.daylight) {
        if (r.unit.setRegister(PMU_ANALOG_DIMMING_MODE, QStringLiteral("05")) == KXResult::Success)
            r.map.post(r.serial, [](PMU& p) { p.setEEDaylightHarvestingEnabled(true); });
        else
            failed = true;
    }
    if (r.ramp) {
        if (r.unit.setRegister(PMU_MAX_RAMP_UP_SPEED, r.rampUp, false) == KXResult::Success)
            r.map.post(r.serial, [up = quint32(r.rampUp)](PMU& p) { p.m_EErampUpSpeed = up; });
        else
            failed = true;
        if (r.unit.setRegister(PMU_MAX_RAMP_DOWN_SPEED, r.rampDown, false) == KXResult::Success)
            r.map.post(r.serial, [down = quint32(r.rampDown)](PMU& p) { p.m_EErampDownSpeed = down; });
        else
            failed = true;
    }
    ManualControlDialog::setTempOverrideTimeout(&r.unit, 1);
    if (failed) {
        // The record now differs from the unit: the map is told once, if it still holds it.
        r.map.post(r.serial, [](PMU&) {});
        r.map.announce();
    }
    r.adapter.reset();
}

}  // namespace

// The connect's exchanges, on a worker from a copy of the fixture: what they switched off, for
// the dialog to take at their end, or for the close's restores when the close cut them.
struct ManualControlDialog::ConnectRun
{
    ConnectRun(const PMU& from, std::shared_ptr<EmberGateway> held)
        : unit(from.m_EEsn, from.m_wsrc), adapter(std::move(held))
    {
        unit.m_EEfwRevDate = from.m_EEfwRevDate;
        unit.m_lastCommandState = from.m_lastCommandState;
        unit.m_isGen3 = from.m_isGen3;
        unit.m_isGen2Ember = from.m_isGen2Ember;
        unit.setGateway(adapter.get());
    }

    // The worker's steps in their order; false at the first that failed.
    bool run()
    {
        QString text;
        if (unit.getText(text) != KXResult::Success)
            return false;
        if (daylightOn) {
            if (unit.setRegister(PMU_ANALOG_DIMMING_MODE, QStringLiteral("00")) != KXResult::Success)
                return false;
            daylight = true;
        }
        if (zeroRamps) {
            if (unit.setRegister(PMU_MAX_RAMP_UP_SPEED, 0, false) != KXResult::Success)
                return false;
            // Ramp-up is 0 from here on: the close must put it back even when ramp-down fails.
            ramp = true;
            if (unit.setRegister(PMU_MAX_RAMP_DOWN_SPEED, 0, false) != KXResult::Success)
                return false;
        }
        return true;
    }

    PMU_Remote unit;
    std::shared_ptr<EmberGateway> adapter;
    bool daylightOn = false;
    bool zeroRamps = false;
    unsigned long rampUp = 0;  // the record's speeds, which the zeroing saves
    unsigned long rampDown = 0;
    bool connected = false;
    std::atomic<bool> daylight {false};
    std::atomic<bool> ramp {false};
    std::atomic<bool> ended {false};
};

ManualControlDialog::ManualControlDialog(QList<PMU*>* pmus, RVModel* model, QWidget* parent)
    : QDialog(parent), m_model(model)
{
    setWindowTitle(tr("Manual Control"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    m_status = new QLabel(tr("Ready"), this);
    m_status->setObjectName(QStringLiteral("status_label"));
    layout->addWidget(m_status);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("dimmingSlider"));
    m_slider->setRange(0, 100);
    m_slider->setValue(100);
    m_slider->setMinimumWidth(300);
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(5);
    m_slider->setTracking(true);
    m_slider->setEnabled(false);
    layout->addWidget(m_slider);
    auto* scale = new QHBoxLayout;
    QFont small = font();
    small.setPointSize(9);
    auto* zero = new QLabel(QStringLiteral("0"), this);
    auto* hundred = new QLabel(QStringLiteral("100"), this);
    zero->setFont(small);
    hundred->setFont(small);
    scale->addWidget(zero);
    scale->addStretch();
    scale->addWidget(hundred);
    layout->addLayout(scale);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_connect = new QPushButton(tr("Connect"), this);
    m_connect->setObjectName(QStringLiteral("connect_pushButton"));
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("ok_pushButton"));
    buttons->addWidget(m_connect);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(m_connect, &QPushButton::pressed, this, &ManualControlDialog::on_connect_pushButton_pressed);
    connect(ok, &QPushButton::pressed, this, &ManualControlDialog::on_ok_pushButton_pressed);
    connect(m_slider, &QSlider::valueChanged, this, &ManualControlDialog::on_dimmingSlider_valueChanged);

    resize(326, 148);
    restoreGeometry(QSettings().value(kGeometryKey).toByteArray());

    m_levels = std::make_unique<LatestValuePress>(this, QStringLiteral("manual control level"),
                                                  [this](int percent) { return levelWrite(percent); });

    m_join = new AdapterJoin(this);
    m_join->setReport([this](const QString& text, bool) { updateLabel(text); });
    connect(m_join, &AdapterJoin::sigGatewayDeleted, this, &ManualControlDialog::slot_gatewayDeleted);

    PMU* pmu = pmus && !pmus->isEmpty() ? pmus->first() : nullptr;
    m_pmu = HeldRecord<PMU>(model, pmu);
    if (pmu && model) {
        m_unit = std::make_unique<FixtureUnitCopy>(*pmu, nullptr);
        m_nwid = pmu->m_networkId;
        m_join->setTarget(m_nwid);
        m_previousGateway = pmu->m_gateway;
        // A record taken off the map may live on (an undo keeps it): it keeps no adapter.
        connect(model, &RVModel::signalPMURemoved, this, [this](PMU* removed) {
            if (removed && m_bound && removed->m_uuid == m_pmu.uuid())
                removed->setGateway(m_previousGateway == m_boundAdapter ? nullptr : m_previousGateway);
        });
        // Told before the record is freed: the dialog ends its work on it there.
        m_watch = new HeldRecordWatch(model, this);
        m_watch->watch(m_pmu);
        connect(m_watch, &HeldRecordWatch::recordGone, this, &ManualControlDialog::recordGone);
    }
    m_connect->hide();
    m_connect->setEnabled(false);
    updateLabel(tr("Looking for USB Wireless Adapter"));
    KXClock::current()->singleShot(s_startMs, this, [this] { slot_joinAndConnectToFixture(); });
}

ManualControlDialog::~ManualControlDialog()
{
    QSettings().setValue(kGeometryKey, saveGeometry());
    // A level still out stops before the restores go, so that none of it follows them.
    m_levels->drop();
    if (!m_unit)
        return;
    // A connect still out goes on to its end first; the restores wait for it.
    if (m_connecting)
        m_cutConnect = std::move(m_connecting);
    // The gateway the record had before this dialog bound it (one bound by gateway discovery
    // stays bound), at once.
    PMU* pmu = m_pmu.get();
    if (pmu && m_bound)
        pmu->setGateway(m_previousGateway);
    handOffRestores();
}

void ManualControlDialog::handOffRestores()
{
    // Through the adapter this dialog bound the record to, else the gateway the record has: the
    // shared adapter held open, a map gateway (it lives until the map's deletes and closes, which
    // wait for handed-off workers), or none (each write then fails).
    std::shared_ptr<EmberGateway> held;
    // A record gone has no gateway of its own: only the adapter this dialog bound it to.
    PMU* pmu = m_pmu.get();
    Gateway* through = pmu ? pmu->m_gateway : nullptr;
    if (m_bound && m_join->heldAdapter() && m_join->heldAdapter().get() == m_boundAdapter) {
        held = m_join->heldAdapter();
    } else if (through) {
        std::shared_ptr<EmberGateway> shared = GlobalGateway::Instance()->holdGateway();
        if (shared && static_cast<Gateway*>(shared.get()) == through)
            held = std::move(shared);
    }
    if (held)
        through = held.get();
    auto restores = std::make_shared<CloseRestores>(pmu ? *pmu : *m_unit, through, std::move(held),
                                                    MapNodeChange(m_model, MapNodeChange::Announce::Later));
    restores->daylight = m_daylight;
    restores->ramp = m_ramp;
    restores->rampUp = m_savedRampUp;
    restores->rampDown = m_savedRampDown;
    // A connect the close cut goes on to its end first; what it switched off is put back too.
    ConnectRun* cut = m_cutConnect.get();
    restores->cutConnect = std::move(m_cutConnect);
    auto* work = new CloseWork(QStringLiteral("manual control restores"), [restores, cut] {
        if (cut) {
            while (!cut->ended && KXWorker::devicePause(KXClock::current(), 20)) {
            }
            restores->daylight = restores->daylight || cut->daylight;
            if (!restores->ramp && cut->ramp) {
                restores->ramp = true;
                restores->rampUp = cut->rampUp;
                restores->rampDown = cut->rampDown;
            }
        }
        writeRestores(*restores);
    });
    // The adapter leaves its network only once the restores have gone through it.
    m_join->leaveAfter(work);
    // The copy goes with the worker, on this thread.
    work->handOff(restores);
}

void ManualControlDialog::updateLabel(const QString& text)
{
    KXDebug(100, "void ManualControlDialog::updateLabel(const QString&)") << text;
    m_status->setText(text);
}

void ManualControlDialog::offerConnect()
{
    m_connect->show();
    m_connect->setEnabled(true);
}

void ManualControlDialog::on_connect_pushButton_pressed()
{
    slot_joinAndConnectToFixture();
}

PMU* ManualControlDialog::fixture()
{
    PMU* pmu = m_pmu.get();
    if (!pmu && !m_pmu.isNull())
        recordGone();
    return pmu;
}

void ManualControlDialog::recordGone()
{
    if (m_gone)
        return;
    m_gone = true;
    // Nothing more goes to the fixture but the close's restores; the record is let go.
    m_levels->drop();
    PressWork::drop(m_connectWork);
    m_connected = false;
    m_slider->setEnabled(false);
    m_connect->setEnabled(false);
    unsetCursor();
    updateLabel(heldRecordGoneText(tr("fixture")));
}

void ManualControlDialog::slot_joinAndConnectToFixture()
{
    if (m_working || !fixture())
        return;
    // Its join and connect run on workers, each going on at its end: a press meanwhile does
    // nothing.
    m_working = true;
    if (m_joined || !join())
        joined(m_joined);
}

bool ManualControlDialog::join()
{
    updateLabel(tr("Joining network..."));
    if (!m_join->takeAdapter())
        return false;
    m_join->setTarget(m_nwid);
    return !m_join->runOnTarget({}, [this](KXResult result) { joined(result == KXResult::Success); }).isNull();
}

void ManualControlDialog::joined(bool success)
{
    m_joined = success;
    if (!fixture())
        return chainEnded();
    if (m_joined && !m_connected && connectToFixture())
        return;
    chainEnded();
}

void ManualControlDialog::chainEnded()
{
    m_working = false;
    if (m_gone)
        return;
    if (m_joined && m_connected) {
        m_slider->setEnabled(true);
        m_connect->setEnabled(false);
    } else {
        offerConnect();
    }
}

bool ManualControlDialog::connectToFixture()
{
    PMU* pmu = fixture();
    if (!pmu)
        return false;
    EmberGateway* adapter = m_join->takeAdapter();
    if (!adapter)
        return false;
    pmu->setGateway(adapter);
    m_bound = true;
    m_boundAdapter = adapter;
    // The exchanges on a worker from a copy of the record while the window answers, Connect
    // held; the close cuts them, and its restores wait for their end.
    auto run = std::make_shared<ConnectRun>(*pmu, m_join->heldAdapter());
    run->daylightOn = pmu->getEEDaylightHarvestingEnabled();
    run->zeroRamps = !m_ramp && pmu->supportsDimRamp() && (pmu->m_EErampUpSpeed != 0 || pmu->m_EErampDownSpeed != 0);
    run->rampUp = pmu->m_EErampUpSpeed;
    run->rampDown = pmu->m_EErampDownSpeed;
    m_connect->setEnabled(false);
    setCursor(Qt::BusyCursor);
    m_connectWork = PressWork::startThen(
        this, QStringLiteral("manual control connect"),
        [run] {
            run->connected = run->run();
            run->ended = true;
        },
        [this, run] {
            m_connecting.reset();
            unsetCursor();
            m_unit->m_lastCommandState = run->unit.m_lastCommandState;
            // What it switched off the close puts back, whether or not the record is still there.
            if (run->daylight)
                m_daylight = true;  // a retry after this keeps it, so the close still restores
            if (run->ramp) {
                m_savedRampUp = run->rampUp;
                m_savedRampDown = run->rampDown;
                m_ramp = true;
            }
            PMU* pmu = fixture();
            if (!pmu)
                return chainEnded();
            pmu->m_lastCommandState = run->unit.m_lastCommandState;
            if (run->daylight)
                pmu->setEEDaylightHarvestingEnabled(false);
            if (!run->connected) {
                updateLabel(tr("Unable to connect to fixture. Click 'Connect' to try again."));
                m_connected = false;
                return chainEnded();
            }
            updateLabel(tr("Connected to fixture"));
            m_connected = true;
            setLevel(100);
            chainEnded();
        },
        run);
    if (!m_connectWork) {
        unsetCursor();
        return false;
    }
    m_connecting = run;
    return true;
}

void ManualControlDialog::on_dimmingSlider_valueChanged(int value)
{
    if (!m_connected || !fixture())
        return;
    setLevel(value);
}

bool ManualControlDialog::isWritingLevel() const
{
    return m_levels->isBusy();
}

void ManualControlDialog::setLevel(int percent)
{
    m_levels->set(percent);
}

ValueWrite ManualControlDialog::levelWrite(int percent)
{
    // Through a copy of the record on the worker; the record takes what it learnt at the end.
    struct Level
    {
        Level(const PMU& from, std::shared_ptr<EmberGateway> held, int value)
            : adapter(std::move(held)), unit(from, adapter.get()), percent(value)
        {
            unit.m_EEminDim = from.m_EEminDim;
        }
        std::shared_ptr<EmberGateway> adapter;  // kept open while written through
        FixtureUnitCopy unit;
        int percent = 0;
        bool minDimRead = false;
        bool written = false;
    };
    PMU* pmu = fixture();
    ValueWrite write;
    if (!pmu)
        return write;  // nothing goes out
    auto level = std::make_shared<Level>(*pmu, m_join->heldAdapter(), percent);
    write.keep = level;
    write.work = [level] {
        PMU& unit = level->unit;
        if (unit.m_EEminDim == 0xFFFFFFFF) {
            unsigned long minDim = 0;
            if (unit.getRegister(PMU_MINIMUM_DIMMING_VALUE, minDim) != KXResult::Success) {
                KXDebug(100, "void ManualControlDialog::on_dimmingSlider_valueChanged(int)")
                    << "getRegister PMU_MINIMUM_DIMMING_VALUE failed";
                return;
            }
            unit.m_EEminDim = minDim;
            level->minDimRead = true;
        }
        const unsigned long hw = unit.hwDimFromSwDim(static_cast<unsigned long>(level->percent));
        KXDebug(100, "void ManualControlDialog::on_dimmingSlider_valueChanged(int)")
            << level->percent << QStringLiteral("%1").arg(hw, 4, 16, QLatin1Char('0'));
        setTempOverrideTimeout(&unit, s_overrideSeconds);
        if (unit.setRegister(PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL, hw, false) != KXResult::Success) {
            KXDebug(100, "void ManualControlDialog::on_dimmingSlider_valueChanged(int)")
                << "setRegister PMU_LIGHT_TEMPORARY_ACTIVE_LEVEL failed";
            return;
        }
        if (unit.setRegister(PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL, hw, false) != KXResult::Success) {
            KXDebug(100, "void ManualControlDialog::on_dimmingSlider_valueChanged(int)")
                << "setRegister PMU_LIGHT_TEMPORARY_INACTIVE_LEVEL failed";
            return;
        }
        level->written = true;
    };
    write.then = [this, level] {
        PMU* pmu = fixture();
        if (!pmu)
            return;
        pmu->m_lastCommandState = level->unit.m_lastCommandState;
        if (level->minDimRead)
            pmu->m_EEminDim = level->unit.m_EEminDim;
        if (level->written)
            updateLabel(tr("Level: %1").arg(level->percent));
    };
    return write;
}

void ManualControlDialog::setTempOverrideTimeout(PMU* pmu, unsigned long seconds)
{
    KXDebug(100, "TIMEOUT") << "PMU_TEMPORARY_OVERRIDE_TIMEOUT to" << seconds;
    if (pmu->setRegister(PMU_TEMPORARY_OVERRIDE_TIMEOUT, seconds, true) != KXResult::Success)
        KXDebug(100, "TIMEOUT") << "setRegister PMU_TEMPORARY_OVERRIDE_TIMEOUT failed";
}

void ManualControlDialog::on_ok_pushButton_pressed()
{
    reject();
}

void ManualControlDialog::slot_gatewayDeleted()
{
    // The adapter is going: the record must not keep it.
    if (m_previousGateway == m_boundAdapter)
        m_previousGateway = nullptr;
    if (PMU* pmu = m_pmu.get(); pmu && m_bound) {
        pmu->setGateway(m_previousGateway);
        m_bound = false;
    }
    m_joined = false;
    m_connected = false;
    m_slider->setEnabled(false);
    if (m_gone)
        return;
    updateLabel(tr("USB Wireless Adapter disconnected"));
    offerConnect();
}
