#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p policyCommand()
{
    return CommandTable::placeholder("policy", "policy commands", {"p"});
}

}  // namespace vntadmin
