// The name page and the two ways to finish: Program Now writes the device
// and adds the record only when the device took it; Program Later adds the
// record only. Also the program page's Retry and Add Another.

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointF>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>

#include <utility>

#include "addsensordialog.h"
#include "adapterpress.h"
#include "addsensordialog_form.h"
#include "bluetoothretrofit.h"
#include "closework.h"
#include "embergateway.h"
#include "ccspowermeter.h"
#include "dialoghost.h"
#include "dialogpatterns.h"
#include "kxaiosensor.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "prompts.h"
#include "roomnamedialog.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"
#include "sensor_remote.h"
#include "sensor_usb.h"
#include "sensorgroup.h"
#include "smartcord.h"
#include "temprhsensor.h"
#include "underdesksensor.h"
#include "vibesensor_remote.h"
#include "vibesensor.h"

namespace {

// Item data of the "Create new Group..." entry. The index handler recognises that entry by its
// last position, not by this value.
constexpr int kNewGroupData = -2;
// Longest description a record keeps, in characters. prepareSensorRecord cuts longer text with
// left(), and shorter text passes unchanged.
constexpr int kDescriptionLength = 255;

}  // namespace

// ---- name page boxes

void AddSensorDialog::buildZoneComboBox()
{
    QComboBox* combo = m_ui->zone_comboBox;
    combo->clear();
    // Runs parallel to the combo's items: an insertion position found in this list is used for
    // both, so the two inserts below must stay together.
    QStringList names;  // the zones' names in the order of the items
    for (const RVZone* zone : std::as_const(m_model->m_zones)) {
        int at = int(names.size());
        for (int i = 0; i < names.size(); ++i) {
            // Insertion sort by character code, so "Zoo" comes before "attic". With "Attic" and
            // "Lobby" present, "Hall" stops at "Lobby" and goes in at 1. A name equal to an
            // earlier one lands before it, and a name greater than the rest keeps the initial end
            // position.
            if (names[i].compare(zone->m_name, Qt::CaseSensitive) >= 0) {
                at = i;
                break;
            }
        }
        names.insert(at, zone->m_name);
        // The UUID travels as item data because names may repeat. prepareSensorRecord looks the
        // zone up again by it.
        combo->insertItem(at, tr("%1 [Network %2]").arg(zone->m_name, zone->m_networkId), zone->m_uuid);
    }
}

void AddSensorDialog::buildSensorGroupComboBox()
{
    QComboBox* combo = m_ui->sensorGroup_comboBox;
    combo->clear();
    // Groups of other kinds are left out, so the box offers groups that fit the sensor being
    // added.
    for (const SensorGroup* group : std::as_const(m_model->m_sensorGroups))
        if (group->m_type == m_kind)
            combo->addItem(group->m_name, int(group->m_id));
    // No group of this kind exists yet, so the kind's default group is found or created. That
    // gives the user a real group to pick besides the "create" entry.
    if (combo->count() == 0) {
        const KindInfo* info = kindInfo(m_kind);
        const QString name = info ? tr(info->defaultGroup) : QString();
        SensorGroup* group = m_model->getSensorGroupByName(name);
        if (!group) {
            m_model->createSensorGroup(name, m_kind);
            group = m_model->getSensorGroupByName(name);
        }
        if (group)
            combo->addItem(group->m_name, int(group->m_id));
    }
    // The separator and the "create" entry must stay the last two items. The index handler relies
    // on this: count - 1 is the "create" entry and count - 2 the separator, where new groups are
    // inserted.
    combo->insertSeparator(combo->count());
    combo->addItem(tr("Create new Group..."), kNewGroupData);
}

