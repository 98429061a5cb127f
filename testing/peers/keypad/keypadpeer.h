#pragma once
// A simulated Ethernet controller keypad on a loopback address: it answers
// discover requests on the keypad port, counts the set-address requests that
// carry its guard word, records every datagram it receives, and sends status
// messages or any datagram a test makes (malformed, short, foreign claims).

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace fwpeer {

class KeypadPeer
{
public:
    static constexpr quint32 s_magic = 0x4adc0104;
    static constexpr quint16 s_discover = 1;
    static constexpr quint16 s_discoverReply = 2;
    static constexpr quint16 s_setAddress = 3;
    static constexpr quint16 s_status = 0x0302;
    // The guard word the keypad requires before it takes a new address (the program's default).
    static constexpr quint32 s_guardWord = 0x7A3C91E5;

    // Binds address:port with address reuse, so that the program can bind the port too;
    // port 0 takes a free one.
    explicit KeypadPeer(const QString& address = QStringLiteral("127.0.0.5"), quint16 port = 0);
    ~KeypadPeer();
    KeypadPeer(const KeypadPeer&) = delete;
    KeypadPeer& operator=(const KeypadPeer&) = delete;

    bool isBound() const { return m_fd >= 0; }
    QString address() const { return m_address; }
    quint16 port() const { return m_port; }

    void setSerialNumber(quint32 sn);
    void setHardwareAddress(const QByteArray& mac);
    QByteArray hardwareAddress() const;
    // The address the replies claim (bytes 12-15); the bound address unless set.
    void setClaimedAddress(const QString& address);
    QString claimedAddress() const;
    // Discover requests go unanswered.
    void setSilent(bool on);
    // Replies are cut to this many bytes (28: whole).
    void setReplyLength(int bytes);

    // Every datagram received, in order.
    QList<QByteArray> received() const;
    QList<QByteArray> receivedWithCommand(quint16 command) const;
    bool waitForReceived(int count, int timeoutMs) const;
    // Set-address requests that carried the guard word and this keypad's hardware address.
    int addressChanges() const;

    // Sends one datagram from the keypad's address to host:port (by default the sender
    // of the last datagram received); false when it was not sent whole.
    bool send(const QByteArray& datagram, const QString& host = QString(), quint16 port = 0);
    // The datagrams a keypad sends.
    static QByteArray header(quint16 command, quint32 sequence, int size, quint32 magic = s_magic,
                             quint16 version = 1);
    static QByteArray discoverReply(const QString& address, const QByteArray& mac, quint32 sn, quint32 sequence = 0);
    static QByteArray statusMessage(quint32 sn, quint8 show, quint8 button, quint32 sequence = 0);
    // The reply this keypad gives now.
    QByteArray reply(quint32 sequence) const;

private:
    void loop();
    void onDatagram(const QByteArray& d, quint32 fromAddress, quint16 fromPort);

    QString m_address;
    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    quint32 m_sn = 0x0000abcd;
    QByteArray m_mac = QByteArray::fromHex("0a1b2c3d4e5f");
    QString m_claimed;
    bool m_silent = false;
    int m_replyLength = 28;
    QList<QByteArray> m_received;
    quint32 m_lastFrom = 0;
    quint16 m_lastFromPort = 0;
    int m_addressChanges = 0;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
};

}  // namespace fwpeer
