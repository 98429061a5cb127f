#pragma once
#include <string>

#include <openssl/types.h>

namespace pt7usb {

// The common name of a certificate's subject or issuer name, in UTF-8; the
// last one where there are several, empty where there is none.
std::string commonName(const X509_NAME* name);

}  // namespace pt7usb
