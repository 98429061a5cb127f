/*
 * Builds the widget tree of the sensor wizard in one pass and stores a pointer to each widget that
 * other code needs in the members of Ui_AddSensorDialog. Small helpers create named widgets, add
 * pages to the stack and lay out button rows; setupUi calls them page by page, so the order of
 * those calls fixes the page indexes. Object names matter as much as pointers here, because the
 * last step matches them against the dialog's slots. Qt's parent chain owns what is built, so
 * nothing is deleted here.
 */
#include "addsensordialog_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dialogpatterns.h"

namespace {

// Ui_AddSensorDialog is no QObject and has no tr() of its own. The context is the dialog's class
// name, so these texts share one set of translations with the strings AddSensorDialog translates
// itself. With no translation loaded the source text comes back.
QString tr(const char* text)
{
    return QCoreApplication::translate("AddSensorDialog", text);
}

// Creates a widget owned by its parent and gives it the object name that connectSlotsByName looks
// for later. The name is a QByteArray so that both literals and names put together at run time, as
// for the two channels, can be passed.
template <typename T>
T* make(QWidget* parent, const QByteArray& name, const QString& text = QString())
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    // The check depends on T, so types without setText, such as QComboBox or QTableWidget, still
    // compile; a text passed for one of them would be dropped silently.
    if constexpr (requires { w->setText(text); })
        if (!text.isEmpty())
            w->setText(text);
    return w;
}

// The page starts without a parent; addWidget puts it in the stack, which then owns it. Pages get
// their index in the order of these calls, and the first one added becomes the current page.
QWidget* page(QStackedWidget* stack, const char* name)
{
    auto* p = new QWidget;
    p->setObjectName(QString::fromLatin1(name));
    stack->addWidget(p);
    return p;
}

// Lays the buttons out at the right edge in the order given. The pointers are used at once, so the
// buttons must be created before the call.
void buttonRow(QVBoxLayout* into, std::initializer_list<QPushButton*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons) {
        // Push buttons inside a QDialog are auto-default unless told otherwise, and Enter in a
        // line edit would then press one of them. A button that should react to Enter has to be
        // switched back on after this call.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    into->addLayout(row);
}

