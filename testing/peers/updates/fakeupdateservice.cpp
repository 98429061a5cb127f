#include "fakeupdateservice.h"

#include <openssl/evp.h>

#include <cstdio>
#include <nlohmann/json.hpp>

namespace fwpeer {

FakeUpdateService::FakeUpdateService(const TestPki& pki, std::string listPath)
    : m_server(FakeBackend::Options{true, pki.serverCert().string(), pki.serverKey().string(), {}, false}),
      m_listPath(std::move(listPath))
{
    m_server.on("GET", m_listPath,
                [this](const BackendRequest&) { return BackendReply(200, listBody(), "application/json"); });
}

bool FakeUpdateService::start()
{
    return m_server.start();
}

void FakeUpdateService::addChannel(Channel channel)
{
    if (!channel.fileName.empty()) {
        m_server.on("GET", "/files/" + channel.fileName,
                    BackendReply(200, channel.body, "application/octet-stream"));
    }
    m_channels.push_back(std::move(channel));
}

void FakeUpdateService::setListBody(std::string body)
{
    m_rawList = std::move(body);
    m_raw = true;
}

std::string FakeUpdateService::listBody() const
{
    if (m_raw)
        return m_rawList;
    nlohmann::json data = nlohmann::json::array();
    for (const Channel& c : m_channels) {
        data.push_back({{"id", c.id},
                        {"type", c.type},
                        {"attributes",
                         {{"name", c.name},
                          {"latest-version", c.version},
                          {"file-url", c.fileUrl.empty() ? fileUrl(c.fileName) : c.fileUrl},
                          {"md5-hash", c.md5.empty() ? md5Hex(c.body) : c.md5},
                          {"public", true}}}});
    }
    return nlohmann::json{{"data", data}}.dump();
}

std::vector<std::string> FakeUpdateService::log() const
{
    std::vector<std::string> lines;
    for (const BackendRequest& r : m_server.requests()) {
        lines.push_back(r.method + " " + r.target);
        if (r.hasHeader("authorization"))
            lines.push_back("Authorization: " + r.header("authorization"));
        if (r.hasHeader("user-agent"))
            lines.push_back("User-Agent: " + r.header("user-agent"));
    }
    return lines;
}

int FakeUpdateService::listRequests() const
{
    return m_server.count("GET", m_listPath);
}

std::string FakeUpdateService::md5Hex(const std::string& data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
    std::string hex;
    char buf[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        hex += buf;
    }
    return hex;
}

}  // namespace fwpeer