void AddSensorDialog::buildFrequencyComboBox()
{
    // Text and reporting interval in seconds. The seconds become the item data that
    // slot_programSensor stores as the record's m_mapFrequency. The texts are only marked for
    // translation here and go through tr() when the box is filled.
    static const struct
    {
        const char* text;
        int seconds;
    } items[] = {
        {QT_TRANSLATE_NOOP("AddSensorDialog", "1 minute"), 60},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "2 minutes"), 120},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "3 minutes"), 180},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "4 minutes"), 240},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "5 minutes"), 300},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "10 minutes"), 600},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "15 minutes"), 900},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "20 minutes"), 1200},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "25 minutes"), 1500},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "30 minutes"), 1800},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "35 minutes"), 2100},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "40 minutes"), 2400},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "45 minutes"), 2700},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "50 minutes"), 3000},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "55 minutes"), 3300},
        {QT_TRANSLATE_NOOP("AddSensorDialog", "1 hour"), 3600},
    };
    QComboBox* combo = m_ui->frequency_comboBox;
    combo->clear();
    for (const auto& item : items)
        combo->addItem(tr(item.text), item.seconds);
    // Starts at the shortest interval, 60 seconds.
    combo->setCurrentIndex(0);
}

void AddSensorDialog::on_sensorGroup_comboBox_currentIndexChanged(int index)
{
    QComboBox* combo = m_ui->sensorGroup_comboBox;
    // Reacts to the last entry alone, and stays out while selectQuietly changes the index or an
    // earlier call is still at work.
    if (!m_groupBoxReacting || m_groupBoxHandling || index != combo->count() - 1)
        return;
    // Inserting the new group shifts the current index and signals again. With 5 items and index 4
    // current, an insert at 3 makes it index 5 of 6, again the last entry. Without this flag the
    // name dialog would open a second time.
    m_groupBoxHandling = true;
    // Changes the selection without this handler reacting. It restores the previous flag value
    // rather than setting true, so a caller that had already switched reactions off keeps them
    // off.
    const auto selectQuietly = [this, combo](int i) {
        const bool was = m_groupBoxReacting;
        m_groupBoxReacting = false;
        combo->setCurrentIndex(i);
        m_groupBoxReacting = was;
    };
    QString name;
    RoomNameDialog ask(name, this);
    Prompts::activateWhenShown(&ask);
    // Cancelling falls back to the first item, so that the "create" entry does not remain as the
    // chosen group.
    if (ask.exec() != QDialog::Accepted) {
        selectQuietly(0);
        updateButtonStatus();
    } else if (m_model->isDuplicateName(name, nullptr, 0, RVModel::NameSensorGroup)) {
        Prompts::warning(this, tr("Duplicate Name"),
                         tr("The name \"%1\" matches an existing group and will be ignored").arg(name));
        selectQuietly(0);
        updateButtonStatus();
    } else {
        const int existing = combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // The bound excludes the separator and the "create" entry. With 3 groups there are 5
        // items, and a match counts as a group only at index 0 to 2. A typed name equal to the
        // "create" text is therefore not taken for a group.
        if (existing >= 0 && existing < combo->count() - 2) {
            selectQuietly(existing);
        } else {
            m_model->createSensorGroup(name, m_kind);
            SensorGroup* group = nullptr;
            // The new group is looked up by name and kind to learn its id. If several match, the
            // last one in the model's list is used.
            for (SensorGroup* g : std::as_const(m_model->m_sensorGroups))
                if (g->m_name == name && g->m_type == m_kind)
                    group = g;
            // Inserting at the separator's index pushes the separator and the "create" entry down
            // by one, which keeps them last.
            const int at = combo->count() - 2;  // before the separator
            combo->insertItem(at, name, group ? int(group->m_id) : -1);
            selectQuietly(at);
        }
    }
    m_groupBoxHandling = false;
}

// ---- validation and the record

