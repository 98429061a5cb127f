#include "mbgatewaydialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QVBoxLayout>

#include "mbgateway.h"
#include "prompts.h"
#include "rvmodel.h"

namespace {

const QString kDhcpAddress = QStringLiteral("0.0.0.0");

}  // namespace

MBGatewayDialog::MBGatewayDialog(RVModel* model, MBGateway* gateway, bool isNew, QWidget* parent)
    : QDialog(parent), ui(new Form), m_model(model), m_gateway(model, gateway), m_isNew(isNew)
{
    buildForm();
    if (!m_isNew && gateway) {
        ui->name_lineEdit->setText(gateway->m_mapName);
        ui->type_label->setText(gateway->m_mbgwType);
        ui->macAddress_lineEdit->setText(gateway->getMACAddressStr());
        ui->description_textEdit->setPlainText(gateway->m_description);
        // An empty stored address is a static one still to be entered.
        if (gateway->m_ipAddress != kDhcpAddress) {
            ui->staticIP_radioButton->setChecked(true);
            ui->ipAddress_lineEdit->setText(gateway->m_ipAddress);
        } else {
            ui->dhcp_radioButton->setChecked(true);
            ui->ipAddress_lineEdit->setText(kDhcpAddress);
        }
        m_openName = getName();
        m_openMac = getMACAddressStr();
        m_openAddress = gateway->m_ipAddress;
        m_openDescription = getDescription();
    }
    updateIPaddressLineEditEnabled();
    setWindowTitle(m_isNew ? tr("New Power Gateway") : tr("Edit Power Gateway"));
}

MBGatewayDialog::~MBGatewayDialog()
{
    delete ui;
}

