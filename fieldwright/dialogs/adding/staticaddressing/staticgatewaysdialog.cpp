#include "staticgatewaysdialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dialoghost.h"
#include "discoveryagent.h"
#include "gateway.h"
#include "kxdebug.h"
#include "prompts.h"
#include "staticgatewayeditdialog.h"

namespace {

QString hexSerial(quint64 sn)
{
    return QStringLiteral("%1").arg(sn, 8, 16, QLatin1Char('0'));
}

}  // namespace

StaticGatewaysDialog::StaticGatewaysDialog(DialogHost& host, QWidget* parent)
    : QDialog(parent), m_agent(std::make_unique<DiscoveryAgent>())
{
    setObjectName(QStringLiteral("StaticGatewaysDialog"));
    setWindowTitle(tr("Lighting Gateway Addresses"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(341, 382);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_discover = new QPushButton(tr("Discover Lighting Gateways"), this);
    m_discover->setObjectName(QStringLiteral("discoverGateways_pushButton"));
    m_discover->setAutoDefault(false);
    top->addStretch(1);
    top->addWidget(m_discover);
    layout->addLayout(top);

    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("tableWidget"));
    m_table->setHorizontalHeaderLabels({tr("Serial Number"), tr("IP Address")});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setDefaultSectionSize(150);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    layout->addWidget(m_table, 1);

    auto* bottom = new QHBoxLayout;
    m_done = new QPushButton(tr("Done"), this);
    m_done->setObjectName(QStringLiteral("done_pushButton"));
    m_done->setAutoDefault(false);
    m_program = new QPushButton(tr("Set Address..."), this);
    m_program->setObjectName(QStringLiteral("program_pushButton"));
    m_program->setAutoDefault(false);
    bottom->addWidget(m_done);
    bottom->addStretch(1);
    bottom->addWidget(m_program);
    layout->addLayout(bottom);

    connect(m_discover, &QPushButton::pressed, this, &StaticGatewaysDialog::on_discoverGateways_pushButton_pressed);
    connect(m_program, &QPushButton::pressed, this, &StaticGatewaysDialog::on_program_pushButton_pressed);
    connect(m_done, &QPushButton::pressed, this, &StaticGatewaysDialog::on_done_pushButton_pressed);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &StaticGatewaysDialog::on_tableWidget_cellDoubleClicked);
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            &StaticGatewaysDialog::on_tableWidget_itemSelectionChanged);

    connect(this, &StaticGatewaysDialog::sigGatewayIpChanged, this,
            [&host](const QString& serial, bool isStatic, const QString& address, const QString& netmask,
                    const QString& router) { host.slotGatewayIPChanged(serial, isStatic, address, netmask, router); });
    m_agent->clearLists();
    connect(m_agent.get(), &DiscoveryAgent::signalGatewayDiscovered, this, &StaticGatewaysDialog::slotGatewayDiscovered);
    on_tableWidget_itemSelectionChanged();
}

StaticGatewaysDialog::~StaticGatewaysDialog() = default;

void StaticGatewaysDialog::on_discoverGateways_pushButton_pressed()
{
    m_agent->clearLists();
    m_table->clearContents();
    m_table->setRowCount(0);
    for (const EthernetInterface* i : std::as_const(m_agent->m_interfaces)) {
        KXDebug(100, Q_FUNC_INFO) << "interface" << i->humanReadableName << i->name << i->hardwareAddress
                                  << i->ip.toString() << i->broadcast.toString();
        m_agent->setDiscoveryTarget(i->broadcast);
        m_agent->discoverEtherDevices(true);
    }
}

void StaticGatewaysDialog::slotGatewayDiscovered(Gateway* gateway)
{
    tryToAddGatewayToList(gateway);
}

bool StaticGatewaysDialog::tryToAddGatewayToList(Gateway* gateway)
{
    if (!gateway)
        return false;
    const QString serial = hexSerial(gateway->getSN()).toUpper();
    if (serial.startsWith(QLatin1String("0202")))
        return false;
    const QString address = gateway->getAddress();
    if (!m_table->findItems(serial, Qt::MatchExactly).isEmpty()) {
        KXDebug(100, Q_FUNC_INFO) << tr("Already found: Ethernet Gateway %1 at %2").arg(hexSerial(gateway->getSN()), address);
        return false;
    }
    KXDebug(100, Q_FUNC_INFO) << tr("Adding: Ethernet Gateway %1 at %2").arg(hexSerial(gateway->getSN()), address);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, 0, new QTableWidgetItem(serial));
    m_table->setItem(row, 1, new QTableWidgetItem(address));
    m_table->resizeColumnToContents(0);
    return true;
}

void StaticGatewaysDialog::on_tableWidget_itemSelectionChanged()
{
    m_program->setEnabled(m_table->selectedItems().size() == m_table->columnCount());
}

void StaticGatewaysDialog::on_program_pushButton_pressed()
{
    editSelectedGateway();
}

void StaticGatewaysDialog::on_tableWidget_cellDoubleClicked(int, int)
{
    editSelectedGateway();
}

void StaticGatewaysDialog::on_done_pushButton_pressed()
{
    reject();
}

void StaticGatewaysDialog::editSelectedGateway()
{
    QTableWidgetItem* addressItem = nullptr;
    for (QTableWidgetItem* item : m_table->selectedItems())
        if (item->column() == 1) {
            addressItem = item;
            break;
        }
    if (!addressItem) {
        KXDebug(1, Q_FUNC_INFO) << "Bug: Never found item in list to edit";
        return;
    }
    KXDebug(100, Q_FUNC_INFO) << "========== UI: Gateway Edit Static IP Addresses  ==========";
    {
        StaticGatewayEditDialog edit(addressItem->text(), this);
        connect(&edit, &StaticGatewayEditDialog::signalProgramSuccess, this, &StaticGatewaysDialog::slotProgramSuccess);
        Prompts::activateWhenShown(&edit);
        edit.exec();
    }
    KXDebug(100, Q_FUNC_INFO) << "========== UI: Gateway Edit Static IP Addresses dialog closed ==========\n";
}

void StaticGatewaysDialog::slotProgramSuccess(const QString& oldAddress, bool isStatic, const QString& address,
                                              const QString& netmask, const QString& router)
{
    for (QTableWidgetItem* item : m_table->selectedItems()) {
        if (item->column() != 1 || item->text() != oldAddress)
            continue;
        QTableWidgetItem* serialItem = m_table->item(item->row(), 0);
        if (!serialItem)
            break;
        for (QTableWidgetItem* i : {serialItem, item})
            i->setFlags(i->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        item->setText(tr("<changed>"));
        emit sigGatewayIpChanged(serialItem->text(), isStatic, address, netmask, router);
        return;
    }
    KXDebug(1, Q_FUNC_INFO) << "Didn't find item in list to edit";
}
