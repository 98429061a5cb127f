#pragma once
// Client of the configuration protocol of Ethernet gateway modules (UDP port
// 7711): name, numbered values, network settings and resets of one module.
// Made for one operation and destroyed right after.

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

class KXGN : public QObject
{
    Q_OBJECT

public:
    enum Protocol : int { ProtocolTelnet = 0, ProtocolEzsp = 1, ProtocolSensorAgent = 2 };
    enum Command : quint16 {
        CmdAck = 0x0001,
        CmdSetValue = 0x0100,
        CmdGetValue = 0x0101,
        CmdSetNetwork = 0x1001,
        CmdSetName = 0x1003,
        CmdGetName = 0x1004,
        CmdHardReset = 0xF000,
        CmdWirelessReset = 0xE000,
        CmdValueReply = 0x8101,
        CmdNameReply = 0x9004,
    };
    static constexpr quint16 s_port = 7711;
    static constexpr quint32 s_magic = 0x6F787950;  // "Pyxo" read little-endian
    // Guard word of the two reset requests; the module requires it.
    static constexpr quint32 s_resetGuard = 0x5AFEB007;

    explicit KXGN(const QHostAddress& address);
    ~KXGN() override;

    // Whether the socket is connected to the module now.
    bool isConnected();

    bool getName(QString& name);
    bool setName(const QString& name);
    bool getValue(quint32 key, unsigned long* value);
    bool setValue(quint32 key, quint32 value);
    bool setNetwork(const QHostAddress& address, const QHostAddress& netmask, const QHostAddress& router,
                    unsigned long dhcp);
    bool hardReset();
    bool wirelessReset();
    bool getProtocol(Protocol& protocol);
    bool getPort(int& port);

    // Port of the modules (7711); tests point it at a module peer on loopback.
    static quint16 port();
    static void setPortForTests(quint16 port);

private:
    // Advances the sequence number and writes the header into a zero-filled buffer.
    QByteArray initPacket(int size, quint16 command);
    bool writePacket(const QByteArray& packet);
    bool readPacket(QByteArray& buffer, int size, quint16 expected);
    bool readAck(quint16 command);
    bool checkConnected();
    // Waits up to 2000 ms on KXClock::current() for the connected state or for a reply.
    bool waitFor(bool connection);
    QString who() const { return m_address.toString(); }

    QHostAddress m_address;
    QUdpSocket m_socket;
    quint32 m_sequence = 0;
    bool m_connected = false;
};
