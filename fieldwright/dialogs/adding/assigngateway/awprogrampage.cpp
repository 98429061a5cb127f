#include "awprogrampage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWizard>

#include "awglobals.h"
#include "dialoghost.h"
#include "gateway_ether.h"
#include "kxclock.h"
#include "kxdebug.h"
#include "kxservices.h"
#include "mapitem.h"
#include "rvmodel.h"
#include "rvnetwork.h"
#include "takengateway.h"

AWProgramPage::AWProgramPage(RVModel* model, QWidget* parent) : QWizardPage(parent), m_model(model)
{
    setObjectName(QStringLiteral("AWProgramPage"));
    setTitle(tr("Program Gateway"));
    setSubTitle(tr("Apply your changes to the attached Gateway."));
    setFinalPage(true);
    auto* top = new QVBoxLayout(this);
    _fixed_label =
        new QLabel(tr("Click the Finish button to assign these settings to the attached Lighting Gateway:"), this);
    _fixed_label->setObjectName(QStringLiteral("_fixed_label"));
    _fixed_label->setWordWrap(true);
    top->addWidget(_fixed_label);
    _pmu_widget = new QWidget(this);
    _pmu_widget->setObjectName(QStringLiteral("_pmu_widget"));
    auto* grid = new QGridLayout(_pmu_widget);
    const auto label = [this](QLabel*& l, const char* name, const QString& text) {
        l = new QLabel(text, _pmu_widget);
        l->setObjectName(QString::fromLatin1(name));
    };
    label(_name_label, "_name_label", tr("Name:"));
    label(name_label, "name_label", QString());
    label(_network_label, "_network_label", tr("Network:"));
    label(network_label, "network_label", QString());
    grid->addWidget(_name_label, 0, 0);
    grid->addWidget(name_label, 0, 1);
    grid->addWidget(_network_label, 1, 0);
    grid->addWidget(network_label, 1, 1);
    grid->setColumnStretch(1, 1);
    top->addWidget(_pmu_widget);
    top->addStretch(1);
    status_progressBar = new QProgressBar(this);
    status_progressBar->setObjectName(QStringLiteral("status_progressBar"));
    status_progressBar->setRange(0, 3);
    top->addWidget(status_progressBar);
    status_label = new QLabel(this);
    status_label->setObjectName(QStringLiteral("status_label"));
    status_label->setAlignment(Qt::AlignCenter);
    top->addWidget(status_label);
}

void AWProgramPage::initializePage()
{
    setPixmap(QWizard::LogoPixmap, QPixmap(assigngateway::pictureFor(g_aw_Gateway)));
    const bool named = g_aw_Gateway && g_aw_Gateway->m_fwVersion != 0;
    _name_label->setVisible(named);
    name_label->setVisible(named);
    if (named)
        name_label->setText(g_aw_new_Gateway_name);
    network_label->setText(g_aw_new_Gateway_networkID);
    status_progressBar->setRange(0, 3);
    status_progressBar->setValue(0);
    status_label->setStyleSheet(QString());
    status_label->setText(tr("Ready to program"));
}

void AWProgramPage::status(const QString& text, int progress)
{
    status_progressBar->setValue(progress);
    status_label->setText(text);
    QApplication::processEvents();
}

bool AWProgramPage::validatePage()
{
    QWizard* w = wizard();
    for (QWizard::WizardButton b : {QWizard::BackButton, QWizard::CancelButton, QWizard::FinishButton})
        if (QAbstractButton* button = w ? w->button(b) : nullptr)
            button->setEnabled(false);
    QApplication::processEvents();
    const bool accepted = g_aw_Gateway && program();
    g_aw_new_Gateway_name = QString();
    g_aw_new_Gateway_networkID = QStringLiteral(" ");
    g_aw_Gateway = nullptr;
    if (QAbstractButton* cancel = w ? w->button(QWizard::CancelButton) : nullptr)
        cancel->setEnabled(true);
    return accepted;
}

bool AWProgramPage::program()
{
    Gateway* chosen = g_aw_Gateway;
    status_label->setStyleSheet(QString());
    status(tr("Modifying map"), 1);

    // The record links to the module it was read from, so that its name can be written there.
    const QString address = chosen->getAddress();
    Gateway* record = nullptr;
    if (chosen->m_type == Gateway::TypeEther) {
        record = new Gateway_Ether(address);
        record->m_prodCode = 48610;
        KXDebug(1, Q_FUNC_INFO) << chosen->getProtocolName() << chosen->m_type << "Created new Gateway_Ether (type 1)";
    } else {
        record = kxServices().makeEmberGateway(address, 26);
        if (!record)
            return false;
        record->m_prodCode = 48612;
        KXDebug(1, Q_FUNC_INFO) << chosen->getProtocolName() << chosen->m_type
                                << (chosen->m_type == Gateway::TypeTCPEmber
                                        ? "Created new TCPEmberGateway (type 2)"
                                        : "BUG!!! Created new TCPEmberGateway (type 2) anyway");
    }
    const QDateTime now = KXClock::current()->currentDateTime();
    record->m_dhcp = true;
    record->m_prodCode = chosen->m_prodCode;
    record->m_sn = chosen->getSN();
    record->m_address = address;
    record->m_fwVersion = chosen->m_fwVersion;
    record->m_name = g_aw_new_Gateway_name.isNull() ? QStringLiteral("") : g_aw_new_Gateway_name;
    record->m_networkId = g_aw_new_Gateway_networkID;
    record->setProperty("note", tr("Assigned on %1 at %2")
                                    .arg(now.date().toString(Qt::TextDate), now.time().toString(Qt::TextDate)));

    // The old record of this serial is only taken out here; it is deleted once the new one
    // is in the map and written, and put back on any failure.
    TakenGateway old;
    if (Gateway* existing = m_model->getGatewayBySN(record->m_sn)) {
        if (!old.take(m_model, existing)) {
            delete record;
            return false;
        }
    }
    KXDebug(1, Q_FUNC_INFO) << "Adding GW" << record->m_address << record->m_name
                            << record->m_prodCode << record->m_networkId
                            << QStringLiteral("%1").arg(record->m_sn, 8, 16, QLatin1Char('0'))
                            << QStringLiteral("0x%1").arg(quintptr(record), 0, 16);

    QPointF at;
    if (m_mainWindow)
        m_mainWindow->getCrosshairPos(at);
    record->setPosition(at);
    if (MapItem* item = record->mapItem())
        item->lastPos = item->pos();
    if (m_mainWindow)
        m_mainWindow->moveToNextCrosshairPos(at, 1);

    if (!m_model->addGateway(record)) {
        delete record;
        return false;
    }
    if (RVNetwork* network = m_model->getRVNetworkByNwid(record->m_networkId))
        network->m_gatewayUuid = record->m_uuid;
    emit sigMapChanged();
    status(tr("Programming Lighting Gateway"), 2);

    if (record->toPhysicalDevice()) {
        old.drop();
        status(tr("Success"), 3);
        return true;
    }
    const bool real = record->isRealGateway();
    m_model->deleteGateway(record->m_uuid);
    old.putBack();
    status_label->setStyleSheet(QStringLiteral("color: red"));
    status_label->setText(real ? tr("Error programming registers on Lighting Gateway")
                               : tr("Error communicating with Lighting Gateway via Ethernet"));
    return false;
}
