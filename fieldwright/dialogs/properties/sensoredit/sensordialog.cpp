// The sensor editor's edit page: the lists, the kind panels, the rule that
// decides whether an edit needs programming, the validation and the store of
// the map-only changes.

#include "sensordialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

#include "addsensordialog.h"
#include "ccspowermeter.h"
#include "closework.h"
#include "kxaiosensor.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "prompts.h"
#include "roomnamedialog.h"
#include "rvmodel.h"
#include "rvzone.h"
#include "sensor.h"
#include "sensorcontainermodel.h"
#include "sensorgroup.h"

namespace {

// Marks the entry that opens the name dialog. Validation refuses it as a group, and
// buildSensorGroupComboBox will not preselect it.
constexpr int kNewGroupData = -2;
constexpr int kMaxDescription = 256;

// Set while the group handler changes the list's selection itself.
bool s_groupHandling = false;

// Both texts are stored untranslated and pass through tr() at use. The context given in the table
// must stay the class name, or tr() would not find the translations.
struct KindText
{
    const char* title;
    const char* defaultGroup;
};

// The table has no gaps: kind 3 is row 0 and kind 9 is row 6, so kind 7 reads row 4. Other kinds
// give null, which callers must test. A new kind has to be added in order, and the range widened
// with it.
const KindText* kindText(int kind)
{
    static const KindText kinds[] = {
        {QT_TRANSLATE_NOOP("SensorDialog", "Edit VTN-TRH"), QT_TRANSLATE_NOOP("SensorDialog", "Default Temp/Rh Sensor Group")},
        {QT_TRANSLATE_NOOP("SensorDialog", "Edit VTN-WIO"), QT_TRANSLATE_NOOP("SensorDialog", "Default VTN-WIO Group")},
        {QT_TRANSLATE_NOOP("SensorDialog", "Edit VTN-CRD"), QT_TRANSLATE_NOOP("SensorDialog", "Default Smart Cord Group")},
        {QT_TRANSLATE_NOOP("SensorDialog", "Edit VXN-VBR"),
         QT_TRANSLATE_NOOP("SensorDialog", "Default Vibration Sensor Group")},
        {QT_TRANSLATE_NOOP("SensorDialog", "Edit VXN-PWR"), QT_TRANSLATE_NOOP("SensorDialog", "Default CCS Power Meter Group")},
        {QT_TRANSLATE_NOOP("SensorDialog", "Edit Bluetooth Retrofit"),
         QT_TRANSLATE_NOOP("SensorDialog", "Default Bluetooth Retrofit Group")},
        {QT_TRANSLATE_NOOP("SensorDialog", "Edit Underdesk Sensor"),
         QT_TRANSLATE_NOOP("SensorDialog", "Default Underdesk Sensor Group")},
    };
    return kind >= 3 && kind <= 9 ? &kinds[kind - 3] : nullptr;
}

// Decides both whether the frequency list is shown and whether validateFields insists on a choice,
// so a hidden list cannot block the edit.
bool hasFrequency(int kind)
{
    return kind == 3 || kind == 4 || kind == 6;
}

// The CT size is shown and read in the user's locale, as the add form does.
QLocale ctSizeLocale()
{
    // Without group separators 1500 is shown as "1500". Showing, checking and storing all use this
    // locale, so a shown value can be read back.
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

}  // namespace

// Null means that the kind has no code; setupControlsForSensorType then hides the USB choice.
const char* SensorDialog::expectedFirmwareCode(int kind)
{
    switch (kind) {
    case 3: return "66000000";
    case 4: return "66010000";
    case 5: return "7D040000";
    case 6: return "66020000";
    case 8: return "78000000";
    case 9: return "79000000";
    default: return nullptr;
    }
}

QString SensorDialog::numberText(double value)
{
    // Six decimals, then the trailing zeros go, but one digit stays after the point: 2.5 becomes
    // "2.500000" and then "2.5", while 10 becomes "10." and then "10.0". The point is used in
    // every locale, which is why validateFields reads these fields with the C locale.
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('0');
    return text;
}

// The sensor must not be null, as the initialisers read it. The lists are built before the values
// are set, and the change signals are connected after that, so filling the form does not run the
// update slot over and over. m_initialised is set later still, because the group slot is silent
// until then.
SensorDialog::SensorDialog(RVModel* model, Sensor* sensor, QWidget* parent)
    : QDialog(parent), ui(new Form), m_model(model), m_sensor(model, sensor), m_snText(sensor->getSNStr()),
      m_kind(sensor->m_sensorType)
{
    buildForm();
    // The window the dialog reports its record changes to, when it has that slot.
    if (parent && parent->metaObject()->indexOfSlot("slotMapChanged()") >= 0)
        connect(this, SIGNAL(sigMapChanged()), parent, SLOT(slotMapChanged()));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildSensorGroupComboBox();
    buildZoneComboBox();
    buildFrequencyComboBox();
    buildPhaseComboBox();
    setupControlsForSensorType();

    // These two are what the edit is compared with, while the form shows the map's values. A
    // sensor whose map name already differs from m_EEname therefore asks for programming as soon
    // as the dialog opens.
    m_deviceName = m_sensor->m_EEname;
    m_deviceFrequency = m_sensor->m_EEfrequency;
    ui->name_lineEdit->setText(m_sensor->m_mapName);
    // Padded with zeros to eight hexadecimal digits, so 0x1A2B is shown as "00001a2b".
    ui->serialNumber_lineEdit->setText(QStringLiteral("%1").arg(m_sensor->m_EEsn, 8, 16, QLatin1Char('0')));
    ui->description_lineEdit->setText(m_sensor->m_description);
    ui->frequency_comboBox->setToolTip(tr("The current frequency for this device is %1")
                                           .arg(SensorContainerModel::frequencyToString(m_deviceFrequency)));
    // Called by hand because none of the change signals below is connected yet.
    slotUpdateActionButton();
    // Reports the sensor's removal while the dialog is open, so the form reacts at once and not
    // only at the next press.
    auto* watch = new HeldRecordWatch(model, this);
    watch->watch(m_sensor);
    connect(watch, &HeldRecordWatch::recordGone, this, &SensorDialog::sensorGone);

    for (QLineEdit* e : {ui->name_lineEdit, ui->description_lineEdit})
        connect(e, &QLineEdit::textChanged, this, &SensorDialog::slotUpdateActionButton);
    for (const Channel& c : ui->ch) {
        for (QLineEdit* e : {c.name, c.units, c.low, c.high, c.rangeMin, c.rangeMax})
            connect(e, &QLineEdit::textChanged, this, &SensorDialog::slotUpdateActionButton);
        for (QRadioButton* b : {c.v10, c.mA20})
            connect(b, &QRadioButton::toggled, this, &SensorDialog::slotUpdateActionButton);
        connect(c.active, &QCheckBox::clicked, this, &SensorDialog::slotUpdateActionButton);
    }
    for (QComboBox* b : {ui->frequency_comboBox, ui->zone_comboBox})
        connect(b, &QComboBox::currentIndexChanged, this, &SensorDialog::slotUpdateActionButton);
    for (QRadioButton* b : {ui->vibrationMode_radioButton, ui->impactMode_radioButton})
        connect(b, &QRadioButton::toggled, this, &SensorDialog::slotUpdateActionButton);

    m_initialised = true;
    ui->warning_label->hide();
    ui->status_label->hide();
    ui->stackedWidget->setCurrentWidget(ui->edit_page);

    m_usbSearchTimer = KXClock::current()->createTimer(this);
    // Only set up here, not started. Each tick runs slotUsbConnectAndProgram, once a second while
    // the search is on.
    m_usbSearchTimer->setInterval(1000);
    connect(m_usbSearchTimer, &KXClockTimer::timeout, this, &SensorDialog::slotUsbConnectAndProgram);
    updateRadioButtonLabels();
    // A check box emits toggled only when its state changes, so a channel that was already in its
    // final state would keep the wrong controls enabled without these calls.
    on_ch1active_checkBox_toggled(ui->ch[0].active->isChecked());
    on_ch2active_checkBox_toggled(ui->ch[1].active->isChecked());
}

SensorDialog::~SensorDialog()
{
    m_usbSearchTimer->stop();
    delete ui;
}

// Callers must stop on null: by then the user has been told and the dialog rejected. m_toldGone
// limits this to one message however often the function is called.
Sensor* SensorDialog::sensor()
{
    Sensor* sensor = m_sensor.get();
    if (!sensor && !m_toldGone) {
        m_toldGone = true;
        tellHeldRecordGone(this, heldRecordGoneText(tr("sensor")));
        reject();
    }
    return sensor;
}

// Runs when the map drops the sensor. It stops the search and the pending press, reports the loss
// and blocks the programming buttons, but leaves the dialog open with Cancel as the way out.
void SensorDialog::sensorGone()
{
    // Nothing more goes out for a sensor the map no longer has.
    m_usbSearchTimer->stop();
    PressWork::drop(m_syncPress);
    unsetCursor();
    showStatus(heldRecordGoneText(tr("sensor")), true);
    // Done on the edit page tells and closes.
    for (QPushButton* b : {ui->syncAction_pushButton, ui->syncBack_pushButton})
        b->setEnabled(false);
    ui->syncCancel_pushButton->setEnabled(true);
}

// accept() and reject() both end here, so one stop covers each way of closing.
void SensorDialog::done(int result)
{
    // Closing from the title bar during the USB search ends it.
    m_usbSearchTimer->stop();
    QDialog::done(result);
}

// ---- lists

void SensorDialog::buildSensorGroupComboBox()
{
    QComboBox* combo = ui->sensorGroup_comboBox;
    combo->clear();
    for (const SensorGroup* group : std::as_const(m_model->m_sensorGroups))
        if (group->m_type == m_kind)
            combo->addItem(group->m_name, int(group->m_id));
    // A kind without groups gets its default one, which joins the map as soon as the dialog opens,
    // even if the edit is then cancelled. The look-up before the creation avoids a second group of
    // the same name.
    if (combo->count() == 0) {
        const KindText* k = kindText(m_kind);
        const QString name = k ? tr(k->defaultGroup) : QString();
        SensorGroup* group = m_model->getSensorGroupByName(name);
        if (!group) {
            m_model->createSensorGroup(name, m_kind);
            group = m_model->getSensorGroupByName(name);
        }
        if (group)
            combo->addItem(group->m_name, int(group->m_id));
    }
    // The create entry must stay last: the group slot recognises it by its position, not by its
    // data.
    combo->insertSeparator(combo->count());
    combo->addItem(tr("Create new Group..."), kNewGroupData);
    const int current = combo->findData(int(m_sensor->m_groupId));
    // A group id that turns into -2 as an int would find the create entry; that case and an
    // unknown id both fall back to the first entry.
    if (current >= 0 && combo->itemData(current).toInt() != kNewGroupData)
        combo->setCurrentIndex(current);
    else
        combo->setCurrentIndex(0);
}

void SensorDialog::buildZoneComboBox()
{
    QComboBox* combo = ui->zone_comboBox;
    combo->clear();
    QString currentText;
    for (const RVZone* zone : std::as_const(m_model->m_zones)) {
        // Keeps the list sorted by inserting each zone before the first entry that does not sort
        // below its name. With "Attic" and "Cellar" listed, "Barn" goes in at 1; if no entry
        // qualifies, the zone is appended.
        int at = combo->count();
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemText(i).compare(zone->m_name, Qt::CaseSensitive) >= 0) {
                at = i;
                break;
            }
        }
        const QString text = tr("%1 [Network %2]").arg(zone->m_name, zone->m_networkId);
        combo->insertItem(at, text, int(zone->m_zoneId));
        // Remembers the text and not the index, because later insertions can shift the entry. If
        // the sensor's zone is not in the map, the map's first zone is taken, which need not be
        // first in the sorted list.
        if (zone->m_zoneId == m_sensor->m_zoneId && currentText.isEmpty())
            currentText = text;
    }
    if (currentText.isEmpty() && !m_model->m_zones.isEmpty())
        currentText = tr("%1 [Network %2]").arg(m_model->m_zones.first()->m_name, m_model->m_zones.first()->m_networkId);
    combo->setCurrentIndex(combo->findText(currentText));
}

