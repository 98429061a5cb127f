// The program page: the connected fixture becomes a map record (a new one,
// one of the map's fixtures, or the replacement of one) and is programmed
// with the map's settings in one pass. The pass's conversation with the
// fixture runs on a worker, on copies of the record and of the part of the map
// it reads; the window's thread waits for no exchange. A pass that fails leaves
// the map as it found it. A wireless pass holds its network's lock from its
// start to its end.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>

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
// The map file's version, for the snapshot of a record a pass may have to undo.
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

// A map record as it was before the pass, put back when the pass fails.
class RecordSnapshot
{
public:
    explicit RecordSnapshot(PMU* record) : m_record(record), m_position(record->position())
    {
        m_element = m_doc.createElement(PMU::getXmlTag());
        m_doc.appendChild(m_element);
        record->toDomElement(m_element, kSnapshotVersion);
        m_lastCommandState = record->m_lastCommandState;
        m_device = Device::of(*record);
    }
    void restore()
    {
        m_record->fromDomElement(m_element, nullptr, kSnapshotVersion, false);
        m_record->releaseSource();
        m_record->setPosition(m_position);
        m_record->m_lastCommandState = m_lastCommandState;
        m_device.to(*m_record);
        m_record->prodCodeWasUpdated();
    }

private:
    // What the transfer copies from the device that the map file may not hold.
    struct Device
    {
        quint64 sn, prodCode, fwRevDate, picFwCode, hwRev, buildTime, powerFW, powerFwCode, wirelessFwCode;
        quint16 active, inactive, delay;
        quint32 rampUp, rampDown;
        quint8 eepromSizeLog2;
        QString name, wirelessFW;
        static Device of(const PMU& p)
        {
            return {p.m_EEsn,     p.m_EEprodCode, p.m_EEfwRevDate, p.m_EEpicFwCode, p.m_EEhwRev,
                    p.m_EEbuildTime, p.m_EEpowerFW, p.m_EEpowerFwCode, p.m_EEwirelessFwCode, p.m_EEactive,
                    p.m_EEinactive, p.m_EEdelay,    p.m_EErampUpSpeed, p.m_EErampDownSpeed, p.m_EEeepromSizeLog2,
                    p.m_EEname,   p.m_EEwirelessFW};
        }
        void to(PMU& p) const
        {
            p.m_EEsn = sn;
            p.m_EEprodCode = prodCode;
            p.m_EEfwRevDate = fwRevDate;
            p.m_EEpicFwCode = picFwCode;
            p.m_EEhwRev = hwRev;
            p.m_EEbuildTime = buildTime;
            p.m_EEpowerFW = powerFW;
            p.m_EEpowerFwCode = powerFwCode;
            p.m_EEwirelessFwCode = wirelessFwCode;
            p.m_EEactive = active;
            p.m_EEinactive = inactive;
            p.m_EEdelay = delay;
            p.m_EErampUpSpeed = rampUp;
            p.m_EErampDownSpeed = rampDown;
            p.m_EEeepromSizeLog2 = eepromSizeLog2;
            p.m_EEname = name;
            p.m_EEwirelessFW = wirelessFW;
        }
    };
    PMU* m_record;
    Device m_device {};
    QPointF m_position;
    QDomDocument m_doc;
    QDomElement m_element;
    qint32 m_lastCommandState = 2;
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
    // Window's thread: what the worker changed of its copy, written into the map's record.
    void giveBack(PMU& to) const
    {
        PMU_Remote before;
        FixtureRecordDelta::copyValues(*given, before);
        FixtureRecordDelta::take(*record, before).applyTo(to);
    }
};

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

}  // namespace

void AddFixturesDialog::showProgramPage()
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
    QApplication::processEvents();
    status->setText(tr("Modifying map"));
    QApplication::processEvents();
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

