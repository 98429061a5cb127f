/*
 * Builds a small modal form in code, with no designer file, and offers a list of characterization
 * names from which one is picked by position. The caller sets prodCode first, then hands over the
 * choices, because the preselected row is worked out from prodCode at the moment the list is
 * filled. After the dialog ends, the caller reads the row number and the check box, which stay
 * readable until destruction. The destructor writes the name last shown to the application
 * settings.
 */
#include "choosefixturecharacterizationdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QVBoxLayout>

#include "fixturecharacterization.h"

ChooseFixtureCharacterizationDialog::ChooseFixtureCharacterizationDialog(QWidget* parent)
    : QDialog(parent), ui(new Form)
{
    setObjectName(QStringLiteral("ChooseFixtureCharacterizationDialog"));
    resize(624, 600);
    setWindowTitle(tr("Choose Characterization"));
    auto* layout = new QVBoxLayout(this);
    // Each call also appends its label to the layout, so the order of the calls below is the order
    // on screen. Parenting to the dialog leaves the freeing to Qt.
    const auto label = [this, layout](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        layout->addWidget(l);
        return l;
    };
    ui->fixtureDetails_label = label("fixtureDetails_label", tr("Name & Serial Number"));
    ui->fixtureDetails_label->setWordWrap(false);
    ui->label_3 = label("label_3", tr("This KXA is connected to a KXA-FA or a KXA-CA. It requires a Fixture "
                                      "Characterization file to properly calibrate itself for the 0-10v fixtures that "
                                      "are attached to it."));
    ui->label_2 = label("label_2", tr("A Fixture Characterization file describes the dimming behavior of the 0-10v "
                                      "fixtures you have connected to the KXA-FA or KXA-CA. Without a proper "
                                      "characterization file, fixtures are unlikely to exhibit proper dimming behavior "
                                      "or daylight harvesting behavior."));
    ui->label_4 = label("label_4", tr("If you are not sure which file applies to your fixture, or one has not been "
                                      "created yet, you should select Default for now, but for the fixtures to work "
                                      "properly a Characterization file must be created to describe these fixtures."));
    ui->label_5 = label("label_5", tr("You can change this selection later using the Edit Fixtures dialog."));

    auto* row = new QHBoxLayout;
    ui->label = new QLabel(tr("Fixture Characterization:"), this);
    ui->label->setObjectName(QStringLiteral("label"));
    ui->fixtureCharacterization_comboBox = new QComboBox(this);
    ui->fixtureCharacterization_comboBox->setObjectName(QStringLiteral("fixtureCharacterization_comboBox"));
    row->addWidget(ui->label);
    row->addWidget(ui->fixtureCharacterization_comboBox, 1);
    layout->addLayout(row);

    ui->applyToAll_checkBox = new QCheckBox(tr("Apply to all"), this);
    ui->applyToAll_checkBox->setObjectName(QStringLiteral("applyToAll_checkBox"));
    layout->addWidget(ui->applyToAll_checkBox);
    layout->addStretch(1);

    ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(ui->buttonBox);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

ChooseFixtureCharacterizationDialog::~ChooseFixtureCharacterizationDialog()
{
    // The combo box is a child widget, freed by the base destructor after this body, so its text
    // can still be read here. The write happens however the dialog was closed, and stores an empty
    // text if the list is empty.
    QSettings().setValue(QStringLiteral("fixtureCharacterization"),
                         ui->fixtureCharacterization_comboBox->currentText());
    // Frees only the struct of pointers; the widgets it points to belong to the dialog.
    delete ui;
}

void ChooseFixtureCharacterizationDialog::setFixtureNameAndSerialNumber(const QString& text)
{
    ui->fixtureDetails_label->setText(text);
}

QString ChooseFixtureCharacterizationDialog::defaultNameFor(quint32 code)
{
    // Both ends of the range count: 0x9600000A and 0x96000020 give the "+" name, while 0x96000021
    // and the initial prodCode of 0 give the plain one.
    return code >= 0x9600000A && code <= 0x96000020 ? QStringLiteral("Default KXA-V-00-H-10 +")
                                                    : QStringLiteral("Default KXA-V");
}

void ChooseFixtureCharacterizationDialog::setFixtureCharacterizationChoices(
    const QList<FixtureCharacterization*>& choices)
{
    QComboBox* box = ui->fixtureCharacterization_comboBox;
    box->clear();
    // A null entry still gets a row, with an empty name, so that row numbers keep matching
    // positions in the caller's list.
    for (const FixtureCharacterization* fc : choices)
        box->addItem(fc ? fc->m_name : QString());
    // The name must match in full and in case. Without a match the box stays on row 0, which Qt
    // selects when the first item enters an empty box.
    const int found = box->findText(defaultNameFor(prodCode), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        box->setCurrentIndex(found);
}

int ChooseFixtureCharacterizationDialog::getFixtureCharacterizationChoice() const
{
    return ui->fixtureCharacterization_comboBox->currentIndex();
}

bool ChooseFixtureCharacterizationDialog::getApplyToAll() const
{
    return ui->applyToAll_checkBox->isChecked();
}
