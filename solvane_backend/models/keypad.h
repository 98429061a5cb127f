#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record.h"
#include "resourceid.h"
#include "timestamp.h"
#include "tomanysetter.h"
#include "toonesetter.h"

namespace models {

// Record of collection "keypads": a keypad device whose buttons recall scenes.
struct Keypad : Record<Keypad>, ToOneSetter<Keypad>, ToManySetter<Keypad>
{
    api::ResourceID ID;
    api::ResourceID GroupID;
    api::ResourceID NodeID;
    std::string Name;
    std::int64_t ButtonCount = 0;
    std::vector<api::ResourceID> KeypadButtonIDs;
    api::TimeStamp UpdatedAt;

    static const RecordSchema<Keypad>& schema();
    void ImplementsCrudEventModel() const {}
    bool operator==(const Keypad&) const = default;
};

} // namespace models

// Made in keypad.cpp.
extern template struct models::Record<models::Keypad>;
extern template struct models::ToOneSetter<models::Keypad>;
extern template struct models::ToManySetter<models::Keypad>;
extern template const api::RecordOps& api::recordOps<models::Keypad>();