bool AddFixturesDialog::waitForPassTalk(const QString& name, std::function<void()> work,
                                        std::shared_ptr<const void> keep)
{
    // Cancel and the close end the wait at once; the hide ends the page's work.
    QPushButton* cancel = m_ui->sharedProgram_cancel_pushButton;
    cancel->setEnabled(true);
    const bool done = PressWork::runAndWait(name, std::move(work),
                                            [this] { return m_pendingClose || m_closing || !isVisible(); },
                                            std::move(keep));
    cancel->setEnabled(false);
    return done;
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

AddFixturesDialog::PassHold AddFixturesDialog::holdPassNetwork(KXResult& result)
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
    join->start();
    // Cancel and the close wait for the pass's end; the hide ends the page's work.
    const bool joined = PressWork::waitFor(join, [this] { return m_pendingClose || m_closing || !isVisible(); });
    cancel->setEnabled(false);
    m_passJoin = nullptr;
    if (!joined) {
        disconnect(join, nullptr, this, nullptr);
        join->abandon();
        KXWorker::stopAndDelete(join, KXWorker::s_graceMs);
        return PassHold::Ended;
    }
    result = join->result();
    if (join->takeLock())
        m_lockedNetwork = nwid;
    delete join;
    if (!result.isSuccess())
        return PassHold::Failed;
    if (valid)
        m_joinedNetwork = nwid;
    return PassHold::Held;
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

void AddFixturesDialog::sharedProgram_page_start()
{
    static const char* const fn = kProgramFn;
    Pass pass(*this);

    // A. Entry.
    std::shared_ptr<EmberGateway> held;  // kept for the pass, even when it is pulled out meanwhile
    if (m_path != Usb) {
        // The cable needs no adapter; the air does.
        m_ui->sharedProgram_status_label->clear();
        if (GlobalGateway::Instance()->getGateway(this, false))
            held = GlobalGateway::Instance()->holdGateway();
        if (!held) {
            m_joinStatusLabel = m_ui->discover_status_label;
            return;
        }
        // The adapter there is now: the one the fixture was found through may be gone.
        if (m_pmu)
            m_pmu->setGateway(held.get());
    }
    m_ui->sharedProgram_status_label->clear();
    if (!m_pmu)
        return;
    // The network's lock is the pass's until its end, whichever way it ends.
    struct PassLock
    {
        AddFixturesDialog& dialog;
        ~PassLock() { dialog.releaseNetworkLock(); }
    } passLock {*this};
    showProgramPage();
    if (m_closing || !m_pmu)
        return;
    if (m_path == Discover) {
        KXResult joined = KXResult::Failure;
        const PassHold hold = holdPassNetwork(joined);
        if (hold == PassHold::Ended || m_closing || !m_pmu)
            return;
        if (hold == PassHold::Failed) {
            endPassUnheld(joined);
            return;
        }
        setColor(m_ui->sharedProgram_status_label, Qt::black);
        m_ui->sharedProgram_status_label->setText(tr("Modifying map"));
    }

    Outcome outcome = Ok;
    const bool asNew = !m_ui->sharedConfig_existing_radioButton->isChecked();
    PMU_Remote* record = nullptr;
    RVZone* zone = nullptr;
    std::unique_ptr<RecordSnapshot> snapshot;
    PMU* otherCarrier = nullptr;  // another map fixture with the device's serial
    QLabel* status = m_ui->sharedProgram_status_label;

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
            snapshot = std::make_unique<RecordSnapshot>(record);
            if (MapItem* mapItem = record->mapItem())
                record->setPosition(mapItem->pos());
            // Its serial goes to this record only once the pass succeeded.
            PMU* carrier = m_model->getPMUbySN(m_pmu->m_EEsn);
            if (carrier && carrier != record)
                otherCarrier = carrier;
            zone = m_model->getRVZonebyID(record->m_zoneId);
            if (!zone) {
                outcome = F2;
            } else {
                noteAddedKXA(record, zone);
            }
        }
    }

    bool lightBarNote = false;
    bool movesNetwork = false;
    bool serialRepaired = false;
    bool ended = false;  // the close or the hide ended the wait for the conversation
    bool resetChoice = false;
    unsigned long stamp = 0;
    // The record, its zone and the other carrier as the pass knows them across the window's turns:
    // found again after each, in the map the pass began on.
    const quint64 map = m_model->mapId();
    QUuid recordUuid;
    QUuid zoneUuid;
    QUuid carrierUuid;
    const auto lookUpAgain = [&] {
        if (m_model->mapId() != map) {
            record = nullptr;
            zone = nullptr;
            otherCarrier = nullptr;
            // The fixture taken out was the closed map's.
            delete std::exchange(m_takenOutPMU, nullptr);
            m_takenOutIndex = -1;
        } else {
            record = qobject_cast<PMU_Remote*>(m_model->getPMUbyUUID(recordUuid));
            zone = m_model->getRVZonebyUUID(zoneUuid);
            otherCarrier = asNew || !record || carrierUuid.isNull() ? nullptr : m_model->getPMUbyUUID(carrierUuid);
        }
        if (!record)
            snapshot.reset();
    };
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
        recordUuid = record->m_uuid;
        zoneUuid = zone->m_uuid;

        // E. The conversation.
        status->setText(tr("Connecting to fixture"));
        QApplication::processEvents();
        if (m_closing || !m_pmu)
            return;
        // The window's turn may have closed the map, or deleted the record or its zone: both are
        // found again, and a pass whose map closed leaves the next one alone.
        lookUpAgain();
        PMU* carrier = asNew || !record ? nullptr : m_model->getPMUbySN(m_pmu->m_EEsn);
        otherCarrier = carrier && carrier != record ? carrier : nullptr;
        carrierUuid = otherCarrier ? otherCarrier->m_uuid : QUuid();
        if (!record || !zone)
            outcome = F1;
    }
    if (outcome == Ok) {
        // On a worker, on copies: the window's thread runs on meanwhile and may change the map.
        const QList<RVZone*> zones {zone, m_model->getRVZonebyID(record->m_zoneId)};
        auto talk = std::make_shared<PassTalk>(m_model, record, zones);
        talk->adapter = held;
        talk->device = m_pmu;
        const quint16 zoneId = zone->m_zoneId;
        // The hidden channel choice forces a network move.
        const bool forceMove = m_ui->discover_chMask_comboBox->currentIndex() >= 1;
        const QPointer<AddFixturesDialog> dialog(this);
        const QPointer<QLabel> shown(status);
        const auto work = [talk, zoneId, resetChoice, stamp, forceMove, dialog, shown] {
            PMU& device = *talk->device;
            PMU_Remote& copy = *talk->record;
            Outcome& outcome = talk->outcome;
            QString firmwareText;
            if (!safeModeClear(device, dialog)) {
                outcome = F3;
            } else if (!device.getRegister(PMU_FIRMWARE_VERSION, firmwareText).isSuccess()) {
                outcome = F4;
            } else {
                bool parsed = false;
                const quint64 firmware = firmwareText.trimmed().toULongLong(&parsed, 16);
                if (resetChoice && parsed && firmware >= kClockFirmware &&
                    !device.setRegister(PMU_UNIX_TIME_RTC, stamp, true).isSuccess())
                    outcome = F4;
            }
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
            if (!repairBadSerial(device, copy, kProgramFn)) {
                outcome = F3;
                talk->failText = tr("Unable to correct bad WQL serial number");
                talk->failRed = false;
                return;
            }
            talk->serialRepaired = copy.m_EEsn != before;
            unsigned long minDim = 0;
            if (!device.getRegister(PMU_MINIMUM_DIMMING_VALUE, minDim).isSuccess()) {
                outcome = F3;
                return;
            }
            device.m_EEminDim = minDim;
            KXResult usage = KXResult::Success;
            KXResult log = KXResult::Success;
            if (device.m_isGen3 && !device.readLightbarFirmwareVersions(&copy).isSuccess())
                talk->lightBarNote = true;
            device.readBatteryBackupInfo();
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
            device.setRegister(PMU_AMBIENT_OFF_HYSTERESIS, QStringLiteral("000000"));
            disableDaylight(&copy);
            const RVZone* zone = talk->map->getRVZonebyID(zoneId);
            talk->movesNetwork = zone && zone->m_networkId != device.m_networkId;
            if (resetChoice) {
                usage = device.resetUsage();
                if (!usage.isSuccess())
                    KXDebug(1, kProgramFn) << "m_pmu->resetUsage() failed";
                if (!device.m_isQPM) {
                    log = device.resetLog();
                    if (!log.isSuccess())
                        KXDebug(1, kProgramFn) << "m_pmu->resetLog() failed";
                }
            }
            if (forceMove) {
                device.m_networkId.clear();
                KXDebug(1, kProgramFn)
                    << "Quenbury hack: forced m_pmu current network to blank so we force a network move";
            }
            if (copy.m_isQPM) {
                QString reply;
                if (!device.dali_command(0xFF, 0x91, 0, reply).isSuccess()) {
                    KXDebug(1, kProgramFn) << "m_pmu->dali_command() failed";
                    outcome = F3;
                } else if (reply.trimmed() == QLatin1String("0000")) {
                    KXDebug(100, kProgramFn) << "QPM in 0-10V mode detected";
                    if (!device.setRegister(LIGHT_MULTIPLEX_MODE, QStringLiteral("02")).isSuccess() ||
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
            if (outcome != Ok)
                return;
            KXResult program = device.toPhysicalFixture(talk->map.get(), &copy);
            if (!program.isSuccess()) {
                KXDebug(1, kProgramFn) << "m_pmu->toPhysicalFixture() failed";
                if (program == KXResult::LightbarFailure) {
                    program = KXResult::Success;
                    talk->lightBarNote = true;
                }
            }
            // F. Outcome.
            if (!usage.isSuccess() || !log.isSuccess() || !program.isSuccess()) {
                outcome = F4;
                talk->failText = usbGone(device) ? tr("Error communicating with fixture via USB")
                                                 : tr("Error programming registers on fixture");
            }
        };
        const bool done = waitForPassTalk(QStringLiteral("fixture programming"), work, talk);
        if (!done && talk->device == m_pmu) {
            // The worker may still talk through the device: it is the worker's now.
            talk->ownsDevice = true;
            m_pmu = nullptr;
        }
        ended = !done;
        // The window ran meanwhile: the map, the record and its zone are found again.
        lookUpAgain();
        if (record && !ended)
            talk->giveBack(*record);
        if (ended || !record || !zone) {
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
            record->m_description =
                tr("Programmed on %1 at %2").arg(now.date().toString(), now.time().toString(QStringLiteral("HH:mm ap")));
        record->m_tbv = false;
        if (movesNetwork) {
            KXDebug(900, fn) << "Moving networks, so set as TBV";
            record->m_tbv = true;
        }
        noteAddedKXA(record, zone);
        record->setLastCommandSucceeded(true);
        if (otherCarrier && otherCarrier != record && m_model->m_pmus.contains(otherCarrier)) {
            otherCarrier->m_EEsn = 0;
            m_model->dropLookupIndex();
        }
        // The fixture this one replaced in the map is gone for good.
        delete m_takenOutPMU;
        m_takenOutPMU = nullptr;
        m_takenOutIndex = -1;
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
                                 tr("Commissioning complete.\n\nA light bar communications interruption occurred during "
                                    "the programming process.\n\nIf you see any light bar issues with this fixture, "
                                    "please contact ") +
                                     supportEmail() + QLatin1Char('.'));
    } else {
        if (!ended && (status->text() == tr("Modifying map") || status->text() == tr("Connecting to fixture") ||
                       status->text() == tr("Programming fixture")))
            status->setText(tr("Error communicating with fixture"));
        if (record && asNew) {
            // A failed new record goes; so does its serial, before, as the map saw it.
            if (outcome == F4) {
                record->m_EEsn = 0;
                emit sigMapChanged();
            }
            if (m_model->m_pmus.contains(record))
                m_model->deletePMU(record->m_uuid);
        } else if (snapshot) {
            // One of the map's fixtures keeps everything it had.
            snapshot->restore();
            m_model->dropLookupIndex();
            if (outcome == F4)
                emit sigMapChanged();
        }
        if (m_takenOutPMU) {
            PMU* back = m_takenOutPMU;
            putBackTakenOutPMU(back);
        }
    }
    // A pass the close or the hide ended shows nothing more.
    if (ended)
        return;

    // H. End.
    m_ui->sharedProgram_cancel_pushButton->setText(tr("Done"));
    m_ui->sharedProgram_cancel_pushButton->setEnabled(true);
    m_ui->sharedProgram_addAnother_pushButton->setEnabled(outcome == Ok || outcome == F1);
    m_ui->sharedProgram_retry_pushButton->setEnabled(outcome == F2 || outcome == F3 || outcome == F4);
    repaint();
}

// ---- replace mode

void AddFixturesDialog::sharedProgramReplacing_page_start()
{
    static const char* const fn = kReplaceFn;
    Pass pass(*this);
    m_ui->sharedProgram_addAnother_pushButton->hide();

    // A. Entry.
    std::shared_ptr<EmberGateway> held;  // kept for the pass, even when it is pulled out meanwhile
    if (m_path == Discover) {
        m_joinStatusLabel = m_ui->discover_status_label;
        if (GlobalGateway::Instance()->getGateway(this, true))
            held = GlobalGateway::Instance()->holdGateway();
        if (!held) {
            closeDownDialog();
            return;
        }
        if (m_pmu)
            m_pmu->setGateway(held.get());
    }
    if (!m_pmu || !m_replacedPMU)
        return;
    struct PassLock
    {
        AddFixturesDialog& dialog;
        ~PassLock() { dialog.releaseNetworkLock(); }
    } passLock {*this};
    showProgramPage();
    if (m_closing || !m_pmu)
        return;
    QLabel* status = m_ui->sharedProgram_status_label;
    if (m_path == Discover) {
        KXResult joined = KXResult::Failure;
        const PassHold hold = holdPassNetwork(joined);
        if (hold == PassHold::Ended || m_closing || !m_pmu || !m_replacedPMU)
            return;
        if (hold == PassHold::Failed) {
            endPassUnheld(joined);
            return;
        }
        setColor(status, Qt::black);
        status->setText(tr("Modifying map"));
    }

    // B. The new record.
    auto* record = new PMU_Remote();
    record->setPosition(m_replacedPMU->position());
    if (MapItem* item = record->mapItem())
        item->lastPos = item->pos();
    const QDateTime now = KXClock::current()->currentDateTime();
    record->m_description = tr("Replaced %1, programmed on %2 at %3")
                                .arg(hex8(m_replacedPMU->m_EEsn, false), now.date().toString(),
                                     now.time().toString(QStringLiteral("HH:mm ap")));
    record->m_groupId = m_replacedPMU->m_groupId;
    bool failed = false;
    bool added = addPMURemote(record, true, false, &m_takenOutPMU);
    if (!added) {
        delete record;
        record = nullptr;
        failed = true;
    } else {
        // What the old fixture gives the new one.
        constexpr quint32 kBatteryBit = 0x80;
        record->m_flags = (m_replacedPMU->m_flags & ~quint32(0x2 | 0x4 | kBatteryBit)) | (m_pmu->m_flags & kBatteryBit);
        ShortAddressCache* cache = ShortAddressCache::Instance();
        record->m_wsrc = cache->contains(static_cast<unsigned long>(record->m_EEsn))
                             ? cache->getAddressForSN(static_cast<unsigned long>(record->m_EEsn))
                             : quint16(record->m_EEsn & 0xFFFF);
        record->m_groupId = m_replacedPMU->m_groupId;
    }

    RVZone* zone = nullptr;
    bool ended = false;  // the close or the hide ended the wait for the conversation
    if (!failed) {
        zone = m_model->getRVZonebyID(record->m_zoneId);
        const bool resetChoice = m_ui->sharedConfig_resetLights_checkBox2->isChecked();
        record->m_mapAmbActLev = 0xFFFFFF;
        record->m_mapAmbInactLev = 0xFFFFFF;
        record->m_mapAmbOffHyst = 0x7FFF;
        m_ui->sharedProgram_progressBar->setValue(1);
        status->setText(tr("Programming fixture"));
        QApplication::processEvents();
        if (m_closing || !m_pmu)
            return;
        const unsigned long stamp = timeStamp();

        // C. The conversation, on a worker and on copies: the window's thread runs on meanwhile.
        const quint64 map = m_model->mapId();
        const QUuid recordUuid = record->m_uuid;
        const QUuid zoneUuid = zone ? zone->m_uuid : QUuid();
        auto talk = std::make_shared<PassTalk>(m_model, record, QList<RVZone*> {zone});
        talk->adapter = held;
        talk->device = m_pmu;
        // What the old fixture gives the new one, read now.
        const PMU* old = m_replacedPMU;
        const bool copiesPower = isAdapterKind(old) && old->m_powerAt0 != 0xFFFFFF && old->m_powerAt1 != 0xFFFFFF &&
                                 old->m_powerAt100 != 0xFFFFFF;
        const quint32 powerAt[] = {old->m_powerAt0, old->m_powerAt1, old->m_powerAt100};
        const QPointer<AddFixturesDialog> dialog(this);
        const auto work = [talk, resetChoice, stamp, copiesPower, powerAt, dialog] {
            PMU& device = *talk->device;
            PMU_Remote& copy = *talk->record;
            bool programFailed = false;
            bool failed = false;
            QString firmwareText;
            unsigned long minDim = 0;
            if (!safeModeClear(device, dialog)) {
                failed = true;
            } else {
                if (!device.getRegister(PMU_FIRMWARE_VERSION, firmwareText).isSuccess()) {
                    programFailed = true;
                } else {
                    bool parsed = false;
                    const quint64 firmware = firmwareText.trimmed().toULongLong(&parsed, 16);
                    if (resetChoice && parsed && firmware >= kClockFirmware &&
                        !device.setRegister(PMU_UNIX_TIME_RTC, stamp, true).isSuccess())
                        programFailed = true;
                }
                if (!device.getRegister(PMU_MINIMUM_DIMMING_VALUE, minDim).isSuccess())
                    failed = true;
                else
                    device.m_EEminDim = minDim;
            }
            if (!failed && !repairBadSerial(device, copy, kReplaceFn)) {
                talk->failText = tr("Unable to correct bad WQL serial number");
                talk->failRed = false;
                failed = true;
            }
            if (failed) {
                talk->outcome = F3;
                return;
            }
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
                if (!device.resetUsage().isSuccess()) {
                    KXDebug(1, kReplaceFn) << "m_pmu->resetUsage() failed";
                    programFailed = true;
                }
                if (!device.m_isQPM && !device.resetLog().isSuccess()) {
                    KXDebug(1, kReplaceFn) << "m_pmu->resetLog() failed";
                    programFailed = true;
                }
                if (!device.setRegister(PMU_UNIX_TIME_RTC, timeStamp(), true).isSuccess()) {
                    KXDebug(1, kReplaceFn) << "setting PMU_UNIX_TIME_RTC failed";
                    programFailed = true;
                }
            }
            const KXResult program = device.toPhysicalFixture(talk->map.get(), &copy);
            if (!program.isSuccess()) {
                KXDebug(1, kReplaceFn) << "m_pmu->toPhysicalFixture() failed";
                programFailed = true;
            }
            if (programFailed) {
                talk->outcome = F4;
                talk->failText = usbGone(device) ? tr("Error communicating with fixture via USB")
                                                 : tr("Error programming registers on fixture");
            }
        };
        const bool done = waitForPassTalk(QStringLiteral("fixture programming"), work, talk);
        if (!done && talk->device == m_pmu) {
            // The worker may still talk through the device: it is the worker's now.
            talk->ownsDevice = true;
            m_pmu = nullptr;
        }
        ended = !done;
        // The window ran meanwhile: the map, the record and its zone are found again; a pass
        // whose map closed touches nothing, and the fixture it took out was the closed map's.
        if (m_model->mapId() != map) {
            record = nullptr;
            zone = nullptr;
            delete std::exchange(m_takenOutPMU, nullptr);
            m_takenOutIndex = -1;
        } else {
            record = qobject_cast<PMU_Remote*>(m_model->getPMUbyUUID(recordUuid));
            zone = zoneUuid.isNull() ? nullptr : m_model->getRVZonebyUUID(zoneUuid);
        }
        if (ended || !record || (!zoneUuid.isNull() && !zone)) {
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
        delete m_takenOutPMU;
        m_takenOutPMU = nullptr;
        m_takenOutIndex = -1;
        emit sigMapChanged();
        noteAddedKXA(record, zone);
        m_replaced = true;
    } else {
        // E. The map as before the pass.
        if (record && m_model->m_pmus.contains(record))
            m_model->deletePMU(record->m_uuid);
        if (m_takenOutPMU) {
            PMU* back = m_takenOutPMU;
            putBackTakenOutPMU(back);
            emit sigMapChanged();
        }
    }
    // A pass the close or the hide ended shows nothing more.
    if (ended)
        return;
    if (m_path == Discover && m_pmu) {
        m_pmu->setGateway(nullptr);
        KXDebug(100, fn) << "Deleting gateway at done:";
        m_joinedNetwork.clear();
    }
    m_ui->sharedProgram_cancel_pushButton->setText(tr("Done"));
    m_ui->sharedProgram_cancel_pushButton->setEnabled(true);
    if (failed)
        m_ui->sharedProgram_retry_pushButton->setEnabled(true);
    repaint();
}
