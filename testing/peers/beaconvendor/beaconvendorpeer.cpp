/*
 * Serves canned HTTP replies from a background thread that takes one connection at a time. serve()
 * accepts, answer() reads the request head, records it and sends the reply, and the connection is
 * then closed, so each carries a single request. The setters and requests() run on the caller's
 * thread and share the reply settings and the request list with answer() under m_mutex.
 */
#include "beaconvendorpeer.h"

#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace fwpeer {

BeaconVendorPeer::BeaconVendorPeer()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname() below reads back which one it chose.
    addr.sin_port = 0;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 8) != 0)
        throw std::runtime_error("bind/listen failed");
    socklen_t len = sizeof addr;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    // Started last, because serve() uses the listening socket at once.
    m_thread = std::thread([this] { serve(); });
}

BeaconVendorPeer::~BeaconVendorPeer()
{
    // The order matters: the flag ends the loop, join() waits for a connection still being
    // answered, and only then is the descriptor closed, so the thread never polls a closed one.
    m_stop = true;
    m_thread.join();
    ::close(m_listenFd);
}

void BeaconVendorPeer::setReply(int status, std::string reason, std::string body)
{
    std::lock_guard lock(m_mutex);
    m_status = status;
    m_reason = std::move(reason);
    m_body = std::move(body);
}

void BeaconVendorPeer::setLengthDeclared(bool declared)
{
    std::lock_guard lock(m_mutex);
    m_declared = declared;
}

void BeaconVendorPeer::setHeaders(std::vector<std::pair<std::string, std::string>> headers)
{
    std::lock_guard lock(m_mutex);
    m_headers = std::move(headers);
}

std::vector<BeaconVendorPeer::Request> BeaconVendorPeer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void BeaconVendorPeer::serve()
{
    while (!m_stop) {
        pollfd p{m_listenFd, POLLIN, 0};
        // The 20 ms timeout bounds how long an idle thread takes to notice m_stop.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        answer(fd);
        ::close(fd);
    }
}

void BeaconVendorPeer::answer(int fd)
{
    std::string head;
    char buf[2048];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        // A client silent for two seconds is dropped without a reply and without an entry in
        // requests().
        if (::poll(&p, 1, 2000) <= 0)
            return;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        head.append(buf, static_cast<size_t>(n));
    }
    Request req;
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    // For "GET /v1?x=1 HTTP/1.1" the spaces are at 3 and 11, so the target is the 7 characters
    // from 4.
    size_t sp1 = first.find(' ');
    size_t sp2 = first.find(' ', sp1 + 1);
    req.method = first.substr(0, sp1);
    req.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t pos = lineEnd + 2;
    while (pos < head.size()) {
        size_t e = head.find("\r\n", pos);
        if (e == std::string::npos || e == pos)
            break;
        std::string line = head.substr(pos, e - pos);
        pos = e + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(0, 1);
        // A repeated header keeps its last value.
        req.headers[name] = value;
    }
    std::string reply;
    {
        std::lock_guard lock(m_mutex);
        // Recorded before anything is sent, so a client that has its reply finds the request in
        // requests().
        m_requests.push_back(req);
        reply = "HTTP/1.1 " + std::to_string(m_status) + " " + m_reason + "\r\nContent-Type: application/json\r\n";
        if (m_declared)
            reply += "Content-Length: " + std::to_string(m_body.size()) + "\r\n";
        for (const auto& [name, value] : m_headers)
            reply += name + ": " + value + "\r\n";
        reply += "Connection: close\r\n\r\n" + m_body;
    }
    size_t sent = 0;
    while (sent < reply.size()) {
        // send() may take just part of the data, hence the loop; MSG_NOSIGNAL turns a closed peer
        // into an error instead of a SIGPIPE.
        ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<size_t>(n);
    }
}

}  // namespace fwpeer
