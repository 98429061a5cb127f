#include "awconnectpage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "awglobals.h"
#include "discoveryagent.h"
#include "gateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "prompts.h"
#include "rvmodel.h"

AWConnectPage::AWConnectPage(RVModel* model, QWidget* parent)
    : QWizardPage(parent), m_model(model), m_agent(std::make_unique<DiscoveryAgent>())
{
    setObjectName(QStringLiteral("AWConnectPage"));
    resize(400, 300);
    setTitle(tr("Connect Lighting Gateway"));
    setSubTitle(tr("To assign a Lighting Gateway, connect it to this computer using an Ethernet cable."));
    auto* grid = new QGridLayout(this);
    variable_label = new QLabel(this);
    variable_label->setObjectName(QStringLiteral("variable_label"));
    variable_label->setWordWrap(true);
    grid->addWidget(variable_label, 0, 0, 1, 3);
    variable_label_2 = new QLabel(tr("Select the Gateway you wish to add:"), this);
    variable_label_2->setObjectName(QStringLiteral("variable_label_2"));
    variable_label_2->setWordWrap(true);
    grid->addWidget(variable_label_2, 1, 0, 1, 3);
    gw_comboBox = new QComboBox(this);
    gw_comboBox->setObjectName(QStringLiteral("gw_comboBox"));
    gw_comboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    gw_comboBox->addItem(tr("Waiting to find Gateways..."));
    grid->addWidget(gw_comboBox, 2, 0);
    rescan_pushButton = new QPushButton(tr("Rescan"), this);
    rescan_pushButton->setObjectName(QStringLiteral("rescan_pushButton"));
    rescan_pushButton->setEnabled(false);
    grid->addWidget(rescan_pushButton, 2, 1);
    blink_pushButton = new QPushButton(tr("Blink"), this);
    blink_pushButton->setObjectName(QStringLiteral("blink_pushButton"));
    blink_pushButton->setEnabled(false);
    grid->addWidget(blink_pushButton, 2, 2);
    grid->setRowStretch(3, 1);

    m_pollTimer = KXClock::current()->createTimer(this);
    m_pollTimer->setSingleShot(true);
    m_pollTimer->setInterval(s_pollMs);
    connect(m_pollTimer, &KXClockTimer::timeout, this, &AWConnectPage::slotFindGWs);
    QMetaObject::connectSlotsByName(this);
}

AWConnectPage::~AWConnectPage() = default;

void AWConnectPage::initializePage()
{
    variable_label->setText(
        tr("Please power a Lighting Gateway via USB and connect it to an Ethernet port on this computer."));
    m_found = false;
    QTimer::singleShot(0, this, &AWConnectPage::slotFindGWs);
}

bool AWConnectPage::isComplete() const
{
    return m_found && QWizardPage::isComplete();
}

void AWConnectPage::slotFindGWs()
{
    if (!m_agent->m_gateways.isEmpty()) {
        gw_comboBox->clear();
        for (Gateway* gw : std::as_const(m_agent->m_gateways)) {
            if (gw->m_type != Gateway::TypeEther && gw->m_type != Gateway::TypeTCPEmber)
                continue;
            if (!gw->fromPhysicalDevice()) {
                Prompts::warning(this, tr("Gateway Communication Problem"),
                                 tr("Can't retrieve configuration from Lighting Gateway"));
                continue;
            }
            setPixmap(QWizard::LogoPixmap, QPixmap(assigngateway::pictureFor(gw)));
            const quint64 fw = gw->m_fwVersion;
            gw_comboBox->addItem(QStringLiteral("%1  SN: %2  FW: %3.%4.%5")
                                     .arg(gw->getName(), assigngateway::hex8(gw->getSN()))
                                     .arg((fw >> 16) & 0xFF)
                                     .arg((fw >> 8) & 0xFF)
                                     .arg(fw & 0xFF),
                                 QVariant::fromValue(quint32(gw->getSN())));
            if (Gateway* recorded = m_model->getGatewayBySN(gw->getSN()))
                gw->m_networkId = recorded->getNetworkID();
            m_found = true;
            emit completeChanged();
        }
        rescan_pushButton->setEnabled(true);
        blink_pushButton->setEnabled(true);
        return;
    }
    for (EthernetInterface* i : std::as_const(m_agent->m_interfaces)) {
        KXDebug(100, Q_FUNC_INFO) << "interface" << i->humanReadableName << i->name << i->hardwareAddress
                                  << i->ip.toString() << i->broadcast.toString();
        m_agent->setDiscoveryTarget(i->broadcast);
        m_agent->discoverEtherDevices(true);
    }
    m_agent->rebuildEthernetInterfaceList();
    m_pollTimer->start();
}

void AWConnectPage::on_rescan_pushButton_clicked()
{
    gw_comboBox->clear();
    rescan_pushButton->setEnabled(false);
    m_agent->discoverEtherDevices(true);
    QTimer::singleShot(0, this, &AWConnectPage::slotFindGWs);
}

void AWConnectPage::on_blink_pushButton_clicked()
{
    const quint32 sn = gw_comboBox->currentData().toUInt();
    for (Gateway* gw : std::as_const(m_agent->m_gateways)) {
        if (gw->getSN() == sn) {
            gw->joinNamedNetwork(QStringLiteral("A01"));
            return;
        }
    }
}

bool AWConnectPage::validatePage()
{
    g_aw_Gateway = nullptr;
    const QVariant data = gw_comboBox->currentData();
    const quint32 sn = data.toUInt();
    for (Gateway* gw : std::as_const(m_agent->m_gateways)) {
        if (gw->getSN() == sn) {
            g_aw_Gateway = gw;
            break;
        }
    }
    if (!g_aw_Gateway) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Unable to find Gateway for menu item" << gw_comboBox->currentText()
                                << data.toString();
        return false;
    }
    if (m_model->getGatewayBySN(sn)) {
        const auto answer = Prompts::warning(
            nullptr, tr("Gateway Already Assigned"),
            tr("The attached Lighting Gateway is already assigned in your map:\n\n   Serial Number: %1\n   Network: "
               "%2\n\nAre you sure you want to reassign it?")
                .arg(assigngateway::hex8(sn), g_aw_Gateway->getNetworkID()),
            QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer != QMessageBox::Ok) {
            KXDebug(100, Q_FUNC_INFO) << "Canceled!";
            return false;
        }
    }
    return true;
}
