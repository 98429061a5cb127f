/*
 * Serves protobuf messages on the master side of a pseudo-terminal, each one byte-stuffed and
 * ended by 0x7E. The thread in run() cuts the stream into frames, handle() parses them, answer()
 * builds the reply from the shared state, and send() applies the transmission faults and writes.
 * Setters and getters reach that state from other threads under m_mutex. A certificate takes two
 * requests in order: GENCERT makes the part to be signed, and SIGNCERT adds the signature and
 * stores the result.
 */
#include "portal7peer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

using pt7pb::USBFRAME;

namespace {

// Lengths below 128 take one byte. Longer ones take a count byte with the top bit set, then the
// length with its high byte first: 300 becomes 82 01 2C.
std::string derLength(size_t n)
{
    if (n < 0x80) return std::string(1, static_cast<char>(n));
    std::string bytes;
    for (; n; n >>= 8) bytes.insert(bytes.begin(), static_cast<char>(n & 0xFF));
    return std::string(1, static_cast<char>(0x80 | bytes.size())) + bytes;
}

std::string derTlv(unsigned char tag, const std::string& content)
{
    return std::string(1, static_cast<char>(tag)) + derLength(content.size()) + content;
}

// 0x7E becomes 7D 5E and 0x7D becomes 7D 5D, so 0x7E appears in the result only as the end marker.
std::string stuff(const std::string& body)
{
    std::string out;
    for (unsigned char c : body) {
        if (c == 0x7E || c == 0x7D) {
            out += '\x7D';
            out += static_cast<char>(c ^ 0x20);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + '\x7E';
}

// Carries on after partial and interrupted writes; another error silently drops the rest. It
// expects a blocking descriptor, since EAGAIN would count as such an error.
void writeAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

}  // namespace

Portal7Peer::Portal7Peer(const std::filesystem::path& dir, const std::string& name)
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        throw std::runtime_error("cannot make a pseudo-terminal");
    const char* slave = ::ptsname(m_master);
    // Held open for the peer's whole life, so that the terminal does not hang up on the master
    // when a client closes its end.
    m_slaveHold = ::open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
    // Raw mode keeps the terminal from echoing or translating the binary frames.
    termios t{};
    ::tcgetattr(m_slaveHold, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_slaveHold, TCSANOW, &t);
    m_link = dir / name;
    std::filesystem::create_directories(dir);
    // Throws when dir already has an entry of this name.
    std::filesystem::create_symlink(slave, m_link);
    // The constructor returns once the thread is in its loop, which takes no
    // lock: a test that forks next does not copy a lock the starting thread holds.
    std::promise<void> running;
    auto started = running.get_future();
    m_thread = std::thread([this, &running] {
        running.set_value();
        run();
    });
    started.wait();
}

Portal7Peer::~Portal7Peer()
{
    // run() looks at the flag between polls of 10 ms. The join must come before the descriptors
    // are closed, as the thread uses m_master.
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    std::error_code ec;
    // The error_code form keeps a link that cannot be removed from throwing out of the destructor.
    std::filesystem::remove(m_link, ec);
    ::close(m_slaveHold);
    ::close(m_master);
}

void Portal7Peer::setStatus(const pt7pb::STATUS& s) { std::lock_guard l(m_mutex); m_status = s; }
void Portal7Peer::setConfig(const pt7pb::CONFIG& c) { std::lock_guard l(m_mutex); m_config = c; }
// Setting a fault, even the same one again, drops a reply still held and arms AnswerLate for one
// reply.
void Portal7Peer::setFault(Fault f)
{
    std::lock_guard l(m_mutex);
    m_fault = f;
    m_holdNext = f == Fault::AnswerLate;
    m_held.clear();
}
void Portal7Peer::setResponseCode(std::optional<int> code) { std::lock_guard l(m_mutex); m_code = code; }
void Portal7Peer::setDownloadChunk(size_t bytes) { std::lock_guard l(m_mutex); m_chunk = bytes; }
void Portal7Peer::putFile(const std::string& n, const std::string& d) { std::lock_guard l(m_mutex); m_files[n] = d; }
void Portal7Peer::setCertificate(const std::string& der) { std::lock_guard l(m_mutex); m_cert = der; }
void Portal7Peer::setFloodBeforeReply(size_t bytes) { std::lock_guard l(m_mutex); m_flood = bytes; }
void Portal7Peer::setRepliesLeft(std::optional<size_t> n) { std::lock_guard l(m_mutex); m_repliesLeft = n; }

// Bypasses send(), so faults, the flood, the reply limit and a held reply do not affect it.
void Portal7Peer::sendUnasked(const USBFRAME& reply)
{
    std::string body;
    reply.SerializePartialToString(&body);
    const std::string bytes = stuff(body);
    writeAll(m_master, bytes.data(), bytes.size());
}
pt7pb::CONFIG Portal7Peer::config() const { std::lock_guard l(m_mutex); return m_config; }
std::optional<pt7pb::CONFIG> Portal7Peer::lastSetConfig() const { std::lock_guard l(m_mutex); return m_lastSet; }
std::string Portal7Peer::certificate() const { std::lock_guard l(m_mutex); return m_cert; }
std::string Portal7Peer::updatedApp() const { std::lock_guard l(m_mutex); return m_updated; }
std::vector<int> Portal7Peer::operations() const { std::lock_guard l(m_mutex); return m_ops; }
std::vector<std::string> Portal7Peer::requests() const { std::lock_guard l(m_mutex); return m_requests; }

std::optional<std::string> Portal7Peer::file(const std::string& name) const
{
    std::lock_guard l(m_mutex);
    auto it = m_files.find(name);
    if (it == m_files.end()) return std::nullopt;
    return it->second;
}

void Portal7Peer::run()
{
    // body and escaped live outside the loop because a frame, or an escape pair, may be split over
    // two reads.
    std::string body;
    bool escaped = false;
    char buf[4096];
    while (!m_stop) {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0) continue;
        for (ssize_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(buf[i]);
            // Tested before the escape state, so 0x7E ends the frame even right after 0x7D. Two in
            // a row pass an empty body to handle().
            if (c == 0x7E) {
                handle(body);
                body.clear();
                escaped = false;
            } else if (c == 0x7D) {
                escaped = true;
            } else {
                body += static_cast<char>(escaped ? c ^ 0x20 : c);
                escaped = false;
            }
        }
    }
}

