#pragma once
#include <expected>
#include <string>
#include <vector>


namespace solvane::client {

// One entry of a JSON:API error document.
struct ErrorObject
{
    std::string id;
    std::string aboutLink;  // "links"."about"
    std::string status;
    std::string code;
    std::string title;
    std::string detail;
    std::string sourcePointer;    // "source"."pointer"
    std::string sourceParameter;  // "source"."parameter"
    std::string meta;  // "meta" as compact JSON text, empty when absent

    // "[code] title - detail"
    std::string text() const;
};

// An error value of the backend client, returned up to the command layer.
class ClientError
{
public:
    enum class Kind {
        Request,    // the address could not be made into a request
        Transport,  // connection, TLS, time-out, body read
        Login,      // a login was refused or its reply was unreadable
        Token,      // the token source failed
        Encode,     // a record or message could not be encoded
        Decode,     // a reply could not be decoded
        Http,       // the backend answered with an error document
        Status,     // an unexpected status without an error document to report
        NoResults,  // a lookup found an empty list
        Other,
    };

    ClientError() = default;
    ClientError(Kind kind, std::string message) : m_kind(kind), m_message(std::move(message)) {}

    static ClientError http(std::vector<ErrorObject> errors);
    static ClientError noResults();

    Kind kind() const { return m_kind; }
    const std::string& message() const { return m_message; }
    // The entries of an error document (kind Http).
    const std::vector<ErrorObject>& errors() const { return m_errors; }
    bool isNoResults() const { return m_kind == Kind::NoResults; }

private:
    Kind m_kind = Kind::Other;
    std::string m_message;
    std::vector<ErrorObject> m_errors;
};

template <class T>
using Result = std::expected<T, ClientError>;
using Status = std::expected<void, ClientError>;

inline std::unexpected<ClientError> fail(ClientError::Kind kind, std::string message)
{
    return std::unexpected(ClientError(kind, std::move(message)));
}

}  // namespace solvane::client
