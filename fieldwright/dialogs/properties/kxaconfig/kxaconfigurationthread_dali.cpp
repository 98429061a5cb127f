// DALI enumeration and driver identification: the fixture counts its DALI
// children, the worker reads each child's identity from memory bank 0, finds
// whether the drivers report energy as DiiA devices, works out the power
// meter method from the GTINs and prepares the drivers for power analysis.

#include "kxaconfigurationthread.h"

#include "fixturecharacterization.h"
#include "gtin_item.h"
#include "platformmap.h"
#include "kxafixture.h"

namespace {

// Bit in m_flags cleared when the drivers turn out to be of several families, so that the zeros
// then stored as power numbers do not count as valid.
constexpr quint32 s_powerValuesValid = 0x20;
constexpr unsigned char s_queryDeviceType = 153;
constexpr unsigned char s_queryNextDeviceType = 167;
// Upper bound on the device type queries to one child, so a driver that keeps answering without an
// end mark cannot hold the worker.
constexpr int s_deviceTypeQueries = 64;
// Pause before a child's memory bank read. Steps A, B and D of getDaliChildrenInfo each take it
// once per child, so four children cost at least 3 * 4 * 200 = 2400 ms.
constexpr int s_childReadPauseMs = 200;
constexpr int s_busyPollMs = 500;

bool isKXAV(const PMU* p)
{
    return p->m_isKXAV || p->m_isKXAV_S_01;
}

bool isQPM010V(const PMU* p)
{
    // m_qpmIs010V holds what updateQPMType last read from the device, so the answer is current
    // only after that call.
    return p->m_isQPM && p->m_qpmIs010V;
}

// A KXA adapter of none of the particular kinds.
bool isPlainAdapter(const PMU* p)
{
    return p->m_isKXA && !isKXAV(p) && !p->m_isDaliKind15 && !p->m_isQPM;
}

// Whether 0x7A carries the power meter type.
bool writesMeterType(const PMU* p)
{
    // A QPM in 0-10V mode is left out: needsEnumeration settles its method without the DALI bus.
    return isPlainAdapter(p) || (p->m_isQPM && !p->m_qpmIs010V);
}

bool isCharacterizable(const QString& platformName)
{
    // Goes by the start of the platform name alone, case included; the families with these
    // prefixes take a characterization chosen by the user.
    return platformName.startsWith(QLatin1String("KXA-CA")) || platformName.startsWith(QLatin1String("KXA-FA"));
}

// The hexadecimal digits of a reply that fit 32 bits.
bool hex32(const QString& digits, quint32& value)
{
    // Parsed in 64 bits first so that too large a number is refused instead of cut: "FFFFFFFF"
    // passes, "100000000" does not. Empty or non-hexadecimal text fails too, and value is then
    // left as it was.
    bool ok = false;
    const qulonglong v = digits.toULongLong(&ok, 16);
    if (!ok || v > 0xFFFFFFFFull)
        return false;
    value = quint32(v);
    return true;
}

// A read that failed, or succeeded with a malformed reply, fails the fixture: never 2,
// nor 1 (which means drivers of several families).
KXResult readFailure(KXResult r)
{
    // Called once a read has been rejected, so a Success here means that the reply was malformed.
    // Unexpected is turned into Failure because awaitEnumeration takes it for drivers of several
    // families; other codes pass through unchanged.
    return r.isSuccess() || r == KXResult::Unexpected ? KXResult(KXResult::Failure) : r;
}

}  // namespace

// Asked in beginEnumeration and again in awaitEnumeration, which must get the same answer: a
// fixture let through without enumeration has no timers. For a QPM the mode must have been read
// before the first call.
bool KXAConfigurationThread::needsEnumeration(KXAFixture* p)
{
    if (isKXAV(p)) {
        // The KXAV kinds are tested first, so one that is also of kind 15 gets method 0 and not
        // the 2 given below. Only the S_01 variant, when neither kind 15 nor a 0-10V QPM, has a
        // bus to enumerate.
        if (p->m_isKXAV_S_01 && !p->m_isDaliKind15 && !isQPM010V(p))
            return true;
        p->m_powerMeterMethod = 0;
        return false;
    }
    if (p->m_isDaliKind15 || isQPM010V(p)) {
        p->m_powerMeterMethod = 2;
        return false;
    }
    return true;
}

