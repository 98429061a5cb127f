#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p uploadCommand()
{
    return CommandTable::placeholder("upload", "upload commands", {});
}

}  // namespace vntadmin
