// The secrets a DFG document may hold, and copies of a document with them replaced.
//
// The spreadsheet password, the passwords of the ODBC inputs and outputs and every connection
// string stand in a document's text as written. That text is printed into debug logs and graph
// dumps and becomes the text of cache keys: texts made for those uses come from a copy made by
// `mask_secrets`, with "***" (`masked_for_log`) for what people read and a keyed hash for cache
// keys, so that different secrets still give different keys.
#pragma once

#include "grammars/secret_items.hpp"

#include <vector>

namespace Vantrel::Grammars::DFG {

// The "password" attribute of "excel-input"; the values of the "password" children of
// "odbc-input" and "odbc-output"; the values of every "connect-string".
const std::vector<SecretItem> &secret_items();

// A deep copy of `tag` (a whole "dfg" document or any tag of one) with the value of every secret
// item replaced by `replacement` of its text.
SDL::SDLTag mask_secrets(const SDL::SDLTag &tag, const SecretReplacement &replacement);

} // namespace Vantrel::Grammars::DFG
