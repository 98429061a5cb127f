#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "log.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

// The node with its field names, as the error lines show it.
std::string describe(const models::Node& n)
{
    return strf("{ID:%s NetworkID:%s SerialNumber:%u ProductCode:%u NodeType:%lld Name:%s}", n.ID.String().c_str(),
                n.NetworkID.String().c_str(), n.SerialNumber, n.ProductCode, static_cast<long long>(n.NodeType),
                n.Name.c_str());
}

std::string describe(const models::NodePowerValue& v)
{
    return strf("{ID:%s NodeID:%s MinDim:%lld PowerAt0:%g PowerAt1:%g PowerAt100:%g}", v.ID.String().c_str(),
                v.NodeID.String().c_str(), static_cast<long long>(v.MinDim), v.PowerAt0, v.PowerAt1, v.PowerAt100);
}

// A signed integer in decimal or with a base prefix; anything else is 0.
std::int64_t integerText(const std::string& text)
{
    std::string t = text;
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.erase(0, 1);
    }
    int base = 10;
    if (t.starts_with("0x") || t.starts_with("0X")) {
        base = 16;
        t.erase(0, 2);
    } else if (t.starts_with("0o") || t.starts_with("0O")) {
        base = 8;
        t.erase(0, 2);
    } else if (t.starts_with("0b") || t.starts_with("0B")) {
        base = 2;
        t.erase(0, 2);
    } else if (t.size() > 1 && t[0] == '0') {
        base = 8;
        t.erase(0, 1);
    }
    if (t.empty())
        return 0;
    size_t used = 0;
    try {
        const long long v = std::stoll(t, &used, base);
        if (used != t.size())
            return 0;
        return negative ? -v : v;
    } catch (const std::exception&) {
        return 0;
    }
}

ActionResult nodePowerValueListAction(Context&)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    std::vector<models::NodePowerValue> values;
    if (auto ok = backendClient->get("GetNodePowerValues", "node_power_values", {}, values); !ok)
        return exitError(red("backendClient.GetNodePowerValues Failed: " + ok.error().message()));
    auto chain = readChain();
    if (!chain)
        return exitError(chain.error());
    log.info("\nNodePowerValues:");
    for (const auto& v : values) {
        auto node = backendClient->GetNode(v.NodeID.String());
        if (!node)
            return exitError(red("backendClient.GetNode Failed: " + node.error().message()));
        for (const auto& o : orgsOfNode(*chain, *node))
            print(strf("Node: %08x, %-20s: Prod: %08X   NPV: %s / %lld / %6.2f / %6.2f / %6.2f\n", node->SerialNumber,
                       o.ShortName.c_str(), node->ProductCode, v.ID.String().c_str(),
                       static_cast<long long>(v.MinDim), v.PowerAt0, v.PowerAt1, v.PowerAt100));
    }
    return {};
}

ActionResult nodePowerValueCreateAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto node = getNodeBySnOrID(c.String("node"));
    if (!node)
        return exitError(node.error());
    const std::int64_t mindim = integerText(c.String("mindim"));
    const double p0 = c.Float64("p0"), p1 = c.Float64("p1"), p100 = c.Float64("p100");
    if (p1 == 0 || p100 == 0)
        return exitError(red("Error: p1 and p100 cannot be 0.0"));
    if (!(p0 < p1 && p1 < p100))
        return exitError(red("Error: p0, p1, p100 must be valid"));
    if (auto v = createNodePowerValue(*node, mindim, p0, p1, p100); !v.second.empty())
        return exitError(v.second);
    return {};
}

ActionResult nodePowerValueDeleteAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto v = backendClient->GetNodePowerValue(c.Arg(0));
    if (!v)
        return exitError(v.error().message());
    const std::string id = v->ID.String();
    if (!userConfirm("Are you sure you want to delete nodePowerValue " + id + " (y/n)? ")) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("node_power_values/" + id); !ok)
        return exitError(ok.error());
    log.info("Deleted NodePowerValue " + id);
    return {};
}

}  // namespace

std::expected<NodeChain, std::string> readChain()
{
    NodeChain c;
    if (auto ok = backendClient->get("GetOrganizations", "organizations", {}, c.orgs); !ok)
        return std::unexpected(ok.error().message());
    if (auto ok = backendClient->get("GetSites", "sites", {}, c.sites); !ok)
        return std::unexpected(ok.error().message());
    if (auto ok = backendClient->get("GetNetworks", "networks", {}, c.networks); !ok)
        return std::unexpected(ok.error().message());
    auto areas = backendClient->GetAreas({});
    if (!areas)
        return std::unexpected(areas.error().message());
    c.areas = std::move(*areas);
    return c;
}

std::vector<models::Organization> orgsOfNode(const NodeChain& c, const models::Node& node)
{
    std::vector<models::Organization> out;
    for (const auto& nw : c.networks) {
        if (nw.ID != node.NetworkID)
            continue;
        for (const auto& a : c.areas) {
            if (a.ID != nw.AreaID)
                continue;
            for (const auto& s : c.sites) {
                if (s.ID != a.SiteID)
                    continue;
                for (const auto& o : c.orgs)
                    if (o.ID == s.OrganizationID)
                        out.push_back(o);
            }
        }
    }
    return out;
}

