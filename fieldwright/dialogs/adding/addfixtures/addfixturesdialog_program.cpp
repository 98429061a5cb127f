// The program page: the connected fixture becomes a map record (a new one,
// one of the map's fixtures, or the replacement of one) and is programmed
// with the map's settings in one pass. The pass's conversation with the
// fixture runs on a worker, on copies of the record and of the part of the map
// it reads; the window's thread waits for no exchange. A pass that fails leaves
// the map as it found it. A wireless pass holds its network's lock from its
// start to its end.

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDomDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QThread>
#include <QTreeWidget>

#include <atomic>
#include <optional>
#include <utility>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "closework.h"
#include "dialoghost.h"
#include "dialogpatterns.h"
#include "discoverjoin.h"
#include "embergateway.h"
#include "fixturecharacterization.h"
#include "fixturerecorddelta.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "mapitem.h"
#include "networklocker.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvrule.h"
#include "rvzone.h"
#include "shortaddresscache.h"

namespace {

constexpr unsigned long PMU_FIRMWARE_VERSION = 0x0000;
constexpr unsigned long PMU_SERIAL_NUMBER = 0x0002;
constexpr unsigned long PMU_UNIX_TIME_RTC = 0x0003;
constexpr unsigned long PMU_SAFE_MODE = 0x001D;
constexpr unsigned long PMU_MINIMUM_DIMMING_VALUE = 0x002D;
constexpr unsigned long PMU_AMBIENT_OFF_HYSTERESIS = 0x005D;
constexpr unsigned long PMU_NUMBER_OF_LIGHT_BARS = 0x0068;
constexpr unsigned long LIGHT_MULTIPLEX_MODE = 0x009C;

// 1.0.7 in the firmware version layout: the first firmware with a clock.
constexpr quint64 kClockFirmware = 0x10007000000ull;
// The map file's version, for the copies of the records a pass reads.
constexpr int kSnapshotVersion = 13;

const char* const kProgramFn = "void AddFixturesDialog::sharedProgram_page_start()";
const char* const kReplaceFn = "void AddFixturesDialog::sharedProgramReplacing_page_start()";

QString hex8(quint64 v, bool upper)
{
    const QString s = QStringLiteral("%1").arg(v & 0xFFFFFFFFull, 8, 16, QLatin1Char('0'));
    return upper ? s.toUpper() : s;
}

// Seconds since 1970 as the fixture's clock takes them (the low 32 bits).
unsigned long timeStamp()
{
    return static_cast<unsigned long>(quint32(KXClock::current()->currentDateTime().toSecsSinceEpoch()));
}

// What a pass wrote of one of the map's records, put back when the pass fails: only the fields
// the pass changed, so that what the user changed meanwhile (a rename, a move) stays.
class PassUndo
{
public:
    explicit PassUndo(const PMU& record) : m_position(record.position()), m_at(record.position())
    {
        FixtureRecordDelta::copyValues(record, m_before);
        FixtureRecordDelta::copyValues(record, m_written);
    }
    // The record's values as the pass has left them so far (its own writes alone: taken before
    // any turn of the window's events, or the worker's copy), and the place the pass gave it.
    void passWrote(const PMU& record) { FixtureRecordDelta::copyValues(record, m_written); }
    void placedAt(const QPointF& at) { m_at = at; }
    void undo(PMU& record) const
    {
        PMU_Remote written;
        FixtureRecordDelta::copyValues(m_written, written);
        FixtureRecordDelta::take(m_before, written).applyTo(record);
        // Its place too, unless the user moved it since.
        if (m_at != m_position && record.position() == m_at)
            record.setPosition(m_position);
    }

private:
    PMU_Remote m_before;
    PMU_Remote m_written;
    QPointF m_position;
    QPointF m_at;
};

// A record of the map copied through its element into a map of the pass's own.
template <class T>
T* elementCopy(T& from, RVModel* into)
{
    QDomDocument doc;
    QDomElement element = doc.createElement(T::getXmlTag());
    doc.appendChild(element);
    from.toDomElement(element, kSnapshotVersion);
    auto* copy = new T();
    const bool read = copy->fromDomElement(element, into, kSnapshotVersion, false) == RVOpenStatus::Success;
    copy->releaseSource();
    if (!read) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// What the programming reads of the map besides the record (the zones, their rules and
// networks, the characterizations, the generator settings), copied on the window's thread
// into a map of the pass's own, so that its worker reads no record of the map.
std::unique_ptr<RVModel> passMapCopy(RVModel* model, const QList<RVZone*>& zones)
{
    auto copy = std::make_unique<RVModel>();
    copy->m_generatorModeLevel = model->m_generatorModeLevel;
    copy->m_generatorModeTime = model->m_generatorModeTime;
    for (const FixtureCharacterization* fc : std::as_const(model->m_fixtureCharacterizations)) {
        auto* own = new FixtureCharacterization;
        own->copy(*fc);
        copy->m_fixtureCharacterizations.append(own);
    }
    for (RVZone* zone : zones) {
        if (!zone || copy->getRVZonebyUUID(zone->m_uuid))
            continue;
        if (RVZone* own = elementCopy(*zone, copy.get()))
            copy->m_zones.append(own);
        RVRule* rule = model->getRVRulebyUUID(zone->m_ruleUuid);
        if (rule && !copy->getRVRulebyUUID(rule->m_uuid))
            if (RVRule* own = elementCopy(*rule, copy.get()))
                copy->m_rules.append(own);
        if (model->getRVNetworkByNwid(zone->m_networkId) && !copy->getRVNetworkByNwid(zone->m_networkId))
            copy->createRVNetwork(zone->m_networkId);
    }
    copy->dropLookupIndex();
    return copy;
}

enum Outcome { Ok, F1, F2, F3, F4 };

// How far a pass got with its writes to the fixture: raised before a step's first write goes out,
// so that once the pass has stopped it is the most the fixture may hold of it.
enum class Written { Nothing, Prepared, Transfer, Programmed };

// The pass's record or its zone deleted by a road of the map while the pass ran.
enum class PassGone { No, Record, Zone };

// A pass's conversation on its worker: the dialog's device, and copies of the map's record
// and of what the programming reads of the map. What the worker learned goes to the map's
// record, looked up again, on the window's thread.
struct PassTalk
{
    std::shared_ptr<EmberGateway> adapter;  // the one the device talks through, kept
    PMU* device = nullptr;
    // The pass let go of the device while the worker still talked: it goes with the worker.
    bool ownsDevice = false;
    std::unique_ptr<RVModel> map;
    std::unique_ptr<PMU_Remote> record;
    std::unique_ptr<PMU_Remote> given;  // the record as copied
    // The worker's findings.
    Outcome outcome = Ok;
    QString failText;  // the status the failure shows, when it has one of its own
    bool failRed = true;
    bool lightBarNote = false;
    bool movesNetwork = false;
    bool serialRepaired = false;
    // Worker's, read on the window's thread at the pass's end (a dropped one's too).
    std::atomic<Written> written {Written::Nothing};

    PassTalk(RVModel* model, PMU* record, const QList<RVZone*>& zones)
        : map(passMapCopy(model, zones)), record(std::make_unique<PMU_Remote>()), given(std::make_unique<PMU_Remote>())
    {
        FixtureRecordDelta::copyValues(*record, *this->record);
        FixtureRecordDelta::copyValues(*record, *given);
    }
    ~PassTalk()
    {
        if (ownsDevice && device) {
            device->setGateway(nullptr);
            delete device;
        }
    }
    // Window's thread, at the pass's drop: a device the worker may still talk through is the
    // worker's now, no longer the dialog's (current).
    void takeDevice(PMU*& current)
    {
        if (device != current)
            return;
        ownsDevice = true;
        current = nullptr;
    }
    // Window's thread: what the worker changed of its copy, written into the map's record.
    void giveBack(PMU& to) const
    {
        PMU_Remote before;
        FixtureRecordDelta::copyValues(*given, before);
        FixtureRecordDelta::take(*record, before).applyTo(to);
    }
    // Worker: the writes of a step are about to go out.
    void writing(Written step)
    {
        if (written.load() < step)
            written = step;
    }
};

// The deletion of a pass's record or of its zone by any road of the map (a Delete, an undo, a
// download, a purge) while the pass runs: stop is called at once, and the pass's end learns it.
class PassRecordWatch
{
public:
    PassRecordWatch(RVModel* model, QObject* context, const QUuid& record, const QUuid& zone, std::function<void()> stop)
    {
        auto gone = m_gone;
        m_removed = QObject::connect(model, &RVModel::signalPMURemoved, context, [gone, record, stop](PMU* pmu) {
            if (pmu && pmu->m_uuid == record && *gone == PassGone::No) {
                *gone = PassGone::Record;
                stop();
            }
        });
        m_zoneDeleted = QObject::connect(model, &RVModel::signalRVZoneDeleted, context, [gone, zone, stop](RVZone* z) {
            if (z && !zone.isNull() && z->m_uuid == zone && *gone == PassGone::No) {
                *gone = PassGone::Zone;
                stop();
            }
        });
    }
    ~PassRecordWatch()
    {
        QObject::disconnect(m_removed);
        QObject::disconnect(m_zoneDeleted);
    }
    PassRecordWatch(const PassRecordWatch&) = delete;
    PassRecordWatch& operator=(const PassRecordWatch&) = delete;
    PassGone gone() const { return *m_gone; }

private:
    std::shared_ptr<PassGone> m_gone = std::make_shared<PassGone>(PassGone::No);
    QMetaObject::Connection m_removed;
    QMetaObject::Connection m_zoneDeleted;
};

// What a pass that a map change or its record's deletion ended says: why, then what the fixture
// holds of it.
QString endedPassText(bool mapClosed, PassGone gone, Written written)
{
    const QString why =
        mapClosed              ? AddFixturesDialog::tr("The map was closed while the fixture was being programmed.")
        : gone == PassGone::Zone ? AddFixturesDialog::tr("The fixture's zone was deleted while the fixture was being programmed.")
                                 : AddFixturesDialog::tr("The fixture was deleted from the map while it was being programmed.");
    QString held;
    switch (written) {
    case Written::Nothing: held = AddFixturesDialog::tr("Nothing was written to the fixture."); break;
    case Written::Prepared:
        held = AddFixturesDialog::tr("The fixture was only prepared for programming: it keeps its old settings.");
        break;
    case Written::Transfer:
        held = AddFixturesDialog::tr("The fixture was partly programmed: it holds some of the new settings.");
        break;
    case Written::Programmed: held = AddFixturesDialog::tr("The fixture was programmed: it holds the new settings."); break;
    }
    return why + QLatin1Char('\n') + held;
}

// Worker: whether a fixture still answers down the cable (an exchange).
bool usbGone(PMU& device)
{
    auto* usb = qobject_cast<PMU_USB*>(&device);
    return usb && !usb->isRealPMUAtPort();
}

// Worker: the old WQL serial number of the device corrected, in the device and in the copy
// of its record; false when the device refused it.
bool repairBadSerial(PMU& device, PMU& record, const char* fn)
{
    const quint64 oldSn = device.m_EEsn;
    if (!PMU::isBadWQLSerial(oldSn, device.m_EEprodCode))
        return true;
    const quint64 newSn = PMU::convertOldWQLSerialToNew(oldSn, device.m_EEprodCode);
    if (!device.setRegister(PMU_SERIAL_NUMBER, static_cast<unsigned long>(newSn), true).isSuccess())
        return false;
    record.m_EEsn = newSn;
    record.m_description = AddFixturesDialog::tr("WQL SN %1 changed on %2")
                               .arg(hex8(oldSn, false), KXClock::current()->currentDateTime().date().toString());
    KXDebug(1, fn) << QStringLiteral("NOTE: Bad WQL Serial Number changed from %1 to %2 (product code: %3)")
                          .arg(hex8(oldSn, false), hex8(newSn, false), hex8(device.m_EEprodCode, false))
                          .toUtf8()
                          .constData();
    record.m_mapName.replace(hex8(oldSn, true), hex8(newSn, true), Qt::CaseSensitive);
    return true;
}

// Worker: the usage counters and, but on a QPM, the event log reset; false when either failed
// (logged for fn). Stopped before the log's: it does not go out.
bool resetUsageAndLog(PMU& device, const char* fn)
{
    bool ok = true;
    if (!device.resetUsage().isSuccess()) {
        KXDebug(1, fn) << "m_pmu->resetUsage() failed";
        ok = false;
    }
    if (!device.m_isQPM && !KXWorker::currentCancelled() && !device.resetLog().isSuccess()) {
        KXDebug(1, fn) << "m_pmu->resetLog() failed";
        ok = false;
    }
    return ok;
}

// A pass's end as startPassTalk runs it: at a drop, the device the worker may still talk through
// (current, the dialog's) becomes the worker's first.
std::function<void(bool)> passThen(const std::shared_ptr<PassTalk>& talk, PMU*& current,
                                   std::function<void(bool dropped)> end)
{
    return [talk, &current, end = std::move(end)](bool dropped) {
        if (dropped)
            talk->takeDevice(current);
        end(dropped);
    };
}

// Worker: what a pass whose writes failed says.
QString writesFailedText(PMU& device)
{
    return usbGone(device) ? AddFixturesDialog::tr("Error communicating with fixture via USB")
                           : AddFixturesDialog::tr("Error programming registers on fixture");
}

}  // namespace

bool AddFixturesDialog::showProgramPage()
{
    m_ui->topLevel_stackedWidget->setCurrentIndex(Ui_AddFixturesDialog::SharedProgram);
    m_ui->sharedProgram_title_label->setText(m_path == Discover
                                                 ? tr("The fixture is being programmed using the USB Wireless Adapter.")
                                                 : tr("The fixture is being programmed using the USB cable."));
    QLabel* status = m_ui->sharedProgram_status_label;
    QProgressBar* progress = m_ui->sharedProgram_progressBar;
    progress->setRange(0, 2);
    progress->setValue(0);
    setColor(status, Qt::black);
    status->setText(tr("Ready to program"));
    for (QPushButton* b : {m_ui->sharedProgram_cancel_pushButton, m_ui->sharedProgram_retry_pushButton,
                           m_ui->sharedProgram_addAnother_pushButton})
        b->setEnabled(false);
    // Shown, not a turn of the window's events: a box opened in one would hold the pass.
    repaint();
    status->setText(tr("Modifying map"));
    repaint();
    if (m_closing || !m_pmu) {
        releaseNetworkLock();
        return false;
    }
    return true;
}

void AddFixturesDialog::setRedStatus(const QString& text)
{
    setColor(m_ui->sharedProgram_status_label, Qt::red);
    m_ui->sharedProgram_status_label->setText(text);
}

bool AddFixturesDialog::safeModeClear(PMU& device, const QPointer<AddFixturesDialog>& dialog)
{
    unsigned long state = 0;
    if (!device.getRegister(PMU_SAFE_MODE, state).isSuccess())
        return false;
    if (state == 1 || state == 2) {
        PressWork::onWindowThread([dialog, state] {
            if (dialog)
                Prompts::warning(dialog, tr("ERROR"), safeModeText(state), QMessageBox::Ok);
        });
        return false;
    }
    return true;
}

bool AddFixturesDialog::openPass(PMU& device, const QPointer<AddFixturesDialog>& dialog, bool resetChoice,
                                 unsigned long stamp, bool& failed, const std::function<void()>& writing)
{
    if (!safeModeClear(device, dialog))
        return false;
    if (KXWorker::currentCancelled())
        return true;
    QString firmwareText;
    if (!device.getRegister(PMU_FIRMWARE_VERSION, firmwareText).isSuccess()) {
        failed = true;
        return true;
    }
    bool parsed = false;
    const quint64 firmware = firmwareText.trimmed().toULongLong(&parsed, 16);
    // What the transfer decides on the firmware (the zone's ramps) and the battery read look at
    // the device's own version: a fixture found on the air is known by it now.
    if (parsed && firmware)
        device.m_EEfwRevDate = firmware;
    if (resetChoice && parsed && firmware >= kClockFirmware && !KXWorker::currentCancelled()) {
        writing();
        if (!device.setRegister(PMU_UNIX_TIME_RTC, stamp, true).isSuccess())
            failed = true;
    }
    return true;
}

void AddFixturesDialog::passOver(std::unique_ptr<Pass>& pass)
{
    releaseNetworkLock();
    pass.reset();
}

void AddFixturesDialog::forgetTakenOutPMU()
{
    delete std::exchange(m_takenOutPMU, nullptr);
    m_takenOutIndex = -1;
}

void AddFixturesDialog::programWhenHeld(std::function<bool()> ready, std::function<void()> drop,
                                        std::function<void()> program)
{
    if (m_path != Discover) {
        program();
        return;
    }
    const quint64 map = m_model->mapId();
    holdPassNetwork([this, map, ready = std::move(ready), drop = std::move(drop),
                     program = std::move(program)](PassHold hold, const KXResult& joined) {
        if (hold == PassHold::Ended || m_closing || !ready() || hold == PassHold::Failed) {
            if (hold == PassHold::Failed && !m_closing && ready())
                endPassUnheld(joined);
            else if (hold == PassHold::Ended && !m_closing && !m_pendingClose && isVisible() && m_model->mapId() != map)
                endPassOnClosedMap();
            drop();
            return;
        }
        setColor(m_ui->sharedProgram_status_label, Qt::black);
        m_ui->sharedProgram_status_label->setText(tr("Modifying map"));
        program();
    });
}

namespace {

// The network's lock a worker's exchange stands on (a pass's, the discovery's): given back at
// the work's end, or, for work dropped while its worker talked, once that worker has ended (it
// goes with the worker). The window's thread holds it, and gives it back.
class PassNetworkLock
{
public:
    explicit PassNetworkLock(QString nwid) : m_nwid(std::move(nwid)) {}
    ~PassNetworkLock()
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread()) {
            release();
            return;
        }
        if (const QString nwid = std::exchange(m_nwid, QString()); !nwid.isEmpty())
            QMetaObject::invokeMethod(
                app, [nwid] { NetworkLocker::Instance()->releaseNetworkLock(nwid); }, Qt::QueuedConnection);
    }
    PassNetworkLock(const PassNetworkLock&) = delete;
    PassNetworkLock& operator=(const PassNetworkLock&) = delete;
    // Window's thread.
    void release()
    {
        if (const QString nwid = std::exchange(m_nwid, QString()); !nwid.isEmpty())
            NetworkLocker::Instance()->releaseNetworkLock(nwid);
    }

private:
    QString m_nwid;
};

}  // namespace