void SensorDialog::buildFrequencyComboBox()
{
    static const struct
    {
        const char* text;
        int seconds;
    } items[] = {
        {QT_TRANSLATE_NOOP("SensorDialog", "1 minute"), 60},     {QT_TRANSLATE_NOOP("SensorDialog", "2 minutes"), 120},
        {QT_TRANSLATE_NOOP("SensorDialog", "3 minutes"), 180},   {QT_TRANSLATE_NOOP("SensorDialog", "4 minutes"), 240},
        {QT_TRANSLATE_NOOP("SensorDialog", "5 minutes"), 300},   {QT_TRANSLATE_NOOP("SensorDialog", "10 minutes"), 600},
        {QT_TRANSLATE_NOOP("SensorDialog", "15 minutes"), 900},  {QT_TRANSLATE_NOOP("SensorDialog", "20 minutes"), 1200},
        {QT_TRANSLATE_NOOP("SensorDialog", "25 minutes"), 1500}, {QT_TRANSLATE_NOOP("SensorDialog", "30 minutes"), 1800},
        {QT_TRANSLATE_NOOP("SensorDialog", "35 minutes"), 2100}, {QT_TRANSLATE_NOOP("SensorDialog", "40 minutes"), 2400},
        {QT_TRANSLATE_NOOP("SensorDialog", "45 minutes"), 2700}, {QT_TRANSLATE_NOOP("SensorDialog", "50 minutes"), 3000},
        {QT_TRANSLATE_NOOP("SensorDialog", "55 minutes"), 3300}, {QT_TRANSLATE_NOOP("SensorDialog", "1 hour"), 3600},
    };
    QComboBox* combo = ui->frequency_comboBox;
    // Blocks the signals so that clearing and filling do not look like edits, and afterwards
    // restores the earlier state instead of simply unblocking.
    const bool blocked = combo->blockSignals(true);
    combo->clear();
    for (const auto& item : items)
        combo->addItem(tr(item.text), item.seconds);
    // A stored interval that is not in the table, such as 90 seconds, leaves nothing selected.
    // validateFields then asks for a choice if the kind has a frequency.
    combo->setCurrentIndex(combo->findData(int(m_sensor->m_mapFrequency)));
    combo->blockSignals(blocked);
}

