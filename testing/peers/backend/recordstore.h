#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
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
    Json resource(const Record& r) const;
    std::vector<std::string> related(const Record& r, const std::string& name, int depth = 0) const;
    bool matches(const Record& r, const std::string& key, const std::string& value) const;
    std::string newID();
    std::string addLocked(const std::string& type, Json attributes, Json relationships, std::string id);
    void readResource(const Json& data, Record& r, bool patch) const;
    void afterCreate(Record& r);
    const Record* get(const std::string& type, const std::string& id) const;

    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<Record>> m_records;  // by type, in creation order
    std::int64_t m_next = 0;
};

}  // namespace fwpeer
