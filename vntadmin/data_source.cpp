#include <algorithm>
#include <cctype>

#include "clients.h"

#include "commandtable.h"
#include "families.h"
#include "log.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

const char* const kDataSourceHeader =
    "%-5s  %-11s  %-11s  %-11s  %-11s  %-8s  %-2s  %-3s  %-11s  %-11s  %-10s  %-11s  %-11s  %s\n";

}  // namespace

std::string sensorDeviceTypeToStr(api::SensorDeviceType type)
{
    switch (static_cast<std::int64_t>(type)) {
    case 1: return "Light";
    case 2: return "TempRH";
    case 3: return "IoADC";
    case 4: return "ModbusPM";
    case 5: return "PwrMeter";
    case 6: return "Vibe";
    case 7: return "WattNode";
    case 1000: return "M WtrTmp";
    case 1001: return "M WtrDet";
    default: return "Unk. [" + std::to_string(static_cast<std::int64_t>(type)) + "]";
    }
}

void listDataSourceHeader()
{
    log.info(strf(kDataSourceHeader, "Act.", "ID", "Site ID", "Node ID", "SensorID", "DevTyp", "Ch", "DT", "Gain",
                  "Offset", "Units", "Min", "Max", "Name"));
    log.info(strf(kDataSourceHeader, "----", "--", "-------", "-------", "--------", "------", "--", "--", "----",
                  "------", "-----", "---", "---", "----"));
}

void listDataSource(const models::DataSource& d)
{
    log.info(strf("%-5s  %-11s  %-11s  %-11s  %-11s  %-8s  %-2lld  %-3lld  %-11.5f  %-11.5f  %-10s  %-11.5f  %-11.5f  %s\n",
                  d.Active ? "true" : "false", d.ID.String().c_str(), d.SiteID.String().c_str(),
                  d.NodeID.String().c_str(), d.SensorID.String().c_str(), sensorDeviceTypeToStr(d.DeviceType).c_str(),
                  static_cast<long long>(d.DeviceChannel), static_cast<long long>(d.DataType), d.ConvertGain,
                  d.ConvertOffset, d.Units.c_str(), d.MinValue, d.MaxValue, d.Name.c_str()));
}

void listDataSources(const std::vector<models::DataSource>& dataSources)
{
    print(strf("%-11s  %-11s  %-11s  %-8s  %-11s  %-11s  %-11s  %-11s  %s\n", "ID", "DataSource", "Active", "DevTyp",
               "Gain", "Offset", "Min", "Max", "Units"));
    for (const auto& d : dataSources)
        print(strf("%-11s  Channel %-3lld  %-11s  %-8s  %-11f  %-11f  %-11f  %-11f  %s\n", d.ID.String().c_str(),
                   static_cast<long long>(d.DeviceChannel), d.Active ? "true" : "false",
                   sensorDeviceTypeToStr(d.DeviceType).c_str(), d.ConvertGain, d.ConvertOffset, d.MinValue,
                   d.MaxValue, d.Units.c_str()));
}

