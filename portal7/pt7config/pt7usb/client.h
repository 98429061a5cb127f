#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/x509.h>

#include "boundedread.h"
#include "pt7pb.pb.h"

namespace pt7usb {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// Signs a SHA-256 digest, giving a DER-encoded ECDSA signature.
using Signer = std::function<std::expected<std::string, std::string>(std::string_view digest)>;

// Requests to the gateway on its serial device; each operation opens Dev anew.
class Client
{
public:
    // Guard value of the certificate requests.
    static constexpr uint32_t s_CertMagicKey = 0x50543743;

    std::string Dev;
    // Limit for each reply; below 0 waits without limit.
    int ReplyTimeoutMs = -1;

    std::expected<pt7pb::STATUS, std::string> GetStatus() const;
    std::expected<pt7pb::CONFIG, std::string> GetConfig() const;
    std::expected<void, std::string> SetConfig(const pt7pb::CONFIG& config) const;
    std::expected<void, std::string> GetFile(const std::string& remote, const std::string& local) const;
    std::expected<void, std::string> PostFile(const std::string& remote, const std::string& local) const;
    // Sends at most the size the file had when it was opened: a file that
    // gives more (it grows, or never ends) fails the upload.
    std::expected<void, std::string> PostFile(const std::string& remote, const fw::OpenFile& local) const;
    std::expected<void, std::string> UpdateAppFile(const std::string& remote) const;
    std::expected<void, std::string> RebootCommand() const;
    std::expected<void, std::string> RestartAppCommand() const;
    std::expected<void, std::string> command(const pt7pb::CMD& cmd) const;
    std::expected<void, std::string> GenerateCertificate(const Signer& signer, X509* cardCert) const;
    std::expected<X509Ptr, std::string> GetCertificate() const;

    // Text of a reply's response code: its name, or its number.
    static std::string codeText(const pt7pb::USBFRAME& reply);
    static bool isOk(const pt7pb::USBFRAME& reply);
};

}  // namespace pt7usb
