#include "x509name.h"

#include <openssl/x509.h>

namespace pt7usb {

std::string commonName(const X509_NAME* name)
{
    std::string cn;
    if (!name)
        return cn;
    for (int i = -1; (i = X509_NAME_get_index_by_NID(name, NID_commonName, i)) >= 0;) {
        unsigned char* utf8 = nullptr;
        const int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i)));
        if (n >= 0)
            cn.assign(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
        OPENSSL_free(utf8);
    }
    return cn;
}

}  // namespace pt7usb
