#include "serialport.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace pt7usb {

namespace {
std::string sysError(const std::string& op, const std::string& path)
{
    return op + " " + path + ": " + std::strerror(errno);
}
}  // namespace

SerialPort::SerialPort(SerialPort&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path))
{
    other.m_fd = -1;
}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept
{
    if (this != &other) {
        close();
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

SerialPort::~SerialPort()
{
    close();
}

std::expected<SerialPort, std::string> SerialPort::open(const std::string& path)
{
    SerialPort port;
    port.m_path = path;
    port.m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (port.m_fd < 0) return std::unexpected(sysError("open", path));
    if (!::isatty(port.m_fd)) return std::unexpected(std::string("File is not a tty"));

    termios t{};
    if (::tcgetattr(port.m_fd, &t) != 0) return std::unexpected(sysError("tcgetattr", path));
    t.c_iflag &= ~(IGNBRK | BRKINT | ICRNL | INLCR | IGNCR | PARMRK | INPCK | ISTRIP | IXON | IXOFF | IXANY);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    if (::tcsetattr(port.m_fd, TCSANOW, &t) != 0) return std::unexpected(sysError("tcsetattr", path));

    const int flags = ::fcntl(port.m_fd, F_GETFL);
    if (flags < 0 || ::fcntl(port.m_fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return std::unexpected(sysError("fcntl", path));
    return port;
}

std::expected<size_t, std::string> SerialPort::read(char* buf, size_t size, int timeoutMs)
{
    if (m_fd < 0) return std::unexpected(std::string("read on a closed port"));
    if (timeoutMs >= 0) {
        pollfd p{m_fd, POLLIN, 0};
        int r;
        do {
            r = ::poll(&p, 1, timeoutMs);
        } while (r < 0 && errno == EINTR);
        if (r < 0) return std::unexpected(sysError("read", m_path));
        if (r == 0)
            return std::unexpected("read " + m_path + ": no reply within " + std::to_string(timeoutMs) + " ms");
    }
    ssize_t n;
    do {
        n = ::read(m_fd, buf, size);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return std::unexpected(sysError("read", m_path));
    if (n == 0) return std::unexpected(std::string("EOF"));
    return static_cast<size_t>(n);
}

std::expected<void, std::string> SerialPort::write(std::string_view data)
{
    if (m_fd < 0) return std::unexpected(std::string("write on a closed port"));
    while (!data.empty()) {
        const ssize_t n = ::write(m_fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(sysError("write", m_path));
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

void SerialPort::dropInput()
{
    if (m_fd >= 0) ::tcflush(m_fd, TCIFLUSH);
}

void SerialPort::close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

}  // namespace pt7usb
