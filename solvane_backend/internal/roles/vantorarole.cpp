#include "vantorarole.h"

#include "jsoncodec.h"

namespace roles {

api::Json VantoraRole::toJson() const
{
    api::Json out = api::Json::object();
    out["OrganizationID"] = OrganizationID.toJson();
    out["Name"] = Name;
    out["IsOrgAdmin"] = IsOrgAdmin;
    out["IsApproved"] = IsApproved;
    out["BypassSSOLogin"] = BypassSSOLogin;
    return out;
}

api::Status VantoraRole::fromJson(const api::Json& value)
{
    if (value.is_null())
        return {};
    if (!value.is_object())
        return std::unexpected(std::string("role is not a JSON object"));
    const auto field = [&](const char* key, auto& target) -> api::Status {
        auto it = value.find(key);
        if (it == value.end())
            return {};
        auto st = api::JsonCodec<std::remove_reference_t<decltype(target)>>::read(*it, target);
        if (!st)
            return std::unexpected(std::string("role \"") + key + "\": " + st.error());
        return {};
    };
    api::Status st;
    if (!(st = field("OrganizationID", OrganizationID)) || !(st = field("Name", Name))
        || !(st = field("IsOrgAdmin", IsOrgAdmin)) || !(st = field("IsApproved", IsApproved))
        || !(st = field("BypassSSOLogin", BypassSSOLogin)))
        return st;
    return {};
}

std::expected<std::vector<VantoraRole>, std::string> VantoraRole::listFromJson(const api::Json& value)
{
    if (!value.is_array())
        return std::unexpected(std::string("role list is not a JSON array"));
    std::vector<VantoraRole> out;
    for (const auto& item : value) {
        VantoraRole r;
        if (auto st = r.fromJson(item); !st)
            return std::unexpected(st.error());
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace roles
