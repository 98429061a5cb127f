/*
 * Checks the relationship side of the model records without going through the table of record
 * kinds: which setters a type offers, what they accept, the exact failure texts, and the order in
 * which ids and descriptors are listed. Ids come in as base58 text and are compared as numbers
 * through two small helpers. The tests share no state, since each builds its own records. Some
 * expectations, such as the case of a message's first letter, differ from type to type and are
 * fixed here as they are.
 */
#include <gtest/gtest.h>

#include <functional>

#include "area.h"
#include "gateway.h"
#include "image.h"
#include "jsonprint.h"
#include "network.h"
#include "node.h"
#include "nodepowervalue.h"
#include "organization.h"
#include "path.h"
#include "policy.h"
#include "productpowervalue.h"
#include "site.h"
#include "user.h"
#include "zidusettings.h"
#include "jsonapi.h"
#include "showntext.h"

using namespace models;
using api::ReferencedID;
using api::RelationshipKind;
using api::ResourceID;

namespace {

ResourceID id(std::int64_t n) { return ResourceID::of(n); }
// The text form comes from ResourceID itself, so the reference tests check order and naming, not
// the encoding. The encoding is pinned by literal texts in AcceptedNamesSetAndClear.
std::string text(std::int64_t n) { return ResourceID::of(n).String(); }
// A default ResourceID stands for no reference; it is written as "null" in text.
const ResourceID kUnset{};

template <class R>
concept OffersToOne = api::HasToOneSetter<R>;
template <class R>
concept OffersToMany = api::HasToManySetter<R>;

} // namespace

// These checks run at compile time, so a type that gains or loses a setter breaks the build
// instead of failing at run time. The rule they follow is that a type offers a setter for the sort
// of relationship it has: Organization has just a list of sites, User just one organization, Site
// both, and ProductPowerValue neither.
TEST(RecordSettersTest, OfferedSettersFollowTheTypes)
{
    static_assert(!OffersToOne<Organization> && OffersToMany<Organization>);
    static_assert(OffersToOne<User> && !OffersToMany<User>);
    static_assert(OffersToOne<Policy> && !OffersToMany<Policy>);
    static_assert(OffersToOne<ZIDUSettings> && !OffersToMany<ZIDUSettings>);
    static_assert(OffersToOne<Site> && OffersToMany<Site>);
    static_assert(OffersToOne<Area> && OffersToMany<Area>);
    static_assert(OffersToOne<Image> && !OffersToMany<Image>);
    static_assert(OffersToOne<Path> && !OffersToMany<Path>);
    static_assert(OffersToOne<Network> && OffersToMany<Network>);
    static_assert(OffersToOne<Gateway> && OffersToMany<Gateway>);
    static_assert(OffersToOne<Node> && OffersToMany<Node>);
    static_assert(OffersToOne<NodePowerValue> && !OffersToMany<NodePowerValue>);
    static_assert(!OffersToOne<ProductPowerValue> && !OffersToMany<ProductPowerValue>);
    static_assert(!api::HasReferencedStructs<Node>);
}

