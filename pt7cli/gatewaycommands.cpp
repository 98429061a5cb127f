#include "gatewaycommands.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include "boundedread.h"
#include "messageformat.h"
#include "x509name.h"
#include "pinfile.h"

namespace pt7cli {

namespace {

const std::string s_InvalidUsage = "invalid usage";
const std::string s_NoCardCert = "Unable to retrieve certificate for Smart Card";

std::unexpected<std::string> fail(std::string msg)
{
    return std::unexpected(std::move(msg));
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::expected<long long, std::string> fileSize(const std::string& path)
{
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return fail("stat " + path + ": " + std::strerror(errno));
    return static_cast<long long>(st.st_size);
}

// Longest configuration (file or argument) and certificate files read whole.
constexpr size_t s_MaxConfigFileBytes = size_t(1) << 20;
constexpr size_t s_MaxCertFileBytes = size_t(4) << 20;
// Largest file sent to the gateway: more than an application image and its signature.
constexpr long long s_MaxUploadBytes = 256LL << 20;

// A file to upload: a regular file of at most s_MaxUploadBytes, opened and
// checked before any exchange, so that a pipe or device (/dev/zero) never
// starts an upload that cannot end.
std::expected<fw::OpenFile, std::string> openUploadSource(const std::string& path)
{
    auto file = fw::openRegularFile(path);
    if (!file) return fail(file.error());
    if (file->size() > static_cast<unsigned long long>(s_MaxUploadBytes))
        return fail("read " + path + ": longer than " + std::to_string(s_MaxUploadBytes) +
                    " bytes, more than the gateway takes");
    return file;
}

struct StoreFree {
    void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;

// Adds every certificate PEM block of text to the store; returns how many.
int addPemCertificates(X509_STORE* store, const std::string& text)
{
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    int added = 0;
    for (;;) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long len = 0;
        if (PEM_read_bio(bio, &name, &header, &data, &len) != 1) break;
        if (std::string(name) == "CERTIFICATE" && header[0] == '\0') {
            const unsigned char* p = data;
            if (X509* cert = d2i_X509(nullptr, &p, len)) {
                if (X509_STORE_add_cert(store, cert) == 1) ++added;
                X509_free(cert);
            }
        }
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
    }
    BIO_free(bio);
    ERR_clear_error();
    return added;
}

}  // namespace

GatewayCommands::GatewayCommands(pt7usb::Client& client, opensc::OpenSC& openSC, std::ostream& out, std::ostream& err)
    : m_client(client), m_openSC(openSC), m_out(out), m_err(err)
{
}

GatewayCommands::Result GatewayCommands::getConfigAction(bool json)
{
    auto config = m_client.GetConfig();
    if (!config) return fail(config.error());
    m_out << (json ? pt7pb::MessageFormat::jsonForm(*config) : pt7pb::MessageFormat::textForm(*config));
    return {};
}

GatewayCommands::Result GatewayCommands::setConfigAction(const std::string& file, const Args& args)
{
    pt7pb::CONFIG config;
    std::string text;
    if (!file.empty()) {
        auto content = fw::readBoundedFile(file, s_MaxConfigFileBytes);
        if (!content) return fail(content.error());
        text = std::move(*content);
    } else if (args.size() == 1) {
        // The argument is one JSON text, read like the file's.
        if (args[0].size() > s_MaxConfigFileBytes)
            return fail("the JSON config argument is longer than " + std::to_string(s_MaxConfigFileBytes) + " bytes");
        text = args[0];
    } else {
        return fail(s_InvalidUsage);
    }
    if (auto ok = pt7pb::MessageFormat::fromJson(text, config); !ok) return fail(ok.error());
    return m_client.SetConfig(config);
}

GatewayCommands::Result GatewayCommands::getStatusAction(bool json)
{
    auto status = m_client.GetStatus();
    if (!status) return fail(status.error());
    m_out << (json ? pt7pb::MessageFormat::jsonForm(*status) : pt7pb::MessageFormat::textForm(*status));
    return {};
}

GatewayCommands::Result GatewayCommands::getFileAction(const Args& args)
{
    if (args.size() != 2) return fail(s_InvalidUsage);
    if (auto ok = m_client.GetFile(args[0], args[1]); !ok) return ok;
    auto size = fileSize(args[1]);
    if (!size) return fail(size.error());
    m_out << "received " << args[1] << " (" << *size << " bytes)\n";
    return {};
}

GatewayCommands::Result GatewayCommands::postFileAction(const Args& args)
{
    if (args.size() != 2) return fail(s_InvalidUsage);
    auto source = openUploadSource(args[0]);
    if (!source) return fail(source.error());
    if (auto ok = m_client.PostFile(args[1], *source); !ok) return ok;
    m_out << "sent " << args[0] << " (" << source->size() << " bytes)\n";
    return {};
}

GatewayCommands::Result GatewayCommands::updateAppAction(const Args& args)
{
    if (args.size() != 2) return fail(s_InvalidUsage);
    // Both files are checked before the first is sent.
    auto app = openUploadSource(args[0]);
    if (!app) return fail(app.error());
    auto signature = openUploadSource(args[1]);
    if (!signature) return fail(signature.error());
    if (auto ok = m_client.PostFile(baseName(args[0]), *app); !ok) return ok;
    if (auto ok = m_client.PostFile(baseName(args[1]), *signature); !ok) return ok;
    return m_client.UpdateAppFile(baseName(args[0]));
}

GatewayCommands::Result GatewayCommands::getLinkCodeAction(bool json)
{
    auto status = m_client.GetStatus();
    if (!status) return fail(status.error());
    if (json) {
        m_out << "{\"linkCode\":" << pt7pb::MessageFormat::jsonString(status->linkcode())
              << ",\"expiration\":" << status->linkcodeexpiration()
              << ",\"serialNumber\":" << pt7pb::MessageFormat::jsonString(status->serialnumber()) << "}\n";
    } else {
        m_out << "link code: " << status->linkcode() << "\n"
              << "expiration (minutes): " << status->linkcodeexpiration() << "\n"
              << "serial number: " << status->serialnumber() << "\n";
    }
    return {};
}

GatewayCommands::Result GatewayCommands::generateCertificate()
{
    opensc::X509Ptr card = m_openSC.Certificate(m_err);
    if (!card) return fail(s_NoCardCert);
    if (m_openSC.pin.empty()) {
        auto pin = opensc::PinFile::read(opensc::PinFile::defaultPath());
        if (!pin) return fail(pin.error());
        m_openSC.pin = std::move(*pin);
    }
    const opensc::OpenSC& signer = m_openSC;
    return m_client.GenerateCertificate([&signer](std::string_view digest) { return signer.Sign(digest); },
                                        card.get());
}

GatewayCommands::Result GatewayCommands::getCertificate()
{
    auto cert = m_client.GetCertificate();
    if (!cert) return fail(cert.error());
    if (!*cert) return fail("Empty Certificate");
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert->get());
    char* data = nullptr;
    const long len = BIO_get_mem_data(bio, &data);
    m_out << std::string(data, static_cast<size_t>(len));
    BIO_free(bio);
    return {};
}

GatewayCommands::Result GatewayCommands::validateCertificate(const std::string& certFile)
{
    StorePtr pool(X509_STORE_new());
    if (!certFile.empty()) {
        auto text = fw::readBoundedFile(certFile, s_MaxCertFileBytes);
        if (!text) return fail("Couldn't Read Cert File: " + text.error());
        if (addPemCertificates(pool.get(), *text) == 0) return fail("Certificate PEM file not OK: " + certFile);
    } else {
        opensc::X509Ptr card = m_openSC.Certificate(m_err);
        if (!card) return fail(s_NoCardCert);
        X509_STORE_add_cert(pool.get(), card.get());
    }

    auto cert = m_client.GetCertificate();
    if (!cert) return fail(cert.error());
    if (!*cert) return fail("Empty Certificate");

    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    X509_STORE_CTX_init(ctx, pool.get(), cert->get(), nullptr);
    X509_STORE_CTX_set_purpose(ctx, X509_PURPOSE_SSL_CLIENT);
    // Every certificate of the pool is a trusted end of the chain, self-signed or not.
    X509_VERIFY_PARAM_set_flags(X509_STORE_CTX_get0_param(ctx), X509_V_FLAG_PARTIAL_CHAIN);
    const bool verified = X509_verify_cert(ctx) == 1;
    const std::string why = X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx));
    X509_STORE_CTX_free(ctx);
    ERR_clear_error();
    if (!verified) {
        m_out << "Invalid\n";
        return fail("x509: " + why);
    }

    auto status = m_client.GetStatus();
    if (!status) return fail("Unable to get Status from Gateway");
    const std::string cn = pt7usb::commonName(X509_get_subject_name(cert->get()));
    const std::string& serial = status->serialnumber();
    // An empty serial number would let any verified certificate pass.
    if (serial.empty() || !cn.starts_with(serial)) {
        m_out << "Invalid\n";
        if (serial.empty()) return fail("gateway reported no serial number");
        return fail(cn + " does not begin with " + serial);
    }
    m_out << "Valid\n";
    return {};
}

GatewayCommands::Result GatewayCommands::rebootAction()
{
    return m_client.RebootCommand();
}

GatewayCommands::Result GatewayCommands::restartAppAction()
{
    return m_client.RestartAppCommand();
}

}  // namespace pt7cli
