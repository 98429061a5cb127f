/*
 * Builds the whole widget tree of an eight-page calibration wizard in code: a header over a scroll
 * area whose stacked widget holds the pages. Small helpers create, name and style single widgets,
 * larger ones assemble button rows, configuration boxes and progress blocks, and setupUi calls
 * them page by page. Each page is appended to the stack as it is built, so the order of the blocks
 * in setupUi fixes the page indexes. Widgets that need to be reached later are stored in members
 * of Ui_DaylightCalDialog, several of them through reference parameters that the helpers fill in.
 * No signals are connected here; the result is only structure, fixed texts and starting ranges.
 */
#include "daylightcaldialog_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "kxqslider.h"

namespace {

// Returns the pointer it was given with its concrete type kept, so creation, naming and assignment
// to a typed member fit in one expression. The name is read as Latin-1, which suits plain
// identifiers only.
template <typename T>
T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// With the default text the label starts blank and waits for the dialog to fill it. The parent
// owns the label, so the returned pointer must not outlive that parent.
QLabel* label(QWidget* parent, const char* name, const QString& text = QString())
{
    return named(new QLabel(text, parent), name);
}

// Captions get no object name, so they can be reached only through the returned pointer; a caller
// that wants to change one later has to keep it.
QLabel* caption(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    // Right alignment puts the caption text directly beside the value in the next grid column,
    // whatever the lengths of the other captions.
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    return named(new QPushButton(text, parent), name);
}

// Takes and returns the same label so that it can be nested with red() and label() in one call.
// Without word wrap a long sentence would force its full width on the page and bring up a
// horizontal scroll bar.
QLabel* wrapped(QLabel* l)
{
    l->setWordWrap(true);
    return l;
}

// Sets a style sheet on the label itself, which replaces any sheet set on it earlier; a second
// style has to be merged into this string, not set afterwards.
QLabel* red(QLabel* l)
{
    l->setStyleSheet(QStringLiteral("color: red;"));
    return l;
}

QFrame* line(QWidget* parent, const char* name)
{
    auto* f = named(new QFrame(parent), name);
    f->setFrameShape(QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

// The format shows the percentage of the bar's range, not the raw value, so bars with different
// ranges read alike. A bar whose range is not set afterwards keeps Qt's 0 to 100.
QProgressBar* bar(QWidget* parent, const char* name)
{
    auto* b = named(new QProgressBar(parent), name);
    b->setFormat(QStringLiteral("%p%"));
    return b;
}

// Cancel on the left, the page's forward button on the right.
QHBoxLayout* buttonRow(QPushButton* left, QPushButton* right)
{
    // The row has no parent yet; the page layout adopts it in addLayout. The buttons already
    // belong to their page, so the layout only positions them.
    auto* row = new QHBoxLayout;
    // Either side may be null and is then left out.
    if (left)
        row->addWidget(left);
    // The stretch is added even when left is null, so a single right button still sits at the
    // right edge instead of filling the row.
    row->addStretch();
    if (right)
        row->addWidget(right);
    return row;
}

// Cancel, a button of the page's own and the forward button.
QHBoxLayout* buttonRow(QPushButton* left, QPushButton* middle, QPushButton* right)
{
    // The two-button version yields left at index 0, the stretch at 1 and right at 2.
    auto* row = buttonRow(left, right);
    // Inserting at 1 pushes the stretch on, giving left, middle, stretch, right, so the middle
    // button sits next to Cancel. This counts on left being non-null: without it the stretch would
    // be at 0 and the middle button would land beside the right one.
    row->insertWidget(1, middle);
    return row;
}

// A box of two columns of caption and value rows; a null caption leaves its cell empty.
struct Column
{
    // Used only when value is set; a row without a value shows no caption either.
    QString caption;
    // Decides whether the row exists. A default-constructed Column, written {} in a list, is
    // therefore a blank row that still takes up its position.
    QLabel* value = nullptr;
    // Optional address that receives the caption label made for this row, for captions whose text
    // may have to change later. Null means that nobody keeps it.
    QLabel** captionOut = nullptr;
};

// Lays both lists into one four-column grid: left captions and values in columns 0 and 1, right
// ones in 2 and 3. Rows with the same list index share a grid row, so the order of the two lists
// decides what stands side by side. The lists may differ in length.
QGroupBox* configBox(QWidget* parent, const QString& title, const QList<Column>& left, const QList<Column>& right)
{
    auto* box = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(box);
    auto* l = new QLabel(QObject::tr("User Inputs"), box);
    auto* r = new QLabel(QObject::tr("Sensor Values"), box);
    QFont bold = l->font();
    bold.setBold(true);
    l->setFont(bold);
    r->setFont(bold);
    // Each heading spans its caption and value columns and occupies grid row 0, which is why the
    // list rows below start at i + 1.
    grid->addWidget(l, 0, 0, 1, 2);
    grid->addWidget(r, 0, 2, 1, 2);
    // Fills one pair of columns starting at col. The index i advances over blank rows too, so an
    // entry after a gap keeps its place: the entry at index 4 goes to grid row 5 whether or not
    // index 3 is blank.
    const auto place = [&](const QList<Column>& rows, int col) {
        for (int i = 0; i < rows.size(); ++i) {
            if (!rows[i].value)
                continue;
            // The caption is created here and not by the caller, because its parent has to be the
            // box, which does not exist until this function runs.
            QLabel* c = caption(box, rows[i].caption);
            if (rows[i].captionOut)
                *rows[i].captionOut = c;
            grid->addWidget(c, i + 1, col);
            // The value labels were created as children of the page; moving them into the box
            // makes it their owner and keeps their coordinates relative to it.
            rows[i].value->setParent(box);
            grid->addWidget(rows[i].value, i + 1, col + 1);
        }
    };
    // Column 0 puts the user inputs on the left, and column 2 starts the sensor values right after
    // that pair.
    place(left, 0);
    place(right, 2);
    return box;
}

// The labels of a page's configuration box, named "<prefix>_config_…".
struct ConfigLabels
{
    // Every field is a reference to a pointer member of the dialog, so an assignment through the
    // struct sets that member directly. The callers initialise it by position and all fields have
    // the same type, so two swapped entries would compile and simply show values under the wrong
    // captions. Keep this order and both initialiser lists in setupUi in step.
    QLabel*& mode;
    QLabel*& meter100;
    // Receives the caption that configBox creates, not a label made by fixtureConfigBox. It stays
    // without an object name, unlike the value labels.
    QLabel*& meter100Caption;
    QLabel*& meter1;
    QLabel*& meter1Caption;
    QLabel*& activeTargetLevel;
    QLabel*& inactiveTargetLevel;
    QLabel*& dimToOff;
    QLabel*& gain;
    QLabel*& ambient100;
    QLabel*& ambient1;
    QLabel*& ambient0;
    QLabel*& activeTarget;
    QLabel*& inactiveTarget;
    QLabel*& onHysteresis;
    QLabel*& offHysteresis;
};

// Creates the value labels, stores them through l and hands them to configBox for placement. The
// intro and review pages both use it, so a row added here appears on both and needs a new field in
// ConfigLabels.
QGroupBox* fixtureConfigBox(QWidget* p, const QString& prefix, const ConfigLabels& l)
{
    // Stores the new label in the dialog's member and returns it for the row being built, so one
    // call serves both. Prefix "intro" with "_config_mode_label" gives the object name
    // "intro_config_mode_label".
    const auto make = [&](QLabel*& out, const char* name) {
        // The temporary byte array lives until the end of this statement, and label() copies the
        // characters into a QString before that, so the raw pointer is never used after it is
        // freed.
        out = label(p, (prefix + QLatin1String(name)).toLatin1().constData());
        return out;
    };
    // The blank fourth entry on the left keeps the two sides level: without it "Active target
    // level:" would move up beside "Fixture at 0%:" instead of standing next to "Active Target:".
    // The left list has seven positions and the right one eight, so "Off Hysteresis:" has nothing
    // to its left.
    return configBox(
        p, QObject::tr("Daylight Harvesting Configuration"),
        {{QObject::tr("Mode:"), make(l.mode, "_config_mode_label")},
         {QObject::tr("Meter at 100%:"), make(l.meter100, "_config_meter100_label"), &l.meter100Caption},
         {QObject::tr("Meter at 1%:"), make(l.meter1, "_config_meter1_label"), &l.meter1Caption},
         {},
         {QObject::tr("Active target level:"), make(l.activeTargetLevel, "_config_activeTargetLevel_label")},
         {QObject::tr("Inactive target level:"), make(l.inactiveTargetLevel, "_config_inactiveTargetLevel_label")},
         {QObject::tr("Dim To Off:"), make(l.dimToOff, "_config_dimToOff_label")}},
        {{QObject::tr("Gain:"), make(l.gain, "_config_HW_gain_label")},
         {QObject::tr("Fixture at 100%:"), make(l.ambient100, "_config_HW_ambient100_label")},
         {QObject::tr("Fixture at 1%:"), make(l.ambient1, "_config_HW_ambient1_label")},
         {QObject::tr("Fixture at 0%:"), make(l.ambient0, "_config_HW_ambient0_label")},
         {QObject::tr("Active Target:"), make(l.activeTarget, "_config_HW_activeTarget_label")},
         {QObject::tr("Inactive Target:"), make(l.inactiveTarget, "_config_HW_inactiveTarget_label")},
         {QObject::tr("On Hysteresis:"), make(l.onHysteresis, "_config_HW_onHysteresis_label")},
         {QObject::tr("Off Hysteresis:"), make(l.offHysteresis, "_config_HW_offHysteresis_label")}});
}

// A row of a target tab: caption, input and arrow icon.
void targetRow(QWidget* tab, QGridLayout* grid, int row, QLabel*& cap, const char* capName, const QString& text,
               QWidget* input, QLabel*& icon, const char* iconName)
{
    // The caption and icon are created here and stored through the reference parameters, whereas
    // the input must already exist, since it is passed as a plain pointer.
    cap = label(tab, capName, text);
    icon = label(tab, iconName);
    // The fixed size reserves the icon's space while it has no picture, and scaled contents fit
    // whatever pixmap is set later into 24 by 24 without regard to its proportions.
    icon->setFixedSize(24, 24);
    icon->setScaledContents(true);
    grid->addWidget(cap, row, 0);
    grid->addWidget(input, row, 1);
    grid->addWidget(icon, row, 2);
}

// A page's text over its progress bar and centred progress line, then a stretch.
void progressBlock(QWidget* p, QVBoxLayout* v, QLabel*& text, const char* textName, QProgressBar*& progressBar,
                   const char* barName, QLabel*& progress, const char* progressName)
{
    // The text and progress line start empty. All three widgets are written back through the
    // reference parameters, so the caller passes its members directly.
    text = wrapped(label(p, textName));
    progressBar = bar(p, barName);
    progress = wrapped(label(p, progressName));
    progress->setAlignment(Qt::AlignCenter);
    v->addWidget(text);
    v->addWidget(progressBar);
    v->addWidget(progress);
    // The stretch takes the spare height, so whatever the caller adds afterwards, such as a button
    // row, ends up at the bottom of the page.
    v->addStretch();
}

// The only place where pages enter the stack. The page's index is the number of pages added before
// it, so moving or inserting a call shifts every later index and any code that selects pages by
// number.
QWidget* page(QStackedWidget* stack, const char* name)
{
    auto* p = named(new QWidget(stack), name);
    stack->addWidget(p);
    return p;
}

}  // namespace

// Fills the members and must run before any of them is used. It is meant to run once per dialog,
// because Qt refuses a second layout on a widget that already has one. The members do not own
// their widgets: Qt's parent chain deletes them with the dialog, after which the pointers are
// invalid.
void Ui_DaylightCalDialog::setupUi(QDialog* dialog)
{
    dialog->setObjectName(QStringLiteral("DaylightCalDialog"));
    // Texts are translated through QObject::tr, so their translation context is QObject and not
    // the dialog's name. They are looked up once, at this call; a later language change does not
    // alter them.
    dialog->setWindowTitle(QObject::tr("Manual Daylight Harvesting Calibration"));
    dialog->resize(538, 662);
    auto* top = new QVBoxLayout(dialog);

    auto* header = new QHBoxLayout;
    header_text_label = wrapped(label(dialog, "header_text_label"));
    QFont bold = header_text_label->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    header_text_label->setFont(bold);
    header_text_label->setStyleSheet(QStringLiteral("color: #404040;"));
    header_icon_label = label(dialog, "header_icon_label");
    // The limit of 48 pixels matches the scaled pixmap, which keeps its proportions and so may be
    // smaller in one direction. The text label gets stretch 1 below and takes the remaining width.
    header_icon_label->setMaximumSize(48, 48);
    header_icon_label->setPixmap(QPixmap(QStringLiteral(":/Icons/KX.png")).scaled(48, 48, Qt::KeepAspectRatio,
                                                                                 Qt::SmoothTransformation));
    header->addWidget(header_text_label, 1);
    header->addWidget(header_icon_label);
    top->addLayout(header);

    scrollArea = named(new QScrollArea(dialog), "scrollArea");
    // Lets the stack follow the size of the viewport. Scroll bars appear only when the stack's
    // minimum size is larger than the visible area.
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget hands it to the scroll area, which owns it from
    // then on.
    topLevel_stackedWidget = named(new QStackedWidget, "topLevel_stackedWidget");
    scrollArea->setWidget(topLevel_stackedWidget);
    top->addWidget(scrollArea);
    QStackedWidget* s = topLevel_stackedWidget;

    // 0: the fixture choice.
    {
        choose_page = page(s, "choose_page");
        auto* v = new QVBoxLayout(choose_page);
        // Starts with no rows and a fixed set of three columns, whose headers are set next. Rows
        // are expected to be filled in later in this column order.
        choose_light_tableWidget = named(new QTableWidget(0, 3, choose_page), "choose_light_tableWidget");
        choose_light_tableWidget->setHorizontalHeaderLabels(
            {QObject::tr("Fixture"), QObject::tr("Serial Number"), QObject::tr("Zone")});
        choose_light_tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
        choose_light_tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
        choose_light_tableWidget->setSelectionMode(QAbstractItemView::SingleSelection);
        // With sorting on, a row can move as soon as the item in the sorted column is set, so a
        // row number held while filling may point at another row afterwards. For the same reason a
        // row number says nothing about the order in which fixtures were added.
        choose_light_tableWidget->setSortingEnabled(true);
        // Three columns of 161 make 483 pixels, which fits the dialog's starting width of 538 with
        // room left for margins and the row header.
        choose_light_tableWidget->horizontalHeader()->setDefaultSectionSize(161);
        v->addWidget(choose_light_tableWidget);
        choose_cancel_pushButton = button(choose_page, "choose_cancel_pushButton", QObject::tr("Cancel"));
        choose_next_pushButton = button(choose_page, "choose_next_pushButton", QObject::tr("Next"));
        v->addLayout(buttonRow(choose_cancel_pushButton, choose_next_pushButton));
    }

    // 1: the current state.
    {
        intro_page = page(s, "intro_page");
        auto* v = new QVBoxLayout(intro_page);
        auto* sel = new QGroupBox(QObject::tr("Selected Fixture"), intro_page);
        auto* g = new QGridLayout(sel);
        intro_selected_name_label = label(sel, "intro_selected_name_label");
        intro_selected_serial_label = label(sel, "intro_selected_serial_label");
        intro_selected_zone_label = label(sel, "intro_selected_zone_label");
        intro_selected_room_label = label(sel, "intro_selected_room_label");
        // Pairs each caption with its label so that the list position serves as the grid row in
        // the loop below.
        const QList<std::pair<QString, QLabel*>> rows = {{QObject::tr("Name:"), intro_selected_name_label},
                                                         {QObject::tr("Serial Number:"), intro_selected_serial_label},
                                                         {QObject::tr("Zone:"), intro_selected_zone_label},
                                                         {QObject::tr("Room:"), intro_selected_room_label}};
        for (int i = 0; i < rows.size(); ++i) {
            g->addWidget(caption(sel, rows[i].first), i, 0);
            g->addWidget(rows[i].second, i, 1);
        }
        // The value column takes the spare width, so the captions stay narrow and the values start
        // right beside them.
        g->setColumnStretch(1, 1);
        v->addWidget(sel);
        QWidget* p = intro_page;
        // The list follows the field order of ConfigLabels: each of the two meter values is
        // followed by its caption member, the one with the leading underscore.
        v->addWidget(fixtureConfigBox(
            p, QStringLiteral("intro"),
            {intro_config_mode_label, intro_config_meter100_label, _intro_config_meter100_label,
             intro_config_meter1_label, _intro_config_meter1_label, intro_config_activeTargetLevel_label,
             intro_config_inactiveTargetLevel_label, intro_config_dimToOff_label, intro_config_HW_gain_label,
             intro_config_HW_ambient100_label, intro_config_HW_ambient1_label, intro_config_HW_ambient0_label,
             intro_config_HW_activeTarget_label, intro_config_HW_inactiveTarget_label,
             intro_config_HW_onHysteresis_label, intro_config_HW_offHysteresis_label}));
        intro_progressBar = bar(p, "intro_progressBar");
        intro_progress_label = wrapped(label(p, "intro_progress_label"));
        intro_progress_label->setAlignment(Qt::AlignCenter);
        v->addWidget(intro_progressBar);
        v->addWidget(intro_progress_label);
        v->addStretch();
        intro_cancel_pushButton = button(p, "intro_cancel_pushButton", QObject::tr("Cancel"));
        intro_next_pushButton = button(p, "intro_next_pushButton", QObject::tr("Next >"));
        v->addLayout(buttonRow(intro_cancel_pushButton, intro_next_pushButton));
    }

    // 2: disabling the sensors around the fixture.
    {
        disableSensors_page = page(s, "disableSensors_page");
        QWidget* p = disableSensors_page;
        auto* v = new QVBoxLayout(p);
        // This notice and the night-time one below are not kept in members, as their text is
        // fixed; only the object name leads back to them. The text is joined from separately
        // translated pieces, so the blank lines and quotes stay out of the translations.
        v->addWidget(red(wrapped(label(
            p, "_disableSensors_ruvela_label",
            QObject::tr("* Important: In Ruvela, select Administration > Shutdown > Stop Network") + QStringLiteral("\n\n")
                + QObject::tr("You must be logged in with admin privileges to do this") + QStringLiteral("\n\n")
                + QObject::tr("After clicking the Stop Network button in Ruvela, the Configuration > Diagnostics page "
                              "will report")
                + QStringLiteral(" \"") + QObject::tr("Lighting Network: Stopped") + QStringLiteral("\"")))));
        v->addWidget(line(p, "_disableSensors_line"));
        v->addWidget(red(wrapped(label(p, "_disableSensors_nighttime_label",
                                       QObject::tr("For the best accuracy, single-fixture calibration should be "
                                                   "performed at night, though night calibration is not a "
                                                   "requirement.")))));
        disableSensors_instruction_label = wrapped(label(p, "disableSensors_instruction_label"));
        v->addWidget(disableSensors_instruction_label);
        auto* scope = new QHBoxLayout;
        scope->addWidget(label(p, "_disableSensors_scope_label", QObject::tr("Disable sensors in:")));
        disableSensors_scope_comboBox = named(new QComboBox(p), "disableSensors_scope_comboBox");
        // Four entries exist from the start but only entry 0 has text. Entries 1 to 3 can be given
        // text later without any index changing.
        disableSensors_scope_comboBox->addItems({QObject::tr("Selected Fixtures"), QString(), QString(), QString()});
        scope->addWidget(disableSensors_scope_comboBox, 1);
        disableSensors_disable_pushButton = button(p, "disableSensors_disable_pushButton", QObject::tr("Disable"));
        scope->addWidget(disableSensors_disable_pushButton);
        v->addLayout(scope);
        disableSensors_progressBar = bar(p, "disableSensors_progressBar");
        disableSensors_progress_label = wrapped(label(p, "disableSensors_progress_label"));
        v->addWidget(disableSensors_progressBar);
        v->addWidget(disableSensors_progress_label);
        disableSensors_retry_pushButton = button(p, "disableSensors_retry_pushButton", QObject::tr("Retry"));
        // The null left side puts Retry alone at the right edge, directly under the progress line
        // and apart from the page's own Cancel and Next row at the bottom.
        v->addLayout(buttonRow(nullptr, disableSensors_retry_pushButton));
        v->addStretch();
        disableSensors_cancel_pushButton = button(p, "disableSensors_cancel_pushButton", QObject::tr("Cancel"));
        disableSensors_next_pushButton = button(p, "disableSensors_next_pushButton", QObject::tr("Next >"));
        v->addLayout(buttonRow(disableSensors_cancel_pushButton, disableSensors_next_pushButton));
    }

    // 3: the targets, with or without a light meter.
    {
        target_page = page(s, "target_page");
        QWidget* p = target_page;
        auto* v = new QVBoxLayout(p);
        target_tabWidget = named(new QTabWidget(p), "target_tabWidget");
        v->addWidget(target_tabWidget);

        // Both tab pages are made without a parent; addTab hands them to the tab widget.
        target_meter_tab = named(new QWidget, "target_meter_tab");
        QWidget* m = target_meter_tab;
        auto* mv = new QVBoxLayout(m);
        target_meter_instruction_label = wrapped(label(m, "target_meter_instruction_label"));
        mv->addWidget(target_meter_instruction_label);
        auto* mg = new QGridLayout;
        // The upper limit replaces Qt's default of 99, which would cut off larger readings. A spin
        // box starts at 0, so a minimum of 1 also moves its starting value to 1: meter readings
        // may be 0, target levels may not.
        const auto spin = [&](const char* name, int min) {
            auto* b = named(new QSpinBox(m), name);
            b->setRange(min, 99999);
            return b;
        };
        // The inputs are created in the order of their rows. Qt's default tab order follows
        // creation, so the focus moves down the form from the maximum reading to the check box.
        target_meter_meterAtMax_spinBox = spin("target_meter_meterAtMax_spinBox", 0);
        target_meter_meterAtMin_spinBox = spin("target_meter_meterAtMin_spinBox", 0);
        target_meter_activeTargetLevel_spinBox = spin("target_meter_activeTargetLevel_spinBox", 1);
        target_meter_inactiveTargetLevel_spinBox = spin("target_meter_inactiveTargetLevel_spinBox", 1);
        target_meter_dimToOff_checkBox = named(new QCheckBox(m), "target_meter_dimToOff_checkBox");
        targetRow(m, mg, 0, target_meter_meterAtMax_label, "target_meter_meterAtMax_label",
                  QObject::tr("Meter at maximum level"), target_meter_meterAtMax_spinBox, target_meter_icon1_label,
                  "target_meter_icon1_label");
        targetRow(m, mg, 1, target_meter_meterAtMin_label, "target_meter_meterAtMin_label",
                  QObject::tr("Meter at minimum level"), target_meter_meterAtMin_spinBox, target_meter_icon2_label,
                  "target_meter_icon2_label");
        targetRow(m, mg, 2, target_meter_activeTargetLevel_label, "target_meter_activeTargetLevel_label",
                  QObject::tr("Active target level"), target_meter_activeTargetLevel_spinBox, target_meter_icon3_label,
                  "target_meter_icon3_label");
        targetRow(m, mg, 3, target_meter_inactiveTargetLevel_label, "target_meter_inactiveTargetLevel_label",
                  QObject::tr("Inactive target level"), target_meter_inactiveTargetLevel_spinBox,
                  target_meter_icon4_label, "target_meter_icon4_label");
        targetRow(m, mg, 4, target_meter_dimToOff_label, "target_meter_dimToOff_label", QObject::tr("Dim To Off"),
                  target_meter_dimToOff_checkBox, target_meter_icon5_label, "target_meter_icon5_label");
        auto* units = new QHBoxLayout;
        units->addWidget(new QLabel(QObject::tr("Units:"), m));
        target_meter_ftc_radioButton = named(new QRadioButton(QObject::tr("foot-candles"), m), "target_meter_ftc_radioButton");
        target_meter_lux_radioButton = named(new QRadioButton(QObject::tr("lux"), m), "target_meter_lux_radioButton");
        target_meter_units_buttonGroup = new QButtonGroup(m);
        target_meter_units_buttonGroup->setObjectName(QStringLiteral("target_meter_units_buttonGroup"));
        // Buttons added without an id get negative ones from Qt, so the choice is best read from
        // the buttons themselves and not from an assumed id of 0 or 1.
        target_meter_units_buttonGroup->addButton(target_meter_ftc_radioButton);
        target_meter_units_buttonGroup->addButton(target_meter_lux_radioButton);
        // One unit is selected from the start, and because the group is exclusive a click can only
        // switch to the other, never clear both.
        target_meter_ftc_radioButton->setChecked(true);
        units->addWidget(target_meter_ftc_radioButton);
        units->addWidget(target_meter_lux_radioButton);
        units->addStretch();
        // Rows 0 to 4 hold the inputs; the units go below them across the caption, input and icon
        // columns.
        mg->addLayout(units, 5, 0, 1, 3);
        mv->addLayout(mg);
        target_meter_progress_label = wrapped(label(m, "target_meter_progress_label"));
        target_meter_progress_label->setAlignment(Qt::AlignCenter);
        target_meter_progressBar = bar(m, "target_meter_progressBar");
        // The bar counts in 27 steps while its text shows a percentage: a value of 9 reads 33%.
        // Code that advances this bar must use the same scale.
        target_meter_progressBar->setRange(0, 27);
        target_meter_beginContinue_pushButton = button(m, "target_meter_beginContinue_pushButton", QObject::tr("Begin"));
        mv->addWidget(target_meter_progress_label);
        mv->addWidget(target_meter_progressBar);
        mv->addLayout(buttonRow(nullptr, target_meter_beginContinue_pushButton));
        mv->addStretch();
        target_tabWidget->addTab(m, QObject::tr("Light Meter"));

        target_nometer_tab = named(new QWidget, "target_nometer_tab");
        QWidget* n = target_nometer_tab;
        auto* nv = new QVBoxLayout(n);
        target_nometer_instruction_label = wrapped(label(n, "target_nometer_instruction_label"));
        nv->addWidget(target_nometer_instruction_label);
        auto* ng = new QGridLayout;
        // Here the two target levels are read-only labels passed as the input of targetRow, where
        // the meter tab has spin boxes. Only the check box can be edited in this grid.
        target_nometer_activeTargetLevel_label = label(n, "target_nometer_activeTargetLevel_label");
        target_nometer_inactiveTargetLevel_label = label(n, "target_nometer_inactiveTargetLevel_label");
        target_nometer_dimToOff_checkBox = named(new QCheckBox(n), "target_nometer_dimToOff_checkBox");
        targetRow(n, ng, 0, _target_nometer_activeTargetLevel_label, "_target_nometer_activeTargetLevel_label",
                  QObject::tr("Active target level"), target_nometer_activeTargetLevel_label,
                  target_nometer_icon1_label, "target_nometer_icon1_label");
        targetRow(n, ng, 1, _target_nometer_inactiveTargetLevel_label, "_target_nometer_inactiveTargetLevel_label",
                  QObject::tr("Inactive target level"), target_nometer_inactiveTargetLevel_label,
                  target_nometer_icon2_label, "target_nometer_icon2_label");
        targetRow(n, ng, 2, _target_nometer_dimToOff_label, "_target_nometer_dimToOff_label",
                  QObject::tr("Dim To Off:"), target_nometer_dimToOff_checkBox, target_nometer_icon3_label,
                  "target_nometer_icon3_label");
        nv->addLayout(ng);

        // The slider block: spacer labels of computed widths place the marker and scale.
        const auto row = [] {
            auto* r = new QHBoxLayout;
            r->setSpacing(0);
            r->setContentsMargins(0, 0, 0, 0);
            return r;
        };
        auto* block = new QVBoxLayout;
        block->setSpacing(0);
        auto* topRow = row();
        // The width of this empty label is the marker's offset from the left: at 120 pixels the
        // icon starts at x = 120. The stretch after the icon absorbs the rest, so changing this
        // width moves the icon alone.
        target_nometer_slider_top_left_label = label(n, "target_nometer_slider_top_left_label");
        target_nometer_slider_top_icon_label = label(n, "target_nometer_slider_top_icon_label");
        topRow->addWidget(target_nometer_slider_top_left_label);
        topRow->addWidget(target_nometer_slider_top_icon_label);
        topRow->addStretch();
        auto* midRow = row();
        target_nometer_slider_middle_left_label = label(n, "target_nometer_slider_middle_left_label");
        target_nometer_horizontalSlider = named(new KXQSlider(n), "target_nometer_horizontalSlider");
        target_nometer_horizontalSlider->setOrientation(Qt::Horizontal);
        // The slider runs from 0 to 100 with a tick every 10, which gives 11 ticks. The scale
        // labels 0, 50 and 100 below belong to this range and must change with it.
        target_nometer_horizontalSlider->setRange(0, 100);
        target_nometer_horizontalSlider->setTickPosition(QSlider::TicksAbove);
        target_nometer_horizontalSlider->setTickInterval(10);
        target_nometer_slider_middle_right_label = label(n, "target_nometer_slider_middle_right_label");
        midRow->addWidget(target_nometer_slider_middle_left_label);
        // The slider takes all the width that the two side labels leave, so widening either label
        // insets its groove from that side.
        midRow->addWidget(target_nometer_horizontalSlider, 1);
        midRow->addWidget(target_nometer_slider_middle_right_label);
        auto* bottomRow = row();
        target_nometer_slider_bottom_left_label = label(n, "target_nometer_slider_bottom_left_label");
        target_nometer_0_label = label(n, "target_nometer_0_label", QStringLiteral("0"));
        target_nometer_slider_bottom_midleft_label = label(n, "target_nometer_slider_bottom_midleft_label");
        target_nometer_50_label = label(n, "target_nometer_50_label", QStringLiteral("50"));
        target_nometer_100_label = label(n, "target_nometer_100_label", QStringLiteral("100"));
        target_nometer_slider_bottom_right_label = label(n, "target_nometer_slider_bottom_right_label");
        for (QLabel* scale : {target_nometer_0_label, target_nometer_50_label, target_nometer_100_label}) {
            scale->setAlignment(Qt::AlignCenter);
            // Pins each number to the width of its own text, so that the row cannot stretch it and
            // the spacer labels alone decide where it stands. The width is measured once, so a
            // later change of text or font would need it set again.
            scale->setFixedWidth(scale->sizeHint().width());
        }
        bottomRow->addWidget(target_nometer_slider_bottom_left_label);
        bottomRow->addWidget(target_nometer_0_label);
        bottomRow->addWidget(target_nometer_slider_bottom_midleft_label);
        bottomRow->addWidget(target_nometer_50_label);
        // The stretch divides the scale: 0 and 50 are placed from the left by their spacer labels,
        // while 100 hangs from the right edge by the spacer after it.
        bottomRow->addStretch();
        bottomRow->addWidget(target_nometer_100_label);
        bottomRow->addWidget(target_nometer_slider_bottom_right_label);
        block->addLayout(topRow);
        block->addLayout(midRow);
        block->addLayout(bottomRow);
        nv->addLayout(block);

        target_nometer_progress_label = wrapped(label(n, "target_nometer_progress_label"));
        target_nometer_progress_label->setAlignment(Qt::AlignCenter);
        target_nometer_progressBar = bar(n, "target_nometer_progressBar");
        // This tab counts in 31 steps, not the 27 of the meter tab, so a step value cannot be
        // carried from one bar to the other.
        target_nometer_progressBar->setRange(0, 31);
        target_nometer_settle_label = label(n, "target_nometer_settle_label");
        target_nometer_settle_label->setAlignment(Qt::AlignCenter);
        target_nometer_beginContinue_pushButton =
            button(n, "target_nometer_beginContinue_pushButton", QObject::tr("Begin"));
        nv->addWidget(target_nometer_progress_label);
        nv->addWidget(target_nometer_progressBar);
        nv->addWidget(target_nometer_settle_label);
        nv->addLayout(buttonRow(nullptr, target_nometer_beginContinue_pushButton));
        nv->addStretch();
        target_tabWidget->addTab(n, QObject::tr("No Meter"));

        // These buttons are children of the page and not of a tab, so they stay in place when the
        // user switches between the two methods.
        target_restart_pushButton = button(p, "target_restart_pushButton", QObject::tr("Restart Page"));
        target_cancel_pushButton = button(p, "target_cancel_pushButton", QObject::tr("Cancel"));
        target_next_pushButton = button(p, "target_next_pushButton", QObject::tr("Next >"));
        v->addLayout(buttonRow(target_cancel_pushButton, target_restart_pushButton, target_next_pushButton));
    }

    // 4: review.
    {
        review_page = page(s, "review_page");
        QWidget* p = review_page;
        auto* v = new QVBoxLayout(p);
        v->addWidget(red(wrapped(label(
            p, "_review_notice_label",
            QObject::tr("*Important*: In Ruvela, select Administration > Shutdown > Restart Network. (You must be "
                        "logged in with admin privileges to do this.)")
                + QStringLiteral("\n\n")
                + QObject::tr("After clicking the Restart Network button in Ruvela, the Configuration > Diagnostics "
                              "page will report ")
                + QStringLiteral("\"") + QObject::tr("Lighting Network: Running") + QStringLiteral("\"\n\n")
                + QObject::tr("Also, you will want to Enable Daylight Harvesting in the Ruvela settings.")))));
        v->addWidget(line(p, "_review_line"));
        review_instruction_label = wrapped(label(p, "review_instruction_label"));
        v->addWidget(review_instruction_label);
        // These labels are separate from those on the intro page despite the shared layout;
        // filling one set leaves the other unchanged.
        v->addWidget(fixtureConfigBox(
            p, QStringLiteral("review"),
            {review_config_mode_label, review_config_meter100_label, _review_config_meter100_label,
             review_config_meter1_label, _review_config_meter1_label, review_config_activeTargetLevel_label,
             review_config_inactiveTargetLevel_label, review_config_dimToOff_label, review_config_HW_gain_label,
             review_config_HW_ambient100_label, review_config_HW_ambient1_label, review_config_HW_ambient0_label,
             review_config_HW_activeTarget_label, review_config_HW_inactiveTarget_label,
             review_config_HW_onHysteresis_label, review_config_HW_offHysteresis_label}));
        // The text names the Next button created below, so a new caption there needs a change here
        // too.
        v->addWidget(wrapped(label(p, "_review_next_label",
                                   QObject::tr("Click the Next button to write these settings to the fixture."))));
        v->addStretch();
        // The button has no text, so the icon from the application's resources is all that
        // identifies it.
        review_edit_pushButton = button(p, "review_edit_pushButton", QString());
        review_edit_pushButton->setIcon(QIcon(QStringLiteral(":/Icons/edit.png")));
        review_cancel_pushButton = button(p, "review_cancel_pushButton", QObject::tr("Cancel"));
        review_next_pushButton = button(p, "review_next_pushButton", QObject::tr("Next >"));
        v->addLayout(buttonRow(review_cancel_pushButton, review_edit_pushButton, review_next_pushButton));
    }

    // 5: edit.
    {
        edit_page = page(s, "edit_page");
        QWidget* p = edit_page;
        auto* v = new QVBoxLayout(p);
        v->addWidget(label(p, "_edit_caution_label", QObject::tr("Caution: be very careful when editing these values.")));
        auto* box = new QGroupBox(QObject::tr("Edit Daylight Harvesting Configuration"), p);
        auto* g = new QGridLayout(box);
        // Adds one caption and line edit row to the grid and returns the edit. The fields hold
        // plain text, so a number has to be converted when it is read or written.
        const auto edit = [&](int row, const QString& text, const char* name, QLabel** capOut = nullptr) {
            QLabel* cap = caption(box, text);
            if (capOut) {
                *capOut = cap;
                // The object name is fixed, so capOut suits just the one row that uses it now;
                // passing it for a second row would give two captions the same name.
                cap->setObjectName(QStringLiteral("_edit_config_offHysteresis_label"));
            }
            auto* e = named(new QLineEdit(box), name);
            g->addWidget(cap, row, 0);
            g->addWidget(e, row, 1);
            return e;
        };
        edit_config_gain_lineEdit = edit(0, QObject::tr("Gain:"), "edit_config_gain_lineEdit");
        edit_config_activeTarget_lineEdit = edit(1, QObject::tr("Active target:"), "edit_config_activeTarget_lineEdit");
        edit_config_inactiveTarget_lineEdit =
            edit(2, QObject::tr("Inactive target:"), "edit_config_inactiveTarget_lineEdit");
        edit_config_onHysteresis_lineEdit = edit(3, QObject::tr("On Hysteresis:"), "edit_config_onHysteresis_lineEdit");
        edit_config_offHysteresis_lineEdit = edit(4, QObject::tr("Off Hysteresis:"), "edit_config_offHysteresis_lineEdit",
                                                  &_edit_config_offHysteresis_label);
        v->addWidget(box);
        // Empty at first but already red and wrapped, so showing a message takes no more than
        // setting its text.
        edit_illegalValue_label = red(wrapped(label(p, "edit_illegalValue_label")));
        v->addWidget(edit_illegalValue_label);
        v->addStretch();
        edit_revert_pushButton = button(p, "edit_revert_pushButton", QObject::tr("Revert"));
        edit_cancel_pushButton = button(p, "edit_cancel_pushButton", QObject::tr("Cancel"));
        edit_next_pushButton = button(p, "edit_next_pushButton", QObject::tr("Next >"));
        v->addLayout(buttonRow(edit_cancel_pushButton, edit_revert_pushButton, edit_next_pushButton));
    }

    // 6: apply.
    {
        apply_page = page(s, "apply_page");
        QWidget* p = apply_page;
        auto* v = new QVBoxLayout(p);
        progressBlock(p, v, apply_instruction_label, "apply_instruction_label", apply_progressBar, "apply_progressBar",
                      apply_progress_label, "apply_progress_label");
        apply_calibrateMore_pushButton =
            button(p, "apply_calibrateMore_pushButton", QObject::tr("Calibrate More"));
        apply_done_pushButton = button(p, "apply_done_pushButton", QObject::tr("Done"));
        // This page has no Cancel; the left position holds Calibrate More instead.
        v->addLayout(buttonRow(apply_calibrateMore_pushButton, apply_done_pushButton));
    }

    // 7: cleanup.
    {
        // The last page has no buttons, so nothing on it lets the user move to another page.
        cleanup_page = page(s, "cleanup_page");
        QWidget* p = cleanup_page;
        auto* v = new QVBoxLayout(p);
        progressBlock(p, v, cleanup_text_label, "cleanup_text_label", cleanup_progressBar, "cleanup_progressBar",
                      cleanup_progress_label, "cleanup_progress_label");
    }
    // Qt makes the first page added the current one, so this line switches the stack to the
    // cleanup page, which stays in view until other code selects a page. The number must follow
    // any change in the count or order of pages, since an index outside the stack is ignored and
    // page 0 would remain.
    s->setCurrentIndex(7);
}
