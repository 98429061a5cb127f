#include "recordschema.h"

namespace models::detail {

#define FW_RECORD_FIELD_TYPE(T) \
    template std::expected<api::Json, std::string> writeField<T>(const void*); \
    template api::Status readField<T>(const api::Json&, void*);
FW_RECORD_FIELD_TYPES(FW_RECORD_FIELD_TYPE)
#undef FW_RECORD_FIELD_TYPE

std::expected<api::Json, std::string> marshalAttributes(const std::vector<Attribute>& attributes, const void* record)
{
    api::Json out = api::Json::object();
    for (const auto& a : attributes) {
        auto v = a.writeField(static_cast<const char*>(record) + a.offset);
        if (!v)
            return std::unexpected("attribute \"" + a.key + "\": " + v.error());
        out[a.key] = std::move(*v);
    }
    return out;
}

// Unknown keys are ignored; absent keys leave their fields as they were.
api::Status unmarshalAttributes(const std::vector<Attribute>& attributes, const api::Json& values, void* record)
{
    for (const auto& a : attributes) {
        auto it = values.find(a.key);
        if (it == values.end())
            continue;
        if (auto st = a.readField(*it, static_cast<char*>(record) + a.offset); !st)
            return std::unexpected("attribute \"" + a.key + "\": " + st.error());
    }
    return {};
}

} // namespace models::detail