void MBGatewayDialog::buildForm()
{
    setObjectName(QStringLiteral("MBGatewayDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);
    auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };

    ui->name_label = label("name_label", tr("Name:"));
    ui->name_lineEdit = new QLineEdit(QStringLiteral("Power Gateway"), this);
    ui->name_lineEdit->setObjectName(QStringLiteral("name_lineEdit"));
    ui->name_lineEdit->setMaxLength(s_maxNameLength);
    grid->addWidget(ui->name_label, 0, 0);
    grid->addWidget(ui->name_lineEdit, 0, 1, 1, 2);

    ui->type_label_ = label("type_label_", tr("Type:"));
    QString model;
    MBGateway::getSupportedTypeName(model);
    ui->type_label = label("type_label", model);
    grid->addWidget(ui->type_label_, 1, 0);
    grid->addWidget(ui->type_label, 1, 1, 1, 2);

    ui->macAddress_label = label("macAddress_label", tr("MAC Address:"));
    ui->macAddress_lineEdit = new QLineEdit(this);
    ui->macAddress_lineEdit->setObjectName(QStringLiteral("macAddress_lineEdit"));
    ui->macAddress_lineEdit->setPlaceholderText(QStringLiteral("NN:NN:NN:NN:NN:NN"));
    grid->addWidget(ui->macAddress_label, 2, 0);
    grid->addWidget(ui->macAddress_lineEdit, 2, 1, 1, 2);

    ui->ipAddress_label = label("ipAddress_label", tr("Network Address:"));
    ui->dhcp_radioButton = new QRadioButton(tr("DHCP"), this);
    ui->dhcp_radioButton->setObjectName(QStringLiteral("dhcp_radioButton"));
    ui->dhcp_radioButton->setChecked(true);
    ui->staticIP_radioButton = new QRadioButton(tr("Static IP:"), this);
    ui->staticIP_radioButton->setObjectName(QStringLiteral("staticIP_radioButton"));
    ui->ipAddress_lineEdit = new QLineEdit(this);
    ui->ipAddress_lineEdit->setObjectName(QStringLiteral("ipAddress_lineEdit"));
    grid->addWidget(ui->ipAddress_label, 3, 0);
    grid->addWidget(ui->dhcp_radioButton, 3, 1, 1, 2);
    grid->addWidget(ui->staticIP_radioButton, 4, 1);
    grid->addWidget(ui->ipAddress_lineEdit, 4, 2);

    ui->description_label = label("description_label", tr("Description:"));
    ui->description_textEdit = new QTextEdit(this);
    ui->description_textEdit->setObjectName(QStringLiteral("description_textEdit"));
    ui->description_textEdit->setAcceptRichText(false);
    ui->description_textEdit->setTabChangesFocus(true);
    ui->description_textEdit->setFixedHeight(70);
    grid->addWidget(ui->description_label, 5, 0, Qt::AlignTop);
    grid->addWidget(ui->description_textEdit, 5, 1, 1, 2);
    grid->setColumnStretch(2, 1);

    ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    top->addWidget(ui->buttonBox);
    resize(400, 280);

    // OK closes the dialog only through on_buttonBox_accepted.
    QMetaObject::connectSlotsByName(this);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool MBGatewayDialog::parseMACAddress(const QString& text, quint64& mac)
{
    static const QRegularExpression form(QStringLiteral("^([a-f0-9A-F]{2}[\\.:-]{0,1}){5}[a-f0-9A-F]{2}$"));
    static const QRegularExpression separators(QStringLiteral("[\\.:-]"));
    if (!form.match(text).hasMatch())
        return false;
    QString digits = text;
    digits.remove(separators);
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, 16);
    if (!ok)
        return false;
    mac = value;
    return true;
}

QString MBGatewayDialog::getName() const { return ui->name_lineEdit->text(); }
QString MBGatewayDialog::getMBGWType() const { return ui->type_label->text(); }
QString MBGatewayDialog::getMACAddressStr() const { return ui->macAddress_lineEdit->text(); }
QString MBGatewayDialog::getIPAddressStr() const { return ui->ipAddress_lineEdit->text(); }
QString MBGatewayDialog::getDescription() const { return ui->description_textEdit->toPlainText(); }

void MBGatewayDialog::on_dhcp_radioButton_toggled(bool) { updateIPaddressLineEditEnabled(); }
void MBGatewayDialog::on_staticIP_radioButton_toggled(bool) { updateIPaddressLineEditEnabled(); }

void MBGatewayDialog::updateIPaddressLineEditEnabled()
{
    ui->ipAddress_lineEdit->setEnabled(ui->staticIP_radioButton->isChecked());
}

bool MBGatewayDialog::isOther(const MBGateway* found) const
{
    return found && (m_isNew || found != m_gateway.get());
}

void MBGatewayDialog::on_buttonBox_accepted()
{
    // Each box below returns: nothing runs events between this look-up and the writes.
    MBGateway* gateway = m_gateway.get();
    if (!gateway) {
        tellHeldRecordGone(this, heldRecordGoneText(tr("power gateway")));
        reject();
        return;
    }
    quint64 mac = 0;
    if (!parseMACAddress(getMACAddressStr(), mac)) {
        Prompts::warning(this, tr("Invalid MAC Address"),
                         tr("Please enter a valid MAC address, which must take this form:\n\nNN:NN:NN:NN:NN:NN"));
        return;
    }

    QString address = kDhcpAddress;
    if (ui->staticIP_radioButton->isChecked()) {
        address = getIPAddressStr();
        if (isOther(m_model->getMBGatewayByIP(address))) {
            Prompts::warning(this, tr("Duplicate IP Address"),
                             tr("The IP address \"%1\" has already been used. Static IP addresses must be unique.")
                                 .arg(address));
            return;
        }
    }

    static const QRegularExpression ipForm(QStringLiteral(
        "^(([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])\\.){3}([0-9]|[1-9][0-9]|1[0-9]{2}|2[0-4][0-9]|25[0-5])$"));
    if (!ipForm.match(address).hasMatch()) {
        Prompts::warning(this, tr("Invalid IP Address"), tr("Please enter a valid IP address (in the form 'N.N.N.N')"));
        return;
    }

    if (isOther(m_model->getMBGatewayByMACAddress(mac))) {
        Prompts::warning(this, tr("Duplicate MAC Address"),
                         tr("A Power Gateway with this MAC address (%1) already exists. Every device must have a "
                            "unique MAC address.")
                             .arg(mac, 12, 16, QLatin1Char('0')));
        return;
    }

    const QString description = getDescription();
    if (description.size() > s_maxDescLength) {
        Prompts::warning(this, tr("Description Too Long"),
                         tr("This description has %1 characters; the maximum is 256 letters.").arg(description.size()));
        return;
    }

    // A new gateway takes the whole form; an edited one what the user changed.
    if (m_isNew || getMACAddressStr() != m_openMac)
        gateway->m_macAddress = mac;
    if (m_isNew || getName() != m_openName)
        gateway->m_mapName = getName();
    if (m_isNew)
        gateway->m_mbgwType = getMBGWType();
    if (m_isNew || address != m_openAddress)
        gateway->m_ipAddress = address;
    if (m_isNew || description != m_openDescription)
        gateway->m_description = description;
    accept();
}
