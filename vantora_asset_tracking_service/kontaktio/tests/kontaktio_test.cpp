/*
 * Exercises lookups end to end against a local peer that plays the vendor's server and records the
 * requests it gets. The Lookup fixture wires that peer, an in-memory store and a recording logger
 * into one object under test, so a test sets a reply, calls GetUniqueID and then inspects all
 * three. The tests cover the request sent, the outcome for various replies, the size limits, input
 * checks made before sending, and deadlines, cancellation and accepted addresses.
 */
#include <gtest/gtest.h>

#include <map>

#include "beaconvendorpeer.h"
#include "kontaktio.h"

using namespace kontaktio;
using namespace std::chrono_literals;

namespace {

const std::string kNs = "F7826DA6BC5B71E0893E";  // namespace, upper case on purpose
const std::string kInstance = "4B4E3876584C";
const std::string kKey = "made-up-test-key-0001";

struct MemoryStore : KeyValueStore
{
    std::map<std::string, std::string> values;
    void set(const std::string& key, const std::string& value) override { values[key] = value; }
};

// Flattens each entry to one string, the message followed by " name=value" for every field, so
// tests can search it as text.
struct RecordingLogger : KontaktIoLogger
{
    std::vector<std::string> lines;
    void info(std::string_view message, const Fields& fields) override
    {
        std::string line(message);
        for (const auto& [k, v] : fields)
            line += " " + k + "=" + v;
        lines.push_back(line);
    }
};

// The peer is declared before k, so it exists when its URL is needed and outlives the object that
// talks to it.
struct Lookup
{
    fwpeer::BeaconVendorPeer peer;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
    std::unique_ptr<KontaktIo> k;

    // The default suffix carries a path and a query that New must drop; the exact target expected
    // in the request test shows that it did.
    explicit Lookup(std::chrono::nanoseconds timeout = 5s, std::string urlSuffix = "/ignored/path?x=1")
    {
        KontaktIoConfig c;
        c.RedisClient = store;
        c.KontaktIoUrl = peer.url() + urlSuffix;
        c.Apikey = kKey;
        c.HttpTimeout = timeout;
        c.Logger = logger;
        auto made = KontaktIo::New(c);
        // A constructor cannot use the ASSERT macros, since they return from the function on
        // failure.
        EXPECT_TRUE(made) << made.error();
        k = std::move(*made);
    }
};

}  // namespace

TEST(KontaktIo, SendsTheDeviceRequest)
{
    Lookup l;
    // Holds at least one member of every kind the schemas know, plus the unknown "ignored" and
    // "searchMeta", which must not cause an error.
    l.peer.setReply(200, "OK", R"({"devices":[{"uniqueId":"aBc1","minor":7,"lat":1.5,"shuffled":true,
        "rssi0m":[-60],"tags":["a"],"shares":[{}],"alias":3,"metadata":{"x":1},
        "futureId":{"EDDYSTONE":["x"],"IBEACON":[]},"venue":{"name":"v","devicesCount":2,"metadata":{"buildings":"b"}},
        "ignored":{"deep":[1,2]}}],"searchMeta":{}})");
    auto id = l.k->GetUniqueID(kNs, kInstance);
    ASSERT_TRUE(id) << id.error().message;
    EXPECT_EQ(*id, "aBc1");

    auto reqs = l.peer.requests();
    // Fatal on purpose, because the lines below index the first request.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].target, "/device?euid=f7826da6bc5b71e0893e:4b4e3876584c");
    EXPECT_EQ(reqs[0].headers["accept"], "application/vnd.com.kontakt+json;version=10");
    EXPECT_EQ(reqs[0].headers["api-key"], kKey);
    EXPECT_EQ(l.store->values.at("beacon:f7826da6bc5b71e0893e:4b4e3876584c:uniqueid"), "aBc1");

    ASSERT_EQ(l.logger->lines.size(), 1u);
    const std::string& line = l.logger->lines[0];
    // rfind with position 0 tests for a prefix; the time that follows differs from run to run and
    // is not compared.
    EXPECT_EQ(line.rfind("kontaktio GetUniqueID() for instance \"4b4e3876584c\" query took ", 0), 0u) << line;
    EXPECT_NE(line.find("; response status code 200"), std::string::npos) << line;
    EXPECT_NE(line.find("class=kontaktio"), std::string::npos);
    // The API key must not show up in the log.
    EXPECT_EQ(line.find(kKey), std::string::npos);
}

