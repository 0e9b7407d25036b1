// The declared argument lists of the atelion and scheduler messages.
#pragma once

#include <string>

namespace Vantrel::Protocol {

// Declares the arguments, results and intermediate replies of every atelion and scheduler message
// in the protocol definitions (once at start-up, before any session is opened; a second call
// changes nothing). 0, or 1053 with the list that could not be read in `problem`, or the
// registry's error number.
int register_family_message_arguments(std::string *problem = nullptr);

} // namespace Vantrel::Protocol
