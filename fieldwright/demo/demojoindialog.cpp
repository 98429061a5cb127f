#include "demojoindialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSettings>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
const QString kGroupKey = QStringLiteral("networkGroupIndex");
const QString kFreqKey = QStringLiteral("networkFreqIndex");

// A position no list item has reads as unreadable, so the list never shows blank.
int storedPosition(const QString& key, int count)
{
    bool ok = false;
    const int position = QSettings().value(key).toInt(&ok);
    return ok && position >= 0 && position < count ? position : 0;
}
}  // namespace

class Ui_DemoJoinDialog
{
public:
    QVBoxLayout* verticalLayout = nullptr;
    QRadioButton* m_factoryDefaultRadioButton = nullptr;
    QRadioButton* m_specificNetworkRadioButton = nullptr;
    QComboBox* m_networkGroupComboBox = nullptr;
    QComboBox* m_networkFreqComboBox = nullptr;
    QFrame* line = nullptr;
    QCheckBox* m_tabletopCheckBox = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QButtonGroup* m_buttonGroup = nullptr;

    void setupUi(QDialog* dialog)
    {
        dialog->setObjectName(QStringLiteral("DemoJoinDialog"));
        verticalLayout = new QVBoxLayout(dialog);
        verticalLayout->setSpacing(12);
        m_factoryDefaultRadioButton = new QRadioButton(dialog);
        m_factoryDefaultRadioButton->setObjectName(QStringLiteral("m_factoryDefaultRadioButton"));
        m_factoryDefaultRadioButton->setChecked(true);
        verticalLayout->addWidget(m_factoryDefaultRadioButton);
        m_specificNetworkRadioButton = new QRadioButton(dialog);
        m_specificNetworkRadioButton->setObjectName(QStringLiteral("m_specificNetworkRadioButton"));
        verticalLayout->addWidget(m_specificNetworkRadioButton);
        m_buttonGroup = new QButtonGroup(dialog);
        m_buttonGroup->setObjectName(QStringLiteral("m_buttonGroup"));
        m_buttonGroup->setExclusive(true);
        m_buttonGroup->addButton(m_factoryDefaultRadioButton);
        m_buttonGroup->addButton(m_specificNetworkRadioButton);

        auto* row = new QHBoxLayout();
        row->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
        m_networkGroupComboBox = new QComboBox(dialog);
        m_networkGroupComboBox->setObjectName(QStringLiteral("m_networkGroupComboBox"));
        m_networkGroupComboBox->setMinimumWidth(100);
        m_networkGroupComboBox->setEnabled(false);
        row->addWidget(m_networkGroupComboBox);
        m_networkFreqComboBox = new QComboBox(dialog);
        m_networkFreqComboBox->setObjectName(QStringLiteral("m_networkFreqComboBox"));
        m_networkFreqComboBox->setMinimumWidth(100);
        m_networkFreqComboBox->setEnabled(false);
        row->addWidget(m_networkFreqComboBox);
        row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayout->addLayout(row);

        line = new QFrame(dialog);
        line->setObjectName(QStringLiteral("line"));
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        verticalLayout->addWidget(line);
        m_tabletopCheckBox = new QCheckBox(dialog);
        m_tabletopCheckBox->setObjectName(QStringLiteral("m_tabletopCheckBox"));
        verticalLayout->addWidget(m_tabletopCheckBox);
        verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName(QStringLiteral("buttonBox"));
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        verticalLayout->addWidget(buttonBox);

        retranslateUi(dialog);
        QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        QMetaObject::connectSlotsByName(dialog);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate("DemoJoinDialog", "Join Network"));
        m_factoryDefaultRadioButton->setText(
            QCoreApplication::translate("DemoJoinDialog", "Join Factory Default Network"));
        m_specificNetworkRadioButton->setText(QCoreApplication::translate("DemoJoinDialog", "Join Specific Network"));
        m_tabletopCheckBox->setText(QCoreApplication::translate("DemoJoinDialog", "Enable Tabletop Demo Mode"));
    }
};

DemoJoinDialog::DemoJoinDialog(QWidget* parent) : QDialog(parent), ui(new Ui_DemoJoinDialog)
{
    ui->setupUi(this);
    ui->m_networkGroupComboBox->clear();
    for (int group = 1; group <= 8; ++group)
        ui->m_networkGroupComboBox->addItem(QString(QChar(u'A' + group - 1)), group);
    ui->m_networkFreqComboBox->clear();
    for (int index = 1; index <= 16; ++index)
        ui->m_networkFreqComboBox->addItem(tr("%1").arg(index, 2, 10, QLatin1Char('0')), index);
    ui->m_networkGroupComboBox->setCurrentIndex(storedPosition(kGroupKey, ui->m_networkGroupComboBox->count()));
    ui->m_networkFreqComboBox->setCurrentIndex(storedPosition(kFreqKey, ui->m_networkFreqComboBox->count()));
    ui->m_tabletopCheckBox->setChecked(true);
}

DemoJoinDialog::~DemoJoinDialog()
{
    aboutToQuit();
    delete ui;
}

bool DemoJoinDialog::getUseDefaultNetwork() const
{
    return ui->m_factoryDefaultRadioButton->isChecked();
}

bool DemoJoinDialog::getEnableTabletop() const
{
    return ui->m_tabletopCheckBox->isChecked();
}

QString DemoJoinDialog::getNetworkGroup() const
{
    return ui->m_networkGroupComboBox->currentText();
}

QString DemoJoinDialog::getNetworkFreq() const
{
    return ui->m_networkFreqComboBox->currentText();
}

void DemoJoinDialog::aboutToQuit()
{
    QSettings settings;
    settings.setValue(kGroupKey, ui->m_networkGroupComboBox->currentIndex());
    settings.setValue(kFreqKey, ui->m_networkFreqComboBox->currentIndex());
}

void DemoJoinDialog::on_m_factoryDefaultRadioButton_toggled(bool checked)
{
    ui->m_networkGroupComboBox->setEnabled(!checked);
    ui->m_networkFreqComboBox->setEnabled(!checked);
}