bool AddSensorDialog::validateFields()
{
    // Numbers are read the way the user's system writes them, so whether "4,5" or "4.5" is four
    // and a half depends on its locale.
    const QLocale locale = QLocale::system();
    // Writes the target in both cases: the parsed value, or 0.0 with a false result for empty or
    // malformed text. Values pass through float precision before they are stored as double.
    const auto readFloat = [&locale](QLineEdit* edit, double& into) {
        bool ok = false;
        const float v = locale.toFloat(edit->text(), &ok);
        into = ok ? double(v) : 0.0;
        return ok;
    };
    if (m_kind == 4) {
        // Starts as true so that an inactive channel, whose fields are never read, does not count
        // as an error.
        bool parsed[2] = {true, true};
        for (int n = 0; n < 2; ++n) {
            ChannelValues& c = m_channel[n];
            // Clears what an earlier attempt left behind. A channel switched off since then goes
            // back to its default values.
            c = ChannelValues {};
            const Ui_AddSensorDialog::Channel& w = m_ui->ch[n];
            if (!w.active->isChecked())
                continue;
            // Each field is read into its own flag before the flags are combined. Joining the
            // calls with && would stop at the first bad field and leave the later ones unread.
            const bool low = readFloat(w.low, c.low);
            const bool high = readFloat(w.high, c.high);
            const bool min = readFloat(w.rangeMin, c.rangeMin);
            const bool max = readFloat(w.rangeMax, c.rangeMax);
            parsed[n] = low && high && min && max;
            // Straight line through the two end points: the offset is the value at the low end,
            // the gain the span divided by s_kV. Low 4 and high 20 give offset 4 and gain 16 /
            // s_kV.
            c.gain = (c.high - c.low) / s_kV;
            c.offset = c.low;
        }
        const QString title = tr("Field Error");
        if (!parsed[0]) {
            Prompts::warning(this, title, tr("At least one of the fields for Channel 1 is invalid."));
            return false;
        }
        if (!parsed[1]) {
            Prompts::warning(this, title,
                             tr("At least one of the fields for Channel 2 is invalid. If you don't plan to use channel "
                                "2, uncheck the \"Active\" checkbox."));
            return false;
        }
        // Equal ends would give a gain of 0, so every input would map to the same value. The
        // parsed numbers are compared, not the text, so "1" and "1.0" count as equal.
        if (m_ui->ch[0].active->isChecked() && m_channel[0].low == m_channel[0].high) {
            Prompts::warning(this, title, tr("The low and high values for Channel 1 cannot be the same."));
            return false;
        }
        if (m_ui->ch[1].active->isChecked() && m_channel[1].low == m_channel[1].high) {
            Prompts::warning(this, title, tr("The low and high values for Channel 2 cannot be the same."));
            return false;
        }
    }
    if (m_kind == 7) {
        // The value is read just to check it and is then dropped. makeRecordForKind reads the
        // field again when it builds the meter's record.
        double ct = 0;
        if (!readFloat(m_ui->ctSize_lineEdit, ct)) {
            Prompts::warning(this, tr("Field Error"), tr("The CT Size field is invalid."));
            return false;
        }
    }
    // Numbers seen so far. Boxes set to 1, 2, 1 fail at the third. With no Modbus boxes the loop
    // does nothing and the check passes.
    QList<int> numbers;
    for (const QComboBox* box : std::as_const(m_modbusChannelBoxes)) {
        const int n = box->currentData().toInt();
        if (numbers.contains(n)) {
            Prompts::warning(this, tr("Modbus Channel Error"),
                             tr("Each Modbus channel must have its own unique channel number."));
            return false;
        }
        numbers << n;
    }
    return true;
}

