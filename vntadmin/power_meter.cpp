/*
 * Manages Modbus power meters on the backend, together with the sensors, data sources and tags
 * that belong to them. The command actions check their input, connect, and then go through the
 * shared backendClient; the functions outside the unnamed namespace expect that connection to
 * exist. Creating a meter from the command line also creates its sensor, while
 * createPowerDataSources adds the data sources and a tag in a separate call. The rename-parts
 * command walks the same chain from sensor to data sources to tag and gives the parts matching
 * names. Backend errors come back as texts, and most changes to existing records are preceded by a
 * question to the user.
 */
#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "clients.h"
#include "commandtable.h"
#include "families.h"
#include "vntadminjson.h"
#include "log.h"
#include "sitestructure.h"

namespace vntadmin {

namespace {

// Used for both heading lines. The rows in listPowerMeters have a format of their own with numeric
// fields, so a column width changed here has to be changed there too.
const char* const kMeterHeader = "%-11s  %-11s  %-24s  %-11s  %-18s  %-7s  %-10s  %-6s  %-12s\n";

// The numbers 1 to 3 are the range that create and update accept for the device type; a stored
// record with another number is still shown, as "Unknown".
std::string meterTypeText(api::PowerMeterDeviceType type)
{
    switch (static_cast<int>(type)) {
    case 1: return "WattNode";
    case 2: return "Eaton Power Xpert";
    case 3: return "E-Mon D-Mon";
    default: return "Unknown";
    }
}

std::string describe(const models::ModbusPowerMeter& m)
{
    // strf is a printf, so the arguments must fit the format exactly: the integer fields are cast
    // to long long for %lld, and texts are passed as c_str().
    return strf("{ID:%s NodeID:%s SensorID:%s SerialString:%s DeviceType:%lld ModbusAddress:%lld CTSize:%g "
                "NumPhases:%lld UpdatedAt:%s}",
                m.ID.String().c_str(), m.NodeID.String().c_str(), m.SensorID.String().c_str(), m.SerialString.c_str(),
                static_cast<long long>(m.DeviceType), static_cast<long long>(m.ModbusAddress), m.CTSize,
                static_cast<long long>(m.NumPhases), goTimeText(m.UpdatedAt).c_str());
}

// Unsigned decimal of at most 32 bits.
std::expected<std::uint32_t, std::string> parseUint(const std::string& text)
{
    // The digit test has to come before std::stoull, which would take a sign and turn "-1" into a
    // huge positive number, and would skip leading blanks. An empty text is refused here too.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::unexpected("strconv.ParseUint: parsing " + quote(text) + ": invalid syntax");
    // The length is tested first so that std::stoull cannot throw: ten digits reach at most
    // 9999999999, which fits 64 bits. After that the value is held to 32 bits, so "4294967295"
    // passes and "4294967296" does not.
    if (text.size() > 10 || std::stoull(text) > 0xFFFFFFFFull)
        return std::unexpected("strconv.ParseUint: parsing " + quote(text) + ": value out of range");
    return static_cast<std::uint32_t>(std::stoull(text));
}

// The whole text must be one number. With "1.5A", std::stod stops after three of four characters,
// so used differs from the size and the text is refused. Exceptions for no number or a value out
// of range fall through to the same error.
std::expected<double, std::string> parseDouble(const std::string& text)
{
    size_t used = 0;
    try {
        if (!text.empty() && !std::isspace(static_cast<unsigned char>(text[0]))) {
            const double v = std::stod(text, &used);
            if (used == text.size())
                return v;
        }
    } catch (const std::exception&) {
    }
    return std::unexpected("strconv.ParseFloat: parsing " + quote(text) + ": invalid syntax");
}

// The checked meter values of create and update; each failure is logged and returned.
std::expected<std::uint32_t, CommandError> checkedUint(const std::string& text, const char* logLine)
{
    // logLine is itself a printf format and must hold exactly one %s, which receives the text as
    // typed.
    auto v = parseUint(text);
    if (!v) {
        log.error(red(strf(logLine, text.c_str())));
        return exitError(v.error());
    }
    return *v;
}

// This helper and the two below build the range errors, so that create and update report a bad
// value in the same words. The ranges themselves are tested by the callers, after checkedUint has
// dealt with texts that are no numbers.
ActionResult invalidType(std::uint32_t v)
{
    return exitError(red(strf("Power Meter Type %u is not valid", v)));
}
ActionResult invalidAddress(std::uint32_t v)
{
    return exitError(red(strf("ModbusAddress must be from 1 to 255. %u is not valid", v)));
}
ActionResult invalidPhases(std::uint32_t v)
{
    return exitError(red(strf("Phases must be either 1 or 3. %u is not valid", v)));
}

ActionResult powerMeterListAction(Context&)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    // The empty query asks for the meters without a filter. listPowerMeters then sends one more
    // request per meter to find the name of its node.
    std::vector<models::ModbusPowerMeter> meters;
    if (auto ok = backendClient->get("GetModbusPowerMeters", "modbus_power_meters", {}, meters); !ok)
        return exitError(ok.error().message());
    log.info("\nModbus Power Meters:");
    listPowerMeterHeader();
    listPowerMeters(meters);
    return {};
}

// Prints commands for the user to run by hand; nothing is refreshed here. The server name is
// filled in, while the site ID is left as a placeholder for the user.
void printRefreshLines()
{
    const char* s = server.c_str();
    print(strf("cli -s %s service refresh client-service -site-id <your site-id here>\n", s));
    print(strf("cli -s %s service refresh monitor-service\n", s));
    print(strf("cli -s %s service refresh alarm-service\n", s));
    print(strf("cli -s %s service refresh occupancy-alarm-service\n", s));
}

// Checks the flags first, then collects what the new records need, and writes last: the meter
// comes before the sensor, because the sensor is created with the ID of the meter. A missing flag
// arrives as an empty text and fails in its number check.
ActionResult createPowerMeterAction(Context& c)
{
    const std::string serial = c.String("serial_string");
    if (serial.empty())
        return exitError(red("You must specify a serial_string"));
    auto type = checkedUint(c.String("device-type"), "Failed to convert power meter type %s to a uint");
    if (!type)
        return std::unexpected(type.error());
    auto addr = checkedUint(c.String("modbus_addr"), "Failed to convert modbus addr str %s to a uint");
    if (!addr)
        return std::unexpected(addr.error());
    auto phases = checkedUint(c.String("phases"), "Failed to convert phases str %s to a uint");
    if (!phases)
        return std::unexpected(phases.error());
    auto ct = parseDouble(c.String("ct_size"));
    if (!ct) {
        log.error(red("Failed to convert ct size str " + c.String("ct_size") + " to a float"));
        return exitError(ct.error());
    }
    // The ranges are tested after all four numbers have been read, so a malformed ct_size is
    // reported before a device type that is out of range.
    if (*type < 1 || *type > 3)
        return invalidType(*type);
    if (*addr < 1 || *addr > 255)
        return invalidAddress(*addr);
    if (*phases != 1 && *phases != 3)
        return invalidPhases(*phases);
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    // Climbs from the node to its network and on to its area, because the sensor needs the SiteID
    // of the area. The three lookups stand before the first write, so a broken chain ends the
    // command with nothing created.
    const std::string parent = c.String("parent_id");
    auto node = backendClient->GetNode(parent);
    if (!node) {
        log.error(red("Failed to find parent node " + parent + " for new power meter"));
        return exitError(node.error().message());
    }
    auto nw = backendClient->GetNetwork(node->NetworkID.String());
    if (!nw) {
        log.error(red(strf("Failed to find network %s for node %s for new power meter",
                           node->NetworkID.String().c_str(), parent.c_str())));
        return exitError(nw.error().message());
    }
    auto area = backendClient->GetArea(nw->AreaID.String());
    if (!area) {
        log.error(red(strf("Failed to find area %s for network %s for node %s for new power meter",
                           nw->AreaID.String().c_str(), nw->ID.String().c_str(), parent.c_str())));
        return exitError(area.error().message());
    }
    auto meter = createPowerMeter(serial, *node, static_cast<std::int64_t>(*type), *addr, *phases, *ct);
    if (!meter)
        return exitError(meter.error());
    // The sensor takes over the name and position of the node. createSensor returns a pair whose
    // second part is the error text, and an empty text means success.
    auto sensor = createSensor(area->SiteID, meter->ID, node->Name, 4, node->PosX, node->PosY);
    if (!sensor.second.empty())
        return plainError(red(strf("Error %s creating sensor for node %08X/%s)", sensor.second.c_str(),
                                   node->SerialNumber, node->ID.String().c_str())));
    print(strf("New power meter %s created with new sensor %s.\n** You'll need to manually create data sources for "
               "this.\n\n",
               meter->ID.String().c_str(), sensor.first.ID.String().c_str()));
    printRefreshLines();
    return {};
}

// Each flag is optional and an empty one leaves its field alone, so a range is tested just for
// values given now; what is already stored is not checked again. Changes gather in a copy, and
// nothing is sent before the user has confirmed.
ActionResult updatePowerMeterAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto fetched = backendClient->GetModbusPowerMeter(c.Arg(0));
    if (!fetched)
        return exitError(fetched.error().message());
    // The untouched record is kept for the comparison with the edited copy and for the From row of
    // the question.
    const models::ModbusPowerMeter old = *fetched;
    models::ModbusPowerMeter m = *fetched;
    if (const std::string v = c.String("serial_string"); !v.empty())
        m.SerialString = v;
    if (const std::string v = c.String("device-type"); !v.empty()) {
        auto t = checkedUint(v, "Failed to convert power meter type %s to a uint");
        if (!t)
            return std::unexpected(t.error());
        if (*t < 1 || *t > 3)
            return invalidType(*t);
        m.DeviceType = static_cast<api::PowerMeterDeviceType>(*t);
    }
    if (const std::string v = c.String("modbus_addr"); !v.empty()) {
        auto a = checkedUint(v, "Failed to convert modbus addr str %s to a uint");
        if (!a)
            return std::unexpected(a.error());
        if (*a < 1 || *a > 255)
            return invalidAddress(*a);
        m.ModbusAddress = *a;
    }
    if (const std::string v = c.String("phases"); !v.empty()) {
        auto p = checkedUint(v, "Failed to convert phases str %s to a uint");
        if (!p)
            return std::unexpected(p.error());
        if (*p != 1 && *p != 3)
            return invalidPhases(*p);
        m.NumPhases = *p;
    }
    if (const std::string v = c.String("ct_size"); !v.empty()) {
        auto ct = parseDouble(v);
        if (!ct) {
            log.error(red("Failed to convert ct size str " + v + " to a float"));
            return exitError(ct.error());
        }
        m.CTSize = *ct;
    }
    // Repeating the stored values counts as no change, so neither the question nor the patch
    // follows.
    if (m == old) {
        log.info("No changes requested: " + describe(m));
        return {};
    }
    // Both labels, "From: " and "To:   ", are six characters long, as are the blanks that start
    // the heading in the question, so old and new values stand under the right titles.
    auto row = [](const char* label, const models::ModbusPowerMeter& x) {
        return strf("%s%-11s  %-11s  %-11s  %-7lld  %-10f  %-6lld  %-12s\n", label, x.NodeID.String().c_str(),
                    x.SensorID.String().c_str(), meterTypeText(x.DeviceType).c_str(),
                    static_cast<long long>(x.ModbusAddress), x.CTSize, static_cast<long long>(x.NumPhases),
                    x.SerialString.c_str());
    };
    const std::string question = "Are you sure you want to update power meter " + m.ID.String() + "\n" +
                                 strf("      %-11s  %-11s  %-11s  %-7s  %-10s  %-6s  %-12s\n", "node id", "sensor id",
                                      "device type", "mb addr", "ct size", "phases", "serial str") +
                                 row("From: ", old) + row("To:   ", m) + "Confirm (y/n)? ";
    if (!userConfirm(question)) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = patchPowerMeter(m); !ok)
        return exitError(ok.error());
    log.info("Updated " + m.ID.String());
    return {};
}

