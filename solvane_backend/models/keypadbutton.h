#pragma once

#include <cstdint>
#include <string>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "toonesetter.h"

namespace models {

// Record of collection "keypad_buttons": one button of a keypad and the scene it recalls.
struct KeypadButton : Record<KeypadButton>, ToOneSetter<KeypadButton>
{
    api::ResourceID ID;
    api::ResourceID KeypadID;
    api::ResourceID SceneID;
    std::int64_t ButtonNumber = 0;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<KeypadButton>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const KeypadButton&) const = default;
};

} // namespace models

// Made in keypadbutton.cpp.
extern template struct models::Record<models::KeypadButton>;
extern template struct models::ToOneSetter<models::KeypadButton>;
extern template const api::RecordOps& api::recordOps<models::KeypadButton>();
