#pragma once
#include <string>

#include "tokenator.h"

namespace solvane::client {

// Token source that holds a token handed in by its creator and never logs in.
class Delegate : public Tokenator
{
public:
    explicit Delegate(std::string token);

    Result<std::string> Token(Client& client) override;

private:
    const std::string m_token;
};

}  // namespace solvane::client