ActionResult deletePowerMeterAction(Context& c)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    // Fetching first means that an unknown ID fails before the question, and that the delete
    // request uses the ID of the record found. No request is sent here for the sensor of the
    // meter.
    auto m = backendClient->GetModbusPowerMeter(c.Arg(0));
    if (!m)
        return exitError(m.error().message());
    const std::string id = m->ID.String();
    if (!userConfirm("Are you sure you want to delete power meter " + id + " (y/n)? ")) {
        log.info("User canceled");
        return {};
    }
    if (auto ok = deleteItemByID("modbus_power_meters/" + id); !ok)
        return exitError(ok.error());
    log.info("Deleted Power Meter " + id);
    return {};
}

// The parts of one power meter that rename-parts reads and renames.
struct PowerMeterElements
{
    models::Sensor sensor;
    // Holds the sources that pass isPowerSource, so it can be shorter than sensor.DataSourceIDs.
    std::vector<models::DataSource> datasources;
    // Stays empty when no source qualifies in getElementsForSensor; the functions that list and
    // rename then leave the tag step out.
    std::optional<models::Tag> tag;
};

// Decides which data sources of a sensor take part in rename-parts. Sources with another
// DeviceType are neither listed, proposed nor renamed.
bool isPowerSource(const models::DataSource& d)
{
    const auto t = static_cast<std::int64_t>(d.DeviceType);
    return t == 4 || t == 7;
}