// Returns a new record that the caller owns, or null for a kind with no record class. ctSizeParsed
// can become false for kind 7 alone, and a record is returned even then, so callers must check
// both.
Sensor* AddSensorDialog::makeRecordForKind(bool& ctSizeParsed)
{
    ctSizeParsed = true;
    switch (m_kind) {
    case 3: return new TempRhSensor;
    case 4: {
        auto* node = new KXAIOSensor;
        calcKxaioValuesFromFields(node);
        return node;
    }
    case 5: return new SmartCord;
    case 6: {
        auto* vibe = new VibeSensor;
        // Map mode 1 stands for the vibration choice; 2 is used whenever that button is not
        // checked.
        vibe->setMapMode(m_ui->vibrationMode_radioButton->isChecked() ? 1 : 2);
        return vibe;
    }
    case 7: {
        auto* meter = new CCSPowerMeter;
        ctSizeParsed = calcCCSPowerMeterValuesFromFields(meter);
        return meter;
    }
    case 8: return new BluetoothRetrofit;
    case 9: return new UnderdeskSensor;
    default: return nullptr;
    }
}

// Fills in position, texts, identity, group, zone and network. mapOnly is true for Program Later.
// It returns false if the chosen zone is gone; the record is then partly filled and must not be
// added. Ownership stays with the caller.
bool AddSensorDialog::prepareSensorRecord(Sensor* record, bool mapOnly)
{
    QPointF at;
    m_host.getCrosshairPos(at);
    record->setX(at.x());
    record->setY(at.y());
    record->m_mapName = m_ui->name_lineEdit->text().trimmed();
    record->m_description = m_ui->description_lineEdit->text().left(kDescriptionLength);

    // The identity comes from whichever device object the chosen road holds. If there is none, or
    // the record is for the map only and not on the cable road, the serial number in m_sn is the
    // one identity field set.
    const Road r = road();
    Sensor* device = r == Usb ? static_cast<Sensor*>(m_sensorUSB) : static_cast<Sensor*>(m_sensorRemote);
    if (mapOnly && r == Usb && m_sensorUSB) {
        // The sensor on the cable is known: its own identity.
        record->m_EEsn = m_sensorUSB->m_EEsn;
        record->m_EEprodCode = m_sensorUSB->m_EEprodCode;
        record->m_EEeui64 = m_eui64;
    } else if (mapOnly || !device) {
        record->m_EEsn = m_sn;
    } else {
        record->m_EEsn = device->m_EEsn;
        record->m_wsrc = device->m_wsrc;
        record->m_EEprodCode = device->m_EEprodCode;
        record->m_EEeui64 = m_eui64;
    }
    record->m_groupId = quint64(m_ui->sensorGroup_comboBox->currentData().toInt());

    // Looked up when the user finishes, not when the box was filled, because the zone may have
    // been removed in between.
    RVZone* zone = m_model->getRVZonebyUUID(m_ui->zone_comboBox->currentData().toUuid());
    if (!zone) {
        Prompts::warning(nullptr, tr("ERROR"), tr("Zone \"%1\" no longer exists").arg(m_ui->zone_comboBox->currentText()));
        return false;
    }
    record->m_zoneId = zone->m_zoneId;
    // A programmed sensor ends up on its zone's network, so the record takes that one. A record
    // that is only added to the map gets the network the sensor is taken to be on now, and where
    // that comes from depends on the road.
    if (!mapOnly) {
        record->m_networkId = zone->m_networkId;
    } else if (r == EnterSerial) {
        record->m_networkId = enterSerialNetworkId();
    } else if (r == Discover) {
        // The first entry of the network box stands for the factory default network. Its displayed
        // text is not used; the constant is stored instead.
        record->m_networkId = m_ui->network_comboBox->currentIndex() == 0 ? RVNetwork::s_FactoryDefaultNwidStr
                                                                          : m_ui->network_comboBox->currentText();
    } else {
        record->m_networkId = m_sensorUSB ? m_usbNetworkId : QString();
    }
    return true;
}

// On false the model has not taken the record and the caller must delete it. On true the caller
// must let go of it.
bool AddSensorDialog::addSensorToModel(Sensor* record, bool, bool mapOnly)
{
    if (!prepareSensorRecord(record, mapOnly))
        return false;
    if (!m_model->addSensor(record, true))
        return false;
    m_addedToMap = true;
    return true;
}

// ---- Program Now

