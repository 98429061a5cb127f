/*
 * Declares one method per gateway action, each taking already split command-line input and
 * reporting failure as a string in its std::expected result. Success carries no value, because
 * results are printed to the output stream rather than returned.
 */
#pragma once
#include <expected>
#include <ostream>
#include <string>
#include <vector>

#include "client.h"
#include "opensc.h"

namespace pt7cli {

// The actions of the gateway tool's commands, printing their results.
class GatewayCommands
{
public:
    using Result = std::expected<void, std::string>;
    using Args = std::vector<std::string>;

    GatewayCommands(pt7usb::Client& client, opensc::OpenSC& openSC, std::ostream& out, std::ostream& err);

    Result getConfigAction(bool json);
    Result setConfigAction(const std::string& file, const Args& args);
    Result getStatusAction(bool json);
    Result getFileAction(const Args& args);
    Result postFileAction(const Args& args);
    Result updateAppAction(const Args& args);
    Result getLinkCodeAction(bool json);
    Result generateCertificate();
    Result getCertificate();
    Result validateCertificate(const std::string& certFile);
    Result rebootAction();
    Result restartAppAction();

private:
    // Held by reference, so the client, the card access and both streams must outlive this object.
    pt7usb::Client& m_client;
    opensc::OpenSC& m_openSC;
    std::ostream& m_out;
    std::ostream& m_err;
};

}  // namespace pt7cli