void SensorDialog::buildPhaseComboBox()
{
    ui->phases_comboBox->clear();
    // These entries carry no data. Their order is tied to the switches in
    // setupControlsForSensorType and saveNonSyncChanges, which map index 0, 1, 2 to the stored 1,
    // 3, 4; all three places must change together.
    ui->phases_comboBox->addItems({tr("Single Phase"), tr("Three Phase L-N"), tr("Three Phase L-L")});
}

quint32 SensorDialog::selectedFrequency() const
{
    // 0 stands for no selection; no entry in the list has that value.
    return ui->frequency_comboBox->currentIndex() < 0 ? 0u : ui->frequency_comboBox->currentData().toUInt();
}

// ---- the kind panels

void SensorDialog::setupControlsForSensorType()
{
    Form& f = *ui;
    int shorter = 0;
    // Adds up the heights of the hidden panels so that the window can shrink by them at the end.
    // Widgets hidden with a plain setVisible are not counted.
    const auto show = [&shorter](QWidget* w, bool on) {
        if (!on)
            shorter += w->sizeHint().height();
        w->setVisible(on);
    };
    show(f.ccs_widget, m_kind == 7);
    show(f.vibe_widget, m_kind == 6);
    show(f.kxaio_widget, m_kind == 4);
    f.addModbusChannel_pushButton->setVisible(m_kind == 4);
    f.deleteModbusChannel_pushButton->setVisible(m_kind == 4);
    f.frequency_label->setVisible(hasFrequency(m_kind));
    f.frequency_comboBox->setVisible(hasFrequency(m_kind));
    f.tempRhWarning_label->setVisible(m_kind == 3 || m_kind == 6);
    // The cable road knows no firmware code of a power meter, so it is not offered.
    f.syncNowUSB_radioButton->setVisible(expectedFirmwareCode(m_kind) != nullptr);
    if (const KindText* k = kindText(m_kind))
        setWindowTitle(tr(k->title));

    // A stored mode other than 1 or 2 checks neither button; chosenVibrationMode then falls back
    // to the stored mode.
    if (m_kind == 6) {
        if (m_sensor->getMapMode() == 1)
            f.vibrationMode_radioButton->setChecked(true);
        else if (m_sensor->getMapMode() == 2)
            f.impactMode_radioButton->setChecked(true);
    } else if (m_kind == 4) {
        populateKxaioControls();
    } else if (m_kind == 7) {
        if (auto* meter = qobject_cast<CCSPowerMeter*>(m_sensor.get())) {
            f.ctSize_lineEdit->setText(ctSizeLocale().toString(meter->m_ctSize, 'g', 6));
            // An unknown phase number leaves the list as it is.
            switch (meter->m_phases) {
            case 1: f.phases_comboBox->setCurrentIndex(0); break;
            case 3: f.phases_comboBox->setCurrentIndex(1); break;
            case 4: f.phases_comboBox->setCurrentIndex(2); break;
            default: break;
            }
        }
    }
    // The height has a floor of 420: a window of 700 with 330 of hidden panels would come to 370
    // and is set to 420.
    resize(width(), qMax(420, height() - shorter));
}

