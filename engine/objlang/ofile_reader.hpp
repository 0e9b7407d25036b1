// The object-language reader: parses object-language text from a line source into an object
// context. It checks the header, takes the charset number, reads object definitions with their
// attribute lists, values, arrays and nested lists, keeps `#if` lines as condition chains on what
// they govern, reports every syntax error once with its line through the message sink, and
// recovers so that the objects after a faulty one are still read.
#pragma once

#include "engine/objlang/ofile_lexer.hpp"

#include <cstdint>

namespace Vantrel::Base {

struct obj_context;

// Deepest brace nesting the reader accepts (an object's own braces count as one level) and most
// `#if` lines open at once; deeper input is a syntax error, so that neither the reader nor the
// code that later walks what it built can be driven into unbounded recursion.
constexpr std::int32_t ofile_max_depth = 200;
constexpr std::int32_t ofile_max_open_conditions = 200;

// Reads objects into the context: 0, 1001, 1002 (no header where one is required: "Object
// language file header not found"), 1003 (some object was faulty and dropped; the others are
// kept) or 1053 (no context or source). With max_items > 0, stops after that many items, so that
// a byte source is left exactly behind the last object read.
int ofile_read(ofile_line_source *source, const ofile_message_sink *messages, obj_context *context,
               int header_required, int max_items);

// Reads a whole object-language text (header required) into a new context; on any nonzero
// result the context is freed and *out_context stays null. 1053 when out_context is null.
int obj_read_text_new(const char *text, const ofile_message_sink *messages, obj_context **out_context);
// Reads a text into an existing context (no header required, no limit). 1053 for a null context.
int obj_read_text(obj_context *context, const ofile_message_sink *messages, const char *text);
// Reads into an existing context from a line source that calls read_handler (stores at most
// capacity - 1 characters and a NUL; > 0 while there is input), without a header, stopping
// after max_objects items when it is positive. 1053 for a null context.
int obj_read_stream(obj_context *context, const ofile_message_sink *messages,
                    int (*read_handler)(void *user, char *buffer, int capacity), void *user, int max_objects);

} // namespace Vantrel::Base
