#pragma once
#include <expected>
#include <string>

#include "status.h"

namespace models {
struct ZIDUSettings;
}

// The EM/MA settings file, its logo files and data URIs.
namespace vntadmin {

struct DataUri
{
    std::string mediaType;  // as written, parameters included
    std::string data;       // decoded bytes
};

std::expected<DataUri, std::string> decodeDataUri(const std::string& uri);
// "data:", the media type, ";base64,", the padded standard base64 of the bytes.
std::string encodeDataUri(const std::string& mediaType, const std::string& bytes);
// Media type of the content by the WHATWG sniffing rules (first 512 bytes).
std::string sniffMediaType(const std::string& content);

// False only when the path's status cannot be read because it does not exist.
bool fileExists(const std::string& path);
// The data URI's bytes into base name + the extension of its media type.
std::expected<void, std::string> writeResource(const std::string& dataUri, const std::string& baseName, bool force);
// A file as a data URI of its sniffed media type.
std::expected<std::string, std::string> readResource(const std::string& fileName);

// The settings file: the attributes in their order, four-blank indentation.
std::expected<std::string, std::string> ziduSettingsFileText(const models::ZIDUSettings& settings);
// A record filled from the settings file's object, keys matched without regard to case.
std::expected<models::ZIDUSettings, std::string> ziduSettingsFromMap(const api::Json& object);

}  // namespace vntadmin
