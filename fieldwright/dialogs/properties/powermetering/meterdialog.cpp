/*
 * Builds the power meter form, fills it from the map and writes the entries back on OK. The
 * constructor fills the lists first, then an existing meter's values, and last takes a text
 * snapshot of the form. Slots are bound by object name. The group slot can add a group to the map
 * while the form is open, and the OK slot checks the entries before it writes those that differ
 * from the snapshot. The meter is reached through a held reference, because the map may free it
 * meanwhile.
 */
#include "meterdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "mbgateway.h"
#include "meter.h"
#include "prompts.h"
#include "roomnamedialog.h"
#include "rvmodel.h"
#include "sensorgroup.h"

namespace {

// Both the filter for the group list and the type given to groups created here, so a group made in
// this dialog is found again by meterGroupByName.
constexpr int kMeterGroupType = 1;
constexpr int kIOSensorType = 4;
// Both limits are inclusive. getModbusAddress gives 0 for text that is not a number, which falls
// below the minimum, so one range check refuses both cases.
constexpr int kMinModbusAddress = 1;
constexpr int kMaxModbusAddress = 127;

// Set only while the group handler changes the group list itself.
bool recursiveCall = false;

// Raises the flag for the length of a block, so that it is lowered on each way out. The flag is
// shared by the whole source file and is cleared rather than restored, so two scopes must not be
// nested: the end of the inner one would lower the flag for the outer one.
struct GroupSelectionScope
{
    GroupSelectionScope() { recursiveCall = true; }
    ~GroupSelectionScope() { recursiveCall = false; }
};

}  // namespace

// The order matters. The lists must be full before fillFields, which selects entries by searching
// them. The snapshot must come after it, or an untouched value would count as edited. m_setUp is
// set last, so the group slot ignores the selection changes made while the form is being filled.
MeterDialog::MeterDialog(RVModel* model, Meter* meter, bool isNew, QWidget* parent)
    : QDialog(parent), ui(new Form), m_model(model), m_meter(model, meter), m_isNew(isNew)
{
    buildForm();
    QList<QString> types;
    Meter::getSupportedTypeNames(types);
    ui->type_comboBox->addItems(types);
    populateGroupComboxBox();
    populatePhasesComboBox();
    populateModbusGatewayComboBox();
    if (!m_isNew && m_meter)
        fillFields();
    updateOKButton();
    setWindowTitle(m_isNew ? tr("New Power Meter") : tr("Edit Power Meter"));
    m_formAtOpen = formEntries();
    m_setUp = true;
}

// The order must match the enum Entry, whose values index this list. Values are compared as text.
// The gateway goes in by its uuid rather than its shown name, so choosing another device of the
// same name still counts as a change.
QStringList MeterDialog::formEntries() const
{
    return {ui->group_comboBox->currentText().trimmed(),
            getSerialNumber(),
            getName(),
            getMeterType(),
            ui->modbusAddr_lineEdit->text(),
            ui->ctSize_lineEdit->text(),
            getMBGatewayUuid().toString(),
            getDescription(),
            QString::number(ui->phases_comboBox->currentIndex())};
}

MeterDialog::~MeterDialog()
{
    // Frees only the struct of pointers; the widgets are children of the dialog, and Qt deletes
    // them with it.
    delete ui;
}