// Each row pairs a reply with the expected error prefix and store content. An empty device list
// leaves an entry in the store although the lookup fails, while two devices, mistyped members and
// other statuses leave none.
TEST(KontaktIo, ReplyOutcomes)
{
    Lookup l;
    struct Case
    {
        int status;
        const char* reason;
        const char* body;
        const char* error;  // nullptr: success with ""
        const char* stored;  // nullptr: nothing stored
    };
    const Case cases[] = {
        {200, "OK", R"({"devices":[]})", "unexpected number of devices: 0", ""},
        {200, "OK", R"({"devices":null})", "unexpected number of devices: 0", ""},
        {200, "OK", R"({"devices":[{"uniqueId":"a"},{"uniqueId":"b"}]})", "unexpected number of devices: 2", nullptr},
        {200, "OK", R"({"devices":[{"minor":"7"}]})", "error unmarshaling json: ", nullptr},
        {200, "OK", R"({"devices":[{"venue":{"devicesCount":1.5}}]})", "error unmarshaling json: ", nullptr},
        {200, "OK", "not json", "error unmarshaling json: ", nullptr},
        {200, "OK", R"({"devices":[{"name":"no id"}]})", nullptr, ""},
        {404, "Not Found", "{}", "status 404, \"404 Not Found\"", nullptr},
        {500, "Internal Server Error", "{}", "status 500, \"500 Internal Server Error\"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // One fixture serves all rows, so an entry left by an earlier row would otherwise hide a
        // missing write or look like an unwanted one.
        l.store->values.clear();
        l.peer.setReply(c.status, c.reason, c.body);
        auto r = l.k->GetUniqueID(kNs, kInstance);
        if (c.error) {
            ASSERT_FALSE(r);
            // Only the start is compared, since the JSON errors go on with details of the
            // mismatch.
            EXPECT_EQ(r.error().message.rfind(c.error, 0), 0u) << r.error().message;
        } else {
            ASSERT_TRUE(r) << r.error().message;
            EXPECT_EQ(*r, "");
        }
        if (c.stored) {
            EXPECT_EQ(l.store->values.at("beacon:f7826da6bc5b71e0893e:4b4e3876584c:uniqueid"), c.stored);
        } else if (c.error) {
            EXPECT_TRUE(l.store->values.empty());
        }
    }
}

// A reply, or its headers, beyond what a lookup keeps is refused by name,
// whether its size is declared or only its end tells it; one just within is read.
TEST(KontaktIo, RepliesBeyondTheBoundAreRefused)
{
    const std::string device = R"({"devices":[{"uniqueId":"abc"}]})";
    // Leading spaces are valid JSON whitespace, so the body reaches an exact size and still
    // parses. The device text has 32 bytes, so the bound of 1048576 takes 1048544 spaces. The size
    // asked for must not be below those 32 bytes.
    const auto padded = [&](size_t bytes) { return std::string(bytes - device.size(), ' ') + device; };
    struct Case
    {
        const char* name;
        std::string body;
        bool declared;
        size_t headerLines;  // of 1 KiB each
        const char* error;   // nullptr: found "abc"
    };
    const size_t bound = HttpClient::kMaxBodyBytes;
    const Case cases[] = {
        {"at the bound, declared", padded(bound), true, 0, nullptr},
        {"at the bound, to the end", padded(bound), false, 0, nullptr},
        {"beyond, declared", padded(bound + 1), true, 0, "error executing request: reply larger than 1048576 bytes"},
        {"beyond, to the end", padded(2 * bound), false, 0, "error executing request: reply larger than 1048576 bytes"},
        {"headers beyond", device, true, HttpClient::kMaxHeaderBytes / 1024 + 1,
         "error executing request: reply headers larger than 65536 bytes"},
    };
    Lookup l;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        l.peer.setReply(200, "OK", c.body);
        l.peer.setLengthDeclared(c.declared);
        std::vector<std::pair<std::string, std::string>> headers;
        // The last case asks for 65536 / 1024 + 1 = 65 lines. Names and values alone come to 10 *
        // 1010 + 55 * 1011 = 65705 bytes, already past the limit of 65536.
        for (size_t i = 0; i < c.headerLines; ++i)
            headers.emplace_back("X-Filler-" + std::to_string(i), std::string(1000, 'h'));
        l.peer.setHeaders(headers);
        auto r = l.k->GetUniqueID(kNs, kInstance);
        // The argument of value_or is evaluated on success too, hence the inner test of r before
        // error() is read.
        if (!c.error)
            EXPECT_EQ(r.value_or("(failed) " + (r ? "" : r.error().message)), "abc");
        else
            EXPECT_EQ(r ? "(found) " + *r : r.error().message, c.error);
    }
}

