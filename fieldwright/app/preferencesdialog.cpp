#include "preferencesdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "kxdebug.h"
#include "prompts.h"
#include "supportpassword.h"

namespace {

QCheckBox* box(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

struct Switch
{
    QCheckBox* PreferencesDialog::*box;
    const char* key;
    bool fallback;
};

const Switch kSwitches[] = {
    {&PreferencesDialog::checkForUpdates_checkBox, "checkForUpdates", true},
    {&PreferencesDialog::openLastMapfile_checkBox, "openLastMap", true},
    {&PreferencesDialog::advancedGatewayAddressing_checkBox, "advancedGatewayAddressing", false},
    {&PreferencesDialog::sensorTestingMode_checkBox, "sensorTestingModeAllowed", false},
    {&PreferencesDialog::allowWirelessResets_checkBox, "allowWirelessResets", false},
    {&PreferencesDialog::enableSupportMode_checkBox, "supportModeEnabled", false},
};

}  // namespace

PreferencesDialog::PreferencesDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(tr("Preferences Dialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    checkForUpdates_checkBox = box(this, "checkForUpdates_checkBox", tr("Check for Fieldwright updates automatically"));
    openLastMapfile_checkBox = box(this, "openLastMapfile_checkBox", tr("Open last map file automatically on launch"));
    advancedGatewayAddressing_checkBox =
        box(this, "advancedGatewayAddressing_checkBox", tr("Enable advanced Gateway addressing"));
    sensorTestingMode_checkBox = box(this, "sensorTestingMode_checkBox", tr("Enable advanced KXA sensor-testing mode"));
    allowWirelessResets_checkBox =
        box(this, "allowWirelessResets_checkBox", tr("Allow wireless resets during network moves"));
    enableSupportMode_checkBox = box(this, "enableSupportMode_checkBox", tr("Enable support mode"));
    for (QCheckBox* b : {checkForUpdates_checkBox, openLastMapfile_checkBox, advancedGatewayAddressing_checkBox,
                         sensorTestingMode_checkBox, allowWirelessResets_checkBox, enableSupportMode_checkBox})
        layout->addWidget(b);

    auto* logRow = new QHBoxLayout();
    logLevel_label = new QLabel(tr("Log Level:"), this);
    logLevel_label->setObjectName(QStringLiteral("logLevel_label"));
    logLevel_lineEdit = new QLineEdit(this);
    logLevel_lineEdit->setObjectName(QStringLiteral("logLevel_lineEdit"));
    logLevel_lineEdit->setMaxLength(4);
    logLevel_lineEdit->setMaximumWidth(50);
    logLevel_lineEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    defaultLogLevel_label = new QLabel(tr("(Default: 700)"), this);
    defaultLogLevel_label->setObjectName(QStringLiteral("defaultLogLevel_label"));
    QFont small = font();
    small.setPointSize(qMax(1, small.pointSize() - 2));
    defaultLogLevel_label->setFont(small);
    logRow->addWidget(logLevel_label);
    logRow->addWidget(logLevel_lineEdit);
    logRow->addWidget(defaultLogLevel_label);
    logRow->addStretch();
    layout->addLayout(logRow);

    auto* languageRow = new QHBoxLayout();
    language_label = new QLabel(tr("Language:"), this);
    language_label->setObjectName(QStringLiteral("language_label"));
    language_comboBox = new QComboBox(this);
    language_comboBox->setObjectName(QStringLiteral("language_comboBox"));
    language_comboBox->addItems({tr("English"), tr("French"), tr("German"), tr("Spanish")});
    m_languageSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    languageRow->addWidget(language_label);
    languageRow->addWidget(language_comboBox);
    languageRow->addItem(m_languageSpacer);
    layout->addLayout(languageRow);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttonBox);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setTabOrder(checkForUpdates_checkBox, openLastMapfile_checkBox);
    setTabOrder(openLastMapfile_checkBox, advancedGatewayAddressing_checkBox);
    setTabOrder(advancedGatewayAddressing_checkBox, sensorTestingMode_checkBox);
    setTabOrder(sensorTestingMode_checkBox, allowWirelessResets_checkBox);
    setTabOrder(allowWirelessResets_checkBox, enableSupportMode_checkBox);
    setTabOrder(enableSupportMode_checkBox, logLevel_lineEdit);
    setTabOrder(logLevel_lineEdit, language_comboBox);

    QSettings s;
    for (const Switch& sw : kSwitches) {
        QCheckBox* b = this->*sw.box;
        const QSignalBlocker block(b);
        b->setChecked(s.value(QLatin1String(sw.key), sw.fallback).toBool());
    }
    logLevel_lineEdit->setText(QString::number(s.value(QStringLiteral("logLevel"), 700).toInt()));

    // The language row is built but neither shown nor used.
    language_label->setVisible(false);
    language_comboBox->setVisible(false);
    m_languageSpacer->changeSize(1, 1);

    QMetaObject::connectSlotsByName(this);
}

void PreferencesDialog::on_buttonBox_accepted()
{
    accepted();
    accept();
}

void PreferencesDialog::accepted()
{
    QSettings s;
    for (const Switch& sw : kSwitches)
        s.setValue(QLatin1String(sw.key), (this->*sw.box)->isChecked());
    bool ok = false;
    const int level = logLevel_lineEdit->text().toInt(&ok, 10);
    if (ok && level >= 1 && level <= 9999 && level != g_kxlibDebugLevel) {
        s.setValue(QStringLiteral("logLevel"), level);
        g_kxlibDebugLevel = level;
        KXDebug(1, "void PreferencesDialog::accepted()") << "Log level set to" << level;
    }
}

void PreferencesDialog::on_advancedGatewayAddressing_checkBox_clicked(bool checked)
{
    if (!checked)
        return;
    PromptRequest r;
    r.icon = QMessageBox::Warning;
    r.title = tr("Advanced Feature");
    r.text = tr("Setting static IP addresses for Gateways is an advanced feature that should only be enabled if you "
                "have discussed your reasons and intent with Vantora Software and are aware of the possible "
                "consequences of misconfiguring a Gateway.\n\nAre you sure you want to enable this feature?");
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    r.defaultButton = QMessageBox::Yes;
    if (Prompts::instance().ask(this, r) == QMessageBox::No) {
        const QSignalBlocker block(advancedGatewayAddressing_checkBox);
        advancedGatewayAddressing_checkBox->setChecked(false);
    }
}

void PreferencesDialog::on_enableSupportMode_checkBox_clicked(bool checked)
{
    const QString expected = SupportPassword::expected();
    if (checked) {
        QString entry;
        if (m_failedPasswords < 3) {
            TextRequest r;
            r.title = tr("Advanced Feature");
            r.label = tr("Enter the password to enable this mode:");
            r.password = true;
            entry = Prompts::instance().askText(this, r);
        }
        if (SupportPassword::matches(expected, entry)) {
            m_failedPasswords = 0;
        } else {
            QSettings().setValue(QStringLiteral("supportModeEnabled"), false);
            ++m_failedPasswords;
            const QSignalBlocker block(enableSupportMode_checkBox);
            enableSupportMode_checkBox->setChecked(false);
        }
    }
    if (QLayout* l = layout())
        l->invalidate();
}
