// Input sources: one interface to read bytes and lines from a C library file, a descriptor, a
// socket, a text in memory, or another source, through a table of six operations.
#pragma once

#include <cstdint>
#include <cstdio>

namespace Vantrel::Base {

struct err_obj;
struct input_source;

struct source_ops {
    int (*rewind)(input_source *source);                                          // 0
    std::int64_t (*read)(input_source *source, void *buffer, std::int64_t capacity); // count or -1
    // The next line: 0 and the line (valid until the next operation) with its length, or an
    // error number: 1004 at the end of the input, 1001 out of memory, 100418 line too long.
    int (*read_line)(input_source *source, char **line, std::int64_t *length, err_obj *err);
    int (*release)(input_source *source); // frees the source, not what it reads from
    int (*at_end)(input_source *source);  // 1 when nothing is left
    int (*close)(input_source *source);   // closes what it reads from and frees the source
};

// Every kind's record starts with this.
struct input_source {
    const source_ops *ops;
};

// The operations through the table; an absent operation gives -1 (or 1053 for read_line).
int source_rewind(input_source *source);
std::int64_t source_read(input_source *source, void *buffer, std::int64_t capacity);
int source_read_line(input_source *source, char **line, std::int64_t *length, err_obj *err);
int source_release(input_source *source);
int source_at_end(input_source *source);
int source_close(input_source *source);

// A C library file with a 32,768-byte line buffer (lines longer than 32,767 characters come back
// in pieces); null when memory runs out.
input_source *source_from_file(std::FILE *file);
// A descriptor: raw reads only; 0 bytes read (the end) gives -1.
input_source *source_from_fd(int fd);
// A connected socket: raw reads only; 0 when the peer closed, -1 on error.
input_source *source_from_socket(int fd);
// A text in memory (run-time heap). Lines are cut in place; close frees the text, release
// does not. A read copies at most capacity - 1 bytes and terminates them (a capacity of 1 gives
// one byte without a terminator).
input_source *source_from_text(char *text);
// Passes every byte read (or line read) to the observer after the inner source produced it.
using source_observer = void (*)(const char *data, std::int64_t length, void *user);
input_source *source_observe(input_source *inner, source_observer observer, void *user);
// Keeps the first 30 bytes read so that a rewind can serve them again without rewinding the
// inner source (format sniffing).
input_source *source_lookahead(input_source *inner);

} // namespace Vantrel::Base
