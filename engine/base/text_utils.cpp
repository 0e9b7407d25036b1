#include "engine/base/text_utils.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Vantrel::Base {

namespace {
inline unsigned char lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
} // namespace

int text_compare_nocase_n(const char *a, const char *b, std::size_t n) {
    if (a == nullptr) return b == nullptr ? 0 : -1;
    if (b == nullptr) return 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = lower(static_cast<unsigned char>(a[i]));
        const unsigned char cb = lower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

void text_make_single_line(char *text) {
    if (text == nullptr) return;
    for (unsigned char *p = reinterpret_cast<unsigned char *>(text); *p != 0; ++p) {
        if (*p == '\r' || *p == '\n' || *p == '\t')
            *p = ' ';
        else if (*p < 32 || *p == 127)
            *p = '?';
    }
}

char *text_single_line_copy(const char *text) {
    char *copy = copy_string(text);
    text_make_single_line(copy);
    return copy;
}

void text_trim_right(char *text) {
    if (text == nullptr) return;
    std::size_t n = std::strlen(text);
    while (n > 0) {
        const unsigned char c = static_cast<unsigned char>(text[n - 1]);
        if (c == 160 || c == 133 || !is_space_byte(c)) break;
        --n;
    }
    text[n] = '\0';
}

void *realloc_or_free(void *block, std::size_t size) {
    void *resized = std::realloc(block, size == 0 ? 1 : size);
    if (resized == nullptr) std::free(block);
    return resized;
}

const char *char_string(int code) {
    static std::atomic<char *> table[256];
    if (code < 0 || code > 255) return nullptr;
    char *existing = table[code].load(std::memory_order_acquire);
    if (existing != nullptr) return existing;
    char *made = static_cast<char *>(std::malloc(2));
    if (made == nullptr) return nullptr;
    made[0] = static_cast<char>(code);
    made[1] = '\0';
    // Two threads may make the same entry at once: the first text stored wins.
    if (!table[code].compare_exchange_strong(existing, made, std::memory_order_acq_rel)) {
        std::free(made);
        return existing;
    }
    return made;
}

char *copy_string(const char *text) {
    if (text == nullptr) return nullptr;
    return copy_string_n(text, std::strlen(text));
}

char *copy_string_n(const char *text, std::size_t n) {
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (copy == nullptr) return nullptr;
    if (n > 0) std::memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

} // namespace Vantrel::Base
