#pragma once
// EZSP side of the simulated radio coprocessor: answers request frames
// (either header form) with reply frames and queued callbacks. No transport:
// the ASH pseudo-terminal and the Ethernet module peers carry its frames.
// Around it lies a simulated air: networks that scans see and that joins
// need, and devices (fixtures answering the fixture-unit command set through
// the shared FixtureUnit model) that answer messages sent to them.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>

#include <functional>
#include <memory>

#include "fixtureunit.h"
#include "fixtureunitscript.h"

namespace fwpeer {

class EzspCoprocessor
{
public:
    explicit EzspCoprocessor(int protocolVersion = 8);
    virtual ~EzspCoprocessor() = default;

    // A network segment on the air. One added twice is reported twice by a scan.
    struct AirNetwork
    {
        quint64 extendedPanId = 0;
        quint16 panId = 0;
        quint8 channel = 11;
        qint8 rssi = -60;
    };
    void addNetwork(const AirNetwork& network);
    void clearNetworks();

    // A device on the air behind the coprocessor.
    struct RadioNode
    {
        quint32 serialNumber = 0;
        quint16 shortAddress = 0;
        qint8 rssi = -45;
        quint8 lqi = 255;
        std::shared_ptr<FixtureUnit> unit;  // answers the fixture-unit command set
        quint32 kindMask = 0;   // 0: a fixture (answers "D"); else answers "F" for a matching mask
        bool sleepy = false;    // hears only broadcasts to 0xFFFF
        quint64 eui64 = 0;
        bool silent = false;    // takes commands but never answers them
        quint16 replyFrom = 0;  // answers carry this sender address (0: its own)
        QString radioVersion = QStringLiteral("SerialNet v.1.5.2");
        // Misbehaviour of the unit's answers to commands sent to it alone
        // (silence, other lines); the delays of a plan do not apply here.
        std::shared_ptr<FixtureUnitScript> script;
        // Non-zero: the extended PAN id of the network the node is on. It hears unicasts only
        // while the coprocessor is on that network, and takes the one of its unit's register
        // 0x3B when the unit takes a network change ("!N", "!N1").
        quint64 network = 0;
    };
    // A fixture at the short address; its unit stays shared with the caller.
    FixtureUnit& addFixture(quint32 serialNumber, quint16 shortAddress, qint8 rssi = -45);
    void addNode(const RadioNode& node);
    // Changes a node in place (under the peer's lock); false when the serial number is unknown.
    bool editNode(quint32 serialNumber, const std::function<void(RadioNode&)>& edit);
    std::shared_ptr<FixtureUnit> unitOf(quint32 serialNumber) const;
    // An unasked discovery answer of the node in its form ("D: <serial>" of a fixture, "F: "
    // of a node with a kind mask, "~D: " of a sleepy one), heard at rssi: a
    // repeated or late answer. Queued as a callback (see takeUnsolicited); false when
    // the serial number is unknown.
    bool queueDiscoveryAnswer(quint32 serialNumber, qint8 rssi);
    // The node's unit takes request now, as one it heard earlier and left unanswered (a script's
    // silence), and its answers are queued as callbacks: a late answer. False when the serial
    // number is unknown.
    bool answerLate(quint32 serialNumber, const QString& request);

    // Messages that went out on the air, oldest first.
    struct AirMessage
    {
        bool broadcast = false;
        quint16 destination = 0;
        QByteArray aps;  // 11 bytes as sent
        quint8 radius = 0;
        quint8 tag = 0;
        QByteArray payload;
    };
    QList<AirMessage> airMessages() const;
    void clearAirMessages();
    // Copies of own broadcasts come back as incoming messages before the confirmation.
    void setBroadcastLoopback(bool on);
    // Status of the messageSentHandler of a unicast to a present node (0: delivered);
    // a unicast to an address where no node is gets 0x66, a broadcast always 0.
    void setMessageSentStatus(quint8 status);
    // No messageSentHandler at all.
    void setMessageSentSilent(bool on);
    // Off a network, sends are refused with EMBER_NETWORK_DOWN and go nowhere, as on a real
    // coprocessor; by default they are delivered all the same.
    void setSendsNeedNetwork(bool on);
    // The scan ends without its scanCompleteHandler.
    void setScanNeverCompletes(bool on);
    // A join is taken (the peer is on the network) but never reported by a stackStatusHandler.
    void setJoinNeverReported(bool on);

