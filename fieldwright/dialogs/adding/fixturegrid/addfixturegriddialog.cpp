/*
 * Builds the grid dialog by hand, fills it from the saved settings and the map's zones, and hands
 * the choices back through getters. The constructor's order matters: setupUi() creates and names
 * the widgets, connectSlotsByName() finds them by those names, and then the zones and stored
 * values go in. OK runs accept(), which saves the sizes and the serial-number choice before
 * closing. The getters read the widgets directly, so they need the dialog still alive.
 */
#include "addfixturegriddialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QUuid>
#include <QVBoxLayout>

#include "rvmodel.h"
#include "rvnetwork.h"
#include "rvzone.h"

namespace {

const QString kWidthKey = QStringLiteral("gridWdefault");
const QString kHeightKey = QStringLiteral("gridHdefault");
const QString kEditSNsKey = QStringLiteral("gridEditSNs");

// Looks texts up under the dialog's own context, since the Ui class below is no QObject and has no
// tr() of its own.
QString tr(const char* text)
{
    return QCoreApplication::translate("AddFixtureGridDialog", text);
}

// Returns the widget it was given, so creation, naming and assignment fit one expression. The
// object name is what connectSlotsByName() matches slots against.
template <class W>
W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// A size field as a number; 0 when it is not one.
int sizeOf(const QLineEdit* field)
{
    bool ok = false;
    const int n = field->text().toInt(&ok, 10);
    return ok ? n : 0;
}

}  // namespace

// Holds plain pointers only: each widget is created with the dialog as its parent, which deletes
// it.
class Ui_AddFixtureGridDialog
{
public:
    QLabel* label_3 = nullptr;
    QLineEdit* name_lineEdit = nullptr;
    QLabel* label = nullptr;
    QComboBox* zone_comboBox = nullptr;
    QLabel* label_6 = nullptr;
    QCheckBox* netDefault_checkBox = nullptr;
    QLabel* other_label = nullptr;
    QComboBox* netGroup_comboBox = nullptr;
    QComboBox* netFreq_comboBox = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* width_lineEdit = nullptr;
    QLabel* label_4 = nullptr;
    QLineEdit* height_lineEdit = nullptr;
    QLabel* label_5 = nullptr;
    QCheckBox* editSerialNumbers_checkBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* d)
    {
        d->setObjectName(QStringLiteral("AddFixtureGridDialog"));
        d->setWindowModality(Qt::ApplicationModal);
        d->resize(486, 226);
        d->setWindowTitle(tr("Add Fixture Grid"));
        auto* v = new QVBoxLayout(d);
        auto* form = new QGridLayout();
        v->addLayout(form);

        label_3 = named(new QLabel(tr("Name Prefix:"), d), "label_3");
        name_lineEdit = named(new QLineEdit(d), "name_lineEdit");
        name_lineEdit->setMaxLength(26);
        name_lineEdit->setText(QStringLiteral("KX"));
        form->addWidget(label_3, 0, 0);
        form->addWidget(name_lineEdit, 0, 1);

        label = named(new QLabel(tr("Zone:"), d), "label");
        zone_comboBox = named(new QComboBox(d), "zone_comboBox");
        form->addWidget(label, 1, 0);
        form->addWidget(zone_comboBox, 1, 1);

        label_6 = named(new QLabel(tr("Source Network:"), d), "label_6");
        netDefault_checkBox = named(new QCheckBox(tr("Default"), d), "netDefault_checkBox");
        netDefault_checkBox->setChecked(true);
        other_label = named(new QLabel(tr("Other:"), d), "other_label");
        other_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        netGroup_comboBox = named(new QComboBox(d), "netGroup_comboBox");
        for (char g = 'A'; g <= 'H'; ++g)
            netGroup_comboBox->addItem(QString(QLatin1Char(g)));
        netFreq_comboBox = named(new QComboBox(d), "netFreq_comboBox");
        // Padded to two digits, so 7 is listed as 07. getSourceNetwork() joins the two texts as
        // they stand, C and 07 giving C07.
        for (int f = 1; f <= 16; ++f)
            netFreq_comboBox->addItem(QStringLiteral("%1").arg(f, 2, 10, QLatin1Char('0')));
        auto* network = new QHBoxLayout();
        network->addWidget(netDefault_checkBox);
        network->addWidget(other_label, 1);
        network->addWidget(netGroup_comboBox);
        network->addWidget(netFreq_comboBox);
        form->addWidget(label_6, 2, 0);
        form->addLayout(network, 2, 1);

        label_2 = named(new QLabel(tr("Grid Size:"), d), "label_2");
        width_lineEdit = named(new QLineEdit(d), "width_lineEdit");
        label_4 = named(new QLabel(tr("across by"), d), "label_4");
        height_lineEdit = named(new QLineEdit(d), "height_lineEdit");
        label_5 = named(new QLabel(tr("down"), d), "label_5");
        for (QLineEdit* e : {width_lineEdit, height_lineEdit}) {
            e->setMaxLength(3);
            e->setMaximumWidth(35);
        }
        auto* size = new QHBoxLayout();
        size->addWidget(width_lineEdit);
        size->addWidget(label_4);
        size->addWidget(height_lineEdit);
        size->addWidget(label_5);
        size->addStretch();
        form->addWidget(label_2, 3, 0);
        form->addLayout(size, 3, 1);

        editSerialNumbers_checkBox =
            named(new QCheckBox(tr("Edit serial numbers"), d), "editSerialNumbers_checkBox");
        form->addWidget(editSerialNumbers_checkBox, 4, 1);

        v->addStretch();
        buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d), "buttonBox");
        v->addWidget(buttonBox);
        // accept() is virtual, so this reaches the dialog's override, which saves the settings;
        // Cancel goes past it and saves nothing.
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, d, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, d, &QDialog::reject);
    }
};

