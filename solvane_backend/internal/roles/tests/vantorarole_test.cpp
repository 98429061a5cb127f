#include <gtest/gtest.h>

#include "jsonapi.h"
#include "vantorarole.h"

using api::JsonApi;
using roles::VantoraRole;

TEST(VantoraRoleTest, PlainJsonWithFlagsAtTopLevel)
{
    // JSON text goes through the library's reader and writer, made once there.
    auto list = VantoraRole::listFromJson(JsonApi::parse(
        R"([{"OrganizationID":"2J","Name":"Site manager","IsOrgAdmin":true,"IsApproved":true,"BypassSSOLogin":false},
            {"OrganizationID":null,"Name":"Viewer","Extra":1}])").value());
    ASSERT_TRUE(list) << list.error();
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].OrganizationID, api::ResourceID::of(100));
    EXPECT_EQ((*list)[0].Name, "Site manager");
    EXPECT_TRUE((*list)[0].IsOrgAdmin && (*list)[0].IsApproved && !(*list)[0].BypassSSOLogin);
    EXPECT_FALSE((*list)[1].OrganizationID.Valid);
    EXPECT_EQ(JsonApi::dump((*list)[1].toJson()),
              R"({"OrganizationID":null,"Name":"Viewer","IsOrgAdmin":false,"IsApproved":false,"BypassSSOLogin":false})");

    VantoraRole back;
    ASSERT_TRUE(back.fromJson((*list)[0].toJson()));
    EXPECT_EQ(back, (*list)[0]);
    EXPECT_FALSE(back.fromJson(JsonApi::parse(R"({"IsOrgAdmin":"yes"})").value()));
    EXPECT_FALSE(back.fromJson(JsonApi::parse(R"({"OrganizationID":5})").value()));
    EXPECT_FALSE(VantoraRole::listFromJson(api::Json::object()));
}
