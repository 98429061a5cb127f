#pragma once
#include <expected>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace opensc {

struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
struct PKeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PKeyPtr = std::unique_ptr<EVP_PKEY, PKeyFree>;

// Certificate, public key and signing of a PKCS#15 token through the OpenSC tools.
struct OpenSC {
    std::string pgm_tool;
    std::string pgm_crypt;
    std::string key_id;
    std::string label;
    std::string pin;

    // The token's certificate; problems go to err as one line.
    X509Ptr Certificate(std::ostream& err = std::cerr) const;
    PKeyPtr Public(std::ostream& err = std::cerr) const;
    // DER-encoded ECDSA signature over digest, made by the token.
    std::expected<std::string, std::string> Sign(std::string_view digest) const;

    // DER SEQUENCE of two INTEGERs from a raw 64-byte r||s.
    static std::string derSignature(std::string_view raw);
};

// Defaults of the settings; the PIN comes from the installation (PinFile).
extern const OpenSC DefaultOpenSC;

}  // namespace opensc
