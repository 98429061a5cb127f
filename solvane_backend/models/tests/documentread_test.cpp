#include <gtest/gtest.h>

#include "gateway.h"
#include "jsonapivalidator.h"
#include "image.h"
#include "jsonprint.h"
#include "node.h"
#include "nodepowervalue.h"
#include "organization.h"
#include "policy.h"
#include "productpowervalue.h"
#include "site.h"
#include "user.h"
#include "zidusettings.h"
#include "recordschema.h"

using namespace models;
using api::Json;
using api::JsonApi;
using api::ResourceID;

namespace {

ResourceID id(std::int64_t n) { return ResourceID::of(n); }

Json doc(const char* type, Json relationships = nullptr, Json attributes = Json::object(), Json idValue = "2J")
{
    Json data = {{"type", type}, {"attributes", attributes}};
    if (!idValue.is_discarded())
        data["id"] = idValue;
    if (!relationships.is_null())
        data["relationships"] = relationships;
    return Json{{"data", data}};
}

Json one(const char* type, const char* idText) { return Json{{"data", {{"type", type}, {"id", idText}}}}; }

} // namespace

TEST(DocumentReadTest, ToOneNullClearsAndToManyNullKeeps)
{
    User user;
    user.OrganizationID = id(3);
    ASSERT_TRUE(JsonApi::unmarshal(doc("users", {{"organization", {{"data", nullptr}}}}), user));
    EXPECT_EQ(user.OrganizationID, ResourceID{});
    EXPECT_EQ(user.ID, id(100));

    Site site;
    site.AreaIDs = {id(1)};
    ASSERT_TRUE(JsonApi::unmarshal(doc("sites", {{"areas", {{"data", nullptr}}}, {"organization", Json::object()}}), site));
    EXPECT_EQ(site.AreaIDs, std::vector<ResourceID>{id(1)});

    // The organisation takes no to-one relationship: null or object data fails.
    Organization org;
    EXPECT_FALSE(JsonApi::unmarshal(doc("organizations", {{"sites", {{"data", nullptr}}}}), org));
    EXPECT_FALSE(JsonApi::unmarshal(doc("organizations", {{"sites", one("sites", "2")}}), org));
    ASSERT_TRUE(JsonApi::unmarshal(
        doc("organizations", {{"sites", {{"data", Json::array({{{"type", "sites"}, {"id", "2"}}, {{"type", "sites"}, {"id", "3"}}})}}}}),
        org));
    EXPECT_EQ(org.SiteIDs, (std::vector<ResourceID>{id(1), id(2)}));
}

