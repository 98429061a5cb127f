#pragma once
// Finds the devices the program can talk to: gateway modules on the LAN (a
// UDP broadcast they answer), fixture units on USB cables and EZSP radio
// gateways on USB serial ports, and the fixtures that its gateways discover.
// Keeps what it found until the caller takes it out of the lists.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <functional>
#include <memory>

class Gateway;
class Gateway_USB_Ember;
class PMU;

struct EthernetInterface
{
    QString humanReadableName;
    QString name;
    QString hardwareAddress;
    QHostAddress ip;
    QHostAddress broadcast;
    QHostAddress netmask {};  // last and defaulted: listings without one stay valid
};

struct SerialPortInterface
{
    QString port;
    quint32 rate = 115200;
    bool hardwareFlow = false;
    bool ezspAdapter = false;
};

// Rate and flags of a USB serial port by its vendor and product id.
void detectSerialType(unsigned vendorId, unsigned productId, SerialPortInterface* port);

class DiscoveryAgent : public QObject
{
    Q_OBJECT

public:
    // One address entry of a network interface of the machine.
    using InterfaceLister = std::function<QList<EthernetInterface>()>;
    // One serial port as the serial-port facility lists it.
    struct UsbPort
    {
        QString systemLocation;
        QString portName;
        QString description;
        bool hasVendorId = false;
        unsigned vendorId = 0;
        bool hasProductId = false;
        unsigned productId = 0;
    };
    using PortLister = std::function<QList<UsbPort>()>;
    // Called on each radio gateway made for a USB port, before it is probed.
    using UsbGatewaySetup = std::function<void(Gateway_USB_Ember*)>;
    // Makes the gateway of a LAN module that answered the discovery (serial number sn): null
    // when there is none to make, with sensorAgent set when the module is a sensor agent.
    // The caller owns the gateway.
    using GatewayMaker = std::function<Gateway*(const QHostAddress& module, quint32 sn, bool& sensorAgent)>;

    DiscoveryAgent();
    ~DiscoveryAgent() override;

    // Empties the lists. The gateways' ends (a connected one leaves its network) and the
    // questions to modules still out run on workers handed off: the calling thread waits for
    // no device.
    void clearLists();
    void buildEthernetInterfaceList();
    void rebuildEthernetInterfaceList();
    QList<SerialPortInterface> getSerialPorts();
    void discoverUSBDevices(unsigned kinds, bool all);
    void discoverPMU_usbs(bool all) { discoverUSBDevices(1, all); }
    void discoverGateway_usbs(bool all) { discoverUSBDevices(2, all); }
    void discoverEtherDevices(bool check);
    void broadcastEtherDiscover();
    void discoverGateways();
    void discoverPMU_remotes(Gateway* gateway);
    void addGateway(Gateway* gateway);
    PMU* reconnectPMU_usb(PMU* pmu);
    // A module's answer to the discovery: true when it is taken, its protocol then asked and its
    // gateway made (and connected, when checked) on a worker; signalGatewayDiscovered (or
    // signalSensorAgentDiscovered) follows at the worker's end, on the agent's thread.
    bool processBroadcast(const char* data, unsigned size, const QHostAddress& sender);
    // Modules whose answer was taken and whose gateway is not made yet.
    int pendingModules() const { return int(m_asking.size()); }

    void setDiscoveryTarget(const QHostAddress& target) { m_target = target; }
    QHostAddress discoveryTarget() const { return m_target; }

    // Where the machine's interfaces and serial ports come from; null restores the system's.
    static void setInterfaceLister(InterfaceLister lister);
    // Every address entry of every interface, in the system's order, from the lister set.
    static QList<EthernetInterface> interfaceEntries();
    static void setPortLister(PortLister lister);
    static void setUsbGatewaySetup(UsbGatewaySetup setup);
    // How discovered modules become gateways; null restores the maker that asks the module its
    // protocol and builds that kind (Gateway::createEthernetGatewayForProtocol).
    static void setGatewayMaker(GatewayMaker maker);
    // The gateway of a module whose protocol is known (a map's record): made by the maker when
    // one is set, else for that protocol. Null when there is none to make; the caller owns it.
    static Gateway* makeEthernetGateway(const QHostAddress& module, quint32 sn, int protocol);
    // The end of gateways let go (a connected one leaves its network): on the window's thread, on
    // a worker handed off at once; elsewhere here. Any thread; they are the caller's to give.
    static void endGateways(QList<Gateway*> gateways);

    QList<Gateway*> m_gateways;
    QList<PMU*> m_pmus;
    QList<EthernetInterface*> m_interfaces;

signals:
    void signalGatewayDiscovered(Gateway* gw);
    void signalSensorAgentDiscovered(const QHostAddress& ip);
    void signalPMUDiscovered(PMU* pmu);
    void signalDiscoverTimeout();
    void signalUSBDeviceDiscovered(QString device);

public slots:
    void readBroadcastDatagram();
    void slotPMUDiscovered(PMU* pmu);
    void slotDiscoverTimeout();

private:
    struct Asking;
    void askNext();
    void moduleAnswered(const std::shared_ptr<Asking>& asking);

    QUdpSocket m_socket;
    QList<std::shared_ptr<Asking>> m_asking;
    QHostAddress m_target {QHostAddress::Broadcast};
    bool m_check = true;
};