// The ending that rename-parts puts after the chosen name, picked by data type. The numbers are
// those that createPowerDataSources gives to its sources; the endings are shorter than the ones
// used there. A source with another number gets the ending "Unknown".
std::string dataTypeSuffix(api::SensorDataType type)
{
    switch (static_cast<int>(type)) {
    case 9: return "Energy";
    case 200: return "Voltage RMS";
    case 201: return "Current RMS";
    case 202: return "Power factor";
    case 203: return "Frequency";
    case 204: return "Reactive power";
    case 205: return "Apparent power";
    case 206: return "Real power";
    default: return "Unknown";
    }
}

std::expected<std::vector<models::Sensor>, std::string> getSensorsFromParams(Context& c)
{
    // The flags have a fixed precedence: sensor-id wins over org-short-name, which wins over
    // org-id. With none of them the query stays empty and the sensors are requested without a
    // filter.
    if (const std::string id = c.String("sensor-id"); !id.empty()) {
        auto s = backendClient->GetSensor(id);
        if (!s) {
            print(s.error().message() + "\n");
            return std::unexpected(s.error().message());
        }
        // A single sensor is wrapped in a vector so that the caller can loop in either case.
        return std::vector<models::Sensor>{*s};
    }
    solvane::client::Query query;
    if (const std::string shortName = c.String("org-short-name"); !shortName.empty()) {
        auto orgID = getOrgIdFromName(shortName);
        if (!orgID)
            return std::unexpected(orgID.error());
        query["organization_id"] = {*orgID};
    } else if (const std::string orgID = c.String("org-id"); !orgID.empty()) {
        query["organization_id"] = {orgID};
    }
    std::vector<models::Sensor> sensors;
    if (auto ok = backendClient->get("GetSensors", "sensors", query, sensors); !ok)
        return std::unexpected(ok.error().message());
    return sensors;
}

