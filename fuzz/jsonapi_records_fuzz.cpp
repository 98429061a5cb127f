// Backend record documents: read any input as a JSON:API document into each
// record type; what was read must write and read again to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "area.h"
#include "gateway.h"
#include "jsonapi.h"
#include "node.h"
#include "nodepowervalue.h"
#include "organization.h"
#include "productpowervalue.h"
#include "site.h"
#include "user.h"
#include "zidusettings.h"

namespace {

template <class R>
void roundTrip(const api::Json& doc)
{
    R record{};
    if (!api::JsonApi::unmarshal(doc, record))
        return;
    auto written = api::JsonApi::marshal(record);
    if (!written)
        return;
    R again{};
    if (!api::JsonApi::unmarshalText(written->dump(), again))
        std::abort();
    // Ids of number 0 or below have the empty text, which reads as unset.
    const bool emptyId = written->dump().find("\"id\":\"\"") != std::string::npos;
    auto rewritten = api::JsonApi::marshal(again);
    if (!rewritten || (!emptyId && *rewritten != *written))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto id = api::ResourceIDFromString(text); id && id->Valid && id->Int64 > 0) {
        if (api::ResourceIDFromString(id->String()).value() != *id)
            std::abort();
    }
    auto doc = api::JsonApi::parse(text);
    if (!doc)
        return 0;
    roundTrip<models::Organization>(*doc);
    roundTrip<models::User>(*doc);
    roundTrip<models::ZIDUSettings>(*doc);
    roundTrip<models::Site>(*doc);
    roundTrip<models::Area>(*doc);
    roundTrip<models::Gateway>(*doc);
    roundTrip<models::Node>(*doc);
    roundTrip<models::NodePowerValue>(*doc);
    roundTrip<models::ProductPowerValue>(*doc);
    return 0;
}
