#include "engine/base/column_vector.hpp"

#include "engine/base/arena.hpp"
#include "engine/base/marshal.hpp"
#include "engine/base/value_conversion.hpp"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace Vantrel::Base {

namespace {

constexpr std::size_t string_block = 1024;
constexpr std::int32_t reuse_window = 10;

bool in_range(const col_vector *c, std::int32_t index) { return c != nullptr && index >= 0 && index < c->count; }

void *plain_element(col_vector *c, std::int32_t index) {
    if (!in_range(c, index) || c->data == nullptr) return nullptr;
    return static_cast<char *>(c->data) + static_cast<std::size_t>(index) * static_cast<std::size_t>(c->stride);
}
void plain_release(col_vector *c) {
    std::free(c->data);
    c->data = nullptr;
}

// Reads from the holder's storage, which stays when the column's direct pointer is dropped.
void *presence_element(col_vector *c, std::int32_t index) {
    auto *h = static_cast<col_presence_holder *>(c->holder);
    if (h == nullptr || h->data == nullptr || !in_range(c, index) || !bitset_test(h->bits, index)) return nullptr;
    return static_cast<char *>(h->data) + static_cast<std::size_t>(index) * static_cast<std::size_t>(c->stride);
}
void presence_release(col_vector *c) {
    auto *h = static_cast<col_presence_holder *>(c->holder);
    if (h != nullptr) {
        std::free(h->data);
        bitset_free(h->bits);
        std::free(h);
    }
    c->holder = nullptr;
    c->data = nullptr;
}

void *string_element(col_vector *c, std::int32_t index) {
    auto *h = static_cast<col_string_holder *>(c->holder);
    if (h == nullptr || !in_range(c, index)) return nullptr;
    return h->items[index];
}
void string_release(col_vector *c) {
    auto *h = static_cast<col_string_holder *>(c->holder);
    if (h != nullptr) {
        arena_free(h->texts);
        std::free(h->items);
        std::free(h);
    }
    c->holder = nullptr;
}

void *empty_element(col_vector *, std::int32_t) { return nullptr; }
void empty_release(col_vector *) {}

const col_ops plain_ops{plain_element, plain_release};
const col_ops presence_ops{presence_element, presence_release};
const col_ops string_ops{string_element, string_release};
const col_ops empty_ops{empty_element, empty_release};

col_vector *make(std::int32_t count, int value_type, int element_size, bool with_data) {
    if (count < 0 || value_type < 0 || value_type > 16 || element_size < 0 || element_size > 0x7fff) return nullptr;
    if (element_size == 0) element_size = value_type_size(value_type);
    auto *c = static_cast<col_vector *>(std::calloc(1, sizeof(col_vector)));
    if (c == nullptr) return nullptr;
    c->count = count;
    c->stride = element_size;
    c->element_size = static_cast<std::int16_t>(element_size);
    c->value_type = static_cast<std::uint8_t>(value_type);
    c->ops = &plain_ops;
    const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(element_size);
    if (with_data && bytes > 0) {
        c->data = std::calloc(1, bytes);
        if (c->data == nullptr) {
            std::free(c);
            return nullptr;
        }
    }
    return c;
}

} // namespace

col_vector *col_new(std::int32_t count, int value_type, int element_size) {
    return make(count, value_type, element_size, true);
}

col_vector *col_new_with_presence(std::int32_t count, int value_type, int element_size) {
    col_vector *c = make(count, value_type, element_size, true);
    if (c == nullptr) return nullptr;
    auto *h = static_cast<col_presence_holder *>(std::calloc(1, sizeof(col_presence_holder)));
    bitset *bits = bitset_new(count);
    if (h == nullptr || bits == nullptr) {
        std::free(h);
        bitset_free(bits);
        col_free(c);
        return nullptr;
    }
    h->bits = bits;
    h->data = c->data;
    c->holder = h;
    c->ops = &presence_ops;
    c->column_flags = COL_PRESENCE;
    return c;
}

col_vector *col_new_strings(std::int32_t count) {
    col_vector *c = make(count, VT_TEXT, 0, false);
    if (c == nullptr) return nullptr;
    c->stride = 0;
    c->element_size = 0;
    auto *h = static_cast<col_string_holder *>(std::calloc(1, sizeof(col_string_holder)));
    if (h != nullptr) {
        h->texts = arena_new(string_block);
        h->items = static_cast<char **>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(char *)));
        h->reuse = 1;
    }
    if (h == nullptr || h->texts == nullptr || h->items == nullptr) {
        if (h != nullptr) {
            arena_free(h->texts);
            std::free(h->items);
            std::free(h);
        }
        std::free(c);
        return nullptr;
    }
    c->holder = h;
    c->ops = &string_ops;
    return c;
}

col_vector *col_new_empty(std::int32_t count, int value_type) {
    col_vector *c = make(count, value_type, 0, false);
    if (c != nullptr) c->ops = &empty_ops;
    return c;
}

