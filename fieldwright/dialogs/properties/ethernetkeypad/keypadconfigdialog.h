#pragma once
// "Configure Ruvela Keypad": finds the on-site server's Ethernet controller
// keypads on the chosen network over UDP, shows their status messages, and
// gives one of them a new IP address.

#include <QByteArray>
#include <QDialog>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "discoveryagent.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QUdpSocket;
struct KeypadInfo;

class KeypadConfigDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr quint32 s_magic = 0x4adc0104;
    static constexpr quint16 s_version = 1;
    static constexpr quint16 s_discoverRequest = 1;
    static constexpr quint16 s_discoverReply = 2;
    static constexpr quint16 s_setAddressRequest = 3;
    static constexpr quint16 s_statusMessage = 0x0302;
    static constexpr quint16 s_ignoredMessage = 8;
    static constexpr int s_headerSize = 12;
    static constexpr int s_discoverRequestSize = 16;
    static constexpr int s_discoverReplySize = 28;
    static constexpr int s_setAddressRequestSize = 28;
    static constexpr int s_statusMessageSize = 20;
    static constexpr quint16 s_defaultPort = 6041;
    static constexpr int s_statusClearMs = 2000;

    explicit KeypadConfigDialog(QWidget* parent = nullptr);
    ~KeypadConfigDialog() override;

    QString getIPString() const;
    quint32 getSNfromIPString(const QString& ip) const;
    KeypadInfo* getSelectedKeypad() const;
    EthernetInterface getInterface() const;
    QHostAddress getBroadcastAddress() const;
    QHostAddress getInterfaceAddress() const;
    bool sendDatagram(const QHostAddress& destination, const QByteArray& datagram);
    void clearKeypadInfo();
    void updateInterfaceList();

    quint16 port() const { return m_port; }
    quint32 sequence() const { return m_sequence; }

    struct Form
    {
        QComboBox* m_networkCombo = nullptr;
        QPushButton* m_discoverButton = nullptr;
        QComboBox* m_keypadCombo = nullptr;
        QLabel* m_oldIP_label = nullptr;
        QLineEdit* m_newIPEdit = nullptr;
        QPushButton* m_programButton = nullptr;
        QLabel* statusLabel = nullptr;
        QDialogButtonBox* buttonBox = nullptr;
    };
    Form* ui;

public slots:
    void clearStatus();
    void readPendingKeypadDatagrams();
    void processDiscoverReplyPacket(const QByteArray& datagram, const QHostAddress& sender);
    void processKeypadStatusPacket(const QByteArray& datagram, const QHostAddress& sender);
    void on_m_discoverButton_clicked();
    void on_m_programButton_clicked();
    void on_m_keypadCombo_currentIndexChanged(int index);
    void on_m_networkCombo_currentIndexChanged(int index);

private:
    void buildForm();
    QByteArray request(quint16 command, int size);
    // A datagram that is not the protocol: its text in the log and the status line.
    void rejectDatagram(const QString& text);

    quint16 m_port = s_defaultPort;
    quint32 m_sequence = 0;
    QList<EthernetInterface> m_interfaces;
    std::vector<std::unique_ptr<KeypadInfo>> m_keypads;
    QUdpSocket* m_socket = nullptr;
};
