#include "commandtable.h"
#include "families.h"

namespace vntadmin {

ActionResult addNodePowerValuesAction(Context&)
{
    return notBuilt("addNodePowerValues");
}

}  // namespace vntadmin