void Portal7Peer::handle(const std::string& body)
{
    USBFRAME req;
    const bool parsed = req.ParseFromString(body);
    Fault fault;
    {
        std::lock_guard l(m_mutex);
        // Recorded before the checks below, so requests that do not parse or meet silence are
        // listed too.
        m_requests.push_back(body);
        fault = m_fault;
    }
    if (fault == Fault::Silence) return;
    // This reply does not go through answer(), so setResponseCode() does not change it.
    if (!parsed) {
        USBFRAME bad;
        bad.set_requestmethod(USBFRAME::UNKNOWN_METHOD);
        bad.set_responsecode(USBFRAME::ERROR_BAD_REQUEST);
        send(bad);
        return;
    }
    // answer() has released m_mutex by the time send() locks it.
    send(answer(req));
}

USBFRAME Portal7Peer::answer(const USBFRAME& req)
{
    // Held through the whole switch, including issue(), which reads m_status and must therefore
    // not lock.
    std::lock_guard l(m_mutex);
    USBFRAME reply;
    reply.set_requestmethod(req.requestmethod());
    reply.set_responsecode(USBFRAME::OK);
    const bool payload = m_fault != Fault::NoPayload;
    const uint32_t seqShift = m_fault == Fault::WrongSequence ? 1 : 0;
    switch (req.requestmethod()) {
    case USBFRAME::STATUS_GET:
        if (payload) *reply.mutable_status() = m_status;
        break;
    case USBFRAME::CONFIG_GET:
        if (payload) *reply.mutable_config() = m_config;
        break;
    case USBFRAME::CONFIG_SET:
        // m_lastSet keeps just what the request carried, while m_config merges it: fields that are
        // not set keep their old values and repeated fields grow.
        m_lastSet = req.config();
        m_config.MergeFrom(req.config());
        break;
    case USBFRAME::FTP_GET: {
        auto it = m_files.find(req.ftp().filename());
        if (it == m_files.end()) {
            reply.set_responsecode(USBFRAME::ERROR_FILE_NOT_FOUND);
            break;
        }
        // The sequence number counts chunks. With chunks of 2048, a file of 5000 bytes gives 2048,
        // 2048 and 904 bytes, the last with eof since 4096 + 904 reaches the size. A number past
        // the end gives an empty chunk with eof. Changing the chunk size during a download moves
        // the offsets.
        const size_t at = static_cast<size_t>(req.ftp().seqnum()) * m_chunk;
        const std::string chunk = at < it->second.size() ? it->second.substr(at, m_chunk) : std::string();
        pt7pb::FTP* ftp = reply.mutable_ftp();
        ftp->set_filename(req.ftp().filename());
        ftp->set_seqnum(req.ftp().seqnum() + seqShift);
        ftp->set_payload(chunk);
        ftp->set_length(static_cast<uint32_t>(chunk.size()));
        ftp->set_eof(at + chunk.size() >= it->second.size());
        break;
    }
    case USBFRAME::FTP_POST: {
        const pt7pb::FTP& in = req.ftp();
        std::string& upload = m_uploads[in.filename()];
        // Number 0 restarts the upload. Later chunks are appended as they arrive, without a check
        // of their numbers.
        if (in.seqnum() == 0) upload.clear();
        upload += in.payload().substr(0, in.length());
        if (in.eof()) {
            // The file can be seen only once eof arrives. The copy must precede the erase, because
            // upload refers to the entry being erased.
            m_files[in.filename()] = upload;
            m_uploads.erase(in.filename());
        }
        reply.mutable_ftp()->set_filename(in.filename());
        reply.mutable_ftp()->set_seqnum(in.seqnum() + seqShift);
        break;
    }
    case USBFRAME::FTP_UPDATE:
        if (m_files.count(req.ftp().filename()))
            m_updated = req.ftp().filename();
        else
            reply.set_responsecode(USBFRAME::ERROR_FILE_NOT_FOUND);
        break;
    case USBFRAME::CMD:
        m_ops.push_back(req.cmd().operation());
        break;
    case USBFRAME::GENCERT: {
        std::string digest;
        // A new GENCERT replaces a pending one, even when issue() fails and returns an empty
        // string.
        m_pendingTbs = issue(req.gencert(), digest);
        m_pendingMagic = req.gencert().magickey();
        if (m_pendingTbs.empty()) {
            reply.set_responsecode(USBFRAME::ERROR_BAD_REQUEST);
            break;
        }
        reply.mutable_rawcert()->set_certdata(m_pendingTbs);
        reply.mutable_rawcert()->set_sha256(digest);
        break;
    }
    case USBFRAME::SIGNCERT: {
        // Needs a GENCERT that has not been used up and the same magic key.
        if (m_pendingTbs.empty() || req.signcert().magickey() != m_pendingMagic) {
            reply.set_responsecode(USBFRAME::ERROR_BAD_REQUEST);
            break;
        }
        static const std::string ecdsaSha256("\x30\x0a\x06\x08\x2a\x86\x48\xce\x3d\x04\x03\x02", 12);
        // A certificate is the signed part, the algorithm and the signature as a bit string, whose
        // leading zero byte says that no bits are unused. The algorithm must match the one issue()
        // puts inside the signed part.
        const std::string der =
            derTlv(0x30, m_pendingTbs + ecdsaSha256 + derTlv(0x03, std::string(1, '\0') + req.signcert().signature()));
        const auto* p = reinterpret_cast<const unsigned char*>(der.data());
        // Parsing shows only that the bytes have the form of a certificate; the signature is not
        // verified here. After a failure the pending part stays, so SIGNCERT can be sent again.
        X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
        if (!x) {
            reply.set_responsecode(USBFRAME::ERROR_BAD_SIGNATURE);
            break;
        }
        X509_free(x);
        m_cert = der;
        // A second SIGNCERT is refused until the next GENCERT.
        m_pendingTbs.clear();
        break;
    }
    case USBFRAME::GETCERT:
        reply.mutable_rawcert()->set_certdata(m_cert);
        break;
    default:
        reply.set_responsecode(USBFRAME::ERROR_BAD_REQUEST);
    }
    // Runs after the switch, so a request takes effect even when its reply is made to report an
    // error. nullopt removes the code, and OK keeps the one chosen above.
    if (!m_code) {
        reply.clear_responsecode();
    } else if (*m_code != USBFRAME::OK) {
        reply.clear_responsecode();
        if (USBFRAME::ResponseCode_IsValid(*m_code))
            reply.set_responsecode(static_cast<USBFRAME::ResponseCode>(*m_code));
        else
            reply.mutable_unknown_fields()->AddVarint(USBFRAME::kResponseCodeFieldNumber, static_cast<uint64_t>(*m_code));
    }
    return reply;
}

