// The name and program pages: the map record, Program Later, Program Now with
// Retry, and Add Another.

#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QUuid>

#include "adapterpress.h"
#include "addvntkeypaddialog.h"
#include "addvntkeypaddialog_form.h"
#include "closework.h"
#include "embergateway.h"
#include "dialoghost.h"
#include "dialogpatterns.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "levkeypad_remote.h"
#include "prompts.h"
#include "rvmodel.h"
#include "rvzone.h"

namespace {

constexpr int kButtonDelayMs = 100;
constexpr int kDescriptionMax = 255;

}  // namespace

std::unique_ptr<LevKeypad> AddVntKeypadDialog::makeRecord() const
{
    if (!m_keypadRemote)
        return nullptr;
    auto record = std::make_unique<LevKeypad>();
    record->setPosition(m_crosshair);
    record->m_mapName = m_ui->name_lineEdit->text().trimmed();
    record->m_description = m_ui->description_lineEdit->text().left(kDescriptionMax);
    record->m_EEsn = m_keypadRemote->m_EEsn;
    record->m_wsrc = m_keypadRemote->m_wsrc;
    record->m_EEprodCode = m_keypadRemote->m_EEprodCode;
    record->m_EEeui64 = m_keypadEui64;
    if (m_model)
        if (RVZone* zone = m_model->getRVZonebyUUID(m_ui->zone_comboBox->currentData().toUuid())) {
            record->m_zoneId = zone->m_zoneId;
            record->m_networkId = zone->m_networkId;
        }
    return record;
}

bool AddVntKeypadDialog::chosenZoneExists()
{
    if (m_model && m_model->getRVZonebyUUID(m_ui->zone_comboBox->currentData().toUuid()))
        return true;
    Prompts::warning(this, tr("ERROR"), tr("Zone \"%1\" no longer exists").arg(m_ui->zone_comboBox->currentText()));
    return false;
}

bool AddVntKeypadDialog::addKeypadToModel(LevKeypad* record, bool replace, bool keep)
{
    if (!m_model || !record)
        return false;
    // The zone first: a refusal leaves the keypad of the same serial number in the map.
    if (!chosenZoneExists())
        return false;
    RVZone* zone = m_model->getRVZonebyUUID(m_ui->zone_comboBox->currentData().toUuid());
    if (LevKeypad* old = m_model->getLevKeypadBySN(quint32(record->m_EEsn)); old && replace && !keep)
        if (!m_model->deleteLevKeypad(old->m_uuid))
            return false;
    record->m_zoneId = zone->m_zoneId;
    record->m_networkId = zone->m_networkId;
    return m_model->addLevKeypad(record);
}

void AddVntKeypadDialog::on_program_later_pushButton_pressed()
{
    const QString nwid = serialPageNetworkId();
    bool ok = false;
    const quint64 sn = m_ui->serialNumber_label->text().toULongLong(&ok, 16);
    // The EUI-64 belongs to the keypad it was learned for.
    const quint64 eui = m_keypadRemote && m_keypadRemote->m_EEsn == sn ? m_keypadEui64 : 0;
    holdKeypad(createNewLevKeypadRemote(sn, 0, nwid, nullptr));
    m_keypadEui64 = eui;
    m_host.getCrosshairPos(m_crosshair);
    std::unique_ptr<LevKeypad> record = makeRecord();
    if (addKeypadToModel(record.get(), true, false))
        record.release();  // the map owns it
    emit sigMapChanged();
    m_host.moveToNextCrosshairPos(m_crosshair, 1);
    accept();
}

void AddVntKeypadDialog::on_program_pushButton_pressed()
{
    m_ui->stackedWidget->setCurrentWidget(m_ui->program_page);
    m_ui->sharedProgram_retry_pushButton->setEnabled(false);
    m_ui->sharedProgram_addAnother_pushButton->setEnabled(false);
    report(m_ui->sharedProgram_status_label, tr("Programming keypad"), false);
    KXClock::current()->singleShot(kButtonDelayMs, this, [this] { slot_programKeypad(); });
}

void AddVntKeypadDialog::on_sharedProgram_retry_pushButton_pressed()
{
    on_program_pushButton_pressed();
}

