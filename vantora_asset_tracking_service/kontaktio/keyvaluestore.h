#pragma once
#include <string>

namespace kontaktio {

// Where answers are also recorded (a shared key-value store; no expiry).
class KeyValueStore
{
public:
    virtual ~KeyValueStore() = default;
    // Failures are the store's own business; the lookup does not report them.
    virtual void set(const std::string& key, const std::string& value) = 0;
};

}  // namespace kontaktio