// Collects the parts with one request per data source and at most one for a tag. A failed request
// ends the whole collection, so a caller does not get a partial set.
std::expected<PowerMeterElements, std::string> getElementsForSensor(const models::Sensor& sensor)
{
    PowerMeterElements e{sensor, {}, std::nullopt};
    for (const auto& id : sensor.DataSourceIDs) {
        auto d = backendClient->GetDataSource(id.String());
        if (!d)
            return std::unexpected(d.error().message());
        if (!isPowerSource(*d))
            continue;
        e.datasources.push_back(*d);
        // The tag is taken from a source of data type 9 that has exactly one tag; with none or
        // several there is no single tag to rename. The test of e.tag keeps the first one found if
        // another source qualifies as well.
        if (static_cast<int>(d->DataType) == 9 && d->TagIDs.size() == 1 && !e.tag) {
            auto t = backendClient->GetTag(d->TagIDs.front().String());
            if (!t)
                return std::unexpected(t.error().message());
            e.tag = *t;
        }
    }
    return e;
}

void listElementsForSensor(const PowerMeterElements& e)
{
    // The count at the end covers the data source IDs of the sensor, including sources that were
    // filtered out: with ten IDs and eight power sources, the line shows 10 and eight rows follow.
    print(strf("Sensor: %-50s  ID: %-11s  DeviceType: %-3lld  DS Ct: %zu\n", quote(e.sensor.Name).c_str(),
               e.sensor.ID.String().c_str(), static_cast<long long>(e.sensor.DeviceType),
               e.sensor.DataSourceIDs.size()));
    std::optional<models::Node> node;
    for (const auto& d : e.datasources) {
        print(strf("DSrc  : %-50s  ID: %-11s  DeviceType: %-3lld  DataType: %-3lld  Tag Ct: %-3zu\n",
                   quote(d.Name).c_str(), d.NodeID.String().c_str(), static_cast<long long>(d.DeviceType),
                   static_cast<long long>(d.DataType), d.TagIDs.size()));
        // One node is enough for the closing line, so the lookups stop after the first success. A
        // failed lookup is printed, and the next data source gets its turn.
        if (node)
            continue;
        if (auto n = backendClient->GetNode(d.NodeID.String()); n)
            node = *n;
        else
            print(red(strf("Error %s trying to get node %s\n", n.error().message().c_str(),
                           d.NodeID.String().c_str())));
    }
    if (e.tag)
        print(strf("Tag   : %-50s  ID: %-11s\n", quote(e.tag->Name).c_str(), e.tag->ID.String().c_str()));
    if (node)
        print(strf("Node  : %s (%11s) (will not be renamed)\n", quote(node->Name).c_str(), node->ID.String().c_str()));
}

// The line typed, or nothing when standard input has ended.
std::optional<std::string> getNameOrSkipOrQuit()
{
    return userAnswer("\nEnter a new name, or [s]kip, or [q]uit: ");
}

void proposeNewNamesForElements(const std::string& name, const PowerMeterElements& e)
{
    print(strf("Sensor: %-50s  \u2192  %-50s\n", e.sensor.Name.c_str(), name.c_str()));
    for (const auto& id : e.sensor.DataSourceIDs) {
        // Reads the sources again, so the old names shown are the current ones. A source that
        // cannot be fetched is left out of the preview, which changes nothing itself.
        auto d = backendClient->GetDataSource(id.String());
        if (!d || !isPowerSource(*d))
            continue;
        // For the name "Main" and data type 206 this shows "Main Real power". renameSensorElements
        // builds its names by the same rule, and the two must stay alike for the preview to hold.
        print(strf("DS %-3lld: %-50s  \u2192  %-50s\n", static_cast<long long>(d->DataType), d->Name.c_str(),
                   (name + " " + dataTypeSuffix(d->DataType)).c_str()));
    }
    if (e.tag)
        print(strf("Tag   : %-50s  \u2192  %-50s\n", e.tag->Name.c_str(), name.c_str()));
}

// Takes the elements by value, so the new names do not reach the set held by the caller. The order
// is sensor, data sources, tag, and the first failed patch ends the work; parts patched before it
// keep their new names. In a test run the same steps are walked and printed in blue, but no patch
// is sent.
Done renameSensorElements(const std::string& name, bool test, PowerMeterElements e)
{
    e.sensor.Name = name;
    if (test) {
        print(blue(strf("==> WOULD HAVE Renamed Sensor %s as %s\n", e.sensor.ID.String().c_str(), quote(name).c_str())));
    } else {
        if (auto ok = patchSensor(e.sensor); !ok)
            return ok;
        print(strf("==> Renamed Sensor %s as %s\n", e.sensor.ID.String().c_str(), quote(name).c_str()));
    }
    for (auto& d : e.datasources) {
        d.Name = name + " " + dataTypeSuffix(d.DataType);
        if (test) {
            print(blue(strf("==> WOULD HAVE Renamed DataSource %s as %s\n", d.ID.String().c_str(),
                            quote(d.Name).c_str())));
            // Skips the patch for this source while the loop goes on, so a test run still shows
            // the remaining ones.
            continue;
        }
        if (auto ok = patchDataSource(d); !ok)
            return ok;
        print(strf("==> Renamed DataSource %s as %s\n", d.ID.String().c_str(), quote(d.Name).c_str()));
    }
    if (e.tag) {
        e.tag->Name = name;
        if (test) {
            print(blue(strf("==> WOULD HAVE Renamed Tag %s as %s\n", e.tag->ID.String().c_str(), quote(name).c_str())));
        } else {
            if (auto ok = patchTag(*e.tag); !ok)
                return ok;
            print(strf("==> Renamed Tag %s as %s\n", e.tag->ID.String().c_str(), quote(name).c_str()));
        }
    }
    return {};
}

