#include "fixtureunitpty.h"

#include <QThread>

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <unistd.h>

namespace fwpeer {

FixtureUnitPty::FixtureUnitPty(quint32 serialNumber) : m_unit(serialNumber)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    m_keepSlave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        m_wake[0] = m_wake[1] = -1;
        closeMaster();
        return;
    }
    m_thread = std::thread([this] { loop(); });
}

FixtureUnitPty::~FixtureUnitPty()
{
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char c = 'x';
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    closeMaster();
    for (int& fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool FixtureUnitPty::isOpen() const
{
    QMutexLocker locker(&m_fdLock);
    return m_master >= 0;
}

void FixtureUnitPty::closeMaster()
{
    QMutexLocker locker(&m_fdLock);
    if (m_master >= 0)
        ::close(m_master);
    if (m_keepSlave >= 0)
        ::close(m_keepSlave);
    m_master = -1;
    m_keepSlave = -1;
}

void FixtureUnitPty::hangUp()
{
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char c = 'x';
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    closeMaster();
}

bool FixtureUnitPty::writeAll(const QByteArray& bytes)
{
    QMutexLocker locker(&m_fdLock);
    qsizetype done = 0;
    while (done < bytes.size()) {
        if (m_master < 0)
            return false;
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool FixtureUnitPty::writeRaw(const QByteArray& bytes)
{
    return writeAll(bytes);
}

bool FixtureUnitPty::waitUntilDrained(int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int pending = 0;
        {
            QMutexLocker locker(&m_fdLock);
            if (m_keepSlave < 0 || ::ioctl(m_keepSlave, FIONREAD, &pending) != 0)
                return false;
        }
        if (pending == 0)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        QThread::msleep(1);
    }
}

bool FixtureUnitPty::waitForRequests(int count, int timeoutMs)
{
    std::unique_lock lock(m_waitLock);
    return m_requestArrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return m_unit.requests().size() >= count; });
}

QByteArray FixtureUnitPty::received() const
{
    QMutexLocker locker(&m_rxLock);
    return m_received;
}

void FixtureUnitPty::loop()
{
    while (!m_stop) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (m_stop || (fds[1].revents & POLLIN))
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        char buf[4096];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            continue;
        {
            QMutexLocker locker(&m_rxLock);
            m_received.append(buf, n);
        }
        m_partial.append(buf, n);
        for (;;) {
            const qsizetype cr = m_partial.indexOf('\r');
            if (cr < 0)
                break;
            const QByteArray raw = m_partial.left(cr);
            m_partial.remove(0, cr + 1);
            const QString line = QString::fromUtf8(raw).trimmed();
            if (!line.isEmpty())
                handleLine(line);
            if (!isOpen())
                return;
        }
    }
}

void FixtureUnitPty::handleLine(const QString& line)
{
    const FixtureUnitScript::Plan plan = m_script.planFor(line);
    QStringList lines;
    if (plan.kind == FixtureUnitScript::Plan::Answer && !plan.replace) {
        lines = m_unit.handle(line);
    } else {
        m_unit.handle(line);  // counts the request; its answer is replaced or withheld
        lines = plan.lines;
    }
    {
        std::lock_guard lock(m_waitLock);
    }
    m_requestArrived.notify_all();

    if (plan.kind == FixtureUnitScript::Plan::Disconnect) {
        closeMaster();
        return;
    }
    if (plan.kind == FixtureUnitScript::Plan::Silence)
        return;

    QByteArray out;
    for (const QString& l : lines)
        out += l.toUtf8() + "\r\n";
    if (plan.delayMs > 0)
        QThread::msleep(plan.delayMs);
    if (plan.pieceBytes <= 0) {
        writeAll(out);
        return;
    }
    for (qsizetype at = 0; at < out.size(); at += plan.pieceBytes) {
        if (at > 0 && plan.pieceGapMs > 0)
            QThread::msleep(plan.pieceGapMs);
        writeAll(out.mid(at, plan.pieceBytes));
    }
}

}  // namespace fwpeer
