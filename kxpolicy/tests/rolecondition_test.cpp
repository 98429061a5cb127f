/*
 * Runs a table of options texts through both role kinds and checks the result, the stored role and
 * the options written back.
 */
#include <gtest/gtest.h>

#include <memory>

#include "grouprolecondition.h"
#include "siterolecondition.h"

// Both role kinds read and write their options the same way.
TEST(KXPolicyRoleCondition, OptionsOfBothKinds)
{
    struct Case
    {
        const char* options;
        bool ok;
        const char* role;
    } cases[] = {
        {R"({"role":"viewer"})", true, "viewer"},
        {R"({"role":"viewer","other":1})", true, "viewer"},
        {R"({})", true, "kept"},
        {R"({"role":null})", true, "kept"},
        {R"({"role":5})", false, "kept"},
        {R"(["role"])", false, "kept"},
        {R"("viewer")", false, "kept"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<kxpolicy::RoleCondition> kinds[] = {std::make_unique<kxpolicy::SiteRoleCondition>(),
                                                            std::make_unique<kxpolicy::GroupRoleCondition>()};
        for (auto& k : kinds) {
            // The preset shows whether readOptions touched the role: {"role":null} succeeds and
            // {"role":5} fails, yet both must leave "kept".
            k->Role = "kept";
            EXPECT_EQ(k->readOptions(nlohmann::json::parse(c.options)), c.ok) << k->GetName() << " " << c.options;
            EXPECT_EQ(k->Role, c.role) << k->GetName() << " " << c.options;
            // Written options hold the role alone, so "other" from the second case is gone.
            EXPECT_EQ(k->options(), nlohmann::json({{"role", c.role}})) << k->GetName();
        }
    }
}
