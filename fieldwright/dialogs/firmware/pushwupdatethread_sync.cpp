// The sync branch of the per-fixture step: what to write, the writes, the
// support repairs, clock, watchdog, description and the network move.

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include "dialoganswer.h"
#include "embergateway.h"
#include "fixturecharacterization.h"
#include "pushwizardglobals.h"
#include "pushwupdatethread.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvrule.h"
#include "rvzone.h"

namespace {

constexpr const char* s_fn = "void PushWUpdateThread::updatePMU()";

// Packs the three numbers one byte each above 24 zero bits, so a plain integer comparison orders
// versions as long as minor and build stay below 256. version(1, 2, 6) is 0x010206000000, and any
// firmware value of that build, whatever its low 24 bits, passes a >= test against it.
constexpr quint64 version(quint64 major, quint64 minor, quint64 build)
{
    return (major << 40) | (minor << 32) | (build << 24);
}

// Pads with zeros up to the given number of digits and adds no prefix; a longer value is not cut.
// hexLower(0x1F, 4) gives 001f.
QString hexLower(quint64 v, int digits)
{
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0'));
}

QString hexUpper(quint64 v, int digits)
{
    return hexLower(v, digits).toUpper();
}

// The sync parameters, numbered in their write order.
enum Param : int {
    // Stands for no held-back parameter; it lies below the range the write loop of step 4 runs
    // over.
    NoParam = 0,
    // The values must stay consecutive, since step 4 counts from Active to GenTime. A parameter
    // added here also needs its cases in applies, differs and write: their defaults say that it
    // applies, that it never differs and that writing it succeeded.
    Name = 1,
    Active,
    Inactive,
    Delay,
    RampUp,
    RampDown,
    Daylight,
    AmbActive,
    AmbInactive,
    AmbOffHyst,
    AmbOnHyst,
    AmbEnvGain,
    DimCurve,
    LightBarTemp,
    GenOutput,
    GenTime,
};

// The order in which the parameters are compared to find the trigger.
constexpr Param s_compareOrder[] = {Name,       Active,     Inactive,   Delay,    Daylight, AmbActive,
                                    AmbInactive, AmbOffHyst, AmbOnHyst, AmbEnvGain, RampUp,   RampDown,
                                    DimCurve,   LightBarTemp, GenOutput, GenTime};

}  // namespace

