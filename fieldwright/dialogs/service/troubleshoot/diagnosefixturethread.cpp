/*
 * Diagnoses one fixture on a worker thread, reading its registers one after another and sending
 * each finding to the dialog as a queued signal. The identity read comes first because the
 * platform type, firmware number, firmware code and ember flag it stores decide which registers
 * the radio section and the dump phases ask for. The helpers that return bool mostly answer
 * whether the run goes on, not whether a read succeeded, so a failed register normally leaves an
 * error line and the dump continues. Values that differ from the unit's record are posted to the
 * map's record by serial number and announced once at the end. A lost link or a cancel keeps
 * m_reachedEnd from being set, and by that flag the dialog tells a complete report from one cut
 * short.
 */
#include "diagnosefixturethread.h"

#include "fixtureregisters.h"
#include "kxdebug.h"
#include "platformmap.h"
#include "pmu_remote.h"
#include "pmu_usb.h"
#include "rvnetwork.h"

namespace {

// Four digits is a minimum width, in lower case: 0x2E gives "002e", and a larger number is not
// cut.
QString regText(unsigned long reg)
{
    return QStringLiteral("%1").arg(reg, 4, 16, QLatin1Char('0'));
}

// Pads to eight digits without cutting, so a value above 32 bits shows with more digits.
QString hex8(quint64 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0'));
}

// Pads to four digits without cutting: 0x1F gives "001f" and 0x12345 gives "12345".
QString hex4(quint64 value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0'));
}

// phaseC compares this with the firmware code read from the unit; a match opens registers that
// otherwise depend on the record's m_isKXA and m_isKXAV flags.
constexpr quint64 s_codeKxaMotion = 0x80E80100;
// phaseB leaves out 0x0066, 0x0067 and 0x006A on a Gen3 unit that reports this firmware code.
constexpr quint64 s_code5DC = 0x5DC00001;

}  // namespace

// Both map channels get the model only when there is a remote unit; a cable run hands them null
// and keeps serial 0, since the unit on the cable need not be the one in the map. The two channels
// are separate so that run() can announce the changes posted through m_map without announcing
// those of m_mapUnsaved.
DiagnoseFixtureThread::DiagnoseFixtureThread(PMU_Remote* remote, PMU_USB* usb, RVModel* model, QObject* dialog,
                                             bool support)
    : KXWorker(dialog), m_remote(remote), m_usb(usb),
      m_map(remote ? model : nullptr, MapNodeChange::Announce::Later),
      m_mapUnsaved(remote ? model : nullptr, MapNodeChange::Announce::Later), m_serial(remote ? remote->m_EEsn : 0),
      m_support(support)
{
    // Without a dialog nothing is connected, and the run's signals simply have no receiver here.
    if (!dialog)
        return;
    // The dialog's slots by name, so that the worker needs no dialog header.
    const QMetaObject* mo = dialog->metaObject();
    // Connects a pair only when the dialog has the slot, so a dialog may offer just some of them.
    // The connection is queued because the signals are emitted on the worker's thread while the
    // slots touch widgets, which belong to the dialog's thread.
    const auto link = [&](const char* signal, const char* slot) {
        // SLOT() puts a marker character before the signature; indexOfSlot wants the bare
        // normalized signature, hence the + 1.
        const QByteArray normal = QMetaObject::normalizedSignature(slot + 1);
        if (mo->indexOfSlot(normal.constData()) >= 0)
            connect(this, signal, dialog, slot, Qt::QueuedConnection);
    };
    link(SIGNAL(sigLogMessage(QString, bool)), SLOT(slotLogMessage(QString, bool)));
    link(SIGNAL(sigReport(QString)), SLOT(slotReport(QString)));
    link(SIGNAL(sigLogDownloadProgressIncrement()), SLOT(slotLogDownloadProgressIncrement()));
    link(SIGNAL(sigConnected(int)), SLOT(slotFixtureConnected(int)));
    // Queued to the same receiver as the lines above, so the dialog handles the report lines sent
    // during the run before it learns that the run has finished.
    link(SIGNAL(finished()), SLOT(slotDiagnoseFixtureThreadFinished()));
}

DiagnoseFixtureThread::~DiagnoseFixtureThread() = default;

// The cable's unit wins when both are set; the result is null when neither is, which run() and
// diagnose() check for.
PMU* DiagnoseFixtureThread::unit() const
{
    return m_usb ? static_cast<PMU*>(m_usb) : static_cast<PMU*>(m_remote);
}

bool DiagnoseFixtureThread::peelHexFromString(QString& text, int byteCount, unsigned int& value)
{
    return FixtureEvents::peelHexFromString(text, byteCount, value);
}

void DiagnoseFixtureThread::report(const QString& text)
{
    emit sigReport(text);
}

// Asked after an exchange, before its result is used. A cancel stops the run even when the read
// succeeded, so that value is not reported. Other failures, timeouts included, return false here
// and are left to the caller to report.
bool DiagnoseFixtureThread::stopsAfter(const KXResult& result)
{
    if (result == KXResult::UsbDisconnected)
        m_linkLost = true;
    return result == KXResult::UsbDisconnected || isCancelled();
}

