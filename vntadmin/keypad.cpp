#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p keypadCommand()
{
    return CommandTable::placeholder("keypad", "keypad commands", {});
}

}  // namespace vntadmin
