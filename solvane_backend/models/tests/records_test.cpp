/*
 * Writes records of each model type as JSON:API documents, checks their shape and reads them back.
 * A table built by allTypes() holds, per type, the expected attribute keys, the expected
 * relationships and a maker of a filled record, and every test loops over that table. Types are
 * erased behind function pointers, so the loops are ordinary code and the typed work stays in one
 * small template. Written documents also go through the independent Validator, so a mistake shared
 * by the writer and the reader can still show up.
 */
#include <gtest/gtest.h>

#include <map>

#include "area.h"
#include "gateway.h"
#include "image.h"
#include "jsonapivalidator.h"
#include "jsonprint.h"
#include "network.h"
#include "node.h"
#include "nodepowervalue.h"
#include "organization.h"
#include "path.h"
#include "policy.h"
#include "productpowervalue.h"
#include "recordkind.h"
#include "site.h"
#include "user.h"
#include "zidusettings.h"
#include "jsonapi.h"

using namespace models;
using api::JsonApi;
using api::ResourceID;
using recordtest::Fresh;
using recordtest::kindOf;
using recordtest::RecordKind;

namespace {

ResourceID id(std::int64_t n) { return ResourceID::of(n); }

// Unwraps the parse result without a check, so it is meant for well-formed literals such as those
// in the table below.
api::TimeStamp stamp(const char* text) { return api::TimeStamp::fromRfc3339(text).value(); }

// One record type: its attribute keys in order, the relationships a new
// record writes ('0' null data, '[' empty array) and a record with every field set.
struct TypeCase
{
    // Fresh keeps a reference to this member, so a TypeCase has to outlive the records made from
    // it; in the methods below they are locals and end first.
    RecordKind kind;
    std::string collection;
    std::vector<std::string> keys;
    std::map<std::string, char> newRelationships;
    // The maker of the full record (an R (*)() of the type) and its caller.
    void (*full)();
    // Casts the erased pointer back to its real type before calling it. The two pointers belong
    // together: pairing a maker with the caller of another type would call a function through the
    // wrong type, which is undefined.
    void* (*makeFull)(void (*full)());

