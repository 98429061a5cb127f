#include <gtest/gtest.h>

#include "jsonapi.h"
#include "jsonprint.h"
#include "resourceid.h"

using namespace api;

namespace {

// A record type written by hand against the contract, with related records
// carried in full and a relationship it does not declare.
struct Folder
{
    ResourceID ID;
    std::vector<ResourceID> Children;
    ResourceID Owner;
    std::vector<Folder> Full;

    std::string GetName() const { return "folders"; }
    std::string GetID() const { return ID.String(); }
    Status SetID(std::string_view t)
    {
        auto id = ResourceIDFromString(t);
        if (!id)
            return std::unexpected(id.error());
        ID = *id;
        return {};
    }
    std::vector<RelationshipDescriptor> GetReferences() const
    {
        return {{"children", "folders"}, {"owner", "users"}, {"parent", "folders", RelationshipKind::ToOne}};
    }
    std::vector<ReferencedID> GetReferencedIDs() const
    {
        std::vector<ReferencedID> out;
        for (const auto& c : Children)
            out.push_back({c.String(), "folders", "children"});
        if (Owner.Valid)
            out.push_back({Owner.String(), "users", "owner"});
        out.push_back({"2", "labels", "label_list", RelationshipKind::ToMany});
        return out;
    }
    std::expected<Json, std::string> MarshalAttributes() const { return Json::object(); }
    Status UnmarshalAttributes(const Json&) { return {}; }
    std::expected<std::vector<ResourceData>, std::string> GetReferencedStructs() const
    {
        std::vector<ResourceData> out;
        for (const auto& f : Full)
            out.push_back(JsonApi::resource(f).value());
        return out;
    }
};

} // namespace

TEST(JsonApiTest, RelationshipsAndIncluded)
{
    Folder a;
    a.ID = ResourceID::of(1);
    a.Children = {ResourceID::of(2), ResourceID::of(3)};
    a.Owner = ResourceID::of(9);
    Folder c2, c3;
    c2.ID = ResourceID::of(2);
    c3.ID = ResourceID::of(3);
    a.Full = {c2, c3, c2};
    Folder b;
    b.ID = ResourceID::of(4);
    b.Full = {c3};

    auto doc = JsonApi::marshalList(std::vector<Folder>{a, b}).value();
    const auto& rels = doc["data"][0]["relationships"];
    std::vector<std::string> names;
    for (const auto& [k, v] : rels.items())
        names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"children", "label_list", "owner", "parent"}));
    EXPECT_EQ(JsonApi::dump(rels["children"]["data"]), R"([{"type":"folders","id":"3"},{"type":"folders","id":"4"}])");
    EXPECT_EQ(JsonApi::dump(rels["owner"]["data"]), R"({"type":"users","id":"a"})");
    EXPECT_EQ(JsonApi::dump(rels["label_list"]["data"]), R"([{"type":"labels","id":"2"}])");
    EXPECT_TRUE(rels["parent"]["data"].is_null());
    EXPECT_EQ(doc["data"][1]["relationships"]["children"]["data"], Json::array());
    // Related records once each, over the whole list.
    ASSERT_EQ(doc["included"].size(), 2u);
    EXPECT_EQ(doc["included"][0]["id"], "3");
    EXPECT_EQ(doc["included"][1]["id"], "4");
    EXPECT_EQ(std::string(JsonApi::kMediaType), "application/vnd.api+json");

    // A record without setters takes no relationship at all.
    Folder back;
    auto st = JsonApi::unmarshal(JsonApi::marshal(a).value(), back);
    EXPECT_FALSE(st);
    Json plain = {{"data", {{"type", "folders"}, {"id", "2J"}}}};
    ASSERT_TRUE(JsonApi::unmarshal(plain, back));
    EXPECT_EQ(back.ID, ResourceID::of(100));
}
