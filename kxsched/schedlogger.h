#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kxsched {

// Leveled logger with named fields, as the schedule calculations use it.
class SchedLogger
{
public:
    enum class Level { Debug, Info, Warning, Error };
    using Fields = std::vector<std::pair<std::string, std::string>>;

    virtual ~SchedLogger() = default;
    virtual void log(Level level, std::string_view message, const Fields& fields) = 0;
};

}  // namespace kxsched
