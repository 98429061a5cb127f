#pragma once
#include <string>

namespace solvane::client {

// The caller's TLS choices for the backend connection.
struct TLSSettings
{
    std::string clientCertFile;  // PEM client certificate (mutual TLS), empty for none
    std::string clientKeyFile;   // PEM key of that certificate
    std::string caFile;          // PEM roots to trust instead of the system's, empty for the system's
    bool insecureSkipVerify = false;  // only on the user's explicit setting
};

}  // namespace solvane::client
