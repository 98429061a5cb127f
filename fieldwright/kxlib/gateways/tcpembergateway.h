#pragma once
// EZSP gateway whose radio coprocessor sits in a gateway module on the LAN:
// EZSP frames travel over TCP, each behind the 3-byte header "KX" + length.
// The socket lives in a thread of its own, which also runs this object's slots.

#include <QAbstractSocket>
#include <QHostAddress>
#include <QMutex>
#include <QWaitCondition>

#include "embergateway.h"

class QTcpSocket;
class KXWorker;
class QThread;

class TCPEmberGateway : public EmberGateway
{
    Q_OBJECT

public:
    TCPEmberGateway(const QHostAddress& address, int port);
    TCPEmberGateway(const QString& address, int port);
    ~TCPEmberGateway() override;

    // A fixed address read from the map is the one the link connects to.
    RVOpenStatus fromDomElementWorker(RVModel* model, int version, bool merge) override;
    bool isEthernet() override { return true; }
    QString toString() const override;
    KXResult openConnection() override;
    KXResult closeConnection() override;
    // Bound of the wait for the socket thread to end.
    static constexpr int s_threadEndMs = 10000;
    bool toPhysicalDevice() override;
    bool fromPhysicalDevice() override;
    KXResult ezspReset() override;
    void transportSendData(const QByteArray& frame) override;
    KXResult getTransportConnectionStatus() const override;
    // The length byte is signed: frames of 1 to 127 bytes.
    int maxTransportFrame() const override { return 127; }

    // -2 no connection, -1 not responsive, 0 joined to a network, 1 not joined.
    int ping();
    bool wirelessReset();
    bool hardReset();
    quint64 readFWVersion();
    quint64 readProductCode();
    QString readUserName();
    bool writeUserName(const QString& name);
    quint64 readSN() { return m_sn; }

    int tcpPort() const { return m_tcpPort; }

signals:
    void outputDataAvailable(QByteArray data);
    void beginConnection(QHostAddress address, int port);
    void endConnection();

private slots:
    void threadStarted();
    void threadConnect(QHostAddress address, int port);
    void threadDisconnect();
    void threadWrite(QByteArray data);
    void socketConnected();
    void socketDisconnected();
    void socketHasDataAvailable();
    void socketError(QAbstractSocket::SocketError error);

private:
    void initialize(const QHostAddress& address, int port);
    // Ends the socket thread's event loop and waits for the thread; one that has
    // not ended within s_threadEndMs on the gateway's clock is reported and still
    // awaited, since it runs this object's slots.
    void stopSocketThread();


    KXWorker* m_thread = nullptr;  // the socket thread: an event loop with the workers' stop flag
    mutable QMutex m_mutex;
    QWaitCondition m_waitCondition;
    QTcpSocket* m_socket = nullptr;
    QHostAddress m_hostAddress;
    int m_tcpPort = 0;
    // A frame whose payload has not all arrived: its announced length and the bytes so far.
    int m_pendingLength = 0;
    QByteArray m_pendingPayload;
};
