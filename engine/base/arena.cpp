#include "engine/base/arena.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Vantrel::Base {

namespace {

constexpr std::size_t header_size = (sizeof(arena_block) + 15) & ~std::size_t{15};
constexpr std::size_t growth_limit = 8388608; // above this, blocks only double
constexpr std::size_t max_block = SIZE_MAX / 4 - header_size;

inline char *block_bytes(arena_block *b) { return reinterpret_cast<char *>(b) + header_size; }

arena_block *make_block(std::size_t size) {
    if (size > max_block) return nullptr;
    auto *b = static_cast<arena_block *>(std::malloc(header_size + size));
    if (b == nullptr) return nullptr;
    b->next = nullptr;
    b->size = size;
    b->used = 0;
    b->request_mark = size;
    return b;
}

void *take(arena_block *b, std::size_t n) {
    char *piece = block_bytes(b) + b->used;
    const std::size_t used = (b->used + n + 7) & ~std::size_t{7};
    b->used = used > b->size ? b->size : used;
    return piece;
}

} // namespace

arena *arena_new(std::size_t block_size) {
    auto *holder = static_cast<arena *>(std::malloc(sizeof(arena)));
    if (holder == nullptr) return nullptr;
    arena_block *b = nullptr;
    for (std::size_t size = block_size; b == nullptr; size /= 2) {
        b = make_block(size);
        if (size == 0) break;
    }
    if (b == nullptr) {
        std::free(holder);
        return nullptr;
    }
    holder->newest = b;
    return holder;
}

void *arena_alloc(arena *holder, std::size_t n) {
    if (holder == nullptr || holder->newest == nullptr || n > max_block) return nullptr;
    for (arena_block *b = holder->newest; b != nullptr; b = b->next) {
        if (b->size - b->used >= n) return take(b, n);
        if (b->request_mark < n) break; // older blocks could not serve this size either
    }
    const std::size_t newest = holder->newest->size;
    const std::size_t factor = newest <= growth_limit ? 4 : 2;
    std::size_t size = newest > max_block / factor ? max_block : newest * factor;
    if (size < n) size = n;
    arena_block *b = nullptr;
    while (b == nullptr) {
        b = make_block(size);
        if (b != nullptr) break;
        size /= 2;
        if (size < n) return nullptr;
    }
    b->request_mark = n - (n > 0 ? 1 : 0);
    b->next = holder->newest;
    holder->newest = b;
    return take(b, n);
}

char *arena_strdup(arena *holder, const char *text) {
    if (text == nullptr) return nullptr;
    const std::size_t n = std::strlen(text) + 1;
    char *copy = static_cast<char *>(arena_alloc(holder, n));
    if (copy != nullptr) std::memcpy(copy, text, n);
    return copy;
}

void arena_free(arena *holder) {
    if (holder == nullptr) return;
    for (arena_block *b = holder->newest; b != nullptr;) {
        arena_block *next = b->next;
        std::free(b);
        b = next;
    }
    std::free(holder);
}

} // namespace Vantrel::Base