// Returns true for any failure, but marks the link as lost only for a timeout or a disconnect.
// This is stricter than stopsAfter(), which does not count a timeout as a lost link.
bool DiagnoseFixtureThread::logReadFailed(const KXResult& result)
{
    if (result.isSuccess())
        return false;
    if (result == KXResult::Timeout || result == KXResult::UsbDisconnected || result == KXResult::NetworkDisconnected)
        m_linkLost = true;
    return true;
}

// An exact, case-sensitive match with the type readIdentity() took from the platform table. A
// negated test therefore also passes for a type that no condition names.
bool DiagnoseFixtureThread::isPlatform(const char* type) const
{
    return m_platformType == QLatin1String(type);
}

// The callers' changes capture their values by copy, so a change does not depend on locals of the
// reading method still being alive when it is applied.
void DiagnoseFixtureThread::toMap(MapNodeChange::FixtureChange change) const
{
    m_map.post(m_serial, std::move(change));
}

// Used for the last command state, which run() does not announce as a change of the map.
void DiagnoseFixtureThread::toMapUnsaved(MapNodeChange::FixtureChange change) const
{
    m_mapUnsaved.post(m_serial, std::move(change));
}

// With m_connectFirst set, the first exchange is a probe that decides whether there is a diagnosis
// at all; otherwise the diagnosis begins at once.
void DiagnoseFixtureThread::run()
{
    if (m_connectFirst) {
        PMU* pmu = unit();
        QString text;
        // The version text is dropped, as only the outcome matters here; readIdentity() reads the
        // register again for the report. A missing unit counts as a failure, so the dialog still
        // gets an answer.
        const KXResult r = pmu ? pmu->getRegister(PMU_FIRMWARE_VERSION, text) : KXResult(KXResult::Failure);
        if (isCancelled())
            return;
        // Sent for a failure too, as the dialog keeps the code to explain the end of the thread.
        // On success it is queued ahead of the diagnosis lines, so the dialog's heading and
        // version line come first in the report.
        emit sigConnected(r.code());
        if (!r.isSuccess())
            return;
    }
    diagnose();
    // Covers a cancel at whatever point diagnose() returned; a run ended by an unplug gets no such
    // line.
    if (isCancelled())
        errorLine(tr("User canceled"));
    // Once for the run, and only when the map's record took something it did not have.
    m_map.announce();
}

// The stages run in a fixed order, and a false from identity, radio, main dump or power board ends
// the run early with m_reachedEnd left as it was.
void DiagnoseFixtureThread::diagnose()
{
    PMU* pmu = unit();
    if (!pmu)
        return;
    // Kept because the reads below may change the state in the unit's record; a run that gets
    // through its dumps puts this value back.
    const qint32 lastCommand = pmu->m_lastCommandState;
    const auto endRun = [&] {
        // Whatever the last command left, for the map's record too.
        if (const qint32 state = pmu->m_lastCommandState; state != lastCommand)
            toMapUnsaved([state](PMU& record) { record.m_lastCommandState = state; });
    };
    // Identity has to come before the radio section, which chooses its road by m_ember and the
    // platform type.
    if (!readIdentity(pmu) || !radioSection(pmu)) {
        endRun();
        return;
    }
    line(tr("-- Diagnosis complete --"));
    line(tr("-- Register Dump --"));
    // The count starts afresh for the dump.
    m_timeouts = 0;
    // The power board is asked only after the main dump went through, and only on units with the
    // old power firmware. Its false also ends the run, so light bars and batteries are then not
    // read.
    if (!mainDump(pmu) || (pmu->hasOldPowerFW() && !powerBoard(pmu))) {
        endRun();
        return;
    }
    if (pmu->m_isGen3)
        lightBars(pmu);
    // The result is not used: when no battery information can be read, the run can still count as
    // complete.
    if (!isCancelled() && !isPlatform("Gen1") && !isPlatform("Gen2"))
        batteries(pmu);
    if (isCancelled()) {
        endRun();
        return;
    }
    // After the state is put back, endRun() finds no difference and posts nothing. The early exits
    // above skip this step, so there the map's record receives what the last command left.
    pmu->m_lastCommandState = lastCommand;
    endRun();
    if (m_support)
        dumpLog();
    // Light bars and batteries can return early after an unplug without telling this method, so
    // m_linkLost is what reveals it here. Single registers that answered with an error do not
    // count against the end.
    m_reachedEnd = !m_linkLost && !isCancelled();
}