void AddSensorDialog::on_program_pushButton_pressed()
{
    if (!validateFields())
        return;
    m_ui->stackedWidget->setCurrentWidget(m_ui->program_page);
    m_ui->sharedProgram_retry_pushButton->setEnabled(false);
    m_ui->sharedProgram_addAnother_pushButton->setEnabled(false);
    setColor(m_ui->sharedProgram_status_label, Qt::black);
    m_ui->sharedProgram_status_label->setText(tr("Programming sensor"));
    // Returning to the event loop first lets the program page appear before the work begins. With
    // the dialog as context, the call is dropped if the dialog is destroyed within the 100 ms.
    KXClock::current()->singleShot(100, this, [this] { slot_programSensor(); });
}

void AddSensorDialog::slot_programSensor()
{
    // A run already under way owns its device and record, so a second start is ignored.
    if (PressWork::isRunning(m_programPress))
        return;
    // Both flags describe one attempt and are read by finishProgramming and
    // setFinishedProgrammingButtons. A retry must not inherit them from the run before.
    m_succeeded = false;
    m_failedBeforeProgramming = false;
    QProgressBar* bar = m_ui->sharedProgram_progressBar;
    QLabel* status = m_ui->sharedProgram_status_label;
    // The bar marks stages, not measured progress: 0 at the start, 5 once the record is ready, 10
    // when the sensor is in the map.
    bar->setRange(0, 10);
    bar->setValue(0);
    m_ui->sharedProgram_cancel_pushButton->setEnabled(false);
    m_ui->sharedProgram_retry_pushButton->setEnabled(false);
    m_ui->sharedProgram_addAnother_pushButton->setEnabled(false);
    setColor(status, Qt::black);

    bool ctSizeParsed = true;
    std::unique_ptr<Sensor> record(makeRecordForKind(ctSizeParsed));
    // The record goes into the map only once the device took it, so that a failure
    // leaves the map (and a sensor of that serial number in it) as it was.
    if (!record || !ctSizeParsed || !prepareSensorRecord(record.get(), false)) {
        // Tells the later steps that the device was never touched. The null record makes
        // finishProgramming skip adding to the map, and this flag makes
        // setFinishedProgrammingButtons offer Add Another.
        m_failedBeforeProgramming = true;
        return finishProgramming(KXResult::Failure, nullptr, {}, QString());
    }
    KXDebug(100, Q_FUNC_INFO) << "========== UI: programming sensor ==========";
    bar->setValue(5);
    status->setText(tr("Programming sensor"));
    record->m_mapFrequency = quint32(m_ui->frequency_comboBox->currentData().toInt());
    if (road() == Usb) {
        // The device may be absent, or lent to a search or unplug check still running on a worker.
        // Either way there is nothing to program with.
        if (!m_sensorUSB || PressWork::isRunning(m_usbPress))
            return finishProgramming(KXResult::Failure, std::move(record), {}, QString());
        // Over the cable on a worker: the device is the run's until its end, and the zone's
        // network a copy of its own. A close stops the run: it ends before its next step and
        // puts back what it wrote, and its end tells what the sensor is left holding.
        struct CableRun
        {
            std::unique_ptr<Sensor_USB> device;
            std::unique_ptr<Sensor> record;
            std::shared_ptr<RVModel> target;
            KXResult result = KXResult::Failure;
            // Held separately from the run because tellOnceClosed keeps it for its message,
            // without keeping the device and record alive too.
            std::shared_ptr<ProgrammingEnd> end = std::make_shared<ProgrammingEnd>();
        };
        auto run = std::make_shared<CableRun>();
        // Leaves m_sensorUSB null while the worker uses the device, so code on the dialog's side
        // cannot reach it at the same time.
        run->device.reset(std::exchange(m_sensorUSB, nullptr));
        // Must come before the record is moved into the run, since it reads the record's zone id.
        run->target = AdapterPress::zoneCopy(m_model, record->m_zoneId);
        run->record = std::move(record);
        m_programPress = PressWork::startThen(
            this, QStringLiteral("sensor cable programming"),
            [run] {
                run->result = run->device->toPhysicalSensor(run->target.get(), run->record.get());
                run->end->programmed = run->result.isSuccess();
                // Settings the device could not restore after a failure. On success the list is
                // empty, which finishProgramming and tellOnceClosed take as nothing to warn about.
                run->end->left = run->result.isSuccess() ? QStringList {} : run->device->notPutBack();
                run->end->sn = run->device->getSNStr();
            },
            [this, run] {
                // Marks the result as handled by the page, so the notice set up by tellOnceClosed
                // stays silent.
                run->end->taken = true;
                deleteSensorUSB();
                // The dialog owns the device again. This has to happen before finishProgramming,
                // which uses m_sensorUSB to decide whether to wait for unplugging.
                m_sensorUSB = run->device.release();
                showWorking();
                finishProgramming(run->result, std::move(run->record), run->end->left, run->end->sn);
            },
            run);
        tellOnceClosed(m_programPress, run->end);
        showWorking();
        return;
    }
    if (!m_sensorRemote || !m_sensorRemote->m_gateway)
        return finishProgramming(KXResult::Failure, std::move(record), {}, QString());

    // Through the shared adapter on a worker, with a device object and the zone's network of
    // its own: it reads no record of the map.
    struct Run
    {
        // Shared ownership keeps the adapter alive for the whole run, even if the dialog lets go
        // of its own reference.
        std::shared_ptr<EmberGateway> adapter;
        std::unique_ptr<Sensor_Remote> device;
        std::unique_ptr<Sensor> record;
        std::shared_ptr<RVModel> target;
        KXResult result = KXResult::Failure;
        std::shared_ptr<ProgrammingEnd> end = std::make_shared<ProgrammingEnd>();
    };
    auto run = std::make_shared<Run>();
    run->adapter = m_remoteAdapter;
    // The run gets a fresh device object with the needed fields copied over. The dialog keeps its
    // own, so a retry can start from it again.
    const Sensor_Remote& held = *m_sensorRemote;
    run->device.reset(m_kind == 6 ? new VibeSensor_Remote(held.m_EEsn, held.m_wsrc)
                                  : new Sensor_Remote(held.m_EEsn, held.m_wsrc));
    run->device->m_networkId = held.m_networkId;
    run->device->m_sensorType = held.m_sensorType;
    run->device->m_EEprodCode = held.m_EEprodCode;
    run->device->setGateway(held.m_gateway);
    // Copied here, before the worker starts, so that the worker reads the copy and not the live
    // model. It also needs the record's zone id before the move below.
    run->target = AdapterPress::zoneCopy(m_model, record->m_zoneId);
    run->record = std::move(record);
    m_programPress = PressWork::startThen(
        this, QStringLiteral("sensor programming"),
        [run] {
            run->result = run->device->toPhysicalSensor(run->target.get(), run->record.get());
            run->end->programmed = run->result.isSuccess();
            run->end->left = run->result.isSuccess() ? QStringList {} : run->device->notPutBack();
            run->end->sn = run->device->getSNStr();
        },
        [this, run] {
            run->end->taken = true;
            showWorking();
            finishProgramming(run->result, std::move(run->record), run->end->left, run->end->sn);
        },
        run);
    tellOnceClosed(m_programPress, run->end);
    showWorking();
}

