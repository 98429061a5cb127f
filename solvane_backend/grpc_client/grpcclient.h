#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace geofencing::client {
class Client;
struct TlsConfig;
} // namespace geofencing::client

namespace grpc_client {

// A client certificate with its private key, both PEM.
struct ClientCert
{
    std::string certPem;
    std::string keyPem;
};

// The backend settings the geofencing client is dialled from.
struct Settings
{
    std::string GrpcGeofencingSrvAddr;
    std::string GrpcGeofencingTlsSrvName;
    std::optional<ClientCert> GrpcClientCert;
    // PEM certificates of the authorities that may sign the service's certificate.
    std::optional<std::vector<std::string>> GrpcClientCAPool;
};

// The process's settings record; a server fills it before the first geofencing call.
Settings& ProcessSettings();

geofencing::client::TlsConfig GetGeofencingClientTlsConfig(const ClientCert* cert,
                                                           const std::vector<std::string>* caPool,
                                                           const std::string& serverName);

// The process-wide geofencing client, dialled on the first call from the
// settings then given; later calls return the same client. A failed dial
// ends the process.
std::shared_ptr<geofencing::client::Client> GetStaticGeofencingServiceClient(const Settings& settings);
std::shared_ptr<geofencing::client::Client> GetStaticGeofencingServiceClient();

// Where the client's plain log lines go (standard error, dated, by default).
void setPlainLogSink(std::function<void(const std::string&)> sink);

} // namespace grpc_client
