#pragma once
// "Lighting Gateway Addresses": finds the Ethernet lighting gateways on the
// machine's networks by UDP broadcast, lists their serial numbers and
// addresses, and opens the address editor for the one chosen. A changed
// address goes to the host, which updates that gateway's record.

#include <QDialog>
#include <QString>

#include <memory>

class DialogHost;
class DiscoveryAgent;
class Gateway;
class QPushButton;
class QTableWidget;

class StaticGatewaysDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StaticGatewaysDialog(DialogHost& host, QWidget* parent = nullptr);
    ~StaticGatewaysDialog() override;

    // True when it added a row for the gateway.
    bool tryToAddGatewayToList(Gateway* gateway);
    DiscoveryAgent* agent() const { return m_agent.get(); }

signals:
    // serial: the listed serial number (upper-case hexadecimal).
    void sigGatewayIpChanged(QString serial, bool isStatic, QString address, QString netmask, QString router);

public slots:
    void on_discoverGateways_pushButton_pressed();
    void on_program_pushButton_pressed();
    void on_tableWidget_cellDoubleClicked(int row, int column);
    void on_done_pushButton_pressed();
    void on_tableWidget_itemSelectionChanged();
    void slotGatewayDiscovered(Gateway* gateway);
    void slotProgramSuccess(const QString& oldAddress, bool isStatic, const QString& address, const QString& netmask,
                            const QString& router);

private:
    void editSelectedGateway();

    std::unique_ptr<DiscoveryAgent> m_agent;
    QPushButton* m_discover = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_done = nullptr;
    QPushButton* m_program = nullptr;
};