    // The document is returned by value, while the record behind it is deleted when the scope
    // ends.
    std::expected<api::Json, std::string> writeNew() const
    {
        Fresh r(kind);
        return JsonApi::marshal(*kind.ops, r.get());
    }
    std::expected<api::Json, std::string> writeFull() const
    {
        // Fresh takes ownership of the heap record from makeFull and deletes it through the same
        // kind, which is right because the typeCase template builds both from one R.
        Fresh r(kind, makeFull(full));
        return JsonApi::marshal(*kind.ops, r.get());
    }
    // Reads the document into a new record and compares that with a second, separately built full
    // record. The text in why is set when reading fails; if reading works but the records differ,
    // the result is false and why stays as it was. A failure with an empty message therefore means
    // a difference in values.
    bool readsBackFull(const api::Json& doc, std::string& why) const
    {
        Fresh back(kind);
        auto st = JsonApi::unmarshal(doc, *kind.ops, back.get());
        if (!st) {
            why = st.error();
            return false;
        }
        Fresh expected(kind, makeFull(full));
        return kind.equal(back.get(), expected.get());
    }
    // Returns just the status, for documents that are expected to be refused; whatever was read is
    // dropped with the record.
    api::Status readFresh(const api::Json& doc) const
    {
        Fresh r(kind);
        return JsonApi::unmarshal(doc, *kind.ops, r.get());
    }
};

// The untyped half of the table builder, compiled once for all types. It takes a kind and two
// already erased pointers, which the template overload below supplies.
TypeCase typeCase(const RecordKind& kind, std::initializer_list<const char*> keys,
                  std::initializer_list<std::pair<const char*, char>> rels, void (*full)(),
                  void* (*makeFull)(void (*)()))
{
    TypeCase c{kind, {}, {}, {}, full, makeFull};
    Fresh r(kind);
    // The collection name is asked of a new record rather than spelled out in the table. The tests
    // use it both as the expected type member and as the trace label.
    c.collection = kind.ops->name(r.get());
    c.keys.assign(keys.begin(), keys.end());
    // The map sorts by name, so the order in which a table entry lists its relationships does not
    // matter. The attribute keys above stay in a vector because their order is compared.
    c.newRelationships.insert(rels.begin(), rels.end());
    return c;
}

template <class R>
TypeCase typeCase(std::initializer_list<const char*> keys, std::initializer_list<std::pair<const char*, char>> rels,
                  R (*full)())
{
    // A function pointer may be cast to another function pointer type and back without loss, as
    // long as it is called through its original type. The lambda captures nothing, so it converts
    // to a plain pointer, and it knows R at compile time, which lets it undo the cast before the
    // call.
    return typeCase(kindOf<R>(), keys, rels, reinterpret_cast<void (*)()>(full),
                    [](void (*f)()) -> void* { return new R(reinterpret_cast<R (*)()>(f)()); });
}

// Builds the table anew on each call. A new model type needs an entry here to be covered by the
// three tests. Keys must follow the order in which the writer emits them, and '0' or '[' states
// whether an unset relationship is written as null or as an empty array.
std::vector<TypeCase> allTypes()
{
    std::vector<TypeCase> t;
    t.push_back(typeCase<Organization>(
        {"name", "short_name", "google_hosted_domain", "default_locale", "idle_timeout", "updated_at"},
        {{"sites", '['}}, [] {
            Organization o;
            o.ID = id(3);
            o.Name = "Acme Lighting";
            o.ShortName = "acme";
            o.SiteIDs = {id(10), id(11)};
            o.GoogleHostedDomainID = "acme.example";
            o.DefaultLocale = "de";
            o.IdleTimeout = 900;
            // The time stamps in this table differ in form on purpose of coverage: half a second
            // in UTC here, later a +01:00 offset, a single nanosecond, and milliseconds with a
            // -04:30 offset.
            o.UpdatedAt = stamp("2024-03-01T10:20:30.5Z");
            return o;
        }));
    t.push_back(typeCase<User>(
        {"roles", "name", "email", "superuser", "org_admin", "approved", "email_confirmed", "account_owner",
         "locale", "phone_country_code", "phone_number", "phone_verified", "updated_at", "role_name"},
        {{"organization", '0'}}, [] {
            User u;
            u.ID = id(100);
            u.OrganizationID = id(3);
            u.Roles = std::vector<std::string>{"admin", "viewer"};
            u.Name = "Jo";
            u.Email = "jo@acme.example";
            u.IsSuperuser = true;
            u.IsApproved = true;
            u.IsPhoneVerified = true;
            u.Locale = "fr";
            u.PhoneCountryCode = 49;
            u.PhoneNumber = "1701234";
            u.UpdatedAt = stamp("2023-12-31T23:59:59+01:00");
            u.RoleName = "Site manager";
            return u;
        }));
    t.push_back(typeCase<Policy>({"policies", "updated_at"}, {{"organization", '0'}}, [] {
        Policy p;
        p.ID = id(7);
        p.OrganizationID = id(3);
        // The value is itself JSON text, so the round trip also covers quotes and braces inside a
        // field.
        p.Policies = R"({"id":"p1","effect":"allow"})";
        p.UpdatedAt = stamp("2022-01-02T03:04:05.000000001Z");
        return p;
    }));
    // These keys are in camel case, unlike the snake case of the other types, and must be matched
    // exactly. The maker gives no value for secondaryColour, resizedImageBase64 or updatedAt, yet
    // the keys are still expected in the full document.
    t.push_back(typeCase<ZIDUSettings>(
        {"primaryColour", "secondaryColour", "theme", "originalImageBase64", "resizedImageBase64", "language",
         "currency", "co2perKwhInKg", "costPerKwh", "energyOfPreviousInstallation",
         "numberOfDevicesPreviousInstallation", "surfaceArea", "lowLifetimeThreshold", "criticalLifetimeThreshold",
         "updatedAt"},
        {{"organization", '0'}}, [] {
            ZIDUSettings z;
            z.ID = id(8);
            z.OrganizationID = id(3);
            z.PrimaryColour = "#112233";
            z.Theme = "dark";
            z.OriginalImageBase64 = "data:image/png;base64,iVBORw0KGgo=";
            z.Language = "en";
            z.Currency = "EUR";
            z.Co2perKwhInKg = 0.401;
            z.CostPerKwh = 0.3;
            z.EnergyOfPreviousInstallation = 12345.5;
            z.NumberOfDevicesPreviousInstallation = 120;
            // This and the next two values stress number formatting: very small, very large and
            // negative zero.
            z.SurfaceArea = 1e-7;
            z.LowLifetimeThreshold = 1e21;
            z.CriticalLifetimeThreshold = -0.0;
            return z;
        }));
    t.push_back(typeCase<Site>(
        {"name", "address", "tz_location", "lat", "long", "baseline_lighting_power", "kwh_rate", "currency",
         "start_time", "collect_occupancy_events", "collect_harvested_registers", "updated_at"},
        {{"areas", '['}, {"organization", '0'}, {"root_group", '0'}}, [] {
            Site s;
            s.ID = id(10);
            s.OrganizationID = id(3);
            s.Name = "HQ";
            s.Address = "1 Main St";
            s.TimeZoneLocation = "America/New_York";
            s.Lat = 40.7128;
            s.Long = -74.006;
            s.BaselineLightingPower = 1500;
            s.KWhRate = 0.12;
            s.Currency = "USD";
            s.StartTime = 1700000000;
            s.RootGroupID = id(55);
            s.AreaIDs = {id(20), id(21)};
            s.CollectOccupancyEvents = true;
            return s;
        }));
    // Relationships are listed here in declaration order, while the test expects them sorted in
    // the document.
    t.push_back(typeCase<Area>(
        {"name", "x_world_offset", "y_world_offset", "x_world_units_per_meter", "y_world_units_per_meter",
         "custom_beacon_namespace", "updated_at"},
        {{"site", '0'}, {"networks", '['}, {"background_image", '0'}, {"boundary_path", '0'}}, [] {
            Area a;
            a.ID = id(20);
            a.SiteID = id(10);
            a.Name = "Floor 1";
            a.BackgroundImageID = id(30);
            a.BoundaryPathID = id(31);
            a.NetworkIDs = {id(40)};
            a.XWorldOffset = 1.25;
            a.YWorldOffset = -3;
            a.XWorldUnitsPerMeter = 12.5;
            a.YWorldUnitsPerMeter = 12.5;
            a.CustomBeaconNamespace = "00112233445566778899";
            return a;
        }));
    t.push_back(typeCase<Image>(
        {"media_type", "image_data", "name", "width", "height", "x_scale", "y_scale", "x_offset", "y_offset",
         "updated_at"},
        {{"organization", '0'}}, [] {
            Image i;
            i.ID = id(30);
            i.OrganizationID = id(3);
            i.MediaType = "image/png";
            i.ImageData = "iVBORw0KGgo=";
            i.Name = "Floor 1 background";
            i.Width = 800;
            i.Height = 600;
            i.XScale = 1;
            i.YScale = 1;
            return i;
        }));
    t.push_back(typeCase<Path>({"name", "points", "updated_at"}, {{"organization", '0'}}, [] {
        Path p;
        p.ID = id(31);
        p.OrganizationID = id(3);
        p.Name = "Map Boundary Path";
        p.Points = "((10.000000,5.000000),(5.200000,10.120000))";
        return p;
    }));
    t.push_back(typeCase<Network>({"name", "kx_network_id", "updated_at"},
                                  {{"area", '0'}, {"gateway", '0'}, {"nodes", '['}}, [] {
                                      Network n;
                                      n.ID = id(40);
                                      n.AreaID = id(20);
                                      n.Name = "Net A";
                                      n.KXNetworkID = "A01";
                                      n.GatewayID = id(50);
                                      n.NodeIDs = {id(60), id(61)};
                                      return n;
                                  }));
    t.push_back(typeCase<Gateway>({"sn", "name", "pos_x", "pos_y", "updated_at"},
                                  {{"network", '0'}, {"nodes", '['}}, [] {
                                      Gateway g;
                                      g.ID = id(50);
                                      g.NetworkID = id(40);
                                      g.NodeIDs = {id(60)};
                                      // 4294967295, the largest 32-bit unsigned value; it would
                                      // not survive a path through a signed 32-bit integer.
                                      g.SerialNumber = 0xFFFFFFFF;
                                      g.Name = "Floor 1 GW 0012AB34";
                                      g.PosX = 10.5;
                                      g.PosY = 20;
                                      return g;
                                  }));
    // One of the attribute keys is itself "attributes". The Validator accepts that, since its
    // reserved attribute names are id, type, relationships and links.
    t.push_back(typeCase<Node>(
        {"product_code", "node_type", "sn", "name", "pos_x", "pos_y", "attributes", "updated_at"},
        {{"network", '0'}, {"gateway", '0'}, {"leaf_group", '0'}, {"sensor", '0'}, {"tags", '['},
         {"data_sources", '['}},
        [] {
            Node n;
            n.ID = id(60);
            n.NetworkID = id(40);
            n.GatewayID = id(50);
            n.LeafGroupID = id(70);
            n.TagIDs = {id(80), id(81)};
            n.DataSourceIDs = {id(90)};
            n.SensorID = id(95);
            n.ProductCode = 0x4B584101;
            n.NodeType = 10;
            n.SerialNumber = 0x00ABCDEF;
            n.Name = "Fixture 1";
            n.PosX = 1.5;
            n.PosY = 2.25;
            n.Attributes = {true, false, true, false};
            n.UpdatedAt = stamp("2021-06-07T08:09:10.123-04:30");
            return n;
        }));
    t.push_back(typeCase<NodePowerValue>({"mindim", "power_at_0", "power_at_1", "power_at_100"},
                                         {{"node", '0'}}, [] {
                                             NodePowerValue v;
                                             v.ID = id(12);
                                             v.NodeID = id(60);
                                             v.MinDim = 26;
                                             v.PowerAt0 = 0.3;
                                             v.PowerAt1 = 2.1;
                                             v.PowerAt100 = 41.7;
                                             return v;
                                         }));
    // The one entry with no relationships, which is what exercises the branch for a missing
    // relationships member.
    t.push_back(typeCase<ProductPowerValue>(
        {"product_code", "product_name", "product_type", "mindim", "power_at_0", "power_at_1", "power_at_100"},
        {}, [] {
            ProductPowerValue v;
            v.ID = id(13);
            v.ProductCode = 0x4B584101;
            v.ProductName = "Panel 600";
            v.ProductType = "KXA";
            v.MinDim = 0x1A;
            v.PowerAt0 = 0.25;
            v.PowerAt1 = 1;
            v.PowerAt100 = 36;
            return v;
        }));
    return t;
}

// ordered_json iterates in insertion order, so the result shows the order in which members were
// written; a sorted JSON type would hide a wrong order.
std::vector<std::string> keysOf(const api::Json& object)
{
    std::vector<std::string> keys;
    for (const auto& [k, v] : object.items())
        keys.push_back(k);
    return keys;
}

} // namespace