std::shared_ptr<const void> AddFixturesDialog::heldNetworkLock(QString nwid)
{
    return std::make_shared<PassNetworkLock>(std::move(nwid));
}

void AddFixturesDialog::startPassTalk(const QString& name, std::function<void()> work,
                                      std::function<void(bool dropped)> then, std::shared_ptr<const void> keep)
{
    auto lock = std::make_shared<PassNetworkLock>(std::exchange(m_lockedNetwork, QString()));
    m_passThen = [lock, then = std::move(then)](bool dropped) {
        // A worker still out keeps the lock until it has ended.
        if (!dropped)
            lock->release();
        then(dropped);
    };
    // A window hidden already runs nothing.
    if (!isVisible()) {
        dropPassTalk();
        return;
    }
    QPushButton* cancel = m_ui->sharedProgram_cancel_pushButton;
    cancel->setEnabled(true);
    struct Kept
    {
        std::shared_ptr<const void> keep;
        std::shared_ptr<PassNetworkLock> lock;
    };
    const QPointer<AddFixturesDialog> self(this);
    m_passPress = PressWork::startThen(
        this, name, std::move(work),
        [self] {
            if (!self)
                return;
            self->m_passPress = nullptr;
            self->m_ui->sharedProgram_cancel_pushButton->setEnabled(false);
            if (auto then = std::exchange(self->m_passThen, nullptr))
                then(false);
        },
        std::make_shared<Kept>(Kept {std::move(keep), lock}));
}

