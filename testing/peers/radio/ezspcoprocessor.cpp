#include "ezspcoprocessor.h"

#include <utility>

namespace fwpeer {

namespace {

enum : quint16 {
    kVersion = 0x00,
    kGetNodeId = 0x27,
    kGetConfigurationValue = 0x52,
    kSetConfigurationValue = 0x53,
    kSetInitialSecurityState = 0x68,
};

constexpr quint8 kStackType = 0x02;
constexpr quint16 kStackVersion = 0x6720;
constexpr quint8 kEzspBadConfigId = 0x36;

}  // namespace

EzspCoprocessor::EzspCoprocessor(int protocolVersion) : m_protocolVersion(protocolVersion) {}

bool EzspCoprocessor::isExtendedHeader(const QByteArray& frame)
{
    return frame.size() >= 5 && quint8(frame[2]) == 0x01;
}

quint16 EzspCoprocessor::frameIdOf(const QByteArray& frame)
{
    if (isExtendedHeader(frame))
        return quint16(quint8(frame[3]) | (quint8(frame[4]) << 8));
    return frame.size() >= 3 ? quint8(frame[2]) : 0xFFFF;
}

QByteArray EzspCoprocessor::parametersOf(const QByteArray& frame)
{
    return frame.mid(isExtendedHeader(frame) ? 5 : 3);
}

QByteArray EzspCoprocessor::buildFrame(quint8 sequence, bool extended, quint16 frameId,
                                       const QByteArray& parameters) const
{
    QByteArray f;
    f.append(char(sequence));
    f.append(char(0x80));  // response
    if (extended)
        f.append(char(0x01)).append(char(frameId & 0xFF)).append(char(frameId >> 8));
    else
        f.append(char(frameId));
    return f + parameters;
}

QList<QByteArray> EzspCoprocessor::handle(const QByteArray& request)
{
    QMutexLocker locker(&m_lock);
    if (request.size() < 3)
        return {};
    m_requests << request;
    const bool extended = isExtendedHeader(request);
    const quint16 id = frameIdOf(request);
    m_lastSequence = quint8(request[0]);
    m_lastExtended = extended;
    if (m_silent)
        return {};
    const auto handler = m_handlers.constFind(id);
    const Answer a = handler != m_handlers.constEnd() ? (*handler)(parametersOf(request))
                                                      : answer(id, parametersOf(request));
    QList<QByteArray> out = a.rawBefore;
    if (!a.silent) {
        const quint8 seq = quint8(m_lastSequence + m_sequenceOffset);
        const quint16 replyId = m_wrongFrameId ? quint16(id ^ 0x40) : id;
        out << buildFrame(seq, extended, replyId, a.parameters);
    }
    for (const auto& [cbId, params] : a.callbacks)
        out << buildFrame(m_lastSequence, extended, cbId, params);
    return out;
}

EzspCoprocessor::Answer EzspCoprocessor::answer(quint16 frameId, const QByteArray& p)
{
    Answer a;
    switch (frameId) {
    case kVersion: {
        QByteArray r;
        r.append(char(m_protocolVersion)).append(char(kStackType));
        r.append(char(kStackVersion & 0xFF)).append(char(kStackVersion >> 8));
        if (m_versionReplyLength >= 0)
            r = r.leftJustified(m_versionReplyLength, '\0', true);
        a.parameters = r;
        break;
    }
    case kGetNodeId:
        a.parameters.append(char(m_nodeId & 0xFF)).append(char(m_nodeId >> 8));
        break;
    case kSetConfigurationValue: {
        if (p.size() < 3) {
            a.parameters = QByteArray(1, char(kEzspBadConfigId));
            break;
        }
        const quint8 cid = quint8(p[0]);
        const quint8 status = m_configStatus.value(cid, 0);
        if (status == 0) {
            m_config[cid] = quint16(quint8(p[1]) | (quint8(p[2]) << 8));
            m_configOrder << cid;
        }
        a.parameters = QByteArray(1, char(status));
        break;
    }
    case kGetConfigurationValue: {
        const quint8 cid = p.isEmpty() ? 0 : quint8(p[0]);
        const quint16 v = m_config.value(cid, 0);
        a.parameters.append(char(m_config.contains(cid) ? 0 : kEzspBadConfigId));
        a.parameters.append(char(v & 0xFF)).append(char(v >> 8));
        break;
    }
    case kSetInitialSecurityState:
        m_securityState = p;
        a.parameters = QByteArray(1, char(0));
        break;
    default:
        // invalidCommand with EZSP_ERROR_INVALID_FRAME_ID
        a.parameters = QByteArray(1, char(0x31));
        break;
    }
    return a;
}

void EzspCoprocessor::setHandler(quint16 frameId, Handler handler)
{
    QMutexLocker locker(&m_lock);
    m_handlers.insert(frameId, std::move(handler));
}

void EzspCoprocessor::queueCallback(quint16 frameId, const QByteArray& parameters)
{
    QMutexLocker locker(&m_lock);
    m_unsolicited << buildFrame(m_lastSequence, m_lastExtended, frameId, parameters);
}

QList<QByteArray> EzspCoprocessor::takeUnsolicited()
{
    QMutexLocker locker(&m_lock);
    return std::exchange(m_unsolicited, {});
}

void EzspCoprocessor::setProtocolVersion(int version)
{
    QMutexLocker locker(&m_lock);
    m_protocolVersion = version;
}

int EzspCoprocessor::protocolVersion() const
{
    QMutexLocker locker(&m_lock);
    return m_protocolVersion;
}

void EzspCoprocessor::setNodeId(quint16 id)
{
    QMutexLocker locker(&m_lock);
    m_nodeId = id;
}

bool EzspCoprocessor::hasConfigValue(quint8 id) const
{
    QMutexLocker locker(&m_lock);
    return m_config.contains(id);
}

quint16 EzspCoprocessor::configValue(quint8 id) const
{
    QMutexLocker locker(&m_lock);
    return m_config.value(id, 0);
}

QList<quint8> EzspCoprocessor::configOrder() const
{
    QMutexLocker locker(&m_lock);
    return m_configOrder;
}

void EzspCoprocessor::setConfigStatus(quint8 id, quint8 status)
{
    QMutexLocker locker(&m_lock);
    m_configStatus[id] = status;
}

QByteArray EzspCoprocessor::securityState() const
{
    QMutexLocker locker(&m_lock);
    return m_securityState;
}

void EzspCoprocessor::setSilent(bool on)
{
    QMutexLocker locker(&m_lock);
    m_silent = on;
}

void EzspCoprocessor::setSequenceOffset(int offset)
{
    QMutexLocker locker(&m_lock);
    m_sequenceOffset = offset;
}

void EzspCoprocessor::setWrongFrameId(bool on)
{
    QMutexLocker locker(&m_lock);
    m_wrongFrameId = on;
}

void EzspCoprocessor::setVersionReplyLength(int n)
{
    QMutexLocker locker(&m_lock);
    m_versionReplyLength = n;
}

QList<QByteArray> EzspCoprocessor::requests() const
{
    QMutexLocker locker(&m_lock);
    return m_requests;
}

QList<quint16> EzspCoprocessor::frameIds() const
{
    QMutexLocker locker(&m_lock);
    QList<quint16> ids;
    for (const QByteArray& r : m_requests)
        ids << frameIdOf(r);
    return ids;
}

bool EzspCoprocessor::lastRequestExtended() const
{
    QMutexLocker locker(&m_lock);
    return m_lastExtended;
}

}  // namespace fwpeer
