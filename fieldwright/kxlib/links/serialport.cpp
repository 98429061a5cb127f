#include "serialport.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "kxdebug.h"

namespace {

// Longest time a write may make no progress before it counts as failed.
constexpr int s_writeStallMs = 2000;

bool speedFor(unsigned int rate, speed_t* speed)
{
    switch (rate) {
    case 0: *speed = B0; return true;
    case 50: *speed = B50; return true;
    case 75: *speed = B75; return true;
    case 110: *speed = B110; return true;
    case 134: *speed = B134; return true;
    case 150: *speed = B150; return true;
    case 200: *speed = B200; return true;
    case 300: *speed = B300; return true;
    case 600: *speed = B600; return true;
    case 1200: *speed = B1200; return true;
    case 1800: *speed = B1800; return true;
    case 2400: *speed = B2400; return true;
    case 4800: *speed = B4800; return true;
    case 9600: *speed = B9600; return true;
    case 19200: *speed = B19200; return true;
    case 38400: *speed = B38400; return true;
    case 57600: *speed = B57600; return true;
    case 115200: *speed = B115200; return true;
    case 230400: *speed = B230400; return true;
    default: return false;
    }
}

QString errorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

}  // namespace

SerialPort::SerialPort(const QString& portName) : m_portName(portName) {}

SerialPort::~SerialPort()
{
    if (m_open)
        closePort();
}

int SerialPort::openPort(unsigned int rate, bool hardwareFlow)
{
    if (m_open)
        return 1;

    speed_t speed = B0;
    if (!speedFor(rate, &speed)) {
        KXDebug(100, Q_FUNC_INFO) << "Usupported baud rate" << rate;
        return 0;
    }

    const QByteArray path = m_portName.toLatin1();
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int err = errno;
        KXDebug(100, Q_FUNC_INFO) << "unable to open serial port " << m_portName << " : " << errorText(err);
        return 0;
    }

    termios tio {};
    if (::tcgetattr(fd, &tio) != 0) {
        const int err = errno;
        KXDebug(100, Q_FUNC_INFO) << "unable to tcgetattr : " << errorText(err);
        ::close(fd);
        return 0;
    }
    if (::cfsetspeed(&tio, speed) != 0) {
        const int err = errno;
        KXDebug(100, Q_FUNC_INFO) << "unable to cfsetspeed : " << errorText(err);
        ::close(fd);
        return 0;
    }

    tio.c_iflag &= ~tcflag_t(ICRNL | IXON | IXOFF | IXANY);
    tio.c_oflag &= ~tcflag_t(OPOST | ONLCR);
    tio.c_lflag &= ~tcflag_t(ICANON | ISIG | ECHO | ECHOE);
    tio.c_cflag &= ~tcflag_t(CSIZE | CSTOPB | PARENB | CREAD | CLOCAL | CRTSCTS);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    if (hardwareFlow)
        tio.c_cflag |= CSTOPB | CRTSCTS;

    if (::tcsetattr(fd, TCSAFLUSH, &tio) != 0) {
        const int err = errno;
        KXDebug(100, Q_FUNC_INFO) << "unable to tcsetattr : " << errorText(err);
        ::close(fd);
        return 0;
    }

    m_handle = fd;
    m_open = true;
    return 1;
}

int SerialPort::closePort()
{
    if (!m_open)
        return 1;
    ::close(m_handle);
    m_handle = -1;
    m_open = false;
    return 0;
}

bool SerialPort::deviceGone(int err) const
{
    // A USB serial device that was unplugged, or a terminal that was hung up.
    return err == ENXIO || err == EIO;
}

void SerialPort::reportFailure(const char* function, const QString& text, int err)
{
    if (m_usbLost)
        return;
    KXDebug(100, function) << text << err << errorText(err);
    if (deviceGone(err)) {
        m_usbLost = true;
        emit sigUsbDisconnected();
    }
}

int SerialPort::writeBytes(const QByteArray& data, int length)
{
    if (!m_open) {
        KXDebug(100, Q_FUNC_INFO) << "file already closed!";
        return 0;
    }
    length = qBound(0, length, int(data.size()));

    // The descriptor is non-blocking: a write may take part of the data, so
    // keep writing until all of it is out, an error, or no progress for a while.
    int written = 0;
    QElapsedTimer stall;
    stall.start();
    while (written < length) {
        const ssize_t n = ::write(m_handle, data.constData() + written, size_t(length - written));
        if (n > 0) {
            written += int(n);
            stall.restart();
            continue;
        }
        const int err = n < 0 ? errno : EAGAIN;
        if (err == EINTR)
            continue;
        if (err == EAGAIN || err == EWOULDBLOCK) {
            const int left = s_writeStallMs - int(stall.elapsed());
            if (left > 0) {
                // Wait until the device takes more; the next write goes on or fails.
                pollfd pfd {m_handle, POLLOUT, 0};
                ::poll(&pfd, 1, left);
                continue;
            }
        }
        reportFailure(Q_FUNC_INFO, QStringLiteral("****** Error writing to serial device : "), err);
        return 0;
    }

    if (m_logWrites) {
        KXDebug d(900, Q_FUNC_INFO);
        if (d.isCollecting())
            d << "Wrote" << written << "of" << length << "byte message:"
              << KXDebug::HexString(m_txMask.feed(data.left(length)));
        else
            m_txMask.skip(data.left(length));
    }
    return written;
}

int SerialPort::bytesAvailable()
{
    if (!m_open)
        return 0;
    int count = 0;
    if (::ioctl(m_handle, FIONREAD, &count) != 0) {
        reportFailure(Q_FUNC_INFO, QStringLiteral("****** Error checking bytes available from serial device : "),
                      errno);
        return 0;
    }
    return count;
}

void SerialPort::waitForInput(int ms, int wakeFd)
{
    pollfd fds[2] = {{m_open ? m_handle : -1, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    if (::poll(fds, 2, ms) > 0 && !(fds[0].revents & POLLIN) && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)))
        ::usleep(useconds_t(ms) * 1000);  // a hung-up device reads as always ready
}

int SerialPort::readBytes(char* buffer, int length)
{
    if (!m_open) {
        KXDebug(100, Q_FUNC_INFO) << "file already closed!";
        return 0;
    }
    const ssize_t n = ::read(m_handle, buffer, size_t(qMax(0, length)));
    if (n < 0) {
        reportFailure(Q_FUNC_INFO, QStringLiteral("****** Error reading from serial device : "), errno);
        return 0;
    }
    buffer[n] = '\0';
    if (!m_logReads)
        return int(n);
    KXDebug d(1000, Q_FUNC_INFO);
    if (d.isCollecting())
        d << "read " << int(n) << " bytes: " << KXDebug::EscapeString(m_rxMask.feed(QByteArray(buffer, int(n))));
    else
        m_rxMask.skip(QByteArray::fromRawData(buffer, qsizetype(n)));
    return int(n);
}