const char *col_set_string(col_vector *c, std::int32_t index, const char *text) {
    if (c == nullptr || c->ops != &string_ops || !in_range(c, index)) return nullptr;
    auto *h = static_cast<col_string_holder *>(c->holder);
    char *stored = nullptr;
    if (text != nullptr) {
        if (h->reuse) {
            const std::int32_t from = h->length > reuse_window ? h->length - reuse_window : 0;
            for (std::int32_t i = from; i < h->length && stored == nullptr; ++i)
                if (h->items[i] != nullptr && std::strcmp(h->items[i], text) == 0) stored = h->items[i];
        }
        if (stored == nullptr) {
            stored = arena_strdup(h->texts, text);
            if (stored == nullptr) return nullptr;
        }
    }
    h->items[index] = stored;
    h->length = index + 1;
    return stored;
}

const char *col_get_string(const col_vector *c, std::int32_t index) {
    if (c == nullptr || c->ops != &string_ops) return nullptr;
    return static_cast<const char *>(string_element(const_cast<col_vector *>(c), index));
}

void *col_element(col_vector *c, std::int32_t index) {
    if (c == nullptr || c->ops == nullptr) return nullptr;
    return c->ops->element(c, index);
}

void col_free(col_vector *c) {
    if (c == nullptr) return;
    if (c->ops != nullptr) c->ops->release(c);
    std::free(c);
}

bitset *col_presence_bits(const col_vector *c) {
    if (c == nullptr || c->ops != &presence_ops || c->holder == nullptr) return nullptr;
    return static_cast<col_presence_holder *>(c->holder)->bits;
}

int col_set_presence_bits(col_vector *c, bitset *bits) {
    if (c == nullptr || c->ops != &presence_ops || c->holder == nullptr || bits == nullptr || bits->nbits != c->count)
        return -1;
    auto *h = static_cast<col_presence_holder *>(c->holder);
    if (h->bits != bits) bitset_free(h->bits);
    h->bits = bits;
    return 0;
}

int col_set_present(col_vector *c, std::int32_t index, bool present) {
    bitset *bits = col_presence_bits(c);
    if (bits == nullptr || !in_range(c, index)) return -1;
    if (present)
        bitset_set(bits, index);
    else
        bitset_clear(bits, index);
    return 0;
}

void col_detach_data(col_vector *c) {
    if (c == nullptr || c->ops != &presence_ops || c->holder == nullptr) return;
    if (c->data == static_cast<col_presence_holder *>(c->holder)->data) c->data = nullptr;
}

bool col_is_empty_kind(const col_vector *c) { return c != nullptr && c->ops == &empty_ops; }

std::int32_t strarray_count(char *const *array) {
    if (array == nullptr) return 0;
    std::int32_t n = 0;
    while (array[n] != nullptr) ++n;
    return n;
}

void strarray_free(char **array) {
    if (array == nullptr) return;
    for (char **p = array; *p != nullptr; ++p) std::free(*p);
    std::free(array);
}

strtable *strtable_new(std::int32_t rows, std::int32_t columns) {
    if (rows < 0 || columns < 0) return nullptr;
    auto *t = static_cast<strtable *>(std::calloc(1, sizeof(strtable)));
    if (t == nullptr) return nullptr;
    t->cells = static_cast<char ***>(std::calloc(static_cast<std::size_t>(rows) + 1, sizeof(char **)));
    if (t->cells == nullptr) {
        std::free(t);
        return nullptr;
    }
    t->columns = columns;
    for (std::int32_t r = 0; r < rows; ++r) {
        t->cells[r] = static_cast<char **>(std::calloc(static_cast<std::size_t>(columns) + 1, sizeof(char *)));
        if (t->cells[r] == nullptr) {
            strtable_free(t);
            return nullptr;
        }
        t->rows = r + 1;
    }
    return t;
}

void strtable_free(strtable *t) {
    if (t == nullptr) return;
    if (t->cells != nullptr) {
        for (std::int32_t r = 0; r < t->rows; ++r) {
            if (t->cells[r] == nullptr) continue;
            for (std::int32_t col = 0; col < t->columns; ++col) std::free(t->cells[r][col]);
            std::free(t->cells[r]);
        }
        std::free(t->cells);
    }
    std::free(t);
}

ptrlist *ptrlist_new() {
    auto *l = static_cast<ptrlist *>(std::calloc(1, sizeof(ptrlist)));
    if (l == nullptr) return nullptr;
    l->items = static_cast<void **>(std::calloc(10, sizeof(void *)));
    if (l->items == nullptr) {
        std::free(l);
        return nullptr;
    }
    l->capacity = 10;
    return l;
}

bool ptrlist_push(ptrlist *l, void *item) {
    if (l == nullptr) return false;
    if (l->count + 1 >= l->capacity) {
        if (l->capacity > std::numeric_limits<std::int32_t>::max() - 10) return false;
        auto *grown = static_cast<void **>(std::realloc(l->items, static_cast<std::size_t>(l->capacity + 10) * sizeof(void *)));
        if (grown == nullptr) return false;
        l->items = grown;
        l->capacity += 10;
    }
    l->items[l->count++] = item;
    l->items[l->count] = nullptr;
    return true;
}

void ptrlist_remove(ptrlist *l, std::int32_t index) {
    if (l == nullptr || index < 0 || index >= l->count) return;
    std::memmove(&l->items[index], &l->items[index + 1], static_cast<std::size_t>(l->count - index) * sizeof(void *));
    --l->count;
}

void ptrlist_free(ptrlist *l) {
    if (l == nullptr) return;
    std::free(l->items);
    std::free(l);
}

} // namespace Vantrel::Base
