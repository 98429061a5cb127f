#include "awconnectpage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QCoreApplication>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "awglobals.h"
#include "closework.h"
#include "discoveryagent.h"
#include "gateway.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "prompts.h"
#include "rvmodel.h"

AWConnectPage::AWConnectPage(RVModel* model, QWidget* parent)
    : QWizardPage(parent), m_model(model), m_agent(std::make_shared<DiscoveryAgent>())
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

AWConnectPage::~AWConnectPage()
{
    PressWork::drop(m_reading);
    PressWork::drop(m_blinking);
}

std::shared_ptr<const void> AWConnectPage::keepAgent() const
{
    // The last holder may be a handed-off worker ending on its own thread: the agent and its
    // gateways belong to the window's thread and go there. (Not null: a null keep is not kept.)
    return std::shared_ptr<const void>(m_agent.get(), [agent = m_agent](const void*) mutable {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            agent.reset();
        else
            QMetaObject::invokeMethod(app, [agent = std::move(agent)]() mutable { agent.reset(); }, Qt::QueuedConnection);
    });
}

void AWConnectPage::initializePage()
{
    variable_label->setText(
        tr("Please power a Lighting Gateway via USB and connect it to an Ethernet port on this computer."));
    m_found = false;
    QTimer::singleShot(0, this, &AWConnectPage::slotFindGWs);
}

bool AWConnectPage::isComplete() const
{
    return m_found && !PressWork::isRunning(m_reading) && !PressWork::isRunning(m_blinking) &&
           QWizardPage::isComplete();
}

void AWConnectPage::slotFindGWs()
{
    if (PressWork::isRunning(m_reading))
        return;
    if (!m_agent->m_gateways.isEmpty()) {
        // Each gateway's configuration is read on a worker; the list is made at its end.
        QList<QPointer<QObject>> found;
        QList<Gateway*> reads;
        for (Gateway* gw : std::as_const(m_agent->m_gateways)) {
            if (gw->m_type != Gateway::TypeEther && gw->m_type != Gateway::TypeTCPEmber)
                continue;
            found << QPointer<QObject>(gw);
            reads << gw;
        }
        auto read = std::make_shared<QList<bool>>();
        m_reading = PressWork::startThen(
            this, QStringLiteral("read gateways"),
            [reads, read] {
                for (Gateway* gw : reads) {
                    if (KXWorker::currentCancelled())
                        return;
                    *read << gw->fromPhysicalDevice();
                }
            },
            [this, found, read] { listGateways(found, *read); },
            keepAgent());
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

// At the reads' end: the list as read, a warning for each gateway that did not answer.
void AWConnectPage::listGateways(const QList<QPointer<QObject>>& found, const QList<bool>& read)
{
    gw_comboBox->clear();
    for (qsizetype i = 0; i < found.size(); ++i) {
        auto* gw = qobject_cast<Gateway*>(found[i].data());
        if (!gw)
            continue;
        if (i >= read.size() || !read[i]) {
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
    }
    emit completeChanged();
    rescan_pushButton->setEnabled(true);
    blink_pushButton->setEnabled(true);
}

void AWConnectPage::on_rescan_pushButton_clicked()
{
    // The agent's new search lets go of the gateways a read or a blink talks to.
    if (PressWork::isRunning(m_blinking) || PressWork::isRunning(m_reading))
        return;
    gw_comboBox->clear();
    rescan_pushButton->setEnabled(false);
    m_agent->discoverEtherDevices(true);
    QTimer::singleShot(0, this, &AWConnectPage::slotFindGWs);
}

void AWConnectPage::on_blink_pushButton_clicked()
{
    if (PressWork::isRunning(m_blinking) || PressWork::isRunning(m_reading))
        return;
    const quint32 sn = gw_comboBox->currentData().toUInt();
    for (Gateway* gw : std::as_const(m_agent->m_gateways)) {
        if (gw->getSN() == sn) {
            // Rescan and Next wait for the join's end: both let go of, or take, this gateway.
            blink_pushButton->setEnabled(false);
            rescan_pushButton->setEnabled(false);
            m_blinking = PressWork::startThen(
                this, QStringLiteral("blink gateway"), [gw] { gw->joinNamedNetwork(QStringLiteral("A01")); },
                [this] {
                    blink_pushButton->setEnabled(true);
                    rescan_pushButton->setEnabled(true);
                    emit completeChanged();
                },
                keepAgent());
            emit completeChanged();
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
