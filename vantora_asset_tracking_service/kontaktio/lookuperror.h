#pragma once
#include <string>

namespace kontaktio {

// A failed lookup: the full message and the text of the error underneath, if any.
struct LookupError
{
    std::string message;
    std::string cause;
};

}  // namespace kontaktio
