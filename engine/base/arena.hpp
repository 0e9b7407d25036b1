// A block arena: many small pieces allocated together and freed together.
#pragma once

#include <cstddef>

namespace Vantrel::Base {

struct arena_block {
    arena_block *next;        // the next older block
    std::size_t size;         // usable bytes behind the header
    std::size_t used;         // bytes handed out (a multiple of 8)
    std::size_t request_mark; // first block: its size; later: the request that made it, minus 1
    // the block's bytes follow
};

struct arena {
    arena_block *newest;
};

// An arena with one empty block of `block_size` bytes (halved until the allocation succeeds);
// null when not even a small block can be had.
arena *arena_new(std::size_t block_size);
// n bytes at an 8-byte boundary, or null.
void *arena_alloc(arena *holder, std::size_t n);
// A copy of the text inside the arena, or null.
char *arena_strdup(arena *holder, const char *text);
// Frees every block and the holder.
void arena_free(arena *holder);

} // namespace Vantrel::Base