TEST(DocumentReadTest, RelationshipFailures)
{
    const struct
    {
        const char* what;
        api::Status (*read)();
        const char* error; // empty: any reader failure
    } cases[] = {
        {"policy bad id", [] { Policy p; return JsonApi::unmarshal(doc("policies", {{"organization", one("organizations", "x0")}}), p); },
         "could not convert id x0 to ResourceID"},
        {"user bad id", [] { User u; return JsonApi::unmarshal(doc("users", {{"organization", one("organizations", "x0")}}), u); },
         "Could not convert id x0 to ResourceID"},
        {"site unknown", [] { Site s; return JsonApi::unmarshal(doc("sites", {{"owner", one("users", "2")}}), s); },
         "Unknown reference name owner"},
        {"node unknown", [] { Node n; return JsonApi::unmarshal(doc("nodes", {{"owner", one("users", "2")}}), n); },
         "Unknown reference name owner (Node)"},
        {"node unknown list", [] { Node n; return JsonApi::unmarshal(doc("nodes", {{"owners", {{"data", Json::array()}}}}), n); },
         "Unknown reference name owners"},
        {"image list", [] { Image i; return JsonApi::unmarshal(doc("images", {{"organization", {{"data", Json::array()}}}}), i); }, ""},
        {"power value list", [] { NodePowerValue v; return JsonApi::unmarshal(doc("node_power_values", {{"node", {{"data", Json::array()}}}}), v); }, ""},
        {"power value unknown", [] { NodePowerValue v; return JsonApi::unmarshal(doc("node_power_values", {{"site", one("sites", "2")}}), v); },
         "unknown reference name site"},
        {"product null", [] { ProductPowerValue v; return JsonApi::unmarshal(doc("product_power_values", {{"node", {{"data", nullptr}}}}), v); }, ""},
        {"bad id", [] { Gateway g; return JsonApi::unmarshal(doc("gateways", nullptr, Json::object(), "0x"), g); },
         "illegal base58 data at input byte 0"},
        {"numeric id", [] { Gateway g; return JsonApi::unmarshal(doc("gateways", nullptr, Json::object(), 5), g); }, ""},
        {"string data", [] { Gateway g; return JsonApi::unmarshal(doc("gateways", {{"network", {{"data", "2"}}}}), g); }, ""},
        {"no data", [] { Gateway g; return JsonApi::unmarshal(Json{{"meta", Json::object()}}, g); }, ""},
        {"list as one", [] { Gateway g; return JsonApi::unmarshal(Json{{"data", Json::array()}}, g); }, ""},
        {"wrong attribute kind", [] { Gateway g; return JsonApi::unmarshal(doc("gateways", nullptr, {{"sn", "12"}}), g); }, ""},
        {"sn too large", [] { Gateway g; return JsonApi::unmarshal(doc("gateways", nullptr, {{"sn", 4294967296}}), g); }, ""},
        {"fraction in integer", [] { Image i; return JsonApi::unmarshal(doc("images", nullptr, {{"width", 1.5}}), i); }, ""},
        {"bad time stamp", [] { Image i; return JsonApi::unmarshal(doc("images", nullptr, {{"updated_at", "yesterday"}}), i); }, ""},
        {"not json", [] { Image i; return JsonApi::unmarshalText("{\"data\":", i); }, ""},
    };
    for (const auto& c : cases) {
        auto st = c.read();
        ASSERT_FALSE(st) << c.what;
        if (*c.error) {
            EXPECT_EQ(st.error(), c.error) << c.what;
        }
    }
}

TEST(DocumentReadTest, IdsAttributesAndUnknownKeys)
{
    // "null" or no id leaves the id unset.
    Gateway g;
    g.ID = id(5);
    ASSERT_TRUE(JsonApi::unmarshal(doc("gateways", nullptr, Json::object(), "null"), g));
    EXPECT_EQ(g.ID, ResourceID{});
    g.ID = id(5);
    ASSERT_TRUE(JsonApi::unmarshal(doc("gateways", nullptr, Json::object(), Json(Json::value_t::discarded)), g));
    EXPECT_EQ(g.ID, ResourceID{});

    // Unknown keys are ignored, absent ones keep their values; snake-case keys
    // are not the settings' keys.
    ZIDUSettings z;
    z.PrimaryColour = "red";
    z.Theme = "light";
    ASSERT_TRUE(JsonApi::unmarshal(doc("zidu_settings", nullptr, {{"primary_colour", "blue"}, {"theme", "dark"}, {"x", 1}}), z));
    EXPECT_EQ(z.PrimaryColour, "red");
    EXPECT_EQ(z.Theme, "dark");

    // A product power value document without relationships reads.
    ProductPowerValue p;
    ASSERT_TRUE(JsonApi::unmarshal(doc("product_power_values", nullptr, {{"product_code", 0x4B584101}, {"product_type", "KXA"}}), p));
    EXPECT_EQ(p.ProductCode, 0x4B584101u);
    EXPECT_EQ(p.ProductType, "KXA");
}

