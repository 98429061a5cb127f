// The USB road: poll for a sensor on a serial port, open it, read its identity
// and network, check it is of the dialog's kind, and after programming wait
// until it is unplugged. GUI thread only, paced by the dialog's clock timers.

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include <memory>

#include "addsensordialog.h"
#include "addsensordialog_form.h"
#include "discoveryagent.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "pmu.h"
#include "pmu_usb.h"
#include "prompts.h"
#include "rvnetwork.h"
#include "sensor_usb.h"
#include "vibesensor_usb.h"

void AddSensorDialog::startUsbPoll()
{
    m_usbPollTimer->start(1000);
}

void AddSensorDialog::on_cancelUSB_pushButton_pressed()
{
    m_usbPollTimer->stop();
    reject();
}

void AddSensorDialog::usbFailed()
{
    deleteSensorUSB();
    m_ui->stackedWidget->setCurrentWidget(m_ui->method_page);
}

bool AddSensorDialog::createAndConnectNewSensorUSB(const QString& port)
{
    deleteSensorUSB();
    switch (m_kind) {
    case 6: m_sensorUSB = new VibeSensor_USB(port); break;
    case 3:
    case 4:
    case 5:
    case 8:
    case 9: m_sensorUSB = new Sensor_USB(port); break;
    default: return false;  // the power meter has no cable form
    }
    m_sensorUSB->m_sensorType = m_kind;
    return m_sensorUSB->isRealSensorAtPort();
}

bool AddSensorDialog::validateFirmwareCodeForSensorType(const QString& code)
{
    const KindInfo* info = kindInfo(m_kind);
    if (!info || !info->firmwareCode)
        return false;
    const QString expected = QString::fromLatin1(info->firmwareCode);
    if (code == expected)
        return true;
    Prompts::warning(this, tr(info->firmwareTitle),
                     tr("Incorrect firmware code (0x%1); Was expecting 0x%2.").arg(code, expected));
    return false;
}

void AddSensorDialog::slot_usbConnect_page_poll()
{
    QString port;
    {
        auto agent = std::make_unique<DiscoveryAgent>();
        agent->discoverPMU_usbs(false);
        if (agent->m_pmus.isEmpty())
            return;
        m_usbPollTimer->stop();
        // The others go with the agent.
        std::unique_ptr<PMU> first(agent->m_pmus.takeFirst());
        auto* usb = qobject_cast<PMU_USB*>(first.get());
        if (!usb) {
            KXDebug(1, Q_FUNC_INFO) << "Found non-USB PMU!?";
            return;
        }
        port = usb->portName();
    }

    QString fwRev, prodCode, eui, panid, chmask, code;
    bool read = createAndConnectNewSensorUSB(port);
    struct Read
    {
        unsigned long reg;
        QString* into;
    };
    for (const Read& r : {Read {0x00, &fwRev}, Read {0x01, &prodCode}, Read {0x8E, &eui}, Read {0x3B, &panid},
                          Read {0x3C, &chmask}, Read {0x41, &code}}) {
        if (!read)
            break;
        read = m_sensorUSB->getRegister(r.reg, *r.into).isSuccess();
    }
    if (!read) {
        Prompts::warning(this, tr("Communication Problem"), tr("Can't communicate with device."));
        return usbFailed();
    }
    if (!validateFirmwareCodeForSensorType(code))
        return usbFailed();

    bool ok = false;
    const quint64 firmware = fwRev.trimmed().toULongLong(&ok, 16);
    if (!ok) {
        Prompts::warning(this, tr("Error"), tr("Failed to translate fwRev: %1").arg(fwRev));
        return usbFailed();
    }
    const quint64 mask = chmask.trimmed().toULongLong(&ok, 16);
    if (!ok) {
        Prompts::warning(this, tr("Error"), tr("Failed to translate chmask: %1").arg(chmask));
        return usbFailed();
    }
    const quint64 pan = panid.trimmed().toULongLong(&ok, 16);
    if (!ok) {
        Prompts::warning(this, tr("Error"), tr("Failed to translate panid: %1").arg(panid));
        return usbFailed();
    }
    quint32 group = 0;
    quint32 freq = 0;
    bool encrypted = false;
    RVNetwork::groupAndFreqFromPanidAndChmask(pan, mask, &group, &freq, &encrypted);
    const QString nwid = RVNetwork::nwidFromGroupAndFreq(group, freq, encrypted);
    const quint64 eui64 = eui.trimmed().toULongLong(&ok, 16);
    if (!ok) {
        Prompts::warning(this, tr("Error"), tr("Failed to translate EUI64."));
        return usbFailed();
    }
    m_sensorUSB->m_EEfwRevDate = firmware;
    m_sensorUSB->m_EEprodCode = prodCode.trimmed().toULongLong(nullptr, 16);
    m_eui64 = eui64;
    m_usbNetworkId = nwid;
    m_ui->name_lineEdit->setCursorPosition(0);
    m_ui->serialNumber_label->setText(
        tr("%1 (Currently on %2)").arg(QStringLiteral("%1").arg(m_sensorUSB->m_EEsn, 8, 16, QLatin1Char('0')).toUpper(), nwid));
    m_ui->stackedWidget->setCurrentWidget(m_ui->name_page);
}

void AddSensorDialog::checkForDisconnect()
{
    if (!m_sensorUSB)
        return;
    if (m_kind == 3 || m_kind == 4 || m_kind == 6) {
        const int previous = m_sensorUSB->commandTimeoutMs();
        m_sensorUSB->setCommandTimeoutMs(1000);
        QString text;
        const bool attached = m_sensorUSB->getRegister(0x00, text).isSuccess();
        m_sensorUSB->setCommandTimeoutMs(previous);
        if (attached)
            return;
    }
    deleteSensorUSB();
}

void AddSensorDialog::slot_waitForDisconnect()
{
    checkForDisconnect();
    if (m_sensorUSB) {
        m_unplugTimer->start(2000);
        return;
    }
    m_ui->sharedProgram_status_label->setText(tr("Sensor Disconnected"));
    setFinishedProgrammingButtons();
}