// Builds the gateway certificate's to-be-signed part and its SHA-256 digest.
std::string Portal7Peer::issue(const pt7pb::GENCERT& gen, std::string& digest)
{
    // The key pair is new on each call and its private half is freed at the end; only the public
    // key goes into the certificate.
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    std::string tbs;
    if (key && x) {
        // The value 2 stands for X.509 version 3, which extensions require.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 7);
        X509_NAME* subject = X509_get_subject_name(x);
        const std::string cn = m_status.serialnumber() + "-gateway";
        X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
        X509_NAME* issuer = X509_get_issuer_name(x);
        X509_NAME_add_entry_by_txt(issuer, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(gen.issuer().c_str()), -1, -1, 0);
        // The validity covers whole years: 2025 starts at 20250101000000Z.
        const std::string from = std::to_string(gen.startyear()) + "0101000000Z";
        const std::string to = std::to_string(gen.endyear()) + "1231235959Z";
        ASN1_TIME_set_string_X509(X509_getm_notBefore(x), from.c_str());
        ASN1_TIME_set_string_X509(X509_getm_notAfter(x), to.c_str());
        X509_set_pubkey(x, key);
        if (X509_EXTENSION* eku = X509V3_EXT_conf_nid(nullptr, nullptr, NID_ext_key_usage, "clientAuth")) {
            X509_add_ext(x, eku, -1);
            X509_EXTENSION_free(eku);
        }
        // Signing would normally fill in this field. The signature comes from outside, so it has
        // to be set before the part is encoded and hashed.
        X509_ALGOR_set0(const_cast<X509_ALGOR*>(X509_get0_tbs_sigalg(x)), OBJ_nid2obj(NID_ecdsa_with_SHA256), V_ASN1_UNDEF, nullptr);
        unsigned char* der = nullptr;
        const int len = i2d_re_X509_tbs(x, &der);
        // On failure tbs stays empty, which answer() reports as a bad request.
        if (len > 0) tbs.assign(reinterpret_cast<char*>(der), static_cast<size_t>(len));
        OPENSSL_free(der);
    }
    X509_free(x);
    EVP_PKEY_free(key);
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(tbs.data()), tbs.size(), md);
    digest.assign(reinterpret_cast<char*>(md), sizeof md);
    return tbs;
}