namespace {

bool truthText(const std::string& text)
{
    return text == "1" || text == "t" || text == "T" || text == "TRUE" || text == "true" || text == "True";
}

std::optional<double> floatText(const std::string& text)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    size_t used = 0;
    try {
        const double v = std::stod(text, &used);
        if (used == text.size())
            return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Decimal with an optional sign.
std::optional<std::int64_t> decimalText(const std::string& text)
{
    size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return std::nullopt;
    try {
        return std::stoll(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Decimal or with a base prefix (0x, 0o or a leading 0, 0b); anything unreadable is 0.
std::int64_t integerText(const std::string& text)
{
    std::string t = text;
    bool negative = false;
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        negative = t[0] == '-';
        t.erase(0, 1);
    }
    int base = 10;
    if (t.starts_with("0x") || t.starts_with("0X"))
        base = 16, t.erase(0, 2);
    else if (t.starts_with("0o") || t.starts_with("0O"))
        base = 8, t.erase(0, 2);
    else if (t.starts_with("0b") || t.starts_with("0B"))
        base = 2, t.erase(0, 2);
    else if (t.size() > 1 && t[0] == '0')
        base = 8, t.erase(0, 1);
    if (t.empty())
        return 0;
    size_t used = 0;
    try {
        const long long v = std::stoll(t, &used, base);
        return used == t.size() ? (negative ? -v : v) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

std::optional<bool> activeText(const std::string& text)
{
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return std::nullopt;
}

ActionResult cannotBeSet(const char* flag, const std::string& text)
{
    return exitError(std::string(flag) + " parameter cannot be set to " + quote(text));
}

bool isFactData(const models::DataSource& d)
{
    return static_cast<std::int64_t>(d.DeviceType) == 1 && static_cast<std::int64_t>(d.DataType) == 9;
}

ActionResult dataSourceListAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    solvane::client::Query query;
    if (const std::string v = c.String("site-id"); !v.empty())
        query["site_id"] = {v};
    if (const std::string v = c.String("node-id"); !v.empty())
        query["node_id"] = {v};
    const bool all = truthText(c.String("all"));
    std::vector<models::DataSource> list;
    if (auto ok = backendClient->get("GetDataSources", "data_sources", query, list); !ok)
        return exitError(ok.error().message());
    log.info("\nDataSources:");
    listDataSourceHeader();
    for (const auto& d : list)
        if (all || !isFactData(d))
            listDataSource(d);
    return {};
}

ActionResult dataSourceListNodesAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    solvane::client::Query query;
    if (const std::string v = c.String("site-id"); !v.empty())
        query["site_id"] = {v};
    std::vector<models::DataSource> list;
    if (auto ok = backendClient->get("GetDataSources", "data_sources", query, list); !ok)
        return exitError(ok.error().message());
    log.info("\nDataSources & Nodes:");
    for (const auto& d : list) {
        auto n = backendClient->GetNode(d.NodeID.String());
        if (!n) {
            print("Error getting node for dataSource " + d.NodeID.String());
            return exitError(n.error().message());
        }
        print(strf("%-11s  %-*.*s  %08X  ==>  %-*.*s  %-11s\n", d.ID.String().c_str(), 40, 40, d.Name.c_str(),
                   n->SerialNumber, 40, 40, n->Name.c_str(), n->ID.String().c_str()));
    }
    return {};
}

ActionResult dataSourceCreateAction(Context& c)
{
    for (const char* flag : {"site-id", "sensor-id", "device-type", "device-channel", "data-type", "gain", "offset",
                             "units", "name", "min", "max", "active"})
        if (c.String(flag).empty()) {
            c.showHelp();
            return exitError(red("Error: Missing required parameter"));
        }
    double numbers[4];
    const char* floats[4] = {"gain", "offset", "min", "max"};
    for (int i = 0; i < 4; ++i) {
        auto v = floatText(c.String(floats[i]));
        if (!v)
            return cannotBeSet(floats[i], c.String(floats[i]));
        numbers[i] = *v;
    }
    std::int64_t ints[3];
    const char* integers[3] = {"device-type", "device-channel", "data-type"};
    for (int i = 0; i < 3; ++i) {
        auto v = decimalText(c.String(integers[i]));
        if (!v)
            return cannotBeSet(integers[i], c.String(integers[i]));
        ints[i] = *v;
    }
    auto active = activeText(c.String("active"));
    if (!active)
        return cannotBeSet("active", c.String("active"));
    const double x = floatText(c.String("x")).value_or(0), y = floatText(c.String("y")).value_or(0);
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto site = backendClient->GetSite(c.String("site-id"));
    if (!site)
        return exitError(red("Failed to find site " + c.String("site-id")));
    api::ResourceID nodeID;
    if (const std::string node = c.String("node-id"); !node.empty()) {
        auto n = backendClient->GetNode(node);
        if (!n)
            return exitError(red("Failed to find device " + node));
        nodeID = n->ID;
    }
    auto sensor = backendClient->GetSensor(c.String("sensor-id"));
    if (!sensor)
        return exitError(red("Failed to find sensor " + c.String("sensor-id")));
    auto d = createDataSource(site->ID, nodeID, sensor->ID, ints[0], ints[1], ints[2], numbers[0], numbers[1],
                              numbers[2], numbers[3], x, y, c.String("units"), c.String("name"), *active);
    if (!d.second.empty())
        return exitError(d.second);
    log.info(strf("Created data source %s for node %s:", d.first.ID.String().c_str(), d.first.NodeID.String().c_str()));
    listDataSourceHeader();
    listDataSource(d.first);
    return {};
}

ActionResult dataSourceUpdateAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto fetched = backendClient->GetDataSource(c.Arg(0));
    if (!fetched) {
        log.info("Failed to get data source " + c.Arg(0));
        return exitError(fetched.error().message());
    }
    const models::DataSource old = *fetched;
    models::DataSource d = *fetched;
    struct FloatFlag
    {
        const char* flag;
        double* field;
    };
    for (const FloatFlag& f : {FloatFlag{"gain", &d.ConvertGain}, FloatFlag{"offset", &d.ConvertOffset}}) {
        if (const std::string t = c.String(f.flag); !t.empty()) {
            auto v = floatText(t);
            if (!v)
                return cannotBeSet(f.flag, t);
            *f.field = *v;
        }
    }
    if (const std::string t = c.String("units"); !t.empty())
        d.Units = t;
    if (const std::string t = c.String("name"); !t.empty())
        d.Name = t;
    for (const FloatFlag& f : {FloatFlag{"min", &d.MinValue}, FloatFlag{"max", &d.MaxValue}}) {
        if (const std::string t = c.String(f.flag); !t.empty()) {
            auto v = floatText(t);
            if (!v)
                return cannotBeSet(f.flag, t);
            *f.field = *v;
        }
    }
    if (const std::string t = c.String("active"); !t.empty()) {
        auto v = activeText(t);
        if (!v)
            return cannotBeSet("active", t);
        d.Active = *v;
    }
    if (c.IsSet("x"))
        d.PosX = c.Float64("x");
    if (c.IsSet("y"))
        d.PosY = c.Float64("y");
    if (c.IsSet("device-type"))
        d.DeviceType = static_cast<api::SensorDeviceType>(integerText(c.String("device-type")));
    if (c.IsSet("device-channel"))
        d.DeviceChannel = integerText(c.String("device-channel"));
    if (c.IsSet("data-type"))
        d.DataType = static_cast<api::SensorDataType>(integerText(c.String("data-type")));
    auto row = [](const char* label, const models::DataSource& x) {
        return strf("%s%-11.5f  %-11.5f  %-15s  %-30s  %-11.5f  %-11.5f  %-6s  %-8s  %-2lld  %-9lld  %-11f  %-11f\n",
                    label, x.ConvertGain, x.ConvertOffset, x.Units.c_str(), x.Name.c_str(), x.MinValue, x.MaxValue,
                    x.Active ? "true" : "false", sensorDeviceTypeToStr(x.DeviceType).c_str(),
                    static_cast<long long>(x.DeviceChannel), static_cast<long long>(x.DataType), x.PosX, x.PosY);
    };
    const std::string question =
        "Are you sure you want to update data source " + d.ID.String() + "\n" +
        strf("      %-11s  %-11s  %-15s  %-30s  %-11s  %-11s  %-6s  %-8s  %-2s  %-9s  %-11s  %-11s\n", "gain", "offset",
             "units", "name", "min", "max", "active", "dev-type", "ch", "data-type", "x", "y") +
        row("From: ", old) + row("To:   ", d) + "Confirm (y/n)? ";
    if (!userConfirm(question)) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchDataSource(d); !ok)
        return exitError(ok.error());
    log.info("Updated " + d.ID.String());
    return {};
}

ActionResult dataSourceDeleteAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto d = backendClient->GetDataSource(c.Arg(0));
    if (!d)
        return exitError(d.error().message());
    const std::string id = d->ID.String();
    if (!userConfirm("Are you sure you want to delete Data Source " + id + " (y/n)? ")) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("data_sources/" + id); !ok)
        return exitError(ok.error());
    log.info("Deleted Data Source " + id);
    return {};
}

