#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p bbConfigCommand()
{
    return CommandTable::placeholder("bbconfig", "bbconfig commands", {});
}

}  // namespace vntadmin