void SensorDialog::populateKxaioControls()
{
    auto* node = qobject_cast<KXAIOSensor*>(m_sensor.get());
    if (!node)
        return;
    for (int n = 0; n < 2; ++n) {
        const WioChannel& ch = n == 0 ? node->m_ch1 : node->m_ch2;
        const Channel& c = ui->ch[n];
        (ch.mode == 1 ? c.v10 : c.mA20)->setChecked(true);
        // Four zeros mean an unused channel. Its fields stay empty and the conversion is skipped,
        // so no ends are worked out from a zero gain.
        if (ch.gain == 0 && ch.offset == 0 && ch.rangeMin == 0 && ch.rangeMax == 0) {
            c.active->setChecked(false);
            continue;
        }
        c.active->setChecked(true);
        double gain = ch.gain;
        double offset = ch.offset;
        double low = 0;
        double high = 0;
        // The record holds gain and offset, but the user edits the readings at the two ends of the
        // signal. calcKxaioValuesFromFields converts them back.
        AddSensorDialog::convertGainOffsetToHighLow(ch.mode == 1, gain, offset, low, high);
        c.name->setText(ch.name);
        c.low->setText(numberText(low));
        c.high->setText(numberText(high));
        c.units->setText(ch.units);
        c.rangeMin->setText(numberText(ch.rangeMin));
        c.rangeMax->setText(numberText(ch.rangeMax));
    }
    for (const ModbusChannel* m : std::as_const(node->getModbusChannels())) {
        // Each call appends one row, so last() in the next two lines is the row just made. A
        // channel number outside 0-63 is not in the box and leaves it without a selection.
        addOneModbusChannelLineToLayout();
        m_modbusChannelBoxes.last()->setCurrentIndex(m_modbusChannelBoxes.last()->findData(m->channel));
        m_modbusNames.last()->setText(m->name);
    }
}