void AddVntKeypadDialog::slot_programKeypad()
{
    if (m_closing || PressWork::isRunning(m_programPress))
        return;
    m_programmingSucceeded = false;
    m_programmingRefused = false;
    m_host.getCrosshairPos(m_crosshair);
    QProgressBar* bar = m_ui->sharedProgram_progressBar;
    bar->setRange(0, 10);
    bar->setValue(0);
    m_ui->sharedProgram_cancel_pushButton->setEnabled(false);
    m_ui->sharedProgram_retry_pushButton->setEnabled(false);
    m_ui->sharedProgram_addAnother_pushButton->setEnabled(false);
    QLabel* status = m_ui->sharedProgram_status_label;

    // The map changes only once the keypad took the record: a failed write
    // leaves a keypad of the same serial number where it was.
    std::unique_ptr<LevKeypad> record = makeRecord();
    if (!record || !chosenZoneExists()) {
        m_programmingRefused = true;
    } else {
        KXDebug(100, Q_FUNC_INFO) << "========== UI: programming keypad ==========";
        bar->setValue(5);
        report(status, tr("Programming keypad"), false);
        if (!m_keypadRemote->m_gateway) {
            setColor(status, Qt::red);
            return finishProgramming(false, {});
        }
        // Through the shared adapter on a worker, with a keypad object and the zone's network
        // of its own: it reads no record of the map. A close meanwhile ends it; the map takes nothing.
        struct Run
        {
            std::shared_ptr<EmberGateway> adapter;
            std::unique_ptr<LevKeypad_Remote> keypad;
            std::unique_ptr<LevKeypad> record;
            std::shared_ptr<RVModel> target;
            bool programmed = false;
        };
        auto run = std::make_shared<Run>();
        run->adapter = m_keypadAdapter;
        run->keypad = std::make_unique<LevKeypad_Remote>(m_keypadRemote->m_EEsn, m_keypadRemote->m_wsrc);
        run->keypad->m_networkId = m_keypadRemote->m_networkId;
        run->keypad->setGateway(m_keypadRemote->m_gateway);
        run->target = AdapterPress::zoneCopy(m_model, record->m_zoneId);
        run->record = std::move(record);
        m_programPress = PressWork::startThen(
            this, QStringLiteral("keypad programming"),
            [run] { run->programmed = run->keypad->toPhysicalLevKeypad(run->target.get(), run->record.get()).isSuccess(); },
            [this, run] {
                showWorking();
                if (m_closing)
                    return;
                if (!run->programmed) {
                    KXDebug(1, Q_FUNC_INFO) << "m_keypadRemote->toPhysicalLevKeypad() failed";
                    setColor(m_ui->sharedProgram_status_label, Qt::red);
                }
                finishProgramming(run->programmed, std::move(run->record));
            },
            run);
        showWorking();
        return;
    }
    finishProgramming(false, {});
}

void AddVntKeypadDialog::finishProgramming(bool programmed, std::unique_ptr<LevKeypad> record)
{
    QProgressBar* bar = m_ui->sharedProgram_progressBar;
    QLabel* status = m_ui->sharedProgram_status_label;
    if (programmed && record) {
        if (addKeypadToModel(record.get(), true, false)) {
            record.release();  // the map owns it
            bar->setValue(10);
            report(status, tr("Success"), false);
            m_host.moveToNextCrosshairPos(m_crosshair, 1);
            emit sigMapChanged();
            m_programmingSucceeded = true;
        } else {
            m_programmingRefused = true;
        }
    }
    if (!m_programmingSucceeded)
        status->setText(tr("Error communicating"));

    if (m_keypadRemote) {
        QTableWidget* table = m_ui->tableWidget;
        const QString sn = m_keypadRemote->getSNStr();
        for (int row = 0; row < table->rowCount(); ++row)
            if (QTableWidgetItem* item = table->item(row, 0); item && item->text() == sn)
                for (int c = 0; c < table->columnCount(); ++c)
                    if (QTableWidgetItem* cell = table->item(row, c))
                        cell->setForeground(Qt::darkGray);
    }
    setFinishedProgrammingButtons();
}

void AddVntKeypadDialog::setFinishedProgrammingButtons()
{
    m_ui->sharedProgram_cancel_pushButton->setText(tr("Done"));
    m_ui->sharedProgram_cancel_pushButton->setEnabled(true);
    m_ui->sharedProgram_retry_pushButton->setEnabled(!m_programmingSucceeded);
    m_ui->sharedProgram_addAnother_pushButton->setEnabled(true);
}

void AddVntKeypadDialog::on_sharedProgram_addAnother_pushButton_pressed()
{
    report(m_ui->status_label, QString(), false);
    report(m_ui->status2_label, QString(), false);
    report(m_ui->status3_label, QString(), false);
    if (m_ui->enterSerials_radioButton->isChecked()) {
        m_ui->stackedWidget->setCurrentWidget(m_ui->enterSerial_page);
    } else if (m_ui->discover_radioButton->isChecked()) {
        m_ui->tableWidget->clearSelection();
        m_ui->stackedWidget->setCurrentWidget(m_ui->discover_page);
    }
    updateButtonStatus();
}
