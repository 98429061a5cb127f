#pragma once

namespace api {

// How a relationship is written: by its name's number, or explicitly.
enum class RelationshipKind {
    ByName,
    ToOne,
    ToMany,
};

} // namespace api
