#include "firmwareupdatesteps.h"

#include <QMutexLocker>
#include <QSettings>

#include <algorithm>

#include "firmwarepackage.h"
#include "kxclock.h"
#include "kxloglevel.h"
#include "platformmap.h"
#include "pmu.h"
#include "rvmodel.h"
#include "sensor.h"

namespace {

constexpr int s_pageBytes = 32;
constexpr int s_writeAttempts = 10;
constexpr int s_reconnectAttempts = 30;
constexpr int s_cableReconnectAttempts = 10;
constexpr int s_daliPollMs = 5000;
// A clock pause is at most this long, so that a cancel is seen soon.
constexpr int s_sleepStepMs = 100;

}  // namespace

FirmwareUpdateSteps::FirmwareUpdateSteps(Road road, QObject* parent) : QObject(parent), m_road(road)
{
    setRecordChanger(nullptr);
}

FirmwareUpdateSteps::~FirmwareUpdateSteps() = default;

KXClock* FirmwareUpdateSteps::clock() const
{
    return m_clock ? m_clock : KXClock::current();
}

void FirmwareUpdateSteps::setRecordChanger(std::function<void(const std::function<void()>&)> changer)
{
    if (changer) {
        m_changer = std::move(changer);
        return;
    }
    m_changer = [this](const std::function<void()>& change) {
        if (!m_model) {
            change();
            return;
        }
        QMutexLocker locked(&m_model->recordLock());
        change();
    };
}

void FirmwareUpdateSteps::changeRecord(const std::function<void()>& change)
{
    m_changer(change);
}

void FirmwareUpdateSteps::setNode(PMU* fixture, Sensor* sensor)
{
    m_fixture = fixture;
    m_sensor = fixture ? nullptr : sensor;
    m_sensorFwCode = 0;
}

quint32 FirmwareUpdateSteps::nodeSerial() const
{
    if (m_fixture)
        return quint32(m_fixture->m_EEsn);
    if (m_sensor)
        return quint32(m_sensor->m_EEsn);
    return 0;
}

QString FirmwareUpdateSteps::nodeWord() const
{
    return m_road == Road::Cable ? QStringLiteral("fixture") : QStringLiteral("node");
}

QString FirmwareUpdateSteps::logPrefix() const
{
    const bool node = m_fixture || m_sensor;
    const bool channel = m_road == Road::Gateway && !m_channelName.isEmpty();
    QString prefix;
    if (node)
        prefix = QStringLiteral("%1").arg(nodeSerial(), 8, 16, QLatin1Char('0')).toUpper();
    if (node && channel)
        prefix += QLatin1Char('/');
    if (channel)
        prefix += m_channelName;
    if (!prefix.isEmpty())
        prefix += QLatin1Char(' ');
    return prefix;
}

void FirmwareUpdateSteps::printToLog(const QString& text)
{
    emit sigPrintToLog(logPrefix() + text, false);
}

void FirmwareUpdateSteps::printToLogGreen(const QString& text)
{
    emit sigPrintToLogGreen(logPrefix() + text, false);
}

void FirmwareUpdateSteps::printToLogRed(const QString& text)
{
    // Only a node's first red line is shown; the later ones go to the log file.
    bool fileOnly = false;
    if (m_fixture || m_sensor) {
        const quint32 sn = nodeSerial();
        if (m_redReportedNodes.contains(sn))
            fileOnly = true;
        else
            m_redReportedNodes << sn;
    }
    emit sigPrintToLogRed(logPrefix() + text, fileOnly);
}

bool FirmwareUpdateSteps::sleepMs(int ms)
{
    KXClock* c = clock();
    const qint64 deadline = c->steadyMs() + ms;
    for (;;) {
        if (cancelled())
            return false;
        const qint64 left = deadline - c->steadyMs();
        if (left <= 0)
            return true;
        c->pause(int(std::min<qint64>(left, s_sleepStepMs)));
    }
}

void FirmwareUpdateSteps::restoreLogLevel()
{
    const int level = QSettings().value(QStringLiteral("logLevel"), 700).toInt();
    kxSetLogLevel(level);
    KXDebug(1, Q_FUNC_INFO) << "Log level restored to" << level;
}

// Battery check.

bool FirmwareUpdateSteps::checkFixtureBatteryStatus()
{
    m_batteryCount = 0;
    if (!m_fixture)
        return false;
    const quint64 majorMinor = (m_fixture->m_EEfwRevDate >> 32) & 0xFFFF;
    if (majorMinor < 0x201)
        return false;
    unsigned long bits = 0;
    if (!m_fixture->getRegister(109, bits).isSuccess()) {
        printToLogRed(QStringLiteral("Can't communicate with fixture. Skipping fixture."));
        return true;
    }
    if (bits & 0x1)
        ++m_batteryCount;
    if (bits & 0x2)
        ++m_batteryCount;
    if (m_batteryCount == 0)
        return false;
    KXDebug(100, Q_FUNC_INFO) << "Found batteries:" << m_batteryCount;
    unsigned long state = 0;
    if (!m_fixture->getBatteryRegister(0, 64, state).isSuccess()) {
        printToLogRed(QStringLiteral("Unable to get battery info for this fixture."));
        return true;
    }
    if ((state & 0xF) == 5 || (state & 0xF) == 6) {
        printToLogRed(QStringLiteral("This fixture is in Emergency Mode (battery power). Skipping fixture."));
        return true;
    }
    return false;
}

