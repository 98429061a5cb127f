#include "tcpembergateway.h"

#include <QTcpSocket>
#include <QThread>

#include "kxclock.h"
#include "kxgn.h"
#include "kxworker.h"

namespace {

constexpr int s_socketWaitMs = 1000;
constexpr int s_connectWaitMs = 2000;
constexpr int s_threadPollMs = 20;

}  // namespace

TCPEmberGateway::TCPEmberGateway(const QHostAddress& address, int port)
{
    initialize(address, port);
}

TCPEmberGateway::TCPEmberGateway(const QString& address, int port)
{
    initialize(QHostAddress(address), port);
}

void TCPEmberGateway::initialize(const QHostAddress& address, int port)
{
    m_type = TypeTCPEmber;
    m_hostAddress = address;
    m_address = address.toString();
    m_tcpPort = port;
    m_dhcp = address.toIPv4Address() == 0;
    m_socket = nullptr;
    m_thread = new KXWorker;
    moveToThread(m_thread);
    connect(m_thread, &QThread::started, this, &TCPEmberGateway::threadStarted);
    connect(this, &TCPEmberGateway::beginConnection, this, &TCPEmberGateway::threadConnect);
    connect(this, &TCPEmberGateway::endConnection, this, &TCPEmberGateway::threadDisconnect);
    connect(this, &TCPEmberGateway::outputDataAvailable, this, &TCPEmberGateway::threadWrite);
}

TCPEmberGateway::~TCPEmberGateway()
{
    closeConnection();
    if (m_thread->isRunning()) {
        KXDebug(100, Q_FUNC_INFO) << "Trying to delete thread while it's still running - telling it to exit now";
        stopSocketThread();
    }
    delete m_socket;
    delete m_thread;
}

RVOpenStatus TCPEmberGateway::fromDomElementWorker(RVModel* model, int version, bool merge)
{
    const RVOpenStatus status = EmberGateway::fromDomElementWorker(model, version, merge);
    const QHostAddress fixed(m_address);
    if (status == RVOpenStatus::Success && !fixed.isNull())
        m_hostAddress = fixed;
    return status;
}

QString TCPEmberGateway::toString() const
{
    return QStringLiteral("TCPEmberGateway");
}

void TCPEmberGateway::stopSocketThread()
{
    // The stop flag ends the device waits of whatever the thread runs.
    m_thread->cancel();
    m_thread->exit(0);
    const qint64 start = clock()->steadyMs();
    bool reported = false;
    while (!m_thread->wait(s_threadPollMs)) {
        if (!reported && clock()->steadyMs() - start >= s_threadEndMs) {
            KXDebug(1, Q_FUNC_INFO) << "Socket thread of" << m_hostAddress.toString() << "did not end within"
                                    << s_threadEndMs << "ms; waiting for it to end";
            reported = true;
        }
    }
    if (reported)
        KXDebug(1, Q_FUNC_INFO) << "Socket thread of" << m_hostAddress.toString() << "ended after"
                                << int(clock()->steadyMs() - start) << "ms";
}

void TCPEmberGateway::threadStarted()
{
    QMutexLocker locker(&m_mutex);
    m_socket = new QTcpSocket;
    connect(m_socket, &QTcpSocket::connected, this, &TCPEmberGateway::socketConnected, Qt::QueuedConnection);
    connect(m_socket, &QTcpSocket::disconnected, this, &TCPEmberGateway::socketDisconnected, Qt::QueuedConnection);
    connect(m_socket, &QTcpSocket::readyRead, this, &TCPEmberGateway::socketHasDataAvailable, Qt::QueuedConnection);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TCPEmberGateway::socketError, Qt::QueuedConnection);
    m_waitCondition.wakeAll();
}

void TCPEmberGateway::threadConnect(QHostAddress address, int port)
{
    QMutexLocker locker(&m_mutex);
    if (m_socket)
        m_socket->connectToHost(address, quint16(port), QIODevice::ReadWrite);
}

void TCPEmberGateway::threadDisconnect()
{
    QMutexLocker locker(&m_mutex);
    if (m_socket)
        m_socket->close();
    m_waitCondition.wakeAll();
}

void TCPEmberGateway::threadWrite(QByteArray data)
{
    QMutexLocker locker(&m_mutex);
    if (m_socket)
        m_socket->write(data);
}

void TCPEmberGateway::socketConnected()
{
    QMutexLocker locker(&m_mutex);
    KXDebug(200, Q_FUNC_INFO) << "Socket connected";
    m_waitCondition.wakeAll();
}

void TCPEmberGateway::socketDisconnected()
{
    QMutexLocker locker(&m_mutex);
    KXDebug(200, Q_FUNC_INFO) << "Socket disconnected";
    m_pendingLength = 0;
    m_pendingPayload.clear();
    m_waitCondition.wakeAll();
}

void TCPEmberGateway::socketError(QAbstractSocket::SocketError)
{
    QMutexLocker locker(&m_mutex);
    if (!m_socket) {
        KXDebug(100, Q_FUNC_INFO) << "Socket error ocurred with null socket?";
        return;
    }
    KXDebug(100, Q_FUNC_INFO) << "Socket error:" << m_socket->errorString();
}

