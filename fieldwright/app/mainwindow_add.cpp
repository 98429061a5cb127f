// The main window's actions that put a new item on the map: the add-fixtures
// wizard, the record actions whose edit dialog opens from the model's
// announcement, and the sensor and Vantora keypad wizards.

#include "dataview.h"
#include "dialogfactory.h"
#include "kxdebug.h"
#include "mainwindow.h"
#include "mainwindowform.h"
#include "mapgraphicsscene.h"
#include "prompts.h"
#include "rvmodel.h"
#include "sensor.h"

bool MainWindow::warnAboutZonesIfNecessary()
{
    if (!m_model->m_zones.isEmpty())
        return true;
    const auto answer = inModalFrame([&] {
        return Prompts::warning(
            this, tr("No Zones"),
            tr("The map must have at least one zone in order to add this item.\n\nWould you like to add one now?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    });
    if (answer != QMessageBox::Yes)
        return false;
    on_actionAddZone_triggered();
    return !m_model->m_zones.isEmpty();
}

void MainWindow::on_actionAdd_triggered()
{
    QPointF p;
    m_scene->getCrosshairPos(p);
    addLight(p);
}

void MainWindow::addLight(const QPointF& pos)
{
    if (!warnAboutZonesIfNecessary())
        return;
    setModalDialogActive(true);
    DialogFactory::instance().showAddFixtures(this, *this, pos);
    setModalDialogActive(false);
}

void MainWindow::on_actionAddZone_triggered()
{
    QList<unsigned short> selected;
    dataView()->getSelectedZoneList(selected);
    QUuid uuid;
    m_openEditor = true;
    RVZone* source = selected.isEmpty() ? nullptr : m_model->getRVZonebyID(selected.first());
    if (source)
        m_model->createRVZoneFromZone(uuid, source);
    else
        m_model->createRVZone(uuid);
    m_openEditor = false;
}

void MainWindow::on_actionAddRuvelaKeypad_triggered()
{
    static const char* const fn = "void MainWindow::on_actionAddRuvelaKeypad_triggered()";
    KXDebug(100, fn) << "========== UI: Add Keypad ==========";
    m_openEditor = true;
    const quint32 id = RVModel::getNextId();
    const quint32 sn = RVModel::getNextId();
    m_model->createKeypad(id, QString(), sn, QString(), QString());
    m_openEditor = false;
    KXDebug(100, fn) << "========== UI: Add Keypad dialog closed ==========\n";
}

void MainWindow::on_actionAddVantoraKeypad_triggered()
{
    static const char* const fn = "void MainWindow::on_actionAddVantoraKeypad_triggered()";
    if (!warnAboutZonesIfNecessary())
        return;
    KXDebug(100, fn) << "========== UI: AddVntKeypadDialog ==========";
    const bool wasModified = isWindowModified();
    const bool accepted = inModalFrame([&] { return DialogFactory::instance().runAddVntKeypad(this, *this); });
    if (accepted)
        KXDebug(100, fn) << "========== UI: AddVntKeypadDialog closed ==========";
    else if (!wasModified)
        setWindowModified(false);
}

void MainWindow::addSensor(int kind)
{
    static const char* const fn = "void MainWindow::addSensor(int)";
    if (!warnAboutZonesIfNecessary())
        return;
    KXDebug(100, fn) << "========== UI: Add Sensor ==========";
    const bool wasModified = isWindowModified();
    const bool accepted = inModalFrame([&] { return DialogFactory::instance().runAddSensor(this, kind, *this); });
    if (accepted)
        KXDebug(100, fn) << "========== UI: Add Sensor dialog closed ==========";
    else if (!wasModified)
        setWindowModified(false);
}

void MainWindow::on_actionAddModbusGateway_triggered()
{
    static const char* const fn = "void MainWindow::on_actionAddModbusGateway_triggered()";
    KXDebug(100, fn) << "========== UI: Add Power Gateway ==========";
    m_openEditor = true;
    m_model->createMBGateway(QUuid::createUuid());
    m_openEditor = false;
    KXDebug(100, fn) << "========== UI: Add Power Gateway dialog closed ==========\n";
}

void MainWindow::on_actionAddPowerMeter_triggered()
{
    static const char* const fn = "void MainWindow::on_actionAddPowerMeter_triggered()";
    KXDebug(100, fn) << "========== UI: Add Power Meter ==========";
    qsizetype sources = m_model->m_mbGateways.size();
    for (Sensor* s : std::as_const(m_model->m_sensors)) {
        if (s->m_sensorType == 4)
            ++sources;
    }
    if (sources == 0) {
        inModalFrame([&] {
            return Prompts::warning(
                this, tr("No Power Gateways or WIOs"),
                tr("The map must have at least one Wireless IO or Power Gateway before adding a Power Meter."));
        });
        return;
    }
    m_openEditor = true;
    m_model->createMeter(QUuid::createUuid());
    m_openEditor = false;
    KXDebug(100, fn) << "========== UI: Add Power Meter dialog closed ==========";
}

void MainWindow::on_actionAddTempRhSensor_triggered() { addSensor(3); }
void MainWindow::on_actionAddKXAIO_triggered() { addSensor(4); }
void MainWindow::on_actionAddSmartCord_triggered() { addSensor(5); }
void MainWindow::on_actionAddVibeSensor_triggered() { addSensor(6); }
void MainWindow::on_actionAddCCSPowerMeter_triggered() { addSensor(7); }
void MainWindow::on_actionAddBluetoothRetrofit_triggered() { addSensor(8); }
void MainWindow::on_actionAddUnderdeskSensor_triggered() { addSensor(9); }