TEST(RecordDocumentTest, NewRecordsWriteIdNullAndEmptyRelationships)
{
    jsonapitest::Validator validator;
    for (const auto& c : allTypes()) {
        SCOPED_TRACE(c.collection);
        auto doc = c.writeNew();
        ASSERT_TRUE(doc) << doc.error();
        // Comparing with an empty list, instead of testing for emptiness, makes a failure print
        // the broken rules.
        EXPECT_EQ(validator.check(*doc), std::vector<std::string>{});
        const auto& data = (*doc)["data"];
        EXPECT_EQ(keysOf(*doc), std::vector<std::string>{"data"});
        EXPECT_EQ(data["type"], c.collection);
        // This is the string "null", not a JSON null, so it also meets the rule that an id is a
        // string.
        EXPECT_EQ(data["id"], "null");
        EXPECT_EQ(keysOf(data["attributes"]), c.keys);
        if (c.newRelationships.empty()) {
            EXPECT_FALSE(data.contains("relationships"));
            continue;
        }
        std::vector<std::string> names;
        for (const auto& [name, rel] : data["relationships"].items()) {
            names.push_back(name);
            // Stops before at() below, which would throw for a name that is not in the map.
            ASSERT_TRUE(c.newRelationships.contains(name)) << name;
            EXPECT_EQ(keysOf(rel), std::vector<std::string>{"data"});
            if (c.newRelationships.at(name) == '0')
                EXPECT_TRUE(rel["data"].is_null()) << name;
            else
                EXPECT_EQ(rel["data"], api::Json::array()) << name;
        }
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        // Every name was found in the map and an object does not repeat a key, so equal counts
        // prove that none is missing. For Site, three names found among three expected ones is a
        // full match.
        EXPECT_EQ(names.size(), c.newRelationships.size());
    }
}

