// Phonetic codes of texts: Double Metaphone (primary and alternate codes, the whole text encoded,
// no four-character cut) and Soundex.
#pragma once

#include <string>
#include <utility>

namespace Vantrel::ExpressionSemantics {

// The (primary, alternate) Double Metaphone codes of a UTF-8 text, worked on its bytes: a..z and
// the two-byte forms of the lower-case Latin-1 letters are upper-cased; Ç and Ñ are recognised in
// their two-byte forms; every other byte that is no letter is skipped.
std::pair<std::string, std::string> double_metaphone(std::string text);

// The four-character Soundex code of a text (never null), in a 5-byte buffer from the C library's
// malloc that the caller frees: the first letter, then the digits of the following letters
// ("01230120022455012623010202" by letter) without repeats of the previous byte's key, padded
// with '0'; the empty code when the text has no letter. Letters and upper-casing follow the
// process's current C locale.
char *soundex_code(const char *text);

} // namespace Vantrel::ExpressionSemantics