std::pair<models::NodePowerValue, std::string> createNodePowerValue(const models::Node& node, std::int64_t mindim,
                                                                    double p0, double p1, double p100)
{
    models::NodePowerValue v;
    v.NodeID = node.ID;
    v.MinDim = mindim;
    v.PowerAt0 = p0;
    v.PowerAt1 = p1;
    v.PowerAt100 = p100;
    auto doc = api::marshalText(v);
    if (!doc)
        return {v, doc.error()};
    auto reply = backendClient->AuthenticatedPost("node_power_values", *doc);
    if (!reply)
        return {v, reply.error().message()};
    if (reply->status != 201)
        return {v, strf("backendClient.AuthenticatedPost(\"node_power_values\") returned status code %d: ",
                        reply->status) + shownBody(reply->body)};
    if (auto ok = api::unmarshalText(reply->body, v); !ok)
        return {v, ok.error()};
    log.info(strf("Created nodePowerValue %s for node %s/%08X with mindim %lld, power: %f, %f, %f", v.ID.String().c_str(),
                  node.ID.String().c_str(), node.SerialNumber, static_cast<long long>(mindim), p0, p1, p100));
    return {v, {}};
}

Done validateNodePowerValue(std::uint64_t prodCode, double p0, double p1, double p100, models::Node node)
{
    if (prodCode == 0) {
        print(red("Warning: can't GetProductPowerValues for prodcode 0x00000000\n"));
        return {};
    }
    std::vector<models::ProductPowerValue> products;
    if (auto ok = backendClient->get("GetProductPowerValues", "product_power_values",
                                     {{"product_code", {std::to_string(prodCode)}}}, products);
        !ok)
        return std::unexpected(red(strf("Error %s trying to GetProductPowerValues for %s", ok.error().message().c_str(),
                                        describe(node).c_str())));
    if (products.empty()) {
        print(red(strf("Error: No ProductPowerValue found for 0x%08X\n", node.ProductCode)));
        return {};
    }
    if (products.front().ProductType != "KXA")
        return {};
    std::vector<models::NodePowerValue> values;
    if (auto ok = backendClient->get("GetNodePowerValues", "node_power_values", {{"node_id", {node.ID.String()}}},
                                     values);
        !ok)
        return std::unexpected(red(strf("Error: %s trying to GetNodePowerValue for %s", ok.error().message().c_str(),
                                        describe(node).c_str())));
    if (values.empty()) {
        auto [created, error] = createNodePowerValue(node, 0, p0, p1, p100);
        if (!error.empty())
            return std::unexpected(red(strf("Error: %s trying to createNodePowerValue %s", error.c_str(),
                                            describe(created).c_str())));
        return {};
    }
    if (values.size() > 1)
        return std::unexpected(red(strf("Error: %zu NodePowerValues found for node %s", values.size(),
                                        describe(node).c_str())));
    models::NodePowerValue r = values.front();
    if (p0 == r.PowerAt0 && p1 == r.PowerAt1 && p100 == r.PowerAt100) {
        print(strf("%08x: No change NodePowerValue: %f, %f, %f\n", node.SerialNumber, p0, p1, p100));
        return {};
    }
    if (p0 == 0 && p1 == 0 && p100 == 0) {
        print(strf("%08x: Ignore invalid NodePowerValue: %f, %f, %f\n", node.SerialNumber, p0, p1, p100));
        return {};
    }
    r.PowerAt0 = p0;
    r.PowerAt1 = p1;
    r.PowerAt100 = p100;
    models::NodePowerValue updated;
    if (auto ok = backendClient->update("UpdateNodePowerValue", "node_power_values/" + r.ID.String(), r, updated); !ok)
        return std::unexpected(red(strf("Error %s trying to UpdateNodePowerValue %s", ok.error().message().c_str(),
                                        describe(r).c_str())));
    print(strf("%08x: Patched NodePowerValue [ProdCode 0x%08X] to %f, %f, %f\n", node.SerialNumber, node.ProductCode,
               r.PowerAt0, r.PowerAt1, r.PowerAt100));
    return {};
}

CLI::App_p nodePowerValueCommand()
{
    auto command = CommandTable::newCommand("nodepowervalue", "nodePowerValue commands", {"npv"});
    auto* list = CommandTable::addSubcommand(*command, "list", "print a list of all nodePowerValues", {"l"});
    CommandTable::setAction(*list, nodePowerValueListAction);
    auto* create = CommandTable::addSubcommand(*command, "create", "create a nodePowerValue");
    CommandTable::addTextFlag(*create, "node", {"n"}, "node_id or node sn (required)");
    CommandTable::addTextFlag(*create, "mindim", {}, "min dim for node (required)");
    CommandTable::addFloatFlag(*create, "p0", {}, "power_at_0 for node (required)");
    CommandTable::addFloatFlag(*create, "p1", {}, "power_at_1 for node (required)");
    CommandTable::addFloatFlag(*create, "p100", {}, "power_at_100 for node (required)");
    CommandTable::setAction(*create, nodePowerValueCreateAction);
    auto* del = CommandTable::addSubcommand(*command, "delete", "delete a nodePowerValue");
    CommandTable::setAction(*del, nodePowerValueDeleteAction, "nodePowerValue_id");
    return command;
}

}  // namespace vntadmin