// Writes the settings on the network the fixture is on now, holding one back to the very end: the
// move when the zone's network differs, otherwise the trigger parameter. A difference found by
// comparison thus still stands in the record if the run ends early, and the fixture can be picked
// up again. The zone and rule of the step are used without a null test, so the caller must have
// them; only the characterization may be null. Failed comes with s.error set, Stopped without.
PushWUpdateThread::Outcome PushWUpdateThread::syncFixture(Step& s)
{
    PMU_Remote* pmu = s.pmu;
    RVZone* zone = s.zone;
    const RVRule* rule = s.rule;
    const quint64 firmware = pmu->m_EEfwRevDate;
    const auto fail = [&](const QString& text) {
        s.error = text;
        return Outcome::Failed;
    };
    // The counterpart of fail for write, which returns a bool: its callers return Failed and rely
    // on s.error being filled here.
    const auto bad = [&](const QString& text) {
        s.error = text;
        return false;
    };
    // Within write this is called only after the device has accepted the value, so the record
    // follows what the fixture holds and not what the map wants.
    const auto store = [this](auto& field, auto value) { changeRecord([&] { field = value; }); };
    // Gates the six parameters from Daylight to AmbEnvGain together; a unit that supports the
    // feature but has older firmware gets none of them.
    const bool daylight = pmu->supportsDaylightHarvesting() && firmware >= version(1, 2, 6);
    const bool kxe2 = pmu->m_isPic5DC00001;

    // Whether this unit has the parameter at all. Both the trigger search and the write loop ask
    // it, so a parameter the unit lacks is neither held back nor written. Name, the two levels and
    // the delay fall to the default and apply to every unit.
    const auto applies = [&](int p) {
        switch (p) {
        case RampUp:
        case RampDown:
            return pmu->supportsDimRamp();
        case Daylight:
        case AmbActive:
        case AmbInactive:
        case AmbOffHyst:
        case AmbOnHyst:
        case AmbEnvGain:
            return daylight;
        case DimCurve:
            return pmu->usesFixtureCharacterization();
        case LightBarTemp:
            return pmu->m_isGen3 && !kxe2;
        case GenOutput:
        case GenTime:
            return pmu->supportsGeneratorMode();
        default:
            return true;
        }
    };
    // Compares the device values held in the copy with what the map's side asks for. It serves
    // only to choose the trigger: the write loop sends every applicable parameter, whether it
    // differs or not.
    const auto differs = [&](int p) {
        switch (p) {
        case Name:
            return pmu->m_EEname != pmu->m_mapName;
        case Active:
            // Compared after conversion to the rule's scale, so hardware values that convert to
            // the same level count as equal.
            return pmu->swDimFromHwDim(pmu->m_EEactive) != rule->m_activeLevel;
        case Inactive:
            return pmu->swDimFromHwDim(pmu->m_EEinactive) != rule->m_inactiveLevel;
        case Delay:
            // The device holds the rule delay less its own minimum, 0 when the rule's is lower.
            return pmu->m_EEdelay != pmu->deviceDelayFor(rule->m_delay);
        case Daylight:
            return pmu->getEEDaylightHarvestingEnabled() != pmu->m_mapDaylight;
        case AmbActive:
            return pmu->m_EEAmbActLev != pmu->m_mapAmbActLev;
        case AmbInactive:
            return pmu->m_EEAmbInactLev != pmu->m_mapAmbInactLev;
        case AmbOffHyst:
            return pmu->m_EEAmbOffHyst != pmu->m_mapAmbOffHyst;
        case AmbOnHyst:
            return pmu->m_EEAmbOnHyst != pmu->m_mapAmbOnHyst;
        case AmbEnvGain:
            return pmu->m_EEAmbientEnvironmentGain != pmu->m_mapAmbEnvGain;
        case RampUp:
            // The device holds 128 times the zone's speed: a zone speed of 3 is 384 in the
            // register. The write below uses the same factor, and the two must stay in step or the
            // parameter would differ after every sync.
            return pmu->m_EErampUpSpeed != zone->m_rampUpSpeed * 128;
        case RampDown:
            return pmu->m_EErampDownSpeed != zone->m_rampDownSpeed * 128;
        case DimCurve:
            // Without a characterization there is no difference to report, so a missing curve is
            // never the trigger; the write loop still reaches DimCurve and fails the fixture
            // there.
            return s.characterization && QList<int>(s.characterization->m_curve) != s.deviceCurve;
        case LightBarTemp: {
            const qint32 d = pmu->m_isenseThreshold;
            const int z = zone->temperature();
            // Three pairings count as equal: device 0xFFFF with zone 0xFFFF, device 0 with zone 2,
            // and any other device value with zone 1. So a device value of 0 against a zone value
            // of 1 differs by the second clause, while 0x1234 against 1 matches none of them.
            return (d == 0xFFFF && z != 0xFFFF) || (d == 0 && z != 2) || (z != 1 && d != 0 && d != 0xFFFF);
        }
        case GenOutput:
            return pmu->swDimFromHwDim(pmu->m_EEgenOutput) != m_generatorModeLevel;
        case GenTime:
            // As the fixture's state against the map counts it.
            if (pmu->m_EEgenTime == 0xFFFF)
                return true;
            // The device's time is 60 times the map's, and the division drops the remainder: 1800
            // and 1830 both match a map time of 30. The test for 0xFFFF has to come first, because
            // 65535 / 60 is 1092 and would pass as equal to a map time of 1092. A unit without
            // generator levels is expected to hold 0.
            return pmu->usesGeneratorLevels() ? pmu->m_EEgenTime / 60 != m_generatorModeTime
                                              : pmu->m_EEgenTime != 0;
        default:
            return false;
        }
    };

    // Writes one parameter; the name is read back in the first pass only.
    const auto write = [&](int p, bool firstPass) -> bool {
        KXResult r;
        switch (p) {
        case Name: {
            const QString name = pmu->m_mapName;
            QString back;
            // A write reported as successful still fails here if the unit returns a different
            // text. The read-back is attempted only once setText has succeeded.
            if (!pmu->setText(name).isSuccess() || (firstPass && (!pmu->getText(back).isSuccess() || back != name)))
                return bad(tr("Can't sync name register"));
            store(pmu->m_EEname, name);
            break;
        }
        case Active: {
            const quint16 v = quint16(pmu->hwDimFromSwDim(rule->m_activeLevel));
            if (!pmu->setRegister(0x08, v, false).isSuccess())
                return bad(tr("Can't sync override active level register"));
            store(pmu->m_EEactive, v);
            break;
        }
        case Inactive: {
            const quint16 v = quint16(pmu->hwDimFromSwDim(rule->m_inactiveLevel));
            if (!pmu->setRegister(0x09, v, false).isSuccess())
                return bad(tr("Can't sync override inactive level register"));
            store(pmu->m_EEinactive, v);
            break;
        }
        case Delay: {
            // With a minimum of 30 s, a rule delay of 300 s is written as 270 and one of 20 s as
            // 0. The low case is only logged and the sync goes on.
            if (rule->m_delay < pmu->m_minDelay)
                KXDebug(100, s_fn) << QStringLiteral("Rule delay %1 s is below the fixture's minimum delay %2 s; "
                                                     "delay register set to 0")
                                          .arg(rule->m_delay)
                                          .arg(pmu->m_minDelay);
            const quint16 v = pmu->deviceDelayFor(rule->m_delay);
            if (!pmu->setRegister(0x0B, v, false).isSuccess())
                return bad(tr("Can't sync override delay time register"));
            store(pmu->m_EEdelay, v);
            break;
        }
        case RampUp: {
            const quint32 v = zone->m_rampUpSpeed * 128;
            if (!pmu->setRegister(0x71, v, false).isSuccess())
                return bad(tr("Can't sync ramp up speed register"));
            store(pmu->m_EErampUpSpeed, v);
            break;
        }
        case RampDown: {
            const quint32 v = zone->m_rampDownSpeed * 128;
            if (!pmu->setRegister(0x72, v, false).isSuccess())
                return bad(tr("Can't sync ramp down speed register"));
            store(pmu->m_EErampDownSpeed, v);
            break;
        }
        case Daylight: {
            const QString v = pmu->m_mapDaylight ? QStringLiteral("05") : QStringLiteral("00");
            if (!pmu->setRegister(0x48, v).isSuccess())
                return bad(tr("Can't sync analog dimming mode register"));
            changeRecord([&] { pmu->setEEDaylightHarvestingEnabled(v == QLatin1String("05")); });
            break;
        }
        case AmbActive:
            if (!pmu->setRegister(0x5A, hexLower(pmu->m_mapAmbActLev, 6)).isSuccess())
                return bad(tr("Can't sync ambient active level register"));
            // Only the level goes to the register. The target level belonging to it is kept in the
            // record alone and is not compared by differs, so it has to be updated together with
            // the level or it would go stale.
            changeRecord([&] {
                pmu->m_EEAmbActLev = pmu->m_mapAmbActLev;
                pmu->m_EEDhActiveTargetLevel = pmu->m_mapDhActiveTargetLevel;
            });
            break;
        case AmbInactive:
            if (!pmu->setRegister(0x5B, hexLower(pmu->m_mapAmbInactLev, 6)).isSuccess())
                return bad(tr("Can't sync ambient inactive level register"));
            changeRecord([&] {
                pmu->m_EEAmbInactLev = pmu->m_mapAmbInactLev;
                pmu->m_EEDhInactiveTargetLevel = pmu->m_mapDhInactiveTargetLevel;
            });
            break;
        case AmbOffHyst:
            if (!pmu->setRegister(0x5D, hexLower(pmu->m_mapAmbOffHyst, 6)).isSuccess())
                return bad(tr("Can't sync ambient off hysteresis register"));
            store(pmu->m_EEAmbOffHyst, pmu->m_mapAmbOffHyst);
            break;
        case AmbOnHyst:
            if (!pmu->setRegister(0x5E, hexLower(pmu->m_mapAmbOnHyst, 6)).isSuccess())
                return bad(tr("Can't sync ambient on hysteresis register"));
            store(pmu->m_EEAmbOnHyst, pmu->m_mapAmbOnHyst);
            break;
        case AmbEnvGain:
            if (!pmu->setRegister(0x5C, hexLower(pmu->m_mapAmbEnvGain, 4)).isSuccess())
                return bad(tr("Can't sync ambient environment gain register"));
            store(pmu->m_EEAmbientEnvironmentGain, pmu->m_mapAmbEnvGain);
            break;
        case DimCurve: {
            if (!s.characterization)
                return bad(tr("Bug: no fixture characterization to draw from for curve"));
            QList<int> curve(s.characterization->m_curve.begin(), s.characterization->m_curve.end());
            // A unit whose children are all KXAFACA gets the curve through its DALI children, and
            // no record field is changed here; a KXAV unit takes it itself and the record follows.
            // For a unit that is neither, nothing is sent and the case still succeeds.
            if (pmu->allChildrenAreKXAFACA()) {
                if (!pmu->writeAllDaliChildrenCurve(curve, false))
                    return bad(tr("Can't sync DALI curve"));
            } else if (pmu->m_isKXAV) {
                if (!pmu->writeFixtureCharacterizationCurveForKXAV(curve).isSuccess())
                    return bad(tr("Can't sync fixture characterization curve for KXAV"));
                changeRecord([&] { pmu->setEEDaliDimCurve(curve); });
            }
            break;
        }
        case LightBarTemp:
            // The one parameter whose failure does not fail the fixture: it is logged, the page
            // gets the serial number, and the remaining parameters are still written.
            r = pmu->zoneTempToPhysicalFixture(zone, pmu);
            if (!r.isSuccess()) {
                printToLogRed(tr("Can't get write zone temp for light bar - continuing"), false);
                emit sigFoundBadLightBar(static_cast<unsigned long>(pmu->m_EEsn));
            }
            break;
        case GenOutput: {
            const quint32 v = quint32(pmu->hwDimFromSwDim(m_generatorModeLevel));
            if (!pmu->setRegister(0x90, hexLower(v, 4)).isSuccess())
                return bad(tr("Can't sync generator output level"));
            store(pmu->m_EEgenOutput, v);
            break;
        }
        case GenTime: {
            // The inverse of the comparison in differs: a map time of 30 becomes 1800, sent as
            // 0708. Map times up to 1092 fit the four digits.
            const quint32 v = pmu->usesGeneratorLevels() ? m_generatorModeTime * 60 : 0;
            if (!pmu->setRegister(0x91, hexLower(v, 4)).isSuccess())
                return bad(tr("Can't sync generator level time"));
            store(pmu->m_EEgenTime, v);
            break;
        }
        default:
            break;
        }
        return true;
    };

    // 1. The trigger: the parameter written after the network move.
    const bool moving = pmu->m_networkId != zone->m_networkId;
    // Stays NoParam for a fixture that moves. All its settings, the name included, are then
    // written in step 4 with the move as the last act, and step 8 has nothing to do.
    int trigger = NoParam;
    if (!moving) {
        if (g_forceSync) {
            // A forced sync needs no difference, so it takes a parameter that every unit has. The
            // name is then written only in step 8.
            trigger = Name;
        } else {
            // The first match wins and decides only what is held back. If Delay and RampUp both
            // differ, Delay waits for step 8 and RampUp is written in the loop.
            for (Param p : s_compareOrder) {
                if (applies(p) && differs(p)) {
                    trigger = p;
                    break;
                }
            }
            // A fixture that neither moves nor differs is reported as failed, not as done, even
            // when only networks are to be changed.
            if (trigger == NoParam)
                return fail(tr("Can't find any parameter requiring sync"));
        }
    }

    // 2. KXE2 voltage-sense repair.
    if (g_correctKXE2PowerRegisters && kxe2 && pmu->m_numLightBars > 0) {
        bool repaired = false;
        for (quint32 n = 0; n < pmu->m_numLightBars; ++n) {
            unsigned long value = 0;
            if (!pmu->getLightBarRegister(quint8(n), 0x8A, value).isSuccess())
                return fail(tr("Can't read KXE2LB_EST_VOLTAGE_SENSE_COEFFICIENT"));
            if (value == 0x2B32) {
                KXDebug(500, s_fn) << "KXE2LB_EST_VOLTAGE_SENSE_COEFFICIENT is valid" << n << value;
                continue;
            }
            KXDebug(500, s_fn) << "KXE2LB_EST_VOLTAGE_SENSE_COEFFICIENT needs repair:" << n << value;
            // The store code goes out only after the light bar has accepted the new coefficient.
            if (!pmu->setLightBarRegister(quint8(n), 0x8A, 0x2B32).isSuccess() ||
                !pmu->setLightBarRegister(quint8(n), 0xA2, PMU::s_lightBarStoreCode).isSuccess())
                return fail(tr("Can't setLightBarRegister KXE2LB_EST_VOLTAGE_SENSE_COEFFICIENT: %1 to %2")
                                .arg(n)
                                .arg(hexUpper(value, 8)));
            KXDebug(500, s_fn) << "KXE2LB_EST_VOLTAGE_SENSE_COEFFICIENT repaired to:" << n << 0x2B32;
            emit sigPrintToLogBlack(tr("* Repaired Voltage Sense Coefficient for KXE2 light bar %1").arg(n), false);
            repaired = true;
        }
        // One reboot serves all repaired light bars, and a fixture whose coefficients were all
        // valid is not rebooted. The pause comes before any further command to the unit.
        if (repaired) {
            if (!pmu->reboot().isSuccess())
                return fail(tr("Failed to reboot fixture. Please try again."));
            KXDebug(500, s_fn) << "Sleeping 3 seconds after !R";
            if (!sleepMs(3000))
                return Outcome::Stopped;
        }
    }

    // 3. KXE2 boosted minimum dim.
    if (g_boostKXE2MinDim && kxe2) {
        const quint32 boosted = s.boostedMinDim;
        if (!pmu->setRegister(0x2D, boosted, false).isSuccess())
            return fail(tr("Can't set boosted min dim to %1").arg(hexUpper(boosted, 8)));
        KXDebug(500, s_fn) << "KXE2 PMU_MINIMUM_DIMMING_VALUE boosted from" << QStringLiteral("0x%1").arg(hexUpper(pmu->m_EEminDim, 8))
                           << "to" << QStringLiteral("0x%1").arg(hexUpper(boosted, 8));
        // Stored after the log line above, which still needs the old value. Step 4 reads the
        // register again and replaces this with what the unit reports.
        store(pmu->m_EEminDim, quint64(boosted));
        emit sigPrintToLogBlack(tr("* Set boosted min dim for KXE2"), false);
    }

    // 4. The settings, written on the network the fixture is on now.
    if (!g_onlyChangeNetworks) {
        QDateTime clockValue = m_now();
        if (firmware < version(1, 0, 13) && clockValue.date().month() == 12) {
            // These units mishandle December: their clock is set one month back.
            const QDate d = clockValue.date();
            // November has 30 days, so 5 December becomes 5 November and 31 December becomes 30
            // November. Without the cap the date would be invalid.
            const QDate november(d.year(), 11, qMin(d.day(), 30));
            clockValue = QDateTime(november, clockValue.time(), clockValue.timeZone());
            // The clock is sent only with a reset, so the page is asked only then. It is shown the
            // same value that is written below; any answer but Ok fails the fixture before a
            // setting is written.
            if (g_resetLights) {
                const int answer = ask([&] { emit sigShowHappyHolidaysDialog(clockValue); }, {DialogAnswer::Ok});
                if (answer != DialogAnswer::Ok)
                    return fail(tr("Canceled"));
            }
        }
        // Seconds since the epoch, cut to 32 bits, as eight hex digits: 1700000000 is sent as
        // 6553F100.
        const QString clockText = hexUpper(quint64(clockValue.toSecsSinceEpoch()) & 0xFFFFFFFFu, 8);

        if (trigger != Name) {
            if (!write(Name, true))
                return Outcome::Failed;
            if (!advance(s))
                return Outcome::Stopped;
        }
        unsigned long minDim = 0;
        // Read from the unit even right after the boost of step 3, so the record holds the
        // register's actual content.
        if (!pmu->getRegister(0x2D, minDim).isSuccess())
            return fail(tr("Can't get minimum dimming register"));
        store(pmu->m_EEminDim, quint64(minDim));
        for (int p = Active; p <= GenTime; ++p) {
            // The trigger must be skipped here; writing it now would undo the point of holding it
            // back until everything else has been accepted.
            if (p == trigger || !applies(p))
                continue;
            if (!write(p, true))
                return Outcome::Failed;
            if (!advance(s))
                return Outcome::Stopped;
        }
        if (g_resetLights) {
            // The clock is set last, and only if both resets succeeded; a failure of any of the
            // three gives the same message.
            if (!pmu->resetUsage().isSuccess() || !pmu->resetLog().isSuccess() ||
                !pmu->setRegister(0x03, clockText).isSuccess())
                return fail(tr("Can't reset fixture"));
            if (!advance(s))
                return Outcome::Stopped;
        }
        if (g_modifySensorTestingMode && firmware >= version(2, 0, 19)) {
            const QString mode = g_enableSensorTestingMode ? QStringLiteral("01") : QStringLiteral("00");
            if (!pmu->setRegister(0x7D, mode).isSuccess())
                return fail(tr("Can't set sensor testing mode to %1").arg(mode));
            if (!advance(s))
                return Outcome::Stopped;
        }
    }

    // 5. Radio watchdog of a unit with a radio module, when both registers are unset.
    if (!pmu->isEmber() && firmware >= version(1, 0, 11)) {
        unsigned long hold = 0;
        unsigned long period = 0;
        if (!pmu->getRegister(0x3F, hold).isSuccess())
            return fail(tr("Can't get wireless watchdog hold time"));
        if (!pmu->getRegister(0x40, period).isSuccess())
            return fail(tr("Can't get wireless watchdog period"));
        // Zero and all ones both count as unset. A value in either register leaves both alone: a
        // hold of 5 with a period of 0 is not touched.
        if ((hold == 0 || hold == 0xFF) && (period == 0 || period == 0xFFFF)) {
            if (!pmu->setRegister(0x3F, hexUpper(2, 2)).isSuccess())
                return fail(tr("Can't set wireless watchdog hold time"));
            // Sent as 01E0, the four hex digits of 480.
            if (!pmu->setRegister(0x40, hexUpper(480, 4)).isSuccess())
                return fail(tr("Can't set wireless watchdog period"));
        }
    }

    // 6. Description.
    if (pmu->m_description.isEmpty()) {
        const QDateTime now = m_now();
        store(pmu->m_description, QStringLiteral("Programmed on %1 at %2 via Sync")
                                      .arg(now.date().toString(), now.time().toString(QStringLiteral("HH:mm ap"))));
    }

    // 7. The move to the zone's network, after the settings.
    if (moving) {
        // Decides both the check before the move and the longer wait after it, so the two always
        // go together.
        const bool targetedReset = g_issueTargetedWirelessReset && !pmu->isEmber() && firmware >= version(1, 0, 11);
        // The check can come back false because of a stop as well as a silent fixture; isCancelled
        // tells which, so that a stop is not reported as a failure.
        if (targetedReset && !validateSNetBeforeChangingNetworks())
            return isCancelled() ? Outcome::Stopped
                                 : fail(tr("Can't communicate with fixture prior to moving networks"));
        // The last point at which a stop leaves the fixture where it is; from here the move is
        // carried through.
        if (isCancelled())
            return Outcome::Stopped;
        // The network the request names, as the run's copy of the zone had it: the record
        // follows where the unit was asked to go.
        const QString target = zone->m_networkId;
        Move moved;
        {
            // Once begun, the move runs to its end, each command bounded by its time-out, for
            // at most s_finishMs after a stop: a request that went out and was cut is taken as
            // unanswered, the unit's network unknown.
            KXWorker::StopDeadlineScope scope;
            m_inMove = true;
            moved = moveToNetwork(pmu, target);
            m_inMove = false;
            // Tested while the scope still exists. A failure within the deadline is a real one,
            // but after it the request may have gone out, so the fixture is treated as moved and
            // marked for verification. NotSent is left as it is, because then the unit cannot have
            // changed networks.
            if ((moved == Move::Failed || moved == Move::Unanswered) && scope.expired()) {
                printToLogRed(tr("Move to network %1 cut short by the stop; to be verified there")
                                  .arg(target),
                              false);
                moved = Move::Unanswered;
            }
        }
        if (moved == Move::NotSent)
            printToLogRed(tr("Move to network %1 not sent: the fixture stays on %2")
                              .arg(target, pmu->m_networkId),
                          false);
        // Unanswered passes on together with Done: the unit may already be on the new network, so
        // the record has to point there.
        if (moved == Move::NotSent || moved == Move::Failed)
            return fail(tr("Can't move fixture to network %1").arg(target));
        // The unit has its move: the record follows it now, marked to be verified there,
        // whatever ends the run in the waits below.
        changeRecord([&] {
            pmu->m_networkId = target;
            pmu->m_tbv = true;
        });
        KXDebug(500, s_fn) << "Sleeping 3 seconds after !N1";
        if (!sleepMs(3000))
            return Outcome::Stopped;
        // A failed route request is only logged, since the fixture has already been asked to move
        // and the record says so.
        if (m_gateway && m_gateway->isEmberGateway()) {
            auto* ember = qobject_cast<EmberGateway*>(m_gateway);
            if (!ember || !ember->ezspSendManyToOneRouteRequest(0xFFF9, 0).isSuccess())
                KXDebug(100, s_fn) << "ezspSendManyToOneRouteRequest failed";
        }
        // Set before the longer wait, so a stop during that wait does not lose it.
        m_needRouteDiscovery = true;
        if (targetedReset && !sleepMs(8000))
            return Outcome::Stopped;
        if (!advance(s))
            return Outcome::Stopped;
    }
    store(pmu->m_networkId, zone->m_networkId);

    // 8. The trigger, last, without the name's read-back.
    if (!g_onlyChangeNetworks && trigger != NoParam) {
        if (!write(trigger, false))
            return Outcome::Failed;
        if (!advance(s))
            return Outcome::Stopped;
    }

    // 9. A fixture moved in this run is to be verified on its new network.
    store(pmu->m_tbv, moving);
    return Outcome::Done;
}
