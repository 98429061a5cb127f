#pragma once

// Calls of the geofencing service from the records: the process-wide client,
// a 5-second deadline per call, and the call's error as text.

#include <grpcpp/client_context.h>
#include <grpcpp/support/status.h>

#include <chrono>
#include <memory>
#include <string>

#include "geofencingclient.h"
#include "grpcclient.h"

namespace srv::geocall {

std::string statusText(const grpc::Status& status);

// A call context whose deadline is 5 seconds from now.
std::unique_ptr<grpc::ClientContext> context();

inline geofencing::client::Client& client() { return *grpc_client::GetStaticGeofencingServiceClient(); }

} // namespace srv::geocall
