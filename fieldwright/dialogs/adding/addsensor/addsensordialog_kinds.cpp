// The kind panels of the name page: the input/output node's two analogue
// channels and Modbus lines, the power meter's CT size and phases, the
// vibration sensor's mode; and how their values reach the record.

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
#include <QTimer>

#include "addsensordialog.h"
#include "addsensordialog_form.h"
#include "ccspowermeter.h"
#include "kxaiosensor.h"
#include "kxdebug.h"

// Fits the name page to m_kind, which must be set first. A kind without a KindInfo entry gets no
// frequency row and keeps the title, heading and name as they are. For a known kind the name field
// is overwritten with the default, so a name typed earlier is lost.
void AddSensorDialog::setupControlsForSensorType()
{
    Ui_AddSensorDialog& ui = *m_ui;
    const KindInfo* info = kindInfo(m_kind);
    // Hidden panels give their height back.
    int shorter = 0;
    const auto show = [&shorter](QWidget* w, bool on) {
        if (!on)
            shorter += w->sizeHint().height();
        w->setVisible(on);
    };
    show(ui.vibe_widget, m_kind == 6);
    show(ui.kxaio_widget, m_kind == 4);
    show(ui.ccs_widget, m_kind == 7);
    const bool frequency = info && info->frequencyRow;
    ui.frequency_label->setVisible(frequency);
    ui.frequency_comboBox->setVisible(frequency);
    ui.addModbusChannel_pushButton->setVisible(m_kind == 4);
    ui.deleteModbusChannel_pushButton->setVisible(m_kind == 4);
    if (info) {
        // The table holds source texts, which are translated here at run time.
        setWindowTitle(tr(info->title));
        ui.heading_label->setText(tr(info->title));
        ui.name_lineEdit->setText(tr(info->defaultName));
    }
    // With a height of 900 and hidden panels of 400 and 60 the dialog becomes 440 high; the floor
    // of 200 takes over when less than that would remain.
    resize(width(), qMax(200, height() - shorter));
}

// Takes the channel number as 1 or 2 and ignores other values, which would index outside the
// array.
void AddSensorDialog::setChannelControlsState(int channel, bool enabled)
{
    if (channel != 1 && channel != 2)
        return;
    const Ui_AddSensorDialog::Channel& c = m_ui->ch[channel - 1];
    // The element type is spelled out because the list mixes label, button and line edit pointers,
    // from which no common type could be deduced.
    for (QWidget* w : std::initializer_list<QWidget*> {c.modeLabel, c.v10, c.mA20, c.nameLabel, c.name, c.enterLabel,
                                                       c.lowLabel, c.low, c.highLabel, c.high, c.unitsLabel, c.units,
                                                       c.rangeLimitsLabel, c.rangeMinLabel, c.rangeMin,
                                                       c.rangeMaxLabel, c.rangeMax})
        w->setEnabled(enabled);
}

// Refreshes both channels whichever one changed, so the slots that call it need not pass anything
// on.
void AddSensorDialog::updateRadioButtonLabels()
{
    for (const Ui_AddSensorDialog::Channel& c : m_ui->ch) {
        const bool voltage = c.v10->isChecked();
        c.lowLabel->setText(voltage ? tr("0 V:") : tr("4 mA:"));
        c.highLabel->setText(voltage ? tr("10 V:") : tr("20 mA:"));
    }
}

void AddSensorDialog::on_ch1active_checkBox_toggled(bool on)
{
    setChannelControlsState(1, on);
}

void AddSensorDialog::on_ch2active_checkBox_toggled(bool on)
{
    setChannelControlsState(2, on);
}

// One slot per channel is enough: choosing the current mode unchecks the voltage button, which
// emits toggled as well.
void AddSensorDialog::on_ch1_10v_radioButton_toggled(bool)
{
    updateRadioButtonLabels();
}

void AddSensorDialog::on_ch2_10v_radioButton_toggled(bool)
{
    updateRadioButtonLabels();
}