TEST(DocumentWriteTest, AttributeForms)
{
    User user;
    EXPECT_TRUE(JsonApi::marshal(user).value()["data"]["attributes"]["roles"].is_null());
    user.Roles = std::vector<std::string>{};
    EXPECT_EQ(JsonApi::marshal(user).value()["data"]["attributes"]["roles"], Json::array());
    for (const char* hidden : {"bcrypted_password", "BcryptedPassword", "google_auth_id", "source_type", "source_id"})
        EXPECT_FALSE(JsonApi::marshal(user).value()["data"]["attributes"].contains(hidden)) << hidden;

    Policy policy;
    policy.Policies = R"({"id":"p","effect":"allow"})";
    const auto text = JsonApi::dump(JsonApi::marshal(policy).value());
    EXPECT_NE(text.find(R"("policies":"{\"id\":\"p\",\"effect\":\"allow\"}")"), std::string::npos) << text;

    Node node;
    node.Attributes.SupportsOccupancy = true;
    EXPECT_EQ(JsonApi::dump(JsonApi::marshal(node).value()["data"]["attributes"]["attributes"]),
              R"({"uses_node_power_table":false,"supports_occupancy":true,"supports_daylight_harvesting":false,"is_ble_sniffer":false})");

    node.Name = "Halle \xff";
    EXPECT_NE(JsonApi::dump(JsonApi::marshal(node).value()).find("\"name\":\"Halle \xef\xbf\xbd\""), std::string::npos);

    Gateway gateway;
    gateway.WampRouterURL = "wss://router.example";
    EXPECT_EQ(JsonApi::dump(JsonApi::marshal(gateway).value()).find("router"), std::string::npos);

    Site site;
    site.Lat = 51.5;
    site.Long = 2;
    site.UpdatedAt = api::TimeStamp::fromRfc3339("2020-02-29T12:00:00.120+02:00").value();
    const auto attrs = JsonApi::marshal(site).value()["data"]["attributes"];
    EXPECT_EQ(JsonApi::dump(attrs["lat"]), "51.5");
    EXPECT_EQ(JsonApi::dump(attrs["long"]), "2");
    EXPECT_EQ(attrs["updated_at"], "2020-02-29T12:00:00.12+02:00");
    EXPECT_EQ(JsonApi::dump(attrs["baseline_lighting_power"]), "0");
}

TEST(DocumentWriteTest, ListsReadBackInOrder)
{
    std::vector<Node> nodes(3);
    for (int i = 0; i < 3; ++i) {
        nodes[i].ID = id(10 + i);
        nodes[i].Name = "n" + std::to_string(i);
        nodes[i].TagIDs = {id(1)};
    }
    auto written = JsonApi::marshalList(nodes).value();
    EXPECT_FALSE(written.contains("included"));
    EXPECT_EQ(jsonapitest::Validator().check(written), std::vector<std::string>{});
    ASSERT_EQ(written["data"].size(), 3u);
    auto back = JsonApi::unmarshalListText<Node>(JsonApi::dump(written));
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, nodes);
    EXPECT_EQ(JsonApi::dump(JsonApi::marshalList(std::vector<Node>{}).value()), R"({"data":[]})");
    EXPECT_FALSE(JsonApi::unmarshalList<Node>(JsonApi::marshal(nodes[0]).value()));
    EXPECT_FALSE(JsonApi::unmarshalList<Gateway>(written));
}

namespace {

// A part whose attributes another record type takes in at its place.
struct Stamped
{
    std::string Label;
    api::TimeStamp UpdatedAt;
    bool operator==(const Stamped&) const = default;
    static const RecordSchema<Stamped>& schema()
    {
        static const auto s = RecordSchema<Stamped>().attr("label", &Stamped::Label).attr("updated_at", &Stamped::UpdatedAt);
        return s;
    }
};

struct Tagged : Stamped, Record<Tagged>
{
    ResourceID ID;
    std::string Colour;
    Stamped Extra;
    bool operator==(const Tagged&) const = default;
    static const RecordSchema<Tagged>& schema()
    {
        static const auto s = RecordSchema<Tagged>("tagged_things", &Tagged::ID)
                                  .attr("colour", &Tagged::Colour)
                                  .include(Stamped::schema())
                                  .include(&Tagged::Extra, RecordSchema<Stamped>().attr("extra_label", &Stamped::Label));
        return s;
    }
};

} // namespace

TEST(DocumentWriteTest, IncludedPartsTakeTheirPlace)
{
    Tagged t;
    t.ID = id(2);
    t.Colour = "red";
    t.Label = "a";
    t.Extra.Label = "b";
    auto doc = JsonApi::marshal(t).value();
    EXPECT_EQ(JsonApi::dump(doc["data"]["attributes"]),
              R"({"colour":"red","label":"a","updated_at":"0001-01-01T00:00:00Z","extra_label":"b"})");
    EXPECT_FALSE(doc["data"].contains("relationships"));
    Tagged back;
    ASSERT_TRUE(JsonApi::unmarshal(doc, back));
    EXPECT_EQ(back, t);
}
