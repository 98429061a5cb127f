// One node's update from the first read to the version check.

#include <zlib.h>

#include "firmwarepackage.h"
#include "firmwareupdatesteps.h"
#include "kxclock.h"
#include "pmu.h"
#include "sensor.h"

namespace {

constexpr int s_checksumRetries = 4;
constexpr int s_maxMismatches = 3;
constexpr int s_bootloadRetries = 4;
constexpr int s_probeAttempts = 10;
constexpr int s_probeGapMs = 4000;
constexpr int s_picSettleSeconds = 17;
constexpr int s_powerVersionWindowMs = 60000;
constexpr int s_powerVersionGapMs = 5000;
constexpr int s_daliDriverPollMs = 15000;

// The buffer is made for one node; whatever way the node's update ends, it goes.
struct FreeBufferOnExit
{
    FirmwareUpdateSteps& steps;
    ~FreeBufferOnExit() { steps.freeUploadBuffer(); }
};

}  // namespace

bool FirmwareUpdateSteps::updateNode()
{
    const FreeBufferOnExit freeBuffer {*this};
    const qint64 startedMs = clock()->steadyMs();
    QString error;
    m_bootloadAccepted = false;
    const auto fail = [&] {
        emit sigQProgressBarSetValue(9999);
        // A wait the stop flag ended is no error of the node's.
        if (!error.isEmpty() && !cancelled())
            printToLogRed(error);
        // The image went in: whatever the node says now, the map must check it.
        if (m_bootloadAccepted)
            markForVerify();
        return false;
    };

    if (!fetchNodeVersionsAndCodes())
        return fail();
    if (m_fixture && checkFixtureBatteryStatus())
        return fail();
    if (!verifyFirmwarePackage() || cancelled())
        return fail();
    prepareUploadBuffer(m_image);
    if (cancelled())
        return fail();
    const quint32 localChecksum =
        quint32(crc32(0L, reinterpret_cast<const Bytef*>(m_uploadBuffer.constData()), uInt(m_uploadBuffer.size())));
    if (cancelled())
        return fail();
    if (m_fixture && (!setTempThrottlingRegisters() || !enableFixtureWirelessWatchdog()))
        return fail();
    if (!uploadDataToNode() || cancelled())
        return fail();
    // The log level is restored once, when the worker ends: here it would undo the page's lowering.
    if (m_fixture && checkFixtureBatteryStatus())
        return fail();
    if (!compareChecksums(localChecksum, error))
        return fail();

    quint64 uptimeBefore = 0;
    const KXResult up = m_fixture ? getPmuPowerUptime(m_fixture, uptimeBefore)
                                  : getSensorPowerUptime(m_sensor, uptimeBefore);
    if (!up.isSuccess()) {
        error = QStringLiteral("Failed to get %1 uptime before bootload").arg(nodeWord());
        return fail();
    }
    if (cancelled())
        return fail();
    if (!bootloadTarget(error))
        return fail();
    if (cancelled())
        return fail();

    if (m_target == FW_PIC_LIVE && !attemptReconnect(uptimeBefore)) {
        // A node that did not come back is not known to run the image: it stays for the next pass.
        if (!cancelled())
            printToLogRed(QStringLiteral("Unable to reconnect to node"));
        return fail();
    }
    bool readFailed = false;
    if (!checkNewVersion(error, readFailed))
        return fail();
    if (readFailed)
        return fail();
    printToLogGreen(QStringLiteral("Firmware update complete"));
    const quint32 sn = nodeSerial();
    KXDebug(100, Q_FUNC_INFO) << QStringLiteral("Finished update of %1").arg(sn, 8, 16, QLatin1Char('0')).toUpper();

    m_remainingSerials.removeAll(sn);
    ++m_nodesDone;
    m_sumSeconds += int((clock()->steadyMs() - startedMs) / 1000);
    m_secondsRemaining = int(m_remainingSerials.size()) * m_sumSeconds / m_nodesDone;
    emit sigNodeSucceeded(sn);
    return true;
}