// The upload buffer.

void FirmwareUpdateSteps::prepareUploadBuffer(const firmware_image* image)
{
    freeUploadBuffer();
    if (!image || !image->block)
        return;
    const qsizetype length = qsizetype(image->block->size);
    m_uploadBuffer = QByteArray(reinterpret_cast<const char*>(image->block->data), length);
    KXDebug(20, Q_FUNC_INFO) << QStringLiteral("Created buffer of size %1.").arg(length);
    if (m_target != FW_PIC_LIVE && m_target != FW_PIC_RESCUE)
        return;
    // Every fourth byte of a main processor image is padding the loader does not take.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < length; ++i)
        if (i % 4 != 3)
            m_uploadBuffer[kept++] = m_uploadBuffer[i];
    m_uploadBuffer.truncate(kept);
}

void FirmwareUpdateSteps::freeUploadBuffer()
{
    m_uploadBuffer = QByteArray();
}

// Registers set before the upload.

bool FirmwareUpdateSteps::setTempThrottlingRegisters()
{
    if (!m_fixture)
        return !cancelled();
    platform p;
    if (!platformmap_get_platform(p, unsigned(m_fixture->m_EEprodCode))) {
        printToLogRed(QStringLiteral("Error trying to find PMU in fixtures file. Canceling upload."));
        return false;
    }
    if (p.type == QLatin1String("Gen2")) {
        struct Item
        {
            unsigned long reg;
            unsigned value;
            const char* name;      // in the write and read messages
            const char* expected;  // in the compare message
        };
        const Item items[] = {
            {69, p.overTempThresholdLow, "threshold (low)", "threshold low"},
            {70, p.overTempThresholdHigh, "threshold (high)", "threshold high"},
            {71, p.overTempDimmingLimit, "dimming limit", "dimming limit"},
        };
        for (const Item& it : items) {
            const KXResult r =
                m_fixture->setRegister(it.reg, QStringLiteral("%1").arg(it.value, 2, 16, QLatin1Char('0')));
            if (!r.isSuccess()) {
                printToLogRed(QStringLiteral("Error %1 trying to set over temp %2. Canceling upload.")
                                  .arg(r.toString(), QLatin1String(it.name)));
                return false;
            }
        }
        for (const Item& it : items) {
            unsigned long value = 0;
            const KXResult r = m_fixture->getRegister(it.reg, value);
            if (!r.isSuccess()) {
                printToLogRed(QStringLiteral("Error %1 trying to read over temp %2. Canceling upload.")
                                  .arg(r.toString(), QLatin1String(it.name)));
                return false;
            }
            if (value != it.value) {
                printToLogRed(QStringLiteral("Register read (%1) did not match expected over temp %2 (%3). Canceling upload.")
                                  .arg(value)
                                  .arg(QLatin1String(it.expected))
                                  .arg(it.value));
                return false;
            }
        }
    }
    return !cancelled();
}

bool FirmwareUpdateSteps::enableFixtureWirelessWatchdog()
{
    if (!m_fixture)
        return true;
    if (m_road == Road::Gateway)
        emit sigQProgressBarSetValue(0);
    struct Item
    {
        unsigned long reg;
        const char* value;
        const char* name;
    };
    const Item items[] = {{63, "02", "wireless watchdog hold time"}, {64, "01e0", "wireless watchdog period"}};
    for (const Item& it : items) {
        KXResult r;
        for (int attempt = 1; attempt <= s_writeAttempts; ++attempt) {
            if (attempt > 1) {
                if (cancelled())
                    return false;
                printToLog(QStringLiteral("Retry #%1 for %2").arg(attempt - 1).arg(QLatin1String(it.name)));
            }
            r = m_fixture->setRegister(it.reg, QString::fromLatin1(it.value));
            if (r.isSuccess())
                break;
        }
        if (!r.isSuccess()) {
            printToLogRed(QStringLiteral("Error %1 trying to set %2.  Canceling upload.")
                              .arg(r.toString(), QLatin1String(it.name)));
            return false;
        }
    }
    return true;
}

// The upload.