TEST(RecordSettersTest, FailureTexts)
{
    User user;
    Policy policy;
    ZIDUSettings zidu;
    Organization org;
    Site site;
    Area area;
    Image image;
    Path path;
    Network network;
    Gateway gateway;
    Node node;
    NodePowerValue npv;
    // Each row runs one failing call and gives its full error text. Names are case sensitive, and
    // they are checked even when the id list is empty. The ids fail because 0, O, I, l and the
    // space are not base58 characters. The wording varies: Policy, ZIDUSettings and NodePowerValue
    // start in lower case, and the to-one name errors of Network, Gateway and Node end with the
    // type in brackets. The lambdas hold references to the records above, which therefore have to
    // be declared first.
    const struct
    {
        const char* what;
        std::function<api::Status()> op;
        const char* error;
    } cases[] = {
        {"user name", [&] { return user.SetToOneReferenceID("Organization", "2"); }, "Unknown reference name Organization"},
        {"user id", [&] { return user.SetToOneReferenceID("organization", "x0"); }, "Could not convert id x0 to ResourceID"},
        {"policy name", [&] { return policy.SetToOneReferenceID("org", "2"); }, "unknown reference name org"},
        {"policy id", [&] { return policy.SetToOneReferenceID("organization", "x0"); }, "could not convert id x0 to ResourceID"},
        {"zidu name", [&] { return zidu.SetToOneReferenceID("organizations", "2"); }, "unknown reference name organizations"},
        {"zidu id", [&] { return zidu.SetToOneReferenceID("organization", "0"); }, "could not convert id 0 to ResourceID"},
        {"org name", [&] { return org.SetToManyReferenceIDs("site", {"2"}); }, "Unknown reference name site"},
        {"org id", [&] { return org.SetToManyReferenceIDs("sites", {"2", "l"}); }, "Could not convert id l to ResourceID"},
        {"site to-one", [&] { return site.SetToOneReferenceID("site", "2"); }, "Unknown reference name site"},
        {"site areas as to-one", [&] { return site.SetToOneReferenceID("areas", "2"); }, "Unknown reference name areas"},
        {"site to-many", [&] { return site.SetToManyReferenceIDs("organization", {}); }, "Unknown reference name organization"},
        {"site capital", [&] { return site.SetToOneReferenceID("Organization", "2"); }, "Unknown reference name Organization"},
        {"area capital", [&] { return area.SetToOneReferenceID("Site", "2"); }, "Unknown reference name Site"},
        {"image capital", [&] { return image.SetToOneReferenceID("Organization", "2"); }, "Unknown reference name Organization"},
        {"path id", [&] { return path.SetToOneReferenceID("organization", "2 "); }, "Could not convert id 2  to ResourceID"},
        {"network to-one", [&] { return network.SetToOneReferenceID("nodes", "2"); }, "Unknown reference name nodes (Network)"},
        {"network to-many", [&] { return network.SetToManyReferenceIDs("area", {}); }, "Unknown reference name area"},
        {"gateway area", [&] { return gateway.SetToOneReferenceID("area", "2"); }, "Unknown reference name area (Gateway)"},
        {"gateway capital", [&] { return gateway.SetToOneReferenceID("Network", "2"); }, "Unknown reference name Network (Gateway)"},
        {"node capital", [&] { return node.SetToOneReferenceID("Network", "2"); }, "Unknown reference name Network (Node)"},
        {"node tags as to-one", [&] { return node.SetToOneReferenceID("tags", "2"); }, "Unknown reference name tags (Node)"},
        {"node sensor as to-many", [&] { return node.SetToManyReferenceIDs("sensor", {}); }, "Unknown reference name sensor"},
        {"node id", [&] { return node.SetToOneReferenceID("sensor", "I"); }, "Could not convert id I to ResourceID"},
        {"power value name", [&] { return npv.SetToOneReferenceID("Node", "2"); }, "unknown reference name Node"},
        {"power value id", [&] { return npv.SetToOneReferenceID("node", "O"); }, "could not convert id O to ResourceID"},
    };
    for (const auto& c : cases) {
        auto st = c.op();
        // Reading error() is valid just on a failed status, so the test stops here if a call
        // succeeded.
        ASSERT_FALSE(st) << c.what;
        EXPECT_EQ(st.error(), c.error) << c.what;
    }
    // Nothing was changed by a failed call.
    EXPECT_EQ(user, User{});
    // The records compared here had failing calls with a bad name or a bad to-one id. A to-many
    // call that stops at a bad id can leave earlier ids behind, as AcceptedNamesSetAndClear shows,
    // so it does not belong in this comparison.
    EXPECT_EQ(node, Node{});
    EXPECT_EQ(site, Site{});
}

// A name or an id from a reply, 1 MiB long, in a setter's failure text: cut
// as messages show a reply's text, with its size.
TEST(RecordSettersTest, LongNamesAndIdsAreCutInFailureTexts)
{
    // The letter v is a valid base58 character, so the id rows are refused for the size of the
    // value and not for an illegal character.
    const std::string huge(1024 * 1024, 'v');
    User user;
    Organization org;
    Site site;
    Node node;
    const struct
    {
        const char* what;
        std::function<api::Status()> op;
        const char* starts;
    } cases[] = {
        {"to-one name", [&] { return site.SetToOneReferenceID(huge, "2"); }, "Unknown reference name vvvv"},
        {"to-one name with the type", [&] { return node.SetToOneReferenceID(huge, "2"); }, "Unknown reference name vvvv"},
        {"to-many name", [&] { return org.SetToManyReferenceIDs(huge, {}); }, "Unknown reference name vvvv"},
        {"to-one id", [&] { return user.SetToOneReferenceID("organization", huge); }, "Could not convert id vvvv"},
        {"to-many id", [&] { return org.SetToManyReferenceIDs("sites", {"2", huge}); }, "Could not convert id vvvv"},
        {"name in a document",
         [&] {
             // The long name becomes a relationship key in an otherwise ordinary site document, so
             // the same cut must hold when the name arrives through the reader and not from a
             // direct call.
             return api::unmarshalText(R"({"data":{"type":"sites","id":"5","relationships":{")" + huge
                                           + R"(":{"data":{"type":"areas","id":"7"}}}}})",
                                       site);
         },
         "Unknown reference name vvvv"},
    };
    for (const auto& c : cases) {
        auto st = c.op();
        ASSERT_FALSE(st) << c.what;
        // The message prints just the first 80 bytes, so that a failure to cut the text does not
        // put a megabyte into the test log.
        EXPECT_TRUE(st.error().starts_with(c.starts)) << c.what << ": " << st.error().substr(0, 80);
        // Twice the shown length leaves room for the fixed words around the cut text without tying
        // the test to their exact size.
        EXPECT_LT(st.error().size(), 2 * api::kShownBytes) << c.what;
        // The size given is that of the whole input, 1024 times 1024 bytes, not of the part that
        // is shown.
        EXPECT_NE(st.error().find("... (1048576 bytes)"), std::string::npos) << c.what;
    }
}