bool FirmwareUpdateSteps::compareChecksums(quint32 localChecksum, QString& error)
{
    const auto read = [&](unsigned long& checksum) {
        const unsigned long length = static_cast<unsigned long>(m_uploadBuffer.size());
        return m_fixture ? m_fixture->getBootloaderImageChecksum(length, checksum)
                         : m_sensor->getBootloaderImageChecksum(length, checksum);
    };
    int mismatches = 0;
    for (;;) {
        if (cancelled())
            return false;
        unsigned long device = 0;
        KXResult r = read(device);
        for (int retry = 1; !r.isSuccess() && retry <= s_checksumRetries && m_road == Road::Gateway; ++retry) {
            printToLog(QStringLiteral("Retry #%1 for bootloader image checksum").arg(retry));
            if (cancelled())
                return false;
            r = read(device);
        }
        if (!r.isSuccess()) {
            error = m_road == Road::Cable
                        ? QStringLiteral("Error %1 getting CRC from fixture.").arg(r.toString())
                        : QStringLiteral("Error getting bootloader image checksum from node. Skipping node.");
            return false;
        }
        if (quint32(device) == localChecksum) {
            printToLog(QStringLiteral("CRC values match. Local: %1.  PMU: %2.").arg(localChecksum).arg(device));
            return true;
        }
        // Every mismatch is shown, not only the node's first red line.
        const quint32 sn = nodeSerial();
        m_redReportedNodes.removeAll(sn);
        ++mismatches;
        printToLogRed(QStringLiteral("CRC [%1] values don't match. Local: %2.  PMU: %3.")
                          .arg(mismatches)
                          .arg(localChecksum)
                          .arg(device));
        if (mismatches >= s_maxMismatches) {
            m_redReportedNodes.removeAll(sn);
            error = QStringLiteral("No image was written.");
            return false;
        }
    }
}

