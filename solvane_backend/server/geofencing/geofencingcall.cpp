#include "geofencingcall.h"

namespace srv::geocall {

std::string statusText(const grpc::Status& status)
{
    static const char* const names[] = {"OK",
                                        "Canceled",
                                        "Unknown",
                                        "InvalidArgument",
                                        "DeadlineExceeded",
                                        "NotFound",
                                        "AlreadyExists",
                                        "PermissionDenied",
                                        "ResourceExhausted",
                                        "FailedPrecondition",
                                        "Aborted",
                                        "OutOfRange",
                                        "Unimplemented",
                                        "Internal",
                                        "Unavailable",
                                        "DataLoss",
                                        "Unauthenticated"};
    const int code = static_cast<int>(status.error_code());
    const std::string name = code >= 0 && code <= 16 ? names[code] : "Code(" + std::to_string(code) + ")";
    return "rpc error: code = " + name + " desc = " + status.error_message();
}

std::unique_ptr<grpc::ClientContext> context()
{
    auto ctx = std::make_unique<grpc::ClientContext>();
    ctx->set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    return ctx;
}

} // namespace srv::geocall