TEST(RecordSettersTest, AcceptedNamesSetAndClear)
{
    Network network;
    EXPECT_TRUE(network.SetToOneReferenceID("area", "2J"));
    EXPECT_EQ(network.AreaID, id(100));
    Area area;
    EXPECT_TRUE(area.SetToOneReferenceID("site", "21"));
    EXPECT_EQ(area.SiteID, id(58));

    Node node;
    // A value is set first in each of the clearing cases, since clearing a field that was already
    // unset would prove nothing.
    node.LeafGroupID = id(9);
    EXPECT_TRUE(node.SetToOneReferenceID("leaf_group", ""));
    EXPECT_EQ(node.LeafGroupID, kUnset);
    // An empty text and the word null in lower or upper case all mean no reference, and all count
    // as success.
    for (auto* text : {"", "null", "NULL"}) {
        Image image;
        image.OrganizationID = id(4);
        EXPECT_TRUE(image.SetToOneReferenceID("organization", text));
        EXPECT_EQ(image.OrganizationID, kUnset);
    }
    Path path;
    path.OrganizationID = id(4);
    EXPECT_TRUE(path.SetToOneReferenceID("organization", ""));
    EXPECT_EQ(path.OrganizationID, kUnset);
    NodePowerValue npv;
    npv.NodeID = id(4);
    EXPECT_TRUE(npv.SetToOneReferenceID("node", ""));
    EXPECT_EQ(npv.NodeID, kUnset);

    // A to-many list is emptied first; an unset id is kept; a bad text stops.
    node.TagIDs = {id(1), id(2), id(3)};
    node.DataSourceIDs = {id(5)};
    // The old list 1, 2, 3 is dropped, "2J" is added as 100, "x0" stops the call, and "21" is not
    // reached. The list is left at 100 alone, so a failed to-many call does not restore what was
    // there.
    auto st = node.SetToManyReferenceIDs("tags", {"2J", "x0", "21"});
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error(), "Could not convert id x0 to ResourceID");
    EXPECT_EQ(node.TagIDs, std::vector<ResourceID>{id(100)});
    EXPECT_EQ(node.DataSourceIDs, std::vector<ResourceID>{id(5)});
    // "null" is a valid entry and keeps its place, so three texts give three ids with an unset one
    // in the middle.
    EXPECT_TRUE(node.SetToManyReferenceIDs("data_sources", {"2", "null", "3"}));
    EXPECT_EQ(node.DataSourceIDs, (std::vector<ResourceID>{id(1), kUnset, id(2)}));

    Site site;
    EXPECT_FALSE(site.SetToManyReferenceIDs("areas", {"2", "2l"}));
    EXPECT_EQ(site.AreaIDs, std::vector<ResourceID>{id(1)});
    area.NetworkIDs = {id(1), id(2)};
    // An empty list is a successful way to clear a relationship.
    EXPECT_TRUE(area.SetToManyReferenceIDs("networks", {}));
    EXPECT_TRUE(area.NetworkIDs.empty());

    // SetID keeps the id on failure and passes the parser's error on.
    User user;
    user.ID = id(7);
    auto bad = user.SetID("2l");
    ASSERT_FALSE(bad);
    // The position counts from zero: in "2l" the 2 is byte 0 and the illegal l is byte 1.
    EXPECT_EQ(bad.error(), "illegal base58 data at input byte 1");
    EXPECT_EQ(user.ID, id(7));
    EXPECT_TRUE(user.SetID("null"));
    EXPECT_EQ(user.ID, kUnset);
    EXPECT_EQ(user.GetID(), "null");
}

