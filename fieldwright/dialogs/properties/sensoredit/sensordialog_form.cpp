// The sensor editor's form, built in code: the edit page with the kind panels
// and the program page. The "on_<object>_<signal>" slots are wired by name.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "sensordialog.h"

namespace {

template <typename T>
T* make(QWidget* parent, const QByteArray& name, const QString& text = QString())
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    if constexpr (requires { w->setText(text); })
        if (!text.isEmpty())
            w->setText(text);
    return w;
}

QHBoxLayout* buttonRow(QVBoxLayout* into, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    into->addLayout(row);
    return row;
}

}  // namespace

void SensorDialog::buildForm()
{
    Form& f = *ui;
    setObjectName(QStringLiteral("SensorDialog"));
    auto* top = new QVBoxLayout(this);
    f.stackedWidget = make<QStackedWidget>(this, "stackedWidget");
    top->addWidget(f.stackedWidget);

    // ---- edit page
    f.edit_page = make<QWidget>(nullptr, "edit_page");
    f.stackedWidget->addWidget(f.edit_page);
    auto* ev = new QVBoxLayout(f.edit_page);
    f.scrollArea = make<QScrollArea>(f.edit_page, "scrollArea");
    f.scrollArea->setWidgetResizable(true);
    auto* inner = make<QWidget>(nullptr, "scrollAreaWidgetContents");
    auto* iv = new QVBoxLayout(inner);
    auto* fields = new QFormLayout;
    f.name_lineEdit = make<QLineEdit>(inner, "name_lineEdit");
    f.name_lineEdit->setMaxLength(32);
    f.serialNumber_lineEdit = make<QLineEdit>(inner, "serialNumber_lineEdit");
    f.serialNumber_lineEdit->setReadOnly(true);
    f.description_lineEdit = make<QLineEdit>(inner, "description_lineEdit");
    f.sensorGroup_comboBox = make<QComboBox>(inner, "sensorGroup_comboBox");
    f.zone_comboBox = make<QComboBox>(inner, "zone_comboBox");
    f.frequency_label = make<QLabel>(inner, "frequency_label", tr("Report Frequency:"));
    f.frequency_comboBox = make<QComboBox>(inner, "frequency_comboBox");
    fields->addRow(tr("Name:"), f.name_lineEdit);
    fields->addRow(tr("Serial Number:"), f.serialNumber_lineEdit);
    fields->addRow(tr("Description:"), f.description_lineEdit);
    fields->addRow(tr("Sensor Group:"), f.sensorGroup_comboBox);
    fields->addRow(tr("Zone:"), f.zone_comboBox);
    fields->addRow(f.frequency_label, f.frequency_comboBox);
    iv->addLayout(fields);

    f.ccs_widget = make<QWidget>(inner, "ccs_widget");
    auto* ccs = new QFormLayout(f.ccs_widget);
    ccs->setContentsMargins(0, 0, 0, 0);
    f.phases_comboBox = make<QComboBox>(f.ccs_widget, "phases_comboBox");
    f.ctSize_lineEdit = make<QLineEdit>(f.ccs_widget, "ctSize_lineEdit");
    auto* ctRow = new QHBoxLayout;
    ctRow->addWidget(f.ctSize_lineEdit);
    ctRow->addWidget(new QLabel(tr("(Amps)"), f.ccs_widget));
    ccs->addRow(tr("Phases:"), f.phases_comboBox);
    ccs->addRow(tr("CT Size:"), ctRow);
    iv->addWidget(f.ccs_widget);

    f.vibe_widget = make<QWidget>(inner, "vibe_widget");
    auto* vibe = new QHBoxLayout(f.vibe_widget);
    vibe->setContentsMargins(0, 0, 0, 0);
    f.vibrationMode_radioButton = make<QRadioButton>(f.vibe_widget, "vibrationMode_radioButton", tr("Vibration Sensor"));
    f.impactMode_radioButton = make<QRadioButton>(f.vibe_widget, "impactMode_radioButton", tr("Impact Sensor"));
    f.vibrationMode_radioButton->setChecked(true);
    vibe->addWidget(f.vibrationMode_radioButton);
    vibe->addWidget(f.impactMode_radioButton);
    vibe->addStretch(1);
    iv->addWidget(f.vibe_widget);

    f.kxaio_widget = make<QWidget>(inner, "kxaio_widget");
    f.kxaio_widget_layout = new QGridLayout(f.kxaio_widget);
    f.kxaio_widget_layout->setObjectName(QStringLiteral("kxaio_widget_layout"));
    f.kxaio_widget_layout->setContentsMargins(0, 0, 0, 0);
    QFont bold = font();
    bold.setBold(true);
    for (int n = 0; n < 2; ++n) {
        Channel& c = f.ch[n];
        const QByteArray p = n == 0 ? "ch1" : "ch2";
        const auto name = [&p](const char* rest) { return QByteArray(p + rest); };
        QWidget* w = f.kxaio_widget;
        auto* title = make<QLabel>(w, name("title_label"), n == 0 ? tr("Channel 1") : tr("Channel 2"));
        title->setFont(bold);
        c.active = make<QCheckBox>(w, name("active_checkBox"), tr("Active"));
        c.active->setChecked(true);
        auto* modeLabel = new QLabel(tr("Mode:"), w);
        auto* modes = new QButtonGroup(w);
        c.v10 = make<QRadioButton>(w, name("_10v_radioButton"), tr("0 - 10 V voltage sense"));
        c.mA20 = make<QRadioButton>(w, name("_20mA_radioButton"), tr("4 - 20 mA current sense"));
        modes->addButton(c.v10);
        modes->addButton(c.mA20);
        c.v10->setChecked(true);
        auto* nameLabel = new QLabel(tr("Name:"), w);
        c.name = make<QLineEdit>(w, name("name_lineEdit"));
        auto* enterLabel = new QLabel(tr("Enter converted values at:"), w);
        c.lowLabel = make<QLabel>(w, name("low_label"), tr("0 V:"));
        c.low = make<QLineEdit>(w, name("low_lineEdit"));
        c.highLabel = make<QLabel>(w, name("high_label"), tr("10 V:"));
        c.high = make<QLineEdit>(w, name("high_lineEdit"));
        auto* unitsLabel = new QLabel(tr("Units:"), w);
        c.units = make<QLineEdit>(w, name("units_lineEdit"));
        auto* rangeLabel = new QLabel(tr("Valid Range Limits \u279D"), w);
        auto* minLabel = new QLabel(tr("Min:"), w);
        c.rangeMin = make<QLineEdit>(w, name("rangeMin_lineEdit"));
        auto* maxLabel = new QLabel(tr("Max:"), w);
        c.rangeMax = make<QLineEdit>(w, name("rangeMax_lineEdit"));
        c.controls = {modeLabel, c.v10,  c.mA20,      nameLabel, c.name,      enterLabel, c.lowLabel, c.low, c.highLabel,
                      c.high,    unitsLabel, c.units, rangeLabel, minLabel, c.rangeMin, maxLabel,   c.rangeMax};
        const int r = n * 6;
        QGridLayout* g = f.kxaio_widget_layout;
        g->addWidget(title, r, 0);
        g->addWidget(c.active, r, 1);
        g->addWidget(modeLabel, r + 1, 0);
        g->addWidget(c.v10, r + 1, 1, 1, 2);
        g->addWidget(c.mA20, r + 1, 3, 1, 2);
        g->addWidget(nameLabel, r + 2, 0);
        g->addWidget(c.name, r + 2, 1, 1, 4);
        g->addWidget(enterLabel, r + 3, 0, 1, 2);
        g->addWidget(unitsLabel, r + 3, 2);
        g->addWidget(c.units, r + 3, 3);
        g->addWidget(c.lowLabel, r + 4, 0);
        g->addWidget(c.low, r + 4, 1);
        g->addWidget(c.highLabel, r + 4, 2);
        g->addWidget(c.high, r + 4, 3);
        g->addWidget(rangeLabel, r + 5, 0);
        g->addWidget(minLabel, r + 5, 1);
        g->addWidget(c.rangeMin, r + 5, 2);
        g->addWidget(maxLabel, r + 5, 3);
        g->addWidget(c.rangeMax, r + 5, 4);
    }
    iv->addWidget(f.kxaio_widget);
    f.addModbusChannel_pushButton = make<QPushButton>(inner, "addModbusChannel_pushButton", tr("Add Modbus Channel"));
    f.deleteModbusChannel_pushButton =
        make<QPushButton>(inner, "deleteModbusChannel_pushButton", tr("Delete Modbus Channel"));
    auto* modbusRow = new QHBoxLayout;
    modbusRow->addWidget(f.addModbusChannel_pushButton);
    modbusRow->addWidget(f.deleteModbusChannel_pushButton);
    modbusRow->addStretch(1);
    iv->addLayout(modbusRow);
    iv->addStretch(1);
    f.scrollArea->setWidget(inner);
    ev->addWidget(f.scrollArea, 1);
    f.warning_label = make<QLabel>(f.edit_page, "warning_label",
                                   tr("Note: These changes require programming the sensor. Click 'Next' to continue."));
    f.warning_label->setWordWrap(true);
    ev->addWidget(f.warning_label);
    f.editCancel_pushButton = make<QPushButton>(f.edit_page, "editCancel_pushButton", tr("Cancel"));
    f.editAction_pushButton = make<QPushButton>(f.edit_page, "editAction_pushButton", tr("Done"));
    buttonRow(ev, {f.editCancel_pushButton, f.editAction_pushButton});

    // ---- program page
    f.program_page = make<QWidget>(nullptr, "program_page");
    f.stackedWidget->addWidget(f.program_page);
    auto* pv = new QVBoxLayout(f.program_page);
    f.syncRequired_label = make<QLabel>(
        f.program_page, "syncRequired_label",
        tr("This device needs to be Synced. Choose an option and click \"Continue\" to begin Syncing."));
    f.tempRhWarning_label =
        make<QLabel>(f.program_page, "tempRhWarning_label",
                     tr("NOTE: If you are Syncing wirelessly, you must put the Sensor in Commissioning Mode.)"));
    f.later_label = make<QLabel>(
        f.program_page, "later_label",
        tr("If you need to wait, select \"Sync Later\" and re-open this dialog when you are ready to Sync."));
    for (QLabel* l : {f.syncRequired_label, f.tempRhWarning_label, f.later_label}) {
        l->setWordWrap(true);
        pv->addWidget(l);
    }
    f.syncChoice = new QButtonGroup(f.program_page);
    f.syncNowWireless_radioButton =
        make<QRadioButton>(f.program_page, "syncNowWireless_radioButton", tr("Sync now wirelessly"));
    f.syncNowWireless_radioButton->setToolTip(tr("Sync this sensor now using your wireless USB adaptor"));
    f.syncNowUSB_radioButton = make<QRadioButton>(f.program_page, "syncNowUSB_radioButton", tr("Sync now via USB cable"));
    f.syncNowUSB_radioButton->setToolTip(tr("Sync this sensor now using a USB cable"));
    f.syncLater_radioButton = make<QRadioButton>(f.program_page, "syncLater_radioButton", tr("Sync later"));
    f.syncLater_radioButton->setToolTip(
        tr("Sync this sensor later. Please be aware that by choosing to postpone syncing, this sensor's settings will "
           "not be updated. To sync later, re-open this Edit Sensor dialog and choose a different option."));
    for (QRadioButton* b : {f.syncNowWireless_radioButton, f.syncNowUSB_radioButton, f.syncLater_radioButton}) {
        f.syncChoice->addButton(b);
        pv->addWidget(b);
    }
    f.syncNowWireless_radioButton->setChecked(true);
    f.status_label = make<QLabel>(f.program_page, "status_label");
    f.status_label->setWordWrap(true);
    pv->addWidget(f.status_label);
    pv->addStretch(1);
    f.syncBack_pushButton = make<QPushButton>(f.program_page, "syncBack_pushButton", tr("Back"));
    f.syncCancel_pushButton = make<QPushButton>(f.program_page, "syncCancel_pushButton", tr("Cancel"));
    f.syncAction_pushButton = make<QPushButton>(f.program_page, "syncAction_pushButton", tr("Continue"));
    buttonRow(pv, {f.syncBack_pushButton, f.syncCancel_pushButton, f.syncAction_pushButton});

    resize(560, 640);
    QMetaObject::connectSlotsByName(this);
}