void TCPEmberGateway::socketHasDataAvailable()
{
    QMutexLocker locker(&m_mutex);
    if (!m_socket)
        return;
    for (;;) {
        if (m_pendingLength > 0) {
            m_pendingPayload += m_socket->read(m_pendingLength - m_pendingPayload.size());
            if (m_pendingPayload.size() < m_pendingLength)
                return;
        } else {
            if (m_socket->bytesAvailable() <= 3)
                return;
            const QByteArray head = m_socket->read(3);
            if (head.size() < 3) {
                KXDebug(100, Q_FUNC_INFO) << "Unable to read at least 3 bytes - cannot be a CASH header";
                return;
            }
            if (head.at(0) != 'K' || head.at(1) != 'X') {
                KXDebug(100, Q_FUNC_INFO) << "Didn't find a CASH header";
                return;
            }
            const int length = qint8(head.at(2));
            if (length < 1) {
                KXDebug(100, Q_FUNC_INFO) << "CASH header says we have zero bytes...";
                return;
            }
            m_pendingLength = length;
            m_pendingPayload = m_socket->read(length);
            if (m_pendingPayload.size() < m_pendingLength)
                return;
        }
        const QByteArray payload = std::exchange(m_pendingPayload, {});
        const int announced = std::exchange(m_pendingLength, 0);
        KXDebug(100, Q_FUNC_INFO) << "Emitting data frame " << ezsp::loggableHex(payload) << " of size ("
                                  << int(payload.size()) << "/" << announced << " )";
        EmberGateway::slotRcvdFrame(payload);
    }
}

KXResult TCPEmberGateway::openConnection()
{
    closeConnection();
    QMutexLocker locker(&m_mutex);
    if (!wirelessReset())
        KXDebug(100, Q_FUNC_INFO) << "Unable to do a wireless reset, could cause future badness";
    if (!m_thread->isRunning())
        m_thread->clearCancel();
    m_thread->start();
    while (!m_socket) {
        if (!m_waitCondition.wait(&m_mutex, s_socketWaitMs)) {
            KXDebug(100, Q_FUNC_INFO) << "Timed out waiting for socket to be created";
            return KXResult::Failure;
        }
    }
    emit beginConnection(m_hostAddress, m_tcpPort);
    for (;;) {
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            locker.unlock();
            return isRealGateway() ? KXResult::Success : KXResult::Failure;
        }
        if (!m_waitCondition.wait(&m_mutex, s_connectWaitMs)) {
            KXDebug(100, Q_FUNC_INFO) << "Timed out trying to connect to" << m_hostAddress.toString();
            return KXResult::Failure;
        }
    }
}

KXResult TCPEmberGateway::closeConnection()
{
    // Only a link that is up carries a leave: a gateway never connected (a map's record, gone
    // with its map on the window's thread) has nothing to leave and converses with nobody.
    if (isTransportConnected())
        leaveNetwork();
    QMutexLocker locker(&m_mutex);
    if (!m_socket)
        return KXResult::Success;
    const auto settled = [this] {
        const QAbstractSocket::SocketState s = m_socket->state();
        return s == QAbstractSocket::UnconnectedState || s == QAbstractSocket::ConnectingState;
    };
    if (!settled()) {
        emit endConnection();
        while (!settled()) {
            if (!m_waitCondition.wait(&m_mutex, s_connectWaitMs)) {
                KXDebug(100, Q_FUNC_INFO) << "Timed out trying to disconnect to" << m_hostAddress.toString();
                return KXResult::Failure;
            }
        }
    }
    // The thread's slots take the lock.
    locker.unlock();
    stopSocketThread();
    locker.relock();
    delete m_socket;
    m_socket = nullptr;
    m_pendingLength = 0;
    m_pendingPayload.clear();
    return KXResult::Success;
}

void TCPEmberGateway::transportSendData(const QByteArray& frame)
{
    QByteArray wire("KX");
    wire.append(char(frame.size() & 0xFF));
    wire.append(frame);
    KXDebug(100, Q_FUNC_INFO) << "Writing data " << ezsp::loggableHex(wire).remove(QLatin1Char(' '));
    emit outputDataAvailable(wire);
}

KXResult TCPEmberGateway::getTransportConnectionStatus() const
{
    QMutexLocker locker(&m_mutex);
    return (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) ? KXResult::Success
                                                                              : KXResult::NetworkDisconnected;
}

KXResult TCPEmberGateway::ezspReset()
{
    KXDebug(400, Q_FUNC_INFO);
    openConnection();
    clock()->pause(250);
    m_ezspSequence = 0;
    m_maxHopsSet = false;
    return isRealGateway() ? KXResult::Success : KXResult::Failure;
}

int TCPEmberGateway::ping()
{
    {
        QMutexLocker locker(&m_mutex);
        if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
            return -2;
    }
    if (!isResponsive())
        return -1;
    return m_joined ? 0 : 1;
}

bool TCPEmberGateway::wirelessReset()
{
    KXGN module(m_hostAddress);
    return module.wirelessReset();
}

bool TCPEmberGateway::hardReset()
{
    KXGN module(m_hostAddress);
    return module.hardReset();
}

quint64 TCPEmberGateway::readFWVersion()
{
    KXGN module(m_hostAddress);
    unsigned long value = 0;
    return module.getValue(0, &value) ? value : 0;
}

quint64 TCPEmberGateway::readProductCode()
{
    KXGN module(m_hostAddress);
    unsigned long value = 0;
    return module.getValue(7, &value) ? value : 0;
}

QString TCPEmberGateway::readUserName()
{
    KXGN module(m_hostAddress);
    QString name;
    if (!module.getName(name))
        return QString();
    return name;
}

bool TCPEmberGateway::writeUserName(const QString& name)
{
    KXGN module(m_hostAddress);
    return module.setName(name);
}

bool TCPEmberGateway::fromPhysicalDevice()
{
    m_fwVersion = readFWVersion();
    // Module product codes are kept as the module reports them.
    m_prodCode = readProductCode();
    m_name = m_fwVersion == 0 ? QStringLiteral("<Unsupported in version 0.0.0>") : readUserName();
    return true;
}

bool TCPEmberGateway::toPhysicalDevice()
{
    if (m_fwVersion == 0)
        return true;
    return writeUserName(m_name);
}
