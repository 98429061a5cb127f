// The USB road: poll for a sensor on a serial port, open it, read its identity
// and network, check it is of the dialog's kind, and after programming wait
// until it is unplugged. Paced by the dialog's clock timers; every exchange with the cable
// runs on a worker (PressWork::startThen) and the page continues at its end.

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include <memory>
#include <utility>

#include "addsensordialog.h"
#include "addsensordialog_form.h"
#include "cablesearch.h"
#include "closework.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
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
    PressWork::drop(std::exchange(m_usbPress, nullptr));
    reject();
}

void AddSensorDialog::usbFailed()
{
    deleteSensorUSB();
    m_ui->stackedWidget->setCurrentWidget(m_ui->method_page);
}

Sensor_USB* AddSensorDialog::newSensorUSB(int kind, const QString& port)
{
    Sensor_USB* device = nullptr;
    switch (kind) {
    case 6: device = new VibeSensor_USB(port); break;
    case 3:
    case 4:
    case 5:
    case 8:
    case 9: device = new Sensor_USB(port); break;
    default: return nullptr;  // the power meter has no cable form
    }
    device->m_sensorType = kind;
    return device;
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
    // A closed dialog searches no more.
    if (!isVisible() || PressWork::isRunning(m_usbPress))
        return;
    // One search at a time: the next is paced from this one's end.
    m_usbPollTimer->stop();
    // The search and the reads run on a worker with a device object of their own; the page
    // takes it at their end.
    struct Search
    {
        int kind = 0;
        bool found = false;  // a fixture unit answered on a port
        bool read = false;
        std::unique_ptr<Sensor_USB> device;
        QString fwRev, prodCode, eui, panid, chmask, code;
    };
    auto search = std::make_shared<Search>();
    search->kind = m_kind;
    m_usbPress = PressWork::startThen(
        this, QStringLiteral("sensor cable search"),
        [search] {
            const QString port = CableSearch::firstFixturePort();
            if (port.isEmpty())
                return;
            search->found = true;
            search->device.reset(newSensorUSB(search->kind, port));
            bool read = search->device && search->device->isRealSensorAtPort();
            struct Read
            {
                unsigned long reg;
                QString* into;
            };
            for (const Read& r : {Read {0x00, &search->fwRev}, Read {0x01, &search->prodCode},
                                  Read {0x8E, &search->eui}, Read {0x3B, &search->panid},
                                  Read {0x3C, &search->chmask}, Read {0x41, &search->code}}) {
                if (!read)
                    break;
                read = search->device->getRegister(r.reg, *r.into).isSuccess();
            }
            search->read = read;
            if (search->device)
                search->device->moveToThread(QCoreApplication::instance()->thread());
        },
        [this, search] {
            if (!search->found) {
                // Nothing on a cable: the next search a poll later.
                if (m_ui->stackedWidget->currentWidget() == m_ui->usb_page)
                    m_usbPollTimer->start(1000);
                return;
            }
            deleteSensorUSB();
            m_sensorUSB = search->device.release();
            if (!search->read) {
                Prompts::warning(this, tr("Communication Problem"), tr("Can't communicate with device."));
                return usbFailed();
            }
            takeUsbReads(search->fwRev, search->prodCode, search->eui, search->panid, search->chmask, search->code);
        },
        search);
}

void AddSensorDialog::takeUsbReads(const QString& fwRev, const QString& prodCode, const QString& eui,
                                   const QString& panid, const QString& chmask, const QString& code)
{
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

void AddSensorDialog::slot_waitForDisconnect()
{
    // A closed dialog asks the device no more.
    if (!isVisible() || !m_sensorUSB || PressWork::isRunning(m_usbPress))
        return;
    // The device is the worker's while it asks; it comes back while still attached.
    struct Check
    {
        std::unique_ptr<Sensor_USB> device;
        bool asks = false;
        bool attached = false;
    };
    auto check = std::make_shared<Check>();
    check->device.reset(std::exchange(m_sensorUSB, nullptr));
    check->asks = m_kind == 3 || m_kind == 4 || m_kind == 6;
    m_usbPress = PressWork::startThen(
        this, QStringLiteral("sensor unplug check"),
        [check] {
            if (!check->asks)
                return;
            Sensor_USB& device = *check->device;
            const int previous = device.commandTimeoutMs();
            device.setCommandTimeoutMs(1000);
            QString text;
            check->attached = device.getRegister(0x00, text).isSuccess();
            device.setCommandTimeoutMs(previous);
        },
        [this, check] {
            if (check->attached) {
                deleteSensorUSB();
                m_sensorUSB = check->device.release();
                m_unplugTimer->start(2000);
                return;
            }
            check->device.reset();
            m_ui->sharedProgram_status_label->setText(tr("Sensor Disconnected"));
            setFinishedProgrammingButtons();
        },
        check);
}