bool FirmwareUpdateSteps::uploadDataToNode()
{
    const qsizetype length = m_uploadBuffer.size();
    const int pages = length > 0 ? int((length - 1) / s_pageBytes) + 1 : 0;
    emit sigQProgressBarSetValue(0);
    emit sigQProgressBarSetMaximum(pages);
    for (int p = 0; p < pages; ++p) {
        if (cancelled())
            return false;
        // Past the end of the image the page is filled as erased memory.
        QString text;
        text.reserve(2 * s_pageBytes);
        for (int i = 0; i < s_pageBytes; ++i) {
            const qsizetype at = qsizetype(p) * s_pageBytes + i;
            text += at < length ? QStringLiteral("%1").arg(quint8(m_uploadBuffer.at(at)), 2, 16, QLatin1Char('0')).toUpper()
                                : QStringLiteral("FF");
        }
        KXResult r;
        for (int attempt = 1; attempt <= s_writeAttempts; ++attempt) {
            if (attempt > 1) {
                if (cancelled())
                    return false;
                printToLog(QStringLiteral("Retry #%1 for page %2").arg(attempt - 1).arg(p));
            }
            r = m_fixture ? m_fixture->setBootloaderImagePage(quint16(p), text)
                          : m_sensor ? m_sensor->setBootloaderImagePage(quint16(p), text) : KXResult(KXResult::Unexpected);
            if (r.isSuccess())
                break;
        }
        if (!r.isSuccess()) {
            printToLogRed(QStringLiteral("Error %1 trying to send page %2 to %3.  Canceling upload.")
                              .arg(r.toString())
                              .arg(p)
                              .arg(nodeWord()));
            return false;
        }
        emit sigQProgressBarSetValue(p + 1);
    }
    emit sigQProgressBarSetValue(pages);
    return true;
}

// Uptime and the waits after a bootload.

namespace {

KXResult parseUptime(const KXResult& read, const QString& text, quint64& uptime)
{
    if (!read.isSuccess())
        return read;
    bool ok = false;
    const quint64 value = text.trimmed().toULongLong(&ok, 16);
    if (!ok)
        return KXResult::Unexpected;
    uptime = value;
    return KXResult::Success;
}

}  // namespace

KXResult FirmwareUpdateSteps::getPmuPowerUptime(PMU* fixture, quint64& uptime)
{
    QString text;
    const KXResult r = fixture->getRegister(12, text);
    return parseUptime(r, text, uptime);
}

KXResult FirmwareUpdateSteps::getSensorPowerUptime(Sensor* sensor, quint64& uptime)
{
    QString text;
    const KXResult r = sensor->getRegister(12, text);
    return parseUptime(r, text, uptime);
}

bool FirmwareUpdateSteps::waitForDaliBootload()
{
    if (!m_fixture)
        return false;
    // The last non-zero (busy) value read: a failed read is forgiven only once the unit
    // has said it is busy.
    unsigned long held = 0;
    for (;;) {
        if (!sleepMs(s_daliPollMs))
            return false;
        unsigned long value = 0;
        const KXResult r = m_fixture->getRegister(124, value);
        if (r.isSuccess() && value == 0)
            break;
        if (r.isSuccess())
            held = value;
        if (held == 0)
            return false;
    }
    return sleepMs(s_daliPollMs) && !cancelled();
}

bool FirmwareUpdateSteps::attemptReconnect(quint64 uptimeBefore)
{
    const bool cable = m_road == Road::Cable;
    if (cable)
        printToLog(QStringLiteral("Reconnecting"));
    emit sigQProgressBarSetMaximum(11);
    emit sigQProgressBarSetValue(1);
    const int attempts = cable ? s_cableReconnectAttempts : s_reconnectAttempts;
    for (int n = 1; n <= attempts; ++n) {
        quint64 uptime = 0;
        const KXResult r = m_fixture ? getPmuPowerUptime(m_fixture, uptime)
                                     : m_sensor ? getSensorPowerUptime(m_sensor, uptime) : KXResult(KXResult::Unexpected);
        if (r.isSuccess() && uptime < uptimeBefore) {
            emit sigQProgressBarSetValue(11);
            return true;
        }
        emit sigQProgressBarSetValue(n + 1);
        if (!sleepMs(1000))
            break;
    }
    emit sigQProgressBarSetValue(11);
    return false;
}

void FirmwareUpdateSteps::sleepWithProgress(int seconds)
{
    const int maximum = seconds * 1000;
    emit sigQProgressBarSetMaximum(maximum);
    for (int value = 0; value < maximum; value += s_sleepStepMs) {
        emit sigQProgressBarSetValue(value);
        if (!sleepMs(s_sleepStepMs))
            break;
    }
    emit sigQProgressBarSetValue(maximum);
}

void FirmwareUpdateSteps::markForVerify()
{
    if (m_fixture) {
        PMU* fixture = m_fixture;
        changeRecord([fixture] { fixture->m_tbv = true; });
        return;
    }
    if (!m_sensor)
        return;
    // The sensor node is a transport the worker made; the mark belongs on the map's record.
    if (m_mapMarker) {
        m_mapMarker(m_sensor->m_EEsn);
        return;
    }
    Sensor* record = m_model ? m_model->getSensorBySN(m_sensor->m_EEsn) : m_sensor;
    if (record)
        changeRecord([record] { record->m_tbv = true; });
}
