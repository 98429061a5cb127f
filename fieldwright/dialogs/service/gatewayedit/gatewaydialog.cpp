#include "gatewaydialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "gateway.h"
#include "kxdebug.h"
#include "rvmodel.h"
#include "rvnetwork.h"

GatewayDialog::GatewayDialog(QString nwid, RVModel* model, QWidget* parent)
    : QDialog(parent), m_nwid(std::move(nwid)), m_model(model)
{
    buildForm();
    populateNetworkCombo(m_nwid);
    Gateway* gateway = dialogGateway();
    if (!gateway)
        return;
    m_name->setText(gateway->getName());
    m_sn->setText(QStringLiteral("%1").arg(quint32(gateway->getSN()), 8, 16, QLatin1Char('0')));
    const quint64 fw = gateway->m_fwVersion;
    m_fw->setText(fw == 0 ? tr("Unknown")
                          : QStringLiteral("%1.%2.%3").arg((fw >> 16) & 0xFF).arg((fw >> 8) & 0xFF).arg(fw & 0xFF));
}

void GatewayDialog::buildForm()
{
    setObjectName(QStringLiteral("GatewayDialog"));
    setWindowTitle(tr("Edit Gateway"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("gatewayName_lineEdit"));
    m_name->setMaxLength(32);
    m_network = new QComboBox(this);
    m_network->setObjectName(QStringLiteral("gatewayNetwork_comboBox"));
    m_sn = new QLabel(this);
    m_sn->setObjectName(QStringLiteral("gatewaySN_label"));
    m_fw = new QLabel(this);
    m_fw->setObjectName(QStringLiteral("gatewayFW_label"));
    form->addRow(tr("Gateway Name:"), m_name);
    form->addRow(tr("Network:"), m_network);
    form->addRow(tr("SN:"), m_sn);
    form->addRow(tr("FW:"), m_fw);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    QMetaObject::connectSlotsByName(this);
}

Gateway* GatewayDialog::dialogGateway() const
{
    if (!m_model)
        return nullptr;
    RVNetwork* network = m_model->getRVNetworkByNwid(m_nwid);
    return network ? m_model->getGatewaybyUUID(network->m_gatewayUuid) : nullptr;
}

void GatewayDialog::populateNetworkCombo(QString& nwid)
{
    QStringList ids;
    if (m_model) {
        for (const RVNetwork* network : std::as_const(m_model->m_networks)) {
            const QString id =
                RVNetwork::nwidFromGroupAndFreq(network->m_groupNumber, network->m_freqIndex, network->m_encrypted);
            if (ids.contains(id))
                continue;
            const bool hasGateway = !network->m_gatewayUuid.isNull() && m_model->getGatewaybyUUID(network->m_gatewayUuid);
            if (!hasGateway || id == nwid)
                ids << id;
        }
    }
    // By character codes, as the identifiers are compared everywhere else.
    std::sort(ids.begin(), ids.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    m_network->clear();
    m_network->addItems(ids);
    m_network->setCurrentIndex(int(ids.indexOf(nwid)));
}

void GatewayDialog::on_buttonBox_accepted()
{
    Gateway* gateway = dialogGateway();
    RVNetwork* oldNetwork = m_model ? m_model->getRVNetworkByNwid(m_nwid) : nullptr;
    const QString chosen = m_network->currentText();
    RVNetwork* newNetwork = m_model && !chosen.isEmpty() ? m_model->getRVNetworkByNwid(chosen) : nullptr;

    bool changed = false;
    // Moved only onto a network the map holds, so that the gateway never points at nothing.
    if (gateway && newNetwork && chosen != m_nwid) {
        const QUuid uuid = oldNetwork->m_gatewayUuid;
        gateway->m_networkId = chosen;
        oldNetwork->m_gatewayUuid = QUuid();
        newNetwork->m_gatewayUuid = uuid;
        KXDebug(200, Q_FUNC_INFO) << "Changed gateway network from" << m_nwid << "to" << chosen;
        changed = true;
    }
    if (gateway && m_name->text() != gateway->getName()) {
        KXDebug(200, Q_FUNC_INFO) << "Changed gateway name from" << gateway->getName() << "to" << m_name->text();
        gateway->setName(m_name->text());
        changed = true;
    }
    if (changed)
        emit sigMapChanged();
    accept();
}
