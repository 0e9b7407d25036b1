#include "engine/base/textbuf.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vantrel::Base {

namespace {

constexpr std::size_t max_length = 2147483646;
constexpr std::size_t block = 1024;

std::size_t room_left(const textbuf *b) {
    return b->capacity > b->length ? static_cast<std::size_t>(b->capacity - b->length) : 0;
}

// Grows the buffer so that n more bytes fit; false when it cannot (size limit or memory).
bool grow_for(textbuf *b, std::size_t n) {
    if (n < room_left(b)) return true;
    const std::size_t extra = (n / block) * block + block;
    const std::size_t new_capacity = static_cast<std::size_t>(b->capacity) + extra;
    if (new_capacity > max_length) return false; // the length must stay a positive 32-bit value
    char *grown = static_cast<char *>(std::realloc(b->text, new_capacity + 1));
    if (grown == nullptr) return false;
    b->text = grown;
    b->capacity = static_cast<std::int32_t>(new_capacity);
    return true;
}

} // namespace

textbuf *textbuf_new() {
    auto *b = static_cast<textbuf *>(std::malloc(sizeof(textbuf)));
    if (b == nullptr) return nullptr;
    b->text = static_cast<char *>(std::malloc(block));
    if (b->text == nullptr) {
        std::free(b);
        return nullptr;
    }
    b->length = 0;
    b->capacity = static_cast<std::int32_t>(block - 1);
    return b;
}

std::size_t textbuf_append(textbuf *b, const char *data, std::size_t n) {
    if (b == nullptr || b->text == nullptr) return 0;
    if (n > max_length || !grow_for(b, n)) {
        // Take what still fits, keeping one byte for the terminator.
        const std::size_t left = room_left(b);
        n = left > 0 ? std::min(n, left - 1) : 0;
    }
    if (n == 0) return 0;
    char *dest = b->text + b->length;
    std::size_t copied = 0;
    if (data != nullptr) {
        const void *zero = std::memchr(data, 0, n);
        copied = zero != nullptr ? static_cast<std::size_t>(static_cast<const char *>(zero) - data) : n;
        std::memcpy(dest, data, copied);
    }
    std::memset(dest + copied, 0, n - copied);
    b->length += static_cast<std::int32_t>(n);
    return n;
}

std::size_t textbuf_append_string(textbuf *b, const char *text) {
    if (b == nullptr || text == nullptr) return 0;
    const std::size_t n = std::strlen(text);
    return n - textbuf_append(b, text, n);
}

std::size_t textbuf_sink(const char *data, std::size_t length, void *buffer) {
    return textbuf_append(static_cast<textbuf *>(buffer), data, length);
}

int textbuf_reserve(textbuf *b, std::size_t n) {
    if (b == nullptr || n > max_length) return -1;
    return grow_for(b, n) ? 0 : -1;
}

const char *textbuf_text(textbuf *b) {
    if (b == nullptr || b->text == nullptr) return nullptr;
    b->text[b->length] = '\0';
    return b->text;
}

char *textbuf_take(textbuf *b) {
    if (b == nullptr) return nullptr;
    char *text = b->text;
    if (text != nullptr) text[b->length] = '\0';
    std::free(b);
    return text;
}

void textbuf_free(textbuf *b) {
    if (b == nullptr) return;
    std::free(b->text);
    std::free(b);
}

std::size_t textbuf_printf(textbuf *b, const char *format, ...) {
    if (b == nullptr || format == nullptr) return 0;
    char small[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return 0;
    if (static_cast<std::size_t>(n) < sizeof small) return textbuf_append(b, small, static_cast<std::size_t>(n));
    char *large = static_cast<char *>(std::malloc(static_cast<std::size_t>(n) + 1));
    if (large == nullptr) return 0;
    va_start(args, format);
    std::vsnprintf(large, static_cast<std::size_t>(n) + 1, format, args);
    va_end(args);
    // Formatted texts may legitimately hold no zero bytes; append all n of them.
    const std::size_t appended = textbuf_append(b, large, static_cast<std::size_t>(n));
    std::free(large);
    return appended;
}

} // namespace Vantrel::Base
