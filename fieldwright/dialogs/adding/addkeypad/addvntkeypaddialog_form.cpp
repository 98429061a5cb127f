/*
 * Builds the widgets of the add-keypad dialog in code: a stack of five pages for choosing the
 * method, entering a serial number, discovering, naming and programming. setupUi creates each
 * widget with an object name, lays out the pages and then calls retranslateUi, which fills in the
 * texts and therefore needs the widgets to exist. Nothing is connected here; the object names are
 * what Qt's on_name_signal slot convention matches, so a renamed widget needs its slot renamed
 * too. Widgets belong to their parents in the dialog, and the members only point at them.
 */
#include "addvntkeypaddialog_form.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The parent owns the result, so callers never delete it. W needs a constructor that takes just a
// parent widget.
template <typename W>
W* named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit would
// then press one of them. Turning it off keeps Enter in the serial number or name field from
// pressing Cancel or Next.
QPushButton* button(QWidget* parent, const char* name)
{
    auto* b = named<QPushButton>(parent, name);
    b->setAutoDefault(false);
    return b;
}

// Appends the page to the stack, so the order of the calls in setupUi gives the indexes: method 0,
// serial entry 1, discovery 2, name 3, programming 4.
QWidget* page(QStackedWidget* stack, const char* name)
{
    auto* p = named<QWidget>(stack, name);
    stack->addWidget(p);
    return p;
}

// A row of buttons pushed to the right.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons)
{
    // Created without a parent; the addLayout call that receives it takes ownership. The buttons
    // already have their page as parent and keep it.
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

}  // namespace

