#include "worldscaledialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

#include "prompts.h"
#include "rvmodel.h"

struct WorldScaleDialog::Form
{
    QLabel* label_5;
    QLabel* measuredPixels_label;
    QLabel* measuredPixelsInfo_label;
    QLineEdit* measuredValue_lineEdit;
    QComboBox* measuredType_comboBox;
    QFrame* line;
    QLabel* label_6;
    QRadioButton* meters_radioButton;
    QRadioButton* feet_radioButton;
    QLabel* currentScaleDescription_label;
    QLabel* currentScaleValue_label;
    QDialogButtonBox* buttonBox;

    void setupUi(QDialog* d)
    {
        d->setObjectName(QStringLiteral("WorldScaleDialog"));
        d->setWindowTitle(tr("World Scale"));
        d->resize(360, 212);
        auto* v = new QVBoxLayout(d);
        auto* grid = new QGridLayout();
        label_5 = named(new QLabel(tr("You measured:"), d), "label_5");
        measuredPixels_label = named(new QLabel(d), "measuredPixels_label");
        measuredPixelsInfo_label = named(new QLabel(tr("That represents:"), d), "measuredPixelsInfo_label");
        measuredValue_lineEdit = named(new QLineEdit(d), "measuredValue_lineEdit");
        measuredValue_lineEdit->setMinimumWidth(100);
        measuredType_comboBox = named(new QComboBox(d), "measuredType_comboBox");
        grid->addWidget(label_5, 0, 0);
        grid->addWidget(measuredPixels_label, 0, 1);
        grid->addWidget(measuredPixelsInfo_label, 1, 0);
        grid->addWidget(measuredValue_lineEdit, 1, 1);
        grid->addWidget(measuredType_comboBox, 1, 2);
        v->addLayout(grid);
        line = named(new QFrame(d), "line");
        line->setFrameShape(QFrame::HLine);
        v->addWidget(line);
        auto* units = new QHBoxLayout();
        label_6 = named(new QLabel(tr("Preferred units: "), d), "label_6");
        meters_radioButton = named(new QRadioButton(tr("Meters"), d), "meters_radioButton");
        feet_radioButton = named(new QRadioButton(tr("Feet"), d), "feet_radioButton");
        auto* group = new QButtonGroup(d);
        group->addButton(meters_radioButton);
        group->addButton(feet_radioButton);
        units->addWidget(label_6);
        units->addWidget(meters_radioButton);
        units->addWidget(feet_radioButton);
        v->addLayout(units);
        auto* current = new QHBoxLayout();
        currentScaleDescription_label = named(new QLabel(d), "currentScaleDescription_label");
        currentScaleValue_label = named(new QLabel(d), "currentScaleValue_label");
        for (QLabel* l : {currentScaleDescription_label, currentScaleValue_label}) {
            QFont f = d->font();
            f.setPointSize(qMax(1, f.pointSize() - 2));
            l->setFont(f);
            current->addWidget(l);
        }
        v->addLayout(current);
        buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d), "buttonBox");
        v->addWidget(buttonBox);
    }

    template <class W>
    static W* named(W* w, const char* name)
    {
        w->setObjectName(QLatin1String(name));
        return w;
    }
    static QString tr(const char* text) { return QCoreApplication::translate("WorldScaleDialog", text); }
};

WorldScaleDialog::WorldScaleDialog(RVModel* m, double measuredLength, QWidget* parent)
    : QDialog(parent), ui(new Form), model(m), measured(measuredLength)
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &WorldScaleDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &WorldScaleDialog::reject);
    ui->measuredPixels_label->setText(tr("%1 pixels").arg(measured, 0, 'f', 2));
    const bool meters = QSettings().value(QStringLiteral("worldunits"), 1).toInt() == 1;
    (meters ? ui->meters_radioButton : ui->feet_radioButton)->setChecked(true);
    connect(ui->meters_radioButton, &QRadioButton::toggled, this, &WorldScaleDialog::on_meters_radioButton_toggled);
    connect(ui->feet_radioButton, &QRadioButton::toggled, this, &WorldScaleDialog::on_feet_radioButton_toggled);
    adjustForUnits();
    ui->currentScaleValue_label->setText(currentScaleText());
    for (QAbstractButton* b : ui->buttonBox->buttons()) {
        if (auto* p = qobject_cast<QPushButton*>(b))
            p->setDefault(ui->buttonBox->buttonRole(b) == QDialogButtonBox::RejectRole);
    }
}