bool FirmwareUpdateSteps::bootloadTarget(QString& error)
{
    PMU* f = m_fixture;
    const auto unsupported = [&] {
        error = QStringLiteral("Can't bootload - unsupported firmware type %1.").arg(m_target);
        return false;
    };
    const auto radioFailed = [&](const KXResult& r) {
        error = QStringLiteral("The command to bootload the image to the Wireless module failed with error: %1.")
                    .arg(r.toString());
        return false;
    };

    switch (m_target) {
    case FW_PIC_LIVE:
    case FW_EMBER: {
        KXResult r = f ? f->bootloadPIC() : m_sensor->bootloadPIC();
        for (int retry = 1; !r.isSuccess() && retry <= s_bootloadRetries; ++retry) {
            if (cancelled())
                return false;
            printToLog(QStringLiteral("Retry #%1 for bootloading PIC").arg(retry));
            r = f ? f->bootloadPIC() : m_sensor->bootloadPIC();
        }
        if (!r.isSuccess()) {
            error = QStringLiteral("Error bootloading PIC. Skipping node.");
            return false;
        }
        m_bootloadAccepted = true;
        sleepWithProgress(s_picSettleSeconds);
        // The processor restarts; a few probes give it time to answer again.
        for (int attempt = 0; attempt < s_probeAttempts && !cancelled(); ++attempt) {
            unsigned long sn = 0;
            if ((f ? f->getRegister(2, sn) : m_sensor->getRegister(2, sn)).isSuccess())
                break;
            sleepMs(s_probeGapMs);
        }
        return true;
    }
    case FW_WIRELESS: {
        if (!f)
            return unsupported();
        const KXResult r = f->bootloadWireless();
        if (!r.isSuccess())
            return radioFailed(r);
        m_bootloadAccepted = true;
        if (f->m_isGen3) {
            sleepWithProgress(60);
        } else {
            printToLog(QStringLiteral("Waiting for bootloading to complete."));
            printToLog(QStringLiteral("Please be patient. If you cancel at this point, this node will continue bootloading."));
            if (!waitForDaliBootload()) {
                error = QStringLiteral("Error waiting for bootloading to complete.");
                return false;
            }
            printToLog(QStringLiteral("bootloading is complete."));
        }
        const QString text = QStringLiteral("SerialNet v.") + m_versionText;
        changeRecord([f, text] { f->m_EEwirelessFW = text; });
        return true;
    }
    case FW_POWER:
    case HYV_NXP: {
        if (!f)
            return unsupported();
        const KXResult r = f->bootloadPower();
        if (!r.isSuccess()) {
            error = QStringLiteral("The command to bootload the image to the power board failed with error: %1")
                        .arg(r.toString());
            return false;
        }
        m_bootloadAccepted = true;
        if (f->m_isGen3) {
            sleepWithProgress(3);
        } else {
            printToLog(QStringLiteral("Waiting for Power bootloading to complete."));
            printToLog(QStringLiteral("Please be patient. If you cancel at this point, THIS %1 will continue bootloading.")
                           .arg(nodeWord()));
            if (!waitForDaliBootload()) {
                error = QStringLiteral("Error waiting for Power bootloading to complete.");
                return false;
            }
            printToLog(QStringLiteral("Power bootloading is complete."));
        }
        const unsigned version = m_newVersion;
        changeRecord([f, version] { f->m_EEpowerFW = version; });
        return true;
    }
    case FW_LIGHT_BAR: {
        if (!f)
            return unsupported();
        bool anyFailed = false;
        for (quint32 i = 0; i < f->m_numLightBars; ++i) {
            if (!f->bootloadLightBar(i).isSuccess()) {
                anyFailed = true;
                continue;
            }
            m_bootloadAccepted = true;
            const unsigned version = m_newVersion;
            if (i < 16)
                changeRecord([f, i, version] { f->m_EELightBarFWVer[i] = version; });
        }
        if (anyFailed) {
            error = QStringLiteral("One or more light bars failed to bootload");
            return false;
        }
        return true;
    }
    case FW_BATTERY_BACKUP: {
        if (!f)
            return unsupported();
        bool anyFailed = false;
        for (int i = 0; i < m_batteryCount; ++i) {
            if (f->bootloadBattery(unsigned(i)).isSuccess())
                m_bootloadAccepted = true;
            else
                anyFailed = true;
        }
        if (anyFailed) {
            error = QStringLiteral("One or more batteries failed to bootload");
            return false;
        }
        return true;
    }
    case FW_PGE_DRIVER: {
        if (!f)
            return unsupported();
        for (quint32 i = 0; i < f->m_numLightBars; ++i) {
            if (!f->bootloadPGEDriverBoard(i).isSuccess()) {
                error = QStringLiteral("PGE Driver %1 failed to bootload").arg(i);
                return false;
            }
            m_bootloadAccepted = true;
            printToLog(QStringLiteral("Waiting for PGE Driver %1 bootloading to complete.").arg(i));
            printToLog(QStringLiteral("Please be patient. This could take as long as 10 minutes per child."));
            printToLog(QStringLiteral("If you cancel at this point, THIS %1 will continue bootloading.").arg(nodeWord()));
            if (!waitForDaliBootload()) {
                error = QStringLiteral("Error waiting for PGE Driver %1 bootloading to complete.").arg(i);
                return false;
            }
            printToLog(QStringLiteral("PGE Driver %1 bootloading is complete.").arg(i));
            const quint64 version = quint64(m_newVersion) << 8;
            if (i < 16)
                changeRecord([f, i, version] { f->m_EELightBarFWVer[i] = version; });
        }
        return true;
    }
    case FW_BB2_PIC: {
        if (!f)
            return unsupported();
        bool anyFailed = false;
        for (int i = 0; i < m_batteryCount; ++i) {
            if (!f->bootloadBattery(unsigned(i)).isSuccess()) {
                anyFailed = true;
                continue;
            }
            m_bootloadAccepted = true;
            printToLog(QStringLiteral("Waiting for Battery %1 bootloading to complete.").arg(i + 1));
            printToLog(QStringLiteral("If you cancel at this point, THIS battery will continue bootloading."));
            if (!waitForDaliBootload()) {
                error = QStringLiteral("Error waiting for Battery %1 bootloading to complete.").arg(i + 1);
                return false;
            }
            printToLog(QStringLiteral("Battery %1 bootloading is complete.").arg(i + 1));
        }
        if (anyFailed) {
            error = QStringLiteral("One or more batteries failed to bootload");
            return false;
        }
        return true;
    }
    case NORDIC: {
        if (!f)
            return unsupported();
        const KXResult r = f->bootloadWireless();
        if (!r.isSuccess())
            return radioFailed(r);
        m_bootloadAccepted = true;
        return true;
    }
    default:
        return unsupported();
    }
}

