/*
 * Runs the OpenSC command-line tools to read a token's certificate and public key and to have the
 * token sign a digest. Both readers pass tool output through firstPem, check the block type, then
 * let OpenSSL parse the DER bytes; trouble is written to err and a null pointer returned. Sign
 * instead returns its error as text, and turns the raw signature into DER through derSignature.
 */
#include "opensc.h"

#include <algorithm>
#include <optional>

#include <openssl/err.h>
#include <openssl/pem.h>

#include "processrunner.h"

namespace opensc {

// The values go by position, in the member order of OpenSC. All members are strings, so reordering
// them there would still compile but mix up the settings.
const OpenSC DefaultOpenSC{"pkcs15-tool", "pkcs15-crypt", "10", "pt7mfg", ""};

namespace {

struct PemBlock {
    std::string type;
    std::string data;
};

// First PEM block of text, if any.
std::optional<PemBlock> firstPem(const std::string& text)
{
    BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long len = 0;
    std::optional<PemBlock> block;
    // Text ahead of the BEGIN line is skipped. On failure the three pointers stay null, which
    // OPENSSL_free accepts.
    if (PEM_read_bio(bio, &name, &header, &data, &len) == 1)
        block = PemBlock{name, std::string(reinterpret_cast<char*>(data), static_cast<size_t>(len))};
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
    BIO_free(bio);
    // A text without PEM leaves an error in OpenSSL's queue; left there, sslMessage could later
    // report it for an unrelated failure.
    ERR_clear_error();
    return block;
}

std::string sslMessage(const char* fallback)
{
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    const char* r = e ? ERR_reason_error_string(e) : nullptr;
    return r ? r : fallback;
}

// DER integers are signed and as short as possible: surplus leading zeros go, and a zero is put
// back where the top bit would read as a minus sign. A 32-byte half starting with 0x80 becomes 33
// bytes, while zero keeps one byte, 02 01 00.
std::string derInteger(std::string_view bytes)
{
    size_t skip = 0;
    while (skip + 1 < bytes.size() && bytes[skip] == '\0') ++skip;
    std::string value(bytes.substr(skip));
    if (value.empty()) value = std::string(1, '\0');
    if (static_cast<unsigned char>(value[0]) & 0x80) value.insert(value.begin(), '\0');
    return std::string{'\x02', static_cast<char>(value.size())} + value;
}

}  // namespace

X509Ptr OpenSC::Certificate(std::ostream& err) const
{
    auto out = ProcessRunner::run(pgm_tool, {"--read-certificate", key_id});
    if (!out) {
        err << "err:  " << out.error() << "\n";
        return nullptr;
    }
    auto block = firstPem(*out);
    if (!block || block->type != "CERTIFICATE") {
        err << "Not Certificate?\n";
        return nullptr;
    }
    // d2i_X509 moves the pointer it is given, so it gets this copy.
    const auto* p = reinterpret_cast<const unsigned char*>(block->data.data());
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(block->data.size())));
    if (!cert) err << "err:  x509: " << sslMessage("malformed certificate") << "\n";
    return cert;
}

PKeyPtr OpenSC::Public(std::ostream& err) const
{
    auto out = ProcessRunner::run(pgm_tool, {"--read-public-key", key_id});
    if (!out) {
        err << "err:  " << out.error() << "\n";
        return nullptr;
    }
    auto block = firstPem(*out);
    if (!block || block->type != "PUBLIC KEY") {
        err << "Not public key?\n";
        return nullptr;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(block->data.data());
    PKeyPtr key(d2i_PUBKEY(nullptr, &p, static_cast<long>(block->data.size())));
    if (!key) err << "err:  x509: " << sslMessage("malformed public key") << "\n";
    return key;
}

std::expected<std::string, std::string> OpenSC::Sign(std::string_view digest) const
{
    // The PIN line comes first; the digest follows as raw bytes with no newline after it.
    std::string input = pin + "\n";
    input.append(digest);
    auto out = ProcessRunner::run(pgm_crypt, {"-s", "-k", key_id, "-R", "-f", "rs", "--pin", "-"}, input);
    // The input holds the PIN; do not keep it around.
    std::fill(input.begin(), input.end(), '\0');
    if (!out) return std::unexpected("Error signing: " + out.error());
    // The exact size matters because derSignature cuts the output in the middle: one extra byte
    // would shift the border between r and s.
    if (out->size() != 64)
        return std::unexpected("Signature is wrong length: " + std::to_string(out->size()) + " != 64");
    return derSignature(*out);
}

std::string OpenSC::derSignature(std::string_view raw)
{
    // Each 32-byte half gives at most 35 bytes with its header, so the body is at most 70 and fits
    // a single length byte.
    const std::string body = derInteger(raw.substr(0, raw.size() / 2)) + derInteger(raw.substr(raw.size() / 2));
    return std::string{'\x30', static_cast<char>(body.size())} + body;
}

}  // namespace opensc
