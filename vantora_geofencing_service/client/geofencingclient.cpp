/*
 * Builds a TLS channel from the Config and wraps it in a Client that holds one stub per geofencing
 * service. Failures to make credentials or a channel come back as text.
 */
#include "geofencingclient.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

namespace geofencing::client {

// The stubs are built from m_conn, as conn has been moved from by then; this relies on m_conn
// being declared before them.
Client::Client(std::shared_ptr<grpc::Channel> conn, std::function<void(const std::string&)> logger)
    : m_conn(std::move(conn)),
      m_geofencing(v1::GeofencingService::NewStub(m_conn)),
      m_alarms(v1::GeofencingAlarmsService::NewStub(m_conn)),
      m_logger(std::move(logger))
{
}

void Client::log(const std::string& line) const
{
    if (m_logger)
        m_logger("class=vantora_geofencing_service/client " + line);
}

std::expected<std::shared_ptr<Client>, std::string> New(const Config& config)
{
    // A missing TlsCfg means default settings, not a plain-text connection.
    TlsConfig tls = config.TlsCfg.value_or(TlsConfig{});
    if (!config.SrvName.empty())
        tls.serverName = config.SrvName;
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = tls.rootCertsPem;
    options.pem_cert_chain = tls.certChainPem;
    options.pem_private_key = tls.privateKeyPem;
    auto creds = grpc::SslCredentials(options);
    if (!creds)
        return std::unexpected("gRPC dial failed: unable to make TLS credentials");
    grpc::ChannelArguments args;
    // With no name set, gRPC checks the certificate against the dial target.
    if (!tls.serverName.empty())
        args.SetSslTargetNameOverride(tls.serverName);
    auto conn = grpc::CreateCustomChannel(config.Addr, creds, args);
    if (!conn)
        return std::unexpected("gRPC dial failed: no channel to " + config.Addr);
    return std::make_shared<Client>(std::move(conn), config.Logger);
}

} // namespace geofencing::client
