// Masking of credentials in texts bound for logs. Requests may carry database passwords and
// connection strings; every text the engine writes to its query log passes through here first,
// so that no secret can be read back from a log.
#pragma once

#include <string>
#include <string_view>

namespace Vantrel::Engine {

// The text with the value after every credential word replaced by "***". Credential words
// (compared without regard to case, as whole words): password, passwd, pwd, secret,
// client-secret, connect-string, connection-string, connectionstring, api-key, apikey,
// access-token, auth-token. The value is what follows the word after optional blanks and an
// optional '=' or ':': a double-quoted string (also in its escaped form \"...\" inside another
// string), a back-quoted string, or a bare word ending at a blank, ';', ',', '}', ')' or a quote.
// Quoted values keep their quotes. A word that is itself a quoted string ("password") is a name,
// not a credential, and is left alone.
std::string mask_credentials(std::string_view text);

} // namespace Vantrel::Engine