// To be called once on a dialog that has no layout yet. No tab order is set, so Tab follows the
// order in which the widgets are created; moving a creation line changes the keyboard path even if
// the layout stays the same.
void Ui_AddVntKeypadDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("AddVntKeypadDialog"));
    dialog->resize(520, 380);
    // Passing the dialog to the constructor installs this as its layout, so the stack grows and
    // shrinks with the window.
    auto* top = new QVBoxLayout(dialog);
    stackedWidget = named<QStackedWidget>(dialog, "stackedWidget");
    top->addWidget(stackedWidget);

    // The way of finding the keypad.
    method_page = page(stackedWidget, "method_page");
    {
        auto* v = new QVBoxLayout(method_page);
        method_label = named<QLabel>(method_page, "method_label");
        discover_radioButton = named<QRadioButton>(method_page, "discover_radioButton");
        enterSerials_radioButton = named<QRadioButton>(method_page, "enterSerials_radioButton");
        // Exclusive by default, so checking one radio button unchecks the other. The group is no
        // widget and takes no place in the layout; the page is its parent just so that it is
        // deleted with it.
        method_buttonGroup = new QButtonGroup(method_page);
        method_buttonGroup->setObjectName(QStringLiteral("method_buttonGroup"));
        method_buttonGroup->addButton(discover_radioButton);
        method_buttonGroup->addButton(enterSerials_radioButton);
        // One choice is checked from the start, so the page never opens without a method.
        discover_radioButton->setChecked(true);
        method_cancel_pushButton = button(method_page, "method_cancel_pushButton");
        method_next_pushButton = button(method_page, "method_next_pushButton");
        v->addWidget(method_label);
        v->addWidget(discover_radioButton);
        v->addWidget(enterSerials_radioButton);
        v->addStretch();
        v->addLayout(buttonRow({method_cancel_pushButton, method_next_pushButton}));
    }

    // Network and serial number.
    enterSerial_page = page(stackedWidget, "enterSerial_page");
    {
        auto* v = new QVBoxLayout(enterSerial_page);
        enterSerial_instruction_label = named<QLabel>(enterSerial_page, "enterSerial_instruction_label");
        enterSerial_instruction_label->setWordWrap(true);
        v->addWidget(enterSerial_instruction_label);
        auto* form = new QFormLayout;
        enterSerial_network_label = named<QLabel>(enterSerial_page, "enterSerial_network_label");
        netGroup_comboBox = named<QComboBox>(enterSerial_page, "netGroup_comboBox");
        netFreq_comboBox = named<QComboBox>(enterSerial_page, "netFreq_comboBox");
        // Group and frequency share one form row, and the stretch keeps both boxes at the left at
        // their natural width.
        auto* network = new QHBoxLayout;
        network->addWidget(netGroup_comboBox);
        network->addWidget(netFreq_comboBox);
        network->addStretch();
        form->addRow(enterSerial_network_label, network);
        enterSerial_serial_label = named<QLabel>(enterSerial_page, "enterSerial_serial_label");
        serialNumber_lineEdit = named<QLineEdit>(enterSerial_page, "serialNumber_lineEdit");
        connect_pushButton = button(enterSerial_page, "connect_pushButton");
        // Connect sits beside the field it acts on, within the same form row.
        auto* serial = new QHBoxLayout;
        serial->addWidget(serialNumber_lineEdit);
        serial->addWidget(connect_pushButton);
        form->addRow(enterSerial_serial_label, serial);
        v->addLayout(form);
        status2_label = named<QLabel>(enterSerial_page, "status2_label");
        status3_label = named<QLabel>(enterSerial_page, "status3_label");
        // These messages may be longer than the page is wide; with wrapping they grow downwards
        // and do not force the dialog wider. Both start empty, as retranslateUi gives them no
        // text.
        status2_label->setWordWrap(true);
        status3_label->setWordWrap(true);
        v->addWidget(status2_label);
        v->addWidget(status3_label);
        v->addStretch();
        enterSerial_cancel_pushButton = button(enterSerial_page, "enterSerial_cancel_pushButton");
        enterSerial_next_pushButton = button(enterSerial_page, "enterSerial_next_pushButton");
        v->addLayout(buttonRow({enterSerial_cancel_pushButton, enterSerial_next_pushButton}));
    }

    // Discovery.
    discover_page = page(stackedWidget, "discover_page");
    {
        auto* v = new QVBoxLayout(discover_page);
        auto* row = new QHBoxLayout;
        discover_network_label = named<QLabel>(discover_page, "discover_network_label");
        network_comboBox = named<QComboBox>(discover_page, "network_comboBox");
        discover_pushButton = button(discover_page, "discover_pushButton");
        row->addWidget(discover_network_label);
        // Stretch factor 1 gives the combo box all the spare width, while the label and the button
        // keep theirs.
        row->addWidget(network_comboBox, 1);
        row->addWidget(discover_pushButton);
        v->addLayout(row);
        tableWidget = named<QTableWidget>(discover_page, "tableWidget");
        tableWidget->setColumnCount(2);
        // Both header items must exist before retranslateUi runs: it calls setText on
        // horizontalHeaderItem(0) and (1), which are null until set.
        tableWidget->setHorizontalHeaderItem(0, new QTableWidgetItem);
        tableWidget->setHorizontalHeaderItem(1, new QTableWidgetItem);
        tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // One row at a time and whole rows only, so a selection stands for exactly one keypad, and
        // a click on the Signal cell selects the serial cell as well.
        tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
        tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Sorting stays on while rows are filled in, so a row can move as soon as its item in the
        // sorted column is set. Code that adds or changes rows should keep hold of the items and
        // not of a row number.
        tableWidget->setSortingEnabled(true);
        tableWidget->horizontalHeader()->setMinimumSectionSize(120);
        tableWidget->horizontalHeader()->setDefaultSectionSize(200);
        tableWidget->horizontalHeader()->setSortIndicatorShown(true);
        // The last section ignores the default size of 200 and takes what is left: at the starting
        // width of 520 the serial column gets 200 and Signal the remainder.
        tableWidget->horizontalHeader()->setStretchLastSection(true);
        // Row numbers would say nothing about a keypad, since sorting reorders the rows.
        tableWidget->verticalHeader()->setVisible(false);
        // The table is the one item here with a stretch factor, so extra height goes to it and not
        // to the rows above and below.
        v->addWidget(tableWidget, 1);
        status_label = named<QLabel>(discover_page, "status_label");
        v->addWidget(status_label);
        scanNetworks_pushButton = button(discover_page, "scanNetworks_pushButton");
        discover_cancel_pushButton = button(discover_page, "discover_cancel_pushButton");
        discover_next_pushButton = button(discover_page, "discover_next_pushButton");
        // Built by hand because buttonRow pushes everything to the right; here the stretch stands
        // after the scan button, which leaves it at the left edge and Cancel and Next at the
        // right.
        auto* buttons = new QHBoxLayout;
        buttons->addWidget(scanNetworks_pushButton);
        buttons->addStretch();
        buttons->addWidget(discover_cancel_pushButton);
        buttons->addWidget(discover_next_pushButton);
        v->addLayout(buttons);
    }

    // Name, zone and description.
    name_page = page(stackedWidget, "name_page");
    {
        auto* v = new QVBoxLayout(name_page);
        auto* form = new QFormLayout;
        name_serial_label = named<QLabel>(name_page, "name_serial_label");
        serialNumber_label = named<QLabel>(name_page, "serialNumber_label");
        form->addRow(name_serial_label, serialNumber_label);
        name_name_label = named<QLabel>(name_page, "name_name_label");
        name_lineEdit = named<QLineEdit>(name_page, "name_lineEdit");
        // Limits the name to 32 characters whether typed, pasted or set from code; anything beyond
        // is cut off. The preset name from retranslateUi has 14 and fits. The description below
        // has no such limit set.
        name_lineEdit->setMaxLength(32);
        form->addRow(name_name_label, name_lineEdit);
        name_zone_label = named<QLabel>(name_page, "name_zone_label");
        zone_comboBox = named<QComboBox>(name_page, "zone_comboBox");
        form->addRow(name_zone_label, zone_comboBox);
        name_description_label = named<QLabel>(name_page, "name_description_label");
        description_lineEdit = named<QLineEdit>(name_page, "description_lineEdit");
        form->addRow(name_description_label, description_lineEdit);
        v->addLayout(form);
        v->addStretch();
        name_cancel_pushButton = button(name_page, "name_cancel_pushButton");
        program_later_pushButton = button(name_page, "program_later_pushButton");
        program_pushButton = button(name_page, "program_pushButton");
        v->addLayout(buttonRow({name_cancel_pushButton, program_later_pushButton, program_pushButton}));
    }

    // Programming.
    program_page = page(stackedWidget, "program_page");
    {
        auto* v = new QVBoxLayout(program_page);
        sharedProgram_progressBar = named<QProgressBar>(program_page, "sharedProgram_progressBar");
        // A new progress bar has no value yet and shows no percentage; setting 0 makes it start at
        // the beginning of its default range of 0 to 100.
        sharedProgram_progressBar->setValue(0);
        sharedProgram_status_label = named<QLabel>(program_page, "sharedProgram_status_label");
        blank_label = named<QLabel>(program_page, "blank_label");
        blank_label2 = named<QLabel>(program_page, "blank_label2");
        v->addWidget(sharedProgram_progressBar);
        v->addWidget(sharedProgram_status_label);
        v->addWidget(blank_label);
        v->addWidget(blank_label2);
        v->addStretch();
        sharedProgram_cancel_pushButton = button(program_page, "sharedProgram_cancel_pushButton");
        sharedProgram_retry_pushButton = button(program_page, "sharedProgram_retry_pushButton");
        // Made with named and not with button, so it keeps auto-default, and as the default button
        // it is the one Enter presses while this page is showing.
        sharedProgram_addAnother_pushButton = named<QPushButton>(program_page, "sharedProgram_addAnother_pushButton");
        sharedProgram_addAnother_pushButton->setDefault(true);
        v->addLayout(buttonRow({sharedProgram_cancel_pushButton, sharedProgram_retry_pushButton,
                                sharedProgram_addAnother_pushButton}));
    }

    // Has to come after the last page: it dereferences widgets of all five.
    retranslateUi(dialog);
    // The starting page is named outright, so it does not depend on which page was added first.
    stackedWidget->setCurrentWidget(method_page);
}

