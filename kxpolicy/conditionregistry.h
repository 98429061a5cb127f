#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "policycondition.h"

namespace kxpolicy {

// Process-wide registry of condition kinds, keyed by kind name.
class ConditionRegistry
{
public:
    using Factory = std::function<std::unique_ptr<PolicyCondition>()>;

    static ConditionRegistry& instance();

    void add(const std::string& name, Factory factory);
    // Null when no kind of that name is registered.
    std::unique_ptr<PolicyCondition> make(const std::string& name) const;

private:
    std::map<std::string, Factory> m_factories;
};

}  // namespace kxpolicy
