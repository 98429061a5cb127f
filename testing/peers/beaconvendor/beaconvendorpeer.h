#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fwpeer {

// A loopback HTTP/1.1 server standing in for the beacon vendor's device API.
// Answers every request with the configured reply and records what it got.
class BeaconVendorPeer
{
public:
    struct Request
    {
        std::string method;
        std::string target;  // path and query
        std::map<std::string, std::string> headers;  // names in lower case
    };

    BeaconVendorPeer();
    ~BeaconVendorPeer();

    uint16_t port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

    void setReply(int status, std::string reason, std::string body);
    // Without a declared length the body ends where the connection closes.
    void setLengthDeclared(bool declared);
    // Header lines sent beside the usual ones.
    void setHeaders(std::vector<std::pair<std::string, std::string>> headers);
    std::vector<Request> requests() const;

private:
    void serve();
    void answer(int fd);

    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    int m_status = 200;
    std::string m_reason = "OK";
    std::string m_body = R"({"devices":[]})";
    bool m_declared = true;
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::vector<Request> m_requests;
};

}  // namespace fwpeer