TEST(RecordReferencesTest, ReferencedIdsInEachTypesOrder)
{
    // Most types report their references as ByName, so that is the default; Network is the one
    // below that states ToOne and ToMany.
    const auto ref = [](std::int64_t n, const char* target, const char* name,
                        RelationshipKind kind = RelationshipKind::ByName) {
        return ReferencedID{text(n), target, name, kind};
    };
    Node newNode;
    EXPECT_TRUE(newNode.GetReferencedIDs().empty());
    Site newSite;
    EXPECT_TRUE(newSite.GetReferencedIDs().empty());

    // The ids are numbered in the expected output order. That order is site, boundary_path,
    // networks, which is not the order of Area's descriptors in the next test, so the two lists
    // cannot be matched by position. The unset entry between 3 and 4 is skipped, as is the
    // background image that was not set.
    Area area;
    area.SiteID = id(1);
    area.BoundaryPathID = id(2);
    area.NetworkIDs = {id(3), kUnset, id(4)};
    EXPECT_EQ(area.GetReferencedIDs(),
              (std::vector<ReferencedID>{ref(1, "sites", "site"), ref(2, "paths", "boundary_path"),
                                         ref(3, "networks", "networks"), ref(4, "networks", "networks")}));

    Site site;
    site.AreaIDs = {id(5), id(6)};
    site.OrganizationID = id(7);
    site.RootGroupID = id(8);
    EXPECT_EQ(site.GetReferencedIDs(),
              (std::vector<ReferencedID>{ref(5, "areas", "areas"), ref(6, "areas", "areas"),
                                         ref(7, "organizations", "organization"), ref(8, "groups", "root_group")}));

    Network network;
    network.AreaID = id(1);
    network.NodeIDs = {id(2), id(3)};
    EXPECT_EQ(network.GetReferencedIDs(),
              (std::vector<ReferencedID>{ref(1, "areas", "area", RelationshipKind::ToOne),
                                         ref(2, "nodes", "nodes", RelationshipKind::ToMany),
                                         ref(3, "nodes", "nodes", RelationshipKind::ToMany)}));
    // An unset to-one is left out of the referenced ids but still appears in the document, with
    // null data.
    auto doc = api::JsonApi::marshal(network).value();
    EXPECT_TRUE(doc["data"]["relationships"]["gateway"]["data"].is_null());
    EXPECT_EQ(doc["data"]["relationships"]["area"]["data"], (api::Json{{"type", "areas"}, {"id", text(1)}}));

    Gateway gateway;
    gateway.NetworkID = id(9);
    gateway.NodeIDs = {id(2), kUnset, id(3)};
    EXPECT_EQ(gateway.GetReferencedIDs(), (std::vector<ReferencedID>{ref(9, "networks", "network"),
                                                                     ref(2, "nodes", "nodes"), ref(3, "nodes", "nodes")}));

    // Fields are assigned in the reverse of the expected order, while the numbers 1 to 6 follow
    // the output.
    Node node;
    node.DataSourceIDs = {id(6)};
    node.TagIDs = {id(5)};
    node.SensorID = id(4);
    node.LeafGroupID = id(3);
    node.GatewayID = id(2);
    node.NetworkID = id(1);
    EXPECT_EQ(node.GetReferencedIDs(),
              (std::vector<ReferencedID>{ref(1, "networks", "network"), ref(2, "gateways", "gateway"),
                                         ref(3, "groups", "leaf_group"), ref(4, "sensors", "sensor"),
                                         ref(5, "tags", "tags"), ref(6, "data_sources", "data_sources")}));

    Organization org;
    // A list holding nothing but unset ids counts as empty in both views: no referenced ids, and
    // an empty array in the document rather than entries with the id "null".
    org.SiteIDs = {kUnset, kUnset};
    EXPECT_TRUE(org.GetReferencedIDs().empty());
    EXPECT_EQ(api::JsonApi::marshal(org).value()["data"]["relationships"]["sites"]["data"], api::Json::array());

    User user;
    user.OrganizationID = id(3);
    EXPECT_EQ(user.GetReferencedIDs(), std::vector<ReferencedID>{ref(3, "organizations", "organization")});
    EXPECT_TRUE(ProductPowerValue{}.GetReferencedIDs().empty());
    EXPECT_TRUE(ProductPowerValue{}.GetReferences().empty());
}

// Descriptors belong to the type and not to its values, so default records are enough. Each gives
// the relationship name first and the target collection second; the two can differ, as with
// root_group and groups.
TEST(RecordReferencesTest, DescriptorsInDeclaredOrder)
{
    using D = api::RelationshipDescriptor;
    EXPECT_EQ(Area{}.GetReferences(),
              (std::vector<D>{{"site", "sites"}, {"networks", "networks"}, {"background_image", "images"},
                              {"boundary_path", "paths"}}));
    EXPECT_EQ(Network{}.GetReferences(),
              (std::vector<D>{{"area", "areas", RelationshipKind::ToOne},
                              {"gateway", "gateways", RelationshipKind::ToOne},
                              {"nodes", "nodes", RelationshipKind::ToMany}}));
    EXPECT_EQ(Site{}.GetReferences(),
              (std::vector<D>{{"areas", "areas"}, {"organization", "organizations"}, {"root_group", "groups"}}));
    EXPECT_EQ(NodePowerValue{}.GetReferences(), (std::vector<D>{{"node", "nodes"}}));
    // Checks the count alone: network, gateway, leaf_group, sensor, tags and data_sources.
    EXPECT_EQ(Node{}.GetReferences().size(), 6u);
}
