#include "keypad.h"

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