// Asks the device for its mode through register 0x9C. The flag is cleared before the read, so a
// failed read or an unknown mode leaves the fixture treated as DALI. The result tells only whether
// the read worked; an unknown mode still returns success.
KXResult KXAConfigurationThread::updateQPMType()
{
    KXAFixture* p = m_pmu;
    p->m_qpmIs010V = false;
    QString mode;
    const KXResult r = p->getRegister(0x9C, mode);
    if (r.isSuccess()) {
        if (mode == QLatin1String("02")) {
            p->m_qpmIs010V = true;
            KXDebug(100, Q_FUNC_INFO) << "QPM in 0-10V mode" << p->getEESNStr();
        } else if (mode == QLatin1String("01")) {
            KXDebug(100, Q_FUNC_INFO) << "QPM in DALI mode";
        } else {
            KXDebug(1, Q_FUNC_INFO) << "ERROR: QPM in unknown mode:" << p->getEESNStr() << mode;
        }
    }
    return r;
}

// First phase: moves the fixture from m_enumerationQueue to m_enumerating, or fails it. Either way
// it leaves the queue, unless the join did not come about, in which case the method returns
// without touching the lists itself.
void KXAConfigurationThread::beginEnumeration()
{
    KXAFixture* p = m_pmu;
    // The mode decides whether a QPM needs enumeration at all, so it is read from the device, and
    // the network joined, before that question is asked.
    if (p->m_isQPM) {
        if (!joinIfNecessary())
            return;
        m_didDeviceWork = true;
        if (!updateQPMType().isSuccess()) {
            printToLogRed(tr("Error communicating with fixture"));
            failFixture(p);
            return;
        }
    }
    // Such a fixture still passes through m_enumerating, where awaitEnumeration gives it its child
    // count. Each phase passed adds one step to the progress bar, whose maximum is four per
    // fixture.
    if (!needsEnumeration(p)) {
        m_enumerationQueue.removeAll(p);
        m_enumerating.append(p);
        printToLogBlack(tr("No Enumeration necessary"));
        addProgress(1);
        return;
    }
    if (!joinIfNecessary())
        return;
    m_didDeviceWork = true;
    printToLogBlack(tr("Begin Enumeration"));
    // The meter type is set to ff for the time of the enumeration; step G of getDaliChildrenInfo
    // writes the method found in its place.
    if (writesMeterType(p) && !p->setRegister(0x7A, QStringLiteral("ff")).isSuccess()) {
        printToLogRed(tr("Error communicating with fixture, unable to start Enumeration"));
        failFixture(p);
        return;
    }
    m_enumerationQueue.removeAll(p);
    if (!p->enumerateKXA().isSuccess()) {
        printToLogRed(tr("Error starting Enumeration"));
        failFixture(p);
        return;
    }
    m_enumerating.append(p);
    // Started only once the device has accepted the command. The first poll is therefore due
    // s_enumerationPollMs later, and the phase time-out counts from here.
    startWaitTimersForFixture(p);
    addProgress(1);
}