void AddFixturesDialog::dropPassTalk()
{
    auto then = std::exchange(m_passThen, nullptr);
    // Its stop flag set: nothing more of it goes out, and it ends on its own.
    PressWork::drop(std::exchange(m_passPress, nullptr));
    if (DiscoverJoin* join = std::exchange(m_passJoin, nullptr)) {
        disconnect(join, nullptr, this, nullptr);
        join->abandon();
        KXWorker::stopAndDelete(join, KXWorker::s_graceMs);
    }
    if (!then)
        return;
    m_ui->sharedProgram_cancel_pushButton->setEnabled(false);
    then(true);
}

void AddFixturesDialog::setAdapterSettings(PMU* record, QComboBox* children, QComboBox* characterizations)
{
    if (!isAdapterKind(record))
        return;
    record->m_expectedDaliChildCount = quint8(std::max(0, children->currentIndex()));
    if (!record->m_isKXAV)
        return;
    // The entry points at one of the dialog's own, read only while it is still offered.
    auto* chosen = characterizations->currentData(Qt::UserRole).value<FixtureCharacterization*>();
    if (!chosen || !m_fixtureCharacterizations.contains(chosen))
        return;
    giveCharacterization(record, *chosen);
}

void AddFixturesDialog::noteAddedKXA(PMU* record, const RVZone* zone)
{
    if (!isAdapterKind(record) || m_addedKXAs.contains(record->m_uuid))
        return;
    const QString z01 = QStringLiteral("Z01");
    if ((zone && zone->m_networkId == z01) || record->m_networkId == z01)
        return;
    m_addedKXAs.append(record->m_uuid);
    KXDebug(800, kProgramFn) << QStringLiteral("Added %1 to list of KXAs").arg(hex8(record->m_EEsn, true)).toUtf8().constData();
}

