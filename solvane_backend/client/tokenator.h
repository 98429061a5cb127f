#pragma once
#include <string>

#include "clienterror.h"

namespace solvane::client {

class Client;

// Source of the bearer token that every request of a client carries.
class Tokenator
{
public:
    virtual ~Tokenator() = default;
    // The current token; the client passes itself so that a source can log in through it.
    virtual Result<std::string> Token(Client& client) = 0;
};

}  // namespace solvane::client
