#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "helpers.h"
#include "log.h"
#include "models/productpowervalue.h"

namespace vntadmin {

ActionResult productPowerValueListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    solvane::client::Query query;
    if (const std::string code = c.String("product-code"); !code.empty()) {
        // Plain hexadecimal digits here: the "0x" prefix is not taken.
        auto value = code.starts_with("0x") ? hexStringToUint64("0x" + code) : hexStringToUint64(code);
        if (!value)
            return exitError(value.error());
        query["product_code"] = {std::to_string(*value)};
    }
    std::vector<models::ProductPowerValue> values;
    if (auto ok = backendClient->get("GetProductPowerValues", "product_power_values", query, values); !ok)
        return exitError(red("backendClient.GetProductPowerValues Failed: " + ok.error().message()));
    log.info("\nProductPowerValues:");
    print(strf("%-11s  %-8s  %-39s  %-12s  %-6s  %-9s  %-9s  %-9s\n", "id", "prodcode", "prodname", "prodtype", "mindim",
               "P0", "P1", "P100"));
    for (const auto& v : values)
        print(strf("%-11s  %-8X  %-39s  %-12s  %-6llX  %-9f  %-9f  %-9f\n", v.ID.String().c_str(), v.ProductCode,
                   v.ProductName.c_str(), v.ProductType.c_str(), static_cast<unsigned long long>(v.MinDim), v.PowerAt0,
                   v.PowerAt1, v.PowerAt100));
    return {};
}

}  // namespace vntadmin