// Sets every fixed text in the form. It also writes the name field, the serial label and the
// Discover button, so a call after the user has typed a name or started a discovery replaces what
// they show at that moment.
void Ui_AddVntKeypadDialog::retranslateUi(QDialog* dialog)
{
    // Looks the texts up in the translation context QDialog. The dialog's own tr() uses the
    // context AddVntKeypadDialog, so a text set from both places, such as Discover, needs an entry
    // in each.
    const auto tr = [](const char* text) { return QDialog::tr(text); };
    dialog->setWindowTitle(tr("Add Vantora Keypad"));
    method_label->setText(tr("Add to the map by:"));
    discover_radioButton->setText(tr("Discovering wirelessly"));
    enterSerials_radioButton->setText(tr("Entering a serial number"));
    method_cancel_pushButton->setText(tr("Cancel"));
    method_next_pushButton->setText(tr("Next"));

    // The two literals join into one source text for translation, which is why the first ends in a
    // space.
    enterSerial_instruction_label->setText(tr("Select a network and enter the serial number of the desired VntKeypad, "
                                              "then click Connect. Click Next to continue."));
    enterSerial_network_label->setText(tr("Network:"));
    enterSerial_serial_label->setText(tr("Serial Number:"));
    connect_pushButton->setText(tr("Connect"));
    enterSerial_cancel_pushButton->setText(tr("Cancel"));
    enterSerial_next_pushButton->setText(tr("Next"));

    discover_network_label->setText(tr("Network:"));
    // The same wording as in showDiscoverIdle, which puts it back when a discovery ends; change
    // both together.
    discover_pushButton->setText(tr("Discover"));
    tableWidget->horizontalHeaderItem(0)->setText(tr("Serial Number"));
    tableWidget->horizontalHeaderItem(1)->setText(tr("Signal"));
    scanNetworks_pushButton->setText(tr("Scan for Networks"));
    discover_cancel_pushButton->setText(tr("Cancel"));
    discover_next_pushButton->setText(tr("Next"));

    name_serial_label->setText(tr("Serial Number:"));
    // Digits are the same in every language, so this goes in without tr().
    serialNumber_label->setText(QStringLiteral("12341234"));
    name_name_label->setText(tr("Name:"));
    // Translated like a label, yet it is the field's editable content, and what the user leaves
    // there is the name.
    name_lineEdit->setText(tr("Vantora Keypad"));
    name_zone_label->setText(tr("Zone:"));
    name_description_label->setText(tr("Description:"));
    name_cancel_pushButton->setText(tr("Cancel"));
    program_later_pushButton->setText(tr("Program Later"));
    program_pushButton->setText(tr("Program Now"));

    sharedProgram_status_label->setText(tr("(Progress Message)"));
    sharedProgram_cancel_pushButton->setText(tr("Cancel"));
    sharedProgram_retry_pushButton->setText(tr("Retry"));
    sharedProgram_addAnother_pushButton->setText(tr("Add Another VntKeypad"));
}
