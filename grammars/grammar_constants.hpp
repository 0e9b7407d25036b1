// Constants of the grammar sources beside the keywords (which each tag class holds itself).
#pragma once

#include <string>

namespace Vantrel::Grammars {

// The keys under which request auditing and plov execution record, in a request's
// text-to-text map of properties, the requesting user and the project.
inline const std::string request_property_user = "user";
inline const std::string request_property_project = "project";

} // namespace Vantrel::Grammars
