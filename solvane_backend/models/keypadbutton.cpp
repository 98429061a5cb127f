#include "keypadbutton.h"

#include "recordschema.h"

namespace models {

const RecordSchema<KeypadButton>& KeypadButton::schema()
{
    static const auto s_schema = RecordSchema<KeypadButton>("keypad_buttons", &KeypadButton::ID)
        .attr("button_number", &KeypadButton::ButtonNumber)
        .attr("updated_at", &KeypadButton::UpdatedAt)
        .rel("keypad", "keypads", &KeypadButton::KeypadID)
        .rel("scene", "scenes", &KeypadButton::SceneID);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::KeypadButton>;
template struct models::ToOneSetter<models::KeypadButton>;
template const api::RecordOps& api::recordOps<models::KeypadButton>();
