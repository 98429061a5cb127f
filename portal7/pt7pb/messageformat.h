#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <google/protobuf/message.h>

namespace pt7pb {

// Text and JSON forms of gateway messages, and the JSON reader for configurations.
class MessageFormat
{
public:
    // Multi-line text format ("name: value", nested messages in "<" ">").
    static std::string textForm(const google::protobuf::Message& msg);
    // One JSON object on one line, followed by a line feed.
    static std::string jsonForm(const google::protobuf::Message& msg);
    // Writes one JSON text value with the escapes of the JSON form.
    static std::string jsonString(std::string_view s);
    // Fills msg from the first JSON value of text; later text is not read.
    static std::expected<void, std::string> fromJson(std::string_view text,
                                                     google::protobuf::Message& msg);
    // Value of an enumeration field, also when the number has no name and
    // so was kept with the unknown fields; none when absent.
    static std::optional<int> enumValue(const google::protobuf::Message& msg, int fieldNumber);
    // Name of an enumeration number, or its decimal digits.
    static std::string enumText(const google::protobuf::EnumDescriptor* e, int number);
};

}  // namespace pt7pb
