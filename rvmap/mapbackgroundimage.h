/*
 * Holds the map's background image as text, with a table through which readAttributes() in
 * mapreader.cpp fills the fields by attribute name.
 */
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "xmlname.h"

namespace rvmap {

// The background image of the map; ImageData is the element text, still base64.
struct MapBackgroundImage
{
    XmlName XMLName;
    std::string Id;
    std::string Mimetype;
    std::string Name;
    std::string Size;
    std::string Mapbounds;
    std::string Opacity;
    std::string Cliprect;
    std::string Scale;
    std::string Encoding;
    // Has no entry in attributes() because it is element content: ReadMap fills it from the
    // element's direct text after the attributes are read.
    std::string ImageData;

    // Attribute name of every field, in field order.
    static const std::vector<std::pair<const char*, std::string MapBackgroundImage::*>>& attributes()
    {
        // Built once, on the first call, and shared after that. An attribute without an entry here
        // is skipped without an error.
        static const std::vector<std::pair<const char*, std::string MapBackgroundImage::*>> s_attributes = {
            {"id", &MapBackgroundImage::Id},
            {"mimetype", &MapBackgroundImage::Mimetype},
            {"name", &MapBackgroundImage::Name},
            {"size", &MapBackgroundImage::Size},
            {"mapbounds", &MapBackgroundImage::Mapbounds},
            {"opacity", &MapBackgroundImage::Opacity},
            {"cliprect", &MapBackgroundImage::Cliprect},
            {"scale", &MapBackgroundImage::Scale},
            {"encoding", &MapBackgroundImage::Encoding},
        };
        return s_attributes;
    }
    static constexpr const char* elementName = "MapBackgroundImage";
};

}  // namespace rvmap