void AddFixturesDialog::holdPassNetwork(std::function<void(PassHold, const KXResult&)> then)
{
    quint32 group = 0;
    quint32 freq = 0;
    bool encrypted = false;
    const bool valid = RVNetwork::groupAndFreqFromPanidAndChmask(m_extPanId, m_chMask, &group, &freq, &encrypted);
    const QString nwid = valid ? RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted) : QString();
    if (m_lockedNetwork != nwid)
        releaseNetworkLock();
    // The page's join stands while nothing moved the adapter since; else the pass joins again.
    const bool reuse = valid && nwid == m_joinedNetwork;
    if (!reuse)
        m_joinedNetwork.clear();
    auto* join = new DiscoverJoin(m_extPanId, m_chMask, nwid, valid && m_lockedNetwork.isEmpty(),
                                  unsigned(m_discoverRadius), m_adapterMark, reuse);
    m_passJoin = join;
    // What the join sends after it was let go finds it gone.
    const QPointer<DiscoverJoin> guard(join);
    QLabel* status = m_ui->sharedProgram_status_label;
    connect(join, &DiscoverJoin::sigStatus, this, [this, guard, status](const QString& text) {
        if (guard && guard == m_passJoin) {
            setColor(status, Qt::black);
            status->setText(text);
        }
    });
    connect(join, &DiscoverJoin::sigAskCoordination, this, [this, guard](const QString& id) {
        if (guard && guard == m_passJoin)
            answerCoordination(guard, id);
    });
    connect(join, &DiscoverJoin::sigAskBifurcation, this, [this, guard] {
        if (guard && guard == m_passJoin)
            answerBifurcation(guard);
    });
    QPushButton* cancel = m_ui->sharedProgram_cancel_pushButton;
    cancel->setEnabled(true);
    // Cancel, the close, the hide or a map change let the join go (dropPassTalk); its end goes
    // on with the pass, queued: the window's thread waits for none of it.
    auto held = std::make_shared<std::function<void(PassHold, const KXResult&)>>(std::move(then));
    m_passThen = [held](bool dropped) {
        if (dropped)
            (*held)(PassHold::Ended, KXResult(KXResult::Failure));
    };
    connect(
        join, &QThread::finished, this,
        [this, guard, nwid, valid, held] {
            if (!guard || guard != m_passJoin)
                return;
            DiscoverJoin* join = std::exchange(m_passJoin, nullptr);
            m_passThen = nullptr;
            m_ui->sharedProgram_cancel_pushButton->setEnabled(false);
            join->wait();
            const KXResult result = join->result();
            if (join->takeLock())
                m_lockedNetwork = nwid;
            delete join;
            if (result.isSuccess() && valid)
                m_joinedNetwork = nwid;
            (*held)(result.isSuccess() ? PassHold::Held : PassHold::Failed, result);
        },
        Qt::QueuedConnection);
    join->start();
}

void AddFixturesDialog::endPassOnClosedMap()
{
    setColor(m_ui->sharedProgram_status_label, Qt::black);
    m_ui->sharedProgram_status_label->setText(endedPassText(true, PassGone::No, Written::Nothing));
    m_ui->sharedProgram_cancel_pushButton->setText(tr("Done"));
    m_ui->sharedProgram_cancel_pushButton->setEnabled(true);
    m_ui->sharedProgram_retry_pushButton->setEnabled(false);
    m_ui->sharedProgram_addAnother_pushButton->setEnabled(true);
    repaint();
}

void AddFixturesDialog::endPassUnheld(const KXResult& result)
{
    setRedStatus(result == KXResult::Timeout ? GlobalGateway::silentAdapterText() : tr("Unable to connect to fixture"));
    m_ui->sharedProgram_cancel_pushButton->setText(tr("Done"));
    m_ui->sharedProgram_cancel_pushButton->setEnabled(true);
    m_ui->sharedProgram_retry_pushButton->setEnabled(true);
    repaint();
}

// ---- add mode

namespace {

// What an add-mode pass keeps from its start to its end, across its worker: the record, its zone
// and the other carrier of the device's serial as uuids, found again in the map the pass began on.
struct AddPass
{
    std::unique_ptr<AddFixturesDialog::Pass> pass;
    std::shared_ptr<EmberGateway> held;
    quint64 map = 0;
    bool asNew = true;
    QUuid recordUuid;
    QUuid zoneUuid;
    QUuid carrierUuid;
    std::optional<PassUndo> undo;  // one of the map's fixtures: what the pass wrote of it
    std::unique_ptr<PassRecordWatch> watch;  // while its worker talks
};

}  // namespace

