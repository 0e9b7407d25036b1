// Secrets in grammar documents: the items whose values are credentials (passwords, connection
// strings), and copies of a document with those values replaced.
//
// A document's text is used beyond running it: it is printed into debug logs and graph dumps and
// becomes the text of cache keys stored on disk. Before that, every secret value is replaced: by
// "***" for texts people read, by a keyed hash for cache keys (so that two different passwords
// still give two different keys, while no password can be read back from a key).
//
// The walk is the same for every grammar; each grammar says which items are secret, as a list of
// `SecretItem`s or, when a list does not fit, with a test of its own:
//
//     const std::vector<SecretItem> items = {
//         {"excel-input", "password", {}},                   // the "password" attribute
//         {"password", "", {"odbc-input", "odbc-output"}},   // the values of a "password" child
//         {"connect-string", "", {}},                        // the values of every "connect-string"
//     };
//     SDL::SDLTag for_log = mask_secrets(document, secret_test(items), masked_for_log);
#pragma once

#include "sdl/sdl_tag.hpp"

#include <functional>
#include <string>
#include <vector>

namespace Vantrel::Grammars {

// One kind of secret of a grammar.
struct SecretItem {
    // The keyword of the tag that holds the secret: the tag whose attribute it is, or the tag whose
    // values are the secret.
    std::string tag;
    // The name of the attribute that is the secret; empty when the tag's values are.
    std::string attribute;
    // The keywords of the parents under which the tag counts (keywords compare exactly); empty for
    // any parent, the top of the walk included.
    std::vector<std::string> parents;
    bool operator==(const SecretItem &) const = default;
};

// How a test made from a list reads the items' `parents`: as the only parents under which the
// tag's values count (`listed`), or as where the grammar reads the item while its values count
// under any parent (`any`: a secret written in the wrong place is still a secret).
enum class SecretParents { listed, any };

// What a masked copy keeps of the comments of the original: all of them, or none (for texts that
// must not carry anything the author wrote beside the items, such as a credential in a comment).
enum class SecretComments { kept, dropped };

// Where the walk stands when it asks whether something is a secret: a tag, its parent (null for the
// tag the walk starts at) and, when the question is about one attribute, that attribute (null when
// it is about the tag's values).
struct SecretPlace {
    const SDL::SDLTag *parent;
    const SDL::SDLTag &tag;
    const SDL::SDLAttribute *attribute;
};

// Whether the values of a tag, or one attribute of it, are a secret.
using SecretTest = std::function<bool(const SecretPlace &)>;
// The text that takes the place of a secret, given the secret's text.
using SecretReplacement = std::function<std::string(const std::string &secret)>;

// The test that a list of items describes.
SecretTest secret_test(std::vector<SecretItem> items, SecretParents parents = SecretParents::listed);

// "***", whatever the secret: the replacement for logs, dumps and messages.
std::string masked_for_log(const std::string &secret);

// The text of a value as a secret: the text of a string, the SDL form of any other value.
std::string secret_text(const SDL::SDLValue &value);

// A deep copy of `tag` and its subtree in which every value that `is_secret` marks (each value of a
// marked tag, the value of a marked attribute) is replaced by a string value holding
// `replacement(secret_text(value))`, at the old value's origin. Names, the order of values,
// attributes and children and everything that is not a secret stay as they are; comments (the
// lines before each tag and before its closing brace) are kept or dropped as `comments` says. The
// original is not changed.
SDL::SDLTag mask_secrets(const SDL::SDLTag &tag, const SecretTest &is_secret, const SecretReplacement &replacement,
                         SecretComments comments = SecretComments::kept);

} // namespace Vantrel::Grammars
