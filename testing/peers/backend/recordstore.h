#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace fwpeer {

struct BackendRequest;
struct BackendReply;

// The fake backend's records: JSON:API collections below /api/v1/ that answer
// list reads (query keys matched against attributes and relationships), single
// reads, POST, PATCH and DELETE the way the cloud backend does. Like the
// backend it keeps the inverse to-many relationships (a network's nodes, a
// group's child groups, ...), gives a new site its root group and a new node
// its leaf group under that root.
class RecordStore
{
public:
    using Json = nlohmann::json;

    // A stored record: its attributes and its to-one (id text, empty when
    // unset) and written to-many relationships.
    struct Record
    {
        std::string type;
        std::string id;
        Json attributes = Json::object();
        std::map<std::string, std::string> one;
        std::map<std::string, std::vector<std::string>> many;
    };

    // Adds a record with a fresh identifier (or the given one) and returns the
    // identifier; relationships as {"name": "id"} or {"name": ["id", ...]}.
    std::string add(const std::string& type, Json attributes, Json relationships = Json::object(),
                     std::string id = {});
    std::optional<Record> find(const std::string& type, const std::string& id) const;
    std::vector<Record> all(const std::string& type) const;
    size_t size(const std::string& type) const;
    void setAttribute(const std::string& type, const std::string& id, const std::string& key, Json value);
    void setOne(const std::string& type, const std::string& id, const std::string& name, const std::string& target);

    // The reply to a request below /api/v1/, or nothing when the path is no collection path.
    std::optional<BackendReply> handle(const BackendRequest& request);

    // Text form of an identifier number (base58, Bitcoin alphabet).
    static std::string base58(std::int64_t value);

private:
    // Where the records of one type stand in their list, by id and by serial
    // number; kept with every change, so no request scans a whole list.
    struct TypeIndex
    {
        std::unordered_map<std::string, size_t> byID;
        std::unordered_multimap<std::string, size_t> bySerial;
    };
    // The records that point at a target through one relationship, by the
    // target's id: their places in their own list, in creation order.
    using Pointers = std::unordered_map<std::string, std::set<size_t>>;

    Json resource(const Record& r) const;
    std::vector<std::string> related(const Record& r, const std::string& name, int depth = 0) const;
    bool matches(const Record& r, const std::string& key, const std::string& value) const;
    std::string newID();
    std::string addLocked(const std::string& type, Json attributes, Json relationships, std::string id);
    void readResource(const Json& data, Record& r, bool patch) const;
    void afterCreate(Record& r);
    const Record* get(const std::string& type, const std::string& id) const;
    Record* get(const std::string& type, const std::string& id);
    // Stores a new record at the end of its list and indexes it.
    Record& store(Record r);
    void index(const std::string& type, size_t at);
    void unindex(const std::string& type, size_t at);
    // After a removal from the list: every place of that type afresh.
    void reindex(const std::string& type);
    std::vector<size_t> candidates(const std::string& type, const std::vector<std::pair<std::string, std::string>>& query) const;

    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<Record>> m_records;  // by type, in creation order
    std::map<std::string, TypeIndex> m_index;
    std::map<std::pair<std::string, std::string>, Pointers> m_pointers;  // (source type, relationship)
    std::int64_t m_next = 0;
};

}  // namespace fwpeer