void AddFixturesDialog::sharedProgram_page_start()
{
    static const char* const fn = kProgramFn;
    auto st = std::make_shared<AddPass>();
    st->pass = std::make_unique<Pass>(*this);

    // A. Entry.
    if (m_path != Usb) {
        // The cable needs no adapter; the air does.
        m_ui->sharedProgram_status_label->clear();
        if (GlobalGateway::Instance()->getGateway(this, false))
            st->held = GlobalGateway::Instance()->holdGateway();  // kept, even when pulled out meanwhile
        if (!st->held) {
            m_joinStatusLabel = m_ui->discover_status_label;
            return;
        }
        // The adapter there is now: the one the fixture was found through may be gone.
        if (m_pmu)
            m_pmu->setGateway(st->held.get());
    }
    m_ui->sharedProgram_status_label->clear();
    if (!m_pmu)
        return;
    if (!showProgramPage())
        return;
    // The rest of the pass, once its network is held. The network's lock is the pass's until its
    // end, whichever way it ends: its end gives it back, or its worker takes it along.
    const auto program = [this, st] {
        Outcome outcome = Ok;
        st->asNew = !m_ui->sharedConfig_existing_radioButton->isChecked();
        const bool asNew = st->asNew;
        PMU_Remote* record = nullptr;
        RVZone* zone = nullptr;
        QLabel* status = m_ui->sharedProgram_status_label;
        st->map = m_model->mapId();

        if (asNew) {
            // B. A new record.
            record = new PMU_Remote();
            m_mainWindow.getCrosshairPos(m_defaultXY);
            record->setPosition(m_defaultXY);
            if (MapItem* item = record->mapItem())
                item->lastPos = item->pos();
            if (!addPMURemote(record, true, false, &m_takenOutPMU)) {
                delete record;
                record = nullptr;
                outcome = F1;
            } else {
                QComboBox* zones = m_ui->sharedConfig_newZone_comboBox;
                zone = m_model->getRVZonebyUUID(zones->currentData(Qt::UserRole).toUuid());
                if (!zone) {
                    Prompts::critical(this, tr("ERROR"), tr("Zone \"%1\" no longer exists").arg(zones->currentText()));
                    outcome = F1;
                }
            }
        } else {
            // C. One of the map's fixtures.
            QTreeWidgetItem* item = m_ui->sharedConfig_existing_treeWidget->currentItem();
            if (!item) {
                outcome = F2;
            } else {
                record = qobject_cast<PMU_Remote*>(m_model->getPMUbyUUID(item->data(0, Qt::UserRole).toUuid()));
                if (!record) {
                    Prompts::critical(this, tr("ERROR"), tr("Fixture \"%1\" no longer exists").arg(item->text(0)));
                    outcome = F1;
                }
            }
            if (record) {
                st->undo.emplace(*record);
                if (MapItem* mapItem = record->mapItem())
                    record->setPosition(mapItem->pos());
                st->undo->placedAt(record->position());
                zone = m_model->getRVZonebyID(record->m_zoneId);
                if (!zone) {
                    outcome = F2;
                } else {
                    noteAddedKXA(record, zone);
                }
            }
        }
        if (record)
            st->recordUuid = record->m_uuid;

        bool resetChoice = false;
        unsigned long stamp = 0;
        if (outcome == Ok) {
            // D. Common preparation.
            KXDebug(100, fn) << "========== UI: programming fixture ==========";
            resetChoice = m_ui->sharedConfig_resetLights_checkBox->isChecked();
            record->setAmbientSensorCalibrated(false);
            record->setEEDaylightHarvestingEnabled(false);
            record->m_mapAmbActLev = 0xFFFFFF;
            record->m_mapAmbInactLev = 0xFFFFFF;
            record->m_mapAmbOffHyst = 0x7FFF;
            // A new record took them with its addition.
            if (!asNew)
                setAdapterSettings(record, m_ui->sharedConfig_newKxaChildren_comboBox,
                                   m_ui->sharedConfig_fixtureCharacterization_comboBox);
            m_ui->sharedProgram_progressBar->setValue(1);
            stamp = timeStamp();
            st->zoneUuid = zone->m_uuid;
            if (st->undo)
                st->undo->passWrote(*record);
            // Its serial goes to this record only once the pass succeeded.
            PMU* carrier = asNew ? nullptr : m_model->getPMUbySN(m_pmu->m_EEsn);
            st->carrierUuid = carrier && carrier != record ? carrier->m_uuid : QUuid();

            // E. The conversation.
            status->setText(tr("Connecting to fixture"));
            repaint();
        }

        // The pass's end, on the window's thread: at once when it never talked, else at its worker's
        // end or when a close, the hide or a map change dropped it (dropped).
        const auto end = [this, st](Outcome outcome, const std::shared_ptr<PassTalk>& talk, bool dropped) {
            // The pass is over whichever way this goes: a close asked for meanwhile runs after it.
            const auto over = qScopeGuard([this, st] { passOver(st->pass); });
            QLabel* status = m_ui->sharedProgram_status_label;
            // What the pass does from here on to the map is no deletion by another road.
            const PassGone gone = st->watch ? st->watch->gone() : PassGone::No;
            st->watch.reset();
            const bool mapClosed = m_model->mapId() != st->map;
            // The window ran meanwhile: the map, the record and its zone are found again; a pass whose
            // map closed leaves the next one alone.
            PMU_Remote* record = nullptr;
            RVZone* zone = nullptr;
            PMU* otherCarrier = nullptr;
            if (mapClosed) {
                st->undo.reset();
                // The fixture taken out was the closed map's.
                forgetTakenOutPMU();
            } else {
                record = qobject_cast<PMU_Remote*>(m_model->getPMUbyUUID(st->recordUuid));
                zone = m_model->getRVZonebyUUID(st->zoneUuid);
                otherCarrier = st->asNew || !record || st->carrierUuid.isNull() ? nullptr
                                                                                : m_model->getPMUbyUUID(st->carrierUuid);
            }
            if (!record)
                st->undo.reset();
            // Dropped by a close or the hide: the pass shows nothing more.
            const bool closed = dropped && (m_pendingClose || m_closing || !isVisible());
            bool lightBarNote = false;
            bool movesNetwork = false;
            bool serialRepaired = false;
            if (talk) {
                if (!dropped && record) {
                    talk->giveBack(*record);
                    if (st->undo)
                        st->undo->passWrote(*talk->record);
                }
                if (dropped || !record || !zone) {
                    outcome = F1;
                } else {
                    outcome = talk->outcome;
                    lightBarNote = talk->lightBarNote;
                    movesNetwork = talk->movesNetwork;
                    serialRepaired = talk->serialRepaired;
                    if (!talk->failText.isEmpty()) {
                        if (talk->failRed)
                            setRedStatus(talk->failText);
                        else
                            status->setText(talk->failText);
                    }
                }
                if (record)
                    m_model->dropLookupIndex();
            }
            if (m_closing)
                return;

            if (outcome == Ok) {
                // G. Success.
                const QDateTime now = KXClock::current()->currentDateTime();
                if (!serialRepaired)
                    record->m_description = tr("Programmed on %1 at %2")
                                                .arg(now.date().toString(), now.time().toString(QStringLiteral("HH:mm ap")));
                record->m_tbv = false;
                if (movesNetwork) {
                    KXDebug(900, kProgramFn) << "Moving networks, so set as TBV";
                    record->m_tbv = true;
                }
                noteAddedKXA(record, zone);
                record->setLastCommandSucceeded(true);
                if (otherCarrier && otherCarrier != record && m_model->m_pmus.contains(otherCarrier)) {
                    otherCarrier->m_EEsn = 0;
                    m_model->dropLookupIndex();
                }
                // The fixture this one replaced in the map is gone for good.
                forgetTakenOutPMU();
                m_ui->sharedProgram_progressBar->setValue(2);
                setColor(status, Qt::black);
                status->setText(tr("Success"));
                m_mainWindow.moveToNextCrosshairPos(m_defaultXY, 1);
                emit sigMapChanged();
                m_replaced = true;
                if (m_path == Usb)
                    m_usbDisconnectTimer->start(1000);
                if (lightBarNote)
                    Prompts::information(this, tr("Note"),
                                         tr("Commissioning complete.\n\nA light bar communications interruption occurred "
                                            "during the programming process.\n\nIf you see any light bar issues with this "
                                            "fixture, please contact ") +
                                             supportEmail() + QLatin1Char('.'));
            } else {
                if (!closed && talk && (mapClosed || gone != PassGone::No)) {
                    // Not the fixture's failure: what ended the pass, and what the fixture got.
                    setColor(status, Qt::black);
                    status->setText(endedPassText(mapClosed, gone, talk->written));
                } else if (!closed && (status->text() == tr("Modifying map") || status->text() == tr("Connecting to fixture") ||
                                       status->text() == tr("Programming fixture"))) {
                    status->setText(tr("Error communicating with fixture"));
                }
                if (record && st->asNew) {
                    // A failed new record goes; so does its serial, before, as the map saw it.
                    if (outcome == F4) {
                        record->m_EEsn = 0;
                        emit sigMapChanged();
                    }
                    if (m_model->m_pmus.contains(record))
                        m_model->deletePMU(record->m_uuid);
                } else if (record && st->undo) {
                    // One of the map's fixtures: what the pass wrote goes back; what the user changed
                    // meanwhile stays.
                    st->undo->undo(*record);
                    m_model->dropLookupIndex();
                    if (outcome == F4)
                        emit sigMapChanged();
                }
                if (gone == PassGone::Record) {
                    // The record the user deleted had taken the place of the one it replaced: that
                    // one stays out too.
                    forgetTakenOutPMU();
                } else if (m_takenOutPMU) {
                    PMU* back = m_takenOutPMU;
                    putBackTakenOutPMU(back);
                }
            }
            if (closed)
                return;

            // H. End.
            m_ui->sharedProgram_cancel_pushButton->setText(tr("Done"));
            m_ui->sharedProgram_cancel_pushButton->setEnabled(true);
            m_ui->sharedProgram_addAnother_pushButton->setEnabled(outcome == Ok || outcome == F1);
            m_ui->sharedProgram_retry_pushButton->setEnabled(outcome == F2 || outcome == F3 || outcome == F4);
            repaint();
        };
        if (outcome != Ok) {
            end(outcome, nullptr, false);
            return;
        }

        // On a worker, on copies: the window's thread runs on meanwhile and may change the map.
        const QList<RVZone*> zones {zone, m_model->getRVZonebyID(record->m_zoneId)};
        auto talk = std::make_shared<PassTalk>(m_model, record, zones);
        talk->adapter = st->held;
        talk->device = m_pmu;
        const quint16 zoneId = zone->m_zoneId;
        // The hidden channel choice forces a network move.
        const bool forceMove = m_ui->discover_chMask_comboBox->currentIndex() >= 1;
        const QPointer<AddFixturesDialog> dialog(this);
        const QPointer<QLabel> shown(status);
        const auto work = [talk, zoneId, resetChoice, stamp, forceMove, dialog, shown] {
            // A stopped pass (Cancel, the close, a map change) ends at its next step: nothing
            // more of it goes to the fixture.
            const auto stopped = [] { return KXWorker::currentCancelled(); };
            PMU& device = *talk->device;
            PMU_Remote& copy = *talk->record;
            Outcome& outcome = talk->outcome;
            const auto prepared = [talk] { talk->writing(Written::Prepared); };
            bool unread = false;
            if (!openPass(device, dialog, resetChoice, stamp, unread, prepared))
                outcome = F3;
            else if (unread)
                outcome = F4;
            if (stopped())
                return;
            if (outcome == F4) {
                talk->failText = usbGone(device) ? tr("Unable to connect to fixture via USB")
                                                 : tr("Unable to connect to fixture");
                return;
            }
            if (outcome != Ok)
                return;
            PressWork::onWindowThread([dialog, shown] {
                if (!dialog || !shown)
                    return;
                shown->setText(tr("Programming fixture"));
                dialog->repaint();
            });
            const quint64 before = copy.m_EEsn;
            if (stopped())
                return;
            if (PMU::isBadWQLSerial(device.m_EEsn, device.m_EEprodCode))
                prepared();
            if (!repairBadSerial(device, copy, kProgramFn)) {
                outcome = F3;
                talk->failText = tr("Unable to correct bad WQL serial number");
                talk->failRed = false;
                return;
            }
            talk->serialRepaired = copy.m_EEsn != before;
            unsigned long minDim = 0;
            if (stopped())
                return;
            if (!device.getRegister(PMU_MINIMUM_DIMMING_VALUE, minDim).isSuccess()) {
                outcome = F3;
                return;
            }
            device.m_EEminDim = minDim;
            bool resetsDone = true;
            if (stopped())
                return;
            if (device.m_isGen3 && !device.readLightbarFirmwareVersions(&copy).isSuccess())
                talk->lightBarNote = true;
            if (stopped())
                return;
            device.readBatteryBackupInfo();
            if (stopped())
                return;
            constexpr quint32 kBatteryBit = 0x80;
            copy.m_flags = (copy.m_flags & ~kBatteryBit) | (device.m_flags & kBatteryBit);
            if (device.m_flags & kBatteryBit) {
                copy.m_numBatteries = device.m_numBatteries <= 2 ? device.m_numBatteries : 0;
                copy.m_batteryBackupLightLevel = device.m_batteryBackupLightLevel;
                for (quint32 i = 0; i < copy.m_numBatteries; ++i) {
                    copy.m_EEBatterySN[i] = device.m_EEBatterySN[i];
                    copy.m_EEBatteryFWVer[i] = device.m_EEBatteryFWVer[i];
                }
            }
            prepared();
            device.setRegister(PMU_AMBIENT_OFF_HYSTERESIS, QStringLiteral("000000"));
            disableDaylight(&copy);
            const RVZone* zone = talk->map->getRVZonebyID(zoneId);
            talk->movesNetwork = zone && zone->m_networkId != device.m_networkId;
            if (resetChoice) {
                if (stopped())
                    return;
                resetsDone = resetUsageAndLog(device, kProgramFn);
            }
            if (forceMove) {
                device.m_networkId.clear();
                KXDebug(1, kProgramFn) << "Quenbury hack: forced m_pmu current network to blank so we force a network move";
            }
            if (stopped())
                return;
            if (copy.m_isQPM) {
                QString reply;
                if (!device.dali_command(0xFF, 0x91, 0, reply).isSuccess()) {
                    KXDebug(1, kProgramFn) << "m_pmu->dali_command() failed";
                    outcome = F3;
                } else if (stopped()) {
                    return;
                } else if (reply.trimmed() == QLatin1String("0000")) {
                    KXDebug(100, kProgramFn) << "QPM in 0-10V mode detected";
                    if (!device.setRegister(LIGHT_MULTIPLEX_MODE, QStringLiteral("02")).isSuccess() || stopped() ||
                        !device.setRegister(PMU_NUMBER_OF_LIGHT_BARS, QStringLiteral("01")).isSuccess())
                        outcome = F3;
                    device.m_qpmIs010V = true;
                } else {
                    KXDebug(100, kProgramFn) << "QPM in DALI mode detected";
                    if (!device.setRegister(LIGHT_MULTIPLEX_MODE, QStringLiteral("01")).isSuccess())
                        outcome = F3;
                    device.m_qpmIs010V = false;
                }
            }
            if (outcome != Ok || stopped())
                return;
            talk->writing(Written::Transfer);
            KXResult program = device.toPhysicalFixture(talk->map.get(), &copy);
            if (!program.isSuccess()) {
                KXDebug(1, kProgramFn) << "m_pmu->toPhysicalFixture() failed";
                if (program == KXResult::LightbarFailure) {
                    program = KXResult::Success;
                    talk->lightBarNote = true;
                }
            }
            if (program.isSuccess())
                talk->writing(Written::Programmed);
            if (stopped())
                return;
            // F. Outcome.
            if (!resetsDone || !program.isSuccess()) {
                outcome = F4;
                talk->failText = writesFailedText(device);
            }
        };
        st->watch = std::make_unique<PassRecordWatch>(m_model, this, st->recordUuid, st->zoneUuid, [this] {
            // Its worker stops at its next step; the pass ends at the worker's end, as it goes.
            if (m_passPress)
                m_passPress->cancel();
        });
        startPassTalk(QStringLiteral("fixture programming"), work,
                      passThen(talk, m_pmu, [talk, end](bool dropped) { end(Ok, talk, dropped); }), talk);
    };
    programWhenHeld([this] { return m_pmu != nullptr; }, [this, st] { passOver(st->pass); }, program);
}

