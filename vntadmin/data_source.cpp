#include <CLI/CLI.hpp>

#include "commandtable.h"
#include "families.h"

namespace vntadmin {

CLI::App_p dataSourceCommand()
{
    return CommandTable::placeholder("datasource", "dataSource commands", {"ds"});
}

}  // namespace vntadmin
