#include "commandtable.h"
#include "families.h"

namespace vntadmin {

ActionResult productPowerValueListAction(Context&)
{
    return notBuilt("productpowervalue list");
}

}  // namespace vntadmin