// Fills the fields the later stages choose by. A register that answers with an error leaves its
// line and the reading goes on; false means the run stops.
bool DiagnoseFixtureThread::readIdentity(PMU* pmu)
{
    unsigned long value = 0;
    KXResult r = pmu->getRegister(PMU_PRODUCT_CODE, value);
    if (stopsAfter(r))
        return false;
    if (r.isSuccess()) {
        line(tr("Prod Code %1: %2").arg(regText(PMU_PRODUCT_CODE), hex8(value)));
        // Compared before the unit's own record is overwritten below; the other way round the
        // difference would be lost and the map would not be told.
        if (pmu->m_EEprodCode != value)
            toMap([value](PMU& record) {
                record.m_EEprodCode = value;
                record.prodCodeWasUpdated();
            });
        pmu->m_EEprodCode = value;
        pmu->prodCodeWasUpdated();
        // A product code missing from the table leaves m_platformType unchanged.
        platform row;
        if (platformmap_get_platform(row, unsigned(value)))
            m_platformType = row.type;
    } else {
        errorLine(tr("Register %1: Error (%2)").arg(regText(PMU_PRODUCT_CODE), r.toString()));
    }

    r = pmu->getRegister(PMU_FIRMWARE_CODE, value);
    if (stopsAfter(r))
        return false;
    if (r.isSuccess()) {
        // Lets phaseB and phaseC tell a code that was really read from one that never arrived.
        m_firmwareCodeKnown = true;
        m_firmwareCode = value;
        line(tr("Firmware Code %1: %2").arg(regText(PMU_FIRMWARE_CODE), hex8(value)));
    } else {
        errorLine(tr("Register %1: Error (%2)").arg(regText(PMU_FIRMWARE_CODE), r.toString()));
    }

    // A cancel is not looked at here.
    r = pmu->getRegister(PMU_SAFE_MODE, value);
    if (r == KXResult::UsbDisconnected) {
        m_linkLost = true;
        return false;
    }
    // A successful read of a value other than 0, 1 or 2 leaves no line in the report.
    if (r.isSuccess()) {
        if (value == 2)
            line(tr("Fixture is in Safe Mode (DIPS)"));
        else if (value == 1)
            line(tr("Fixture is in Safe Mode (EEPROM failure)"));
        else if (value == 0)
            line(tr("Not in Safe Mode"));
    } else {
        errorLine(tr("Error getting Safe Mode status: %1").arg(r.toString()));
    }

    QString text;
    r = pmu->getRegister(PMU_FIRMWARE_VERSION, text);
    if (stopsAfter(r))
        return false;
    // Zero remains when the version cannot be read or converted. It lies below the versions the
    // phases test for, so the dump follows the oldest layout and phaseA ends after 0x001A.
    m_fw = 0;
    if (r.isSuccess()) {
        line(tr("Firmware Version: %1").arg(text));
        bool ok = false;
        const quint64 version = text.toULongLong(&ok, 16);
        if (ok) {
            if (pmu->m_EEfwRevDate != version)
                toMap([version](PMU& record) { record.m_EEfwRevDate = version; });
            pmu->m_EEfwRevDate = version;
            // The text is a hexadecimal number whose low 24 bits play no part in the version
            // tests: 0x020112345678 becomes 0x020112.
            m_fw = quint32(version >> 24);
        } else {
            line(tr("Failed to convert firmware version. That's a BAD sign."));
        }
    } else {
        errorLine(tr("Getting Firmware Version: Error (%1)").arg(r.toString()));
    }
    // Asked once here and kept, since the radio section branches on it and phaseA leaves out
    // 0x0022, 0x004A, 0x0052 and 0x0053 for such a unit.
    m_ember = pmu->isEmber();
    return true;
}

// An ember unit is read through its numbered registers by either road. Any other unit has its
// radio module read on the cable only, and a Dravik not even then, though it still gets the join
// check. Without a cable a unit that is not ember has nothing to read here.
bool DiagnoseFixtureThread::radioSection(PMU* pmu)
{
    if (m_ember) {
        if (!emberRadio(pmu))
            return false;
    } else if (m_usb) {
        if (!isPlatform("Dravik") && !cableRadio(m_usb))
            return false;
    } else {
        return true;
    }
    if (!m_usb)
        return true;
    // Any failure but a lost cable is reported as not joined, with its reason, and the run
    // continues.
    const KXResult r = m_usb->isJoined();
    if (stopsAfter(r))
        return false;
    if (r.isSuccess())
        line(tr("Fixture is joined to a network."));
    else
        errorLine(tr("Fixture is not joined to its network: %1").arg(r.toString()));
    return true;
}

// The PAN ID and channel mask are read first because the network line is worked out from the pair;
// a failed read of either does not stop the rest.
bool DiagnoseFixtureThread::emberRadio(PMU* pmu)
{
    // One radio register of the unit, read as text; false when the run stops.
    const auto read = [&](unsigned long reg, const char* name, QString& text, bool& ok) {
        const KXResult r = pmu->getRegister(reg, text);
        if (stopsAfter(r))
            return false;
        ok = r.isSuccess();
        if (!ok)
            errorLine(tr("Error getting %1 from %2: %3").arg(QLatin1String(name), regText(reg), r.toString()));
        return true;
    };
    QString panid, chmask, wsrc, role;
    bool panidOk = false, chmaskOk = false, ok = false;
    if (!read(PMU_WIRELESS_PANID, "WPANID", panid, panidOk))
        return false;
    if (panidOk)
        line(QStringLiteral("[WPANID from %1: %2]").arg(regText(PMU_WIRELESS_PANID), panid));
    if (!read(PMU_WIRELESS_CHMASK, "WCHMASK", chmask, chmaskOk))
        return false;
    if (chmaskOk)
        line(QStringLiteral("[WCHMASK from %1: %2]").arg(regText(PMU_WIRELESS_CHMASK), chmask));
    // Called even when a read failed, since networkLine() reports the missing half itself.
    networkLine(panid, panidOk, chmask, chmaskOk);
    if (!read(PMU_WIRELESS_WSRC, "WSRC", wsrc, ok))
        return false;
    if (ok)
        line(QStringLiteral("[WSRC from %1: %2]").arg(regText(PMU_WIRELESS_WSRC), wsrc));
    if (!read(PMU_WIRELESS_ROLE, "WROLE", role, ok))
        return false;
    if (ok) {
        // The sentence appears only for exactly "1"; the raw value follows whatever it is.
        if (role == QLatin1String("1"))
            line(tr("The wireless card is operating as a ZigBee Router."));
        line(QStringLiteral("[WROLE from %1: %2]").arg(regText(PMU_WIRELESS_ROLE), role));
    }
    return true;
}