// Second phase, called on each pass for a fixture in m_enumerating. Most calls find no poll due
// and fall through to the time-out check. When the device reports its count, the children are read
// within the same call, and the fixture moves to m_powerQueue or fails.
void KXAConfigurationThread::awaitEnumeration()
{
    KXAFixture* p = m_pmu;
    // Handled before the timers are looked at, because these fixtures were never given one. They
    // count as having a single child, as expected, so no mismatch is reported.
    if (!needsEnumeration(p)) {
        p->setDaliChildCount(1);
        p->m_expectedDaliChildCount = 1;
        m_enumerating.removeAll(p);
        m_powerQueue.append(p);
        addProgress(1);
        return;
    }
    if (isCancelled())
        return;
    const qint64 waited = waitElapsed(p);
    if (waited < 0) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Failed to find timer for fixture" << p->getEESNStr();
    } else if (waited >= s_enumerationPollMs) {
        // The USB adapter moves to the fixture's network only for a poll that is due.
        if (!joinIfNecessary() || isCancelled())
            return;
        // Only the poll timer restarts. The time-out timer keeps running from the start of the
        // enumeration: with three fixtures in the run it expires after 240000 + 3 * 10000 = 270000
        // ms.
        restartWaitTimer(p);
        m_didDeviceWork = true;
        unsigned long n = 0;
        if (!p->getRegister(0x68, n).isSuccess()) {
            printToLogRed(tr("Error checking Enumeration"));
            m_enumerating.removeAll(p);
            failFixture(p);
            return;
        }
        if (n == 0) {
            printToLogRed(tr("Enumeration failed (reported 0 children)"));
            m_enumerating.removeAll(p);
            failFixture(p);
            return;
        }
        // 255 is the device's mark for an enumeration still under way, so it must be sorted out
        // before the limit below, which would make 16 children of it.
        if (n == 255) {
            KXDebug(999, Q_FUNC_INFO) << "Still Enumerating" << p->getEESNStr();
        } else {
            // A count above 16 is cut to 16 and the run goes on with the first 16 children: a
            // reported 20 is stored as 16.
            if (n >= 17) {
                KXDebug(1, Q_FUNC_INFO) << "Error: KXA" << p->getEESNStr() << " reports too many children:" << n;
                n = 16;
            }
            p->setDaliChildCount(quint8(n));
            p->setNumLightBars(quint32(n));
            if (p->m_expectedDaliChildCount == 0)
                p->m_expectedDaliChildCount = quint8(n);
            // A wrong count is shown and signalled but does not end the fixture; its children are
            // still read. A fixture with no expected count took the found one just above and
            // cannot differ.
            if (n != p->m_expectedDaliChildCount) {
                printToLogRed((n == 1 ? tr("Found %1 DALI child, expected %2") : tr("Found %1 DALI children, expected %2"))
                                  .arg(n)
                                  .arg(p->m_expectedDaliChildCount));
                emit sigFixtureWrongChildCount(p->serial());
            } else {
                printToLogGreen((n == 1 ? tr("Found %1 DALI child") : tr("Found %1 DALI children")).arg(n));
            }
            // Taken off the list before the long read of the children. From here the result alone
            // decides: the power queue, a failure, or nothing when the run was cancelled.
            m_enumerating.removeAll(p);
            const KXResult r = getDaliChildrenInfo();
            if (r == KXResult::Success) {
                m_powerQueue.append(p);
                addProgress(1);
            } else if (r == KXResult::Unexpected) {
                // Drivers of several families: no power analysis. Reported, so the run counts it.
                p->m_powerAt0 = p->m_powerAt1 = p->m_powerAt100 = 0;
                // The zeros stay in the record because failFixture is told to keep the power
                // numbers; otherwise it would overwrite them with 0xFFFFFF.
                p->m_flags &= ~s_powerValuesValid;
                addProgress(1);
                printToLogRed(tr("Fixture not configured: its DALI drivers are of more than one product family"));
                failFixture(p, true);
            } else if (!isCancelled() && remaining().contains(p->serial())) {
                // A step of the read may have failed the fixture itself. Failing it again would
                // signal the dialog twice and count the progress twice, so it must still be among
                // the remaining ones.
                failFixture(p);
            }
            return;
        }
    }
    // Checked only while the fixture is still in this phase; one that moved on or failed above is
    // left alone.
    if (m_enumerating.contains(p) && timedOut(p)) {
        printToLogRed(tr("Enumeration failed: timed out"));
        failFixture(p);
    }
}

