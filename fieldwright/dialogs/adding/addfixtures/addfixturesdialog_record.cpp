// A fresh fixture record becomes a map fixture: its name, its identity by
// road, its adapter settings, its network and zone, and the map's fixture of
// the same serial number that a replacement takes out.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include "addfixturesdialog.h"
#include "addfixturesdialog_form.h"
#include "fixturecharacterization.h"
#include "kxdebug.h"
#include "platformmap.h"
#include "pmu.h"
#include "prompts.h"
#include "rvcontainermodel.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"

namespace {

const char* const kAddFn = "bool AddFixturesDialog::addPMURemote(PMU*, bool, bool)";

// Pads to at least eight lower-case hex digits for messages and the log: 0x5843 gives "00005843".
// A longer value is not cut.
QString serialHex(quint64 sn)
{
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0'));
}

}  // namespace

// Tries the bare serial first, then the label text. Callers must look at parsed: text that fits
// neither form comes back with sn 0, which is also what an empty field yields. A seven-digit
// serial is read as if it had a leading zero, so "C005843" gives 0x0C005843.
AddFixturesDialog::SerialText AddFixturesDialog::parseSerialText(const QString& text)
{
    static const QRegularExpression bare(QStringLiteral("^[\\dA-F]{7,8}$"), QRegularExpression::CaseInsensitiveOption);
    // A separator is a character that is no letter, digit, space or colon. The product group is
    // greedy, so the last separator followed by two digits ends it: "0C005843-AB-CD-02" gives
    // serial 0C005843, product "AB-CD" and revision "02". Whatever follows the revision is
    // ignored.
    static const QRegularExpression label(QStringLiteral("^([0-9a-fA-F]{8})[^a-zA-Z\\d\\s:](.*)[^a-zA-Z\\d\\s:]([\\d]{2}).*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    SerialText out;
    if (bare.match(text).hasMatch()) {
        out.form = SerialText::Bare;
        out.sn = text.toULongLong(&out.parsed, 16);
        return out;
    }
    const QRegularExpressionMatch m = label.match(text);
    if (m.hasMatch()) {
        out.form = SerialText::Label;
        out.sn = m.captured(1).toULongLong(&out.parsed, 16);
        out.product = m.captured(2);
        out.revision = m.captured(3);
    }
    if (!out.parsed)
        out.sn = 0;
    return out;
}

// A null record counts as no adapter, so callers need no check of their own.
bool AddFixturesDialog::isAdapterKind(const PMU* pmu)
{
    return pmu && pmu->supportsKXACalibration();
}

// Switches daylight off on the map side and the EEPROM side together, so that the two do not
// disagree. copyDaylight leaves its source in this same state when a register write fails. The
// other daylight levels are left as they are.
void AddFixturesDialog::disableDaylight(PMU* pmu)
{
    pmu->m_mapDaylight = false;
    pmu->setEEDaylightHarvestingEnabled(false);
    pmu->m_mapAmbOffHyst = 0x7FFF;
    pmu->m_EEAmbOffHyst = 0x7FFF;
    pmu->setAmbientSensorCalibrated(false);
}

// Returns a fixture that addPMURemote took out to the map, at its former position if that is
// known. A negative index means the position remembered in m_takenOutIndex. When the fixture's
// zone is gone the fixture is deleted, so after a false return the caller must not use the
// pointer.
bool AddFixturesDialog::putBackTakenOutPMU(PMU* pmu, int index)
{
    if (!pmu)
        return false;
    // Has to come before the block below, which clears the remembered index.
    if (index < 0 && pmu == m_takenOutPMU)
        index = m_takenOutIndex;
    // The dialog forgets the fixture before it can be deleted further down, so m_takenOutPMU never
    // points at a fixture this method has deleted.
    if (pmu == m_takenOutPMU) {
        m_takenOutPMU = nullptr;
        m_takenOutIndex = -1;
    }
    RVZone* zone = m_model->getRVZonebyID(pmu->m_zoneId);
    if (!zone) {
        // Its zone went while it was out: as the zone's deletion would have done.
        KXDebug(1, "bool AddFixturesDialog::putBackTakenOutPMU(PMU*, int)")
            << "zone gone, fixture" << pmu->getEESNStr() << "deleted";
        delete pmu;
        return false;
    }
    // The map sets the ramps from the zone; the record keeps its own.
    const quint32 up = pmu->m_EErampUpSpeed;
    const quint32 down = pmu->m_EErampDownSpeed;
    if (!m_model->addPMU(pmu, zone->m_uuid, true))
        return false;
    pmu->m_EErampUpSpeed = up;
    pmu->m_EErampDownSpeed = down;
    QList<PMU*>& pmus = m_model->m_pmus;
    // The place is looked up after the insertion, and the fixture is only ever moved towards the
    // front. Taken out from index 2 of five and added again at index 4, it goes from 4 to 2, and
    // the two fixtures between shift back by one.
    const qsizetype at = pmus.indexOf(pmu);
    if (index >= 0 && index < at) {
        // Back at its place, so that a saved map reads as before.
        if (m_model->m_pmuContainerModel)
            m_model->m_pmuContainerModel->beginUpdateRVModel();
        // The list changes between the container model's begin and end calls, and the lookup index
        // is dropped because positions in m_pmus have shifted.
        pmus.move(at, index);
        m_model->dropLookupIndex();
        if (m_model->m_pmuContainerModel)
            m_model->m_pmuContainerModel->endUpdateRVModel();
    }
    return true;
}

// On true the record belongs to the map. On false it is still the caller's to delete, and a
// fixture taken out on the way has been offered back to the map. replaceExisting matters only
// without programLater: with programLater a fixture of the same serial is neither refused nor
// removed. A removed fixture goes to the caller through takenOut, or is deleted if that is null.
bool AddFixturesDialog::addPMURemote(PMU* pmu, bool replaceExisting, bool programLater, PMU** takenOut)
{
    // Cleared at once, so that an early false return does not leave the caller a stale pointer.
    if (takenOut)
        *takenOut = nullptr;
    const bool snRoad = m_path == SnEntry;
    // Given to the map with the record (step 8).
    const FixtureCharacterization* snCharacterization = nullptr;

    // 1. Name.
    QLineEdit* nameField = snRoad          ? m_ui->snEntry_fixtureName_lineEdit
                           : m_replaceMode ? m_ui->sharedConfigReplacing_newName_lineEdit
                                           : m_ui->sharedConfig_newName_lineEdit;
    pmu->m_mapName = nameField->text().trimmed();

    // 2-3. Identity.
    if (!snRoad) {
        // On the other roads the identity comes from the fixture the dialog holds. Without one the
        // record keeps the identity it came with.
        if (m_pmu) {
            pmu->m_EEsn = m_pmu->m_EEsn;
            pmu->m_wsrc = m_pmu->m_wsrc;
            pmu->m_EEprodCode = m_pmu->m_EEprodCode;
            pmu->m_flags = m_pmu->m_flags;
        }
    } else {
        const SerialText serial = parseSerialText(m_ui->snEntry_fixtureSN_lineEdit->text().trimmed());
        if (serial.parsed) {
            // Only label text names a product and revision. After a bare serial the record's
            // product code stays as it was.
            if (serial.form == SerialText::Label)
                pmu->m_EEprodCode = platformmap_get_prodCodeRegVal(serial.product, serial.revision);
            pmu->m_EEsn = serial.sn;
            // The short address is the low 16 bits of the serial: 0x0C005843 gives 0x5843.
            pmu->m_wsrc = quint16(serial.sn & 0xFFFF);
            // Must run before the two kind tests below, which depend on the product code just set.
            pmu->prodCodeWasUpdated();
        }
        // The index of the combo box is itself the number of children, so its entries have to stay
        // in counting order from zero.
        if (isAdapterKind(pmu))
            pmu->m_expectedDaliChildCount = quint8(m_ui->snEntry_kxaChildren_comboBox->currentIndex());
        if (pmu->usesFixtureCharacterization()) {
            // chooseFixtureCharForKXA left this uuid on the label. If no loaded characterization
            // has it, the record goes on without one and only the log tells.
            const QUuid uuid = m_ui->snEntry_fixtureCharacterizationValue_label->property("uuid").toUuid();
            for (const FixtureCharacterization* fc : std::as_const(m_fixtureCharacterizations))
                if (fc->m_uuid == uuid)
                    snCharacterization = fc;
            if (snCharacterization)
                pmu->m_fixtureCharacterizationUuid = snCharacterization->m_uuid;
            else
                KXDebug(1, kAddFn) << "BUG! Didn't find FixtureCharacterization" << uuid.toString(QUuid::WithBraces);
        }
    }

    // 4. Kind flags after the product code.
    pmu->prodCodeWasUpdated();

    // 5. The map's fixture of this serial.
    PMU* existing = m_model->getPMUbySN(pmu->m_EEsn);
    // The test uses the serial and product of the discovered fixture, not of the record. The
    // lookup is repeated because the first one used the unconverted serial, and step 6 must judge
    // the serial that will go into the map.
    if (m_path == Discover && m_pmu && PMU::isBadWQLSerial(m_pmu->m_EEsn, m_pmu->m_EEprodCode)) {
        pmu->m_EEsn = PMU::convertOldWQLSerialToNew(m_pmu->m_EEsn, m_pmu->m_EEprodCode);
        KXDebug(50, kAddFn) << QStringLiteral("WQL exists, trying proper sn: %1").arg(serialHex(pmu->m_EEsn));
        existing = m_model->getPMUbySN(pmu->m_EEsn);
    }

    // 6. A duplicate: refused, or taken out for the replacement.
    PMU* removed = nullptr;
    int removedIndex = -1;
    if (existing && !programLater) {
        if (!replaceExisting) {
            Prompts::critical(nullptr, tr("ERROR"),
                              tr("A fixture with serial number %1 already exists").arg(serialHex(pmu->m_EEsn)));
            return false;
        }
        // The position has to be read before the removal, as afterwards the fixture is no longer
        // in the list.
        removedIndex = int(m_model->m_pmus.indexOf(existing));
        if (!m_model->removePMU(existing->m_uuid))
            return false;
        removed = existing;
    }
    // Once the old fixture may be out of the map, each failure returns through here so that it is
    // put back. With nothing removed this is a plain false.
    const auto refuse = [&] {
        if (removed)
            putBackTakenOutPMU(removed, removedIndex);
        return false;
    };

    // 7. Zone and network.
    QUuid zoneUuid;
    // The serial road takes the network from the form: the factory default, or the group text
    // joined with the frequency text. The other roads take it from the chosen zone.
    if (snRoad) {
        zoneUuid = m_ui->snEntry_fixtureZone_comboBox->currentData(Qt::UserRole).toUuid();
        pmu->m_networkId = m_ui->snEntry_netDefault_checkBox->isChecked()
                               ? RVNetwork::s_FactoryDefaultNwidStr
                               : m_ui->snEntry_netGroup_comboBox->currentText() + m_ui->snEntry_netFreq_comboBox->currentText();
    } else {
        QComboBox* combo = m_replaceMode ? m_ui->sharedConfigReplacing_newZone_comboBox : m_ui->sharedConfig_newZone_comboBox;
        zoneUuid = combo->currentData(Qt::UserRole).toUuid();
        // The combo box only stores a uuid from when it was filled, so the zone is looked up again
        // before its network is read.
        RVZone* zone = m_model->getRVZonebyUUID(zoneUuid);
        if (!zone) {
            Prompts::critical(nullptr, tr("ERROR"), tr("Zone \"%1\" no longer exists").arg(combo->currentText()));
            return refuse();
        }
        pmu->m_networkId = zone->m_networkId;
    }

    // 8-9.
    if (programLater)
        pmu->m_tbv = true;
    // The characterization the record names reaches the map with it, in this same step.
    if (snCharacterization)
        giveCharacterization(pmu, *snCharacterization);
    else if (!snRoad)
        setAdapterSettings(pmu, m_replaceMode ? m_ui->sharedConfigReplacing_newKxaChildren_comboBox
                                              : m_ui->sharedConfig_newKxaChildren_comboBox,
                           m_replaceMode ? m_ui->sharedConfigReplacing_fixtureCharacterization_comboBox
                                         : m_ui->sharedConfig_fixtureCharacterization_comboBox);
    if (!m_model->addPMU(pmu, zoneUuid, programLater))
        return refuse();
    // The old fixture is given up only after the new one is in the map; until then refuse may
    // still need it.
    if (removed) {
        if (takenOut) {
            *takenOut = removed;
            // Remembered so that putBackTakenOutPMU can find the position when it is called with a
            // negative index.
            m_takenOutPMU = removed;
            m_takenOutIndex = removedIndex;
        } else {
            delete removed;
        }
    }
    return true;
}

// Writes the source's five ambient settings to the device and mirrors each accepted one in the
// target, then copies the flags and calibration figures. It stops at the first refused write: the
// target then has the settings written so far but none of the flags, and daylight is switched off
// in the source. Nothing happens if a pointer is null or either end lacks daylight harvesting.
void AddFixturesDialog::copyDaylight(PMU* device, PMU* target, PMU* source)
{
    static const char* const fn = "void AddFixturesDialog::copyDaylight(PMU*, PMU*, PMU*)";
    KXDebug(100, fn) << "Copying DH from old to new fixture";
    if (!device || !target || !source || !source->supportsDaylightHarvesting() ||
        !device->supportsDaylightHarvesting())
        return;
    // Six digits with leading zeros: 300 becomes "00012c".
    const auto hex6 = [](quint32 v) { return QStringLiteral("%1").arg(v, 6, 16, QLatin1Char('0')); };
    // Only the low 16 bits go out, so 0xFFFF8000 is sent, and stored in the target, as 0x8000.
    const quint32 gain = quint16(source->m_mapAmbEnvGain);
    // One row for each register. The text flag picks the setRegister overload, and the two member
    // pointers name the map and EEPROM fields of the target that take the same value.
    struct Write
    {
        unsigned long reg;
        quint32 value;
        bool text;
        quint32 PMU::* map;
        quint32 PMU::* eeprom;
    };
    const Write writes[] = {
        {90, source->m_mapAmbActLev, true, &PMU::m_mapAmbActLev, &PMU::m_EEAmbActLev},
        {91, source->m_mapAmbInactLev, true, &PMU::m_mapAmbInactLev, &PMU::m_EEAmbInactLev},
        {92, gain, false, &PMU::m_mapAmbEnvGain, &PMU::m_EEAmbientEnvironmentGain},
        {93, source->m_mapAmbOffHyst, true, &PMU::m_mapAmbOffHyst, &PMU::m_EEAmbOffHyst},
        {94, source->m_mapAmbOnHyst, true, &PMU::m_mapAmbOnHyst, &PMU::m_EEAmbOnHyst},
    };
    for (const Write& w : writes) {
        const KXResult r = w.text ? device->setRegister(w.reg, hex6(w.value)) : device->setRegister(w.reg, w.value, false);
        if (!r.isSuccess()) {
            // The old fixture's calibration is no longer trusted.
            source->m_mapDaylight = false;
            source->setEEDaylightHarvestingEnabled(false);
            source->m_mapAmbOffHyst = 0x7FFF;
            source->m_EEAmbOffHyst = 0x7FFF;
            source->setAmbientSensorCalibrated(false);
            KXDebug(1, fn) << "Disabled Daylight because of failure to read/write old config.";
            return;
        }
        // Reached only after the device accepted the value, so the target does not claim a setting
        // the device refused.
        target->*w.map = w.value;
        target->*w.eeprom = w.value;
    }
    // From here on all five writes have succeeded; the enabling flags are copied last for that
    // reason.
    target->m_mapDaylight = source->m_mapDaylight;
    target->setAmbientSensorCalibrated(source->ambientSensorCalibrated());
    target->setAnalogDimmingEnabled(source->analogDimmingEnabled());
    target->setUseAmbientSensor(source->useAmbientSensor());
    target->setEEDaylightHarvestingEnabled(source->getEEDaylightHarvestingEnabled());
    target->m_dhMeterUnits = source->m_dhMeterUnits;
    target->m_dhAmb0 = source->m_dhAmb0;
    target->m_dhAmb1 = source->m_dhAmb1;
    target->m_dhAmb100 = source->m_dhAmb100;
    target->m_dhMeter1 = source->m_dhMeter1;
    target->m_dhMeter100 = source->m_dhMeter100;
    target->m_mapDhActiveTargetLevel = source->m_mapDhActiveTargetLevel;
    target->m_EEDhActiveTargetLevel = source->m_EEDhActiveTargetLevel;
    target->m_mapDhInactiveTargetLevel = source->m_mapDhInactiveTargetLevel;
    target->m_EEDhInactiveTargetLevel = source->m_EEDhInactiveTargetLevel;
    KXDebug(100, fn) << "Daylight Calibration copied to replacement fixture.";
}