// Goes through the sensors one by one: collect the parts, show them, then ask until the user
// confirms a name, skips or quits. Sensors finished before a quit stay renamed, since each is
// patched as soon as it is confirmed.
ActionResult renamePowerMeterPartsAction(Context& c)
{
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    const bool test = c.Bool("test");
    const auto sensors = getSensorsFromParams(c).value_or(std::vector<models::Sensor>{});
    bool any = false;
    for (const auto& s : sensors) {
        // The same sensor list can hold other kinds of sensors, above all when no flag limits it,
        // so those with another DeviceType are passed over.
        if (static_cast<int>(s.DeviceType) != 4)
            continue;
        any = true;
        auto e = getElementsForSensor(s);
        if (!e)
            return exitError(e.error());
        listElementsForSensor(*e);
        for (;;) {
            // The answer is compared as a whole, so a name such as "south" is not taken for a
            // skip. Quitting ends the command with an error, while skipping just leaves this inner
            // loop and goes on to the next sensor.
            auto answer = getNameOrSkipOrQuit();
            // The end of standard input ends the dialogue.
            if (!answer || *answer == "q" || *answer == "Q")
                return exitError(red("User canceled"));
            if (*answer == "s" || *answer == "S") {
                print(blue("==> Skipped\n"));
                break;
            }
            print("New names would be:\n");
            proposeNewNamesForElements(*answer, *e);
            // A refusal neither skips the sensor nor ends the command: the loop asks for another
            // name for the same parts.
            if (userConfirm("Make all these changes (y/n)? ")) {
                if (auto ok = renameSensorElements(*answer, test, *e); !ok) {
                    print(red("Error during renaming:\n"));
                    return exitError(ok.error());
                }
                break;
            }
            print(blue("==> Let's try that one again:\n"));
        }
        print("\n");
    }
    // The flag is set as soon as a matching sensor turns up, so this message does not appear when
    // the user has skipped them all.
    if (!any)
        print(red("There were no power meter sensors found\n"));
    return {};
}

