/*
 * Opens a pseudo-terminal pair and reads its master side on a thread of its own. That thread
 * sleeps in poll() on the master and a wake pipe, records each chunk, then passes it to the
 * handler. Writers, drain checks and close() share the descriptor lock, while received bytes have
 * a separate one. Hanging up ends the reader before the descriptors go.
 */
#include "ptymaster.h"

#include <QThread>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fwpeer {

PtyMaster::PtyMaster()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return;
    char name[128] = {};
    // The wake pipe comes last, so a failure here leaves no pipe ends to close; the object then
    // stays with isOpen() false and start() does nothing.
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 || ::ptsname_r(m_master, name, sizeof name) != 0
        || ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
    m_keepSlave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
}

PtyMaster::~PtyMaster()
{
    hangUp();
    for (int& fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool PtyMaster::isOpen() const
{
    QMutexLocker locker(&m_fdLock);
    return m_master >= 0;
}

void PtyMaster::start(std::function<void(const QByteArray&)> onBytes)
{
    if (m_thread.joinable() || m_master < 0)
        return;
    m_onBytes = std::move(onBytes);
    m_stop = false;
    m_thread = std::thread([this] { loop(); });
}

void PtyMaster::stop()
{
    // The flag is set before the byte is written: poll() waits without a timeout, so the byte is
    // what wakes an idle reader, which then sees the flag.
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char c = 'x';
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &c, 1);
    }
    // The handler may hang up its own terminal, and a thread can't join itself. It stays joinable
    // then, and a later stop() from another thread, at the latest the destructor's, joins it.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    // A leftover wake byte would end the next reader at its first poll().
    if (m_wake[0] >= 0) {
        char buf[16];
        while (::read(m_wake[0], buf, sizeof buf) > 0) {
        }
    }
}

void PtyMaster::hangUp()
{
    stop();
    close();
}

void PtyMaster::close()
{
    QMutexLocker locker(&m_fdLock);
    if (m_master >= 0)
        ::close(m_master);
    if (m_keepSlave >= 0)
        ::close(m_keepSlave);
    m_master = -1;
    m_keepSlave = -1;
}

bool PtyMaster::write(const QByteArray& bytes)
{
    // Held for the whole buffer, so two callers' bytes don't mix and close() can't take the
    // descriptor midway. After a short write, say 4 of 10 bytes, the loop offers the remaining 6.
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

bool PtyMaster::waitUntilDrained(int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int pending = 0;
        {
            QMutexLocker locker(&m_fdLock);
            // The kept slave descriptor shares its input queue with the port's, so this counts
            // what the port has yet to read. The lock is dropped between checks to let writers and
            // close() in.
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

QByteArray PtyMaster::received() const
{
    QMutexLocker locker(&m_rxLock);
    return m_received;
}

int PtyMaster::portOpenings() const
{
    int keep = -1;
    {
        QMutexLocker locker(&m_fdLock);
        keep = m_keepSlave;
    }
    const QByteArray slave = m_slavePath.toLocal8Bit();
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int n = 0;
    while (const dirent* e = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        // Skips "." and "..", which hold no number, the kept slave and the descriptor of this
        // directory scan.
        if (end == e->d_name || *end != '\0' || fd == keep || fd == ::dirfd(dir))
            continue;
        char target[256];
        const QByteArray link = QByteArray("/proc/self/fd/") + e->d_name;
        const ssize_t length = ::readlink(link.constData(), target, sizeof target);
        // readlink() adds no terminator, so lengths are compared first; its -1 on failure matches
        // no path.
        n += length == slave.size() && std::memcmp(target, slave.constData(), size_t(length)) == 0;
    }
    ::closedir(dir);
    return n;
}

void PtyMaster::loop()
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
        if (!(fds[0].revents & POLLIN)) {
            // A hung-up terminal makes poll() return at once, so the pause keeps this loop from
            // spinning.
            if (fds[0].revents & (POLLHUP | POLLERR))
                QThread::msleep(1);
            continue;
        }
        char buf[4096];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            continue;
        const QByteArray chunk(buf, int(n));
        {
            QMutexLocker locker(&m_rxLock);
            m_received.append(chunk);
        }
        // Runs outside m_rxLock, so the handler may call received(), which already includes this
        // chunk.
        if (m_onBytes)
            m_onBytes(chunk);
    }
}

}  // namespace fwpeer