// Returns 1 when every child reports device type 51, 0 when at least one does not, and -1 when
// register 0x68 could not be read or set to 0. A failed DALI query gives 0, not -1, so the drivers
// are then judged by their GTINs.
int KXAConfigurationThread::findIfDiiACompliant(KXAFixture* p)
{
    // The child count is kept here because register 0x68 is set to 0 during the queries. The loops
    // below leave by break, never by return, so that the write back is reached after an early stop
    // or a cancel too.
    unsigned long kept = 0;
    if (!p->getRegister(0x68, kept).isSuccess()) {
        printToLogRed(tr("Error getting number of light bars"));
        return -1;
    }
    if (!p->setRegister(0x68, QStringLiteral("00")).isSuccess()) {
        printToLogRed(tr("Error setting number of light bars to 0"));
        return -1;
    }
    int compliant = 0;
    bool stopped = false;
    for (int child = 0; child < p->m_daliChildCount && !stopped && !isCancelled(); ++child) {
        unsigned char command = s_queryDeviceType;
        for (int k = 0; k < s_deviceTypeQueries && !isCancelled(); ++k) {
            QString reply;
            const KXResult r = p->dali_command(quint8(child), command, 0, reply);
            if (!r.isSuccess()) {
                KXDebug(100, Q_FUNC_INFO) << "Error: dali_command returned KXResult" << r.toString();
                stopped = true;
                break;
            }
            // A reply is data followed by the status "01". A first answer "FF01" switches to the
            // query for the next type, "3301" counts the child, and "FE01" ends its list
            // uncounted.
            if (!reply.endsWith(QLatin1String("01"))) {
                KXDebug(700, Q_FUNC_INFO) << "Child" << child << "not DiiA Compliant";
                stopped = true;
                break;
            }
            const QString type = reply.chopped(2).toUpper();
            if (type == QLatin1String("FF")) {
                command = s_queryNextDeviceType;  // several device types: walk them
            } else if (type == QLatin1String("FE")) {
                break;  // no further device type
            } else if (type == QLatin1String("33")) {
                ++compliant;  // device type 51, energy reporting
                break;
            }
        }
    }
    // The register takes two hexadecimal digits: a kept count of 4 goes back as "04", 16 as "10".
    const QString back = QStringLiteral("%1").arg(kept, 2, 16, QLatin1Char('0'));
    if (!p->setRegister(0x68, back).isSuccess())
        printToLogRed(tr("Error setting number of light bars to %1").arg(back));
    return compliant == p->m_daliChildCount ? 1 : 0;
}

// Maps the 12-digit GTIN part to a method. The GTIN table is asked first, so a row there overrides
// the prefix and the lists below. Unknown drivers get 2, which makes getDaliChildrenInfo ask the
// user for power numbers unless all of them are light engines.
quint8 KXAConfigurationThread::getPowerMeterMethod(QString& gtin)
{
    GTIN_Item row;
    if (platformmap_get_gtin_item(row, gtin)) {
        printToLogBlack(tr("Found %1 GTIN for %2 [%3]").arg(row.name, gtin).arg(row.power_meter_method));
        return quint8(row.power_meter_method);
    }
    KXDebug(700, Q_FUNC_INFO) << "Failed to find gtin" << gtin << "in list of known gtins";
    if (gtin.startsWith(QLatin1String("4B58"))) {
        printToLogBlack(tr("Found KX prefix (%1)").arg(gtin));
        return 0;
    }
    static const QStringList xitanium = {QStringLiteral("00B5DC6BDD00"), QStringLiteral("00B5DC6BE159")};
    static const QStringList osram = {QStringLiteral("000ABDE823FD"), QStringLiteral("000ABDE823EC"),
                                      QStringLiteral("03AFA3A21854"), QStringLiteral("03AFA3A2180F")};
    if (xitanium.contains(gtin)) {
        printToLogBlack(tr("Found Philips Xitanium driver (%1)").arg(gtin));
        return 1;
    }
    if (osram.contains(gtin)) {
        printToLogBlack(tr("Found OSRAM GTIN (%1)").arg(gtin));
        return 3;
    }
    printToLogBlack(tr("Found unknown prefix (%1)").arg(gtin));
    return 2;
}

