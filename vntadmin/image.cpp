#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p imageCommand()
{
    return CommandTable::placeholder("image", "image commands", {});
}

}  // namespace vntadmin
