#pragma once
// Records and frame ids of the EZSP commands the gateways send, laid out as
// they go to the coprocessor, and the log form of frames that carry keys.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace ezsp {
enum FrameId : quint16 {
    Version = 0x00,
    StackStatusHandler = 0x19,
    StartScan = 0x1A,
    NetworkFoundHandler = 0x1B,
    ScanCompleteHandler = 0x1C,
    FormNetwork = 0x1E,
    JoinNetwork = 0x1F,
    LeaveNetwork = 0x20,
    PermitJoining = 0x22,
    GetNodeId = 0x27,
    SendUnicast = 0x34,
    SendBroadcast = 0x36,
    MessageSentHandler = 0x3F,
    SendManyToOneRouteRequest = 0x41,
    IncomingMessageHandler = 0x45,
    GetConfigurationValue = 0x52,
    SetConfigurationValue = 0x53,
    SetInitialSecurityState = 0x68,
};

enum ConfigId : quint8 {
    ConfigStackProfile = 0x0C,
    ConfigSecurityLevel = 0x0D,
    ConfigMaxHops = 0x10,
    ConfigSupportedNetworks = 0x2D,
};

// Header length of a request or reply frame of the protocol version.
inline int headerLength(int protocolVersion)
{
    return protocolVersion < 8 ? 3 : 5;
}

// Whether a frame (header included, either header form) carries key material.
bool frameCarriesKeys(const QByteArray& frame);
// Hexadecimal text of a frame for the log: key bytes shown as "**".
QString loggableHex(const QByteArray& frame);
// Upper-case hexadecimal pairs joined by separator, count bytes from `from` shown as "**".
QString maskedHex(const QByteArray& bytes, int from, int count, const QString& separator);
}  // namespace ezsp

struct ezspEmberNetworkParameters
{
    quint64 extendedPanId = 0x00000000DECAFBADull;
    quint16 panId = 0xE89D;
    qint8 radioTxPower = 0;
    quint8 radioChannel = 20;
    quint8 joinMethod = 1;
    quint8 reserved[11] = {};  // network manager id, network update id, padding
    quint64 channels = 0;

    QByteArray toBytes() const;
};
static_assert(sizeof(ezspEmberNetworkParameters) == 32);

struct ezspEmberInitialSecurityState
{
    quint16 bitmask = 0;
    quint8 preconfiguredKey[16] = {};
    quint8 networkKey[16] = {};
    quint8 networkKeySequenceNumber = 0;
    quint8 preconfiguredTrustCenterEui64[8] = {};
    quint8 padding[5] = {};

    QByteArray toBytes() const;
    // Offset and length of the key bytes in toBytes().
    static constexpr int keyOffset = 2;
    static constexpr int keyLength = 32;
};
static_assert(sizeof(ezspEmberInitialSecurityState) == 48);

// APS frame of the send commands and of incoming messages (11 bytes on the wire).
struct ezspEmberApsFrame
{
    quint16 profileId = 0;
    quint16 clusterId = 0;
    quint8 sourceEndpoint = 0;
    quint8 destinationEndpoint = 0;
    quint16 options = 0;
    quint16 groupId = 0;
    quint8 sequence = 0;

    QByteArray toBytes() const;
    static constexpr int size = 11;
};

// Counters of one class of gateway commands.
struct ezspBookkeepingParameters
{
    qint32 totalCommands = 0;
    qint32 retries = 0;
    qint32 successes = 0;
    qint32 timeouts = 0;
    qint32 errors = 0;
    qint32 failures = 0;
    qint32 totalCompletionTime = 0;
    qint32 minCompletionTime = -1;
    qint32 maxCompletionTime = 0;

    // Counts one success that took ms milliseconds.
    void addSuccess(qint32 ms);
};

// Nine level-800 lines of the counters against the time-out.
void printBookkeepingParameters(const ezspBookkeepingParameters& p, int timeoutMs);