// Reports the outcome of a run whose dialog closed before taking it. A finished programming and a
// partial one each get a message; a failure that left nothing behind is passed over in silence.
void AddSensorDialog::tellOnceClosed(PressWork* press, const std::shared_ptr<const ProgrammingEnd>& end)
{
    if (!press)
        return;
    // Queued after the press's own end, which takes the run while the wizard is up: this
    // runs after it, and tells only what a closed wizard could not show.
    connect(
        press, &QThread::finished, QCoreApplication::instance(),
        [end] {
            if (end->taken)
                return;
            if (end->programmed) {
                Prompts::warning(nullptr, tr("Sensor Not Added"),
                                 tr("Sensor %1 was programmed, but the wizard closed before it was added to the map.")
                                     .arg(end->sn));
            } else if (!end->left.isEmpty()) {
                const QString text = partlyProgrammedText(end->sn, end->left);
                KXDebug(1, Q_FUNC_INFO) << text;
                Prompts::warning(nullptr, tr("Partly Programmed"),
                                 text + QStringLiteral("\n\n") + tr("Program it again before it is used."));
            }
        },
        Qt::QueuedConnection);
}

// Joins the leftover names with commas: "X" with "A" and "B" gives "Sensor X is partly programmed
// (A, B not written back)."
QString AddSensorDialog::partlyProgrammedText(const QString& sn, const QStringList& left)
{
    return tr("Sensor %1 is partly programmed (%2 not written back).").arg(sn, left.join(QStringLiteral(", ")));
}

