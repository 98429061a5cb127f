#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "v1/geofencing.grpc.pb.h"
#include "v1/geofencing_alarms.grpc.pb.h"

namespace geofencing::client {

// TLS settings of a client connection. Server certificates are always
// checked: against rootCertsPem, or the system's roots when it is empty.
struct TlsConfig
{
    std::string rootCertsPem;
    // The certificate chain and key the client presents; empty presents none.
    std::string certChainPem;
    std::string privateKeyPem;
    // The name the server's certificate must carry; empty: the dial target's host.
    std::string serverName;
};

struct Config
{
    std::string Addr;
    // Overrides the server name of TlsCfg when not empty.
    std::string SrvName;
    std::optional<TlsConfig> TlsCfg;
    // Log lines of the client; none discards them.
    std::function<void(const std::string&)> Logger;
};

// The stubs of both geofencing services over one connection.
class Client
{
public:
    Client(std::shared_ptr<grpc::Channel> conn, std::function<void(const std::string&)> logger);

    v1::GeofencingService::Stub& GeofencingServiceClient() { return *m_geofencing; }
    v1::GeofencingAlarmsService::Stub& GeofencingAlarmsServiceClient() { return *m_alarms; }
    const std::shared_ptr<grpc::Channel>& connection() const { return m_conn; }
    void log(const std::string& line) const;

    bool ChanBlock = true;
    int ChanBufSize = 1024;

private:
    std::shared_ptr<grpc::Channel> m_conn;
    std::unique_ptr<v1::GeofencingService::Stub> m_geofencing;
    std::unique_ptr<v1::GeofencingAlarmsService::Stub> m_alarms;
    std::function<void(const std::string&)> m_logger;
};

// Dials the service over TLS. The dial does not wait for the connection:
// an unreachable service shows as errors of the calls.
std::expected<std::shared_ptr<Client>, std::string> New(const Config& config);

} // namespace geofencing::client
