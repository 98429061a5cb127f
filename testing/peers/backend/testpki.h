#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace fwpeer {

// A throw-away certificate authority with a server certificate for 127.0.0.1
// and a client certificate, made by the openssl command in a given folder.
class TestPki
{
public:
    // Runs openssl; returns false (with the reason in error()) when it fails.
    bool create(const std::filesystem::path& dir);

    std::filesystem::path caCert() const { return m_dir / "ca.pem"; }
    std::filesystem::path serverCert() const { return m_dir / "server.pem"; }
    std::filesystem::path serverKey() const { return m_dir / "server.key"; }
    std::filesystem::path clientCert() const { return m_dir / "client.pem"; }
    std::filesystem::path clientKey() const { return m_dir / "client.key"; }
    // A second, unrelated CA: certificates it signs are not trusted by the first.
    std::filesystem::path otherCaCert() const { return m_dir / "other-ca.pem"; }
    std::filesystem::path otherClientCert() const { return m_dir / "other-client.pem"; }
    std::filesystem::path otherClientKey() const { return m_dir / "other-client.key"; }
    const std::string& error() const { return m_error; }

    // After create(): a server certificate <name>.pem with key <name>.key,
    // signed by the CA, naming only the given DNS names (no IP entry).
    bool createServerCert(const std::string& name, const std::vector<std::string>& dnsNames);
    std::filesystem::path certOf(const std::string& name) const { return m_dir / (name + ".pem"); }
    std::filesystem::path keyOf(const std::string& name) const { return m_dir / (name + ".key"); }

private:
    bool run(const std::string& args);

    std::filesystem::path m_dir;
    std::string m_error;
};

}  // namespace fwpeer
