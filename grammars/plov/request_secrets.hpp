// The items of a plov request that hold secrets, and copies of a request without them.
//
// A request carries credentials in clear: the "password" and "connect-string" children of SQL
// inputs and the "password" attribute of spreadsheet inputs. Wherever a request is written out
// (logs, the build log kept with a data file, the texts of cache keys) it is written from a copy
// in which each of these values is replaced: by "***" for logs, by a keyed hash for cache keys
// (so that different secrets still give different keys and none can be read back). The copy is
// made by the walk every grammar shares (grammars/secret_items.hpp).
#pragma once

#include "grammars/secret_items.hpp"
#include "sdl/sdl_tag.hpp"

#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// One kind of secret item: the values of every tag named `tag` (when `attribute` is empty), or
// the attribute `attribute` of every tag named `tag`. For the plov grammar `parents` names the
// tags under which the grammar reads the item; its values are replaced under any parent.
using Grammars::SecretItem;
// What takes the place of a secret: given the secret's text (a string value's text, any other
// value written as SDL text), the text that replaces it.
using Grammars::SecretReplacement;

// The secret items of the plov grammar: "password" (of "odbc-input"), "connect-string" (of
// "odbc-input" and "pgsql-input") and the "password" attribute of "excel-input".
const std::vector<SecretItem> &secret_items();

// The replacement for logs: "***" whatever the secret.
std::string masked_secret(const std::string &secret);

// A deep copy of `tag` and its descendants (comments left out) in which the value of every
// secret item is replaced by a string value holding `replace` of it, at the same origin. The
// items are replaced wherever their tags stand, also under parents the grammar does not read
// them from (a misplaced secret is still one).
SDL::SDLTag with_secrets_replaced(const SDL::SDLTag &tag, const SecretReplacement &replace);

} // namespace Vantrel::Grammars::Plov
