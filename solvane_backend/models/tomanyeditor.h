#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "status.h"

namespace models {

// AddToManyIDs and DeleteToManyIDs for record types that edit id lists in
// place. Ids parsed before a failing text keep their effect. Defined in
// recordschema.h.
template <class Self>
struct ToManyEditor
{
    // Appends the ids not yet in the list (same number and set flag).
    api::Status AddToManyIDs(std::string_view name, const std::vector<std::string>& idTexts);
    // Removes every entry equal to one of the ids; the others keep their order.
    api::Status DeleteToManyIDs(std::string_view name, const std::vector<std::string>& idTexts);

    bool operator==(const ToManyEditor&) const = default;

private:
    template <class Op>
    api::Status edit(std::string_view name, const std::vector<std::string>& idTexts, Op op);
};

} // namespace models