std::expected<std::pair<models::DataSource, models::Tag>, CommandError> dataSourceAndTag(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto d = backendClient->GetDataSource(c.Arg(0));
    if (!d)
        return exitError(d.error().message());
    auto t = getTagFromFlag(c);
    if (!t)
        return exitError(t.error());
    return std::pair{*d, *t};
}

ActionResult dataSourceAddTagAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto both = dataSourceAndTag(c);
    if (!both)
        return std::unexpected(both.error());
    auto& [d, t] = *both;
    d.TagIDs.push_back(t.ID);
    if (auto ok = patchDataSource(d); !ok)
        return exitError(ok.error());
    print(strf("Tagged Data Source %-11s  with %-7s %s\n", d.ID.String().c_str(), t.ID.String().c_str(),
               quote(t.Name).c_str()));
    return {};
}

ActionResult dataSourceRemoveTagAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto both = dataSourceAndTag(c);
    if (!both)
        return std::unexpected(both.error());
    auto& [d, t] = *both;
    const auto it = std::find(t.DataSourceIDs.begin(), t.DataSourceIDs.end(), d.ID);
    if (it == t.DataSourceIDs.end())
        return exitError(
            red(strf("Error: Data Source %s not found with Tag %s", d.ID.String().c_str(), t.ID.String().c_str())));
    t.DataSourceIDs.erase(it);
    if (auto ok = patchTag(t); !ok)
        return exitError(ok.error());
    print(strf("Removed Data Source %-11s from Tag %-7s %s\n", d.ID.String().c_str(), t.ID.String().c_str(),
               quote(t.Name).c_str()));
    return {};
}

}  // namespace

