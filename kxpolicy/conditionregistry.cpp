/*
 * Maps kind names to factories in one shared table, which starts with the two engine kinds and is
 * extended through add.
 */
#include "conditionregistry.h"

#include "booleancondition.h"
#include "stringequalcondition.h"

namespace kxpolicy {

ConditionRegistry& ConditionRegistry::instance()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static ConditionRegistry s_registry = [] {
        ConditionRegistry r;
        r.add("StringEqualCondition", [] { return std::make_unique<StringEqualCondition>(); });
        r.add("BooleanCondition", [] { return std::make_unique<BooleanCondition>(); });
        return r;
    }();
    return s_registry;
}

void ConditionRegistry::add(const std::string& name, Factory factory)
{
    // A second add under a name replaces the first factory.
    m_factories[name] = std::move(factory);
}

std::unique_ptr<PolicyCondition> ConditionRegistry::make(const std::string& name) const
{
    auto it = m_factories.find(name);
    if (it == m_factories.end())
        return nullptr;
    return it->second();
}

}  // namespace kxpolicy