// Reads the children of the current fixture in steps A to G. Unexpected from step D means several
// families; a cancel comes back as Failure. The phase lists are left to awaitEnumeration, which
// acts on the result.
KXResult KXAConfigurationThread::getDaliChildrenInfo()
{
    KXAFixture* p = m_pmu;
    const int count = p->m_daliChildCount;
    m_didDeviceWork = true;

    // A. Serial numbers.
    for (int i = 0; i < count; ++i) {
        if (!pauseMs(s_childReadPauseMs))
            return KXResult::Failure;
        QString reply;
        const KXResult r = p->readDaliMemoryBank(quint8(i), 0, 11, 4, reply);
        // Four bytes come back as eight digits and the status "01": "12AB34CD01" gives the serial
        // number 12AB34CD. Success alone is not enough, since the reply may still lack the status.
        if (!r.isSuccess() || !reply.endsWith(QLatin1String("01"))) {
            printToLogRed(tr("Error getting serial number of child %1").arg(i));
            return readFailure(r);
        }
        quint32 sn = 0;
        if (!hex32(reply.chopped(2), sn)) {
            printToLogRed(tr("Error converting serial number of child %1: %2").arg(i).arg(reply));
            return KXResult::Failure;
        }
        p->setDaliChildSerialNumber(quint8(i), sn);
        printToLogBlack(tr("Child %1 serial number is %2").arg(i).arg(QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0')).toUpper()));
    }

    // B. Firmware versions, kept in the light-bar firmware slots.
    for (int i = 0; i < count; ++i) {
        if (!pauseMs(s_childReadPauseMs))
            return KXResult::Failure;
        QString reply;
        const KXResult r = p->readDaliMemoryBank(quint8(i), 0, 9, 2, reply);
        if (!r.isSuccess() || !reply.endsWith(QLatin1String("01"))) {
            printToLogRed(tr("Error getting firmware version of child %1").arg(i));
            return readFailure(r);
        }
        // Two bytes give four digits, of which the first is skipped: "0123" reads as version 1.2.3
        // and is stored as 0x01020300.
        const QString digits = reply.chopped(2);
        bool ok = digits.size() >= 4;
        quint64 d[3] = {};
        for (int k = 0; ok && k < 3; ++k)
            d[k] = digits.mid(k + 1, 1).toULongLong(&ok, 16);
        if (!ok) {
            printToLogRed(tr("Error converting firmware version of child %1: %3").arg(i).arg(reply));
            return KXResult::Failure;
        }
        // Keeps the index within the 16 firmware slots and the light bar count. A child outside
        // them loses only its version, and the read goes on.
        if (i < 16 && quint32(i) < p->m_numLightBars) {
            p->m_EELightBarFWVer[i] = d[0] << 24 | d[1] << 16 | d[2] << 8;
            printToLogBlack(tr("Child %1 firmware version is %2")
                                .arg(i)
                                .arg(QStringLiteral("%1.%2.%3").arg(d[0]).arg(d[1]).arg(d[2])));
        } else {
            printToLogRed(tr("Error setting firmware version of child %1: light bar count is %3")
                              .arg(i)
                              .arg(p->m_numLightBars));
        }
    }

    // C. Energy reporting.
    quint8 method = 255;
    const int diia = findIfDiiACompliant(p);
    // A cancelled query counts too few children and would look like drivers that do not comply, so
    // the cancel is checked before the result is used.
    if (isCancelled())
        return KXResult::Failure;
    if (diia < 0) {
        printToLogRed(tr("Error determining DiiA compliance"));
        return KXResult::Failure;
    }
    const bool compliant = diia != 0;
    if (compliant) {
        KXDebug(100, Q_FUNC_INFO) << "Device is fully DiiA compliant";
        // Method 4 is final. The loop below still reads the GTINs for the product codes, but
        // neither looks up a method nor compares the children's.
        method = 4;
    } else {
        KXDebug(100, Q_FUNC_INFO) << "Device is not fully DiiA compliant";
    }

    // D. GTINs: the method of the drivers and their families.
    int characterizable = 0;
    int lightEngines = 0;
    // Shared by steps D and F. Six bytes must give exactly 12 digits plus the status, 14
    // characters in all; the status is cut off before the GTIN is handed back.
    const auto readGtin = [this, p](int i, QString& gtin) {
        QString reply;
        const KXResult r = p->readDaliMemoryBank(quint8(i), 0, 3, 6, reply);
        if (!r.isSuccess() || reply.size() != 14 || !reply.endsWith(QLatin1String("01"))) {
            printToLogRed(tr("Error getting GTIN bytes 3-8 of child %1: (%2)").arg(i).arg(reply));
            return readFailure(r);
        }
        gtin = reply.left(12);
        return KXResult(KXResult::Success);
    };
    for (int i = 0; i < count; ++i) {
        if (!pauseMs(s_childReadPauseMs))
            return KXResult::Failure;
        QString gtin;
        const KXResult r = readGtin(i, gtin);
        if (!r.isSuccess())
            return r;
        if (!compliant) {
            if (p->m_isKXAV_S_01) {
                method = 0;
                KXDebug(700, Q_FUNC_INFO) << "KXAV_S_01 is always KX_POWER_METER_METHOD:" << 0;
            } else {
                const quint8 m = getPowerMeterMethod(gtin);
                // The first child sets the method and the others must agree. If child 0 gives 1
                // and child 1 gives 3, the read ends with Unexpected and no meter type is written.
                if (i == 0) {
                    method = m;
                } else if (m != method) {
                    KXDebug(1, Q_FUNC_INFO) << "Power meter methods did not match:" << method << m;
                    printToLogRed(tr("This KXA contains more than one product family."));
                    printToLogRed(tr("Power analysis is not supported for a KXA with more than one type of fixture attached."));
                    return KXResult::Unexpected;
                }
            }
        }
        // The product code is the low 32 bits of the GTIN part: "00B5DC6BDD00" gives "DC6BDD00".
        const QString codeText = gtin.right(8);
        quint32 code = 0;
        // Not fatal, but the child is then counted in neither family. The comparisons with count
        // below fail for it, so one such child rules out the characterization chooser.
        if (!hex32(codeText, code)) {
            printToLogRed(tr("Error converting product code of child %1: %2").arg(i).arg(codeText));
            continue;
        }
        p->setDaliChildProdCode(quint8(i), code);
        platform row;
        if (!platformmap_get_platform(row, code)) {
            if (method == 0)
                printToLogBlack(tr("Child %1 product code is unknown: %2").arg(i).arg(code));
            else
                printToLogBlack(tr("Child %1 product code is %2").arg(i).arg(codeText));
            continue;
        }
        if (row.name.contains(QLatin1String("PGE-")))
            ++lightEngines;
        else if (isCharacterizable(row.name))
            ++characterizable;
        if (method == 0)
            printToLogBlack(tr("Child %1 product name is %2").arg(i).arg(row.name));
        else
            printToLogBlack(tr("Child %1 product code is %2").arg(i).arg(codeText));
    }

    // One characterization is written to all children, so each of them must be of a kind that
    // takes it. This branch does not depend on the method, and the power numbers of step F are not
    // asked for here.
    if (count > 0 && characterizable == count) {
        // E. The user picks the characterization; one worker's question at a time.
        if (!waitUntil([this] { return !m_characterizationBusy.load(); }, s_answerMs, s_busyPollMs))
            return KXResult::Failure;
        {
            // Drops a choice left from an earlier question, so that only an answer to this one can
            // be applied.
            std::lock_guard lock(m_answerLock);
            m_chosenCharacterization.reset();
        }
        const QString text = tr("Fixture: %1 (%2)").arg(p->m_mapName, p->getEESNStr());
        // A question like the others (ask): none for a stopped run, and the dialog shows the
        // chooser only while this waits.
        const int answered =
            ask([&] { emit sigShowFixtureCharacterizationSelectDialog(text, quint32(p->m_EEprodCode)); },
                {s_answerChosen});
        if (isCancelled())
            return KXResult::Failure;
        std::unique_ptr<FixtureCharacterization> chosen;
        {
            // The dialog stores its choice under the same lock before it answers. The choice is
            // moved out and the member emptied, so nothing is carried over to the next fixture.
            std::lock_guard lock(m_answerLock);
            // Unanswered in time counts as nothing chosen.
            if (answered == s_answerChosen)
                chosen = std::move(m_chosenCharacterization);
            m_chosenCharacterization.reset();
        }
        // Going without a characterization does not fail the fixture: the drivers keep their
        // settings and step G still records the method.
        if (!chosen) {
            printToLogRed(tr("Failed to find a valid characterization"));
        } else {
            KXDebug(500, Q_FUNC_INFO) << "Applying Fixture Characterization:" << chosen->m_name << chosen->m_uuid;
            // Both are copied out first because chosen is null once it has been moved into
            // nameCharacterization.
            const int minDim = chosen->m_mindim;
            const QList<int> curve = chosen->m_curve;
            // It reaches the map with the record that names it, whatever the fixture's outcome:
            // the drivers are given it now.
            p->nameCharacterization(std::move(chosen));
            if (p->writeAllDaliChildrenMinDim(minDim, false))
                printToLogBlack(tr("Set min dim"));
            else
                printToLogRed(tr("Failed to set min dim"));
            if (p->writeAllDaliChildrenCurve(curve, false))
                printToLogBlack(tr("Wrote characterization data"));
            else
                printToLogRed(tr("Failed to write characterization data"));
        }
    } else if (lightEngines != count && method == 2) {
        // F. Drivers of unknown kind: the user's numbers, a fixed minimum and curve.
        const KXResult numbers = getPowerNumbers();
        if (!numbers.isSuccess())
            return numbers;
        if (p->writeAllDaliChildrenMinDim(5, false))
            printToLogBlack(tr("Set minimum dimming level for all children to 5"));
        else
            printToLogRed(tr("Error setting minimum dimming level for all children to 5"));
        // The GTINs are read again because step D kept the codes but not which children are
        // characterizable. Only those get the fixed curve; the others keep theirs.
        for (int i = 0; i < count; ++i) {
            if (!pauseMs(s_childReadPauseMs))
                return KXResult::Failure;
            QString gtin;
            const KXResult r = readGtin(i, gtin);
            if (!r.isSuccess())
                return r;
            quint32 code = 0;
            if (!hex32(gtin.right(8), code)) {
                printToLogRed(tr("Error converting product code of child %1: %2").arg(i).arg(gtin.right(8)));
                continue;
            }
            platform row;
            if (platformmap_get_platform(row, code) && isCharacterizable(row.name)) {
                QList<int> curve = {65440, 38692, 50357, 59115, 38038, 21, 168, 56, 200};
                QString reply;
                const KXResult w = p->writeDaliDimCurve(quint8(i), curve, reply);
                if (!w.isSuccess()) {
                    KXDebug(1, Q_FUNC_INFO) << "Error from writeAllDaliChildrenCurve (child, result):" << i << reply;
                    return readFailure(w);
                }
            }
        }
    }

    // G. The method, on the fixture and (for the kinds that keep it) in 0x7A.
    if (writesMeterType(p)) {
        // Replaces the ff written before the enumeration, as two digits: method 3 becomes "03".
        const KXResult w = p->setRegister(0x7A, QStringLiteral("%1").arg(method, 2, 16, QLatin1Char('0')));
        if (!w.isSuccess()) {
            printToLogRed(tr("Error writing Power Meter Type"));
            return readFailure(w);
        }
    }
    // Set last, so that a failure in an earlier step leaves the copy's former method. The later
    // phases go by it, among them the choice of the estimator for method 2.
    p->m_powerMeterMethod = method;
    return KXResult::Success;
}