void Portal7Peer::send(USBFRAME reply)
{
    std::string body;
    reply.SerializePartialToString(&body);
    std::string bytes = stuff(body);
    Fault fault;
    size_t floodBytes;
    {
        std::lock_guard l(m_mutex);
        // A reply that is then held back also uses up one of the replies left.
        if (m_repliesLeft) {
            if (*m_repliesLeft == 0) return;
            --*m_repliesLeft;
        }
        fault = m_fault;
        floodBytes = m_flood;
        // AnswerLate keeps this one reply; the next call writes it in front of its own, and
        // replies are normal from then on.
        if (m_holdNext) {
            m_holdNext = false;
            m_held = bytes;
            return;
        }
        // Copied before the held bytes are put in front, so AnswerTwice holds just the newest
        // reply: for A, B, C the writes are A, AB, BC.
        const std::string reply = bytes;
        bytes = m_held + bytes;
        m_held = fault == Fault::AnswerTwice ? reply : std::string();
    }
    // From here on the lock is free, so setters and getters do not wait for slow writes.
    if (floodBytes) flood(floodBytes);
    // These bytes have no end marker, so the reader finds them at the start of the next frame.
    if (fault == Fault::TrailingBytes) bytes += "\x08\x01\x10";
    if (fault == Fault::SplitWrites) {
        // Three bytes at a time: a frame of 8 goes out as 3, 3 and 2.
        for (size_t i = 0; i < bytes.size(); i += 3) {
            writeAll(m_master, bytes.data() + i, std::min<size_t>(3, bytes.size() - i));
            ::tcdrain(m_master);
            ::usleep(200);
        }
        return;
    }
    writeAll(m_master, bytes.data(), bytes.size());
}

// Junk without a frame end, then the end; gives up when the peer is stopped.
void Portal7Peer::flood(size_t bytes)
{
    const std::string junk(64 * 1024, 'A');
    // Non-blocking, because a blocking write to a full terminal that nobody reads would never look
    // at m_stop, and the destructor would wait in join().
    const int flags = ::fcntl(m_master, F_GETFL);
    ::fcntl(m_master, F_SETFL, flags | O_NONBLOCK);
    while (bytes > 0 && !m_stop) {
        pollfd p{m_master, POLLOUT, 0};
        if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLOUT)) continue;
        const ssize_t w = ::write(m_master, junk.data(), std::min(bytes, junk.size()));
        if (w < 0 && errno != EINTR && errno != EAGAIN) break;
        if (w > 0) bytes -= static_cast<size_t>(w);
    }
    ::fcntl(m_master, F_SETFL, flags);
    // Written after the flags are restored, since writeAll() would drop the marker on EAGAIN.
    writeAll(m_master, "\x7E", 1);
}