// Returns the same label so that the call can wrap a construction expression. Long texts, such as
// status messages, then break into lines instead of forcing the dialog wider.
QLabel* wrapped(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Fills in the member pointers, so it has to run before anything reads them. The dialog receives
// its top-level layout here, and a widget takes just one, so this is a single call per dialog.
void Ui_AddSensorDialog::setupUi(QDialog* dialog)
{
    // A name the caller has already set is kept.
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("AddSensorDialog"));
    // A starting size. AddSensorDialog::setupControlsForSensorType later takes the height of the
    // hidden panels off whatever height the dialog has then.
    dialog->resize(600, 900);
    auto* top = new QVBoxLayout(dialog);
    heading_label = make<QLabel>(dialog, "heading_label");
    // The bold copy is also used for the channel titles on the name page, which keeps both in the
    // same face.
    QFont bold = heading_label->font();
    bold.setWeight(QFont::Bold);
    heading_label->setFont(bold);
    top->addWidget(heading_label);
    stackedWidget = make<QStackedWidget>(dialog, "stackedWidget");
    top->addWidget(stackedWidget);

    // ---- method
    method_page = page(stackedWidget, "method_page");
    {
        auto* v = new QVBoxLayout(method_page);
        v->addWidget(new QLabel(tr("Add to the map by:"), method_page));
        auto* group = new QButtonGroup(method_page);
        enterSerials_radioButton = make<QRadioButton>(method_page, "enterSerials_radioButton",
                                                      tr("Entering a serial number and connecting wirelessly"));
        discover_radioButton = make<QRadioButton>(method_page, "discover_radioButton", tr("Discovering wirelessly"));
        usb_radioButton = make<QRadioButton>(method_page, "usb_radioButton", tr("Connecting by USB cable"));
        for (QRadioButton* b : {enterSerials_radioButton, discover_radioButton, usb_radioButton}) {
            group->addButton(b);
            v->addWidget(b);
        }
        // The default choice is made before the slots are connected at the end, so it triggers no
        // handler of the dialog.
        discover_radioButton->setChecked(true);
        v->addStretch(1);
        method_cancel_pushButton = make<QPushButton>(method_page, "method_cancel_pushButton", tr("Cancel"));
        method_next_pushButton = make<QPushButton>(method_page, "method_next_pushButton", tr("Next"));
        buttonRow(v, {method_cancel_pushButton, method_next_pushButton});
    }

    // ---- enter serial
    enterSerial_page = page(stackedWidget, "enterSerial_page");
    {
        auto* v = new QVBoxLayout(enterSerial_page);
        v->addWidget(wrapped(new QLabel(tr("Select a network and enter the serial number of the desired Sensor, then "
                                           "click Connect. Click Next to continue."),
                                        enterSerial_page)));
        auto* form = new QFormLayout;
        serialNumber_lineEdit = make<QLineEdit>(enterSerial_page, "serialNumber_lineEdit");
        form->addRow(tr("Serial Number:"), serialNumber_lineEdit);
        auto* net = new QHBoxLayout;
        // Both boxes are left without items here and have to be filled before a network can be
        // picked.
        netGroup_comboBox = make<QComboBox>(enterSerial_page, "netGroup_comboBox");
        netFreq_comboBox = make<QComboBox>(enterSerial_page, "netFreq_comboBox");
        net->addWidget(netGroup_comboBox);
        net->addWidget(netFreq_comboBox);
        net->addStretch(1);
        form->addRow(tr("Network:"), net);
        v->addLayout(form);
        // Starts empty and takes messages while the page is in use.
        status2_label = wrapped(make<QLabel>(enterSerial_page, "status2_label"));
        v->addWidget(status2_label);
        v->addStretch(1);
        connect_pushButton = make<QPushButton>(enterSerial_page, "connect_pushButton", tr("Connect"));
        enterSerial_cancel_pushButton = make<QPushButton>(enterSerial_page, "enterSerial_cancel_pushButton", tr("Cancel"));
        enterSerial_next_pushButton = make<QPushButton>(enterSerial_page, "enterSerial_next_pushButton", tr("Next"));
        buttonRow(v, {connect_pushButton, enterSerial_cancel_pushButton, enterSerial_next_pushButton});
    }

    // ---- discover
    discover_page = page(stackedWidget, "discover_page");
    {
        auto* v = new QVBoxLayout(discover_page);
        auto* net = new QHBoxLayout;
        net->addWidget(new QLabel(tr("Network:"), discover_page));
        network_comboBox = make<QComboBox>(discover_page, "network_comboBox");
        net->addWidget(network_comboBox, 1);
        v->addLayout(net);
        tableWidget = make<QTableWidget>(discover_page, "tableWidget");
        // The column count has to come before the header labels, since labels beyond the existing
        // columns are ignored.
        tableWidget->setColumnCount(2);
        tableWidget->setHorizontalHeaderLabels({tr("Serial Number"), tr("Signal")});
        tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // Together with row selection this leaves at most one whole row selected, so a selection
        // stands for a single sensor.
        tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
        tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
        // With sorting on, a row can move as soon as an item is set in the sorted column. Code
        // that fills a row cell by cell must switch sorting off meanwhile, or it may write the
        // second cell into a different row.
        tableWidget->setSortingEnabled(true);
        tableWidget->horizontalHeader()->setMinimumSectionSize(120);
        tableWidget->horizontalHeader()->setDefaultSectionSize(200);
        // The signal column takes the width left over by the serial number column, which starts at
        // 200 pixels and cannot be dragged below 120.
        tableWidget->horizontalHeader()->setStretchLastSection(true);
        tableWidget->verticalHeader()->hide();
        // An upper limit for the icons in the cells: larger pictures are scaled down to fit 38 by
        // 21, smaller ones are not enlarged.
        tableWidget->setIconSize(QSize(38, 21));
        // The stretch factor gives the table the spare height, which is why this page has no
        // addStretch before its buttons.
        v->addWidget(tableWidget, 1);
        status_label = wrapped(make<QLabel>(discover_page, "status_label"));
        v->addWidget(status_label);
        discover_pushButton = make<QPushButton>(discover_page, "discover_pushButton", tr("Discover"));
        scanNetworks_pushButton = make<QPushButton>(discover_page, "scanNetworks_pushButton", tr("Scan for Networks"));
        discover_cancel_pushButton = make<QPushButton>(discover_page, "discover_cancel_pushButton", tr("Cancel"));
        discover_next_pushButton = make<QPushButton>(discover_page, "discover_next_pushButton", tr("Next"));
        buttonRow(v, {discover_pushButton, scanNetworks_pushButton, discover_cancel_pushButton, discover_next_pushButton});
    }

    // ---- usb
    usb_page = page(stackedWidget, "usb_page");
    {
        auto* v = new QVBoxLayout(usb_page);
        _usbConnect_label = wrapped(make<QLabel>(usb_page, "_usbConnect_label",
                                                 tr("Please connect a sensor to this computer using a USB cable.")));
        usbConnect_status_label = make<QLabel>(usb_page, "usbConnect_status_label", tr("Searching for a sensor..."));
        v->addWidget(_usbConnect_label);
        v->addWidget(usbConnect_status_label);
        v->addStretch(1);
        // This page has no Next button, so moving forward from it is up to code and not to a click
        // here.
        cancelUSB_pushButton = make<QPushButton>(usb_page, "cancelUSB_pushButton", tr("Cancel"));
        buttonRow(v, {cancelUSB_pushButton});
    }

    // ---- name
    name_page = page(stackedWidget, "name_page");
    {
        auto* v = new QVBoxLayout(name_page);
        scrollArea = make<QScrollArea>(name_page, "scrollArea");
        // Lets the contents follow the width of the viewport; without it they would stay at their
        // own size hint.
        scrollArea->setWidgetResizable(true);
        // Has no parent until scrollArea->setWidget takes it over below. Everything created with
        // inner as its parent joins the dialog's tree at that moment.
        auto* inner = new QWidget;
        inner->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
        auto* iv = new QVBoxLayout(inner);
        auto* form = new QFormLayout;
        name_lineEdit = make<QLineEdit>(inner, "name_lineEdit");
        // The limit also applies to text set by code: a default name longer than 32 characters
        // would be cut when setupControlsForSensorType puts it in.
        name_lineEdit->setMaxLength(32);
        // The line edit does not take ownership, so the validator must outlive it. It checks what
        // the user types, not what setText puts in.
        name_lineEdit->setValidator(nameValidator);
        description_lineEdit = make<QLineEdit>(inner, "description_lineEdit");
        serialNumber_label = make<QLabel>(inner, "serialNumber_label");
        zone_comboBox = make<QComboBox>(inner, "zone_comboBox");
        sensorGroup_comboBox = make<QComboBox>(inner, "sensorGroup_comboBox");
        // Kept as a member, unlike the other row labels of this form, because label and box are
        // hidden together for kinds without a frequency.
        frequency_label = make<QLabel>(inner, "frequency_label", tr("Frequency:"));
        frequency_comboBox = make<QComboBox>(inner, "frequency_comboBox");
        frequency_comboBox->setToolTip(tr("How frequently the sensor should report readings. (Remember that higher "
                                          "sample rates affect battery life.)"));
        form->addRow(tr("Name:"), name_lineEdit);
        form->addRow(tr("Description:"), description_lineEdit);
        form->addRow(tr("Serial Number:"), serialNumber_label);
        form->addRow(tr("Zone:"), zone_comboBox);
        form->addRow(tr("Sensor Group:"), sensorGroup_comboBox);
        form->addRow(frequency_label, frequency_comboBox);
        iv->addLayout(form);

        // The controls of one kind sit in a panel of their own, so a single setVisible call hides
        // them all and the panel's size hint tells how much height that frees. Zero margins keep
        // the panel in line with the rows above it.
        vibe_widget = make<QWidget>(inner, "vibe_widget");
        {
            auto* h = new QHBoxLayout(vibe_widget);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(new QLabel(tr("Mode:"), vibe_widget));
            auto* group = new QButtonGroup(vibe_widget);
            vibrationMode_radioButton = make<QRadioButton>(vibe_widget, "vibrationMode_radioButton", tr("Vibration Sensor"));
            impactMode_radioButton = make<QRadioButton>(vibe_widget, "impactMode_radioButton", tr("Impact Sensor"));
            group->addButton(vibrationMode_radioButton);
            group->addButton(impactMode_radioButton);
            vibrationMode_radioButton->setChecked(true);
            h->addWidget(vibrationMode_radioButton);
            h->addWidget(impactMode_radioButton);
            h->addStretch(1);
        }
        iv->addWidget(vibe_widget);

        ccs_widget = make<QWidget>(inner, "ccs_widget");
        {
            auto* g = new QGridLayout(ccs_widget);
            g->setContentsMargins(0, 0, 0, 0);
            // Shown as the field is read: in the system locale.
            ctSize_lineEdit = make<QLineEdit>(ccs_widget, "ctSize_lineEdit", QLocale::system().toString(1.0, 'f', 1));
            // Filled by buildPhaseComboBox. Its item order carries meaning, because the chosen
            // index is translated into the meter's phase value.
            phases_comboBox = make<QComboBox>(ccs_widget, "phases_comboBox");
            g->addWidget(new QLabel(tr("CT Size:"), ccs_widget), 0, 0);
            g->addWidget(ctSize_lineEdit, 0, 1);
            g->addWidget(new QLabel(tr("(Amps)"), ccs_widget), 0, 2);
            g->addWidget(new QLabel(tr("Phases:"), ccs_widget), 1, 0);
            g->addWidget(phases_comboBox, 1, 1, 1, 2);
        }
        iv->addWidget(ccs_widget);

        kxaio_widget = make<QWidget>(inner, "kxaio_widget");
        // Kept as a member because Modbus lines are appended to this grid while the dialog is
        // open.
        kxaio_gridLayout = new QGridLayout(kxaio_widget);
        kxaio_gridLayout->setObjectName(QStringLiteral("kxaio_gridLayout"));
        kxaio_gridLayout->setContentsMargins(0, 0, 0, 0);
        // Both channels get the same controls; n selects the array slot, the name prefix and the
        // block of grid rows.
        for (int n = 0; n < 2; ++n) {
            Channel& c = ch[n];
            const QByteArray p = n == 0 ? "ch1" : "ch2";
            // Object names are prefix plus rest: "ch1" and "_10v_radioButton" give
            // "ch1_10v_radioButton", which on_ch1_10v_radioButton_toggled is matched to. Changing
            // either half cuts that connection without a compile error.
            auto name = [&p](const char* rest) { return QByteArray(p + rest); };
            c.title = make<QLabel>(kxaio_widget, name("title_label"), n == 0 ? tr("Channel 1") : tr("Channel 2"));
            c.title->setFont(bold);
            c.active = make<QCheckBox>(kxaio_widget, name("active_checkBox"), tr("Active"));
            // Channel 1 starts active and channel 2 inactive. The toggled slots are not connected
            // yet, so this sets the check mark and leaves the enabled state of the other controls
            // alone.
            c.active->setChecked(n == 0);
            c.modeLabel = make<QLabel>(kxaio_widget, name("mode_label"), tr("Mode:"));
            // Needed per channel: all four mode buttons share one parent, and without separate
            // groups Qt would treat them as one exclusive set, so choosing a mode for channel 2
            // would clear that of channel 1.
            auto* modes = new QButtonGroup(kxaio_widget);
            c.v10 = make<QRadioButton>(kxaio_widget, name("_10v_radioButton"), tr("0 - 10 V voltage sense"));
            c.mA20 = make<QRadioButton>(kxaio_widget, name("_20mA_radioButton"), tr("4 - 20 mA current sense"));
            modes->addButton(c.v10);
            modes->addButton(c.mA20);
            // Matches the "0 V:" and "10 V:" captions set below, which updateRadioButtonLabels
            // replaces when the mode changes.
            c.v10->setChecked(true);
            c.nameLabel = make<QLabel>(kxaio_widget, name("name_label"), tr("Name:"));
            c.name = make<QLineEdit>(kxaio_widget, name("name_lineEdit"));
            c.enterLabel = make<QLabel>(kxaio_widget, name("enter_label"), tr("Enter converted values at:"));
            c.lowLabel = make<QLabel>(kxaio_widget, name("low_label"), tr("0 V:"));
            c.low = make<QLineEdit>(kxaio_widget, name("low_lineEdit"));
            c.highLabel = make<QLabel>(kxaio_widget, name("high_label"), tr("10 V:"));
            c.high = make<QLineEdit>(kxaio_widget, name("high_lineEdit"));
            c.unitsLabel = make<QLabel>(kxaio_widget, name("units_label"), tr("Units:"));
            c.units = make<QLineEdit>(kxaio_widget, name("units_lineEdit"));
            c.rangeLimitsLabel = make<QLabel>(kxaio_widget, name("rangeLimits_label"),
                                              tr("Valid Range Limits \u279D"));
            c.rangeMinLabel = make<QLabel>(kxaio_widget, name("rangeMin_label"), tr("Min:"));
            c.rangeMin = make<QLineEdit>(kxaio_widget, name("rangeMin_lineEdit"));
            c.rangeMaxLabel = make<QLabel>(kxaio_widget, name("rangeMax_label"), tr("Max:"));
            c.rangeMax = make<QLineEdit>(kxaio_widget, name("rangeMax_lineEdit"));
            // Each channel takes six rows: channel 1 has rows 0 to 5 and channel 2 rows 6 to 11. A
            // control placed at r + 6 or beyond would run into the next block. The first Modbus
            // line therefore lands in row 12.
            const int r = n * 6;
            QGridLayout* g = kxaio_gridLayout;
            g->addWidget(c.title, r, 0);
            g->addWidget(c.active, r, 1);
            g->addWidget(c.modeLabel, r + 1, 0);
            g->addWidget(c.v10, r + 1, 1, 1, 2);
            g->addWidget(c.mA20, r + 1, 3, 1, 2);
            g->addWidget(c.nameLabel, r + 2, 0);
            g->addWidget(c.name, r + 2, 1, 1, 4);
            g->addWidget(c.enterLabel, r + 3, 0, 1, 2);
            g->addWidget(c.lowLabel, r + 4, 0);
            g->addWidget(c.low, r + 4, 1);
            g->addWidget(c.highLabel, r + 4, 2);
            g->addWidget(c.high, r + 4, 3);
            g->addWidget(c.unitsLabel, r + 3, 2);
            g->addWidget(c.units, r + 3, 3);
            g->addWidget(c.rangeLimitsLabel, r + 5, 0);
            g->addWidget(c.rangeMinLabel, r + 5, 1);
            g->addWidget(c.rangeMin, r + 5, 2);
            g->addWidget(c.rangeMaxLabel, r + 5, 3);
            g->addWidget(c.rangeMax, r + 5, 4);
        }
        iv->addWidget(kxaio_widget);
        // The two Modbus buttons belong to the scrolled contents and not to kxaio_widget, so
        // hiding that panel does not hide them; setupControlsForSensorType switches them
        // separately.
        addModbusChannel_pushButton = make<QPushButton>(inner, "addModbusChannel_pushButton", tr("Add Modbus Channel"));
        deleteModbusChannel_pushButton =
            make<QPushButton>(inner, "deleteModbusChannel_pushButton", tr("Delete Modbus Channel"));
        auto* modbusRow = new QHBoxLayout;
        modbusRow->addWidget(addModbusChannel_pushButton);
        modbusRow->addWidget(deleteModbusChannel_pushButton);
        modbusRow->addStretch(1);
        iv->addLayout(modbusRow);
        warning_label_2 = wrapped(make<QLabel>(inner, "warning_label_2",
                                               tr("Note: These changes require programming the sensor.")));
        iv->addWidget(warning_label_2);
        iv->addStretch(1);
        // Comes after the layout of the contents is in place, as QScrollArea expects, and before
        // connectSlotsByName, which finds just the dialog's descendants.
        scrollArea->setWidget(inner);
        v->addWidget(scrollArea, 1);
        // These buttons are children of the page and not of the scrolled contents, so they stay in
        // view however many Modbus lines are added.
        name_cancel_pushButton = make<QPushButton>(name_page, "name_cancel_pushButton", tr("Cancel"));
        program_later_pushButton = make<QPushButton>(name_page, "program_later_pushButton", tr("Program Later"));
        program_pushButton = make<QPushButton>(name_page, "program_pushButton", tr("Program Now"));
        buttonRow(v, {name_cancel_pushButton, program_later_pushButton, program_pushButton});
    }

    // ---- program
    program_page = page(stackedWidget, "program_page");
    {
        auto* v = new QVBoxLayout(program_page);
        sharedProgram_progressBar = make<QProgressBar>(program_page, "sharedProgram_progressBar");
        sharedProgram_progressBar->setRange(0, 10);
        // A new progress bar holds no valid value yet; setting 0 makes it show an empty bar.
        // Progress is counted in ten steps.
        sharedProgram_progressBar->setValue(0);
        sharedProgram_status_label = wrapped(make<QLabel>(program_page, "sharedProgram_status_label"));
        v->addWidget(sharedProgram_progressBar);
        v->addWidget(sharedProgram_status_label);
        v->addStretch(1);
        sharedProgram_cancel_pushButton = make<QPushButton>(program_page, "sharedProgram_cancel_pushButton", tr("Cancel"));
        sharedProgram_retry_pushButton = make<QPushButton>(program_page, "sharedProgram_retry_pushButton", tr("Retry"));
        sharedProgram_addAnother_pushButton =
            make<QPushButton>(program_page, "sharedProgram_addAnother_pushButton", tr("Add Another Sensor"));
        buttonRow(v, {sharedProgram_cancel_pushButton, sharedProgram_retry_pushButton,
                      sharedProgram_addAnother_pushButton});
        // Must follow buttonRow, which has just cleared the flag. Enter on this page then adds the
        // next sensor.
        sharedProgram_addAnother_pushButton->setAutoDefault(true);
        sharedProgram_addAnother_pushButton->setDefault(true);
    }

    // Has to stay last: it searches the existing children by object name, so a widget created
    // later is not connected. Running after the initial values are set, it also keeps those from
    // calling slots on a half-built form.
    QMetaObject::connectSlotsByName(dialog);
}
