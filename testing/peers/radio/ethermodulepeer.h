#pragma once
// A simulated Ethernet gateway module on loopback: the configuration protocol
// on UDP ("Pyxo" datagrams) and the TCP link that carries EZSP frames behind
// a 3-byte "KX" header into a simulated radio coprocessor.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "ezspcoprocessor.h"

namespace fwpeer {

class EtherModulePeer
{
public:
    // The guard word the module requires in its reset requests.
    static constexpr quint32 s_resetGuard = 0x5AFEB007;

    explicit EtherModulePeer(std::unique_ptr<EzspCoprocessor> core = {});
    ~EtherModulePeer();
    EtherModulePeer(const EtherModulePeer&) = delete;
    EtherModulePeer& operator=(const EtherModulePeer&) = delete;

    static QString address() { return QStringLiteral("127.0.0.1"); }
    quint16 udpPort() const { return m_udpPort; }
    quint16 tcpPort() const { return m_tcpPort; }
    EzspCoprocessor& core() { return *m_core; }

    // Configuration side.
    void setName(const QString& name);
    QString name() const;
    void setValue(quint32 key, quint32 value);
    // Serial number of the answer to a discovery request.
    void setSerialNumber(quint32 sn);
    quint32 value(quint32 key) const;
    void setUdpSilent(bool on);                 // no datagram is answered
    void ignoreWirelessResets(int count);       // the next resets get no acknowledgement
    void replaceNextReply(const QByteArray& datagram);  // the next answer is this datagram
    // The next count requests of that command are kept but neither handled nor answered.
    void leaveUnanswered(quint16 command, int count);
    QList<QByteArray> udpRequests() const;
    int wirelessResets() const;
    int hardResets() const;
    bool waitForUdpRequests(int count, int timeoutMs);

    // TCP side: one client at a time.
    bool waitForClient(int timeoutMs);
    bool hasClient() const;
    void sendTcp(const QByteArray& bytes);      // raw bytes to the client
    static QByteArray wireFrame(const QByteArray& ezsp);
    void closeClient();
    QByteArray tcpReceived() const;

private:
    void loop();
    void onDatagram(const QByteArray& d, const void* from, unsigned fromLength);
    void onTcpBytes(const QByteArray& bytes);
    void writeClient(const QByteArray& bytes);

    std::unique_ptr<EzspCoprocessor> m_core;
    int m_udp = -1;
    int m_listen = -1;
    int m_client = -1;
    QList<int> m_dropped;  // clients the test closed: the peer's thread closes them
    int m_wake[2] = {-1, -1};
    quint16 m_udpPort = 0;
    quint16 m_tcpPort = 0;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QString m_name = QStringLiteral("Module");
    quint32 m_serialNumber = 0x00C0FFEE;
    QMap<quint32, quint32> m_values;
    bool m_udpSilent = false;
    int m_ignoreResets = 0;
    QByteArray m_replacement;
    QMap<quint16, int> m_unanswered;
    QList<QByteArray> m_udpRequests;
    int m_wirelessResets = 0;
    int m_hardResets = 0;
    QByteArray m_tcpBuffer;
    QByteArray m_tcpReceived;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

}  // namespace fwpeer
