#include "engine/base/line_reader.hpp"

#include "engine/base/err_obj.hpp"

#include <cstdlib>
#include <cstring>

namespace Vantrel::Base {

namespace {

constexpr std::int64_t no_position = -1;
constexpr char ctrl_z = 26;

struct LineReader {
    input_source base;
    input_source *inner;
    char *buffer;          // capacity + 2 bytes, so a terminator always fits behind the data
    std::int64_t capacity;
    std::int64_t filled;   // bytes in the buffer
    std::int64_t cursor;   // next unread byte
    std::int64_t eol;      // end of the next line, or no_position
    std::int64_t cut;      // where the last line was cut, or no_position
    char saved;            // the byte that was there
    bool exhausted;        // the inner source has nothing more
    int terminator;        // 0: the default rules
    bool crlf_mode;
};

LineReader *reader_of(input_source *s) { return reinterpret_cast<LineReader *>(s); }

void restore_cut(LineReader *r) {
    if (r->cut != no_position && r->buffer != nullptr) r->buffer[r->cut] = r->saved;
    r->cut = no_position;
}

// Reads into the free space until it is full or the source gives less than one byte.
void fill(LineReader *r) {
    while (r->filled < r->capacity && !r->exhausted) {
        const std::int64_t n = source_read(r->inner, r->buffer + r->filled, r->capacity - r->filled);
        if (n < 1) {
            r->exhausted = true;
            break;
        }
        r->filled += n;
    }
}

// The end of the line that starts at `from`, or no_position. Zero bytes become blanks.
std::int64_t find_eol(LineReader *r, std::int64_t from) {
    char *b = r->buffer;
    for (std::int64_t i = from; i < r->filled; ++i) {
        if (b[i] == '\0') b[i] = ' ';
        if (r->terminator != 0) {
            if (static_cast<unsigned char>(b[i]) == static_cast<unsigned char>(r->terminator)) return i;
        } else if (r->crlf_mode) {
            if (b[i] == '\n' && i > from && b[i - 1] == '\r') return i - 1;
        } else if (b[i] == '\n' || b[i] == '\r') {
            return i;
        }
    }
    return no_position;
}

int fail(LineReader *r, err_obj *err, int number, int severity, int line) {
    if (err != nullptr) errobj_set(err, "line_reader", line, severity, number);
    return number;
}

// Moves the unread bytes to the front and reads more; grows the buffer fourfold when it holds
// nothing but part of one line. 0, 100418 or 1001.
int refill(LineReader *r, err_obj *err) {
    if (r->cursor > 0) {
        std::memmove(r->buffer, r->buffer + r->cursor, static_cast<std::size_t>(r->filled - r->cursor));
        r->filled -= r->cursor;
        r->cursor = 0;
    }
    r->eol = no_position;
    if (r->filled >= r->capacity && !r->exhausted) {
        if (r->filled > line_reader_max_line) return fail(r, err, ERR_LINE_TOO_LONG, ERR_SEVERITY_ERROR, __LINE__);
        const std::int64_t grown_capacity = r->capacity * 4;
        char *grown = static_cast<char *>(std::realloc(r->buffer, static_cast<std::size_t>(grown_capacity) + 2));
        if (grown == nullptr) {
            // Without a buffer the reader can only be closed.
            std::free(r->buffer);
            r->buffer = nullptr;
            r->filled = r->cursor = 0;
            return fail(r, err, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL, __LINE__);
        }
        r->buffer = grown;
        r->capacity = grown_capacity;
    }
    fill(r);
    return 0;
}

int reader_read_line(input_source *s, char **line, std::int64_t *length, err_obj *err) {
    LineReader *r = reader_of(s);
    restore_cut(r);
    if (r->buffer == nullptr) return fail(r, err, ERR_OUT_OF_MEMORY, ERR_SEVERITY_CRITICAL, __LINE__);
    for (;;) {
        if (r->eol == no_position) r->eol = find_eol(r, r->cursor);
        if (r->eol == no_position) {
            if (r->exhausted) {
                // The rest of the buffer is the last line, without an end of line.
                const std::int64_t start = r->cursor;
                const std::int64_t n = r->filled - start;
                if (n <= 0 || (n == 1 && r->buffer[start] == ctrl_z)) {
                    r->cursor = r->filled;
                    if (err != nullptr) errobj_set(err, "line_reader", __LINE__, ERR_SEVERITY_ERROR, ERR_END_OF_FILE);
                    return ERR_END_OF_FILE;
                }
                r->cursor = r->filled;
                if (n > line_reader_max_line) return fail(r, err, ERR_LINE_TOO_LONG, ERR_SEVERITY_ERROR, __LINE__);
                r->buffer[r->filled] = '\0';
                if (line != nullptr) *line = r->buffer + start;
                if (length != nullptr) *length = n;
                return 0;
            }
            if (int rc = refill(r, err)) return rc;
            continue;
        }
        // Keep a CR and its LF together: an end of line near the end of a full buffer is looked
        // at again after more has been read.
        if (!r->exhausted && r->filled == r->capacity && r->eol >= r->filled - 3) {
            if (int rc = refill(r, err)) return rc;
            continue;
        }
        break;
    }

    const std::int64_t start = r->cursor;
    std::int64_t end = r->eol; // the last byte of the line as handed out
    char *b = r->buffer;
    if (r->terminator != 0) {
        r->cursor = end + 1;
        r->cut = end;
        r->saved = b[end];
        b[end] = '\0';
        r->eol = no_position;
        if (end - start > line_reader_max_line) return fail(r, err, ERR_LINE_TOO_LONG, ERR_SEVERITY_ERROR, __LINE__);
        if (line != nullptr) *line = b + start;
        if (length != nullptr) *length = end - start;
        return 0;
    }
    if (b[end] == '\r') {
        const bool pair = end + 1 < r->filled && b[end + 1] == '\n';
        b[end] = '\n';
        r->cursor = end + (pair ? 2 : 1);
    } else {
        r->cursor = end + 1;
    }
    r->cut = end + 1;
    r->saved = b[end + 1];
    b[end + 1] = '\0';
    r->eol = no_position;
    if (end - start > line_reader_max_line) return fail(r, err, ERR_LINE_TOO_LONG, ERR_SEVERITY_ERROR, __LINE__);
    if (line != nullptr) *line = b + start;
    if (length != nullptr) *length = end - start + 1;
    return 0;
}

int reader_rewind(input_source *s) {
    LineReader *r = reader_of(s);
    restore_cut(r);
    source_rewind(r->inner);
    r->filled = r->cursor = 0;
    r->eol = no_position;
    r->exhausted = false;
    if (r->buffer != nullptr) fill(r);
    return 0;
}

std::int64_t reader_read(input_source *s, void *buffer, std::int64_t capacity) {
    return source_read(reader_of(s)->inner, buffer, capacity);
}

int reader_release(input_source *s) {
    LineReader *r = reader_of(s);
    std::free(r->buffer);
    std::free(r);
    return 0;
}

int reader_at_end(input_source *s) {
    LineReader *r = reader_of(s);
    restore_cut(r);
    if (r->buffer == nullptr) return 1;
    if (r->cursor >= r->filled && !r->exhausted) {
        // Everything buffered was read: look whether the source has more.
        if (refill(r, nullptr) != 0) return 1;
    }
    if (r->cursor >= r->filled) return 1;
    return r->cursor == r->filled - 1 && r->buffer[r->cursor] == ctrl_z ? 1 : 0;
}

int reader_close(input_source *s) {
    source_close(reader_of(s)->inner);
    return reader_release(s);
}

const source_ops reader_ops{reader_rewind, reader_read, reader_read_line, reader_release, reader_at_end, reader_close};

} // namespace

input_source *line_reader_new(input_source *inner, std::int64_t buffer_size) {
    return line_reader_new_ex(inner, buffer_size, 0, false);
}

input_source *line_reader_new_ex(input_source *inner, std::int64_t buffer_size, int terminator, bool crlf_mode) {
    if (inner == nullptr) return nullptr;
    if (buffer_size < 512) buffer_size = 512;
    if (buffer_size > (std::int64_t{1} << 30)) buffer_size = std::int64_t{1} << 30;
    buffer_size = (buffer_size + 511) / 512 * 512;
    auto *r = static_cast<LineReader *>(std::calloc(1, sizeof(LineReader)));
    if (r == nullptr) return nullptr;
    r->buffer = static_cast<char *>(std::malloc(static_cast<std::size_t>(buffer_size) + 2));
    if (r->buffer == nullptr) {
        std::free(r);
        return nullptr;
    }
    r->base.ops = &reader_ops;
    r->inner = inner;
    r->capacity = buffer_size;
    r->eol = no_position;
    r->cut = no_position;
    r->terminator = terminator & 0xFF;
    r->crlf_mode = crlf_mode;
    fill(r);
    return &r->base;
}

std::int64_t line_reader_capacity(const input_source *s) {
    return s != nullptr && s->ops == &reader_ops ? reinterpret_cast<const LineReader *>(s)->capacity : 0;
}

} // namespace Vantrel::Base
