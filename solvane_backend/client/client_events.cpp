// Record cache and change events of Client.
#include "client.h"
#include "clientlogger.h"
#include "jsonfields.h"

namespace solvane::client {

void Client::Set(const std::string& key, std::any value, ConcurrentCache::Lifetime lifetime)
{
    m_concurrentCache.Set(key, std::move(value), lifetime);
}

Status Client::ClearCache(const std::string& prefix)
{
    return m_concurrentCache.ClearCache(prefix);
}

std::string Client::GetCacheKey(const std::string& model)
{
    static const std::map<std::string, std::string> s_keys = {
        {"areas", "area-%s"},
        {"beacons", "beacon-%s"},
        {"beacon_groups", "beacon-group-%s"},
        {"data_sources", "data-source-%s"},
        {"gateways", "gateway-%s"},
        {"groups", "group-%s"},
        {"group_permissions", "group_permission-%s"},
        {"keypads", "keypad-%s"},
        {"keypad_buttons", "keypad-button-%s"},
        {"modbus_generics", "modbus-generic-%s"},
        {"modbus_power_meters", "modbus-power-meter-%s"},
        {"modbus_pulse_counters", "modbus-pulse-counter-%s"},
        {"networks", "network-%s"},
        {"nodes", "node-%s"},
        {"node_dh_configs", "node-dh-config-%s"},
        {"node_power_values", "node-power-value-%s"},
        {"organizations", "organization-%s"},
        {"policies", "policy-%s"},
        {"product_power_values", "product-power-value-%s"},
        {"scenes", "scene-%s"},
        {"sensor_data_alarms", "sensor-data-alarm-%s"},
        {"sites", "site-%s"},
        {"tags", "tag-%s"},
    };
    const auto it = s_keys.find(model);
    return it == s_keys.end() ? std::string() : it->second;
}

Result<std::shared_ptr<EventQueue>> Client::CrudRegister(const std::string& model)
{
    std::unique_lock lock(m_registeredChanMutex);
    if (m_registeredChans.count(model))
        return fail(ClientError::Kind::Other, "already registered");
    auto queue = std::make_shared<EventQueue>(m_chanBufSize);
    m_registeredChans[model] = queue;
    return queue;
}

void Client::CrudUnregister(const std::string& model)
{
    std::unique_lock lock(m_registeredChanMutex);
    const auto it = m_registeredChans.find(model);
    if (it == m_registeredChans.end())
        return;
    it->second->close();
    m_registeredChans.erase(it);
}

Status Client::handle(const CrudEvent& event)
{
    std::string key = GetCacheKey(event.Model);
    if (!key.empty()) {
        key.replace(key.find("%s"), 2, event.ID);
        m_concurrentCache.cacheDelete(key);
    }
    std::shared_lock lock(m_registeredChanMutex);
    const auto it = m_registeredChans.find(event.Model);
    if (it != m_registeredChans.end()) {
        if (m_chanBlock)
            it->second->push(event);
        else
            it->second->tryPush(event);
    }
    return {};
}

void Client::attachEventStream(std::shared_ptr<EventStreamClient> stream, std::optional<EventReaderOptions> readerCfg)
{
    m_pulsarCl = std::move(stream);
    m_pulsarReaderCfg = std::move(readerCfg);
}

void Client::SeekPulsarMsgIDStore(std::shared_ptr<MsgIdStore> store)
{
    if (m_pulsarCl)
        m_msgIdStore = std::move(store);
}

Status Client::Run(std::stop_token stop)
{
    if (!m_pulsarCl)
        return {};
    std::optional<std::string> start;  // nothing: the latest position
    if (m_msgIdStore) {
        Result<std::string> stored = m_msgIdStore->Get();
        if (!stored)
            return std::unexpected(stored.error());
        if (!stored->empty()) {
            Result<std::string> id = m_pulsarCl->DeserializeMessageID(*stored);
            if (!id)
                return fail(ClientError::Kind::Other, "failed to deserialize Pulsar msgid: " + id.error().message());
            start = *id;
        }
    }
    if (!m_pulsarReaderCfg)
        return fail(ClientError::Kind::Other, "Pulsar reader cfg is nil");
    EventReaderOptions options = *m_pulsarReaderCfg;
    options.StartAfter = start;
    Result<std::unique_ptr<EventReader>> reader = m_pulsarCl->CreateReader(options);
    if (!reader)
        return std::unexpected(reader.error());
    ClientLogger& log = ClientLogger::instance();
    for (;;) {
        Result<EventMessage> message = (*reader)->Next(stop);
        if (!message)
            return std::unexpected(message.error());
        std::expected<CrudEvent, std::string> event = jsonfields::parseCrudEvent(message->payload);
        if (!event) {
            log.error("malformed position event", {{"func", "Run"}, {"error", event.error()}});
            continue;
        }
        handle(*event);
        if (m_msgIdStore) {
            if (Status stored = m_msgIdStore->Set(message->id); !stored)
                log.error("failed to store Pulsar msg id", {{"func", "Run"}, {"error", stored.error().message()}});
        }
    }
}

}  // namespace solvane::client
