// The program page: the connected fixture becomes a map record (a new one,
// one of the map's fixtures, or the replacement of one) and is programmed
// with the map's settings in one pass on the GUI thread. A pass that fails
// leaves the map as it found it. A wireless pass holds its network's lock
// from its start to its end.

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
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "mapitem.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvnetwork.h"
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

bool AddFixturesDialog::usbFixtureGone()
{
    auto* usb = qobject_cast<PMU_USB*>(m_pmu);
    return usb && !usb->isRealPMUAtPort();
}

void AddFixturesDialog::setRedStatus(const QString& text)
{
    setColor(m_ui->sharedProgram_status_label, Qt::red);
    m_ui->sharedProgram_status_label->setText(text);
}

bool AddFixturesDialog::checkSafeMode()
{
    unsigned long state = 0;
    if (!m_pmu->getRegister(PMU_SAFE_MODE, state).isSuccess())
        return false;
    if (state == 1 || state == 2) {
        Prompts::warning(this, tr("ERROR"), safeModeText(state), QMessageBox::Ok);
        return false;
    }
    return true;
}

bool AddFixturesDialog::repairBadSerial(PMU* record, const char* fn)
{
    const quint64 oldSn = m_pmu->m_EEsn;
    if (!PMU::isBadWQLSerial(oldSn, m_pmu->m_EEprodCode))
        return true;
    const quint64 newSn = PMU::convertOldWQLSerialToNew(oldSn, m_pmu->m_EEprodCode);
    if (!m_pmu->setRegister(PMU_SERIAL_NUMBER, static_cast<unsigned long>(newSn), true).isSuccess()) {
        m_ui->sharedProgram_status_label->setText(tr("Unable to correct bad WQL serial number"));
        return false;
    }
    record->m_EEsn = newSn;
    record->m_description =
        tr("WQL SN %1 changed on %2").arg(hex8(oldSn, false), KXClock::current()->currentDateTime().date().toString());
    KXDebug(1, fn) << QStringLiteral("NOTE: Bad WQL Serial Number changed from %1 to %2 (product code: %3)")
                          .arg(hex8(oldSn, false), hex8(newSn, false), hex8(m_pmu->m_EEprodCode, false))
                          .toUtf8()
                          .constData();
    record->m_mapName.replace(hex8(oldSn, true), hex8(newSn, true), Qt::CaseSensitive);
    m_model->dropLookupIndex();
    return true;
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

    enum Outcome { Ok, F1, F2, F3, F4 };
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
    if (outcome == Ok) {
        // D. Common preparation.
        KXDebug(100, fn) << "========== UI: programming fixture ==========";
        const bool resetChoice = m_ui->sharedConfig_resetLights_checkBox->isChecked();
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
        const unsigned long stamp = timeStamp();

        // E. The conversation.
        const quint64 map = m_model->mapId();
        const QUuid recordUuid = record->m_uuid;
        const QUuid zoneUuid = zone->m_uuid;
        status->setText(tr("Connecting to fixture"));
        QApplication::processEvents();
        if (m_closing || !m_pmu)
            return;
        // The window's turn may have closed the map, or deleted the record or its zone: both are
        // found again, and a pass whose map closed leaves the next one alone.
        otherCarrier = nullptr;
        if (m_model->mapId() != map) {
            record = nullptr;
            zone = nullptr;
            // The fixture taken out was the closed map's.
            delete std::exchange(m_takenOutPMU, nullptr);
            m_takenOutIndex = -1;
        } else {
            record = qobject_cast<PMU_Remote*>(m_model->getPMUbyUUID(recordUuid));
            zone = m_model->getRVZonebyUUID(zoneUuid);
            PMU* carrier = asNew || !record ? nullptr : m_model->getPMUbySN(m_pmu->m_EEsn);
            if (carrier && carrier != record)
                otherCarrier = carrier;
        }
        if (!record)
            snapshot.reset();
        QString firmwareText;
        if (!record || !zone) {
            outcome = F1;
        } else if (!checkSafeMode()) {
            outcome = F3;
        } else if (!m_pmu->getRegister(PMU_FIRMWARE_VERSION, firmwareText).isSuccess()) {
            outcome = F4;
        } else {
            bool parsed = false;
            const quint64 firmware = firmwareText.trimmed().toULongLong(&parsed, 16);
            if (resetChoice && parsed && firmware >= kClockFirmware &&
                !m_pmu->setRegister(PMU_UNIX_TIME_RTC, stamp, true).isSuccess())
                outcome = F4;
        }
        if (outcome == F4)
            setRedStatus(usbFixtureGone() ? tr("Unable to connect to fixture via USB") : tr("Unable to connect to fixture"));

        if (outcome == Ok) {
            status->setText(tr("Programming fixture"));
            repaint();
            const quint64 before = record->m_EEsn;
            if (!repairBadSerial(record, fn))
                outcome = F3;
            serialRepaired = record->m_EEsn != before && outcome == Ok;
        }
        if (outcome == Ok) {
            unsigned long minDim = 0;
            if (!m_pmu->getRegister(PMU_MINIMUM_DIMMING_VALUE, minDim).isSuccess())
                outcome = F3;
            else
                m_pmu->m_EEminDim = minDim;
        }
        KXResult usage = KXResult::Success;
        KXResult log = KXResult::Success;
        KXResult program = KXResult::Success;
        if (outcome == Ok) {
            if (m_pmu->m_isGen3 && !m_pmu->readLightbarFirmwareVersions(record).isSuccess())
                lightBarNote = true;
            m_pmu->readBatteryBackupInfo();
            constexpr quint32 kBatteryBit = 0x80;
            record->m_flags = (record->m_flags & ~kBatteryBit) | (m_pmu->m_flags & kBatteryBit);
            if (m_pmu->m_flags & kBatteryBit) {
                record->m_numBatteries = m_pmu->m_numBatteries <= 2 ? m_pmu->m_numBatteries : 0;
                record->m_batteryBackupLightLevel = m_pmu->m_batteryBackupLightLevel;
                for (quint32 i = 0; i < record->m_numBatteries; ++i) {
                    record->m_EEBatterySN[i] = m_pmu->m_EEBatterySN[i];
                    record->m_EEBatteryFWVer[i] = m_pmu->m_EEBatteryFWVer[i];
                }
            }
            m_pmu->setRegister(PMU_AMBIENT_OFF_HYSTERESIS, QStringLiteral("000000"));
            disableDaylight(record);
            movesNetwork = zone->m_networkId != m_pmu->m_networkId;
            if (resetChoice) {
                usage = m_pmu->resetUsage();
                if (!usage.isSuccess())
                    KXDebug(1, fn) << "m_pmu->resetUsage() failed";
                if (!m_pmu->m_isQPM) {
                    log = m_pmu->resetLog();
                    if (!log.isSuccess())
                        KXDebug(1, fn) << "m_pmu->resetLog() failed";
                }
            }
            if (m_ui->discover_chMask_comboBox->currentIndex() >= 1) {
                m_pmu->m_networkId.clear();
                KXDebug(1, fn) << "Quenbury hack: forced m_pmu current network to blank so we force a network move";
            }
            if (record->m_isQPM) {
                QString reply;
                if (!m_pmu->dali_command(0xFF, 0x91, 0, reply).isSuccess()) {
                    KXDebug(1, fn) << "m_pmu->dali_command() failed";
                    outcome = F3;
                } else if (reply.trimmed() == QLatin1String("0000")) {
                    KXDebug(100, fn) << "QPM in 0-10V mode detected";
                    if (!m_pmu->setRegister(LIGHT_MULTIPLEX_MODE, QStringLiteral("02")).isSuccess() ||
                        !m_pmu->setRegister(PMU_NUMBER_OF_LIGHT_BARS, QStringLiteral("01")).isSuccess())
                        outcome = F3;
                    m_pmu->m_qpmIs010V = true;
                } else {
                    KXDebug(100, fn) << "QPM in DALI mode detected";
                    if (!m_pmu->setRegister(LIGHT_MULTIPLEX_MODE, QStringLiteral("01")).isSuccess())
                        outcome = F3;
                    m_pmu->m_qpmIs010V = false;
                }
            }
        }
        if (outcome == Ok) {
            program = m_pmu->toPhysicalFixture(m_model, record);
            if (!program.isSuccess()) {
                KXDebug(1, fn) << "m_pmu->toPhysicalFixture() failed";
                if (program == KXResult::LightbarFailure) {
                    program = KXResult::Success;
                    lightBarNote = true;
                }
            }
            // F. Outcome.
            if (!usage.isSuccess() || !log.isSuccess() || !program.isSuccess()) {
                outcome = F4;
                setRedStatus(usbFixtureGone() ? tr("Error communicating with fixture via USB")
                                              : tr("Error programming registers on fixture"));
            }
        }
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
        if (status->text() == tr("Modifying map") || status->text() == tr("Connecting to fixture") ||
            status->text() == tr("Programming fixture"))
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
        unsigned long stamp = timeStamp();

        // C. The conversation.
        bool programFailed = false;
        QString firmwareText;
        unsigned long minDim = 0;
        if (!checkSafeMode()) {
            failed = true;
        } else {
            if (!m_pmu->getRegister(PMU_FIRMWARE_VERSION, firmwareText).isSuccess()) {
                programFailed = true;
            } else {
                bool parsed = false;
                const quint64 firmware = firmwareText.trimmed().toULongLong(&parsed, 16);
                if (resetChoice && parsed && firmware >= kClockFirmware &&
                    !m_pmu->setRegister(PMU_UNIX_TIME_RTC, stamp, true).isSuccess())
                    programFailed = true;
            }
            if (!m_pmu->getRegister(PMU_MINIMUM_DIMMING_VALUE, minDim).isSuccess())
                failed = true;
            else
                m_pmu->m_EEminDim = minDim;
        }
        if (!failed && !repairBadSerial(record, fn))
            failed = true;
        if (!failed) {
            m_pmu->readBatteryBackupInfo();
            constexpr quint32 kBatteryBit = 0x80;
            record->m_flags = (record->m_flags & ~kBatteryBit) | (m_pmu->m_flags & kBatteryBit);
            if (m_pmu->m_flags & kBatteryBit)
                record->m_batteryBackupLightLevel = m_pmu->m_batteryBackupLightLevel;
            const PMU* old = m_replacedPMU;
            if (isAdapterKind(old) && old->m_powerAt0 != 0xFFFFFF && old->m_powerAt1 != 0xFFFFFF &&
                old->m_powerAt100 != 0xFFFFFF) {
                record->m_powerAt0 = old->m_powerAt0;
                record->m_powerAt1 = old->m_powerAt1;
                record->m_powerAt100 = old->m_powerAt100;
                Prompts::warning(this, tr("Power Warning"),
                                 tr("The power consumption parameters from the old fixture have been copied to the new "
                                    "fixture. If you have changed fixture types or drivers, this can result in "
                                    "inaccurate energy reporting and you should Configure this Lighting Sensor again."));
                if (m_closing || !m_pmu)
                    return;
            }
            if (resetChoice) {
                if (!m_pmu->resetUsage().isSuccess()) {
                    KXDebug(1, fn) << "m_pmu->resetUsage() failed";
                    programFailed = true;
                }
                if (!m_pmu->m_isQPM && !m_pmu->resetLog().isSuccess()) {
                    KXDebug(1, fn) << "m_pmu->resetLog() failed";
                    programFailed = true;
                }
                stamp = timeStamp();
                if (!m_pmu->setRegister(PMU_UNIX_TIME_RTC, stamp, true).isSuccess()) {
                    KXDebug(1, fn) << "setting PMU_UNIX_TIME_RTC failed";
                    programFailed = true;
                }
            }
            const KXResult program = m_pmu->toPhysicalFixture(m_model, record);
            if (!program.isSuccess()) {
                KXDebug(1, fn) << "m_pmu->toPhysicalFixture() failed";
                programFailed = true;
            }
            // D. Outcome.
            if (programFailed) {
                record->m_EEsn = 0;
                m_model->dropLookupIndex();
                emit sigMapChanged();
                setRedStatus(usbFixtureGone() ? tr("Error communicating with fixture via USB")
                                              : tr("Error programming registers on fixture"));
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
