#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "status.h"

namespace api {

// A lighting schedule kept as the JSON text it was received or entered as;
// in JSON it travels as the schedule record that the text decodes to.
struct KXScheduleRaw
{
    std::string Text;

    const std::string& String() const { return Text; }

    // The schedule written anew (an empty text counts as {}), or the decoding error.
    std::expected<std::string, std::string> MarshalJSON() const;
    // Stores the bytes unchanged when they decode as a schedule; else keeps the text.
    Status UnmarshalJSON(std::string_view bytes);

    bool operator==(const KXScheduleRaw&) const = default;
};

template <class T>
struct JsonCodec;

template <>
struct JsonCodec<KXScheduleRaw>
{
    static std::expected<Json, std::string> write(const KXScheduleRaw& v);
    // The parsed value is stored in its compact text form.
    static Status read(const Json& j, KXScheduleRaw& v);
};

} // namespace api
