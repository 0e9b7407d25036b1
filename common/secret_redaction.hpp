// Credentials kept out of texts that are stored or shown: logs, the build log inside data files.
#pragma once

#include <cstddef>
#include <deque>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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
//   optional '=' or ':', in every form a request text writes a value: a double-quoted string, a
//   raw text ("""...""", also after a quoted part: "a"""b"""), a back-quoted expression in both
//   forms (`...` and ```...```), any of these escaped inside another string (\"...\"), or a bare
//   word (an identifier or a number); quoted values keep their quotes, and a word that is itself a
//   quoted string ("password") is a name, not a credential.
// - every further appearance in the text of a value masked by the rules above, as written or as
//   read (escapes resolved), where it stands apart from the letters and digits around it: an
//   error message quoting a credential ("attribute 'hunter2'") does not give it away.
// Everything else is left as it is.
std::string redact_secrets(std::string_view text);

// The values `redact_secrets` masks in the text: each as written and, where it differs, as read
// (escapes resolved); distinct, in the order they are found.
std::vector<std::string> find_secret_values(std::string_view text);

// The text with every appearance of one of the values replaced by "***". A value is replaced
// where it stands apart: the character before a value that begins with a letter, digit or '_' is
// none of those, and likewise after its end. Values without a letter or digit are ignored.
std::string mask_values(std::string_view text, const std::vector<std::string> &values);

// Credential values remembered from the texts a session received, so that later texts that echo
// them (an error quoting a bare word, a message trace cut short) are masked too. Holds at most
// `max_bytes` of values; the oldest values go first. Safe to use from several threads.
class SecretMemory {
public:
    explicit SecretMemory(std::size_t max_bytes = 1 << 20) : _max_bytes(max_bytes) {}
    SecretMemory(const SecretMemory &) = delete;
    SecretMemory &operator=(const SecretMemory &) = delete;

    // Remembers the credential values of a text (see find_secret_values).
    void remember(std::string_view text);
    // `redact_secrets` of the text, with the remembered values masked as well.
    std::string redact(std::string_view text) const;
    // The number of values remembered.
    std::size_t size() const;

private:
    mutable std::shared_mutex _mutex;
    std::deque<std::string> _values;               // oldest first
    std::unordered_set<std::string_view> _index;   // over _values, whose elements never move
    std::size_t _bytes = 0;
    std::size_t _max_bytes;
};

} // namespace Vantrel