AddFixtureGridDialog::AddFixtureGridDialog(RVModel* model, QWidget* parent)
    : QDialog(parent), ui(new Ui_AddFixtureGridDialog)
{
    ui->setupUi(this);
    // Links on_netDefault_checkBox_stateChanged() to the child of that name; setupUi() must have
    // run, or there is no child to find.
    QMetaObject::connectSlotsByName(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    fillZones(model);
    // The selection stays with the first zone inserted while others go in before it: Lobby, then
    // Atrium, leaves Lobby current at index 1. This picks the top entry instead; an empty box
    // stays at -1.
    ui->zone_comboBox->setCurrentIndex(0);
    auto* sizes = new QIntValidator(1, 50, this);
    ui->width_lineEdit->setValidator(sizes);
    ui->height_lineEdit->setValidator(sizes);
    // With nothing stored yet, the dialog offers a 2 by 2 grid with the serial-number box ticked.
    QSettings s;
    ui->width_lineEdit->setText(QString::number(s.value(kWidthKey, 2).toInt()));
    ui->height_lineEdit->setText(QString::number(s.value(kHeightKey, 2).toInt()));
    ui->editSerialNumbers_checkBox->setChecked(s.value(kEditSNsKey, true).toBool());
    // The box was ticked before its slot was connected, so no signal arrived; without this call
    // the other network's fields would start enabled.
    on_netDefault_checkBox_stateChanged(ui->netDefault_checkBox->checkState());
}

AddFixtureGridDialog::~AddFixtureGridDialog()
{
    delete ui;
}

// Sorted by name as the entries go in: each before the first entry not less
// than it, so an equal name goes before the one already listed.
void AddFixtureGridDialog::fillZones(RVModel* model)
{
    ui->zone_comboBox->clear();
    if (!model)
        return;
    for (const RVZone* zone : std::as_const(model->m_zones)) {
        int at = 0;
        const int n = ui->zone_comboBox->count();
        // The comparison goes by character code, so case counts: Zebra comes before atrium. With
        // Atrium and Lobby listed, Hall stops at 1 and moves Lobby down.
        while (at < n && ui->zone_comboBox->itemText(at) < zone->m_name)
            ++at;
        // The uuid travels with the entry, so zones of the same name stay distinct.
        ui->zone_comboBox->insertItem(at, zone->m_name, QVariant::fromValue(zone->m_uuid));
    }
}

void AddFixtureGridDialog::on_netDefault_checkBox_stateChanged(int state)
{
    const bool other = state != Qt::Checked;
    ui->other_label->setEnabled(other);
    ui->netGroup_comboBox->setEnabled(other);
    ui->netFreq_comboBox->setEnabled(other);
}

// Saving comes before the base call, which closes the dialog. Name, zone and source network are
// not stored, so a new dialog starts them afresh.
void AddFixtureGridDialog::accept()
{
    QSettings s;
    s.setValue(kWidthKey, sizeOf(ui->width_lineEdit));
    s.setValue(kHeightKey, sizeOf(ui->height_lineEdit));
    s.setValue(kEditSNsKey, ui->editSerialNumbers_checkBox->isChecked());
    QDialog::accept();
}

void AddFixtureGridDialog::getNameResult(QString& name) const
{
    // Blanks at the ends are cut, so a field of spaces gives an empty name.
    name = ui->name_lineEdit->text().trimmed();
}

void AddFixtureGridDialog::getWidthHeightResult(int& width, int& height) const
{
    width = sizeOf(ui->width_lineEdit);
    height = sizeOf(ui->height_lineEdit);
}

void AddFixtureGridDialog::getZoneUuid(QUuid& uuid) const
{
    const int i = ui->zone_comboBox->currentIndex();
    uuid = i < 0 ? QUuid() : ui->zone_comboBox->itemData(i).toUuid();
}

void AddFixtureGridDialog::getSourceNetwork(QString& nwid) const
{
    // While the default is ticked, the two boxes keep their selection but do not count.
    if (ui->netDefault_checkBox->isChecked())
        nwid = RVNetwork::s_FactoryDefaultNwidStr;
    else
        nwid = ui->netGroup_comboBox->currentText() + ui->netFreq_comboBox->currentText();
}

bool AddFixtureGridDialog::getEditSerialNumbers() const
{
    return ui->editSerialNumbers_checkBox->isChecked();
}
