#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "v1/geofencing.pb.h"
#include "v1/geofencing_alarms.pb.h"

namespace grpc {
class Server;
}

namespace fwpeer {

// A geofencing service on 127.0.0.1 speaking gRPC over TLS: it answers the
// read calls from canned data and logs every call with its request.
class FakeGeofencing
{
public:
    struct Call
    {
        std::string method;  // "GetGeofence", "ListGeofenceAlarms" …
        std::string request; // the request in protobuf text form
    };

    FakeGeofencing();
    ~FakeGeofencing();

    // Listens on a free port of 127.0.0.1 with the server certificate and key
    // (PEM files); false when the server does not start.
    bool start(const std::filesystem::path& certFile, const std::filesystem::path& keyFile);
    void stop();
    int port() const { return m_port; }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

    // Canned data; replaces what was there and clears the call log.
    void reset();
    void addGeofence(geofencing::v1::Geofence g);
    void addGeofenceAlarm(geofencing::v1::GeofenceAlarm a, const std::string& areaID);
    void addGeofenceAlarmIncident(geofencing::v1::GeofenceAlarmIncident i);
    // Calls of this method fail with UNAVAILABLE.
    void failMethod(const std::string& method);

    std::vector<Call> calls() const;
    int callCount() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<grpc::Server> m_server;
    int m_port = 0;
};

} // namespace fwpeer
