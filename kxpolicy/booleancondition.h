/*
 * Tests a context value against a stored truth value, which readOptions takes from the "value"
 * member of the options.
 */
#pragma once
#include "policycondition.h"

namespace kxpolicy {

// Engine kind: the context value must be a truth value equal to BooleanValue.
class BooleanCondition : public PolicyCondition
{
public:
    bool BooleanValue = false;

    std::string GetName() const override { return "BooleanCondition"; }
    bool Fulfills(const nlohmann::json& value, const AccessRequest&) const override
    {
        // The type test comes first because get<bool> throws on other types; the text "true" does
        // not match.
        return value.is_boolean() && value.get<bool>() == BooleanValue;
    }
    bool readOptions(const nlohmann::json& options) override
    {
        if (!options.is_object())
            return false;
        auto it = options.find("value");
        // A missing or null member keeps the current BooleanValue.
        if (it != options.end() && !it->is_null()) {
            if (!it->is_boolean())
                return false;
            BooleanValue = it->get<bool>();
        }
        return true;
    }
    nlohmann::json options() const override { return {{"value", BooleanValue}}; }
};

}  // namespace kxpolicy
