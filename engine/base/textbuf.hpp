// A growable text buffer that writers append to.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantrel::Base {

struct textbuf {
    char *text;            // run-time heap; terminated only by textbuf_text / textbuf_take
    std::int32_t length;   // bytes in use
    std::int32_t capacity; // bytes usable before the buffer must grow (one byte stays for the NUL)
};

// A buffer with a 1024-byte block (capacity 1023), or null when memory runs out.
textbuf *textbuf_new();
// Appends `length` bytes with strncpy semantics: a zero byte in `data` ends the copy and the rest
// is zero-filled, but `length` bytes are counted. When the buffer cannot grow, only what still
// fits is appended. Returns the bytes appended.
std::size_t textbuf_append(textbuf *buffer, const char *data, std::size_t length);
// Appends a zero-terminated text; returns the number of its bytes that did not fit.
std::size_t textbuf_append_string(textbuf *buffer, const char *text);
// The output-callback form used by writers: textbuf_append with the buffer last.
std::size_t textbuf_sink(const char *data, std::size_t length, void *buffer);
// Makes room for n more bytes: 0, or -1 when n is above 2147483646 or memory runs out.
int textbuf_reserve(textbuf *buffer, std::size_t n);
// The text, terminated at the length; the buffer stays.
const char *textbuf_text(textbuf *buffer);
// The terminated text (free with std::free); the buffer record is freed.
char *textbuf_take(textbuf *buffer);
void textbuf_free(textbuf *buffer);

// printf-style append; returns the bytes appended.
std::size_t textbuf_printf(textbuf *buffer, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

} // namespace Vantrel::Base
