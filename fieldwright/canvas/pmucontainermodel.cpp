/*
 * Turns fixture records into the cells of a 29-column table: texts, colours, icons and tool tips
 * that set the fixture's own stored values against those of its zone, its rule and the model.
 * data() finds the zone and rule, fills a Row and hands it to display(), foreground() or
 * toolTip(). Sorting takes a second path: keyOf() reads a key straight from the record, for
 * sortKey() one cell at a time and for KeyReader over a range of rows. Both paths treat a row
 * without zone or rule as empty. During a drag, position changes are held back until the mouse is
 * released.
 */
#include "pmucontainermodel.h"

#include <QColor>
#include <QCoreApplication>

#include <algorithm>

#include "fixturecharacterization.h"
#include "group.h"
#include "kxdebug.h"
#include "pmu.h"
#include "rvmodel.h"
#include "rvrule.h"
#include "rvzone.h"
#include "tabletext.h"

namespace {

// The place in this list is the column number used by the switches below and by keyOf(). A new
// column in the middle shifts the later ones, so s_tips, columnCount(), those switches and the
// sort columns must move with it.
const char* const s_headers[] = {nullptr, QT_TR_NOOP("Name"), QT_TR_NOOP("SN"), QT_TR_NOOP("Zone"), QT_TR_NOOP("Fixture Network"), QT_TR_NOOP("Zone Network"), QT_TR_NOOP("Active Level"), QT_TR_NOOP("Inactive Level"), QT_TR_NOOP("Delay"), QT_TR_NOOP("Product"), QT_TR_NOOP("Firmware"), QT_TR_NOOP("Wireless FW"), QT_TR_NOOP("Power FW"), QT_TR_NOOP("Lightbar FW"), QT_TR_NOOP("X"), QT_TR_NOOP("Y"), QT_TR_NOOP("D.H."), QT_TR_NOOP("C.M."), QT_TR_NOOP("B.B."), QT_TR_NOOP("Battery SN"), QT_TR_NOOP("Battery FW"), QT_TR_NOOP("Ramp Up Spd"), QT_TR_NOOP("Ramp Down Spd"), QT_TR_NOOP("B.P.T."), QT_TR_NOOP("Gen."), QT_TR_NOOP("Sensor Only"), QT_TR_NOOP("Non Dimming"), QT_TR_NOOP("Description"), QT_TR_NOOP("Group")};

// Runs in step with s_headers, entry by entry. A null entry, as for columns 0 and 23, means that
// the header has no tool tip.
const char* const s_tips[] = {nullptr,
    QT_TR_NOOP("The name of the fixture"),
    QT_TR_NOOP("The fixture's serial number"),
    QT_TR_NOOP("The name of the Zone that contains the fixture"),
    QT_TR_NOOP("The network where the fixture is CURRENTLY programmed to communicate"),
    QT_TR_NOOP("The network where the fixture's ZONE communicates"),
    QT_TR_NOOP("The amount of light delivered by a fixture after the occupancy sensor has triggered"),
    QT_TR_NOOP("The amount of light delivered by a fixture when the area under the fixture is not occupied (no motion, or the delay after end of detected motion expires)"),
    QT_TR_NOOP("The amount of time (minimum 30 seconds) before a fixture times out and switches to inactive power level"),
    QT_TR_NOOP("The Product name"),
    QT_TR_NOOP("The Firmware version"),
    QT_TR_NOOP("The Wireless firmware version"),
    QT_TR_NOOP("The Power firmware version"),
    QT_TR_NOOP("The Lightbar firmware version"),
    QT_TR_NOOP("X position on the map"),
    QT_TR_NOOP("Y position on the map"),
    QT_TR_NOOP("Daylight Harvesting status"),
    QT_TR_NOOP("Is this fixture a Coordination Master?"),
    QT_TR_NOOP("Battery backup light level"),
    QT_TR_NOOP("Battery serial number"),
    QT_TR_NOOP("Battery firmware version"),
    QT_TR_NOOP("Ramp Up Speed (seconds from off to 100% brightness)"),
    QT_TR_NOOP("Ramp Down Speed (seconds from 100% brightness to off)"),
    nullptr,
    QT_TR_NOOP("Generator Mode"),
    QT_TR_NOOP("Sensor Only"),
    QT_TR_NOOP("Non Dimming"),
    QT_TR_NOOP("Fixture description"),
    QT_TR_NOOP("Vantora Group")};

// Indexed by the icon number that getIcon() returns, 0 to 6, and not by the communication state.
const char* const s_stateTips[] = {
    QT_TR_NOOP("Unprogrammed Fixture"),
    QT_TR_NOOP("Programmed Fixture - matches Map"),
    QT_TR_NOOP("Programmed Fixture - matches Map, verification pending"),
    QT_TR_NOOP("Programmed Fixture - doesn't match Map"),
    QT_TR_NOOP("Programmed Fixture - doesn't match Map, verification pending"),
    QT_TR_NOOP("Programmed Fixture - matches Map, needs Lighting Sensor Configuration"),
    QT_TR_NOOP("Failed to communicate with Fixture on last attempt")};

// Gives the free functions here the translation context of the model class, under which their
// texts and the marked tables are looked up.
QString tr(const char* s)
{
    return QCoreApplication::translate("PMUContainerModel", s);
}

// Pads with zeros but does not cut: 0x1A with 8 digits gives 0000001a, and a longer value keeps
// its extra digits.
QString hexLower(quint64 v, int digits)
{
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0'));
}

// Two values of the off hysteresis, 1000000 and 0xFFFFFF, stand for dim to off being disabled;
// other values count as enabled.
bool dimToOff(quint32 offHyst)
{
    return offHyst != 1000000 && offHyst != 0xFFFFFF;
}

// Everything one request of a row needs, worked out once.
struct Row
{
    PMU* pmu;
    // Zone and rule are both found before data() passes a Row on, so the functions below use them
    // without a null test.
    RVZone* zone;
    RVRule* rule;
    RVModel* model;
    int state;
    int icon;
    QString activeText;
    QString inactiveText;
    quint64 deviceDelay;
    QString deviceDelayText;
    quint64 comparedDelay;
    bool kxaChild;
    QColor bad;
    QColor good;
};

// The battery threshold column applies just to fixtures that pass this test. Text, colour and tool
// tip share it, so that they agree on which rows read as not available.
bool gen3Threshold(const PMU* p)
{
    return p->m_isGen3 && !p->m_isPic5DC00001;
}

QString rampText(const PMU* p, quint32 reg)
{
    if (!p->supportsDimRamp())
        return tr("N.A.");
    if (reg == 0)
        return tr("Def.");
    // The register counts 128 to the second, and the division drops the remainder: 256 gives 2,
    // and so does 300.
    return QStringLiteral("%1").arg(reg / 128);
}

QString productText(const Row& r)
{
    const PMU* p = r.pmu;
    if (r.kxaChild)
        return tr("KXA Child");
    auto* record = const_cast<PMU*>(p);
    // The product name is worked out on the first request and stored in the record, hence the
    // const_cast. Later requests reuse it until the field is emptied.
    if (record->m_productName.isEmpty())
        record->m_productName = RVModel::productName(record);
    QString text = record->m_productName;
    // The bracket is opened here and closed after the last child, so a fixture without children
    // must skip the whole block.
    if (p->m_isKXA && p->m_daliChildCount > 0) {
        text += QStringLiteral(" [");
        for (int i = 0; i < p->m_daliChildCount; ++i) {
            // Twelve upper-case digits, which the prefix tests rely on. 000085512345 begins with
            // 0000855, loses its first four digits and becomes PGE-3: 85512345.
            QString code = QStringLiteral("%1").arg(p->getDaliChildProdCode(i), 12, 16, QLatin1Char('0')).toUpper();
            if (code.startsWith(QLatin1String("0000855")))
                code = QStringLiteral("PGE-3: ") + code.mid(4);
            else if (code.startsWith(QLatin1String("0000856")))
                code = QStringLiteral("PGE-6: ") + code.mid(4);
            text += code + (i + 1 < p->m_daliChildCount ? QStringLiteral(", ") : QStringLiteral("]"));
        }
    }
    return text + QStringLiteral(" (") + p->getEEhwRevStr() + QLatin1Char(')');
}

// Compares the daylight switch and five tuning values of the map with what the fixture holds; one
// difference is enough.
bool dhDiffers(const PMU* p)
{
    return p->m_mapDaylight != p->getEEDaylightHarvestingEnabled() || p->m_mapAmbActLev != p->m_EEAmbActLev
           || p->m_mapAmbInactLev != p->m_EEAmbInactLev || p->m_mapAmbOffHyst != p->m_EEAmbOffHyst
           || p->m_mapAmbOnHyst != p->m_EEAmbOnHyst || p->m_mapAmbEnvGain != p->m_EEAmbientEnvironmentGain;
}

bool generatorMatches(const Row& r)
{
    const PMU* p = r.pmu;
    // The fixture's time is divided by 60 to meet the model's minutes, so 5400 matches 90. The
    // remainder is lost, and 5459 matches 90 as well.
    const bool levelsMatch = p->swDimFromHwDim(p->m_EEgenOutput) == r.model->m_generatorModeLevel
                             && p->m_EEgenTime / 60 == r.model->m_generatorModeTime;
    // A fixture that does not use generator levels must also have its time at 0 to count as
    // matching.
    return levelsMatch && (p->usesGeneratorLevels() || p->m_EEgenTime == 0);
}

// Gives the text of one cell. data() works out r.state for columns 10 to 13 and leaves it 0 for
// the other texts, so a case that starts to use the state needs its column added to needsState.
// Column 0 has an icon and no text.
QVariant display(const Row& r, int column)
{
    const PMU* p = r.pmu;
    const QString na = PMUContainerModel::s_PmuNotAvailableStr;
    switch (column) {
    case 1: return p->m_mapName;
    case 2: {
        const QString sn = p->getEESNStr();
        // Eight zeros mean that there is no serial number; keyOf() makes the same distinction by
        // testing the number for 0.
        return sn == QLatin1String("00000000") ? na : sn;
    }
    case 3: return r.zone->m_name;
    case 4: return p->m_networkId;
    case 5: return r.zone->m_networkId;
    case 6: return QStringLiteral("%1").arg(r.rule->m_activeLevel);
    case 7: return QStringLiteral("%1").arg(r.rule->m_inactiveLevel);
    case 8: return convertDelayToStr(r.rule->m_delay);
    case 9: return productText(r);
    case 10: return r.state == 0 ? na : p->getEEfwRevDateStr();
    case 11: return r.state == 0 ? na : p->getEEWirelessFWStr();
    case 12: return r.state == 0 ? na : p->getEEPowerFWStr();
    case 13: return r.state == 0 ? na : p->getEELightBarFWVersionStr();
    case 14: return QStringLiteral("%1").arg(p->x(), 0, 'g', 6);
    // Six significant digits, not six decimals: 1234.5678 is shown as 1234.57.
    case 15: return QStringLiteral("%1").arg(p->y(), 0, 'g', 6);
    case 16:
        // Support is tested before calibration, so an unsupported fixture reads N.A. and not N.C.
        // The Yes or No that follows is the map's setting; the fixture's own shows up in the
        // colour and the tool tip.
        if (!p->supportsDaylightHarvesting())
            return na;
        if (!p->ambientSensorCalibrated())
            return tr("N.C.");
        return p->m_mapDaylight ? tr("Yes") : tr("No");
    case 17: return p->isCoordinationMaster() ? tr("Yes") : tr("No");
    case 18:
        // Bit 0x80 of the flags marks battery backup. Without it the cell stays empty, and the
        // light level is not looked at.
        if (!(p->m_flags & 0x80))
            return QVariant();
        if (p->m_batteryBackupLightLevel == 0x6CCC)
            return tr("CE");
        if (p->m_batteryBackupLightLevel == 0x5A00)
            return tr("UL");
        return tr("Unk.");
    case 19: return p->getEEBatterySNStr();
    case 20: return p->getEEBatteryFWVersionStr();
    case 21: return rampText(p, p->m_EErampUpSpeed);
    case 22: return rampText(p, p->m_EErampDownSpeed);
    case 23:
        if (p->m_isenseThreshold == 0xFFFF || !gen3Threshold(p))
            return na;
        // A stands for ambient and F for freezing, as the tool tip of this column spells out.
        return p->m_isenseThreshold == 0 ? QStringLiteral("A") : QStringLiteral("F");
    case 24:
        if (!p->supportsGeneratorMode())
            return na;
        // The fixture decides whether the mode counts as on, but the level and time shown are the
        // model's.
        if (p->m_EEgenTime != 0 && p->usesGeneratorLevels())
            return tr("%1% for %2m").arg(r.model->m_generatorModeLevel).arg(r.model->m_generatorModeTime);
        return tr("Off");
    case 25: return p->isSensorOnly() ? tr("Yes") : tr("No");
    case 26: return p->isNonDimming() ? tr("Yes") : tr("No");
    case 27: return p->m_description;
    case 28: {
        Group* g = r.model->getGroupByID(p->m_groupId);
        // A fixture need not belong to a group that the model knows; the cell is then empty.
        return g ? g->m_name : QString();
    }
    default: return QVariant();
    }
}

// Colours a cell by whether the fixture's value agrees with the map. Columns left to the default
// get no colour from here, and the view uses its own.
QVariant foreground(const Row& r, int column)
{
    const PMU* p = r.pmu;
    // In state 0 the comparisons are skipped, so stored values cannot mark the row as a mismatch.
    if (r.state == 0)
        return r.good;
    const auto pick = [&](bool mismatch) { return mismatch ? r.bad : r.good; };
    switch (column) {
    case 1: return pick(p->m_EEname != p->m_mapName);
    case 4:
    case 5: return pick(p->m_networkId != r.zone->m_networkId);
    // The fixture's stored level is converted by swDimFromHwDim() before it is compared with the
    // rule's.
    case 6: return pick(p->swDimFromHwDim(p->m_EEactive) != r.rule->m_activeLevel);
    case 7: return pick(p->swDimFromHwDim(p->m_EEinactive) != r.rule->m_inactiveLevel);
    case 8: return pick(r.comparedDelay != r.rule->m_delay);
    case 13: return pick(p->getEELightBarFWVersionStr().contains(tr("Error")));
    case 16: return pick(p->supportsDaylightHarvesting() && dhDiffers(p));
    // The zone's speed is scaled to the register's unit: a speed of 3 needs a register value of
    // 384. Fixtures without ramp support do not count as mismatched.
    case 21: return pick(p->supportsDimRamp() && p->m_EErampUpSpeed != 128 * r.zone->m_rampUpSpeed);
    case 22: return pick(p->supportsDimRamp() && p->m_EErampDownSpeed != 128 * r.zone->m_rampDownSpeed);
    case 23: {
        if (!gen3Threshold(p))
            return r.good;
        const int t = r.zone->temperature();
        const int ist = p->m_isenseThreshold;
        // Three pairs agree: threshold 0xFFFF with temperature 0xFFFF, threshold 0 with
        // temperature 2, and another threshold with temperature 1. A threshold of 0 in a zone of
        // temperature 1 is marked as a mismatch.
        return pick((ist == 0xFFFF && t != 0xFFFF) || (ist == 0 && t != 2) || (ist != 0 && ist != 0xFFFF && t != 1));
    }
    case 24: {
        if (!p->supportsGeneratorMode())
            return r.good;
        if (p->usesGeneratorLevels())
            return pick(p->swDimFromHwDim(p->m_EEgenOutput) != r.model->m_generatorModeLevel
                        || p->m_EEgenTime / 60 != r.model->m_generatorModeTime);
        // A fixture that supports the mode but uses no generator levels is expected to be off, so
        // a time other than 0 is the mismatch.
        return pick(p->m_EEgenTime != 0);
    }
    case 2: case 3: case 9: case 10: case 11: case 12: case 14: case 15: case 17: return r.good;
    default: return QVariant();
    }
}

// The checks run from the strongest statement to the weakest: no support, then a mismatch, then
// the default speed, then the plain description. Once the mismatch check has passed, a register of
// 0 means that the zone's speed is 0 too. The last text arrives untranslated and is translated
// here.
QString rampTip(const PMU* p, quint32 reg, quint32 zoneSpeed, const char* normal)
{
    if (!p->supportsDimRamp())
        return tr("This fixture does not support ramp speed");
    if (reg != 128 * zoneSpeed)
        return tr("Fixture: %1\nMap: %2").arg(reg / 128).arg(zoneSpeed);
    if (reg == 0)
        return tr("This fixture is set to use the default ramp speed");
    return tr(normal);
}

// Builds the tool tip of one cell. Where the fixture and the map agree, many columns return an
// empty text, so that the tip appears when there is a difference to explain.
QString toolTip(const Row& r, int column)
{
    const PMU* p = r.pmu;
    switch (column) {
    case 0: {
        // The range check keeps an icon number without a text of its own from reading past
        // s_stateTips.
        QString tip = r.icon >= 0 && r.icon <= 6 ? tr(s_stateTips[r.icon]) : QString();
        if (p->usesFixtureCharacterization()) {
            // A characterization that the model cannot find adds nothing to the tip. One that is
            // found may add up to two lines, for the minimum dim level and for the curve.
            if (FixtureCharacterization* fc =
                    r.model->getFixtureCharacterizationByUUID(p->m_fixtureCharacterizationUuid)) {
                if (fc->m_mindim != p->m_EEDaliMinDim)
                    tip += tr("\nFixture Characterization mindim differs from fixture's value (%1, %2)")
                               .arg(fc->m_mindim)
                               .arg(p->m_EEDaliMinDim);
                QList<int> curve;
                p->getEEDaliDimCurve(curve);
                if (fc->m_curve != curve)
                    tip += tr("\nFixture Characterization curve differs from fixture's curve");
            }
        }
        return tip;
    }
    case 1:
        if (p->m_EEname == p->m_mapName)
            return {};
        // An empty name on the fixture is shown as N.A., so that the line does not end after its
        // label.
        return tr("Fixture: ") + (p->m_EEname.isEmpty() ? PMUContainerModel::s_PmuNotAvailableStr : p->m_EEname)
               + QLatin1Char('\n') + tr("Map: ") + p->m_mapName;
    case 3:
        // The zone cell reports a difference between the networks, not between zone names. Its
        // test is that of the two network columns; the second line is labelled Map instead of
        // Zone.
        if (p->m_networkId == r.zone->m_networkId)
            return {};
        return tr("Fixture: ") + p->m_networkId + QLatin1Char('\n') + tr("Map: ") + r.zone->m_networkId;
    case 4:
    case 5:
        if (p->m_networkId == r.zone->m_networkId)
            return {};
        return tr("Fixture: ") + p->m_networkId + QLatin1Char('\n') + tr("Zone: ") + r.zone->m_networkId;
    case 6:
        if (p->swDimFromHwDim(p->m_EEactive) == r.rule->m_activeLevel)
            return {};
        return tr("Fixture: %1\nMap: %2").arg(r.activeText).arg(r.rule->m_activeLevel);
    case 7:
        if (p->swDimFromHwDim(p->m_EEinactive) == r.rule->m_inactiveLevel)
            return {};
        return tr("Fixture: %1\nMap: %2").arg(r.inactiveText).arg(r.rule->m_inactiveLevel);
    case 8:
        if (r.deviceDelay == r.rule->m_delay)
            return {};
        return tr("Fixture: %1\nMap: %2").arg(r.deviceDelayText, convertDelayToStr(r.rule->m_delay));
    case 9: {
        if (!p->m_isKXA)
            return QStringLiteral("%1").arg(hexLower(p->m_EEprodCode, 8));
        QString tip = tr("ProdCode: %1\n").arg(hexLower(p->m_EEprodCode, 8)) + tr("Children: %1").arg(p->m_daliChildCount);
        // Children are numbered from 1 in the text and from 0 in the calls. Their product codes
        // take 12 digits, the serial numbers 8.
        for (int i = 0; i < p->m_daliChildCount; ++i)
            tip += tr("\n  %1: PC:0x%2 / SN:0x%3")
                       .arg(i + 1)
                       .arg(hexLower(p->getDaliChildProdCode(i), 12), hexLower(p->getDaliChildSerialNumber(i), 8));
        return tip;
    }
    case 13:
        // A count of 0 means that the number of light bars is not known.
        return p->m_numLightBars == 0 ? tr("Light bars: unknown") : tr("Light bars: %1").arg(p->m_numLightBars);
    case 16: {
        if (!p->supportsDaylightHarvesting())
            return tr("N/A - Daylight harvesting is not supported by this fixture");
        if (!p->ambientSensorCalibrated())
            return tr("N.C. - This fixture has not been calibrated for daylight harvesting");
        const bool dev = p->getEEDaylightHarvestingEnabled();
        QString tip;
        // Map and fixture must agree for one of the two plain sentences; otherwise both settings
        // are given as 1 or 0. The lines after that are added independently of each other, so one
        // tip can list several differences.
        if (p->m_mapDaylight && dev)
            tip = tr("Yes - Daylight harvesting is active for this fixture");
        else if (!p->m_mapDaylight && !dev)
            tip = tr("No - Daylight harvesting is not active for this fixture");
        else
            tip = tr("Fixture daylight harvesting: %1\nMap daylight harvesting: %2").arg(dev ? 1 : 0).arg(p->m_mapDaylight ? 1 : 0);
        if (p->m_mapAmbActLev != p->m_EEAmbActLev)
            tip += tr("\nFixture active target is not the same as the Map active target");
        if (p->m_mapAmbInactLev != p->m_EEAmbInactLev)
            tip += tr("\nFixture inactive target is not the same as the Map inactive target");
        if (p->m_mapAmbOnHyst != p->m_EEAmbOnHyst)
            tip += tr("\nFixture on hysteresis is not the same as the Map on hysteresis");
        if (p->m_mapAmbEnvGain != p->m_EEAmbientEnvironmentGain)
            tip += tr("\nFixture environment gain is not the same as the Map environment gain");
        // The hysteresis values are reduced to enabled or disabled first. Map 10 and fixture 20
        // both count as enabled and add no line.
        const bool devOff = dimToOff(p->m_EEAmbOffHyst), mapOff = dimToOff(p->m_mapAmbOffHyst);
        if (devOff != mapOff)
            tip += tr("\nFixture dim to off: %1\nMap dim to off: %2")
                       .arg(devOff ? tr("Enabled") : tr("Disabled"), mapOff ? tr("Enabled") : tr("Disabled"));
        return tip;
    }
    case 17:
        return p->isCoordinationMaster() ? tr("Yes - This fixture is a Coordination Master")
                                         : tr("No - This fixture is not a Coordination Master");
    case 18:
        if (!(p->m_flags & 0x80))
            return tr("This fixture does not have battery backup");
        if (p->m_batteryBackupLightLevel == 0x6CCC)
            return tr("Fixture has battery backup; the emergency light level is set to the CE standard");
        if (p->m_batteryBackupLightLevel == 0x5A00)
            return tr("Fixture has battery backup; the emergency light level is set to the UL standard");
        // The unknown level is printed as at least four hexadecimal digits, without a prefix.
        return tr("Fixture has battery backup; the emergency light level is set to an unknown level: %1")
            .arg(p->m_batteryBackupLightLevel, 4, 16, QLatin1Char('0'));
    case 21:
        return rampTip(p, p->m_EErampUpSpeed, r.zone->m_rampUpSpeed,
                       QT_TR_NOOP("Ramp Up Speed (seconds from off to 100% brightness)"));
    case 22:
        return rampTip(p, p->m_EErampDownSpeed, r.zone->m_rampDownSpeed,
                       QT_TR_NOOP("Ramp Down Speed (seconds from 100% brightness to off)"));
    case 23:
        // The same condition as in display(), so a cell that reads N.A. has no tip.
        if (p->m_isenseThreshold == 0xFFFF || !gen3Threshold(p))
            return {};
        if (p->m_isenseThreshold == 0)
            return tr("Programmed for a zone with Ambient temperatures (IST: 0)");
        return tr("Programmed for a zone with Freezing temperatures (IST: %1)")
            .arg(p->m_isenseThreshold, 4, 16, QLatin1Char('0'));
    case 24: {
        if (!p->supportsGeneratorMode())
            return tr("Generator mode is not supported for this fixture");
        if (generatorMatches(r))
            return {};
        QString tip;
        // 0 and 0xFFFF are special times and must be caught before the division, or 0xFFFF would
        // be shown as 1092 minutes.
        if (p->m_EEgenTime == 0)
            tip = tr("Fixture: Off\n");
        else if (p->m_EEgenTime == 0xFFFF)
            tip = tr("Fixture: Unknown\n");
        else
            tip = tr("Fixture: %1% for %2m\n").arg(p->swDimFromHwDim(p->m_EEgenOutput)).arg(p->m_EEgenTime / 60);
        if (r.model->m_generatorModeTime == 0xFFFF)
            tip += tr("Map: Unknown");
        else if (!p->usesGeneratorLevels() || r.model->m_generatorModeTime == 0)
            tip += tr("Map: Off");
        else
            tip += tr("Map: %1% for %2m").arg(r.model->m_generatorModeLevel).arg(r.model->m_generatorModeTime);
        return tip;
    }
    default: return {};
    }
}


}  // namespace

