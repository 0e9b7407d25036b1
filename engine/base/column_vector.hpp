// Typed column vectors (plain, with presence bits, or of strings) and three small containers:
// null-terminated string arrays, string tables and null-terminated pointer lists.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantrel::Base {

struct arena;
struct bitset;
struct col_vector;

struct col_ops {
    void *(*element)(col_vector *column, std::int32_t index); // null for a missing value
    void (*release)(col_vector *column);
};

enum col_flags : std::uint8_t { COL_PLAIN = 0, COL_PRESENCE = 2 };

struct col_vector {
    std::int32_t count;
    const col_ops *ops;
    void *data; // count * stride bytes; null for string columns
    void *holder; // the kind's extra block
    std::int32_t stride;
    std::int16_t element_size;
    std::uint8_t value_type;
    std::uint8_t column_flags;
};

struct col_presence_holder {
    bitset *bits;
    void *data;
};

struct col_string_holder {
    arena *texts;
    char **items;
    std::int32_t length; // last set index + 1
    std::int32_t reuse;  // 1: a value equal to one of the last ten stored shares its copy
};

// A plain column of `count` elements of the value type (element_size 0: the type's size). Null
// for a negative count, a code above 16 or no memory.
col_vector *col_new(std::int32_t count, int value_type, int element_size);
// The same with a bit set of `count` bits, all clear (every element missing).
col_vector *col_new_with_presence(std::int32_t count, int value_type, int element_size);
// A column of texts kept in an arena of 1,024-byte blocks.
col_vector *col_new_strings(std::int32_t count);
// A column whose every element is missing and that owns nothing.
col_vector *col_new_empty(std::int32_t count, int value_type);
// Stores a copy of the text (null: a missing element) at index and returns the stored pointer;
// null for an index outside the column or no memory.
const char *col_set_string(col_vector *column, std::int32_t index, const char *text);
const char *col_get_string(const col_vector *column, std::int32_t index);
// The element's address, or null for a missing element or an index outside the column.
void *col_element(col_vector *column, std::int32_t index);
void col_free(col_vector *column);
bitset *col_presence_bits(const col_vector *column);
// Replaces the bit set when its size matches the column (the old one is freed): 0, else -1.
int col_set_presence_bits(col_vector *column, bitset *bits);
// Marks the value present or missing in a column with presence bits: 0, else -1.
int col_set_present(col_vector *column, std::int32_t index, bool present);
void col_detach_data(col_vector *column);
bool col_is_empty_kind(const col_vector *column);

// Null-terminated arrays of owned texts.
std::int32_t strarray_count(char *const *array);
void strarray_free(char **array);

struct strtable {
    std::int32_t rows;
    std::int32_t columns;
    char ***cells; // rows row pointers, each an array of `columns` texts
};
strtable *strtable_new(std::int32_t rows, std::int32_t columns);
void strtable_free(strtable *table);

// A list of pointers it does not own, kept null-terminated.
struct ptrlist {
    std::int32_t capacity;
    std::int32_t count;
    void **items;
};
ptrlist *ptrlist_new();
// False when the list cannot grow (the item is not added).
bool ptrlist_push(ptrlist *list, void *item);
void ptrlist_remove(ptrlist *list, std::int32_t index);
void ptrlist_free(ptrlist *list);

} // namespace Vantrel::Base