// Asks the module for its registers by name, where emberRadio() uses register numbers. A failed
// WAT is only reported, and the registers are still tried unless the cable is gone or the run was
// cancelled.
bool DiagnoseFixtureThread::cableRadio(PMU_USB* usb)
{
    KXResult r = usb->checkConnection();
    if (stopsAfter(r))
        return false;
    if (r.isSuccess())
        line(tr("[WAT successful.]"));
    else
        errorLine(tr("Error sending WAT: %1").arg(r.toString()));

    // One register of the radio module; false when the run stops.
    const auto read = [&](const char* name, QString& text, bool& ok) {
        const KXResult result = usb->getRadioRegister(QLatin1String(name), text);
        if (stopsAfter(result))
            return false;
        ok = result.isSuccess();
        if (!ok)
            errorLine(tr("Error getting %1: %2").arg(QLatin1String(name), result.toString()));
        return true;
    };
    // Kept apart from read so that a sentence explaining a value can come before the raw value, as
    // for WROLE and WAUTONET.
    const auto shown = [&](const char* name, const QString& text, bool ok) {
        if (ok)
            line(QStringLiteral("[%1: %2]").arg(QLatin1String(name), text));
    };
    QString gsn, wsrc, panid, chmask, role, autonet;
    bool ok = false, panidOk = false, chmaskOk = false;
    if (!read("GSN", gsn, ok))
        return false;
    shown("GSN", gsn, ok);
    if (!read("WSRC", wsrc, ok))
        return false;
    shown("WSRC", wsrc, ok);
    if (!read("WPANID", panid, panidOk))
        return false;
    shown("WPANID", panid, panidOk);
    if (!read("WCHMASK", chmask, chmaskOk))
        return false;
    shown("WCHMASK", chmask, chmaskOk);
    networkLine(panid, panidOk, chmask, chmaskOk);
    if (!read("WROLE", role, ok))
        return false;
    if (ok && role == QLatin1String("1"))
        line(tr("The wireless card is operating as a ZigBee Router."));
    shown("WROLE", role, ok);
    if (!read("WAUTONET", autonet, ok))
        return false;
    if (ok && autonet == QLatin1String("1"))
        line(tr("The wireless card is configured to automatically join a network."));
    shown("WAUTONET", autonet, ok);
    return true;
}

// Turns the two hexadecimal texts into a network name. A half that is missing or unreadable gets
// its own line and counts as 0, and the conversion is tried all the same, so the method always
// ends with either the network or a failure line.
void DiagnoseFixtureThread::networkLine(const QString& panidText, bool panidRead, const QString& chmaskText,
                                        bool chmaskRead)
{
    // Stays false when the register was not read, so an unread value and a text that is no number
    // end in the same message.
    bool ok = false;
    const quint64 panid = panidRead ? panidText.toULongLong(&ok, 16) : 0;
    if (!ok)
        line(tr("Unable to convert panid from string."));
    ok = false;
    const quint64 chmask = chmaskRead ? chmaskText.toULongLong(&ok, 16) : 0;
    if (!ok)
        line(tr("Unable to convert chmask from string."));
    quint32 group = 0, freq = 0;
    bool encrypted = false;
    if (RVNetwork::groupAndFreqFromPanidAndChmask(panid, chmask, &group, &freq, &encrypted))
        line(tr("Configured for network: %1").arg(RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted)));
    else
        line(tr("Failed to convert panid & chmask to network."));
}

// True means go on, also after an error; false comes from an unplug, a cancel or too many
// timeouts. The quiet flag hides errors other than timeouts, which are always reported.
bool DiagnoseFixtureThread::dumpRegister(PMU* pmu, unsigned long reg, bool quiet)
{
    QString text;
    const KXResult r = pmu->getRegister(reg, text);
    if (m_support)
        FixtureRegisters::getRegisterDescription(reg, text);
    if (stopsAfter(r))
        return false;
    if (r.isSuccess()) {
        line(tr("Register %1: %2").arg(regText(reg), text));
        // Only a success clears the count. Timeout, success, timeout leaves it at 1, while
        // timeout, other error, timeout makes it 2.
        m_timeouts = 0;
        return true;
    }
    if (r == KXResult::Timeout) {
        // The limit keeps a unit that has fallen silent from costing a full timeout for each
        // remaining register.
        if (++m_timeouts >= s_maxTimeouts) {
            errorLine(tr("Register %1: Error (%2). Too many timeouts. Stopping.").arg(regText(reg), r.toString()));
            return false;
        }
        errorLine(tr("Register %1: Error (%2)").arg(regText(reg), r.toString()));
        KXDebug(100, Q_FUNC_INFO) << QStringLiteral("Timeout %1 for register %2").arg(m_timeouts).arg(regText(reg));
        return true;
    }
    if (!quiet)
        errorLine(tr("Register %1: Error (%2)").arg(regText(reg), r.toString()));
    return true;
}

