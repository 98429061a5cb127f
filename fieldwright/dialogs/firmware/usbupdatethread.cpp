#include "usbupdatethread.h"

#include <QProgressBar>
#include <QTextEdit>

#include <zlib.h>

#include "firmwarepackage.h"
#include "firmwareupdatesteps.h"
#include "pmu_usb.h"
#include "rvmodel.h"
#include "workerrelay.h"

namespace {

const WorkerRelay s_relays[] = {
    {SIGNAL(sigPrintToLogBlack(QTextEdit*, QString, bool)), SLOT(printToLogBlack(QTextEdit*, QString, bool))},
    {SIGNAL(sigPrintToLogGreen(QTextEdit*, QString, bool)), SLOT(printToLogGreen(QTextEdit*, QString, bool))},
    {SIGNAL(sigPrintToLogRed(QTextEdit*, QString, bool)), SLOT(printToLogRed(QTextEdit*, QString, bool))},
    {SIGNAL(sigQProgressBarSetMaximum(QProgressBar*, int)), SLOT(qProgressBarSetMaximum(QProgressBar*, int))},
    {SIGNAL(sigQProgressBarSetValue(QProgressBar*, int)), SLOT(qProgressBarSetValue(QProgressBar*, int))},
    {SIGNAL(sigMapChanged()), SLOT(mapChanged())},
    {SIGNAL(finished()), SLOT(slotUSBUpdateThreadFinished())},
};

constexpr int s_probeAttempts = 10;
constexpr int s_probeGapMs = 4000;
constexpr int s_emberRestartSeconds = 60;
constexpr int s_picRestartSeconds = 9;
constexpr int s_radioRestartSeconds = 60;

}  // namespace

USBUpdateThread::USBUpdateThread(unsigned target, unsigned newVersion, const QString& versionText,
                                 firmware_package* package, firmware_image* image, QProgressBar* progressBar,
                                 QTextEdit* logView, RVModel* model, PMU_USB* transport, QObject* parent)
    : KXWorker(parent),
      m_cancelRequested(stopFlag()),
      m_transport(transport),
      m_progressBar(progressBar),
      m_logView(logView),
      m_model(model),
      m_mapChange(model),
      m_steps(new FirmwareUpdateSteps(FirmwareUpdateSteps::Road::Cable))
{
    setTransportOpener(nullptr);
    FirmwareUpdateSteps& s = *m_steps;
    s.m_target = target;
    s.m_newVersion = newVersion;
    s.m_versionText = versionText;
    s.m_package = package;
    s.m_image = image;
    // The cable fixture is the worker's own record, not the map's: its changes need no lock.
    s.setRecordChanger([](const std::function<void()>& change) { change(); });
    s.setStopFlag(&stopFlag());

    const auto direct = Qt::DirectConnection;
    connect(&s, &FirmwareUpdateSteps::sigPrintToLog, this,
            [this](const QString& t, bool f) { emit sigPrintToLogBlack(m_logView, t, f); }, direct);
    connect(&s, &FirmwareUpdateSteps::sigPrintToLogGreen, this,
            [this](const QString& t, bool f) { emit sigPrintToLogGreen(m_logView, t, f); }, direct);
    connect(&s, &FirmwareUpdateSteps::sigPrintToLogRed, this,
            [this](const QString& t, bool f) { emit sigPrintToLogRed(m_logView, t, f); }, direct);
    connect(&s, &FirmwareUpdateSteps::sigQProgressBarSetMaximum, this,
            [this](int m) { emit sigQProgressBarSetMaximum(m_progressBar, m); }, direct);
    connect(&s, &FirmwareUpdateSteps::sigQProgressBarSetValue, this,
            [this](int v) { emit sigQProgressBarSetValue(m_progressBar, v); }, direct);
    if (parent)
        connectWorkerRelays(this, parent, s_relays);
}

USBUpdateThread::~USBUpdateThread()
{
    stop();
    // What the run learned reaches the map's record before the wizard goes.
    m_mapChange.deliver();
    delete m_steps;
    delete m_transport;
}

void USBUpdateThread::setTransportOpener(TransportOpener opener)
{
    if (opener) {
        m_opener = std::move(opener);
        return;
    }
    m_opener = [this](const QString& portName) {
        auto* transport = new PMU_USB(portName);
        transport->setClock(clock());
        return transport;
    };
}

void USBUpdateThread::run()
{
    m_steps->setClock(clock());
    m_steps->setNode(m_transport, nullptr);
    QString error;
    const bool done = update(error);
    m_steps->freeUploadBuffer();
    if (done) {
        m_updateSucceeded = true;
        markMapRecordForVerify();
        return;
    }
    emit m_steps->sigQProgressBarSetValue(9999);
    if (!error.isEmpty() && !isCancelled())
        m_steps->printToLogRed(error);
    m_updateSucceeded = false;
    // The image went in: whatever the fixture says now, the map must check it.
    if (m_steps->bootloadAccepted())
        markMapRecordForVerify();
}

