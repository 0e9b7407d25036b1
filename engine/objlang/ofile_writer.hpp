// The object-language writer: turns an object context, or one object, into object-language text
// handed in pieces to an output callback. It writes every object, attribute and element, visible
// or not, and regenerates the `#if` / `#else` / `#endif` lines from their condition chains, so
// that what it writes reads back into the same objects with the same conditions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantrel::Base {

struct obj;
struct obj_context;
struct obj_condition;

// Receives the text in pieces whose sizes carry no meaning; its result is not looked at.
// textbuf_sink (engine/base/textbuf.hpp) has this form.
using ofile_output_fn = std::size_t (*)(const char *data, std::size_t length, void *user);

enum ofile_write_flags : int {
    OWF_NO_FINAL_LINE_FEED = 8, // no line feed after the `;` that ends a single object
    OWF_RAW_HIGH_BYTES = 16,    // bytes of 128 and above stand in strings as they are
};

// The whole context: header, charset line (when the charset is not 0), every object in table
// order with the conditional lines between them. Returns 0, or 1053 for nesting deeper than
// obj_max_depth (the text is then incomplete).
int ofile_write(const obj_context *context, ofile_output_fn output, void *user);
// One object definition. Returns 0, or 1053 as above.
int ofile_write_object(const obj *object, ofile_output_fn output, void *user, int flags);
// The conditional lines that lead from one condition chain to another (chains are given by their
// innermost condition and compared by identity).
void ofile_write_transition(const obj_condition *from, const obj_condition *to, ofile_output_fn output, void *user,
                            int flags);

} // namespace Vantrel::Base
