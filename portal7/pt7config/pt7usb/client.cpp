#include "client.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include "iface.h"
#include "messageformat.h"
#include "x509name.h"

namespace pt7usb {

using pt7pb::USBFRAME;

namespace {

constexpr size_t s_ChunkSize = 2048;

// Closes a file descriptor on every way out.
struct FdCloser {
    int fd;
    ~FdCloser()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Opens the device, runs body on it and closes the device again.
template <typename T, typename F>
std::expected<T, std::string> withDevice(const Client& c, F&& body)
{
    auto iface = Iface::open(c.Dev, c.ReplyTimeoutMs);
    if (!iface) return std::unexpected(iface.error());
    auto result = body(*iface);
    iface->Close();
    return result;
}

std::expected<USBFRAME, std::string> oneExchange(const Client& c, const USBFRAME& request)
{
    return withDevice<USBFRAME>(c, [&](Iface& i) { return i.exchange(request); });
}

std::expected<void, std::string> plainExchange(const Client& c, const USBFRAME& request)
{
    auto reply = oneExchange(c, request);
    if (!reply) return std::unexpected(reply.error());
    if (!Client::isOk(*reply)) return std::unexpected(Client::codeText(*reply));
    return {};
}

int yearOf(const ASN1_TIME* t)
{
    tm when{};
    if (!t || ASN1_TIME_to_tm(t, &when) != 1) return 0;
    return when.tm_year + 1900;
}

std::string sslError(const char* fallback)
{
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    const char* reason = e ? ERR_reason_error_string(e) : nullptr;
    return std::string("x509: ") + (reason ? reason : fallback);
}

}  // namespace

bool Client::isOk(const USBFRAME& reply)
{
    return pt7pb::MessageFormat::enumValue(reply, USBFRAME::kResponseCodeFieldNumber) == USBFRAME::OK;
}

std::string Client::codeText(const USBFRAME& reply)
{
    const int code = pt7pb::MessageFormat::enumValue(reply, USBFRAME::kResponseCodeFieldNumber)
                         .value_or(USBFRAME::UNKNOWN_STATUS);
    return pt7pb::MessageFormat::enumText(USBFRAME::ResponseCode_descriptor(), code);
}

std::expected<pt7pb::STATUS, std::string> Client::GetStatus() const
{
    USBFRAME request;
    request.set_requestmethod(USBFRAME::STATUS_GET);
    auto reply = oneExchange(*this, request);
    if (!reply) return std::unexpected(reply.error());
    if (!isOk(*reply)) return std::unexpected("server says: " + codeText(*reply));
    if (!reply->has_status()) return std::unexpected(std::string("server response did not contain any information"));
    return reply->status();
}

std::expected<pt7pb::CONFIG, std::string> Client::GetConfig() const
{
    USBFRAME request;
    request.set_requestmethod(USBFRAME::CONFIG_GET);
    auto reply = oneExchange(*this, request);
    if (!reply) return std::unexpected(reply.error());
    if (!isOk(*reply)) return std::unexpected("server says: " + codeText(*reply));
    if (!reply->has_config()) return std::unexpected(std::string("server response did not contain any information"));
    return reply->config();
}

std::expected<void, std::string> Client::SetConfig(const pt7pb::CONFIG& config) const
{
    USBFRAME request;
    request.set_requestmethod(USBFRAME::CONFIG_SET);
    *request.mutable_config() = config;
    return plainExchange(*this, request);
}

std::expected<void, std::string> Client::GetFile(const std::string& remote, const std::string& local) const
{
    const int fd = ::open(local.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected("open " + local + ": " + std::strerror(errno));
    FdCloser closer{fd};
    return withDevice<void>(*this, [&](Iface& iface) -> std::expected<void, std::string> {
        USBFRAME request;
        request.set_requestmethod(USBFRAME::FTP_GET);
        request.mutable_ftp()->set_filename(remote);
        for (uint32_t seq = 0;; ++seq) {
            request.mutable_ftp()->set_seqnum(seq);
            auto reply = iface.exchange(request);
            if (!reply) return std::unexpected(reply.error());
            if (!isOk(*reply)) return std::unexpected(codeText(*reply));
            if (reply->ftp().seqnum() != seq) return std::unexpected(std::string("server replies out of sequence"));
            std::string_view data = reply->ftp().payload();
            while (!data.empty()) {
                const ssize_t n = ::write(fd, data.data(), data.size());
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return std::unexpected("write " + local + ": " + std::strerror(errno));
                data.remove_prefix(static_cast<size_t>(n));
            }
            if (reply->ftp().eof()) return {};
        }
    });
}

std::expected<void, std::string> Client::PostFile(const std::string& remote, const std::string& local) const
{
    auto file = fw::openRegularFile(local);
    if (!file) return std::unexpected(file.error());
    return PostFile(remote, *file);
}

std::expected<void, std::string> Client::PostFile(const std::string& remote, const fw::OpenFile& local) const
{
    const int fd = local.fd();
    unsigned long long left = local.size();
    auto readError = [&] { return std::unexpected("read " + local.path() + ": " + std::strerror(errno)); };
    return withDevice<void>(*this, [&](Iface& iface) -> std::expected<void, std::string> {
        for (uint32_t seq = 0;; ++seq) {
            std::string payload(s_ChunkSize, '\0');
            const size_t want = static_cast<size_t>(std::min<unsigned long long>(payload.size(), left));
            size_t got = 0;
            bool eof = false;
            while (got < want) {
                const ssize_t n = ::read(fd, payload.data() + got, want - got);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) return readError();
                if (n == 0) break;
                got += static_cast<size_t>(n);
            }
            left -= got;
            if (got == 0) {
                // The size is sent: the file must end here. A whole buffer is
                // asked for, as some files refuse short reads.
                ssize_t n;
                do {
                    n = ::read(fd, payload.data(), payload.size());
                } while (n < 0 && errno == EINTR);
                if (n < 0) return readError();
                if (n > 0)
                    return std::unexpected("read " + local.path() + ": more than its size of " +
                                           std::to_string(local.size()) + " bytes; the file grows or never ends");
                eof = true;
            }
            USBFRAME request;
            request.set_requestmethod(USBFRAME::FTP_POST);
            pt7pb::FTP* ftp = request.mutable_ftp();
            ftp->set_filename(remote);
            ftp->set_payload(std::move(payload));
            ftp->set_seqnum(seq);
            ftp->set_eof(eof);
            ftp->set_length(static_cast<uint32_t>(got));
            auto reply = iface.exchange(request);
            if (!reply) return std::unexpected(reply.error());
            if (!isOk(*reply)) return std::unexpected("server says: " + codeText(*reply));
            if (reply->ftp().seqnum() != seq) return std::unexpected(std::string("sequence error"));
            if (eof) return {};
        }
    });
}

std::expected<void, std::string> Client::UpdateAppFile(const std::string& remote) const
{
    USBFRAME request;
    request.set_requestmethod(USBFRAME::FTP_UPDATE);
    request.mutable_ftp()->set_filename(remote);
    return plainExchange(*this, request);
}

std::expected<void, std::string> Client::command(const pt7pb::CMD& cmd) const
{
    USBFRAME request;
    request.set_requestmethod(USBFRAME::CMD);
    *request.mutable_cmd() = cmd;
    return plainExchange(*this, request);
}

std::expected<void, std::string> Client::RebootCommand() const
{
    pt7pb::CMD cmd;
    cmd.set_operation(pt7pb::CMD::REBOOT);
    return command(cmd);
}

std::expected<void, std::string> Client::RestartAppCommand() const
{
    pt7pb::CMD cmd;
    cmd.set_operation(pt7pb::CMD::RESTART_APP);
    return command(cmd);
}

std::expected<void, std::string> Client::GenerateCertificate(const Signer& signer, X509* cardCert) const
{
    if (!cardCert) return std::unexpected(std::string("no card certificate"));
    return withDevice<void>(*this, [&](Iface& iface) -> std::expected<void, std::string> {
        USBFRAME request;
        request.set_requestmethod(USBFRAME::GENCERT);
        pt7pb::GENCERT* gen = request.mutable_gencert();
        gen->set_magickey(s_CertMagicKey);
        gen->set_certformat(0);
        gen->set_issuer(commonName(X509_get_issuer_name(cardCert)));
        gen->set_startyear(static_cast<uint32_t>(yearOf(X509_get0_notBefore(cardCert))));
        gen->set_endyear(static_cast<uint32_t>(yearOf(X509_get0_notAfter(cardCert))));
        auto reply = iface.exchange(request);
        if (!reply) return std::unexpected(reply.error());
        if (!isOk(*reply)) return std::unexpected("GENCERT: " + codeText(*reply));

        auto signature = signer(reply->rawcert().sha256());
        if (!signature) return std::unexpected(signature.error());

        USBFRAME sign;
        sign.set_requestmethod(USBFRAME::SIGNCERT);
        sign.mutable_signcert()->set_magickey(s_CertMagicKey);
        sign.mutable_signcert()->set_signature(*signature);
        auto signReply = iface.exchange(sign);
        if (!signReply) return std::unexpected(signReply.error());
        if (!isOk(*signReply)) return std::unexpected("SIGNCERT: " + codeText(*signReply));
        return {};
    });
}

std::expected<X509Ptr, std::string> Client::GetCertificate() const
{
    USBFRAME request;
    request.set_requestmethod(USBFRAME::GETCERT);
    auto reply = oneExchange(*this, request);
    if (!reply) return std::unexpected(reply.error());
    if (!isOk(*reply)) return std::unexpected("GETCERT: " + codeText(*reply));
    const std::string& der = reply->rawcert().certdata();
    if (der.empty()) return std::unexpected(std::string("x509: malformed certificate"));
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!cert) return std::unexpected(sslError("malformed certificate"));
    return cert;
}

}  // namespace pt7usb
