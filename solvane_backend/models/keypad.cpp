#include "keypad.h"

#include "recordschema.h"

namespace models {

const RecordSchema<Keypad>& Keypad::schema()
{
    static const auto s_schema = RecordSchema<Keypad>("keypads", &Keypad::ID)
        .attr("name", &Keypad::Name)
        .attr("button_count", &Keypad::ButtonCount)
        .attr("updated_at", &Keypad::UpdatedAt)
        .rel("node", "nodes", &Keypad::NodeID)
        .rel("group", "groups", &Keypad::GroupID)
        .rel("keypad_buttons", "keypad_buttons", &Keypad::KeypadButtonIDs);
    return s_schema;
}

} // namespace models

// The record operations and the document table of the type, for files that see only its header.
template struct models::Record<models::Keypad>;
template struct models::ToOneSetter<models::Keypad>;
template struct models::ToManySetter<models::Keypad>;
template const api::RecordOps& api::recordOps<models::Keypad>();
