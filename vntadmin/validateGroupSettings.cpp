#include "commandtable.h"
#include "families.h"

namespace vntadmin {

ActionResult validateGroupSettingsAction(Context&)
{
    return notBuilt("validateGroupSettings");
}

}  // namespace vntadmin
