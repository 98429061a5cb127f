#include "delegate.h"

#include "clientlogger.h"

namespace solvane::client {

Delegate::Delegate(std::string token) : m_token(std::move(token))
{
    ClientLogger::instance().addSecret(m_token);
}

Result<std::string> Delegate::Token(Client&)
{
    return m_token;
}

}  // namespace solvane::client
