/*
 * Reads policy documents and checks them by the rules of this library. Its two role kinds must be
 * in the registry before a document is read, so they are registered during static initialisation.
 * ValidatePolicy is a separate step that the caller runs on the result of UnmarshalPolicy, and it
 * passes the subjects to ValidateSubject.
 */
#include "kxpolicy.h"

#include <array>
#include <algorithm>

#include "conditionregistry.h"
#include "goquote.h"
#include "grouprolecondition.h"
#include "siterolecondition.h"

namespace kxpolicy {

namespace {

// The comma expression runs the registration and yields true, so initialising the constant is what
// registers the kinds.
const bool s_registered = (registerConditions(), true);

}  // namespace

void registerConditions()
{
    auto& reg = ConditionRegistry::instance();
    reg.add("SiteRoleCondition", [] { return std::make_unique<SiteRoleCondition>(); });
    reg.add("GroupRoleCondition", [] { return std::make_unique<GroupRoleCondition>(); });
}

std::expected<PolicyDocument, PolicyReadError> UnmarshalPolicy(const std::string& text)
{
    (void)s_registered;
    PolicyDocument doc;
    std::string err = doc.readJson(text);
    if (!err.empty())
        return std::unexpected(PolicyReadError{err, std::move(doc)});
    return doc;
}

std::expected<void, std::string> ValidateSubject(const std::string& subj)
{
    // Counts parts, not colons: "viewer:site:1" has two colons and three parts, and the empty text
    // has one part and passes.
    size_t parts = static_cast<size_t>(std::count(subj.begin(), subj.end(), ':')) + 1;
    if (parts == 1)
        return {};
    if (parts == 3) {
        size_t a = subj.find(':');
        size_t b = subj.find(':', a + 1);
        // For "viewer:site:1", a is 6 and b is 11, so four characters from position 7 give "site".
        std::string model = subj.substr(a + 1, b - a - 1);
        if (model == "site" || model == "group")
            return {};
        return std::unexpected(std::string("unsupported model in generic role name; only site and group are supported"));
    }
    return std::unexpected(std::string("wrong use of delimiter \":\" in subject"));
}

std::expected<void, std::string> ValidatePolicy(const PolicyDocument& policy)
{
    // Subjects come before actions and condition keys, and the first fault ends the check.
    for (const auto& s : policy.subjects)
        if (auto r = ValidateSubject(s); !r)
            return std::unexpected("Failed validate subject " + kxtext::goQuote(s) + ": " + r.error());
    static const std::array<std::string, 5> actions = {"get", "post", "patch", "delete", "control"};
    for (const auto& a : policy.actions)
        if (std::find(actions.begin(), actions.end(), a) == actions.end())
            return std::unexpected("Unsupported action: " + a);
    static const std::array<std::string, 6> keys = {"area", "group", "network", "organization", "site", "limited"};
    for (const auto& [key, cond] : policy.conditions)
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            return std::unexpected("Unsupported condition key: " + key);
    return {};
}

}  // namespace kxpolicy
