#pragma once

// A record type of the tests as plain data: the typed parts are a few
// function pointers, so that test code on many types is not a template.

#include <vector>

#include "jsonapi.h"

namespace recordtest {

// The typed parts of one record type: its document table, a fresh record,
// comparison and its relationship descriptors.
struct RecordKind
{
    const api::RecordOps* ops;
    void* (*create)();
    void (*destroy)(void*);
    bool (*equal)(const void*, const void*);
    std::vector<api::RelationshipDescriptor> (*references)(const void*);
};

template <class R>
RecordKind kindOf()
{
    return {&api::recordOps<R>(), []() -> void* { return new R{}; }, [](void* r) { delete static_cast<R*>(r); },
            [](const void* a, const void* b) { return *static_cast<const R*>(a) == *static_cast<const R*>(b); },
            [](const void* r) { return static_cast<const R*>(r)->GetReferences(); }};
}

// A record of a kind, deleted at the end of its scope.
class Fresh
{
public:
    explicit Fresh(const RecordKind& kind) : m_kind(kind), m_record(kind.create()) {}
    // Takes over a record made by other means.
    Fresh(const RecordKind& kind, void* record) : m_kind(kind), m_record(record) {}
    ~Fresh() { m_kind.destroy(m_record); }
    Fresh(const Fresh&) = delete;
    Fresh& operator=(const Fresh&) = delete;
    void* get() const { return m_record; }

private:
    const RecordKind& m_kind;
    void* m_record;
};

} // namespace recordtest
