#pragma once
#include <expected>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "xmlname.h"

namespace rvmap {

// Strict XML 1.0 reading on top of pugixml: well-formed UTF-8, only the
// predefined entities and character references, nothing after the root read.
class StrictXml
{
public:
    // Parses the text; the document keeps whitespace-only text and attribute
    // values as written (no whitespace normalisation).
    static std::expected<std::unique_ptr<pugi::xml_document>, std::string> parse(std::string_view text);

    // Local part of a qualified name.
    static std::string_view localName(std::string_view qname);
    // Namespace and local name of an element, resolved through its ancestors' xmlns attributes.
    static XmlName elementName(const pugi::xml_node& element);
    // The element's own text: its text and CDATA children, joined.
    static std::string directText(const pugi::xml_node& element);
};

}  // namespace rvmap
