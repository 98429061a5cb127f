#pragma once
// Declarations and definitions of the per-collection resource calls of Client.

#define SB_LIST_DECL(T, Name) Result<std::vector<T>> Name(const Query& query = {});
#define SB_ONE_DECL(T, Noun) Result<T> Get##Noun(const std::string& id);
#define SB_CACHED_DECL(T, Noun) Result<std::shared_ptr<const T>> GetCached##Noun(const std::string& id);
#define SB_POST_DECL(T, Noun) Result<T> Post##Noun(const T& record);
#define SB_UPDATE_DECL(T, Noun) Result<T> Update##Noun(const T& record);
#define SB_DELETE_DECL(T, Noun) Status Delete##Noun(const std::string& id);
#define SB_WRITE_DECL(T, Noun) SB_POST_DECL(T, Noun) SB_UPDATE_DECL(T, Noun) SB_DELETE_DECL(T, Noun)

#define SB_LIST_DEF(T, Name, path) \
    Result<std::vector<T>> Client::Name(const Query& query) { return listOf<T>(#Name, path, query); }
#define SB_ONE_DEF(T, Noun, pathID) \
    Result<T> Client::Get##Noun(const std::string& id) { return oneOf<T>("Get" #Noun, pathID(id)); }
#define SB_CACHED_DEF(T, Noun, keyFormat) \
    Result<std::shared_ptr<const T>> Client::GetCached##Noun(const std::string& id) \
    { \
        return cachedOf<T>(keyFormat, id, &Client::Get##Noun); \
    }
#define SB_POST_DEF(T, Noun, path) \
    Result<T> Client::Post##Noun(const T& record) { return createOf<T>("Post" #Noun, path, record); }
#define SB_UPDATE_DEF(T, Noun, pathID) \
    Result<T> Client::Update##Noun(const T& record) \
    { \
        return updateOf<T>("Update" #Noun, pathID(record.GetID()), record); \
    }
#define SB_DELETE_DEF(T, Noun, pathID) \
    Status Client::Delete##Noun(const std::string& id) { return del("Delete" #Noun, pathID(id)); }
#define SB_WRITE_DEF(T, Noun, path, pathID) \
    SB_POST_DEF(T, Noun, path) SB_UPDATE_DEF(T, Noun, pathID) SB_DELETE_DEF(T, Noun, pathID)

// One single-record path function per collection: the collection path, "/" and the id.
#define SB_PATH_ID(var, path) \
    const auto var = [](const std::string& id) { return std::string(path) + "/" + id; };
