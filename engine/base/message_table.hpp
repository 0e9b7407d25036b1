// The message texts of the procedural layer's error numbers and the substitution of their
// "$1".."$9" placeholders.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantrel::Base {

struct obj;

struct message_pair {
    std::int32_t number;
    const char *text;
};

// The text of an error number (1000-1190 and from 100001 up), or null when it has none.
const char *errobj_message_text(std::int32_t number);

// Builds a new text (free with std::free) from a template: `indent` leading blanks, then the
// template with "$1".."$9" replaced by the string elements of the "parameters" array of
// `attributes` (nothing when there is no such element), "$$" giving "$", "$" before any other
// character dropping the "$", and a final "$" kept. Returns 0 or 1001.
int errobj_substitute(const char *template_text, obj *attributes, int indent, char **out_text);

// The tables themselves, for listings and tests.
std::size_t message_table_b_size();
const message_pair *message_table_b_pairs();

} // namespace Vantrel::Base