// validateFields must have run just before: the numbers come from m_channel, which it fills, and
// not from the text fields. It has also refused equal low and high values, which would give the
// conversion no span to work with.
void SensorDialog::calcKxaioValuesFromFields(KXAIOSensor* node)
{
    for (int n = 0; n < 2; ++n) {
        const Channel& c = ui->ch[n];
        WioChannel channel;
        channel.index = n;
        if (c.active->isChecked()) {
            ChannelValues& v = m_channel[n];
            const bool voltage = c.v10->isChecked();
            AddSensorDialog::convertLowHighToGainOffset(voltage, v.low, v.high, v.gain, v.offset);
            channel.mode = voltage ? 1 : 2;
            channel.name = c.name->text();
            channel.units = c.units->text();
            channel.gain = v.gain;
            channel.offset = v.offset;
            channel.rangeMin = v.rangeMin;
            channel.rangeMax = v.rangeMax;
        } else {
            // An unchecked channel loses its old settings here; whatever its fields still show is
            // not stored.
            KXAIOSensor::setChannelValuesToDefaults(channel);
        }
        if (n == 0)
            node->setCh1(channel);
        else
            node->setCh2(channel);
    }
    // The node's list is rebuilt from the rows, so a row deleted in the form disappears from the
    // node as well.
    node->clearModbusChannels();
    for (int i = 0; i < m_modbusChannelBoxes.size(); ++i) {
        auto* line = new ModbusChannel;
        // A box without a selection has no data and counts as channel 0. validateFields uses the
        // same expression, so the duplicate test sees the numbers that are stored.
        line->channel = qMax(0, m_modbusChannelBoxes[i]->currentData().toInt());
        line->name = m_modbusNames[i]->text().trimmed();
        node->setModbusChannel(line);
    }
}

// Names the two ends after the signal: 0 V and 10 V, or 4 mA and 20 mA. It handles both channels
// at once, so either channel's slot can call it without an argument.
void SensorDialog::updateRadioButtonLabels()
{
    for (const Channel& c : ui->ch) {
        const bool voltage = c.v10->isChecked();
        c.lowLabel->setText(voltage ? tr("0 V:") : tr("4 mA:"));
        c.highLabel->setText(voltage ? tr("10 V:") : tr("20 mA"));
    }
}

void SensorDialog::setChannelControlsState(int channel, bool enabled)
{
    // The channel is counted from 1 here, while the array starts at 0.
    for (QWidget* w : std::as_const(ui->ch[channel - 1].controls))
        w->setEnabled(enabled);
}

void SensorDialog::on_ch1active_checkBox_toggled(bool on)
{
    setChannelControlsState(1, on);
}

void SensorDialog::on_ch2active_checkBox_toggled(bool on)
{
    setChannelControlsState(2, on);
}

void SensorDialog::on_ch1_10v_radioButton_toggled(bool)
{
    updateRadioButtonLabels();
}

void SensorDialog::on_ch2_10v_radioButton_toggled(bool)
{
    updateRadioButtonLabels();
}

