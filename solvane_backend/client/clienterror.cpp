#include "clienterror.h"

namespace solvane::client {

std::string ErrorObject::text() const
{
    return "[" + code + "] " + title + " - " + detail;
}

ClientError ClientError::http(std::vector<ErrorObject> errors)
{
    // The status and message stay empty, as the backend's error value has them.
    ClientError e(Kind::Http, "http error (0)  and " + std::to_string(errors.size()) + " more errors");
    e.m_errors = std::move(errors);
    return e;
}

ClientError ClientError::noResults()
{
    return ClientError(Kind::NoResults, "no results found");
}

}  // namespace solvane::client
