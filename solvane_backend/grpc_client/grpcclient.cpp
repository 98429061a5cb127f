#include "grpcclient.h"

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>
#include <shared_mutex>

#include "geofencingclient.h"

namespace grpc_client {

namespace {

std::shared_mutex s_mutex;
std::shared_ptr<geofencing::client::Client> s_geofencingClient;

std::mutex s_logMutex;
std::function<void(const std::string&)> s_logSink;

void plainLog(const std::string& line)
{
    std::lock_guard lock(s_logMutex);
    if (s_logSink) {
        s_logSink(line);
        return;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
    std::cerr << stamp << ' ' << line << '\n';
}

} // namespace

Settings& ProcessSettings()
{
    static Settings s;
    return s;
}

void setPlainLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(s_logMutex);
    s_logSink = std::move(sink);
}

geofencing::client::TlsConfig GetGeofencingClientTlsConfig(const ClientCert* cert,
                                                           const std::vector<std::string>* caPool,
                                                           const std::string& serverName)
{
    geofencing::client::TlsConfig tls;
    if (cert) {
        tls.certChainPem = cert->certPem;
        tls.privateKeyPem = cert->keyPem;
    }
    if (caPool)
        for (const auto& pem : *caPool)
            tls.rootCertsPem += pem + (pem.ends_with('\n') ? "" : "\n");
    plainLog("GRPC len Root CA Pool: " + std::to_string(caPool ? caPool->size() : 0));
    tls.serverName = serverName;
    plainLog("GRPC Server Name :'" + serverName + "'");
    return tls;
}

std::shared_ptr<geofencing::client::Client> GetStaticGeofencingServiceClient(const Settings& settings)
{
    {
        std::shared_lock read(s_mutex);
        if (s_geofencingClient)
            return s_geofencingClient;
    }
    std::unique_lock write(s_mutex);
    if (s_geofencingClient)
        return s_geofencingClient;
    plainLog("[GRPC] Attempting Dial to " + settings.GrpcGeofencingSrvAddr);
    auto tls = GetGeofencingClientTlsConfig(settings.GrpcClientCert ? &*settings.GrpcClientCert : nullptr,
                                            settings.GrpcClientCAPool ? &*settings.GrpcClientCAPool : nullptr,
                                            settings.GrpcGeofencingTlsSrvName);
    auto client = geofencing::client::New(
        {settings.GrpcGeofencingSrvAddr, settings.GrpcGeofencingTlsSrvName, tls, nullptr});
    if (!client) {
        plainLog("geofencing_client failed to init: " + client.error());
        std::exit(1);
    }
    s_geofencingClient = *client;
    return s_geofencingClient;
}

std::shared_ptr<geofencing::client::Client> GetStaticGeofencingServiceClient()
{
    return GetStaticGeofencingServiceClient(ProcessSettings());
}

} // namespace grpc_client