// Common end of every attempt, including those that fail before the device is touched. It owns the
// record, so one that does not reach the map is destroyed on return.
void AddSensorDialog::finishProgramming(KXResult r, std::unique_ptr<Sensor> record, const QStringList& left,
                                        const QString& sn)
{
    QProgressBar* bar = m_ui->sharedProgram_progressBar;
    QLabel* status = m_ui->sharedProgram_status_label;
    if (record && !m_failedBeforeProgramming) {
        // The order matters: the model is asked only after the device succeeded, and the pointer
        // is released only after the model accepted the record. Releasing earlier would leak a
        // refused record.
        if (r.isSuccess() && m_model->addSensor(record.get(), true)) {
            record.release();
            m_addedToMap = true;
            bar->setValue(10);
            status->setText(tr("Success"));
            QPointF at;
            m_host.getCrosshairPos(at);
            // Moves the crosshair on, so the next sensor added does not land on top of this one.
            m_host.moveToNextCrosshairPos(at, 1);
            emit sigMapChanged();
            m_succeeded = true;
        } else {
            KXDebug(1, Q_FUNC_INFO) << "m_sensorRemote/USB->toPhysicalSensor() failed";
            setColor(status, Qt::red);
        }
    }
    // Covers each way to fail: no usable record, a device error, or a model that refused the
    // record after the device was programmed.
    if (!m_succeeded) {
        status->setText(tr("Error communicating"));
        // The programming wrote back what it had changed; a sensor that stopped answering keeps the rest.
        if (!left.isEmpty()) {
            const QString text = partlyProgrammedText(sn, left);
            KXDebug(1, Q_FUNC_INFO) << text;
            status->setText(tr("Error communicating") + QStringLiteral("\n\n") + text);
            Prompts::warning(this, tr("Partly Programmed"),
                             text + QStringLiteral("\n\n") + tr("Program it again before it is used."));
        }
        // A failed cable attempt gives up its device object. Retry on that road goes back to the
        // USB page and searches for the sensor anew.
        deleteSensorUSB();
        m_ui->sharedProgram_retry_pushButton->setEnabled(true);
    }
    if (m_sensorUSB) {
        status->setText(tr("Programming Complete\n\n*** Please DISCONNECT the device from the USB port ***"));
        // Closing stays possible while the device is still attached.
        m_ui->sharedProgram_cancel_pushButton->setEnabled(true);
        // Starts the unplug check, which repeats itself while the sensor still answers and then
        // calls setFinishedProgrammingButtons. The return below leaves the final buttons to it.
        KXClock::current()->singleShot(100, this, [this] { slot_waitForDisconnect(); });
        return;
    }
    m_ui->sharedProgram_addAnother_pushButton->setEnabled(true);
    QTableWidget* table = m_ui->tableWidget;
    // The programmed sensor leaves the list of found ones. The range check covers roads without a
    // selected row (-1) and a table that has shrunk since.
    if (m_succeeded && m_selectedRow >= 0 && m_selectedRow < table->rowCount()) {
        // Removing a row can change the selection, and its handlers must not run while
        // m_selectedRow still points at the old row. The previous blocking state is put back
        // afterwards.
        const bool blocked = table->blockSignals(true);
        table->removeRow(m_selectedRow);
        table->blockSignals(blocked);
        m_selectedRow = -1;
        deleteSensorRemote();
        updateButtonStatus();
    }
    setFinishedProgrammingButtons();
}

