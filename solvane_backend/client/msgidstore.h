#pragma once
#include <string>

#include "clienterror.h"

namespace solvane::client {

// Keeps the serialised position of the change-event reader between runs.
class MsgIdStore
{
public:
    virtual ~MsgIdStore() = default;
    virtual Result<std::string> Get() = 0;
    virtual Status Set(const std::string& bytes) = 0;
};

}  // namespace solvane::client