    // Network state: formed or joined, and the parameters used.
    bool onNetwork() const;
    QByteArray lastNetworkParameters() const;  // 32 bytes of the last form or join
    int lastJoinNodeType() const;              // -1 when the last was a form

    // Reply frames (reply first, then callbacks) for one request frame.
    QList<QByteArray> handle(const QByteArray& request);

    // A command's answer: parameters of its reply, and callbacks as (frame id, parameters).
    struct Answer
    {
        QByteArray parameters;
        QList<QPair<quint16, QByteArray>> callbacks;
        QList<QByteArray> rawBefore;  // whole frames sent ahead of the reply
        bool silent = false;
    };
    using Handler = std::function<Answer(const QByteArray& parameters)>;
    // Replaces the built-in answer of a frame id.
    void setHandler(quint16 frameId, Handler handler);

    // Frames the coprocessor sends unasked, oldest first; taking empties the list.
    void queueCallback(quint16 frameId, const QByteArray& parameters);
    QList<QByteArray> takeUnsolicited();

    void setProtocolVersion(int version);
    int protocolVersion() const;
    void setNodeId(quint16 id);
    bool hasConfigValue(quint8 id) const;
    quint16 configValue(quint8 id) const;
    // Configuration ids in the order they were set.
    QList<quint8> configOrder() const;
    // setConfigurationValue of this id answers with the status.
    void setConfigStatus(quint8 id, quint8 status);
    QByteArray securityState() const;

    // Misbehaviour of the next replies.
    void setSilent(bool on);            // no reply at all
    void setSequenceOffset(int offset);  // replies carry the request's sequence plus offset
    void setWrongFrameId(bool on);       // replies carry another frame id
    void setVersionReplyLength(int n);   // the version reply has n bytes (-1: the real 4)

    // Requests received (header included) and their frame ids, oldest first.
    QList<QByteArray> requests() const;
    QList<quint16> frameIds() const;
    // Whether the last request used the 5-byte header.
    bool lastRequestExtended() const;

    static bool isExtendedHeader(const QByteArray& frame);
    static quint16 frameIdOf(const QByteArray& frame);
    static QByteArray parametersOf(const QByteArray& frame);

protected:
    virtual Answer answer(quint16 frameId, const QByteArray& parameters);
    Answer airAnswer(quint16 frameId, const QByteArray& parameters, bool& handled);
    // Incoming-message callback parameters of text from a sender.
    QByteArray incoming(quint16 sender, qint8 rssi, quint8 lqi, const QByteArray& text, bool broadcast) const;
    RadioNode* nodeAt(quint16 shortAddress);
    RadioNode* nodeBySerial(quint32 serialNumber);
    // The node's unit's answers to line; a network change it takes moves the node.
    QStringList unitTakes(RadioNode& node, const QString& line);
    QByteArray buildFrame(quint8 sequence, bool extended, quint16 frameId, const QByteArray& parameters) const;

    mutable QRecursiveMutex m_lock;
    int m_protocolVersion;
    quint16 m_nodeId = 0x0000;
    QMap<quint8, quint16> m_config;
    QList<quint8> m_configOrder;
    QHash<quint8, quint8> m_configStatus;
    QByteArray m_securityState;
    QHash<quint16, Handler> m_handlers;
    QList<QByteArray> m_unsolicited;
    QList<QByteArray> m_requests;
    quint8 m_lastSequence = 0;
    bool m_lastExtended = false;
    bool m_silent = false;
    int m_sequenceOffset = 0;
    bool m_wrongFrameId = false;
    int m_versionReplyLength = -1;

    QList<AirNetwork> m_networks;
    QList<RadioNode> m_nodes;
    QList<AirMessage> m_airMessages;
    bool m_loopback = false;
    bool m_sendsNeedNetwork = false;
    quint8 m_messageSentStatus = 0;
    bool m_messageSentSilent = false;
    bool m_scanNeverCompletes = false;
    bool m_joinNeverReported = false;
    bool m_onNetwork = false;
    QByteArray m_networkParameters;
    int m_joinNodeType = -1;
};

}  // namespace fwpeer