// Called straight from finishProgramming, or from the unplug check once a cable sensor is gone. It
// only enables buttons; slot_programSensor disabled them at the start of the attempt.
void AddSensorDialog::setFinishedProgrammingButtons()
{
    m_ui->sharedProgram_cancel_pushButton->setText(tr("Done"));
    m_ui->sharedProgram_cancel_pushButton->setEnabled(true);
    if (m_succeeded || m_failedBeforeProgramming)
        m_ui->sharedProgram_addAnother_pushButton->setEnabled(true);
    else
        m_ui->sharedProgram_retry_pushButton->setEnabled(true);
}

// ---- Program Later

void AddSensorDialog::on_program_later_pushButton_pressed()
{
    if (!validateFields())
        return;
    bool ctSizeParsed = true;
    // A raw pointer owned by this method until addSensorToModel succeeds, so every exit before
    // that has to delete it.
    Sensor* record = makeRecordForKind(ctSizeParsed);
    if (!record)
        return;
    // For these three kinds both the map's and the device's interval are set to 0. The frequency
    // box is not read on this path for any kind.
    if (m_kind == 5 || m_kind == 8 || m_kind == 9) {
        record->m_mapFrequency = 0;
        record->m_EEfrequency = 0;
    }
    if (m_kind == 7 && !ctSizeParsed) {
        // Never a record with a CT size the user did not give.
        Prompts::warning(this, tr("Data Error"), tr("A specified value was not valid. You should re-edit and correct this."));
        delete record;
        return;
    }
    if (!addSensorToModel(record, false, true))
        delete record;  // refused: nobody else keeps it
    emit sigMapChanged();
    QPointF at;
    m_host.getCrosshairPos(at);
    m_host.moveToNextCrosshairPos(at, 1);
    accept();
}

// ---- program page

void AddSensorDialog::on_sharedProgram_retry_pushButton_pressed()
{
    // The cable device was dropped when the attempt failed, so it must be found and read again.
    // That leads back to the name page, where the user presses Program Now once more.
    if (road() == Usb) {
        m_ui->sharedProgram_progressBar->hide();
        m_ui->stackedWidget->setCurrentWidget(m_ui->usb_page);
        startUsbPoll();
        return;
    }
    // The other roads still hold their device object, so the attempt restarts at once, with the
    // fields validated again.
    on_program_pushButton_pressed();
}

void AddSensorDialog::on_sharedProgram_addAnother_pushButton_pressed()
{
    // Removes text and colour left by the previous sensor before its pages are shown again.
    for (QLabel* label : {m_ui->status_label, m_ui->status2_label}) {
        setColor(label, Qt::black);
        label->clear();
    }
    switch (road()) {
    case EnterSerial: m_ui->stackedWidget->setCurrentWidget(m_ui->enterSerial_page); break;
    case Discover:
        // Drops the old highlight, so the user picks the next sensor afresh.
        m_ui->tableWidget->clearSelection();
        m_ui->stackedWidget->setCurrentWidget(m_ui->discover_page);
        break;
    case Usb:
        m_ui->stackedWidget->setCurrentWidget(m_ui->usb_page);
        // Needed because each search stops the poll timer; without a restart the page would wait
        // without looking for a sensor.
        startUsbPoll();
        break;
    case NoRoad: break;
    }
}
