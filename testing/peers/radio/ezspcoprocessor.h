#pragma once
// EZSP side of the simulated radio coprocessor: answers request frames
// (either header form) with reply frames and queued callbacks. No transport:
// the ASH pseudo-terminal and the Ethernet module peers carry its frames.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>

#include <functional>

namespace fwpeer {

class EzspCoprocessor
{
public:
    explicit EzspCoprocessor(int protocolVersion = 8);
    virtual ~EzspCoprocessor() = default;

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
};

}  // namespace fwpeer