bool USBUpdateThread::update(QString& error)
{
    FirmwareUpdateSteps& s = *m_steps;
    s.setBootloadAccepted(false);
    if (!m_transport)
        return false;
    if (!s.fetchNodeVersionsAndCodes() || s.checkFixtureBatteryStatus())
        return false;
    if (!s.verifyFirmwarePackage() || isCancelled())
        return false;
    s.prepareUploadBuffer(s.m_image);
    if (isCancelled())
        return false;
    const QByteArray& buffer = s.uploadBuffer();
    const quint32 localChecksum =
        quint32(crc32(0L, reinterpret_cast<const Bytef*>(buffer.constData()), uInt(buffer.size())));
    if (!s.setTempThrottlingRegisters() || !s.enableFixtureWirelessWatchdog())
        return false;
    if (!s.uploadDataToNode() || isCancelled())
        return false;
    if (!s.compareChecksums(localChecksum, error))
        return false;
    quint64 uptimeBefore = 0;
    if (!FirmwareUpdateSteps::getPmuPowerUptime(m_transport, uptimeBefore).isSuccess()) {
        error = QStringLiteral("Failed to get fixture uptime before bootload");
        return false;
    }
    if (isCancelled())
        return false;
    m_serial = m_transport->m_EEsn;
    m_portName = m_transport->portName();

    const unsigned target = s.m_target;
    const auto radio = [&](bool setText) {
        const KXResult r = m_transport->bootloadWireless();
        if (!r.isSuccess()) {
            error = QStringLiteral("The command to bootload the image to the Wireless module failed with error: %1.")
                        .arg(r.toString());
            return false;
        }
        s.setBootloadAccepted(true);
        if (setText)
            m_transport->m_EEwirelessFW = QStringLiteral("SerialNet v.") + s.m_versionText;
        s.printToLog(QStringLiteral("Waiting for bootload"));
        s.sleepWithProgress(s_radioRestartSeconds);
        return true;
    };
    bool bootloaded = false;
    switch (target) {
    case FirmwareUpdateSteps::FW_PIC_LIVE:
    case FirmwareUpdateSteps::FW_EMBER:
        bootloaded = bootloadProcessor(error);
        break;
    case FirmwareUpdateSteps::FW_WIRELESS:
        bootloaded = radio(true);
        break;
    case FirmwareUpdateSteps::NORDIC:
        bootloaded = radio(false);
        break;
    default:
        bootloaded = s.bootloadTarget(error);
        break;
    }
    if (!bootloaded || isCancelled())
        return false;

    if (target == FirmwareUpdateSteps::FW_PIC_LIVE && !s.attemptReconnect(uptimeBefore)) {
        // Not known to run the image: the update failed, though the map must verify the fixture.
        if (!isCancelled())
            s.printToLogRed(QStringLiteral("Unable to reconnect to fixture"));
        return false;
    }
    bool readFailed = false;
    if (!checkVersion(error, readFailed) || readFailed)
        return false;
    s.printToLogGreen(QStringLiteral("Firmware update complete"));
    return true;
}

bool USBUpdateThread::bootloadProcessor(QString& error)
{
    FirmwareUpdateSteps& s = *m_steps;
    const KXResult r = m_transport->bootloadPIC();
    if (!r.isSuccess()) {
        error = QStringLiteral("The command to bootload the image to the PMU failed with error: %1").arg(r.toString());
        return false;
    }
    s.setBootloadAccepted(true);
    m_transport->m_EEfwRevDate = quint64(s.m_newVersion) << 24;
    const int seconds = m_transport->isEmber() ? s_emberRestartSeconds : s_picRestartSeconds;
    // The fixture restarts and its port goes away: it is opened again under its name.
    delete m_transport;
    m_transport = nullptr;
    s.setNode(nullptr, nullptr);
    s.printToLog(QStringLiteral("Waiting for bootload"));
    s.sleepWithProgress(seconds);
    if (isCancelled())
        return false;
    m_transport = m_opener(m_portName);
    m_transport->m_EEsn = m_serial;
    s.setNode(m_transport, nullptr);
    for (int attempt = 0; attempt < s_probeAttempts && !isCancelled(); ++attempt) {
        unsigned long sn = 0;
        if (m_transport->getRegister(2, sn).isSuccess())
            break;
        s.sleepMs(s_probeGapMs);
    }
    m_transport->m_EEsn = m_serial;
    return true;
}