// Both ends are included, so 0x0002 to 0x0015 is 20 registers; the first false ends the range and
// is passed on.
bool DiagnoseFixtureThread::dumpRange(PMU* pmu, unsigned long first, unsigned long last)
{
    for (unsigned long reg = first; reg <= last; ++reg)
        if (!dumpRegister(pmu, reg, false))
            return false;
    return true;
}

bool DiagnoseFixtureThread::mainDump(PMU* pmu)
{
    if (!phaseA(pmu))
        return false;
    // Version 1.1.6 is let in by name although it lies below 1.2.4, and gets just 0x0054 to 0x0056
    // there. Versions such as 1.2.1 go from phaseA straight to phaseC.
    if ((m_fw >= fwNumber(1, 2, 4) || m_fw == fwNumber(1, 1, 6)) && !phaseB(pmu))
        return false;
    if (!phaseC(pmu))
        return false;
    // Reached by old firmware too, because a phase that ends early for its version returns true.
    phaseD(pmu);
    return true;
}

// Each phase returns false when the run stops, true when it ends (also early,
// where the firmware goes no further).

bool DiagnoseFixtureThread::phaseA(PMU* pmu)
{
    // The version checks below form a ladder: each early return of true means this firmware has no
    // further registers in this phase. A new register belongs on the rung of the version that
    // introduced it, or older units will be asked for it.
    const quint32 fw = m_fw;
    const bool dravik = isPlatform("Dravik");
    const bool orrin = isPlatform("Orrin");
    const bool gen2 = isPlatform("Gen2");
    const auto one = [&](unsigned long reg) { return dumpRegister(pmu, reg, false); };

    if (!dumpRange(pmu, 0x0002, 0x0015))
        return false;
    // These four are read only below 1.0.7, unlike the later rungs, which add registers as the
    // version rises.
    if (fw < fwNumber(1, 0, 7) && !dumpRange(pmu, 0x0016, 0x0019))
        return false;
    if (!one(0x001A))
        return false;
    if (fw < fwNumber(1, 0, 0))
        return true;
    if (!dumpRange(pmu, 0x001B, 0x0021) || (!m_ember && !one(0x0022)))
        return false;
    if (fw < fwNumber(1, 0, 3))
        return true;
    if ((!dravik && !dumpRange(pmu, 0x0023, 0x0024)) || !dumpRange(pmu, 0x0025, 0x002D))
        return false;
    if (fw < fwNumber(1, 0, 7))
        return true;
    if (pmu->hasOldPowerFW() && ((!gen2 && !dumpRange(pmu, 0x002E, 0x0036)) || !one(0x0037)))
        return false;
    if (!one(0x0038))
        return false;
    // A 1.0.7 unit that is neither ember nor Dravik and has no old power firmware has by now given
    // 0x0002 to 0x0015, 0x001A to 0x002D and 0x0038.
    if (fw == fwNumber(1, 0, 7))
        return true;
    if (!dumpRange(pmu, 0x0039, 0x003A))
        return false;
    if (fw >= fwNumber(1, 0, 10) && !dravik && !dumpRange(pmu, 0x003B, 0x003E))
        return false;
    if (fw >= fwNumber(1, 0, 11) && !dravik && !dumpRange(pmu, 0x003F, 0x0040))
        return false;
    if (fw < fwNumber(1, 1, 0))
        return true;
    if (!one(0x0041) || (!dravik && !one(0x0042)))
        return false;
    if (fw < fwNumber(1, 1, 4))
        return true;
    if (!dumpRange(pmu, 0x0043, 0x0049) || (!m_ember && !one(0x004A)))
        return false;
    // From 1.2.0 on 0x004B is read, and 1.2.0 itself ends there. Below 1.2.0 only 1.1.6 goes on to
    // 0x0050; 1.1.5, for instance, ends before it.
    if (fw >= fwNumber(1, 2, 0)) {
        if (!one(0x004B))
            return false;
        if (fw == fwNumber(1, 2, 0))
            return true;
        if ((orrin && !dumpRange(pmu, 0x004C, 0x004D)) || (gen2 && !one(0x004E)))
            return false;
    } else if (fw != fwNumber(1, 1, 6)) {
        return true;
    }
    if (!dumpRange(pmu, 0x0050, 0x0051))
        return false;
    if (!dravik && !m_ember && !one(0x0052))
        return false;
    // Units without 0x0053 return true here without a read; for the others the outcome of that
    // read is the outcome of the phase.
    return orrin || dravik || m_ember || one(0x0053);
}