TEST(KontaktIo, ChecksTheIdentityBeforeSending)
{
    Lookup l;
    // Matched by index with the messages below. The rows are a namespace one digit short, an
    // instance with a 0x prefix, one a digit short, and a non-hex letter in each part.
    const std::pair<std::string, std::string> bad[] = {
        {"F7826DA6BC5B71E0893", kInstance},
        {kNs, "0x4B4E3876584C"},
        {kNs, "4B4E3876584"},
        {kNs, "4B4E3876584G"},
        {"F7826DA6BC5B71E0893G", kInstance},
    };
    // The last two quote lower-case text because the digits are checked after lower-casing; the G
    // sent therefore appears as U+0067 'g'.
    const char* messages[] = {
        "invalid namespace \"F7826DA6BC5B71E0893\": not 20 chars",
        "invalid instance \"0x4B4E3876584C\": not 12 chars",
        "invalid instance \"4B4E3876584\": not 12 chars",
        "invalid instance \"4b4e3876584g\": not hex",
        "invalid namespace \"f7826da6bc5b71e0893g\": not hex, encoding/hex: invalid byte: U+0067 'g'",
    };
    for (size_t i = 0; i < std::size(bad); ++i) {
        auto r = l.k->GetUniqueID(bad[i].first, bad[i].second);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message, messages[i]);
    }
    // None of the bad identities may have caused a request.
    EXPECT_TRUE(l.peer.requests().empty());
}

TEST(KontaktIo, DeadlineAndAddresses)
{
    // With a zero timeout the deadline equals the start of the lookup, so it has passed before
    // anything is sent.
    Lookup expired(0s);
    auto r = expired.k->GetUniqueID(kNs, kInstance);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "error executing request: context deadline exceeded");
    EXPECT_EQ(r.error().cause, "context deadline exceeded");
    EXPECT_TRUE(expired.peer.requests().empty());

    auto ctx = std::make_shared<LookupContext>();
    // No store, client or logger is set, so this also covers a lookup without the optional parts.
    KontaktIoConfig c;
    c.Ctx = ctx;
    c.HttpTimeout = 5s;
    fwpeer::BeaconVendorPeer peer;
    c.KontaktIoUrl = peer.url();
    auto k = KontaktIo::New(c);
    ASSERT_TRUE(k);
    // Cancelled after New but before the lookup, which shows that the object shares the caller's
    // context and looks at it on each call.
    ctx->cancel();
    EXPECT_EQ((*k)->GetUniqueID(kNs, kInstance).error().message, "error executing request: context canceled");

    // The ftp address is well formed and fails for its scheme; the others are not complete
    // addresses.
    for (const char* url : {"http://[::1", "::not a url", "ftp://127.0.0.1/", ""}) {
        c.KontaktIoUrl = url;
        auto made = KontaktIo::New(c);
        ASSERT_FALSE(made) << url;
        EXPECT_EQ(made.error(), std::string("invalid url: \"") + url + "\"");
    }
    // The API key goes over plain http only to loopback addresses.
    for (const char* url : {"http://api.example.invalid", "http://10.0.0.1:8080", "http://128.0.0.1"}) {
        c.KontaktIoUrl = url;
        auto made = KontaktIo::New(c);
        ASSERT_FALSE(made) << url;
        EXPECT_NE(made.error().find("https"), std::string::npos);
    }
    // New only parses the address and connects to nothing, so no server has to listen on port 1.
    for (const char* url : {"https://api.example.invalid/v2?x=1", "http://127.0.0.9:1", "http://localhost:1", "http://[::1]:1"}) {
        c.KontaktIoUrl = url;
        EXPECT_TRUE(KontaktIo::New(c)) << url;
    }
}