// Decimal digits with an optional sign.
std::optional<long long> parseInteger(const std::string& text)
{
    size_t used = 0;
    try {
        // std::stoll would accept leading white space and ignore what follows the digits. This
        // test and the one of used refuse both, so " 3" and "3x" give nothing; a number too large
        // for long long ends there through the exception.
        if (!text.empty() && !std::isspace(static_cast<unsigned char>(text[0]))) {
            const long long v = std::stoll(text, &used, 10);
            if (used == text.size())
                return v;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// One row of the tables in createPowerDataSources, which turns each row into a data source.
struct PowerSource
{
    // Goes straight after the sensor name, so it starts with its own blank. In the per-phase table
    // it ends in an open parenthesis and the phase symbol, to be completed with the letter.
    const char* suffix;
    std::int64_t dataType;
    // Appears just in the error text when the data source cannot be created.
    const char* typeName;
    const char* units;
};

}  // namespace

void listPowerMeterHeader()
{
    print(strf(kMeterHeader, "id", "node id", "node name", "sensor id", "device type", "mb addr", "ct size", "phases",
               "serial str"));
    print(strf(kMeterHeader, "--", "-----------", "--------", "-----------", "-----------", "-------", "-------",
               "------", "----------"));
}

void listPowerMeters(const std::vector<models::ModbusPowerMeter>& meters)
{
    for (const auto& m : meters) {
        // A meter whose node cannot be fetched gets a line of its own and the list continues,
        // since one broken reference should not hide the other meters.
        auto node = backendClient->GetNode(m.NodeID.String());
        if (!node) {
            print(strf("Failed to find node %s for power meter %s\n", m.NodeID.String().c_str(),
                       m.ID.String().c_str()));
            continue;
        }
        // The name is cut to the 24 of its column. substr from position 0 cannot throw, so short
        // and empty names need no test.
        print(strf("%-11s  %-11s  %-24s  %-11s  %-18s  %-7lld  %-10f  %-6lld  %-11s\n", m.ID.String().c_str(),
                   m.NodeID.String().c_str(), node->Name.substr(0, 24).c_str(), m.SensorID.String().c_str(),
                   meterTypeText(m.DeviceType).c_str(), static_cast<long long>(m.ModbusAddress), m.CTSize,
                   static_cast<long long>(m.NumPhases), m.SerialString.c_str()));
    }
}

// Posts the values as given, without range checks: createPowerMeterAction tests type, address and
// phases beforehand, and createWattNodePowerMeter tests the phases and passes fixed values for the
// other two. Another caller has to do the same.
std::expected<models::ModbusPowerMeter, std::string> createPowerMeter(const std::string& serial,
                                                                      const models::Node& node, std::int64_t type,
                                                                      std::int64_t address, std::int64_t phases,
                                                                      double ctSize)
{
    models::ModbusPowerMeter m;
    m.SerialString = serial;
    m.NodeID = node.ID;
    m.DeviceType = static_cast<api::PowerMeterDeviceType>(type);
    m.ModbusAddress = address;
    m.NumPhases = phases;
    m.CTSize = ctSize;
    auto doc = api::marshalText(m);
    if (!doc)
        return std::unexpected(doc.error());
    auto reply = backendClient->AuthenticatedPost("modbus_power_meters", *doc);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 201)
        return std::unexpected(strf("backendClient.AuthenticatedPost(\"modbus_power_meters\") returned status code %d: ",
                                    reply->status) + shownBody(reply->body));
    // The same record receives the reply, which is how the returned meter gets its ID. The log
    // line below takes address, size and phases from the arguments.
    if (auto ok = api::unmarshalText(reply->body, m); !ok)
        return std::unexpected(ok.error());
    log.info(strf("Created modbus power meter %s, modbus addr: %lld, ctsize: %f, # phases: %lld", m.ID.String().c_str(),
                  static_cast<long long>(address), ctSize, static_cast<long long>(phases)));
    return m;
}

// Fetches the meters without a filter and compares here, exactly and with regard to case, so
// "0000ab12" does not match "0000AB12". An error means that the lookup failed; a meter not found
// is a success holding false and an empty record.
std::expected<std::pair<bool, models::ModbusPowerMeter>, std::string> powerMeterExists(const std::string& serial)
{
    std::vector<models::ModbusPowerMeter> meters;
    if (auto ok = backendClient->get("GetModbusPowerMeters", "modbus_power_meters", {}, meters); !ok)
        return std::unexpected(ok.error().message());
    for (const auto& m : meters)
        if (m.SerialString == serial)
            return std::pair{true, m};
    return std::pair{false, models::ModbusPowerMeter{}};
}

// With preview set, the function sends the same query and logs what would go, but no delete
// request. Otherwise the first failed delete ends the loop and is returned, with the meters before
// it already removed. A site without meters is a success.
Done deletePowerMetersForSite(const std::string& siteID, bool preview)
{
    std::vector<models::ModbusPowerMeter> meters;
    if (auto ok = backendClient->get("GetModbusPowerMeters", "modbus_power_meters", {{"site_id", {siteID}}}, meters);
        !ok)
        return std::unexpected("error in backendClient.GetModbusPowerMeters: " + ok.error().message());
    log.info("Power Meters:");
    if (meters.empty())
        log.info("  No power meters found");
    for (const auto& m : meters) {
        const std::string ids = strf("%s  Node ID: %s  Sensor ID: %s", m.ID.String().c_str(),
                                     m.NodeID.String().c_str(), m.SensorID.String().c_str());
        if (preview) {
            log.info("  [X] Power Meter: " + ids);
            continue;
        }
        if (auto ok = deleteItemByID("modbus_power_meters/" + m.ID.String()); !ok)
            return ok;
        log.info("  Deleted " + ids);
    }
    return {};
}

// Returns nothing on purpose of flow: a failure is printed with a hint to tag by hand, and
// createPowerDataSources carries on with the remaining sources.
void createTagForDataSource(const api::ResourceID& siteID, const std::string& name, const models::DataSource& d)
{
    const std::string id = d.ID.String();
    auto tag = createTag(name, siteID.String());
    if (!tag) {
        print(strf("Failed to create tag for datasource %s: %s\n", id.c_str(), tag.error().c_str()));
        print("You will have to tag datasource " + id + " manually.\n");
        return;
    }
    // The tag is created first and linked second, so the new source is added to the list that
    // createTag returned and the whole tag is patched.
    tag->DataSourceIDs.push_back(d.ID);
    if (auto ok = patchTag(*tag); !ok) {
        print(strf("Error patching tag for datasource %s: %s\n", id.c_str(), ok.error().c_str()));
        print("You will have to tag datasource " + id + " manually.\n");
        return;
    }
    log.info(strf("Tag %s [%s] now contains DataSource %s [%s]\n", quote(tag->Name).c_str(), tag->ID.String().c_str(),
                  quote(d.Name).c_str(), id.c_str()));
}

// Expects a JSON object whose numbers are written as strings, such as
// {"ct_size":"100","phases":"3"}.
std::expected<models::ModbusPowerMeter, std::string> createWattNodePowerMeter(const std::string& config,
                                                                              const models::Node& node)
{
    const auto j = parseJson(config);
    // The order matters: contains is asked before the key is read, because reading a missing key
    // of a constant JSON value is undefined. The object test comes before both.
    if (j.is_discarded() || !j.is_object() || (j.contains("ct_size") && !j["ct_size"].is_string()) ||
        (j.contains("phases") && !j["phases"].is_string()))
        return std::unexpected(red("Error: could not decode Meter_Params from " + quote(config) +
                                   ": json: ct_size and phases must be strings in an object"));
    // A missing key becomes an empty text here and is then reported by the number checks as "" not
    // being a number.
    const std::string ctText = j.value("ct_size", std::string());
    const std::string phasesText = j.value("phases", std::string());
    auto ct = parseDouble(ctText);
    if (!ct)
        return std::unexpected(red("Error: ct_size " + quote(ctText) + " is not a number: " + ct.error()));
    auto phases = parseInteger(phasesText);
    if (!phases)
        return std::unexpected(red("Error: phases " + quote(phasesText) + " is not a whole number: strconv.Atoi: "
                                   "parsing " + quote(phasesText) + ": invalid syntax"));
    if (*phases != 1 && *phases != 3)
        return std::unexpected(
            red(strf("Error createWattNodePowerMeter for %s: phases was %lld", node.ID.String().c_str(), *phases)));
    // The serial is the node's number as eight lower-case hex digits, so 0xab12 gives "0000ab12".
    // The two ones are the device type, shown as "WattNode" by meterTypeText, and the Modbus
    // address.
    return createPowerMeter(strf("%08x", node.SerialNumber), node, 1, 1, *phases, *ct);
}

// Creates 1, 8 or 26 data sources, depending on two questions: the energy sum in any case, seven
// more values if the user wants the power factors, and then six values for each of three phases,
// 18 in all. Node and sensor are fetched first, because position and names come from them. An
// error ends the function, and sources created before it remain.
Done createPowerDataSources(const api::ResourceID& siteID, const api::ResourceID& nodeID,
                            const api::ResourceID& sensorID, std::int64_t deviceType, std::int64_t phases)
{
    auto node = backendClient->GetNode(nodeID.String());
    if (!node)
        return std::unexpected(
            red(strf("Error: can't find node %s: %s", nodeID.String().c_str(), quote(node.error().message()).c_str())));
    auto sensor = backendClient->GetSensor(sensorID.String());
    if (!sensor)
        return std::unexpected(red(strf("Error: can't find sensor %s for node %s: %s", sensorID.String().c_str(),
                                        nodeID.String().c_str(), quote(sensor.error().message()).c_str())));
    const bool factors = userConfirm("Do you want DataSources for the different power factors (y/n)? ");
    // The second question depends on the first: && skips it when the factors were declined or the
    // meter does not have three phases.
    const bool perPhase =
        factors && phases == 3 && userConfirm("Do you want individual DataSources for all 3 phases (y/n)? ");
    log.info(strf("Creating data sources for node %s [%s]:", node->Name.c_str(), node->ID.String().c_str()));
    listDataSourceHeader();
    // Shared by the three stages below, which differ in suffix, data type, channel and units. The
    // lambda captures by reference and is called within this function alone, so node and sensor
    // are still alive.
    auto make = [&](const std::string& suffix, std::int64_t dataType, const char* typeName, std::int64_t channel,
                    const char* units) -> std::expected<models::DataSource, std::string> {
        auto d = createDataSource(siteID, nodeID, sensorID, deviceType, channel, dataType, 1, 0, 0, 0, node->PosX,
                                  node->PosY, units, sensor->Name + suffix, true);
        if (!d.second.empty())
            return std::unexpected(red(strf("createDataSource of %s (SensorDeviceType %lld, type api.%s, ch %lld) "
                                            "returned error: %s",
                                            nodeID.String().c_str(), static_cast<long long>(deviceType), typeName,
                                            static_cast<long long>(channel), d.second.c_str())));
        // Each source is listed as soon as it exists, so after an error the rows printed show how
        // far the work got.
        listDataSource(d.first);
        return d.first;
    };
    auto energy = make(" Energy (sum)", 9, "FactData", 0, "Wh");
    if (!energy)
        return std::unexpected(energy.error());
    // Only the energy source gets a tag, named like the sensor. That fits getElementsForSensor,
    // which looks for the tag at a source of data type 9.
    createTagForDataSource(siteID, sensor->Name, *energy);
    if (!factors)
        return {};
    static const PowerSource kSums[] = {
        {" Instantaneous RMS voltage (avg)", 200, "VoltageData", "V"},
        {" Instantaneous RMS current (avg)", 201, "CurrentData", "A"},
        {" Power factor (avg)", 202, "PowerFactorData", ""},
        {" Frequency", 203, "FrequencyData", "Hz"},
        {" Instantaneous reactive power (sum)", 204, "PowerReactiveData", "VAR"},
        {" Instantaneous apparent power (sum)", 205, "PowerApparentData", "VA"},
        {" Real power (sum)", 206, "PowerRealData", "W"},
    };
    // The sums and averages use channel 0, as the energy does; channels 1 to 3 belong to the
    // phases.
    for (const auto& s : kSums)
        if (auto d = make(s.suffix, s.dataType, s.typeName, 0, s.units); !d)
            return std::unexpected(d.error());
    if (!perPhase)
        return {};
    // The phase symbol is U+03D5.
    static const PowerSource kPhases[] = {
        {" Instantaneous RMS voltage (\u03d5", 200, "VoltageData", "V"},
        {" Instantaneous RMS current (\u03d5", 201, "CurrentData", "A"},
        {" Power factor (\u03d5", 202, "PowerFactorData", ""},
        {" Instantaneous reactive power (\u03d5", 204, "PowerReactiveData", "VAR"},
        {" Instantaneous apparent power (\u03d5", 205, "PowerApparentData", "VA"},
        {" Real power (\u03d5", 206, "PowerRealData", "W"},
    };
    const char* letters[] = {"A", "B", "C"};
    for (std::int64_t ch = 1; ch <= 3; ++ch)
        for (const auto& s : kPhases)
            if (auto d = make(std::string(s.suffix) + letters[ch - 1] + ")", s.dataType, s.typeName, ch, s.units); !d)
                return std::unexpected(d.error());
    return {};
}

// Switches data sources on or off by mode: mode 1 activates types 100 and 101, mode 2 activates
// 102 and 103, and the other pair is switched off. Any other whole number switches off all four
// types.
Done updateVibeDataSources(const api::ResourceID& nodeID, const api::ResourceID& siteID, const std::string& mode)
{
    (void)siteID;
    // The mode is read before the first request, so a text that is no number changes nothing.
    auto m = parseInteger(mode);
    if (!m)
        return std::unexpected(red("Error: mode " + quote(mode) + " is not a whole number: strconv.Atoi: parsing " +
                                   quote(mode) + ": invalid syntax"));
    std::vector<models::DataSource> list;
    if (auto ok = backendClient->get("GetDataSources", "data_sources", {{"node_id", {nodeID.String()}}}, list); !ok)
        return std::unexpected(red("getDataSources failed: " + ok.error().message()));
    // The count is checked before the first patch, so a node with an unexpected set of sources is
    // left as it was.
    if (list.size() != 13)
        return std::unexpected(
            red(strf("Error: Expecting 13 DataSources for node %s, got %zu", nodeID.String().c_str(), list.size())));
    for (auto& d : list) {
        switch (static_cast<int>(d.DataType)) {
        // Leaves the switch but not the loop: Active keeps its value, and the source is still
        // patched below.
        case 1: break;
        case 100:
        case 101: d.Active = *m == 1; break;
        case 102:
        case 103: d.Active = *m == 2; break;
        // An unknown type ends the function at once; sources earlier in the list have been patched
        // by then.
        default:
            return std::unexpected(red(strf("Illegal DataType for Vibe %s: %lld", nodeID.String().c_str(),
                                            static_cast<long long>(d.DataType))));
        }
        if (auto ok = patchDataSource(d); !ok)
            return std::unexpected(red(strf("Error (%s) patching DataSource (%s) for Vibe %s", ok.error().c_str(),
                                            d.ID.String().c_str(), nodeID.String().c_str())));
    }
    return {};
}

// The flag names are the link to the actions, which read them with c.String and c.Bool. They mix
// underscores and hyphens, as in "ct_size" and "device-type", so a name must be spelled the same
// in both places.
CLI::App_p powerMeterCommand()
{
    using CT = CommandTable;
    auto command = CT::newCommand("powermeter", "power meter commands");
    auto* list = CT::addSubcommand(*command, "list", "print a list of all power meters", {"l"});
    CT::setAction(*list, powerMeterListAction);

    auto* create = CT::addSubcommand(*command, "create", "create a power meter", {"c"});
    CT::addTextFlag(*create, "parent_id", {"pid"}, "parent_id (required)");
    CT::addTextFlag(*create, "serial_string", {"s"}, "serial_string (required)");
    CT::addTextFlag(*create, "device-type", {"t"},
                    "device_type (1:WattNodeMB, 2:EatonPowerXpert, 3:EMonDMon, 4:IME_ContoImp, required)");
    CT::addTextFlag(*create, "modbus_addr", {"a"}, "modbus_addr (required)");
    CT::addTextFlag(*create, "phases", {"p"}, "number of phases (1 or 3, required)");
    CT::addTextFlag(*create, "ct_size", {"ct"}, "ct size (required)");
    CT::setAction(*create, createPowerMeterAction);

    auto* update = CT::addSubcommand(*command, "update", "update a power meter's parameters", {"u"});
    CT::addTextFlag(*update, "serial_string", {"s"}, "serial_string");
    CT::addTextFlag(*update, "device-type", {"t"},
                    "device_type (1:WattNodeMB, 2:EatonPowerXpert, 3:EMonDMon, 4:IME_ContoImp)");
    CT::addTextFlag(*update, "modbus_addr", {"a"}, "modbus_addr");
    CT::addTextFlag(*update, "phases", {"p"}, "number of phases (1 or 3)");
    CT::addTextFlag(*update, "ct_size", {"ct"}, "ct size");
    CT::setAction(*update, updatePowerMeterAction, "power meter id");

    // This command is built first and then added, unlike its siblings from addSubcommand. The
    // flags go on the pointer that CT::add returns. It has no positional argument, because
    // getSensorsFromParams picks the sensors by flags.
    auto rename = CT::newCommand("rename-parts", "rename sensor, powermeter node, tag, and data sources", {"rn"}, true);
    auto* renameCmd = CT::add(*command, rename);
    CT::addTextFlag(*renameCmd, "sensor-id", {"i"}, "id of sensor to rename");
    CT::addTextFlag(*renameCmd, "org-id", {"g"}, "limit results to organization `ID`");
    CT::addTextFlag(*renameCmd, "org-short-name", {"o"}, "limit results to organization short name `NAME`");
    CT::addSwitch(*renameCmd, "test", {}, "do a test run without making any changes");
    CT::setAction(*renameCmd, renamePowerMeterPartsAction);

    auto* del = CT::addSubcommand(*command, "delete", "delete a power meter");
    CT::setAction(*del, deletePowerMeterAction, "power meter id");
    return command;
}

}  // namespace vntadmin