// Copies both channels and the Modbus lines into the node. Low, high and the range limits come
// from m_channel and not from the line edits, so m_channel must be up to date before the call.
bool AddSensorDialog::calcKxaioValuesFromFields(KXAIOSensor* node)
{
    for (int n = 0; n < 2; ++n) {
        const Ui_AddSensorDialog::Channel& w = m_ui->ch[n];
        WioChannel channel;
        channel.index = n;
        if (w.active->isChecked()) {
            ChannelValues& c = m_channel[n];
            const bool voltage = w.v10->isChecked();
            // Writes gain and offset back into m_channel. For low 0 and high 100 the offset is 0
            // in voltage mode but -25 in current mode: 4 mA is a quarter of the 16 mA span, so the
            // line is extended down to 0 mA.
            convertLowHighToGainOffset(voltage, c.low, c.high, c.gain, c.offset);
            channel.mode = voltage ? 1 : 2;
            channel.name = w.name->text();
            channel.gain = c.gain;
            channel.offset = c.offset;
            channel.units = w.units->text();
            channel.rangeMin = c.rangeMin;
            channel.rangeMax = c.rangeMax;
        } else {
            KXAIOSensor::setChannelValuesToDefaults(channel);
        }
        if (n == 0)
            node->setCh1(channel);
        else
            node->setCh2(channel);
    }
    // The boxes and names are parallel lists, so index i is the same line in both.
    for (int i = 0; i < m_modbusChannelBoxes.size(); ++i) {
        auto* line = new ModbusChannel;
        line->channel = m_modbusChannelBoxes[i]->currentData().toInt();
        line->name = m_modbusNames[i]->text().trimmed();
        node->setModbusChannel(line);
    }
    return true;
}

// The item order must match the switch in calcCCSPowerMeterValuesFromFields. Clearing first lets
// it run again without doubling the items.
void AddSensorDialog::buildPhaseComboBox()
{
    QComboBox* combo = m_ui->phases_comboBox;
    combo->clear();
    combo->addItem(tr("Single Phase"));
    combo->addItem(tr("Three Phase L-N"));
    combo->addItem(tr("Three Phase L-L"));
}

// Returns whether the CT size could be read. On false m_ctSize is unchanged, but m_phases may
// already have been written.
bool AddSensorDialog::calcCCSPowerMeterValuesFromFields(CCSPowerMeter* meter)
{
    const int index = m_ui->phases_comboBox->currentIndex();
    // Indexes 0, 1 and 2 become 1, 3 and 4. A box without a selection gives -1, which is logged
    // and leaves m_phases alone.
    switch (index) {
    case 0: meter->m_phases = 1; break;
    case 1: meter->m_phases = 3; break;
    case 2: meter->m_phases = 4; break;
    default: KXDebug(1, Q_FUNC_INFO) << "BUG! phases_comboBox SHOULD NEVER HAVE INDEX" << index; break;
    }
    bool ok = false;
    // Read in the same locale the field was filled in, so where the decimal sign is a comma "1,5"
    // is understood as one and a half.
    const float ct = QLocale::system().toFloat(m_ui->ctSize_lineEdit->text(), &ok);
    if (ok)
        meter->m_ctSize = double(ct);
    return ok;
}

void AddSensorDialog::addOneModbusChannelLineToLayout()
{
    QWidget* panel = m_ui->kxaio_widget;
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto* channelLabel = new QLabel(tr("Modbus Channel:"), panel);
    auto* box = new QComboBox(panel);
    for (int n = 0; n < 64; ++n)
        box->addItem(QString::number(n), n);
    // Preselects the next number: the first line starts at channel 0, the second at 1. The size is
    // read before this box joins the list.
    box->setCurrentIndex(int(m_modbusChannelBoxes.size()));
    auto* nameLabel = new QLabel(tr("Name:"), panel);
    auto* name = new QLineEdit(panel);
    row->addWidget(channelLabel);
    row->addWidget(box);
    row->addWidget(nameLabel);
    row->addWidget(name, 1);
    QGridLayout* grid = m_ui->kxaio_gridLayout;
    // rowCount does not shrink after a delete: add, delete and add again uses row 12 and then 13,
    // which still keeps the lines in order.
    grid->addLayout(row, grid->rowCount(), 0, 1, grid->columnCount());
    // The five lists grow together and must stay equally long, since deleting takes the last entry
    // of each.
    m_modbusLayouts << row;
    m_modbusChannelLabels << channelLabel;
    m_modbusChannelBoxes << box;
    m_modbusNameLabels << nameLabel;
    m_modbusNames << name;
    // The new line is in view once the layout has settled.
    QTimer::singleShot(0, this, [this] {
        // The timer has the dialog as its context, so this does not run if the dialog is destroyed
        // first.
        QScrollBar* bar = m_ui->scrollArea->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

void AddSensorDialog::on_addModbusChannel_pushButton_pressed()
{
    addOneModbusChannelLineToLayout();
}

// Removes the line added last and does nothing when there is none.
void AddSensorDialog::on_deleteModbusChannel_pushButton_pressed()
{
    if (m_modbusLayouts.isEmpty())
        return;
    QHBoxLayout* row = m_modbusLayouts.takeLast();
    // removeItem detaches the row without deleting it, and deleting a layout does not delete its
    // widgets. That is why the four widgets and the row are each deleted by hand.
    m_ui->kxaio_gridLayout->removeItem(row);
    delete m_modbusChannelLabels.takeLast();
    delete m_modbusChannelBoxes.takeLast();
    delete m_modbusNameLabels.takeLast();
    delete m_modbusNames.takeLast();
    delete row;
}