// ---- replace mode

namespace {

// What a replace-mode pass keeps from its start to its end, across its worker.
struct ReplacePass
{
    std::unique_ptr<AddFixturesDialog::Pass> pass;
    std::shared_ptr<EmberGateway> held;
    quint64 map = 0;
    QUuid recordUuid;
    QUuid zoneUuid;
    std::unique_ptr<PassRecordWatch> watch;  // while its worker talks
};

}  // namespace

void AddFixturesDialog::sharedProgramReplacing_page_start()
{
    auto st = std::make_shared<ReplacePass>();
    st->pass = std::make_unique<Pass>(*this);
    m_ui->sharedProgram_addAnother_pushButton->hide();

    // A. Entry.
    if (m_path == Discover) {
        m_joinStatusLabel = m_ui->discover_status_label;
        if (GlobalGateway::Instance()->getGateway(this, true))
            st->held = GlobalGateway::Instance()->holdGateway();  // kept, even when pulled out meanwhile
        if (!st->held) {
            closeDownDialog();
            return;
        }
        if (m_pmu)
            m_pmu->setGateway(st->held.get());
    }
    if (!m_pmu || !m_replacedPMU)
        return;
    if (!showProgramPage())
        return;
    // The rest of the pass, once its network is held (see the add mode's).
    const auto program = [this, st] {
        QLabel* status = m_ui->sharedProgram_status_label;

        // B. The new record.
        st->map = m_model->mapId();
        auto* record = new PMU_Remote();
        record->setPosition(m_replacedPMU->position());
        if (MapItem* item = record->mapItem())
            item->lastPos = item->pos();
        const QDateTime now = KXClock::current()->currentDateTime();
        record->m_description = tr("Replaced %1, programmed on %2 at %3")
                                    .arg(hex8(m_replacedPMU->m_EEsn, false), now.date().toString(),
                                         now.time().toString(QStringLiteral("HH:mm ap")));
        record->m_groupId = m_replacedPMU->m_groupId;
        const bool added = addPMURemote(record, true, false, &m_takenOutPMU);
        if (!added) {
            delete record;
            record = nullptr;
        } else {
            // What the old fixture gives the new one.
            constexpr quint32 kBatteryBit = 0x80;
            record->m_flags = (m_replacedPMU->m_flags & ~quint32(0x2 | 0x4 | kBatteryBit)) | (m_pmu->m_flags & kBatteryBit);
            ShortAddressCache* cache = ShortAddressCache::Instance();
            record->m_wsrc = cache->contains(static_cast<unsigned long>(record->m_EEsn))
                                 ? cache->getAddressForSN(static_cast<unsigned long>(record->m_EEsn))
                                 : quint16(record->m_EEsn & 0xFFFF);
            record->m_groupId = m_replacedPMU->m_groupId;
            st->recordUuid = record->m_uuid;
        }

        // The pass's end, on the window's thread: at once when it never talked, else at its worker's
        // end or when a close, the hide or a map change dropped it (dropped).
        const auto end = [this, st](bool failed, const std::shared_ptr<PassTalk>& talk, bool dropped) {
            const auto over = qScopeGuard([this, st] { passOver(st->pass); });
            QLabel* status = m_ui->sharedProgram_status_label;
            // What the pass does from here on to the map is no deletion by another road.
            const PassGone gone = st->watch ? st->watch->gone() : PassGone::No;
            st->watch.reset();
            const bool mapClosed = m_model->mapId() != st->map;
            // The window ran meanwhile: the map, the record and its zone are found again; a pass
            // whose map closed touches nothing, and the fixture it took out was the closed map's.
            PMU_Remote* record = nullptr;
            RVZone* zone = nullptr;
            if (mapClosed) {
                forgetTakenOutPMU();
            } else {
                record = qobject_cast<PMU_Remote*>(m_model->getPMUbyUUID(st->recordUuid));
                zone = st->zoneUuid.isNull() ? nullptr : m_model->getRVZonebyUUID(st->zoneUuid);
            }
            // Dropped by a close or the hide: the pass shows nothing more.
            const bool closed = dropped && (m_pendingClose || m_closing || !isVisible());
            if (talk) {
                if (dropped || !record || (!st->zoneUuid.isNull() && !zone)) {
                    failed = true;
                } else {
                    talk->giveBack(*record);
                    m_model->dropLookupIndex();
                    // D. Outcome.
                    if (talk->outcome == F4) {
                        record->m_EEsn = 0;
                        m_model->dropLookupIndex();
                        emit sigMapChanged();
                        setRedStatus(talk->failText);
                        failed = true;
                    } else if (talk->outcome != Ok) {
                        if (!talk->failText.isEmpty())
                            status->setText(talk->failText);
                        failed = true;
                    }
                }
            }
            if (m_closing)
                return;

            if (!failed) {
                record->setLastCommandSucceeded(true);
                m_ui->sharedProgram_progressBar->setValue(2);
                setColor(status, Qt::black);
                status->setText(tr("Success"));
                // The fixture that carried the new serial is gone for good.
                forgetTakenOutPMU();
                emit sigMapChanged();
                noteAddedKXA(record, zone);
                m_replaced = true;
            } else {
                // E. The map as before the pass.
                if (record && m_model->m_pmus.contains(record))
                    m_model->deletePMU(record->m_uuid);
                if (gone == PassGone::Record) {
                    // The record the user deleted had taken the place of the one it replaced.
                    forgetTakenOutPMU();
                } else if (m_takenOutPMU) {
                    PMU* back = m_takenOutPMU;
                    putBackTakenOutPMU(back);
                    emit sigMapChanged();
                }
            }
            if (closed)
                return;
            if (failed && talk && (mapClosed || gone != PassGone::No)) {
                setColor(status, Qt::black);
                status->setText(endedPassText(mapClosed, gone, talk->written));
            }
            if (m_path == Discover && m_pmu) {
                m_pmu->setGateway(nullptr);
                KXDebug(100, kReplaceFn) << "Deleting gateway at done:";
                m_joinedNetwork.clear();
            }
            m_ui->sharedProgram_cancel_pushButton->setText(tr("Done"));
            m_ui->sharedProgram_cancel_pushButton->setEnabled(true);
            if (failed)
                m_ui->sharedProgram_retry_pushButton->setEnabled(true);
            repaint();
        };
        if (!record) {
            end(true, nullptr, false);
            return;
        }

        RVZone* zone = m_model->getRVZonebyID(record->m_zoneId);
        st->zoneUuid = zone ? zone->m_uuid : QUuid();
        const bool resetChoice = m_ui->sharedConfig_resetLights_checkBox2->isChecked();
        record->m_mapAmbActLev = 0xFFFFFF;
        record->m_mapAmbInactLev = 0xFFFFFF;
        record->m_mapAmbOffHyst = 0x7FFF;
        m_ui->sharedProgram_progressBar->setValue(1);
        status->setText(tr("Programming fixture"));
        repaint();
        const unsigned long stamp = timeStamp();

        // C. The conversation, on a worker and on copies: the window's thread runs on meanwhile.
        auto talk = std::make_shared<PassTalk>(m_model, record, QList<RVZone*> {zone});
        talk->adapter = st->held;
        talk->device = m_pmu;
        // What the old fixture gives the new one, read now.
        const PMU* old = m_replacedPMU;
        const bool copiesPower = isAdapterKind(old) && old->m_powerAt0 != 0xFFFFFF && old->m_powerAt1 != 0xFFFFFF &&
                                 old->m_powerAt100 != 0xFFFFFF;
        const quint32 powerAt[] = {old->m_powerAt0, old->m_powerAt1, old->m_powerAt100};
        const QPointer<AddFixturesDialog> dialog(this);
        const auto work = [talk, resetChoice, stamp, copiesPower, powerAt, dialog] {
            // A stopped pass (Cancel, the close, a map change) ends at its next step: nothing
            // more of it goes to the fixture.
            const auto stopped = [] { return KXWorker::currentCancelled(); };
            PMU& device = *talk->device;
            PMU_Remote& copy = *talk->record;
            const auto prepared = [talk] { talk->writing(Written::Prepared); };
            bool programFailed = false;
            bool failed = false;
            unsigned long minDim = 0;
            if (!openPass(device, dialog, resetChoice, stamp, programFailed, prepared)) {
                failed = true;
            } else if (!stopped()) {
                if (!device.getRegister(PMU_MINIMUM_DIMMING_VALUE, minDim).isSuccess())
                    failed = true;
                else
                    device.m_EEminDim = minDim;
            }
            if (stopped())
                return;
            if (!failed && PMU::isBadWQLSerial(device.m_EEsn, device.m_EEprodCode))
                prepared();
            if (!failed && !repairBadSerial(device, copy, kReplaceFn)) {
                talk->failText = tr("Unable to correct bad WQL serial number");
                talk->failRed = false;
                failed = true;
            }
            if (failed) {
                talk->outcome = F3;
                return;
            }
            if (stopped())
                return;
            device.readBatteryBackupInfo();
            constexpr quint32 kBatteryBit = 0x80;
            copy.m_flags = (copy.m_flags & ~kBatteryBit) | (device.m_flags & kBatteryBit);
            if (device.m_flags & kBatteryBit)
                copy.m_batteryBackupLightLevel = device.m_batteryBackupLightLevel;
            if (copiesPower) {
                copy.m_powerAt0 = powerAt[0];
                copy.m_powerAt1 = powerAt[1];
                copy.m_powerAt100 = powerAt[2];
                const bool shown = PressWork::onWindowThread([dialog] {
                    if (dialog)
                        Prompts::warning(
                            dialog, tr("Power Warning"),
                            tr("The power consumption parameters from the old fixture have been copied to the new "
                               "fixture. If you have changed fixture types or drivers, this can result in "
                               "inaccurate energy reporting and you should Configure this Lighting Sensor again."));
                });
                if (!shown) {
                    talk->outcome = F1;
                    return;
                }
            }
            if (resetChoice) {
                if (stopped())
                    return;
                prepared();
                if (!resetUsageAndLog(device, kReplaceFn))
                    programFailed = true;
                if (stopped())
                    return;
                if (!device.setRegister(PMU_UNIX_TIME_RTC, timeStamp(), true).isSuccess()) {
                    KXDebug(1, kReplaceFn) << "setting PMU_UNIX_TIME_RTC failed";
                    programFailed = true;
                }
            }
            if (stopped())
                return;
            talk->writing(Written::Transfer);
            const KXResult program = device.toPhysicalFixture(talk->map.get(), &copy);
            if (!program.isSuccess()) {
                KXDebug(1, kReplaceFn) << "m_pmu->toPhysicalFixture() failed";
                programFailed = true;
            } else {
                talk->writing(Written::Programmed);
            }
            if (stopped())
                return;
            if (programFailed) {
                talk->outcome = F4;
                talk->failText = writesFailedText(device);
            }
        };
        st->watch = std::make_unique<PassRecordWatch>(m_model, this, st->recordUuid, st->zoneUuid, [this] {
            if (m_passPress)
                m_passPress->cancel();
        });
        startPassTalk(QStringLiteral("fixture programming"), work,
                      passThen(talk, m_pmu, [talk, end](bool dropped) { end(false, talk, dropped); }), talk);
    };
    programWhenHeld([this] { return m_pmu && m_replacedPMU; }, [this, st] { passOver(st->pass); }, program);
}