bool DiagnoseFixtureThread::phaseB(PMU* pmu)
{
    const quint32 fw = m_fw;
    const bool dravik = isPlatform("Dravik");
    const bool orrin = isPlatform("Orrin");
    const bool gen3 = isPlatform("Gen3");
    // A firmware code that could not be read counts as a different one, so the registers are then
    // tried rather than left out.
    const bool not5DC = !(m_firmwareCodeKnown && m_firmwareCode == s_code5DC);
    const auto one = [&](unsigned long reg) { return dumpRegister(pmu, reg, false); };

    if (!dumpRange(pmu, 0x0054, 0x0056))
        return false;
    // The version is tested again because 1.1.6 also enters this phase.
    if (fw >= fwNumber(1, 2, 4) && orrin && !dumpRange(pmu, 0x0057, 0x0058))
        return false;
    if (fw >= fwNumber(1, 2, 6) && !isPlatform("Gen1") && !orrin && !dravik && !dumpRange(pmu, 0x0059, 0x005E))
        return false;
    if (fw >= fwNumber(1, 2, 12) && ((isPlatform("Gen2") && !one(0x005F)) || !one(0x0060)))
        return false;
    if (orrin && fw >= fwNumber(1, 2, 6) && !dumpRange(pmu, 0x0061, 0x0062))
        return false;
    if (dravik && fw >= fwNumber(1, 2, 15) && !one(0x0063))
        return false;
    // An ember unit needs 2.0.18 for this register, others 1.2.17. An ember unit at 2.0.10 thus
    // skips 0x0064 but still reads 0x0065.
    if (fw >= fwNumber(1, 2, 17) && !(m_ember && fw < fwNumber(2, 0, 18)) && !one(0x0064))
        return false;
    if (fw < fwNumber(1, 2, 18))
        return true;
    if (!one(0x0065))
        return false;
    if (fw < fwNumber(2, 0, 1))
        return true;
    if ((gen3 && not5DC && !dumpRange(pmu, 0x0066, 0x0067)) || !one(0x0068))
        return false;
    if (fw < fwNumber(2, 0, 8))
        return true;
    if (!one(0x0069) || (gen3 && not5DC && fw >= fwNumber(2, 0, 10) && !one(0x006A)))
        return false;
    if (fw < fwNumber(2, 0, 14))
        return true;
    if (!one(0x006B))
        return false;
    // Below 2.0.15 the phase ends well without reading the range.
    return fw < fwNumber(2, 0, 15) || dumpRange(pmu, 0x006C, 0x0070);
}

bool DiagnoseFixtureThread::phaseC(PMU* pmu)
{
    const quint32 fw = m_fw;
    const bool gen3 = isPlatform("Gen3");
    // Unlike the test in phaseB, an unread firmware code counts as no match here, so the registers
    // are left out unless the record's own flags ask for them.
    const bool motionCode = m_firmwareCodeKnown && m_firmwareCode == s_codeKxaMotion;
    const auto one = [&](unsigned long reg) { return dumpRegister(pmu, reg, false); };

    // Stands before the version check, so a unit below 2.1.0 that supports the ramp still gives
    // these two.
    if (pmu->supportsDimRamp() && !dumpRange(pmu, 0x0071, 0x0072))
        return false;
    if (fw < fwNumber(2, 1, 0))
        return true;
    // PMU_WIRELESS_NETWORK_KEY (0x0073) is never read: the report does not show the network key.
    if (gen3 && !dumpRange(pmu, 0x0074, 0x0075))
        return false;
    if ((pmu->m_isKXA || pmu->m_isKXAV || motionCode) && !one(0x0076))
        return false;
    if (!dumpRange(pmu, 0x0077, 0x0079))
        return false;
    if (pmu->m_isKXA && !dumpRange(pmu, 0x007A, 0x007C))
        return false;
    if (!one(0x007D) || (fw >= fwNumber(2, 1, 10) && gen3 && !one(0x007E)))
        return false;
    if (fw < fwNumber(2, 1, 18))
        return true;
    if (!one(0x007F))
        return false;
    if (fw < fwNumber(2, 1, 20))
        return true;
    // m_isKXA alone is not enough for this range, though it is for 0x0076 above.
    if ((motionCode || pmu->m_isKXAV) && !dumpRange(pmu, 0x0080, 0x008D))
        return false;
    if (fw < fwNumber(2, 1, 26))
        return true;
    if (!dumpRange(pmu, 0x008E, 0x0093))
        return false;
    if (fw < fwNumber(4, 0, 10))
        return true;
    if (!dumpRange(pmu, 0x0094, 0x0099))
        return false;
    if (fw < fwNumber(4, 0, 17))
        return true;
    if (!dumpRange(pmu, 0x009A, 0x009B))
        return false;
    if (fw < fwNumber(4, 1, 0))
        return true;
    if (!dumpRange(pmu, 0x009C, 0x00A1))
        return false;
    // Takes bits 24 to 31 of the serial number: 0x71001234 gives 0x71 and is asked for 0x00A2,
    // while 0x70001234 is not.
    if (((pmu->m_EEsn >> 24) & 0xFF) == 0x71 && !one(0x00A2))
        return false;
    if (!dumpRange(pmu, 0x00A3, 0x00A4))
        return false;
    return fw < fwNumber(4, 1, 9) || one(0x00A5);
}

