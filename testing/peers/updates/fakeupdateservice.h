#pragma once
#include <string>
#include <vector>

#include "fakebackend.h"
#include "testpki.h"

namespace fwpeer {

// Fake update service: serves a channel list at its path and each channel's
// file below "/files/", over TLS with the test CA's server certificate, and
// keeps a log of the request lines and the two headers the client sends.
class FakeUpdateService
{
public:
    struct Channel
    {
        std::string id;
        std::string name;
        std::string version;
        std::string fileName;  // served at /files/<fileName>
        std::string body;      // the file's content
        std::string md5;       // the list's digest; the body's when empty
        std::string fileUrl;   // the list's address; this service's when empty
        std::string type = "channels";
    };

    explicit FakeUpdateService(const TestPki& pki, std::string listPath = "/vexmoor/resources/channels");

    bool start();
    std::string url() const { return m_server.url(); }
    std::string fileUrl(const std::string& fileName) const { return url() + "/files/" + fileName; }

    void addChannel(Channel channel);
    // Replaces the list's body with raw text (for malformed lists).
    void setListBody(std::string body);
    // The list's body as served now.
    std::string listBody() const;

    // "GET /path", then "Authorization: ..." and "User-Agent: ..." when sent, per request.
    std::vector<std::string> log() const;
    int listRequests() const;
    FakeBackend& server() { return m_server; }

    static std::string md5Hex(const std::string& data);

private:
    FakeBackend m_server;
    std::string m_listPath;
    std::vector<Channel> m_channels;
    std::string m_rawList;
    bool m_raw = false;
};

}  // namespace fwpeer
