// Credentials kept out of texts that are stored or shown: logs, the build log inside data files.
#pragma once

#include <string>
#include <string_view>

namespace Vantrel {

// The text with the value of every credential replaced by "***":
// - a name that contains "password", "passwd", "pwd", "secret", "token", "apikey"/"api_key"/
//   "api-key", "accesskey"/"access_key"/"access-key" or "credential" (letter case ignored),
//   optionally closed by a quote, then '=' or ':' and the value: a quoted value up to its closing
//   quote, else the run of characters up to a blank, ';', ',', '&', a closing bracket or a quote
//   (so "PWD=x;", "password: x", "\"token\": \"x\"" and "?api_key=x&" are all covered);
// - the password of a URL's user information ("scheme://user:password@host").
// - the value after a credential word of a request text (password, passwd, pwd, secret,
//   client-secret, connect-string, connection-string, connectionstring, api-key, apikey,
//   access-token, auth-token; whole words, letter case ignored), after optional blanks and an
//   optional '=' or ':': a double-quoted string (also escaped \"...\" inside another string), a
//   back-quoted string or a bare word; quoted values keep their quotes, and a word that is itself a
//   quoted string ("password") is a name, not a credential.
// Everything else is left as it is.
std::string redact_secrets(std::string_view text);

} // namespace Vantrel
