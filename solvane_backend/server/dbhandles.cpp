#include "dbhandles.h"

#include <mutex>

#include "pgdb.h"

namespace srv {

namespace {

struct Handles
{
    std::mutex mutex;
    std::shared_ptr<db::Database> relational;
    std::shared_ptr<db::Database> timeSeries;
};

Handles& handles()
{
    static Handles h;
    return h;
}

} // namespace

std::shared_ptr<db::Database> DbMap()
{
    std::lock_guard lock(handles().mutex);
    return handles().relational;
}

std::shared_ptr<db::Database> TsDbMap()
{
    std::lock_guard lock(handles().mutex);
    return handles().timeSeries;
}

void installDbMap(std::shared_ptr<db::Database> db)
{
    std::lock_guard lock(handles().mutex);
    handles().relational = std::move(db);
}

void installTsDbMap(std::shared_ptr<db::Database> db)
{
    std::lock_guard lock(handles().mutex);
    handles().timeSeries = std::move(db);
}

} // namespace srv

namespace srv {

namespace {

class Closed final : public db::Executor
{
public:
    db::Result<db::Rows> query(std::string_view, const db::Args&) override
    {
        return std::unexpected(db::Error{"sql: database is not open"});
    }
};

db::Executor& orClosed(const std::shared_ptr<db::Database>& d)
{
    static Closed closed;
    // The handles live until they are replaced; callers use them within one call.
    return d ? static_cast<db::Executor&>(*d) : closed;
}

} // namespace

db::Executor& Db() { return orClosed(DbMap()); }

db::Executor& TsDb() { return orClosed(TsDbMap()); }

std::expected<std::unique_ptr<db::Transaction>, db::Error> beginTx(bool timeSeries)
{
    auto d = timeSeries ? TsDbMap() : DbMap();
    if (!d)
        return std::unexpected(db::Error{"sql: database is not open"});
    return d->begin();
}

} // namespace srv
