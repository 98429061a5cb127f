/*
 * Tests a context value against a stored text, which readOptions takes from the "equals" member of
 * the options.
 */
#pragma once
#include "policycondition.h"

namespace kxpolicy {

// Engine kind: the context value must be a text equal to Equals.
class StringEqualCondition : public PolicyCondition
{
public:
    std::string Equals;

    std::string GetName() const override { return "StringEqualCondition"; }
    bool Fulfills(const nlohmann::json& value, const AccessRequest&) const override
    {
        // The number 12 does not match "12"; the type test also keeps get_ref from throwing.
        return value.is_string() && value.get_ref<const std::string&>() == Equals;
    }
    bool readOptions(const nlohmann::json& options) override
    {
        if (!options.is_object())
            return false;
        auto it = options.find("equals");
        // A missing or null member keeps the current text, and a member of another type is refused
        // without changing it.
        if (it != options.end() && !it->is_null()) {
            if (!it->is_string())
                return false;
            Equals = it->get<std::string>();
        }
        return true;
    }
    nlohmann::json options() const override { return {{"equals", Equals}}; }
};

}  // namespace kxpolicy
