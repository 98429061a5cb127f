#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kontaktio {

// Leveled logger with named fields that receives the lookups' timing entries.
class KontaktIoLogger
{
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;
    virtual ~KontaktIoLogger() = default;
    virtual void info(std::string_view message, const Fields& fields) = 0;
};

}  // namespace kontaktio
