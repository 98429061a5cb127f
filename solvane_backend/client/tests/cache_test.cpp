#include <gtest/gtest.h>

#include <thread>

#include "clienttestutil.h"
#include "client/delegate.h"

using namespace solvane::client;

namespace {

std::unique_ptr<Client> offlineClient()
{
    return Client::NewClient("http://127.0.0.1:1", {}, std::make_unique<Delegate>("offline-token"));
}

// A stream that hands out scripted messages and then waits for the stop.
class ScriptedStream : public EventStreamClient
{
public:
    std::vector<EventMessage> messages;
    EventReaderOptions seen;

    Result<std::string> DeserializeMessageID(const std::string& bytes) override
    {
        if (bytes == "bad")
            return fail(ClientError::Kind::Decode, "garbled id");
        return bytes;
    }
    Result<std::unique_ptr<EventReader>> CreateReader(const EventReaderOptions& options) override
    {
        seen = options;
        struct Reader : EventReader
        {
            std::vector<EventMessage> left;
            Result<EventMessage> Next(std::stop_token) override
            {
                if (left.empty())
                    return fail(ClientError::Kind::Other, "context canceled");
                EventMessage m = left.front();
                left.erase(left.begin());
                return m;
            }
        };
        auto r = std::make_unique<Reader>();
        r->left = messages;
        return std::unique_ptr<EventReader>(std::move(r));
    }
};

class MemoryStore : public MsgIdStore
{
public:
    std::string held;
    std::vector<std::string> stored;
    Result<std::string> Get() override { return held; }
    Status Set(const std::string& bytes) override
    {
        stored.push_back(bytes);
        return {};
    }
};

}  // namespace

TEST(Cache, CacheKeysAndClearByPrefix)
{
    EXPECT_EQ(Client::GetCacheKey("sensor_data_alarms"), "sensor-data-alarm-%s");
    EXPECT_EQ(Client::GetCacheKey("group_permissions"), "group_permission-%s");
    EXPECT_EQ(Client::GetCacheKey("geofences"), "");
    EXPECT_EQ(Client::GetCacheKey("zidu_settings"), "");

    auto client = offlineClient();
    for (const char* key : {"node-1", "node-dh-config-1", "node-power-value-1", "site-1"})
        client->Set(key, std::string(key));
    ASSERT_TRUE(client->ClearCache("node-"));
    EXPECT_FALSE(client->cache().Get("node-1"));
    EXPECT_FALSE(client->cache().Get("node-dh-config-1"));
    EXPECT_FALSE(client->cache().Get("node-power-value-1"));
    EXPECT_TRUE(client->cache().Get("site-1"));
    client->Set("short-lived", 1, std::chrono::milliseconds(0));
    EXPECT_FALSE(client->cache().Get("short-lived"));
    ASSERT_TRUE(client->ClearCache(""));
    EXPECT_EQ(client->cache().size(), 0u);
}

TEST(Cache, RegistrationAndDelivery)
{
    auto client = offlineClient();
    auto queue = client->CrudRegister("geofences");
    ASSERT_TRUE(queue);
    auto again = client->CrudRegister("geofences");
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().message(), "already registered");

    client->Set("geofence-5", 1);
    ASSERT_TRUE(client->handle(CrudEvent{"5", 2, "geofences"}));
    EXPECT_TRUE(client->cache().Get("geofence-5")) << "geofences have no cache key";
    auto got = (*queue)->pop();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->ID, "5");

    client->CrudUnregister("nobody");  // ignored
    client->CrudUnregister("geofences");
    EXPECT_FALSE((*queue)->pop()) << "the closed queue ends";
    EXPECT_TRUE(client->CrudRegister("geofences")) << "a collection can register again";
}

TEST(Cache, NonBlockingDeliveryDropsWhenFull)
{
    auto client = offlineClient();
    client->setChanBlock(false);
    client->setChanBufSize(2);
    auto queue = *client->CrudRegister("sites");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(client->handle(CrudEvent{std::to_string(i), 1, "sites"}));
    EXPECT_EQ(queue->size(), 2u);

    // A delegate's queues have no room: an event only reaches a waiting reader.
    auto delegate = client->Delegate("delegated-token");
    EXPECT_FALSE(delegate->ChanBlock());
    EXPECT_EQ(delegate->ChanBufSize(), 0u);
    auto dq = *delegate->CrudRegister("sites");
    delegate->handle(CrudEvent{"1", 1, "sites"});
    EXPECT_EQ(dq->size(), 0u);
    EXPECT_EQ(delegate->BackendURL(), client->BackendURL());
    EXPECT_EQ(&delegate->httpClient(), &client->httpClient());
}

TEST(Cache, RunWithoutStreamReturnsAtOnce)
{
    auto client = offlineClient();
    EXPECT_TRUE(client->Run(std::stop_token()));
    client->SeekPulsarMsgIDStore(std::make_shared<MemoryStore>());
    EXPECT_FALSE(client->hasMsgIdStore());
}

TEST(Cache, RunDeliversEventsAndStoresPositions)
{
    clienttest::LogCapture logs;
    auto client = offlineClient();
    auto stream = std::make_shared<ScriptedStream>();
    stream->messages = {{R"({"id":"7","event":1,"model":"sites"})", "m1"},
                        {"not an event", "m2"},
                        {R"({"id":"8","event":2,"model":"sites"})", "m3"}};
    auto store = std::make_shared<MemoryStore>();
    store->held = "m0";

    client->attachEventStream(stream, std::nullopt);
    client->SeekPulsarMsgIDStore(store);
    auto noCfg = client->Run(std::stop_token());
    ASSERT_FALSE(noCfg);
    EXPECT_EQ(noCfg.error().message(), "Pulsar reader cfg is nil");

    client->attachEventStream(stream, EventReaderOptions{"topic-a", "reader", 10, "role", true, std::nullopt});
    client->Set("site-7", 1);
    auto queue = *client->CrudRegister("sites");
    auto ended = client->Run(std::stop_token());
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().message(), "context canceled");
    EXPECT_EQ(stream->seen.StartAfter, std::optional<std::string>("m0"));
    EXPECT_EQ(stream->seen.Topic, "topic-a");
    EXPECT_FALSE(client->cache().Get("site-7"));
    EXPECT_EQ(queue->size(), 2u);
    EXPECT_EQ(store->stored, (std::vector<std::string>{"m1", "m3"})) << "a malformed event's position is not kept";
    ASSERT_EQ(logs.entries().size(), 1u);
    EXPECT_EQ(logs.entries()[0]["msg"], "malformed position event");
    EXPECT_EQ(logs.entries()[0]["func"], "Run");

    store->held = "bad";
    auto garbled = client->Run(std::stop_token());
    ASSERT_FALSE(garbled);
    EXPECT_EQ(garbled.error().message(), "failed to deserialize Pulsar msgid: garbled id");
}

TEST(Cache, BlockingDeliveryWaitsForTheConsumer)
{
    auto client = offlineClient();
    client->setChanBufSize(1);
    auto queue = *client->CrudRegister("nodes");
    std::thread producer([&] {
        for (int i = 0; i < 3; ++i)
            client->handle(CrudEvent{std::to_string(i), 1, "nodes"});
    });
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(queue->pop()->ID);
    producer.join();
    EXPECT_EQ(ids, (std::vector<std::string>{"0", "1", "2"}));
}
