#include "image.h"

#include "recordschema.h"

namespace models {

const RecordSchema<Image>& Image::schema()
{
    static const auto s_schema = RecordSchema<Image>("images", &Image::ID)
        .attr("media_type", &Image::MediaType)
        .attr("image_data", &Image::ImageData)
        .attr("name", &Image::Name)
        .attr("width", &Image::Width)
        .attr("height", &Image::Height)
        .attr("x_scale", &Image::XScale)
        .attr("y_scale", &Image::YScale)
        .attr("x_offset", &Image::XOffset)
        .attr("y_offset", &Image::YOffset)
        .attr("updated_at", &Image::UpdatedAt)
        .rel("organization", "organizations", &Image::OrganizationID);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Image>;
template struct models::ToOneSetter<models::Image>;
template const api::RecordOps& api::recordOps<models::Image>();
