#pragma once
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace pt7usb {

// A serial device opened raw at 115200 8N1 with blocking reads.
class SerialPort
{
public:
    SerialPort() = default;
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort();

    static std::expected<SerialPort, std::string> open(const std::string& path);

    // Reads 1 to size bytes; timeoutMs < 0 waits without limit.
    std::expected<size_t, std::string> read(char* buf, size_t size, int timeoutMs);
    std::expected<void, std::string> write(std::string_view data);
    // Drops what was received and not yet read.
    void dropInput();
    void close();
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    std::string m_path;
};

}  // namespace pt7usb
