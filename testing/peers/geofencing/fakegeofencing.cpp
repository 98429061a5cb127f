#include "fakegeofencing.h"

#include <google/protobuf/text_format.h>
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "v1/geofencing.grpc.pb.h"
#include "v1/geofencing_alarms.grpc.pb.h"

namespace fwpeer {

namespace v1 = geofencing::v1;

namespace {

std::string readFile(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

template <class L, class V>
bool contains(const L& list, const V& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

// Shared state of both services.
struct State
{
    mutable std::mutex mutex;
    std::vector<v1::Geofence> geofences;
    std::vector<std::pair<v1::GeofenceAlarm, std::string>> alarms; // with the area of their geofence
    std::vector<v1::GeofenceAlarmIncident> incidents;
    std::set<std::string> failing;
    std::vector<FakeGeofencing::Call> calls;

    // Logs the call; false when the method is told to fail.
    bool record(const std::string& method, const google::protobuf::Message& request)
    {
        std::string text;
        google::protobuf::TextFormat::PrintToString(request, &text);
        calls.push_back({method, text});
        return !failing.count(method);
    }

    std::string areaOfGeofence(const std::string& id) const
    {
        for (const auto& g : geofences)
            if (g.id() == id)
                return g.area_id();
        return {};
    }
};

namespace {

const grpc::Status kUnavailable(grpc::StatusCode::UNAVAILABLE, "told to fail");
const grpc::Status kNotFound(grpc::StatusCode::NOT_FOUND, "not found");

class GeofencingImpl final : public v1::GeofencingService::Service
{
public:
    explicit GeofencingImpl(State& s) : m_s(s) {}

    grpc::Status GetGeofence(grpc::ServerContext*, const v1::GetGeofenceRequest* req, v1::Geofence* out) override
    {
        std::lock_guard lock(m_s.mutex);
        if (!m_s.record("GetGeofence", *req))
            return kUnavailable;
        for (const auto& g : m_s.geofences)
            if (g.id() == req->id()) {
                *out = g;
                return grpc::Status::OK;
            }
        return kNotFound;
    }

    grpc::Status GetGeofenceNode(grpc::ServerContext*, const v1::GetGeofenceNodeRequest* req,
                                 v1::GeofenceNode* out) override
    {
        std::lock_guard lock(m_s.mutex);
        if (!m_s.record("GetGeofenceNode", *req))
            return kUnavailable;
        for (const auto& g : m_s.geofences)
            for (const auto& n : g.geofence_nodes())
                if (n.id() == req->id()) {
                    *out = n;
                    return grpc::Status::OK;
                }
        return kNotFound;
    }

    grpc::Status ListGeofences(grpc::ServerContext*, const v1::ListGeofencesRequest* req,
                               v1::ListGeofencesResponse* out) override
    {
        std::lock_guard lock(m_s.mutex);
        if (!m_s.record("ListGeofences", *req))
            return kUnavailable;
        for (const auto& g : m_s.geofences) {
            if (req->area_id_size() && !contains(req->area_id(), g.area_id()))
                continue;
            if (req->geofence_id_size() && !contains(req->geofence_id(), g.id()))
                continue;
            if (!req->name().empty() && req->name() != g.name())
                continue;
            *out->add_geofences() = g;
        }
        return grpc::Status::OK;
    }

private:
    State& m_s;
};

class AlarmsImpl final : public v1::GeofencingAlarmsService::Service
{
public:
    explicit AlarmsImpl(State& s) : m_s(s) {}

    grpc::Status GetGeofenceAlarm(grpc::ServerContext*, const v1::GetGeofenceAlarmRequest* req,
                                  v1::GeofenceAlarm* out) override
    {
        std::lock_guard lock(m_s.mutex);
        if (!m_s.record("GetGeofenceAlarm", *req))
            return kUnavailable;
        for (const auto& [a, area] : m_s.alarms)
            if (a.id() == req->id()) {
                *out = a;
                return grpc::Status::OK;
            }
        return kNotFound;
    }

    grpc::Status ListGeofenceAlarms(grpc::ServerContext*, const v1::ListGeofenceAlarmsRequest* req,
                                    v1::ListGeofenceAlarmsResponse* out) override
    {
        std::lock_guard lock(m_s.mutex);
        if (!m_s.record("ListGeofenceAlarms", *req))
            return kUnavailable;
        for (const auto& [a, area] : m_s.alarms) {
            if (req->area_id_size() && !contains(req->area_id(), area))
                continue;
            if (req->geofence_id_size() && !contains(req->geofence_id(), a.geofence_id()))
                continue;
            *out->add_geofence_alarms() = a;
        }
        return grpc::Status::OK;
    }

    grpc::Status GetGeofenceAlarmIncident(grpc::ServerContext*, const v1::GetGeofenceAlarmIncidentRequest* req,
                                          v1::GeofenceAlarmIncident* out) override
    {
        std::lock_guard lock(m_s.mutex);
        if (!m_s.record("GetGeofenceAlarmIncident", *req))
            return kUnavailable;
        for (const auto& i : m_s.incidents)
            if (i.id() == req->id()) {
                *out = i;
                return grpc::Status::OK;
            }
        return kNotFound;
    }

    grpc::Status ListGeofenceAlarmIncidents(grpc::ServerContext*, const v1::ListGeofenceAlarmIncidentsRequest* req,
                                            v1::ListGeofenceAlarmIncidentsResponse* out) override
    {
        std::lock_guard lock(m_s.mutex);
        if (!m_s.record("ListGeofenceAlarmIncidents", *req))
            return kUnavailable;
        for (const auto& i : m_s.incidents) {
            const v1::GeofenceAlarm* alarm = nullptr;
            std::string area;
            for (const auto& [a, ar] : m_s.alarms)
                if (a.id() == i.geofence_alarm_id()) {
                    alarm = &a;
                    area = ar;
                }
            if (req->geofence_alarm_id_size() && !contains(req->geofence_alarm_id(), i.geofence_alarm_id()))
                continue;
            if (req->area_id_size() && !contains(req->area_id(), area))
                continue;
            if (req->geofence_id_size() && (!alarm || !contains(req->geofence_id(), alarm->geofence_id())))
                continue;
            *out->add_geofence_alarm_incidents() = i;
        }
        return grpc::Status::OK;
    }

private:
    State& m_s;
};

} // namespace

class FakeGeofencing::Impl
{
public:
    State state;
    GeofencingImpl geofencing{state};
    AlarmsImpl alarms{state};
};

FakeGeofencing::FakeGeofencing() : m_impl(std::make_unique<Impl>()) {}

FakeGeofencing::~FakeGeofencing() { stop(); }

bool FakeGeofencing::start(const std::filesystem::path& certFile, const std::filesystem::path& keyFile)
{
    grpc::SslServerCredentialsOptions tls;
    tls.pem_key_cert_pairs.push_back({readFile(keyFile), readFile(certFile)});
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::SslServerCredentials(tls), &m_port);
    builder.RegisterService(&m_impl->geofencing);
    builder.RegisterService(&m_impl->alarms);
    m_server = builder.BuildAndStart();
    return m_server && m_port > 0;
}

void FakeGeofencing::stop()
{
    if (m_server) {
        m_server->Shutdown();
        m_server->Wait();
        m_server.reset();
    }
}

void FakeGeofencing::reset()
{
    std::lock_guard lock(m_impl->state.mutex);
    m_impl->state.geofences.clear();
    m_impl->state.alarms.clear();
    m_impl->state.incidents.clear();
    m_impl->state.failing.clear();
    m_impl->state.calls.clear();
}

void FakeGeofencing::addGeofence(v1::Geofence g)
{
    std::lock_guard lock(m_impl->state.mutex);
    m_impl->state.geofences.push_back(std::move(g));
}

void FakeGeofencing::addGeofenceAlarm(v1::GeofenceAlarm a, const std::string& areaID)
{
    std::lock_guard lock(m_impl->state.mutex);
    m_impl->state.alarms.emplace_back(std::move(a), areaID);
}

void FakeGeofencing::addGeofenceAlarmIncident(v1::GeofenceAlarmIncident i)
{
    std::lock_guard lock(m_impl->state.mutex);
    m_impl->state.incidents.push_back(std::move(i));
}

void FakeGeofencing::failMethod(const std::string& method)
{
    std::lock_guard lock(m_impl->state.mutex);
    m_impl->state.failing.insert(method);
}

std::vector<FakeGeofencing::Call> FakeGeofencing::calls() const
{
    std::lock_guard lock(m_impl->state.mutex);
    return m_impl->state.calls;
}

int FakeGeofencing::callCount() const
{
    std::lock_guard lock(m_impl->state.mutex);
    return static_cast<int>(m_impl->state.calls.size());
}

} // namespace fwpeer
