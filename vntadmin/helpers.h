#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "client/client.h"
#include "client/genericops.h"
#include "client/shownbody.h"
#include "clients.h"
#include "commanderror.h"
#include "context.h"
#include "output.h"
#include "recordops.h"
#include "vntadmin.h"

#include "client/records.h"
#include "models/image.h"
#include "models/path.h"

// Questions on the terminal and the generic record operations of every command family.
namespace vntadmin {

using Done = std::expected<void, std::string>;
// A reply body in a message: its first kilobytes and its size.
using solvane::client::shownBody;

// Prints the prompt as it is and returns the next line of standard input
// without its trailing carriage returns and line feeds.
std::string userInput(const std::string& prompt);
// Asks until the answer is y, Y, n or N. The end of standard input first
// throws InputEnded, which ends the run with status 1.
bool userConfirm(const std::string& prompt);
// A decimal number; the end of standard input throws InputEnded.
std::expected<std::uint64_t, std::string> userNumber(const std::string& prompt);
// Like userInput, but nothing when standard input has ended.
std::optional<std::string> userAnswer(const std::string& prompt);

// "0x" prefix optional (lower-case x only), at most 32 bits of hexadecimal digits.
std::expected<std::uint64_t, std::string> hexStringToUint64(const std::string& text);

// Collections that patchItem and resourceExists accept.
const std::set<std::string>& patchableCollections();
const std::set<std::string>& queryableCollections();

// PATCH of the record's path with the payload; only status 200 is success.
template <class R>
Done patchItem(const R& record, const std::string& payload)
{
    const std::string collection = record.GetName();
    if (!patchableCollections().contains(collection))
        return std::unexpected(
            red(strf("Error: unable to determine interface item type: {%s %s}\n", collection.c_str(),
                     record.GetID().c_str())));
    const std::string path = collection + "/" + record.GetID();
    auto reply = backendClient->AuthenticatedPatch(path, payload);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 200)
        return std::unexpected(strf("pATCH returned status code %d: ", reply->status) + shownBody(reply->body));
    return {};
}

// Encodes a copy of the record as its JSON:API document and patches it.
template <class R>
Done patchRecord(const R& record)
{
    const R copy = record;
    auto document = api::marshalText(copy);
    if (!document)
        return std::unexpected("marshal: " + document.error());
    return patchItem(copy, *document);
}

Done patchOrg(const models::Organization& record);
Done patchSite(const models::Site& record);
Done patchNetwork(const models::Network& record);
Done patchGateway(const models::Gateway& record);
Done patchNode(const models::Node& record);
Done patchImage(const models::Image& record);
Done patchPath(const models::Path& record);
Done patchArea(const models::Area& record);
Done patchUser(const models::User& record);
Done patchDataSource(const models::DataSource& record);
Done patchGroup(const models::Group& record);
Done patchPowerMeter(const models::ModbusPowerMeter& record);
Done patchKeypad(const models::Keypad& record);
Done patchTag(const models::Tag& record);
Done patchGeofence(const models::Geofence& record);
Done patchGeofenceNode(const models::GeofenceNode& record);
Done patchGeofenceAlarm(const models::GeofenceAlarm& record);
Done patchSensor(const models::Sensor& record);
Done patchAssetTag(const models::Beacon& record);
Done patchAssetTagGroup(const models::BeaconGroup& record);
Done patchAssetTagLabel(const models::BeaconTag& record);

// DELETE of the path; status 200 or 204 is success.
Done deleteItemByID(const std::string& path);

// GET of the record type's collection with the query: whether any record
// matched, and the first one received.
template <class R>
std::expected<std::pair<bool, std::optional<R>>, std::string> resourceExists(const R& kind,
                                                                             const solvane::client::Query& query)
{
    const std::string collection = kind.GetName();
    if (!queryableCollections().contains(collection))
        return std::unexpected(red(strf("Error: unable to determine interface item type: {%s %s}", collection.c_str(),
                                        kind.GetID().c_str())));
    std::string path = collection;
    if (!query.empty())
        path += "?" + solvane::client::url::encodeQuery(query);
    auto reply = backendClient->AuthenticatedGet(path);
    if (!reply)
        return std::unexpected(reply.error().message());
    if (reply->status != 200)
        return std::unexpected(red(strf("GET returned status code %d: ", reply->status) + shownBody(reply->body)));
    auto list = api::unmarshalListText<R>(reply->body);
    if (!list)
        return std::unexpected(red("Unmarshal failed: " + list.error()));
    if (list->empty())
        return std::pair<bool, std::optional<R>>{false, std::nullopt};
    return std::pair<bool, std::optional<R>>{true, std::move(list->front())};
}

// The text flag's value, or the exit error "<flag> missing" when it is empty.
std::expected<std::string, CommandError> checkRequiredStringParam(const Context& c, const std::string& flag);

// An identifier typed by the user, as the canonical text of its ResourceID,
// for building a record path; the unset identifier and malformed text are
// refused with "invalid <what> <text>: <reason>".
std::expected<std::string, std::string> idArgument(const std::string& text, const std::string& what);

// A name placed in a request path as one percent-encoded segment; an empty
// name and one holding "/" or ".." are refused.
std::expected<std::string, std::string> pathName(const std::string& name, const std::string& what);

// Runs the body on the record that a subcommand's one argument names: any
// other number of arguments shows the help; the identifier is checked before
// the connect step, then the record is read with `fetch`.
template <class R, class Body>
ActionResult withRecordArgument(Context& c, const std::string& what,
                                solvane::client::Result<R> (solvane::client::Client::*fetch)(const std::string&),
                                Body body)
{
    if (c.NArg() != 1) {
        c.showHelp();
        return {};
    }
    auto id = idArgument(c.Arg(0), what);
    if (!id)
        return exitError(id.error());
    if (auto ok = connect(); !ok)
        return exitError(ok.error());
    auto record = ((*backendClient).*fetch)(*id);
    if (!record)
        return exitError(record.error().message());
    return body(*record);
}

// Identifier text of the one organisation with this short name.
std::expected<std::string, std::string> getOrgIdFromName(const std::string& shortName);

}  // namespace vntadmin
