// Value-type codes of the procedural layer and the table of conversions between them: copy,
// parse from text, widen and narrow, and format to text; byte-order helpers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Vantrel::Base {

struct err_obj;

// Value-type codes. Codes 0 and 13 to 16 are not value types.
enum value_type : int {
    VT_NONE = 0,
    VT_INT8 = 1,
    VT_INT16 = 2,
    VT_INT32 = 3,
    VT_UINT8 = 4,
    VT_UINT16 = 5,
    VT_UINT32 = 6,
    VT_FLOAT = 7,
    VT_TEXT = 8,    // zero-terminated bytes
    VT_FIXED32 = 9, // int32 counting hundredths
    VT_FIXED64 = 10, // int64 counting hundredths
    VT_DOUBLE = 11,
    VT_INT64 = 12,
};
constexpr int value_type_codes = 17; // columns of the table: codes 0 to 16

// Element size of a code (0 for text, none and codes outside 0 to 16).
int value_type_size(int code);
// "int8", ..., "int64"; "none" for codes that are no value type.
const char *value_type_name(int code);
inline bool is_value_type(int code) { return code >= VT_INT8 && code <= VT_INT64; }

// Rows of the table: one operation each. The column is the source type in rows 0, 2-4, 7, 8,
// 10-14 and the destination type in rows 1, 5, 6 and 9.
enum conversion_row : int {
    CONV_COPY = 0,
    CONV_FROM_TEXT = 1,
    CONV_TO_INT32 = 2,
    CONV_TO_UINT32 = 3,
    CONV_TO_FIXED32 = 4,
    CONV_FROM_INT32 = 5,
    CONV_FROM_UINT32 = 6,
    CONV_TO_FLOAT = 7,
    CONV_TO_DOUBLE = 8,
    CONV_FROM_DOUBLE = 9,
    CONV_TO_INT64 = 10,
    CONV_TO_FIXED64 = 11,
    CONV_TO_TEXT_GROUPED = 12,
    CONV_TO_TEXT = 13,
    CONV_DOUBLE_TO_TEXT_STYLED = 14, // formats a double in the manner of the column's type
};
constexpr int conversion_rows = 15;

// One table entry: reads the value at `src`, writes the result into `dst`, which has room for
// `dst_size` bytes. Returns 0, or an error number set in `err` (which may be null):
//   1000 "Bad type"  the operation does not exist for the type (details "Conversion error ...")
//   1080 "Bad value" the value does not fit the destination type (no silent wrap-around)
//   1053 "Bad argument" the destination is too small, or a null pointer
// Text results need at most value_text_capacity bytes.
using value_op = int (*)(const void *src, void *dst, std::size_t dst_size, err_obj *err);
constexpr std::size_t value_text_capacity = 512;

extern const value_op value_conversion_table[conversion_rows][value_type_codes];

// The table entry (row, code) applied; rows and codes outside the table are 1000.
int convert_value(int row, int code, const void *src, void *dst, std::size_t dst_size, err_obj *err);

// Named entries: row 1 for int32 and double, row 13 for int32.
int parse_int32(const void *text, void *dst, std::size_t dst_size, err_obj *err);
int parse_double(const void *text, void *dst, std::size_t dst_size, err_obj *err);
int format_int32(const void *value, void *dst, std::size_t dst_size, err_obj *err);

// Reverse the byte order in place.
void swap_bytes_8(void *bytes);
void swap_bytes_4(void *bytes);
void swap_bytes_2(void *bytes);
// Copies one pointer-sized word when both pointers are given.
void copy_word(void *destination, const void *source);
void set_int64_max(std::int64_t *destination);
void set_int64_min(std::int64_t *destination);
// Stores and returns a * b, wrapping modulo 2^64.
std::int64_t multiply_int64(std::int64_t a, std::int64_t b, std::int64_t *destination);

} // namespace Vantrel::Base