std::pair<models::DataSource, std::string> createDataSource(const api::ResourceID& siteID,
                                                            const api::ResourceID& nodeID,
                                                            const api::ResourceID& sensorID, std::int64_t deviceType,
                                                            std::int64_t channel, std::int64_t dataType, double gain,
                                                            double offset, double min, double max, double x, double y,
                                                            const std::string& units, const std::string& name,
                                                            bool active)
{
    models::DataSource d;
    d.SiteID = siteID;
    d.NodeID = nodeID;
    d.SensorID = sensorID;
    d.DeviceType = static_cast<api::SensorDeviceType>(deviceType);
    d.DeviceChannel = channel;
    d.DataType = static_cast<api::SensorDataType>(dataType);
    d.ConvertGain = gain;
    d.ConvertOffset = offset;
    d.Units = units;
    d.Name = name;
    d.MinValue = min;
    d.MaxValue = max;
    d.Active = active;
    d.PosX = x;
    d.PosY = y;
    auto doc = api::marshalText(d);
    if (!doc)
        return {d, doc.error()};
    auto reply = backendClient->AuthenticatedPost("data_sources", *doc);
    if (!reply)
        return {d, reply.error().message()};
    if (reply->status != 201)
        return {d, strf("backendClient.AuthenticatedPost(\"data_sources\") returned status code %d: ",
                        reply->status) + shownBody(reply->body)};
    if (auto ok = api::unmarshalText(reply->body, d); !ok)
        return {d, ok.error()};
    return {d, {}};
}