// Shared by the tables and filled by the first one constructed, so it is empty until then. Its
// text keeps the language that was active at that moment.
QString PMUContainerModel::s_PmuNotAvailableStr;

PMUContainerModel::PMUContainerModel(QObject* parent) : CanvasTableModel(RVContainerModel::PMUs, parent, s_headers)
{
    if (s_PmuNotAvailableStr.isEmpty())
        s_PmuNotAvailableStr = tr("N.A.");
}

int PMUContainerModel::columnCount(const QModelIndex&) const
{
    // Must equal the number of entries in s_headers and s_tips, and the bound in headerData().
    return 29;
}

QVariant PMUContainerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::ToolTipRole) {
        // The range is tested before s_tips is indexed. Section 0 holds the icons and has no tip.
        if (section <= 0 || section >= 29 || !s_tips[section])
            return QVariant();
        return tr(s_tips[section]);
    }
    return CanvasTableModel::headerData(section, orientation, role);
}

QVariant PMUContainerModel::data(const QModelIndex& index, int role) const
{
    static const char* const fn = "QVariant PMUContainerModel::data(const QModelIndex&, int) const";
    if (!m_rvModel || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    PMU* p = m_rvModel->m_pmus.at(index.row());
    Row r{};
    r.pmu = p;
    r.model = m_rvModel;
    r.zone = m_rvModel->getRVZonebyID(p->m_zoneId);
    // Without a zone the row answers nothing, not even its uuid. rowsOfUuids() and keyOf() follow
    // the same rule and must change together with this one.
    if (!r.zone) {
        KXDebug(800, fn) << "Couldn't find zone_id" << p->m_zoneId;
        return QVariant();
    }
    r.rule = m_rvModel->getRVRulebyUUID(r.zone->m_ruleUuid);
    if (!r.rule) {
        KXDebug(800, fn) << "Couldn't find rule w uuid" << r.zone->m_ruleUuid.toString();
        return QVariant();
    }
    const int column = index.column();
    // These roles are answered before the communication state is asked for, which saves that work
    // on requests that do not need it.
    switch (role) {
    case Qt::FontRole: return cellFont();
    // The identity is given as text, which is why slotXYPositionChanged() compares strings.
    case Qt::UserRole: return p->m_uuid.toString();
    // The two roles after UserRole carry the icon number and the rule's delay. SortAs::Role1 and
    // SortAs::Role2 in keyOf() return the same values.
    case Qt::UserRole + 1: return p->getIcon(m_rvModel);
    case Qt::UserRole + 2: return r.rule->m_delay;
    default: break;
    }
    // A KXA fixture on network Z01 is treated as a child of another: its product reads KXA Child,
    // its icon is number 0 and its coloured cells are gray.
    r.kxaChild = p->m_isKXA && p->m_networkId == QLatin1String("Z01");
    // The state is worked out only for the cells that show it.
    const bool needsState = role != Qt::DisplayRole || (column >= 10 && column <= 13);
    r.state = needsState ? p->getCommState(m_rvModel) : 0;
    // The icon number matters to the icon itself and to the tip of column 0, so the other roles do
    // not ask for it.
    r.icon = role == Qt::DecorationRole || role == Qt::ToolTipRole ? p->getIcon(m_rvModel) : 0;
    // Both colours are gray for a child, so a mismatch does not stand out in its row.
    r.bad = r.kxaChild ? QColor(Qt::gray) : QColor(Qt::red);
    r.good = r.kxaChild ? QColor(Qt::gray) : QColor(Qt::black);
    switch (role) {
    case Qt::DecorationRole:
        return column == 0 ? QVariant(statusIcon(r.kxaChild ? 0 : r.icon)) : QVariant();
    case Qt::DisplayRole: return display(r, column);
    case Qt::ForegroundRole: return foreground(r, column);
    case Qt::ToolTipRole: break;
    default: return QVariant();
    }
    // A minimum dim of 0xFFFFFFFF marks levels that were not read. Both level texts then stay N.A.
    // instead of showing a converted number.
    const bool read = p->m_EEminDim != 0xFFFFFFFF;
    r.activeText = r.state != 0 && read ? QStringLiteral("%1").arg(p->swDimFromHwDim(p->m_EEactive)) : s_PmuNotAvailableStr;
    // Unlike the active level, a stored inactive level of 0 is also shown as N.A.
    r.inactiveText = r.state != 0 && read && p->m_EEinactive != 0
                         ? QStringLiteral("%1").arg(p->swDimFromHwDim(p->m_EEinactive))
                         : s_PmuNotAvailableStr;
    // The fixture's delay is the sum of two fields: a minimum of 30 and a stored 90 make 120.
    r.deviceDelay = p->m_minDelay + p->m_EEdelay;
    r.deviceDelayText = r.state != 0 ? convertDelayToStr(r.deviceDelay) : s_PmuNotAvailableStr;
    r.comparedDelay = (r.deviceDelay == 31 && r.rule->m_delay == 30) ? 30 : r.deviceDelay;
    return toolTip(r, column);
}
// Collects the rows of the given uuids without going through data() for each row. The old content
// of rows is dropped first, so it is empty when there is no model.
bool PMUContainerModel::rowsOfUuids(const QList<QUuid>& uuids, QList<int>& rows) const
{
    rows.clear();
    if (!m_rvModel)
        return true;
    const QList<PMU*>& pmus = m_rvModel->m_pmus;
    // A row without its zone or rule shows no identity, as in data().
    const auto shown = [&](int row) {
        RVZone* zone = m_rvModel->getRVZonebyID(pmus.at(row)->m_zoneId);
        return zone && m_rvModel->getRVRulebyUUID(zone->m_ruleUuid);
    };
    // One uuid in a lookup scope: its rows as the model found them.
    QList<int> rowsOfOne;
    // The model's own lookup serves a single uuid. When it returns false, the scan below does the
    // work, so both ways must apply the shown() test.
    if (uuids.size() == 1 && m_rvModel->pmuRowsOfUuid(uuids.first(), rowsOfOne)) {
        for (const int row : std::as_const(rowsOfOne)) {
            if (shown(row))
                rows.append(row);
        }
        return true;
    }
    // A set keeps the scan to one pass over the fixtures, however many uuids are wanted. The rows
    // come out in ascending order, and a uuid given twice adds its row once.
    const UuidSet wanted(uuids);
    for (qsizetype row = 0; row < pmus.size(); ++row) {
        if (wanted.contains(pmus.at(row)->m_uuid) && shown(int(row)))
            rows.append(int(row));
    }
    return true;
}

// Finds the key of a single cell. Zone and rule are looked up here on each call; the key itself
// comes from keyOf(), as it does for KeyReader, so that both give the same order.
bool PMUContainerModel::sortKey(int row, int column, SortAs as, SortKey& key) const
{
    if (!m_rvModel || row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) {
        key = SortKey();
        return false;
    }
    const PMU* p = m_rvModel->m_pmus.at(row);
    const RVZone* zone = m_rvModel->getRVZonebyID(p->m_zoneId);
    const RVRule* rule = zone ? m_rvModel->getRVRulebyUUID(zone->m_ruleUuid) : nullptr;
    FieldKey field;
    const bool read = keyOf(p, zone, rule, column, as, field);
    // A FieldKey points at a string inside a record, while a SortKey holds its own, so the text is
    // taken over here.
    key.text = field.text ? *field.text : QString();
    key.number = field.number;
    key.rank = field.rank;
    // False means that this column and kind of key cannot be read from the record.
    return read;
}

// The keys of one column read from the records. The zone and rule of each
// zone number are found on the model's thread when it is made; a read asks
// the model nothing more.
class PMUContainerModel::KeyReader : public CanvasTableModel::SortKeyReader
{
public:
    // Keeps references to the table and to the model's fixture list, so the reader must not
    // outlive either. It needs a table with a model, which both places that create one check
    // first.
    KeyReader(const PMUContainerModel& table, int column, SortAs as)
        : m_table(table), m_pmus(table.m_rvModel->m_pmus), m_column(column), m_as(as)
    {
        // Each zone number in use, with the zone and rule the model finds for it.
        RVModel* model = table.m_rvModel;
        for (const RVZone* zone : std::as_const(model->m_zones))
            m_zones.push_back({zone->m_zoneId, nullptr, nullptr});
        // Sorting by number is what allows the binary search in read(); removing duplicates leaves
        // one entry for each zone number.
        std::sort(m_zones.begin(), m_zones.end(), [](const ZoneOf& a, const ZoneOf& b) { return a.id < b.id; });
        m_zones.erase(std::unique(m_zones.begin(), m_zones.end(),
                                  [](const ZoneOf& a, const ZoneOf& b) { return a.id == b.id; }),
                      m_zones.end());
        for (ZoneOf& z : m_zones) {
            // The zone is asked for by number rather than taken from the list. If two zones shared
            // a number, the keys would still follow the one that data() finds.
            z.zone = model->getRVZonebyID(z.id);
            z.rule = z.zone ? model->getRVRulebyUUID(z.zone->m_ruleUuid) : nullptr;
        }
    }

    // Fills keys[0] up to keys[to - from - 1] for the rows from 'from' up to but not including
    // 'to'. The caller provides that much room.
    void read(int from, int to, FieldKey* keys) const override
    {
        // Limited to the present length of the list, since the caller's range may reach past it.
        const int end = std::min(to, int(m_pmus.size()));
        const int column = m_column;
        const SortAs as = m_as;
        // The fixtures of a zone mostly follow each other: their zone is
        // looked up once for each run of them.
        const ZoneOf* zone = nullptr;
        bool found = false;
        quint16 zoneId = 0;
        // The records lie apart in memory: the next ones are fetched ahead, the
        // zone's number and what the column reads of the record, when known.
        const bool serial = as == SortAs::Hex && column == 2;
        const bool place = as == SortAs::Decimal && (column == 14 || column == 15);
        const bool name = as == SortAs::Text && column == 1;
        const bool known = serial || place || name;
        for (int row = from; row < end; ++row) {
            const PMU* p = m_pmus.at(row);
            // Looks 16 rows ahead, and just within the range, because at() must not be given a row
            // past the end.
            if (row + 16 < end) {
                const PMU* ahead = m_pmus.at(row + 16);
                __builtin_prefetch(&ahead->m_zoneId);
                if (serial || !known)
                    __builtin_prefetch(&ahead->m_EEsn);
                if (name)
                    __builtin_prefetch(&ahead->m_mapName);
                if (place || !known) {
                    // The cast to MapPlacement finds where that base lies inside the fixture. The
                    // loop then fetches it in steps of 64 bytes.
                    const auto* placement = reinterpret_cast<const char*>(static_cast<const MapPlacement*>(ahead));
                    for (size_t at = 0; at < sizeof(MapPlacement); at += 64)
                        __builtin_prefetch(placement + at);
                }
            }
            // Rows of zones 5, 5, 5 and 7 cost two searches. found is needed for the first row:
            // zoneId starts at 0, which could also be a real zone number.
            if (!found || p->m_zoneId != zoneId) {
                zoneId = p->m_zoneId;
                const auto it = std::lower_bound(m_zones.begin(), m_zones.end(), zoneId,
                                                 [](const ZoneOf& z, quint16 id) { return z.id < id; });
                // lower_bound() may stop at the next higher number, so the number is checked
                // again. An unknown zone stays null and ends in the empty key.
                zone = it != m_zones.end() && it->id == zoneId ? &*it : nullptr;
                found = true;
            }
            // keys starts at 'from': with a range from 100, row 103 goes to keys[3].
            FieldKey& key = keys[row - from];
            key.read = m_table.keyOf(p, zone ? zone->zone : nullptr, zone ? zone->rule : nullptr, column, as, key);
        }
        // Rows the list no longer has: their cells are read.
        for (int row = std::max(from, end); row < to; ++row)
            keys[row - from] = FieldKey();
    }

private:
    struct ZoneOf
    {
        quint16 id;
        const RVZone* zone;
        const RVRule* rule;
    };
    const PMUContainerModel& m_table;
    const QList<PMU*>& m_pmus;
    const int m_column;
    const SortAs m_as;
    std::vector<ZoneOf> m_zones;
};

// Reads the keys of a whole column at once. The vector is resized to one key for each row, and a
// column out of range leaves default keys in it.
void PMUContainerModel::sortKeys(int column, SortAs as, std::vector<FieldKey>& keys) const
{
    const int rows = rowCount();
    keys.resize(size_t(rows));
    if (!m_rvModel || column < 0 || column >= columnCount()) {
        std::fill(keys.begin(), keys.end(), FieldKey());
        return;
    }
    KeyReader(*this, column, as).read(0, rows, keys.data());
}

// Returns null where no reader can serve the column, so the caller must be ready to read the keys
// another way.
std::unique_ptr<CanvasTableModel::SortKeyReader> PMUContainerModel::sortKeyReader(int column, SortAs as) const
{
    // A fixture's icon asks the model for its state.
    if (!m_rvModel || column < 0 || column >= columnCount() || as == SortAs::Role1)
        return nullptr;
    return std::make_unique<KeyReader>(*this, column, as);
}

// Reads one sort key from the record, given its zone and rule. It returns false when the column
// has no direct key of the kind asked for. The result must follow the text that display() gives
// for the same cell; change the two together.
bool PMUContainerModel::keyOf(const PMU* p, const RVZone* zone, const RVRule* rule, int column, SortAs as,
                              FieldKey& key) const
{
    // The key is reset first, since callers may pass one that was used before, and a return of
    // false must not leave an old value behind.
    key.text = nullptr;
    key.number = 0;
    key.rank = 0;
    // A row without its zone or rule has empty cells: the empty key.
    if (!rule)
        return true;
    switch (as) {
    case SortAs::Role1:
        key.rank = p->getIcon(m_rvModel);
        return true;
    case SortAs::Role2:
        key.rank = QVariant(rule->m_delay).toInt();
        return true;
    case SortAs::Decimal:
        switch (column) {
        case 6: key.number = rule->m_activeLevel; return true;
        case 7: key.number = rule->m_inactiveLevel; return true;
        // The result of decimalOfNum() is passed on, so a position that it cannot turn into a key
        // counts as not read.
        case 14: return decimalOfNum(p->x(), key.number);
        case 15: return decimalOfNum(p->y(), key.number);
        default: return false;
        }
    case SortAs::Hex:
        if (column != 2)
            return false;
        if (p->m_EEsn != 0) {
            key.number = p->m_EEsn;
            return true;
        }
        // The cell shows "N.A." for no serial number.
        key.number = s_PmuNotAvailableStr.toULongLong(nullptr, 16);
        // A text that is not a hexadecimal number converts to 0, and N.A. is such a text.
        return true;
    case SortAs::Text:
        switch (column) {
        // The keys point into the records instead of copying, so they hold while those records
        // live and their strings are left unchanged.
        case 1: key.text = &p->m_mapName; return true;
        // zone can be used without a test: the callers look up a rule through its zone, so a rule
        // implies a zone.
        case 3: key.text = &zone->m_name; return true;
        case 4: key.text = &p->m_networkId; return true;
        case 5: key.text = &zone->m_networkId; return true;
        case 27: key.text = &p->m_description; return true;
        default: return false;
        }
    }
    return false;
}

void PMUContainerModel::addedPMU(PMU* record)
{
    if (record)
        connect(record, &PMU::signalXYPositionChanged, this, &PMUContainerModel::slotXYPositionChanged);
}

void PMUContainerModel::recordAdded(QObject* record)
{
    // A record of another class casts to null, which addedPMU() ignores.
    addedPMU(qobject_cast<PMU*>(record));
}

void PMUContainerModel::slotXYPositionChanged(QUuid id)
{
    // During a drag this would run for each step of the move. The release handler makes up for the
    // skipped announcements.
    if (m_fixtureMoving)
        return;
    announceRowOf([&](const QVariant& ident) { return ident.toString() == id.toString(); });
    emit signalPMUDataChanged(true);
}

void PMUContainerModel::slotMousePressInFixtureMovingMode()
{
    m_fixtureMoving = true;
}

void PMUContainerModel::slotMouseReleaseInFixtureMovingMode()
{
    if (m_fixtureMoving) {
        // One signal stands for the whole drag. The flag is still set while it is sent, so
        // position changes made by its receivers are skipped as well.
        emit signalPMUDataChanged(true);
        m_fixtureMoving = false;
    }
    // Refreshes the whole table, as the skipped moves left no record of their rows; the empty role
    // list means all roles. An empty table has no corner cells to name, hence the test.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}
