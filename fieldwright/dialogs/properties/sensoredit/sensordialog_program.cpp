// The sensor editor's program page: programming now over a USB cable or
// through the shared USB adapter, or later. The USB search is a repeating
// clock timer on the GUI thread; the wireless road (join, lookup, programming)
// runs on a worker and the page continues at its end.

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

#include <memory>

#include "adapterpress.h"
#include "cablesearch.h"
#include "closework.h"
#include "dialogpatterns.h"
#include "embergateway.h"
#include "globalgateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxworker.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "secretmask.h"
#include "sensor.h"
#include "sensor_remote.h"
#include "sensor_usb.h"
#include "sensordialog.h"
#include "shortaddresscache.h"
#include "vibesensor_remote.h"
#include "vibesensor_usb.h"

namespace {

// What a failed programming of the device could not write back.
QStringList leftChanged(Sensor& device)
{
    if (auto* usb = qobject_cast<Sensor_USB*>(&device))
        return usb->notPutBack();
    if (auto* remote = qobject_cast<Sensor_Remote*>(&device))
        return remote->notPutBack();
    return {};
}

}  // namespace

QString SensorDialog::snText() const
{
    const Sensor* sensor = m_sensor.get();
    return sensor ? sensor->getSNStr() : m_snText;
}

void SensorDialog::showStatus(const QString& text, bool failure)
{
    ui->status_label->show();
    setColor(ui->status_label, failure ? Qt::red : Qt::black);
    ui->status_label->setText(text);
}

void SensorDialog::offerRetry(const QString& failure)
{
    showStatus(failure, true);
    ui->syncAction_pushButton->setText(tr("Retry"));
    ui->syncAction_pushButton->setEnabled(true);
    ui->syncCancel_pushButton->setEnabled(true);
}

void SensorDialog::programmingFailed(Sensor& device)
{
    // The programming wrote back what it had changed; a device that stopped answering keeps the rest.
    const QStringList left = leftChanged(device);
    if (left.isEmpty())
        return offerRetry(tr("Sync failed for %1").arg(snText()));
    const QString text = tr("Sync failed for %1: the device is partly programmed (%2 not written back).")
                             .arg(snText(), left.join(QStringLiteral(", ")));
    KXDebug(1, Q_FUNC_INFO) << text;
    Prompts::warning(this, tr("Partly Programmed"),
                     text + QStringLiteral("\n\n") + tr("Sync it again before it is used."));
    offerRetry(text);
}

void SensorDialog::programmingSucceeded()
{
    showStatus(tr("Sync complete for %1").arg(snText()), false);
    ui->syncAction_pushButton->setText(tr("Done"));
    ui->syncAction_pushButton->setEnabled(true);
    m_deviceName = m_sensor->m_EEname;
    m_deviceFrequency = m_sensor->m_EEfrequency;
    if (m_kind == 6)
        m_sensor->setEEMode(m_sensor->getMapMode());
    m_programmed = true;
}

namespace {

// The fields programming reads and writes, on a record outside the map.
void copyDeviceSide(const Sensor& from, Sensor& to)
{
    to.m_EEname = from.m_EEname;
    to.m_EEfwRevDate = from.m_EEfwRevDate;
    to.m_EEprodCode = from.m_EEprodCode;
    to.m_EEsn = from.m_EEsn;
    to.m_EEeui64 = from.m_EEeui64;
    to.m_EEfrequency = from.m_EEfrequency;
    to.m_EEhwRev = from.m_EEhwRev;
    to.m_networkId = from.m_networkId;
}

}  // namespace

void SensorDialog::prepareProgramming(Sensor& scratch) const
{
    scratch.m_sensorType = m_sensor->m_sensorType;
    copyDeviceSide(*m_sensor.get(), scratch);
    scratch.m_zoneId = m_sensor->m_zoneId;
    scratch.m_mapFrequency = m_sensor->m_mapFrequency;
    scratch.m_mapMode = m_sensor->getMapMode();
    applyDeviceFields(scratch);
}

void SensorDialog::takeProgrammed(const Sensor& scratch)
{
    saveNonSyncChanges();
    copyDeviceSide(scratch, *m_sensor.get());
    emit sigMapChanged();
}

void SensorDialog::on_syncBack_pushButton_pressed()
{
    ui->stackedWidget->setCurrentWidget(ui->edit_page);
}

void SensorDialog::on_syncCancel_pushButton_pressed()
{
    reject();
}