void MeterDialog::buildForm()
{
    setObjectName(QStringLiteral("MeterDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);
    int row = 0;
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    // Captures row by reference and moves it on after each call, so the order of the calls is the
    // order on screen. A field without a hint spans columns 1 and 2 and so lines up with the
    // fields that have one.
    auto addRow = [&](QLabel* caption, QWidget* field, QLabel* hint = nullptr) {
        grid->addWidget(caption, row, 0);
        if (hint) {
            grid->addWidget(field, row, 1);
            grid->addWidget(hint, row, 2);
        } else {
            grid->addWidget(field, row, 1, 1, 2);
        }
        ++row;
    };
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        return c;
    };

    ui->name_label = label("name_label", tr("Name:"));
    ui->name_lineEdit = edit("name_lineEdit");
    // The limit also cuts text set by code. A longer stored name is shown shortened, but since the
    // snapshot holds the shortened text too, OK leaves the stored name whole unless the user edits
    // it.
    ui->name_lineEdit->setMaxLength(s_maxNameLength);
    ui->name_lineEdit->setText(QStringLiteral("Power Meter"));
    addRow(ui->name_label, ui->name_lineEdit);

    ui->type_label = label("type_label", tr("Type:"));
    ui->type_comboBox = combo("type_comboBox");
    addRow(ui->type_label, ui->type_comboBox);

    ui->serialNumber_label = label("serialNumber_label", tr("Serial Number:"));
    ui->serialNumber_lineEdit = edit("serialNumber_lineEdit");
    addRow(ui->serialNumber_label, ui->serialNumber_lineEdit);

    ui->modbusAddr_label = label("modbusAddr_label", tr("Modbus Addr:"));
    ui->modbusAddr_lineEdit = edit("modbusAddr_lineEdit");
    ui->label_2 = label("label_2", tr("(Decimal)"));
    addRow(ui->modbusAddr_label, ui->modbusAddr_lineEdit, ui->label_2);

    ui->ctSize_label = label("ctSize_label", tr("CT Size:"));
    ui->ctSize_lineEdit = edit("ctSize_lineEdit");
    ui->label = label("label", tr("(Amps)"));
    addRow(ui->ctSize_label, ui->ctSize_lineEdit, ui->label);

    ui->gateway_label_2 = label("gateway_label_2", tr("Phases:"));
    ui->phases_comboBox = combo("phases_comboBox");
    addRow(ui->gateway_label_2, ui->phases_comboBox);

    ui->gateway_label = label("gateway_label", tr("Connected To:"));
    ui->gateway_comboBox = combo("gateway_comboBox");
    addRow(ui->gateway_label, ui->gateway_comboBox);

    ui->meterGroup_label = label("meterGroup_label", tr("Meter Group:"));
    ui->group_comboBox = combo("group_comboBox");
    addRow(ui->meterGroup_label, ui->group_comboBox);

    ui->description_label = label("description_label", tr("Description:"));
    ui->description_textEdit = new QTextEdit(this);
    ui->description_textEdit->setObjectName(QStringLiteral("description_textEdit"));
    ui->description_textEdit->setAcceptRichText(false);
    ui->description_textEdit->setTabChangesFocus(true);
    ui->description_textEdit->setFixedHeight(70);
    // Placed without addRow because the caption must sit at the top of the tall field. It is the
    // last row, so row need not move on.
    grid->addWidget(ui->description_label, row, 0, Qt::AlignTop);
    grid->addWidget(ui->description_textEdit, row, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    top->addWidget(ui->buttonBox);
    resize(400, 380);

    // OK closes the dialog only through on_buttonBox_accepted.
    QMetaObject::connectSlotsByName(this);
    // Cancel has no slot named after it and needs this explicit connection. The call above binds
    // the other slots by object name, so it has to run after the widgets have been created and
    // named.
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void MeterDialog::populateGroupComboxBox()
{
    QComboBox* box = ui->group_comboBox;
    // The default entry stands for a group that does not exist yet; OK creates it. If the map has
    // groups but none of the meter type, the separator becomes entry 0, and OK stays disabled
    // until a group is created.
    if (m_model->m_sensorGroups.isEmpty()) {
        box->addItem(tr("Default Group"), s_defaultGroupData);
    } else {
        for (SensorGroup* g : std::as_const(m_model->m_sensorGroups)) {
            if (g->m_type == kMeterGroupType)
                box->addItem(g->m_name, qlonglong(g->m_id));
        }
    }
    // The separator and the create entry must stay the last two, because the group slot inserts
    // new groups at count() - 2.
    box->insertSeparator(box->count());
    box->addItem(tr("Create new Group..."), s_createGroupData);
    box->setCurrentIndex(0);
}

void MeterDialog::populatePhasesComboBox()
{
    // The item data is the number stored in the meter, not the position in the list: a stored 4
    // selects index 2. Reading and writing both go through the data, so the entries can be
    // reordered freely.
    ui->phases_comboBox->addItem(tr("Single Phase"), 1);
    ui->phases_comboBox->addItem(tr("Three Phase L-N"), 3);
    ui->phases_comboBox->addItem(tr("Three Phase L-L"), 4);
}

void MeterDialog::populateModbusGatewayComboBox()
{
    QComboBox* box = ui->gateway_comboBox;
    // Counts the sensors listed, so that the separator appears only when there are entries on both
    // sides of it.
    int nodes = 0;
    for (Sensor* s : std::as_const(m_model->m_sensors)) {
        if (s->m_sensorType == kIOSensorType) {
            box->addItem(s->m_mapName, s->m_uuid);
            ++nodes;
        }
    }
    if (nodes > 0 && !m_model->m_mbGateways.isEmpty())
        box->insertSeparator(box->count());
    for (MBGateway* g : std::as_const(m_model->m_mbGateways))
        box->addItem(g->m_mapName, g->m_uuid);
    if (!m_isNew && m_meter) {
        for (int i = 0; i < box->count(); ++i) {
            // The separator has no data, and an invalid value converts to a null uuid. Without the
            // isValid test a meter with a null gateway uuid would select the separator. When
            // nothing matches, the first entry stays shown, but the stored uuid is kept unless the
            // user picks another entry.
            if (box->itemData(i).isValid() && box->itemData(i).toUuid() == m_meter->m_mbGatewayUuid) {
                box->setCurrentIndex(i);
                break;
            }
        }
    }
}

// Needs a live meter and filled lists. A stored type, group or phase number that is not in its
// list leaves the current selection alone, and the snapshot taken afterwards keeps OK from
// overwriting the stored value with it.
void MeterDialog::fillFields()
{
    const int type = ui->type_comboBox->findText(m_meter->m_meterType, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (type >= 0)
        ui->type_comboBox->setCurrentIndex(type);
    for (int i = 0; i < ui->group_comboBox->count(); ++i) {
        const QVariant data = ui->group_comboBox->itemData(i);
        // The fixed entries carry -1 and -2, so negative data is ruled out before the cast, which
        // would turn it into a huge unsigned id. The separator drops out through isValid.
        if (data.isValid() && data.toLongLong() >= 0 && quint64(data.toLongLong()) == m_meter->m_groupId) {
            ui->group_comboBox->setCurrentIndex(i);
            break;
        }
    }
    ui->name_lineEdit->setText(m_meter->m_mapName);
    // Shown in hexadecimal without padding, so 255 appears as "ff"; OK reads the field back in
    // base 16.
    ui->serialNumber_lineEdit->setText(QString::number(m_meter->m_EEsn, 16));
    ui->modbusAddr_lineEdit->setText(QString::number(m_meter->m_modbusAddress));
    // Gives the fewest digits that read back as the same value, so 1.5 is shown as "1.5".
    ui->ctSize_lineEdit->setText(QString::number(m_meter->m_ctSize, 'g', QLocale::FloatingPointShortest));
    ui->description_textEdit->setPlainText(m_meter->m_description);
    const int phase = ui->phases_comboBox->findData(int(m_meter->m_phases));
    if (phase >= 0)
        ui->phases_comboBox->setCurrentIndex(phase);
}

QString MeterDialog::getName() const { return ui->name_lineEdit->text(); }
QString MeterDialog::getMeterType() const { return ui->type_comboBox->currentText(); }
QString MeterDialog::getSerialNumber() const { return ui->serialNumber_lineEdit->text(); }
QString MeterDialog::getDescription() const { return ui->description_textEdit->toPlainText(); }

int MeterDialog::getModbusAddress() const
{
    bool ok = false;
    // The base is fixed at 10, so "010" is ten and "0x10" is refused and gives 0.
    const int address = ui->modbusAddr_lineEdit->text().toInt(&ok, 10);
    return ok ? address : 0;
}

double MeterDialog::getCTSize(bool* ok) const
{
    const QString text = ui->ctSize_lineEdit->text().trimmed();
    // The field shows a point whatever the locale; a user may type the locale's own separator.
    bool read = false;
    // The point form is tried first, so "1.500" is 1.5 even where the point groups thousands.
    // "1,5" fails here and is then read by the locale, which gives 1.5 where the comma is the
    // decimal separator.
    float value = text.toFloat(&read);
    if (!read)
        value = QLocale().toFloat(text, &read);
    if (ok)
        *ok = read;
    return read ? double(value) : 0.0;
}

QUuid MeterDialog::getMBGatewayUuid() const
{
    // An empty list gives a null uuid, so a meter can be stored without a gateway.
    return ui->gateway_comboBox->count() > 0 ? ui->gateway_comboBox->currentData().toUuid() : QUuid();
}

SensorGroup* MeterDialog::meterGroupByName(const QString& name) const
{
    for (SensorGroup* g : std::as_const(m_model->m_sensorGroups)) {
        if (g->m_type == kMeterGroupType && g->m_name == name)
            return g;
    }
    return nullptr;
}

quint32 MeterDialog::getGroupID()
{
    SensorGroup* g = meterGroupByName(ui->group_comboBox->currentText().trimmed());
    // The default entry also gives 0 as long as OK has not created its group.
    return g ? g->m_id : 0;
}

void MeterDialog::updateOKButton()
{
    // Only a group entry can be current at OK: neither the separator nor "Create new Group...".
    const QVariant data = ui->group_comboBox->currentData();
    // The separator has no data and the create entry has -2. The default entry, with -1, passes,
    // because OK can create its group.
    const bool groupEntry = data.isValid() && data.toLongLong() != s_createGroupData;
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(groupEntry);
}

// The flag makes the group slot return at once, so this does not refresh the OK button; callers do
// that themselves with updateOKButton.
void MeterDialog::selectGroupEntry(int index)
{
    GroupSelectionScope scope;
    ui->group_comboBox->setCurrentIndex(index);
}

void MeterDialog::on_group_comboBox_currentIndexChanged(int index)
{
    if (!m_setUp || recursiveCall)
        return;
    QComboBox* box = ui->group_comboBox;
    // Any entry but the create entry is an ordinary choice and only refreshes the OK button.
    if (index < 0 || box->itemData(index).toLongLong() != s_createGroupData || !box->itemData(index).isValid()) {
        updateOKButton();
        return;
    }
    QString typed;
    RoomNameDialog ask(typed, this);
    Prompts::activateWhenShown(&ask);
    const bool accepted = ask.exec() == QDialog::Accepted;
    // OK looks the group up by the trimmed entry text: a name with spaces
    // around it would not be found there again.
    const QString name = typed.trimmed();
    if (!accepted || name.isEmpty()) {
        // Falls back to the first entry, not to the one selected before, so the create entry never
        // stays current.
        selectGroupEntry(0);
        updateOKButton();
        return;
    }
    // The search covers the fixed entries too. A name equal to the create entry's text is found
    // with data -2, fails the comparison with -1 and goes on to the duplicate test; a real group
    // or the default entry is simply selected.
    const int listed = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (listed >= 0 && box->itemData(listed).toLongLong() >= s_defaultGroupData) {
        selectGroupEntry(listed);
    } else if (m_model->isDuplicateName(name, nullptr, 0, RVModel::NameSensorGroup)) {
        Prompts::warning(this, tr("Duplicate Name"),
                         tr("The name \"%1\" matches an existing group and will be ignored").arg(name));
        selectGroupEntry(0);
    } else {
        // The group joins the map now, not at OK, so cancelling the dialog does not remove it. It
        // is looked up again afterwards to get its id.
        m_model->createSensorGroup(name, kMeterGroupType);
        if (SensorGroup* g = meterGroupByName(name)) {
            // With two groups the list is group, group, separator, create entry: count() is 4 and
            // the new group goes in at 2.
            const int at = box->count() - 2;  // before the separator
            // Inserting above the current entry shifts its index and so emits the signal as well;
            // the flag must be up before insertItem, not just before the selection.
            GroupSelectionScope scope;
            box->insertItem(at, g->m_name, qlonglong(g->m_id));
            box->setCurrentIndex(at);
        } else {
            selectGroupEntry(0);
        }
    }
    updateOKButton();
}

void MeterDialog::on_buttonBox_accepted()
{
    // Each box below returns: nothing runs events between this look-up and the writes.
    Meter* meter = m_meter.get();
    // The map may have freed the meter while the form was open, so this comes before any use of
    // the pointer.
    if (!meter) {
        tellHeldRecordGone(this, heldRecordGoneText(tr("meter")));
        reject();
        return;
    }
    bool ok = false;
    // Empty text or a character that is no hexadecimal digit leaves ok false.
    const quint64 sn = getSerialNumber().toULongLong(&ok, 16);
    // A meter's serial number has 32 bits; a longer one would lose its high digits.
    if (!ok || sn > 0xFFFFFFFFull) {
        Prompts::warning(this, tr("Invalid Serial Number"), tr("Please enter a valid serial number"));
        return;
    }
    Meter* same = m_model->getMeterBySN(quint32(sn));
    // When editing, finding the meter itself is no clash; for a new meter any match is refused.
    if (same && (m_isNew || same != meter)) {
        Prompts::warning(this, tr("Duplicate Serial Number"),
                         tr("A meter with this serial number already exists. Please enter a valid serial number."));
        return;
    }
    const int address = getModbusAddress();
    if (address < kMinModbusAddress || address > kMaxModbusAddress) {
        Prompts::warning(this, tr("Invalid Modbus Address"), tr("Please enter a valid Modbus address (1-127)"));
        return;
    }
    // An empty field is a CT size not known yet (0); any other text must be a number.
    bool ctRead = false;
    const double ctSize = getCTSize(&ctRead);
    if (!ctRead && !ui->ctSize_lineEdit->text().trimmed().isEmpty()) {
        Prompts::warning(this, tr("Invalid CT Size"), tr("Please enter the CT size in amperes, such as 1.5"));
        return;
    }
    const QString description = getDescription();
    if (description.size() > s_maxDescLength) {
        Prompts::warning(this, tr("Description Too Long"),
                         tr("This description has %1 characters; the maximum is 256 letters.").arg(description.size()));
        return;
    }
    const QStringList now = formEntries();
    // A new meter takes every entry; an existing one only those whose text differs from the
    // snapshot. That way a value the form could not show exactly is not replaced by its nearest
    // entry.
    const auto edited = [&](Entry entry) { return m_isNew || now.at(entry) != m_formAtOpen.value(entry); };
    // The group goes first because it is the one write step that can still fail. If it cannot be
    // created, the function returns with the record untouched and the dialog open.
    if (edited(GroupEntry)) {
        const QString groupName = ui->group_comboBox->currentText().trimmed();
        SensorGroup* group = meterGroupByName(groupName);
        if (!group) {
            m_model->createSensorGroup(groupName, kMeterGroupType);
            group = meterGroupByName(groupName);
        }
        if (!group)
            return;
        meter->m_groupId = group->m_id;
    }
    if (edited(SerialEntry))
        meter->m_EEsn = sn;
    if (edited(NameEntry))
        meter->m_mapName = getName();
    if (edited(TypeEntry))
        meter->m_meterType = getMeterType();
    // The range check above has limited the address to 1-127, so the cast loses nothing.
    if (edited(AddressEntry))
        meter->m_modbusAddress = quint16(address);
    if (edited(CtEntry))
        meter->m_ctSize = ctSize;
    if (edited(GatewayEntry))
        meter->m_mbGatewayUuid = getMBGatewayUuid();
    if (edited(DescriptionEntry))
        meter->m_description = description;
    if (edited(PhasesEntry))
        meter->m_phases = quint16(ui->phases_comboBox->currentData().toInt());
    accept();
}