// Asks for five registers whatever the firmware version, with errors other than timeouts kept out
// of the report.
void DiagnoseFixtureThread::phaseD(PMU* pmu)
{
    // Newer registers a unit may lack: their answers do not end the run.
    for (unsigned long reg = 0x00A8; reg <= 0x00AC; ++reg)
        dumpRegister(pmu, reg, true);
}

// Works like dumpRegister(), except that timeouts are not counted: any error short of an unplug or
// a cancel lets the dump go on.
bool DiagnoseFixtureThread::dumpPowerRegister(PMU* pmu, unsigned char reg, bool quiet)
{
    unsigned long value = 0;
    const KXResult r = pmu->getPowerRegister(reg, value);
    if (stopsAfter(r))
        return false;
    if (r.isSuccess())
        line(tr("Power Register %1: %2").arg(regText(reg), hex4(value)));
    else if (!quiet)
        errorLine(tr("Power Register %1: Error (%2)").arg(regText(reg), r.toString()));
    return true;
}

bool DiagnoseFixtureThread::powerBoard(PMU* pmu)
{
    line(tr("-- Power Registers --"));
    unsigned long value = 0;
    // Register 0x01 is read ahead of the list because its value decides how long the list is. For
    // that reason a failure here ends the run, whereas a failure in the loop below does not.
    const KXResult r = pmu->getPowerRegister(0x01, value);
    if (stopsAfter(r))
        return false;
    if (!r.isSuccess()) {
        errorLine(tr("Power Register %1: Error (%2)").arg(regText(0x01), r.toString()));
        return false;
    }
    // Drops the low byte, so 0x60312 becomes 0x603. Below 0x602 the list holds 14 registers, at
    // 0x602 it holds 15, and from 0x603 on 36.
    const unsigned long pv = value >> 8;
    QList<unsigned char> regs {0x00, 0x01};
    for (unsigned char reg = 0x40; reg <= 0x4B; ++reg)
        regs << reg;
    if (pv >= 0x602)
        regs << 0x4C;
    if (pv >= 0x603) {
        for (unsigned char reg = 0x4D; reg <= 0x50; ++reg)
            regs << reg;
        for (unsigned char reg = 0x80; reg <= 0x90; ++reg)
            regs << reg;
    }
    for (unsigned char reg : std::as_const(regs))
        if (!dumpPowerRegister(pmu, reg, false))
            return false;
    return true;
}

// Same contract as dumpPowerRegister(): false only when the run must stop, and quiet drops the
// error line.
bool DiagnoseFixtureThread::dumpLightbarRegister(PMU* pmu, int bar, unsigned char reg, bool quiet)
{
    KXDebug(1, Q_FUNC_INFO) << QStringLiteral("Light bar %1: %2:").arg(bar).arg(regText(reg));
    unsigned long value = 0;
    const KXResult r = pmu->getLightBarRegister(static_cast<unsigned char>(bar), reg, value);
    if (stopsAfter(r))
        return false;
    if (r.isSuccess())
        line(tr("Light Bar %1, Register %2: %3").arg(bar).arg(regText(reg), hex4(value)));
    else if (!quiet)
        errorLine(tr("Light Bar %1, Register %2 : Error (%3)").arg(bar).arg(regText(reg), r.toString()));
    return true;
}

