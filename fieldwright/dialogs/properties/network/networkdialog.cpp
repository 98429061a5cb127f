#include "networkdialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "dialogpatterns.h"
#include "gateway.h"
#include "rvmodel.h"
#include "rvnetwork.h"

namespace {

const QString kNone = QStringLiteral("None");

}  // namespace

NetworkDialog::NetworkDialog(const QString& nwid, RVModel* model, QWidget* parent)
    : QDialog(parent), ui(new Form), m_nwid(nwid), m_model(model)
{
    buildForm();
    ui->networkName_label->setText(m_nwid);
    RVNetwork* network = m_model->getRVNetworkByNwid(m_nwid);
    if (network && m_model->getGatewaybyUUID(network->m_gatewayUuid)) {
        showGateway();
    } else {
        showNoGateway();
        ui->delete_pushButton->hide();
    }
    // The change handler cuts a stored text that is too long, as typing would.
    if (network)
        ui->networkDesc_plainTextEdit->setPlainText(network->m_description);
}

NetworkDialog::~NetworkDialog()
{
    delete ui;
}

void NetworkDialog::buildForm()
{
    setObjectName(QStringLiteral("NetworkDialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(tr("Edit Network Configuration"));
    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top->addLayout(grid);

    QFont small = font();
    small.setPointSizeF(std::max(1.0, small.pointSizeF() - 2));
    auto caption = [this](const QString& text, bool smaller, const QFont& f) {
        auto* l = new QLabel(text, this);
        if (smaller)
            l->setFont(f);
        return l;
    };
    auto value = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };

    ui->networkName_label = value("networkName_label");
    QFont bold = ui->networkName_label->font();
    bold.setBold(true);
    ui->networkName_label->setFont(bold);
    grid->addWidget(caption(tr("Network:"), false, small), 0, 0);
    grid->addWidget(ui->networkName_label, 0, 1, 1, 2);

    ui->gatewayName_label = value("gatewayName_label");
    ui->delete_pushButton = new QPushButton(tr("Delete"), this);
    ui->delete_pushButton->setObjectName(QStringLiteral("delete_pushButton"));
    ui->delete_pushButton->setAutoDefault(false);
    grid->addWidget(caption(tr("Gateway:"), false, small), 1, 0);
    grid->addWidget(ui->gatewayName_label, 1, 1);
    grid->addWidget(ui->delete_pushButton, 1, 2);

    ui->gatewaySN_label = value("gatewaySN_label");
    ui->gatewaySN_label->setFont(small);
    grid->addWidget(caption(tr("SN:"), true, small), 2, 0, Qt::AlignRight);
    grid->addWidget(ui->gatewaySN_label, 2, 1, 1, 2);

    ui->gatewayFW_label = value("gatewayFW_label");
    ui->gatewayFW_label->setFont(small);
    grid->addWidget(caption(tr("FW:"), true, small), 3, 0, Qt::AlignRight);
    grid->addWidget(ui->gatewayFW_label, 3, 1, 1, 2);

    ui->networkDesc_plainTextEdit = new QPlainTextEdit(this);
    ui->networkDesc_plainTextEdit->setObjectName(QStringLiteral("networkDesc_plainTextEdit"));
    ui->networkDesc_plainTextEdit->setTabChangesFocus(true);
    ui->networkDesc_plainTextEdit->setFixedHeight(80);
    grid->addWidget(caption(tr("Description:"), false, small), 4, 0, Qt::AlignTop);
    grid->addWidget(ui->networkDesc_plainTextEdit, 4, 1, 1, 2);
    grid->setColumnStretch(1, 1);

    ui->buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ui->buttonBox->setObjectName(QStringLiteral("buttonBox"));
    top->addWidget(ui->buttonBox);
    resize(380, 240);

    // The form's own handlers first, then the dialog's result.
    QMetaObject::connectSlotsByName(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString NetworkDialog::firmwareText(quint64 version)
{
    if (version == 0)
        return QStringLiteral("Unknown");
    return QStringLiteral("%1.%2.%3").arg((version >> 16) & 0xFF).arg((version >> 8) & 0xFF).arg(version & 0xFF);
}

void NetworkDialog::showGateway()
{
    RVNetwork* network = m_model->getRVNetworkByNwid(m_nwid);
    Gateway* gateway = network ? m_model->getGatewaybyUUID(network->m_gatewayUuid) : nullptr;
    if (!gateway) {
        showNoGateway();
        return;
    }
    ui->gatewayName_label->setText(gateway->getName());
    ui->gatewaySN_label->setText(QStringLiteral("%1").arg(gateway->getSN(), 8, 16, QLatin1Char('0')));
    ui->gatewayFW_label->setText(firmwareText(gateway->m_fwVersion));
}

void NetworkDialog::showNoGateway()
{
    ui->gatewayName_label->setText(kNone);
    ui->gatewaySN_label->setText(kNone);
    ui->gatewayFW_label->setText(kNone);
}

void NetworkDialog::on_delete_pushButton_clicked()
{
    m_deletePending = !m_deletePending;
    if (m_deletePending) {
        showNoGateway();
        ui->delete_pushButton->setText(tr("Undelete"));
    } else {
        showGateway();
        ui->delete_pushButton->setText(tr("Delete"));
    }
}

void NetworkDialog::on_networkDesc_plainTextEdit_textChanged()
{
    limitPlainText(ui->networkDesc_plainTextEdit, s_maxDescLength);
}

void NetworkDialog::on_buttonBox_accepted()
{
    RVNetwork* network = m_model->getRVNetworkByNwid(m_nwid);
    if (!network)
        return;
    network->m_description = ui->networkDesc_plainTextEdit->toPlainText();
    if (!m_deletePending || network->m_gatewayUuid.isNull())
        return;
    const QUuid gateway = network->m_gatewayUuid;
    m_model->deleteGateway(gateway);
    // The map clears only the link of the network the gateway names as its
    // own; one that still points at the deleted gateway loses it too. The
    // deletion's listeners may have removed an empty network: look it up again.
    network = m_model->getRVNetworkByNwid(m_nwid);
    if (network && network->m_gatewayUuid == gateway && !m_model->getGatewaybyUUID(gateway))
        network->m_gatewayUuid = QUuid();
}
