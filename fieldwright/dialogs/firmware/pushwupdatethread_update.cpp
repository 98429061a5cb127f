// The per-fixture step: contact, identity, verify reads, completion and failure.

#include <QDate>
#include <QSettings>

#include "fixturecharacterization.h"
#include "kxclock.h"
#include "pushwizardglobals.h"
#include "pushwupdatethread.h"
#include "pmu_remote.h"
#include "rvmodel.h"
#include "rvrule.h"
#include "rvzone.h"
#include "shortaddresscache.h"

namespace {

constexpr const char* s_fn = "void PushWUpdateThread::updatePMU()";

constexpr quint64 version(quint64 major, quint64 minor, quint64 build)
{
    return (major << 40) | (minor << 32) | (build << 24);
}

QString hex8(quint64 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

bool PushWUpdateThread::advance(Step& s, int by)
{
    s.progress += by;
    emit sigQProgressBarSetValue(m_progressBar, s.progress);
    return !isCancelled();
}

void PushWUpdateThread::updatePMU()
{
    Step s;
    s.pmu = qobject_cast<PMU_Remote*>(m_pmu);
    if (!s.pmu) {
        s.error = tr("Can't communicate with fixture. Skipping this fixture.");
        failStep(s);
        return;
    }
    const qint64 startedMs = clock()->steadyMs();
    Outcome outcome = runStep(s);
    // A command that the stop ended is no failure of the fixture's: it is left untouched.
    if (outcome == Outcome::Failed && isCancelled())
        outcome = Outcome::Stopped;
    // What the device operations wrote into the copy, before the outcome is told.
    publishRecord();
    switch (outcome) {
    case Outcome::Done:
        completeStep(s, startedMs);
        break;
    case Outcome::Failed:
        failStep(s);
        break;
    case Outcome::Stopped:
        break;
    }
}

PushWUpdateThread::Outcome PushWUpdateThread::runStep(Step& s)
{
    PMU_Remote* pmu = s.pmu;
    const bool verify = m_op == PushWizardOp::VERIFY;
    const auto fail = [&](const QString& text) {
        s.error = text;
        return Outcome::Failed;
    };
    const auto store = [this](auto& field, auto value) { changeRecord([&] { field = value; }); };

    // 1. Start.
    const quint32 boosted = QSettings().value(QStringLiteral("boostedMinDim"), 0x773F).toUInt();
    s.boostedMinDim = boosted == 0 ? 0x773F : boosted;
    KXDebug(400, s_fn) << (verify ? "Verifying" : "Syncing") << pmu->getEESNStr();
    m_needRouteDiscovery = false;
    emit sigQProgressBarSetValue(m_progressBar, 0);
    s.zone = m_item ? m_item->zone.get() : nullptr;
    if (!s.zone)
        return fail(tr("Can't find RVZone"));

    // 2. The adapter child network.
    const QString child = QStringLiteral("Z01");
    const bool intoChild = s.zone->m_networkId == child && pmu->m_networkId != child;
    const bool outOfChild = s.zone->m_networkId != child && pmu->m_networkId == child;
    if (intoChild || outOfChild) {
        if (!pmu->setRegister(0x7B, intoChild ? QStringLiteral("01") : QStringLiteral("00")).isSuccess())
            return fail(intoChild ? tr("Can't enable KXA child mode") : tr("Can't disable KXA child mode"));
        changeRecord([&] { pmu->m_flags = intoChild ? (pmu->m_flags | 0x40) : (pmu->m_flags & ~0x40u); });
        if (!pmu->reboot().isSuccess())
            return fail(tr("Can't reboot fixture"));
        KXDebug(500, s_fn) << "Sleeping 5 seconds after !R";
        if (!sleepMs(5000))
            return Outcome::Stopped;
        if (intoChild && !pmu->setRegister(0x68, QStringLiteral("00")).isSuccess())
            return fail(tr("Can't reset light bar count to 0"));
        const QString target = intoChild ? child : s.zone->m_networkId;
        const Move moved = moveToNetwork(pmu, target);
        if (moved == Move::NotSent || moved == Move::Failed)
            return fail(tr("Can't move fixture to network %1").arg(s.zone->m_networkId));
        store(pmu->m_networkId, target);
        printToLogBlack(intoChild ? tr("Moved to KXA Child Network and enabled KXA Child Mode")
                                  : tr("Moved out of KXA Child Network and disabled KXA Child Mode"));
        return Outcome::Done;
    }

    // 3. The zone's rule.
    s.rule = m_item->rule.get();
    if (!s.rule)
        return fail(tr("Can't find RVRule"));

    // 4. Contact, and the repair of the faulty WQL serial numbers.
    const quint64 s0 = pmu->m_EEsn;
    const quint64 p0 = pmu->m_EEprodCode;
    const QString today = m_now().date().toString();
    bool second = false;
    bool wentBack = false;
    quint64 s1 = 0;
    unsigned long safeMode = 0;
    for (;;) {
        if (!pmu->getRegister(0x1D, safeMode).isSuccess()) {
            if (isCancelled())
                return Outcome::Stopped;
            if (second) {
                store(pmu->m_EEsn, s0);
                return fail(tr("Can't communicate with fixture. Skipping this fixture."));
            }
            if (!wentBack && PMU::isBadWQLSerial(s0, p0)) {
                s1 = PMU::convertOldWQLSerialToNew(s0, p0);
                store(pmu->m_EEsn, s1);
                KXDebug(100, s_fn) << "Trying second contact with fixed WQL SN";
                second = true;
                continue;
            }
            if (!wentBack && PMU::isConvertedFromBadWQLSerial(s0)) {
                s1 = PMU::convertNewWQLSerialToOld(s0);
                store(pmu->m_EEsn, s1);
                KXDebug(100, s_fn) << "Trying second contact with original WQL SN:" << hex8(s1);
                second = true;
                continue;
            }
            return fail(tr("Can't communicate with fixture. Skipping this fixture."));
        }
        if (second) {
            KXDebug(100, s_fn) << QStringLiteral("%1 changed temporarily to %2").arg(hex8(s0), hex8(s1));
            store(pmu->m_description, QStringLiteral("WQL SN %1 changed on %2").arg(hex8(s0), today));
            KXDebug(100, s_fn) << QStringLiteral("NOTE: WQL Serial Number changed from %1 to %2 [expecting %3]")
                                      .arg(hex8(s0), hex8(s1), hex8(p0));
        }
        unsigned long prodCode = 0;
        if (!pmu->getRegister(0x01, prodCode).isSuccess())
            return fail(tr("Can't get product code register"));
        changeRecord([&] {
            pmu->m_EEprodCode = prodCode;
            pmu->prodCodeWasUpdated();
        });
        KXDebug(100, s_fn) << QStringLiteral("%1 actual prodcode is %2").arg(pmu->getEESNStr(), hex8(prodCode));

        if (pmu->m_isGen4 && PMU::isBadWQLSerial(pmu->m_EEsn, pmu->m_EEprodCode)) {
            const quint64 old = pmu->m_EEsn;
            const quint64 fixed = PMU::convertOldWQLSerialToNew(old, pmu->m_EEprodCode);
            if (!pmu->setRegister(0x02, fixed, true).isSuccess())
                return fail(tr("Unable to correct WQL serial number"));
            changeRecord([&] {
                pmu->m_EEsn = fixed;
                pmu->m_wsrc = 0;
                pmu->m_description = QStringLiteral("WQL SN %1 changed on %2").arg(hex8(old), today);
            });
            KXDebug(100, s_fn) << QStringLiteral("%1 WROTE corrected SN").arg(hex8(fixed));
            KXDebug(100, s_fn) << QStringLiteral("%1 erased short address").arg(hex8(fixed));
            ShortAddressCache::Instance()->removeAddressForSN(old);
            KXDebug(100, s_fn) << QStringLiteral("NOTE: WQL Serial Number changed from %1 to %2 [%3]")
                                      .arg(hex8(old), hex8(fixed), hex8(pmu->m_EEprodCode));
            printToLogRed(tr("Note: WQL Serial Number changed from %1 to %2 [%3]")
                              .arg(hex8(old), hex8(fixed), hex8(pmu->m_EEprodCode)),
                          true);
            m_reportedPMUs.removeAll(m_pmu);
        }
        if (second && !wentBack && PMU::isConvertedFromBadWQLSerial(pmu->m_EEsn) && pmu->m_EEprodCode != p0) {
            KXDebug(100, s_fn) << QStringLiteral("%1: %2 != %3 not the expected prodcode; GO BACK")
                                      .arg(hex8(pmu->m_EEsn), hex8(pmu->m_EEprodCode), hex8(p0));
            changeRecord([&] {
                pmu->m_EEsn = s0;
                pmu->m_EEprodCode = p0;
                pmu->prodCodeWasUpdated();
            });
            ShortAddressCache::Instance()->removeAddressForSN(s0);
            second = false;
            wentBack = true;
            continue;
        }
        break;
    }
    if (safeMode == 2)
        return fail(tr("This fixture is in Safe Mode due to the DIP switch settings. Skipping fixture."));
    if (safeMode == 1)
        return fail(tr("This fixture is in Safe Mode due to EEPROM failure. Skipping fixture."));

    // 5. Firmware version.
    QString text;
    if (!pmu->getRegister(0x00, text).isSuccess())
        return fail(tr("Can't get firmware version register"));
    bool ok = false;
    const quint64 firmware = text.toULongLong(&ok, 16);
    if (!ok)
        return fail(tr("Bad firmware version register value %1").arg(text));
    store(pmu->m_EEfwRevDate, firmware);

    // 6. Light-module mode of a QPM.
    if (pmu->m_isQPM && pmu->getRegister(0x9C, text).isSuccess()) {
        if (text == QLatin1String("02")) {
            store(pmu->m_qpmIs010V, true);
            KXDebug(100, s_fn) << "QPM in 0-10V mode" << pmu->getEESNStr();
        } else if (text == QLatin1String("01")) {
            KXDebug(100, s_fn) << "QPM in DALI mode" << pmu->getEESNStr();
        } else {
            QString reply;
            // QUERY CONTROL GEAR PRESENT, broadcast.
            if (!pmu->dali_command(0xFF, 0x91, 0, reply).isSuccess()) {
                KXDebug(1, s_fn) << "m_pmu->dali_command() failed";
                return fail(QString());
            }
            KXResult last;
            if (reply == QLatin1String("0000")) {
                last = pmu->setRegister(0x9C, QStringLiteral("02"));
                if (last.isSuccess())
                    last = pmu->setRegister(0x68, QStringLiteral("01"));
                store(pmu->m_qpmIs010V, true);
                KXDebug(100, s_fn) << "QPM in 0-10V mode detected, mode set";
            } else {
                last = pmu->setRegister(0x9C, QStringLiteral("01"));
                store(pmu->m_qpmIs010V, false);
                KXDebug(100, s_fn) << "QPM in DALI mode detected, mode set";
            }
            if (!last.isSuccess())
                return fail(QString());
        }
    }

    // 7. Battery backup and the light-bar count.
    pmu->readBatteryBackupInfo();
    if (pmu->m_numLightBars == 0) {
        unsigned long bars = 0;
        // The count is taken only from a read that worked.
        if (pmu->getRegister(0x68, bars).isSuccess())
            changeRecord([&] { pmu->setNumLightBars(quint32(bars)); });
    }

    // 8. The fixture characterization, and the progress maximum.
    if (pmu->usesFixtureCharacterization()) {
        s.characterization = m_item->characterization.get();
        if (!s.characterization)
            KXDebug(500, s_fn) << "Bug! Fixture Characterization not found for" << pmu->m_fixtureCharacterizationUuid;
        pmu->getEEDaliDimCurve(s.deviceCurve);
    }
    const bool daylight = pmu->supportsDaylightHarvesting() && firmware >= version(1, 2, 6);
    int maximum = (pmu->hasPowerFW() ? 3 : 1) + 3 * int(pmu->m_numLightBars) + (pmu->usesFixtureCharacterization() ? 1 : 0);
    if (verify) {
        maximum += daylight ? 11 : 5;
        maximum += pmu->supportsDimRamp() ? 2 : 0;
        maximum += (pmu->m_flags & 0x80) ? 1 : 0;
    } else if (g_onlyChangeNetworks) {
        maximum = 2;
    } else {
        maximum += daylight ? 12 : 6;
        maximum += pmu->supportsDimRamp() ? 2 : 0;
        maximum += g_resetLights ? 1 : 0;
        maximum += g_modifySensorTestingMode ? 1 : 0;
        maximum += pmu->m_networkId != s.zone->m_networkId ? 1 : 0;
        if (pmu->swDimFromHwDim(pmu->m_EEgenOutput) != m_generatorModeLevel)
            maximum += 1;
        if (pmu->m_EEgenTime / 60 != m_generatorModeTime)
            maximum += 1;
    }
    s.progressMaximum = maximum;
    s.maximumSent = true;
    emit sigQProgressBarSetMaximum(m_progressBar, maximum);
    s.progress = 0;
    if (!advance(s))
        return Outcome::Stopped;

    // 9. Change-networks-only skips the identity reads.
    if (!verify && g_onlyChangeNetworks)
        return syncFixture(s);

    // 10. Identity reads.
    if (firmware >= version(1, 0, 8)) {
        if (!pmu->getRegister(0x3A, text).isSuccess())
            return fail(tr("Can't get hardware revision register"));
        const quint64 hw = text.toULongLong(&ok, 16);
        if (!ok)
            return fail(tr("Bad hardware revision register value %1").arg(text));
        store(pmu->m_EEhwRev, hw);
    } else {
        store(pmu->m_EEhwRev, quint64(0));
    }
    if (!advance(s))
        return Outcome::Stopped;
    if (firmware >= version(1, 1, 0)) {
        unsigned long code = 0;
        if (!pmu->getRegister(0x41, code).isSuccess())
            return fail(tr("Can't get firmware code register"));
        changeRecord([&] {
            pmu->m_EEpicFwCode = code;
            pmu->prodCodeWasUpdated();
        });
        if (!pmu->isEmber()) {
            unsigned long moduleCode = 0;
            if (!pmu->getRegister(0x42, moduleCode).isSuccess())
                return fail(tr("Can't get module firmware code register"));
            store(pmu->m_EEwirelessFwCode, quint64(moduleCode));
            if (moduleCode != 0) {
                QString moduleVersion;
                if (!pmu->readProtocolVersion(moduleVersion).isSuccess())
                    return fail(tr("Can't get module firmware version register"));
                store(pmu->m_EEwirelessFW, moduleVersion);
            }
        }
    }
    if (!advance(s))
        return Outcome::Stopped;
    if (pmu->hasPowerFW()) {
        unsigned long value = 0;
        if (!pmu->getPowerRegister(1, value).isSuccess())
            return fail(tr("Can't get power firmware version register"));
        store(pmu->m_EEpowerFW, quint64(value));
        if (!pmu->getPowerRegister(0, value).isSuccess())
            return fail(tr("Can't get power firmware code register"));
        store(pmu->m_EEpowerFwCode, quint64(value));
        if (!advance(s, 2))
            return Outcome::Stopped;
    }
    if (pmu->m_isGen3 && pmu->m_numLightBars > 0) {
        const quint32 bars = pmu->m_numLightBars;
        for (quint32 n = 0; n < bars; ++n) {
            unsigned long hw = 0;
            unsigned long lw = 0;
            quint64 value = 0xFFFFFFFF;
            if (pmu->getLightBarRegister(quint8(n), 3, hw).isSuccess() &&
                pmu->getLightBarRegister(quint8(n), 4, lw).isSuccess()) {
                value = lw | (quint64(hw) << 16);
            } else {
                printToLogRed(tr("Can't get light bar %1 firmware version registers").arg(n) + tr(" - continuing"), false);
                KXDebug(1, s_fn) << "Ignoring lightbar error for" << pmu->getEESNStr();
                emit sigFoundBadLightBar(static_cast<unsigned long>(pmu->m_EEsn));
            }
            if (n < 16)
                store(pmu->m_EELightBarFWVer[n], value);
            if (!advance(s, 2))
                return Outcome::Stopped;
        }
        for (quint32 n = 0; n < bars; ++n) {
            unsigned long code = 0;
            quint64 value = 0xFFFFFFFF;
            if (pmu->getLightBarFirmwareCode(quint8(n), code).isSuccess()) {
                value = code;
            } else {
                printToLogRed(tr("Can't get light bar %1 firmware code registers").arg(n) + tr(" - continuing"), false);
                KXDebug(1, s_fn) << "Ignoring lightbar error for" << pmu->getEESNStr();
            }
            if (n < 16)
                store(pmu->m_EELightBarFwCode[n], value);
            if (!advance(s))
                return Outcome::Stopped;
        }
    }

    // 11. An adapter's minimum dim level from its characterization.
    if (pmu->allChildrenAreKXAFACA() || pmu->m_isKXAV) {
        if (!s.characterization) {
            printToLogRed(tr("Error: unable to find the expected fixture characterization file"), true);
            printToLogRed(tr("To sync this fixture, you will need to select a new characterization file"), true);
            return fail(QString());
        }
        const int minDim = s.characterization->m_mindim;
        if (pmu->allChildrenAreKXAFACA()) {
            if (!pmu->writeAllDaliChildrenMinDim(minDim, false))
                return fail(tr("Can't sync DALI min dim"));
        } else {
            if (!pmu->writeDaliMinDimForKXAV(minDim).isSuccess())
                return fail(tr("Can't sync min dim for KXAV"));
            changeRecord([&] {
                pmu->m_EEminDim = PMU::convertFromDaliMinDimToRegisterMinDim(quint16(minDim));
                pmu->m_EEDaliMinDim = minDim;
            });
        }
        if (!advance(s))
            return Outcome::Stopped;
    }
    return verify ? verifyReads(s) : syncFixture(s);
}

PushWUpdateThread::Outcome PushWUpdateThread::verifyReads(Step& s)
{
    PMU_Remote* pmu = s.pmu;
    const auto fail = [&](const QString& text) {
        s.error = text;
        return Outcome::Failed;
    };
    const auto store = [this](auto& field, auto value) { changeRecord([&] { field = value; }); };
    const quint64 firmware = pmu->m_EEfwRevDate;

    QString text;
    if (!pmu->getText(text).isSuccess())
        return fail(tr("Can't get name register"));
    store(pmu->m_EEname, text);
    if (!advance(s))
        return Outcome::Stopped;

    unsigned long value = 0;
    const auto readInto = [&](unsigned long reg, auto& field) {
        if (!pmu->getRegister(reg, value).isSuccess())
            return false;
        using Field = std::remove_reference_t<decltype(field)>;
        store(field, Field(value));
        return true;
    };
    if (!readInto(0x08, pmu->m_EEactive))
        return fail(tr("Can't get override active level register"));
    if (!advance(s))
        return Outcome::Stopped;
    if (!readInto(0x09, pmu->m_EEinactive))
        return fail(tr("Can't get override inactive level register"));
    if (!advance(s))
        return Outcome::Stopped;
    if (!readInto(0x0B, pmu->m_EEdelay))
        return fail(tr("Can't get override delay time register"));
    if (!advance(s))
        return Outcome::Stopped;
    if (pmu->supportsDimRamp()) {
        if (!readInto(0x71, pmu->m_EErampUpSpeed))
            return fail(tr("Can't get ramp up speed register"));
        if (!advance(s))
            return Outcome::Stopped;
        if (!readInto(0x72, pmu->m_EErampDownSpeed))
            return fail(tr("Can't get ramp down speed register"));
        if (!advance(s))
            return Outcome::Stopped;
    }
    if (pmu->supportsDaylightHarvesting() && firmware >= version(1, 2, 6)) {
        if (!pmu->getRegister(0x48, text).isSuccess())
            return fail(tr("Can't get analog dimming mode register"));
        changeRecord([&] { pmu->setEEDaylightHarvestingEnabled(text == QLatin1String("05")); });
        if (!advance(s))
            return Outcome::Stopped;
        if (!readInto(0x5A, pmu->m_EEAmbActLev))
            return fail(tr("Can't get ambient active level register"));
        if (!readInto(0x5B, pmu->m_EEAmbInactLev))
            return fail(tr("Can't get ambient inactive level register"));
        if (!readInto(0x5D, pmu->m_EEAmbOffHyst))
            return fail(tr("Can't get ambient off hysteresis register"));
        if (!readInto(0x5E, pmu->m_EEAmbOnHyst))
            return fail(tr("Can't get ambient on hysteresis register"));
        if (!readInto(0x5C, pmu->m_EEAmbientEnvironmentGain))
            return fail(tr("Can't get ambient environment gain register"));
        if (!advance(s, 5))
            return Outcome::Stopped;
    }
    if (pmu->m_isGen3 && !pmu->m_isPic5DC00001) {
        qint32 common = 0xFFFF;
        bool first = true;
        for (quint32 n = 0; n < pmu->m_numLightBars; ++n) {
            unsigned long bar = 0;
            if (!pmu->getLightBarRegister(quint8(n), 0x8A, bar).isSuccess()) {
                printToLogRed(tr("Can't get light bar %1 iSense register - continuing").arg(n), false);
                KXDebug(1, s_fn) << "Ignoring lightbar error for" << pmu->getEESNStr();
                continue;
            }
            if (first) {
                common = qint32(bar);
                first = false;
            } else if (qint32(bar) != common && common != 0xFFFF) {
                KXDebug(1, s_fn) << "Different iSense val for bar:" << n << bar;
                common = 0xFFFF;
            }
        }
        store(pmu->m_isenseThreshold, common);
    }
    if ((pmu->m_flags & 0x80) && firmware >= version(2, 1, 0)) {
        if (!readInto(0x74, pmu->m_batteryBackupLightLevel))
            return fail(tr("Can't get battery backup light level register"));
        if (!advance(s))
            return Outcome::Stopped;
    }
    if (pmu->allChildrenAreKXAFACA()) {
        if (!pmu->readDaliMinDim(text).isSuccess())
            return fail(tr("Can't read dali min dim"));
        if (!pmu->readDaliDimCurve(0, text).isSuccess())
            return fail(tr("Can't read dali curve"));
    }
    if (pmu->m_isKXA) {
        if (!pmu->getRegister(0x7A, value).isSuccess())
            return fail(tr("Can't get power meter method register"));
        store(pmu->m_powerMeterMethod, quint8(value & 0xFF));
    } else if (pmu->m_isKXAV) {
        if (!pmu->getDimCurveFromRegisters().isSuccess())
            return fail(tr("Can't read dali curve"));
    }
    if (pmu->supportsGeneratorMode()) {
        if (!readInto(0x90, pmu->m_EEgenOutput))
            return fail(tr("Can't get PMU_POWER_ON_FORCED_LEVEL"));
        if (!readInto(0x91, pmu->m_EEgenTime))
            return fail(tr("Can't get PMU_POWER_ON_FORCED_TIME"));
    }
    store(pmu->m_tbv, false);
    return Outcome::Done;
}

void PushWUpdateThread::completeStep(Step& s, qint64 startedMs)
{
    const RecordKey key = m_item->key;
    if (m_op == PushWizardOp::VERIFY) {
        const int state = m_pmu->getCommState(s.zone, s.rule, s.characterization, m_generatorModeLevel,
                                               m_generatorModeTime);
        if (state == 3)
            printToLogMagenta(tr("Verify complete - needs Lighting Sensor Configuration"));
        else if (state == 1)
            printToLogGreen(tr("Verify complete"));
        else
            printToLogRed(tr("Verify complete - needs Sync"), false);
    } else {
        printToLogGreen(tr("Sync complete"));
    }
    m_pmuList.removeAll(key);
    m_successCount += 1;
    m_totalSeconds += quint32((clock()->steadyMs() - startedMs) / 1000);
    m_secondsRemaining = int(quint32(m_pmuList.size()) * m_totalSeconds / m_successCount);
    emit sigFixtureSucceeded(key);
}

void PushWUpdateThread::failStep(Step& s)
{
    const RecordKey key = m_item ? m_item->key : RecordKey {};
    emit sigFixtureFailed(key);
    m_pmuList.removeAll(key);
    emitLabel();
    emit sigQProgressBarSetValue(m_progressBar, s.maximumSent ? s.progressMaximum : 5);
    if (!s.error.isEmpty())
        printToLogRed(s.error, false);
}
