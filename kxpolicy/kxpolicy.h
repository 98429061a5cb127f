#pragma once
#include <expected>
#include <string>

#include "policydocument.h"

namespace kxpolicy {

// A policy text that could not be read: the reader's fault and what was read before it.
struct PolicyReadError
{
    std::string message;
    PolicyDocument partial;
};

// Registers SiteRoleCondition and GroupRoleCondition; runs at start, calling it again is harmless.
void registerConditions();

std::expected<PolicyDocument, PolicyReadError> UnmarshalPolicy(const std::string& text);
std::expected<void, std::string> ValidatePolicy(const PolicyDocument& policy);
std::expected<void, std::string> ValidateSubject(const std::string& subj);

}  // namespace kxpolicy
