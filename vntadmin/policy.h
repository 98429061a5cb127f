#pragma once
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "resourceid.h"

// The generic access-policy templates of the policy commands.
namespace vntadmin {

// Subtype name and compact document text, in the order site-admin,
// site-operator, site-viewer, group-operator.
const std::vector<std::pair<std::string, std::string>>& genericPolicyTemplates();
// The subtype of the first template the stored document equals (its "id" and
// an "organization" condition ignored), or the empty text.
std::string checkPolicyEqualsGenericPol(const std::string& pol);
// POSTs one policy of the organisation with the document text.
std::expected<void, std::string> createPolicy(const api::ResourceID& orgID, const std::string& policyTemplate);

}  // namespace vntadmin