WorldScaleDialog::~WorldScaleDialog()
{
    delete ui;
}

bool WorldScaleDialog::inFeet() const
{
    return !ui->meters_radioButton->isChecked();
}

QString WorldScaleDialog::currentScaleText() const
{
    const WorldScale& w = model->m_worldScale;
    if (w.m_xPPM == 0 && w.m_yPPM == 0)
        return tr("<none defined yet>");
    const double k = inFeet() ? kMetersPerFoot : 1.0;
    const QString x = QString::number(w.m_xPPM * k, 'f', 2);
    if (w.m_yPPM == w.m_xPPM)
        return x;
    return QStringLiteral("%1, %2").arg(x, QString::number(w.m_yPPM * k, 'f', 2));
}

void WorldScaleDialog::adjustForUnits()
{
    ui->currentScaleValue_label->setText(currentScaleText());
    const bool feet = inFeet();
    ui->measuredType_comboBox->clear();
    if (feet) {
        ui->measuredType_comboBox->addItem(tr("feet"), 0);
        ui->measuredType_comboBox->addItem(tr("feet (x only)"), 1);
        ui->measuredType_comboBox->addItem(tr("feet (y only)"), 2);
    } else {
        ui->measuredType_comboBox->addItem(tr("meters"), 0);
        ui->measuredType_comboBox->addItem(tr("meters (x only)"), 1);
        ui->measuredType_comboBox->addItem(tr("meters (y only)"), 2);
    }
    ui->currentScaleDescription_label->setText(feet ? tr("Current pixels per foot:") : tr("Current pixels per meter:"));
    QSettings().setValue(QStringLiteral("worldunits"), feet ? 2 : 1);
    const WorldScale& w = model->m_worldScale;
    if (w.m_xPPM != 0 && w.m_xPPM == w.m_yPPM) {
        double length = measured / w.m_xPPM;
        if (feet)
            length *= kFeetPerMeter;
        ui->measuredValue_lineEdit->setPlaceholderText(QString::number(length, 'f', 2));
    }
}

void WorldScaleDialog::on_meters_radioButton_toggled(bool)
{
    adjustForUnits();
}

void WorldScaleDialog::on_feet_radioButton_toggled(bool)
{
    adjustForUnits();
}

void WorldScaleDialog::accept()
{
    bool ok = false;
    const QString text = ui->measuredValue_lineEdit->text();
    const float value = QLocale().toFloat(text, &ok);
    if (!ok || !(value > 0)) {
        Prompts::warning(this, tr("Illegal Value"), tr("The value \"%1\" is not valid").arg(text));
        return;
    }
    WorldScale& w = model->m_worldScale;
    if (w.m_xPPM != 0 || w.m_yPPM != 0) {
        if (Prompts::warning(this, tr("Replace Scale"), tr("Are you sure you want to change the scale for this map?"),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    const double meters = inFeet() ? value * kMetersPerFoot : value;
    const double scale = measured / meters;
    const int choice = ui->measuredType_comboBox->currentData().toInt();
    if (choice == 0 || choice == 1)
        w.m_xPPM = scale;
    if (choice == 0 || choice == 2)
        w.m_yPPM = scale;
    if (choice == 1 && w.m_yPPM == 0) {
        Prompts::warning(this, tr("No Y Value"),
                         tr("Note: You cannot specify a scale for X but none for Y. Temporarily applying X value to "
                            "Y as well. If Y is truly a different scale, make a second measurement and select the "
                            "\"(y only)\" option"));
        w.m_yPPM = w.m_xPPM;
    } else if (choice == 2 && w.m_xPPM == 0) {
        Prompts::warning(this, tr("No X Value"),
                         tr("Note: You cannot specify a scale for Y but none for X. Temporarily applying Y value to "
                            "X as well. If X is truly a different scale, make a second measurement and select the "
                            "\"(x only)\" option"));
        w.m_xPPM = w.m_yPPM;
    }
    // Announced once every value is in place, so that the autosave holds the copy too.
    emit sigMapChanged();
    QDialog::accept();
}