CLI::App_p dataSourceCommand()
{
    using CT = CommandTable;
    auto command = CT::newCommand("datasource", "dataSource commands", {"ds"});
    auto* list = CT::addSubcommand(*command, "list", "print a list of all dataSources", {"l"});
    CT::addTextFlag(*list, "site-id", {"sid"}, "restrict list by site id");
    CT::addTextFlag(*list, "node-id", {"nid"}, "restrict list by node id");
    CT::addTextFlag(*list, "all", {"a"}, "include FactData sources, which are normally excluded");
    CT::setAction(*list, dataSourceListAction);

    auto* listnodes = CT::addSubcommand(*command, "listnodes", "print a list of all dataSources with their nodes", {"ln"});
    CT::addTextFlag(*listnodes, "site-id", {"sid"}, "restrict list by site id");
    CT::setAction(*listnodes, dataSourceListNodesAction);

    auto* create = CT::addSubcommand(*command, "create", "create a data source");
    CT::addTextFlag(*create, "site-id", {}, "");
    CT::addTextFlag(*create, "node-id", {}, "parent node id (optional)");
    CT::addTextFlag(*create, "sensor-id", {}, "sensor source ID");
    CT::addTextFlag(*create, "device-type", {}, "int (see api.SensorDeviceType, e.g. KXTempRhSensor)");
    CT::addTextFlag(*create, "device-channel", {}, "int");
    CT::addTextFlag(*create, "data-type", {}, "integer (see api.SensorDataType)");
    CT::addTextFlag(*create, "gain", {"g"}, "gain");
    CT::addTextFlag(*create, "offset", {"o"}, "offset");
    CT::addTextFlag(*create, "units", {"u"}, "units");
    CT::addTextFlag(*create, "name", {"n"}, "name");
    CT::addTextFlag(*create, "min", {}, "min acceptable value");
    CT::addTextFlag(*create, "max", {}, "max acceptable value");
    CT::addTextFlag(*create, "active", {"a"}, "is this data source active? (true/false or 1/0)");
    CT::addTextFlag(*create, "x", {}, "");
    CT::addTextFlag(*create, "y", {}, "");
    CT::setAction(*create, dataSourceCreateAction);

    auto* update = CT::addSubcommand(*command, "update", "update a data source", {"u"});
    CT::addTextFlag(*update, "gain", {"g"}, "gain");
    CT::addTextFlag(*update, "offset", {"o"}, "offset");
    CT::addTextFlag(*update, "units", {"u"}, "units");
    CT::addTextFlag(*update, "name", {"n"}, "name");
    CT::addTextFlag(*update, "min", {}, "min acceptable value");
    CT::addTextFlag(*update, "max", {}, "max acceptable value");
    CT::addTextFlag(*update, "active", {"a"}, "is this data source active? (true/false or 1/0)");
    CT::addFloatFlag(*update, "x", {}, "x coordinate on map");
    CT::addFloatFlag(*update, "y", {}, "y coordinate on map");
    CT::addTextFlag(*update, "device-type", {}, "int (see api.SensorDeviceType, e.g. KXTempRhSensor)");
    CT::addTextFlag(*update, "device-channel", {}, "int");
    CT::addTextFlag(*update, "data-type", {}, "integer (see api.SensorDataType)");
    CT::setAction(*update, dataSourceUpdateAction, "datasource_id");

    auto* del = CT::addSubcommand(*command, "delete", "delete a data source");
    CT::setAction(*del, dataSourceDeleteAction, "datasource_id");

    auto* addtag = CT::addSubcommand(*command, "addtag", "add a tag to a data source", {"at"});
    CT::addTextFlag(*addtag, "tag_id", {"tid"}, "tag_id (required)");
    CT::setAction(*addtag, dataSourceAddTagAction, "data_source_id");
    auto* removetag = CT::addSubcommand(*command, "removetag", "remove a tag from a data source", {"rt"});
    CT::addTextFlag(*removetag, "tag_id", {"tid"}, "tag_id (required)");
    CT::setAction(*removetag, dataSourceRemoveTagAction, "data_source_id");
    return command;
}

}  // namespace vntadmin