void SensorDialog::addOneModbusChannelLineToLayout()
{
    QWidget* panel = ui->kxaio_widget;
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto* channelLabel = new QLabel(tr("Modbus Channel:"), panel);
    auto* box = new QComboBox(panel);
    for (int n = 0; n < 64; ++n)
        box->addItem(QString::number(n), n);
    // Suggests the number of rows already there: the third row starts at 2. This can repeat a
    // number the user has set in another row, which validateFields catches. From the 65th row on
    // there is no suggestion.
    box->setCurrentIndex(m_modbusChannelBoxes.size() < 64 ? int(m_modbusChannelBoxes.size()) : -1);
    auto* nameLabel = new QLabel(tr("Name:"), panel);
    auto* name = new QLineEdit(panel);
    row->addWidget(channelLabel);
    row->addWidget(box);
    row->addWidget(nameLabel);
    row->addWidget(name, 1);
    QGridLayout* grid = ui->kxaio_widget_layout;
    // rowCount() is the first row below everything in the grid, so the new line goes underneath
    // and spans the full width.
    grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
    // The five lists run in parallel: the same index in each is the same line. Code that adds or
    // removes a line must treat them all alike.
    m_modbusLayouts << row;
    m_modbusChannelLabels << channelLabel;
    m_modbusChannelBoxes << box;
    m_modbusNameLabels << nameLabel;
    m_modbusNames << name;
    // The scroll range grows only once the new line has been laid out, so the jump to the end
    // waits for the event loop. With this as context, the call is dropped if the dialog is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
        QScrollBar* bar = ui->scrollArea->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

void SensorDialog::on_addModbusChannel_pushButton_pressed()
{
    addOneModbusChannelLineToLayout();
}

void SensorDialog::on_deleteModbusChannel_pushButton_pressed()
{
    // takeLast() must not be called on an empty list.
    if (m_modbusLayouts.isEmpty())
        return;
    QHBoxLayout* row = m_modbusLayouts.takeLast();
    // The row is detached from the grid before it is deleted. Deleting a layout does not delete
    // the widgets in it, so the four widgets are deleted one by one.
    ui->kxaio_widget_layout->removeItem(row);
    delete m_modbusChannelLabels.takeLast();
    delete m_modbusChannelBoxes.takeLast();
    delete m_modbusNameLabels.takeLast();
    delete m_modbusNames.takeLast();
    delete row;
}

// ---- groups

void SensorDialog::on_sensorGroup_comboBox_currentIndexChanged(int index)
{
    QComboBox* combo = ui->sensorGroup_comboBox;
    if (!m_initialised || s_groupHandling)
        return;
    // Any entry but the last is an ordinary choice; the last one opens the name dialog.
    if (index != combo->count() - 1) {
        slotUpdateActionButton();
        return;
    }
    // Stays up until the end because inserting and selecting below emit this same signal. Without
    // it, the change of selection would run this slot again from within itself. A new return in
    // between would have to lower it first.
    s_groupHandling = true;
    QString name;
    RoomNameDialog ask(name, this);
    Prompts::activateWhenShown(&ask);
    if (ask.exec() != QDialog::Accepted) {
        combo->setCurrentIndex(0);
    } else {
        const int existing = combo->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A name already in the list selects that entry and does not create a second group.
        if (existing >= 0) {
            combo->setCurrentIndex(existing);
        } else {
            m_model->createSensorGroup(name, m_kind);
            SensorGroup* group = nullptr;
            // Compares the kind as well, since another kind may have a group of the same name. The
            // loop does not stop at a match, so the last one counts.
            for (SensorGroup* g : std::as_const(m_model->m_sensorGroups))
                if (g->m_name == name && g->m_type == m_kind)
                    group = g;
            const int at = combo->count() - 2;  // above the separator
            // Without a group the data is -1, which differs from the create entry's -2, so the
            // entry still passes validation; saveNonSyncChanges goes by the name and tries to
            // create the group again.
            combo->insertItem(at, name, group ? int(group->m_id) : -1);
            combo->setCurrentIndex(at);
        }
    }
    s_groupHandling = false;
    slotUpdateActionButton();
}

// ---- the rule and the action

quint32 SensorDialog::chosenVibrationMode() const
{
    if (ui->vibrationMode_radioButton->isChecked())
        return 1;
    if (ui->impactMode_radioButton->isChecked())
        return 2;
    KXDebug(100, Q_FUNC_INFO) << "Bug! Neither vibration mode was set";
    // With neither button checked the stored mode stands, so applyDeviceFields writes it back
    // unchanged.
    Sensor* sensor = m_sensor.get();
    return sensor ? sensor->getMapMode() : 0;
}

// True when the form differs from what the device is recorded to hold: name, interval, vibration
// mode or network. Group, description, CT size, phases and channel settings do not count, so
// editing only those is stored in the map without programming.
bool SensorDialog::changesRequireSyncing()
{
    // Only compares: the record changes when the edit is stored.
    Sensor* sensor = m_sensor.get();
    if (!sensor)
        return false;
    if (ui->name_lineEdit->text() != m_deviceName)
        return true;
    if (selectedFrequency() != m_deviceFrequency)
        return true;
    if (m_kind == 6 && chosenVibrationMode() != sensor->getEEMode())
        return true;
    RVZone* zone = m_model->getRVZonebyID(quint16(ui->zone_comboBox->currentData().toUInt()));
    // Without a zone there is no network to compare, so this reports no need for programming;
    // applyDeviceFields then leaves the sensor's zone as it is.
    if (!zone || ui->zone_comboBox->currentIndex() < 0) {
        KXDebug(1, Q_FUNC_INFO) << "Error: can't find zone for device";
        return false;
    }
    // Only the network counts. Moving between two zones with the same m_networkId is a change of
    // the map alone.
    return zone->m_networkId != sensor->m_networkId;
}

// Shows the user in advance what the button will do. The press handler asks the rule again and
// does not go by the caption.
void SensorDialog::slotUpdateActionButton()
{
    ui->editAction_pushButton->setEnabled(true);
    const bool sync = changesRequireSyncing();
    ui->warning_label->setVisible(sync);
    ui->editAction_pushButton->setText(sync ? tr("Next") : tr("Done"));
}

void SensorDialog::on_editCancel_pushButton_pressed()
{
    reject();
}

// Stops at the first failed check and shows one message for it. It writes nothing to the sensor,
// but it does fill m_channel for the active channels, which calcKxaioValuesFromFields needs.
bool SensorDialog::validateFields()
{
    const QString fieldError = tr("Field Error");
    QComboBox* groups = ui->sensorGroup_comboBox;
    if (groups->currentIndex() < 0 || groups->currentData().toInt() == kNewGroupData ||
        groups->currentText().trimmed().isEmpty()) {
        Prompts::warning(this, fieldError, tr("You must choose a Sensor Group."));
        return false;
    }
    if (hasFrequency(m_kind) && ui->frequency_comboBox->currentIndex() < 0) {
        Prompts::warning(this, fieldError, tr("You must choose a Report Frequency."));
        return false;
    }
    if (m_kind == 4) {
        // Read as they are shown (numberText), under every locale.
        const auto readFloat = [](QLineEdit* edit, double& into) {
            bool ok = false;
            const float v = QLocale::c().toFloat(edit->text(), &ok);
            // Text that does not read leaves the earlier value in place; the caller must go by the
            // result and not by the number.
            if (ok)
                into = double(v);
            return ok;
        };
        // Starts as true so that an inactive channel, which the loop skips, does not count as
        // invalid.
        bool read[2] = {true, true};
        for (int n = 0; n < 2; ++n) {
            const Channel& c = ui->ch[n];
            if (!c.active->isChecked())
                continue;
            ChannelValues& v = m_channel[n];
            // Each field is read into its own flag first. Joining the calls with && would stop at
            // the first failure and leave the later fields unread.
            const bool low = readFloat(c.low, v.low);
            const bool high = readFloat(c.high, v.high);
            const bool min = readFloat(c.rangeMin, v.rangeMin);
            const bool max = readFloat(c.rangeMax, v.rangeMax);
            read[n] = low && high && min && max;
        }
        if (!read[0]) {
            Prompts::warning(this, fieldError, tr("At least one of the fields for Channel 1 is invalid."));
            return false;
        }
        if (!read[1]) {
            Prompts::warning(this, fieldError,
                             tr("At least one of the fields for Channel 2 is invalid. If you don't plan to use channel "
                                "2, uncheck the \"Active\" checkbox."));
            return false;
        }
        for (int n = 0; n < 2; ++n) {
            // Compares the numbers and not the text, so "4" and "4.0" are refused as equal.
            if (ui->ch[n].active->isChecked() && m_channel[n].low == m_channel[n].high) {
                Prompts::warning(this, fieldError,
                                 n == 0 ? tr("The low and high values for Channel 1 cannot be the same.")
                                        : tr("The low and high values for Channel 2 cannot be the same."));
                return false;
            }
        }
    }
    // This check needs no test of the kind: without Modbus rows the loop does nothing.
    QList<int> numbers;
    for (const QComboBox* box : std::as_const(m_modbusChannelBoxes)) {
        const int n = qMax(0, box->currentData().toInt());
        if (numbers.contains(n)) {
            Prompts::warning(this, tr("Modbus Channel Error"),
                             tr("Each Modbus channel must have its own unique channel number."));
            return false;
        }
        numbers << n;
    }
    // Checked here so that a CT size that does not read stops the store before anything is written.
    if (m_kind == 7) {
        bool ok = false;
        // Only the success of the reading matters here; saveNonSyncChanges reads the text again
        // for the value.
        ctSizeLocale().toFloat(ui->ctSize_lineEdit->text(), &ok);
        if (!ok) {
            Prompts::warning(this, fieldError, tr("The CT size must be a number of amps."));
            return false;
        }
    }
    return true;
}

// Checks first, then chooses the road. An edit that needs programming only switches the page and
// leaves the record as it is; any other is stored, and the dialog closes only if that succeeds.
void SensorDialog::on_editAction_pushButton_pressed()
{
    if (!sensor())
        return;
    if (!validateFields())
        return;
    const qsizetype length = ui->description_lineEdit->text().size();
    if (length > kMaxDescription) {
        Prompts::warning(this, tr("Description Too Long"),
                         tr("This description has %1 characters; the maximum is 256 letters.").arg(length));
        return;
    }
    // The boxes above run events.
    if (!sensor())
        return;
    if (changesRequireSyncing()) {
        ui->stackedWidget->setCurrentWidget(ui->program_page);
        return;
    }
    if (saveNonSyncChanges())
        accept();
}

// Writes the map's side of the values that programming also concerns, into the record it is given.
// It leaves m_EEname, m_EEfrequency and m_networkId alone, so changesRequireSyncing still compares
// with the device's recorded state afterwards.
void SensorDialog::applyDeviceFields(Sensor& record) const
{
    record.m_mapName = ui->name_lineEdit->text();
    if (ui->frequency_comboBox->currentIndex() >= 0)
        record.m_mapFrequency = selectedFrequency();
    else
        KXDebug(200, Q_FUNC_INFO) << "Did not change m_sensor->setMapFrequency from " << record.m_mapFrequency;
    // The index is tested first because an empty selection has no data and would read as zone id
    // 0.
    RVZone* zone = ui->zone_comboBox->currentIndex() < 0
                       ? nullptr
                       : m_model->getRVZonebyID(quint16(ui->zone_comboBox->currentData().toUInt()));
    if (zone)
        record.m_zoneId = zone->m_zoneId;
    else
        KXDebug(1, Q_FUNC_INFO) << "Error: can't find zone for device";
    if (m_kind == 6)
        record.setMapMode(chosenVibrationMode());
}

// Relies on validateFields having passed. It returns false when the sensor is gone or the CT size
// does not read, and the caller then keeps the dialog open.
bool SensorDialog::saveNonSyncChanges()
{
    Sensor* sensor = m_sensor.get();
    if (!sensor)
        return false;
    const QString groupName = ui->sensorGroup_comboBox->currentText().trimmed();
    SensorGroup* group = m_model->getSensorGroupByName(groupName);
    // The group is found by its name and not by the item data, so an entry whose group is missing
    // from the map gets one now.
    if (!group) {
        m_model->createSensorGroup(groupName, m_kind);
        group = m_model->getSensorGroupByName(groupName);
    }
    if (group)
        sensor->m_groupId = group->m_id;
    sensor->m_description = ui->description_lineEdit->text();
    applyDeviceFields(*sensor);
    if (m_kind == 7) {
        auto* meter = qobject_cast<CCSPowerMeter*>(sensor);
        if (!meter)
            return true;
        const int index = ui->phases_comboBox->currentIndex();
        // The reverse of the switch in setupControlsForSensorType: index 1 is stored as 3. With
        // any other index the stored phases stay as they are.
        switch (index) {
        case 0: meter->m_phases = 1; break;
        case 1: meter->m_phases = 3; break;
        case 2: meter->m_phases = 4; break;
        default: KXDebug(1, Q_FUNC_INFO) << "BUG! phases_comboBox SHOULD NEVER HAVE INDEX" << index; break;
        }
        bool ok = false;
        const float ct = ctSizeLocale().toFloat(ui->ctSize_lineEdit->text(), &ok);
        if (ok)
            meter->m_ctSize = double(ct);
        return ok;
    }
    if (m_kind == 4)
        if (auto* node = qobject_cast<KXAIOSensor*>(sensor))
            calcKxaioValuesFromFields(node);
    return true;
}
