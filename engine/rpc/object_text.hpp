// The object-language services that the "obj", "ofile", "errobj" and "error" codecs need: the
// writer of one object or a whole context and the reader into a context. The object-language
// layer of the base library installs them once at start-up; until then those four types cannot
// be encoded or decoded and their codecs fail with 100054 / 100055.
#pragma once

#include <cstddef>

namespace Vantrel::Base {
struct obj;
struct obj_context;
} // namespace Vantrel::Base

namespace Vantrel::Rpc {

// Output callback of the writers: writes the bytes, returns a negative value on failure.
using rpc_text_sink = int (*)(const char *data, std::size_t length, void *user);
// Line source of the reader: fills buffer[capacity] with the next piece of input, terminated;
// returns the number of bytes stored including the terminator, 0 at the end, negative on failure.
using rpc_line_source = int (*)(char *buffer, int capacity, void *user);

struct rpc_object_text_services {
    // One object definition, written with the writer's flags (8: no line feed after the ';',
    // 16: the form used inside whole files). 0 or an error number.
    int (*write_object)(Base::obj *object, rpc_text_sink sink, void *user, int flags);
    // The whole context as a complete object-language text with its header. 0 or a number.
    int (*write_context)(Base::obj_context *context, rpc_text_sink sink, void *user);
    // Reads objects into the context: header required or not, at most max_items items (0 or
    // less: no limit). 0, or the reader's error number.
    int (*read)(rpc_line_source source, void *user, Base::obj_context *context, int header_required,
                int max_items);
};

// Installs the services (null removes them). Call before any session is opened.
void rpc_set_object_text_services(const rpc_object_text_services *services);
const rpc_object_text_services *rpc_object_text();

} // namespace Vantrel::Rpc
