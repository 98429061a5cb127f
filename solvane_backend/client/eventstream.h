#pragma once
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "clienterror.h"

namespace solvane::client {

// One message of the change-event stream.
struct EventMessage
{
    std::string payload;  // a change event as JSON
    std::string id;       // the stream's serialised message identifier
};

// Settings of the change-event reader.
struct EventReaderOptions
{
    std::string Topic;
    std::string Name;
    int ReceiverQueueSize = 0;
    std::string SubscriptionRolePrefix;
    bool ReadCompacted = false;
    std::optional<std::string> StartAfter;  // nothing: only messages published from now on
};

// Reader over the change-event stream.
class EventReader
{
public:
    virtual ~EventReader() = default;
    // Waits for the next message; fails when the stop is requested or the stream fails.
    virtual Result<EventMessage> Next(std::stop_token stop) = 0;
};

// Connection to the message broker that carries the change events.
class EventStreamClient
{
public:
    virtual ~EventStreamClient() = default;
    // Checks stored position bytes and returns them as a message identifier.
    virtual Result<std::string> DeserializeMessageID(const std::string& bytes) = 0;
    virtual Result<std::unique_ptr<EventReader>> CreateReader(const EventReaderOptions& options) = 0;
};

}  // namespace solvane::client