void SensorDialog::on_syncAction_pushButton_pressed()
{
    if (!sensor())
        return;
    if (m_programmed || ui->syncLater_radioButton->isChecked()) {
        saveNonSyncChanges();
        accept();
        return;
    }
    for (QPushButton* b : {ui->syncAction_pushButton, ui->syncCancel_pushButton, ui->syncBack_pushButton})
        b->setEnabled(false);
    if (ui->syncNowUSB_radioButton->isChecked() && expectedFirmwareCode(m_kind)) {
        showStatus(tr("Searching: please connect device %1 to this computer using a USB cable.").arg(snText()), false);
        m_usbSearchTimer->start(1000);
        return;
    }
    showStatus(tr("Wirelessly syncing %1...").arg(snText()), false);
    ui->status_label->repaint();
    KXClock::current()->singleShot(10, this, [this] { slotWirelessConnectAndProgram(); });
}

// ---- USB road

void SensorDialog::slotUsbConnectAndProgram()
{
    if (PressWork::isRunning(m_syncPress))
        return;
    if (!sensor())
        return;
    // One search at a time: the next is paced from this one's end.
    m_usbSearchTimer->stop();
    // The search and the identity reads on a worker, with a device object of its own.
    struct Search
    {
        int kind = 0;
        bool found = false;
        bool read = false;
        QString code;
        std::unique_ptr<Sensor_USB> device;
    };
    auto search = std::make_shared<Search>();
    search->kind = m_kind;
    m_syncPress = PressWork::startThen(
        this, QStringLiteral("sensor cable search"),
        [search] {
            const QString port = CableSearch::firstFixturePort();
            if (port.isEmpty())
                return;
            search->found = true;
            search->device.reset(search->kind == 6 ? new VibeSensor_USB(port) : new Sensor_USB(port));
            search->device->m_sensorType = search->kind;
            search->read =
                search->device->isRealSensorAtPort() && search->device->getRegister(0x41, search->code).isSuccess();
            search->device->moveToThread(QCoreApplication::instance()->thread());
        },
        [this, search] {
            if (!search->found) {
                m_usbSearchTimer->start(1000);
                return;
            }
            if (!search->read) {
                const QString text = tr("Can't communicate with device.");
                Prompts::warning(this, tr("Communication Problem"), text);
                return offerRetry(text);
            }
            const QString expected = QString::fromLatin1(expectedFirmwareCode(m_kind));
            if (search->code != expected) {
                const QString text = tr("Incorrect firmware code (0x%1); Was expecting 0x%2.").arg(search->code, expected);
                Prompts::warning(this, tr("Error"), text);
                return offerRetry(text);
            }
            Sensor_USB& device = *search->device;
            if (device.getSNStr() != snText()) {
                const QString text =
                    tr("This is device %1; you need to attach device %2.").arg(device.getSNStr(), snText());
                Prompts::warning(this, tr("Error"), text + QStringLiteral("\n\n") + tr("Please try again."));
                return offerRetry(text);
            }
            if (m_kind == 6)
                device.setMapMode(chosenVibrationMode());
            programOverCable(std::move(search->device));
        },
        search);
}

void SensorDialog::programOverCable(std::unique_ptr<Sensor_USB> device)
{
    // The boxes of the search's end run events.
    if (!sensor())
        return;
    // On a worker with a record and the zone's network of its own: it reads no record of the map.
    struct Run
    {
        std::unique_ptr<Sensor_USB> device;
        Sensor scratch;
        std::shared_ptr<RVModel> target;
        quint64 sn = 0;
        bool programmed = false;
    };
    auto run = std::make_shared<Run>();
    run->device = std::move(device);
    prepareProgramming(run->scratch);
    run->target = AdapterPress::zoneCopy(m_model, run->scratch.m_zoneId);
    run->sn = m_sensor->m_EEsn;
    m_syncPress = PressWork::startThen(
        this, QStringLiteral("sensor cable sync"),
        [run] { run->programmed = run->device->toPhysicalSensor(run->target.get(), &run->scratch).isSuccess(); },
        [this, run] {
            unsetCursor();
            // The record is looked up again: it may have left the map meanwhile.
            Sensor* sensor = m_sensor.get();
            if (!sensor)
                return sensorGone();
            if (m_model->getSensorBySN(run->sn) != sensor)
                return offerRetry(tr("Sync failed for %1").arg(snText()));
            if (!run->programmed)
                return programmingFailed(*run->device);
            takeProgrammed(run->scratch);
            programmingSucceeded();
        },
        run);
    setCursor(Qt::BusyCursor);
}

// ---- wireless road

