/*
 * Puts the channel list and the channel files on a FakeBackend over TLS. A file's reply is fixed
 * when its channel is added, but the list is put together anew for each request, from the channels
 * or from the raw text that overrides them. The log and the request count are read back from what
 * the backend recorded.
 */
#include "fakeupdateservice.h"

#include <openssl/evp.h>

#include <cstdio>

namespace fwpeer {

FakeUpdateService::FakeUpdateService(const TestPki& pki, std::string listPath)
    : m_server(FakeBackend::Options{true, pki.serverCert().string(), pki.serverKey().string(), {}, false}),
      m_listPath(std::move(listPath))
{
    // The handler keeps this pointer, so the object must stay at its address while the server can
    // answer.
    m_server.on("GET", m_listPath,
                [this](const BackendRequest&) { return BackendReply(200, listBody(), "application/json"); });
}

bool FakeUpdateService::start()
{
    return m_server.start();
}

void FakeUpdateService::addChannel(Channel channel)
{
    // A channel without a file name is listed but gets no file route. The route copies the body,
    // so it has to be made before the channel is moved away below.
    if (!channel.fileName.empty()) {
        m_server.on("GET", "/files/" + channel.fileName,
                    BackendReply(200, channel.body, "application/octet-stream"));
    }
    m_channels.push_back(std::move(channel));
}

void FakeUpdateService::setListBody(std::string body)
{
    m_rawList = std::move(body);
    // A flag of its own lets an empty raw text be served as an empty body instead of falling back
    // to the built list.
    m_raw = true;
}

namespace {

// A JSON string as the JSON library writes it.
std::string jsonText(const std::string& s)
{
    std::string out = "\"";
    for (const char ch : s) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters below. Unsigned, the UTF-8 bytes C3 A9 are copied as they are.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[7];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
}

}  // namespace

std::string FakeUpdateService::listBody() const
{
    if (m_raw)
        return m_rawList;
    // Keys in byte order, as the JSON library writes an object.
    std::string data;
    for (const Channel& c : m_channels) {
        if (!data.empty())
            data += ",";
        // An address or digest set on the channel wins over the computed one, so a test can list a
        // digest that does not match the file.
        data += "{\"attributes\":{\"file-url\":" + jsonText(c.fileUrl.empty() ? fileUrl(c.fileName) : c.fileUrl) +
                ",\"latest-version\":" + jsonText(c.version) +
                ",\"md5-hash\":" + jsonText(c.md5.empty() ? md5Hex(c.body) : c.md5) +
                ",\"name\":" + jsonText(c.name) + ",\"public\":true},\"id\":" + jsonText(c.id) +
                ",\"type\":" + jsonText(c.type) + "}";
    }
    return "{\"data\":[" + data + "]}";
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
    // MD5 gives 16 bytes, so the result is 32 lowercase digits, for empty data too.
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", digest[i]);
        hex += buf;
    }
    return hex;
}

}  // namespace fwpeer