// Goes over the bars twice: first for firmware versions and codes, which update the records and
// the two summary lines, then for the register dump.
void DiagnoseFixtureThread::lightBars(PMU* pmu)
{
    line(tr("-- Light Bar Registers --"));
    line(tr("Light Bar count: %1").arg(pmu->m_numLightBars));
    // Kept apart from the record's count, because the unit may report more bars than the record
    // can hold.
    quint32 count = pmu->m_numLightBars;
    if (count == 0) {
        line(tr("Reading real Light Bar count"));
        unsigned long value = 0;
        if (pmu->getRegister(PMU_NUMBER_OF_LIGHT_BARS, value).isSuccess()) {
            // The record keeps only 0 to 16; the report goes by what the unit said.
            pmu->setNumLightBars(quint32(value));
            if (pmu->m_numLightBars != 0) {
                const quint32 bars = pmu->m_numLightBars;
                toMap([bars](PMU& record) { record.setNumLightBars(bars); });
            }
            line(tr("Real Light Bar count: %1").arg(value));
            count = quint32(value);
        }
    }
    for (quint32 i = 0; i < count; ++i) {
        const auto bar = static_cast<unsigned char>(i);
        // Guards the record's arrays, which are indexed by bar. Bars beyond 16 or beyond the
        // record's count are still read and dumped, but nothing is stored for them.
        const bool stored = i < 16 && i < pmu->m_numLightBars;
        const quint64 oldVersion = stored ? pmu->m_EELightBarFWVer[i] : 0;
        const quint64 oldCode = stored ? pmu->m_EELightBarFwCode[i] : 0;
        unsigned long high = 0, low = 0, code = 0;
        if (pmu->getLightBarRegister(bar, 0x03, high).isSuccess() && pmu->getLightBarRegister(bar, 0x04, low).isSuccess()) {
            // The two registers are the upper and lower 16 bits: 0x0201 and 0x0005 give
            // 0x02010005. If either read fails, the stored version stays as it was.
            if (stored)
                pmu->m_EELightBarFWVer[i] = quint64(high) * 65536 + low;
        } else {
            line(tr("Light Bar %1 Firmware: read error").arg(i));
        }
        if (pmu->getLightBarFirmwareCode(bar, code).isSuccess()) {
            if (stored)
                pmu->m_EELightBarFwCode[i] = code;
        } else {
            line(tr("Light Bar %1 FW Code: read error").arg(i));
        }
        // A failed read leaves the old value in place and so does not count as a change; each
        // changed bar is posted once with both values.
        if (stored && (pmu->m_EELightBarFWVer[i] != oldVersion || pmu->m_EELightBarFwCode[i] != oldCode)) {
            const quint64 version = pmu->m_EELightBarFWVer[i];
            const quint64 fwCode = pmu->m_EELightBarFwCode[i];
            toMap([i, version, fwCode](PMU& record) {
                // Only a bar the record counts.
                if (i >= record.m_numLightBars)
                    return;
                record.m_EELightBarFWVer[i] = version;
                record.m_EELightBarFwCode[i] = fwCode;
            });
        }
    }
    // Built from the unit's record, so it has to follow the loop that fills it.
    line(tr("Light Bar Firmware Vers: %1").arg(pmu->getEELightBarFWVersionStr()));
    line(tr("Light Bar Firmware Code: %1").arg(pmu->getEELightBarFwCodeStr()));
    KXDebug(1, Q_FUNC_INFO) << "Light bars:" << count;

    // Built once, at first use: 24 registers whose errors are reported. The five from 0x90 to 0x94
    // are asked quietly after them.
    static const QList<unsigned char> loud = [] {
        QList<unsigned char> regs;
        for (unsigned char reg = 0x40; reg <= 0x47; ++reg)
            regs << reg;
        for (unsigned char reg = 0x80; reg <= 0x8F; ++reg)
            regs << reg;
        return regs;
    }();
    for (quint32 i = 0; i < count; ++i) {
        for (unsigned char reg : loud)
            if (!dumpLightbarRegister(pmu, int(i), reg, false))
                return;
        for (unsigned char reg = 0x90; reg <= 0x94; ++reg)
            if (!dumpLightbarRegister(pmu, int(i), reg, true))
                return;
    }
}

// Same contract as dumpLightbarRegister(), for one battery.
bool DiagnoseFixtureThread::dumpBatteryRegister(PMU* pmu, int battery, unsigned char reg, bool quiet)
{
    KXDebug(1, Q_FUNC_INFO) << QStringLiteral("Battery %1: %2:").arg(battery).arg(regText(reg));
    unsigned long value = 0;
    const KXResult r = pmu->getBatteryRegister(static_cast<unsigned char>(battery), reg, value);
    if (stopsAfter(r))
        return false;
    if (r.isSuccess())
        line(tr("Battery %1, Register %2: %3").arg(battery).arg(regText(reg), hex4(value)));
    else if (!quiet)
        errorLine(tr("Battery %1, Register %2 : Error (%3)").arg(battery).arg(regText(reg), r.toString()));
    return true;
}

bool DiagnoseFixtureThread::batteries(PMU* pmu)
{
    // A failure leaves a trace in the debug log only, not in the report.
    if (!pmu->readBatteryBackupInfo().isSuccess()) {
        KXDebug(100, Q_FUNC_INFO) << "Error trying to detect batteries";
        return false;
    }
    KXDebug(1, Q_FUNC_INFO) << "Batteries found:" << pmu->m_numBatteries;
    QList<QPair<unsigned char, bool>> regs;  // register, quiet
    const auto add = [&](unsigned char first, unsigned char last, bool quiet) {
        // The counter is wider than the register number, so a range ending at 0xFF would still end
        // instead of wrapping to 0.
        for (unsigned int reg = first; reg <= last; ++reg)
            regs.append({static_cast<unsigned char>(reg), quiet});
    };
    // A Gen3 unit is asked for 39 registers per battery, the last five quietly; other units for
    // 36, all with their errors reported.
    if (pmu->m_isGen3) {
        add(0x00, 0x00, false);
        add(0x03, 0x04, false);
        add(0x40, 0x49, false);
        add(0x80, 0x94, false);
        add(0x95, 0x99, true);
    } else {
        add(0x01, 0x02, false);
        add(0x40, 0x47, false);
        add(0x80, 0x99, false);
    }
    // With no batteries found the loop does not run. A firmware code that cannot be read costs one
    // error line, and the battery's registers are still dumped.
    for (quint32 i = 0; i < pmu->m_numBatteries; ++i) {
        unsigned long code = 0;
        const KXResult r = pmu->getBatteryFirmwareCode(static_cast<unsigned char>(i), code);
        if (r.isSuccess())
            line(tr("Battery %1, Firmware Code: %2").arg(i).arg(hex8(code)));
        else
            errorLine(tr("Battery %1, Firmware Code: Error (%2)").arg(i).arg(r.toString()));
        for (const auto& [reg, quiet] : std::as_const(regs))
            if (!dumpBatteryRegister(pmu, int(i), reg, quiet))
                return false;
    }
    return true;
}