TEST(RecordDocumentTest, FullRecordsReadBackEqual)
{
    jsonapitest::Validator validator;
    for (const auto& c : allTypes()) {
        SCOPED_TRACE(c.collection);
        auto doc = c.writeFull();
        ASSERT_TRUE(doc) << doc.error();
        EXPECT_EQ(validator.check(*doc), std::vector<std::string>{});
        // The full record must have the same keys in the same order as the new one, so no key
        // depends on whether its field was set.
        EXPECT_EQ(keysOf((*doc)["data"]["attributes"]), c.keys);
        std::string why;
        EXPECT_TRUE(c.readsBackFull(*doc, why)) << why;
        // Through text as well, as the client sends and receives it.
        EXPECT_TRUE(c.readsBackFull(JsonApi::parse(JsonApi::dump(*doc)).value(), why)) << why;
    }
}

// Tries every ordered pair of different types: with 13 entries that is 13 times 12, or 156 refused
// reads. Full documents are used, so the refusal cannot be put down to an empty one.
TEST(RecordDocumentTest, DocumentOfAnotherTypeIsRefused)
{
    const auto types = allTypes();
    for (const auto& writer : types) {
        auto doc = writer.writeFull().value();
        for (const auto& reader : types) {
            if (reader.collection == writer.collection)
                continue;
            auto st = reader.readFresh(doc);
            ASSERT_FALSE(st) << reader.collection << " read " << writer.collection;
            EXPECT_EQ(st.error(), "Type " + writer.collection + " in JSON does not match target struct type "
                                      + reader.collection);
        }
        // The document is changed after the inner loop, which needs its real type. Here the type's
        // own reader must refuse it too, first with an empty type and then with none.
        doc["data"]["type"] = "";
        EXPECT_FALSE(writer.readFresh(doc));
        doc["data"].erase("type");
        EXPECT_FALSE(writer.readFresh(doc));
    }
}