bool USBUpdateThread::checkVersion(QString& error, bool& readFailed)
{
    FirmwareUpdateSteps& s = *m_steps;
    PMU_USB* t = m_transport;
    const QString imageVersion = s.m_image && s.m_image->version ? QString::fromUtf8(s.m_image->version) : s.m_versionText;
    const auto mismatch = [&](const QString& read) {
        error = QStringLiteral("Fixture rebooted to version %1 instead of %2.").arg(read, imageVersion);
        return false;
    };
    const auto failedRead = [&](const QString& text) {
        s.printToLogRed(text);
        readFailed = true;
        return true;
    };

    switch (s.m_target) {
    case FirmwareUpdateSteps::FW_PIC_LIVE:
    case FirmwareUpdateSteps::FW_EMBER:
    case FirmwareUpdateSteps::NORDIC: {
        const bool nordic = s.m_target == FirmwareUpdateSteps::NORDIC;
        QString text;
        if (!t->getRegister(nordic ? 155 : 0, text).isSuccess())
            return failedRead(QStringLiteral("Can't get new firmware version from fixture"));
        bool ok = false;
        const quint64 version = text.trimmed().toULongLong(&ok, 16);
        if (!ok)
            return failedRead(QStringLiteral("Firmware version would not convert correctly from '%1'.").arg(text));
        if (!nordic) {
            t->m_EEfwRevDate = version;
            changeMapRecord([version](PMU* r) { r->m_EEfwRevDate = version; });
        }
        QString formatted;
        FirmwareUpdateSteps::convertVerToVerStr(version, formatted);
        const QString release = formatted.section(QLatin1Char(' '), 0, 0);
        if (release != imageVersion)
            return mismatch(release);
        s.printToLog(QStringLiteral("New firmware version: %1").arg(formatted));
        return true;
    }
    case FirmwareUpdateSteps::FW_WIRELESS: {
        if (t->isEmber())
            return true;
        QString radioCode;
        if (!t->getRegister(66, radioCode).isSuccess() || radioCode.trimmed() == QLatin1String("00000000"))
            return true;
        QString text;
        if (!t->readProtocolVersion(text).isSuccess())
            return failedRead(QStringLiteral("Can't get new wireless firmware version from fixture"));
        t->m_EEwirelessFW = text;
        changeMapRecord([text](PMU* r) { r->m_EEwirelessFW = text; });
        if (!text.contains(imageVersion))
            return mismatch(text);
        s.printToLog(QStringLiteral("New wireless firmware version: %1").arg(text));
        return true;
    }
    case FirmwareUpdateSteps::FW_POWER:
    case FirmwareUpdateSteps::HYV_NXP: {
        unsigned long v = 0;
        if (!t->getPowerRegister(1, v).isSuccess())
            return failedRead(QStringLiteral("Can't get new power firmware version from fixture"));
        t->m_EEpowerFW = v;
        changeMapRecord([v](PMU* r) { r->m_EEpowerFW = v; });
        const QString text = FirmwareUpdateSteps::componentVersionText(v);
        if (text != imageVersion)
            return mismatch(text);
        s.printToLog(QStringLiteral("New power firmware version: %1").arg(text));
        return true;
    }
    case FirmwareUpdateSteps::FW_LIGHT_BAR: {
        for (quint32 i = 0; i < t->m_numLightBars; ++i) {
            unsigned long a = 0, b = 0;
            if (!t->getLightBarRegister(quint8(i), 3, a).isSuccess() || !t->getLightBarRegister(quint8(i), 4, b).isSuccess()) {
                failedRead(QStringLiteral("Can't get new light bar %1 firmware version from fixture").arg(i + 1));
                continue;
            }
            const quint64 v = quint64(a) << 16 | b;
            if (i < 16) {
                t->m_EELightBarFWVer[i] = v;
                changeMapRecord([i, v](PMU* r) {
                    if (i < r->m_numLightBars)
                        r->m_EELightBarFWVer[i] = v;
                });
            }
            const QString text = FirmwareUpdateSteps::componentVersionText(v);
            if (text != imageVersion) {
                error = QStringLiteral("Light bar %1 rebooted to version %2 instead of %3.").arg(i + 1).arg(text, imageVersion);
                return false;
            }
            s.printToLog(QStringLiteral("New light bar %1 firmware version: %2").arg(i + 1).arg(text));
        }
        return true;
    }
    case FirmwareUpdateSteps::FW_BATTERY_BACKUP:
    case FirmwareUpdateSteps::FW_BB2_PIC:
        return s.checkNewVersion(error, readFailed);
    default:
        return true;
    }
}

void USBUpdateThread::changeMapRecord(const std::function<void(PMU*)>& change)
{
    if (!m_model || m_serial == 0)
        return;
    // Found by serial number on the GUI thread, in the map the run began on; the map is told.
    m_mapChange.post(m_serial, [change](PMU& record) { change(&record); });
    emit sigMapChanged();
}

void USBUpdateThread::markMapRecordForVerify()
{
    changeMapRecord([](PMU* r) { r->m_tbv = true; });
}