bool FirmwareUpdateSteps::checkNewVersion(QString& error, bool& readFailed)
{
    PMU* f = m_fixture;
    const QString imageVersion = m_image && m_image->version ? QString::fromUtf8(m_image->version) : m_versionText;
    const auto mismatch = [&](const QString& read) {
        error = QStringLiteral("Node rebooted to version %1 instead of %2.").arg(read, imageVersion);
        return false;
    };
    const auto failedRead = [&](const QString& text) {
        printToLogRed(text);
        readFailed = true;
    };

    switch (m_target) {
    case NORDIC: {
        if (!sleepMs(5000))
            return false;
        unsigned long v = 0;
        if (!(f ? f->getRegister(155, v) : m_sensor->getRegister(155, v)).isSuccess()) {
            failedRead(QStringLiteral("Can't get new Nordic firmware version from node"));
            return true;
        }
        const QString text = componentVersionText(v);
        if (text != imageVersion)
            return mismatch(text);
        printToLog(QStringLiteral("New Nordic firmware version: %1").arg(text));
        return true;
    }
    case FW_BB2_PIC:
    case FW_BATTERY_BACKUP: {
        if (!f)
            return true;
        for (int i = 0; i < m_batteryCount; ++i) {
            quint64 v = 0;
            bool ok = false;
            unsigned long a = 0, b = 0;
            if (m_target == FW_BB2_PIC) {
                ok = f->getBatteryRegister(quint8(i), 1, a).isSuccess();
                v = a;
            } else {
                ok = f->getBatteryRegister(quint8(i), 3, a).isSuccess() && f->getBatteryRegister(quint8(i), 4, b).isSuccess();
                v = quint64(a) << 16 | b;
            }
            if (!ok) {
                failedRead(QStringLiteral("Can't get new battery %1 firmware version from fixture").arg(i + 1));
                continue;
            }
            const QString text = componentVersionText(v);
            if (text != imageVersion) {
                error = QStringLiteral("Battery %1 rebooted to version %2 instead of %3.").arg(i + 1).arg(text, imageVersion);
                return false;
            }
            printToLog(QStringLiteral("New battery %1 firmware version: %2").arg(i + 1).arg(text));
        }
        return true;
    }
    case FW_WIRELESS: {
        if (!f || f->isEmber())
            return true;
        QString radioCode;
        if (!f->getRegister(66, radioCode).isSuccess() || radioCode.trimmed() == QLatin1String("00000000"))
            return true;
        QString text;
        if (!f->readProtocolVersion(text).isSuccess()) {
            failedRead(QStringLiteral("Can't get new wireless firmware version from node"));
            return true;
        }
        changeRecord([f, text] { f->m_EEwirelessFW = text; });
        if (text != imageVersion)
            return mismatch(text);
        printToLog(QStringLiteral("New wireless firmware version: %1").arg(text));
        return true;
    }
    case FW_POWER:
    case HYV_NXP: {
        if (!f)
            return true;
        unsigned long v = 0;
        const qint64 firstMs = clock()->steadyMs();
        bool ok = false;
        for (;;) {
            ok = f->getPowerRegister(1, v).isSuccess();
            if (ok || clock()->steadyMs() - firstMs >= s_powerVersionWindowMs || !sleepMs(s_powerVersionGapMs))
                break;
        }
        if (!ok) {
            if (!cancelled())
                failedRead(QStringLiteral("Can't get new power firmware version from node"));
            return !cancelled();
        }
        changeRecord([f, v] { f->m_EEpowerFW = v; });
        const QString text = componentVersionText(v);
        if (text != imageVersion)
            return mismatch(text);
        printToLog(QStringLiteral("New power firmware version: %1").arg(text));
        return true;
    }
    case FW_LIGHT_BAR: {
        if (!f)
            return true;
        for (quint32 i = 0; i < f->m_numLightBars; ++i) {
            unsigned long a = 0, b = 0;
            if (!f->getLightBarRegister(quint8(i), 3, a).isSuccess() || !f->getLightBarRegister(quint8(i), 4, b).isSuccess()) {
                failedRead(QStringLiteral("Can't get new light bar %1 firmware version from fixture").arg(i));
                continue;
            }
            const quint64 v = quint64(a) << 16 | b;
            if (i < 16)
                changeRecord([f, i, v] { f->m_EELightBarFWVer[i] = v; });
            const QString text = componentVersionText(v);
            if (text != imageVersion) {
                error = QStringLiteral("Light bar %1 rebooted to version %2 instead of %3.").arg(i).arg(text, imageVersion);
                return false;
            }
            printToLog(QStringLiteral("New light bar %1 firmware version: %2").arg(i).arg(text));
        }
        return true;
    }
    case FW_PIC_LIVE:
    case FW_EMBER: {
        QString text;
        if (!(f ? f->getRegister(0, text) : m_sensor->getRegister(0, text)).isSuccess()) {
            failedRead(QStringLiteral("Can't get new firmware version from node"));
            return true;
        }
        bool ok = false;
        const quint64 version = text.trimmed().toULongLong(&ok, 16);
        if (!ok) {
            failedRead(QStringLiteral("Firmware version would not convert correctly from '%1'.").arg(text));
            return true;
        }
        if (f)
            changeRecord([f, version] { f->m_EEfwRevDate = version; });
        emit sigNewFirmware(static_cast<unsigned long>(nodeSerial()), version);
        QString formatted;
        convertVerToVerStr(version, formatted);
        const QString release = formatted.section(QLatin1Char(' '), 0, 0);
        if (release != imageVersion)
            return mismatch(release);
        printToLog(QStringLiteral("New firmware version: %1").arg(formatted));
        return true;
    }
    case FW_PGE_DRIVER: {
        if (!f)
            return true;
        printToLog(QStringLiteral("Waiting for DALI driver bootloading to complete."));
        printToLog(QStringLiteral("Please be patient. This could take as long as 10 minutes per child."));
        printToLog(QStringLiteral("If you cancel at this point, THIS node will continue bootloading."));
        for (;;) {
            if (!sleepMs(s_daliDriverPollMs))
                return false;
            unsigned long busy = 0;
            if (!f->getRegister(124, busy).isSuccess()) {
                error = QStringLiteral("Error waiting for DALI driver bootloading to complete.");
                return false;
            }
            if (busy == 0)
                break;
        }
        printToLog(QStringLiteral("DALI driver bootloading is complete."));
        QString reply;
        if (!f->readDaliMemoryBank(0, 0, 9, 2, reply).isSuccess() || !reply.endsWith(QLatin1String("01"))) {
            error = QStringLiteral("Failed to get PGE driver board version.");
            return false;
        }
        const QString text = daliVersionText(reply);
        if (text != imageVersion) {
            error = QStringLiteral("Rebooted to driver board version %1 instead of %2.").arg(text, imageVersion);
            return false;
        }
        printToLog(QStringLiteral("New PGE Driver version: %1").arg(text));
        return true;
    }
    default:
        return true;
    }
}
