// Byte streams: the procedural library's one interface to a connection, a handle and six
// operations. Two kinds are built here, over a pair of descriptors (pipes and files) and over a
// socket; any other kind is assembled from caller-supplied functions.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Vantrel::Base {

struct err_obj;

struct bytestream {
    void *handle; // the kind's state
    // Writes all `length` bytes: returns `length` (as int), or -1 with the error object set.
    int (*write)(void *handle, const void *data, std::uint64_t length, err_obj *err);
    // One transfer of at most `capacity` bytes: the count, 0 at the end, or -1.
    int (*read)(void *handle, void *buffer, int capacity, err_obj *err);
    // 1 data can be read (or the end reached), 0 time-out, 2 error or cannot tell.
    int (*wait)(void *handle, int timeout_us);
    int (*shutdown)(void *handle, int how, err_obj *err); // 0 or -1
    int (*close)(void *handle);                           // closes the underlying handles
    void (*free)(void *handle);                           // frees the kind's state
};

using bytestream_write_fn = int (*)(void *, const void *, std::uint64_t, err_obj *);
using bytestream_read_fn = int (*)(void *, void *, int, err_obj *);
using bytestream_wait_fn = int (*)(void *, int);
using bytestream_shutdown_fn = int (*)(void *, int, err_obj *);
using bytestream_close_fn = int (*)(void *);
using bytestream_free_fn = void (*)(void *);

// A stream over caller functions; null with 1001 when memory runs out.
bytestream *bytestream_new(void *handle, bytestream_write_fn write, bytestream_read_fn read, bytestream_wait_fn wait,
                           bytestream_shutdown_fn shutdown, bytestream_close_fn close, bytestream_free_fn free,
                           err_obj *err);
// A stream reading from one descriptor and writing to another (they may be the same one).
// Reads and writes block; one reader and one writer may work at the same time.
bytestream *bytestream_new_handles(int read_fd, int write_fd, err_obj *err);
// A stream over a connected socket.
bytestream *bytestream_new_socket(int socket_fd, err_obj *err);
// Calls the stream's free on its handle, then frees the table; does not close.
void bytestream_free(bytestream *stream);

// The operations through the table, tolerating a null stream or operation (-1, or 2 for wait).
int bytestream_write(bytestream *stream, const void *data, std::uint64_t length, err_obj *err);
int bytestream_read(bytestream *stream, void *buffer, int capacity, err_obj *err);
int bytestream_wait(bytestream *stream, int timeout_us);
int bytestream_shutdown(bytestream *stream, int how, err_obj *err);
int bytestream_close(bytestream *stream);

// A one-byte line source for the object-language reader: capacity <= 0 gives 0; capacity 1
// stores an empty text and gives 1; otherwise one byte is read and the text ended after it (2),
// or the read's result is returned when it is 0 or less.
int bytestream_line_source(char *buffer, int capacity, void *stream);
// The output callback of writers over a stream: writes the bytes, returns the write's result.
int bytestream_text_sink(const char *data, std::size_t length, void *stream);

// Sets 100052 with the text of a socket error number as its parameter.
int errobj_set_socket_error(err_obj *err, const char *routine, int line, int severity, int error_number);

// Event sinks of a session: registered once, called with the session, an event code, the source
// and name of the event, and a text or a format with its arguments.
using event_error_sink = void (*)(void *session, int code, const char *source, const char *name, const char *text,
                                  err_obj *err);
using event_formatted_sink = void (*)(void *session, int code, const char *source, const char *name,
                                      const char *format, va_list arguments);
struct event_sinks {
    event_error_sink error_sink;
    event_formatted_sink formatted_sink;
};
// Allocates the session's record (kept in *slot, freed with event_sinks_free) when there is
// none and stores both sinks; nothing happens when that allocation fails.
void register_event_sinks(event_sinks **slot, event_error_sink error_sink, event_formatted_sink formatted_sink);
void event_sinks_free(event_sinks **slot);
// Calls the formatted sink; nothing when the sinks or that sink are missing.
void report_event_formatted(void *session, const event_sinks *sinks, int code, const char *source, const char *name,
                            const char *format, ...) __attribute__((format(printf, 6, 7)));
// Calls the error sink; nothing when the sinks or that sink are missing.
void report_event_error(void *session, const event_sinks *sinks, int code, const char *source, const char *name,
                        const char *text, err_obj *err);

} // namespace Vantrel::Base