void SensorDialog::slotWirelessConnectAndProgram()
{
    if (PressWork::isRunning(m_syncPress))
        return;
    if (!GlobalGateway::Instance()->getGateway(this, true))
        return offerRetry(tr("No USB wireless adapter for %1").arg(snText()));
    // Kept alive while this road talks through it, even when it is unplugged meanwhile.
    const std::shared_ptr<EmberGateway> held = GlobalGateway::Instance()->holdGateway();
    if (!held)
        return offerRetry(tr("No USB wireless adapter for %1").arg(snText()));
    // The adapter's question runs events.
    if (!sensor())
        return;

    // What the worker needs, taken now: it reads no record of the map.
    struct Sync
    {
        std::shared_ptr<EmberGateway> adapter;
        QString nwid;
        quint64 sn = 0;
        int kind = 0;
        Sensor scratch;
        std::shared_ptr<RVModel> target;  // the zone's network
        std::unique_ptr<Sensor_Remote> device;
        enum { NotJoined, NotFound, Programmed, NotProgrammed } outcome = NotJoined;
    };
    auto sync = std::make_shared<Sync>();
    sync->adapter = held;
    sync->nwid = m_sensor->m_networkId;
    sync->sn = m_sensor->m_EEsn;
    sync->kind = m_kind;
    prepareProgramming(sync->scratch);
    sync->target = AdapterPress::zoneCopy(m_model, sync->scratch.m_zoneId);
    const QString sn = snText();
    // The worker's status lines, on the window's thread while the dialog lives.
    const auto status = [self = QPointer<SensorDialog>(this)](const QString& text) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, text] {
                if (self)
                    self->showStatus(text, false);
            },
            Qt::QueuedConnection);
    };
    m_syncPress = PressWork::startThen(
        this, QStringLiteral("sensor wireless sync"),
        [sync, sn, status] {
            if (!joinNetwork(sync->nwid, status))
                return;
            const bool sleepy = sync->kind == 3 || sync->kind == 6;
            const bool known = sleepy || sync->kind == 4 || sync->kind == 5 || sync->kind == 7 || sync->kind == 8
                               || sync->kind == 9;
            sync->outcome = Sync::NotFound;
            quint16 address = 0;
            KXResult looked = KXResult::Failure;
            if (known && !KXWorker::currentCancelled()) {
                const Gateway::DeviceTimeoutScope timeout(sync->adapter.get(), sleepy ? 20000 : 5000, Q_FUNC_INFO);
                looked = sleepy ? sync->adapter->issueSleepyARPCommand(sync->sn, address, 0)
                                : sync->adapter->issueARPCommand(sync->sn, address, 0);
            }
            if (!looked.isSuccess() || KXWorker::currentCancelled())
                return;
            status(tr("Connected to %1 at %2").arg(sn).arg(address, 4, 16, QLatin1Char('0')));
            ShortAddressCache::Instance()->setSNAddress(static_cast<unsigned long>(sync->sn), address, false);
            sync->device.reset(sync->kind == 6 ? new VibeSensor_Remote(static_cast<unsigned long>(sync->sn), address)
                                               : new Sensor_Remote(static_cast<unsigned long>(sync->sn), address));
            sync->device->m_networkId = sync->nwid;
            sync->device->setGateway(sync->adapter.get());
            sync->device->m_sensorType = sync->kind;
            sync->outcome = sync->device->toPhysicalSensor(sync->target.get(), &sync->scratch).isSuccess()
                                ? Sync::Programmed
                                : Sync::NotProgrammed;
        },
        [this, sync, sn] {
            unsetCursor();
            ui->syncCancel_pushButton->setEnabled(false);
            // The record is looked up again: it may have left the map meanwhile.
            Sensor* sensor = m_sensor.get();
            if (!sensor)
                return sensorGone();
            if (m_model->getSensorBySN(sync->sn) != sensor)
                return offerRetry(tr("Sync failed for %1").arg(sn));
            switch (sync->outcome) {
            case Sync::NotJoined: return offerRetry(tr("Did not join network"));
            case Sync::NotFound: return offerRetry(tr("Failed to connect to %1").arg(sn));
            case Sync::Programmed:
                takeProgrammed(sync->scratch);
                return programmingSucceeded();
            case Sync::NotProgrammed: return programmingFailed(*sync->device);
            }
        },
        sync);
    setCursor(Qt::BusyCursor);
    // Cancel ends the road at any moment.
    ui->syncCancel_pushButton->setEnabled(true);
}

bool SensorDialog::joinNetwork(const QString& nwid, const std::function<void(const QString&)>& status)
{
    const quint64 panid = RVNetwork::panidFromNwid(nwid);
    const quint64 chmask = RVNetwork::chmaskFromNwid(nwid);
    KXDebug(100, Q_FUNC_INFO) << "Joining" << SecretMask::maskLine(nwid);
    if (!GlobalGateway::Instance()->joinNetwork(panid, chmask, true, true, true, 3, false).isSuccess())
        return false;
    quint32 group = 0;
    quint32 freq = 0;
    bool encrypted = false;
    if (!RVNetwork::groupAndFreqFromPanidAndChmask(panid, quint32(chmask), &group, &freq, &encrypted)) {
        KXDebug(1, Q_FUNC_INFO) << "Error: failed to get groupAndFreqFromPanidAndChmask using" << panid << chmask;
        return false;
    }
    status(tr("Joined network %1").arg(nwid));
    // The settle ends at the worker's stop.
    KXClock::current()->pause(2000);
    return !KXWorker::currentCancelled();
}
