#include "engine/base/value_conversion.hpp"

#include "engine/base/err_obj.hpp"
#include "engine/base/text_conversion.hpp"
#include "engine/base/text_utils.hpp"

#include <cerrno>
#include <cfloat>
#include <cinttypes>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>
#include <type_traits>
#include <utility>

namespace Vantrel::Base {

namespace {

const char *const row_names[conversion_rows] = {
    "copy",           "from text",      "to int32",  "to uint32",          "to fixed32",
    "from int32",     "from uint32",    "to float",  "to double",          "from double",
    "to int64",       "to fixed64",     "to grouped text", "to text", "double to styled text",
};

template <typename T> T load(const void *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

int fail(err_obj *err, int line, int number, const std::string &details) {
    if (err != nullptr) {
        errobj_set(err, "convert", line, ERR_SEVERITY_ERROR, number);
        errobj_set_details(err, details.c_str());
    }
    return number;
}

int conversion_error(int row, int code, err_obj *err) {
    return fail(err, __LINE__, ERR_BAD_TYPE,
                std::string("Conversion error: ") + row_names[row] + " is not defined for value type " +
                    std::to_string(code) + " (" + value_type_name(code) + ")");
}

int out_of_range(err_obj *err, const std::string &what, int code) {
    return fail(err, __LINE__, ERR_BAD_VALUE, what + " does not fit " + value_type_name(code));
}

int too_small(err_obj *err, std::size_t needed, std::size_t given) {
    return fail(err, __LINE__, ERR_BAD_ARGUMENT,
                "destination of " + std::to_string(given) + " bytes, " + std::to_string(needed) + " needed");
}

template <typename T> int store(void *dst, std::size_t dst_size, T v, err_obj *err) {
    if (dst == nullptr || dst_size < sizeof(T)) return too_small(err, sizeof(T), dst == nullptr ? 0 : dst_size);
    std::memcpy(dst, &v, sizeof v);
    return 0;
}

int store_text(void *dst, std::size_t dst_size, const char *text, err_obj *err) {
    const std::size_t n = std::strlen(text) + 1;
    if (dst == nullptr || dst_size < n) return too_small(err, n, dst == nullptr ? 0 : dst_size);
    std::memcpy(dst, text, n);
    return 0;
}

// C type of each code.
template <int Code> struct ctype;
template <> struct ctype<VT_INT8> { using type = std::int8_t; };
template <> struct ctype<VT_INT16> { using type = std::int16_t; };
template <> struct ctype<VT_INT32> { using type = std::int32_t; };
template <> struct ctype<VT_UINT8> { using type = std::uint8_t; };
template <> struct ctype<VT_UINT16> { using type = std::uint16_t; };
template <> struct ctype<VT_UINT32> { using type = std::uint32_t; };
template <> struct ctype<VT_FLOAT> { using type = float; };
template <> struct ctype<VT_FIXED32> { using type = std::int32_t; };
template <> struct ctype<VT_FIXED64> { using type = std::int64_t; };
template <> struct ctype<VT_DOUBLE> { using type = double; };
template <> struct ctype<VT_INT64> { using type = std::int64_t; };
template <int Code> using ct = typename ctype<Code>::type;

// ---- entries -------------------------------------------------------------------------------

template <int Row, int Code> int op_error(const void *, void *, std::size_t, err_obj *err) {
    return conversion_error(Row, Code, err);
}

// Copies the bytes of a value unchanged (also between int32, uint32 and fixed32, which share
// their 4 bytes).
template <int N> int op_copy(const void *src, void *dst, std::size_t dst_size, err_obj *err) {
    if (src == nullptr) return too_small(err, N, 0);
    if (dst == nullptr || dst_size < static_cast<std::size_t>(N)) return too_small(err, N, dst == nullptr ? 0 : dst_size);
    std::memcpy(dst, src, N);
    return 0;
}

int op_copy_text(const void *src, void *dst, std::size_t dst_size, err_obj *err) {
    return store_text(dst, dst_size, src != nullptr ? static_cast<const char *>(src) : "", err);
}

// Widening or narrowing between integer types, refusing values the destination cannot hold.
template <int From, int To> int op_int(const void *src, void *dst, std::size_t dst_size, err_obj *err) {
    using S = ct<From>;
    using D = ct<To>;
    if (src == nullptr) return too_small(err, sizeof(S), 0);
    const S v = load<S>(src);
    if (!std::in_range<D>(v)) return out_of_range(err, std::to_string(v), To);
    return store<D>(dst, dst_size, static_cast<D>(v), err);
}

// Multiplies by 100 into a fixed type, refusing an overflow.
template <int From, int To> int op_times100(const void *src, void *dst, std::size_t dst_size, err_obj *err) {
    using S = ct<From>;
    using D = ct<To>;
    if (src == nullptr) return too_small(err, sizeof(S), 0);
    const S v = load<S>(src);
    D result;
    if (!std::in_range<D>(v) || __builtin_mul_overflow(static_cast<D>(v), D{100}, &result))
        return out_of_range(err, std::to_string(v) + " x 100", To);
    return store<D>(dst, dst_size, result, err);
}

// Numeric conversion to a floating type; a finite value beyond float's range is refused.
template <int From, typename D, bool Hundredths>
int op_to_floating(const void *src, void *dst, std::size_t dst_size, err_obj *err) {
    using S = ct<From>;
    if (src == nullptr) return too_small(err, sizeof(S), 0);
    const S v = load<S>(src);
    double d = static_cast<double>(v);
    if (Hundredths) d /= 100.0;
    if constexpr (std::is_same_v<D, float>) {
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return out_of_range(err, std::to_string(d), VT_FLOAT);
    }
    return store<D>(dst, dst_size, static_cast<D>(d), err);
}

// ---- parsing -------------------------------------------------------------------------------

const unsigned char *skip_prefix(const unsigned char *p) {
    while (is_space_byte(*p) || *p == '$' || *p == '+') ++p;
    return p;
}

// Reads the sign and the digits of an integer text in the shared form: an optional '-' (white
// space may follow), digits, an optional trailing '-'. The magnitude saturates at UINT64_MAX
// with `overflow` set. Digits after the number are ignored, as are trailing characters.
struct IntegerText {
    bool negative = false;
    bool overflow = false;
    std::uint64_t magnitude = 0;
    std::uint64_t hundredths = 0; // fixed types only
};

void accumulate(const unsigned char *&p, IntegerText &t) {
    for (; is_digit_byte(*p); ++p) {
        const unsigned d = *p - '0';
        if (t.magnitude > (UINT64_MAX - d) / 10) {
            t.overflow = true;
            t.magnitude = UINT64_MAX;
        } else if (!t.overflow) {
            t.magnitude = t.magnitude * 10 + d;
        }
    }
}

IntegerText read_integer(const char *text, bool fixed) {
    IntegerText t;
    const auto *p = skip_prefix(reinterpret_cast<const unsigned char *>(text));
    if (*p == '-') {
        t.negative = true;
        ++p;
        while (is_space_byte(*p)) ++p;
    }
    accumulate(p, t);
    if (fixed && (*p == ',' || *p == '.')) {
        ++p;
        if (is_digit_byte(*p)) {
            t.hundredths = static_cast<std::uint64_t>(*p++ - '0') * 10;
            if (is_digit_byte(*p)) t.hundredths += static_cast<std::uint64_t>(*p++ - '0');
        }
        while (is_digit_byte(*p)) ++p; // a third decimal and beyond are ignored, not rounded
    }
    if (*p == '-') t.negative = true;
    return t;
}

template <typename D> int finish_integer(const IntegerText &t, const char *text, int code, void *dst,
                                         std::size_t dst_size, err_obj *err) {
    using U = std::make_unsigned_t<D>;
    if (!t.overflow) {
        if (!t.negative && t.magnitude <= static_cast<U>(std::numeric_limits<D>::max()))
            return store<D>(dst, dst_size, static_cast<D>(t.magnitude), err);
        if (t.negative && t.magnitude == 0) return store<D>(dst, dst_size, D{0}, err);
        if constexpr (std::is_signed_v<D>) {
            const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<D>::max()) + 1;
            if (t.negative && t.magnitude <= limit)
                return store<D>(dst, dst_size, static_cast<D>(-static_cast<std::int64_t>(t.magnitude - 1) - 1), err);
        }
    }
    return out_of_range(err, std::string("\"") + text + "\"", code);
}

template <int Code> int op_parse_int(const void *src, void *dst, std::size_t dst_size, err_obj *err) {
    const char *text = src != nullptr ? static_cast<const char *>(src) : "";
    return finish_integer<ct<Code>>(read_integer(text, false), text, Code, dst, dst_size, err);
}

template <int Code> int op_parse_fixed(const void *src, void *dst, std::size_t dst_size, err_obj *err) {
    using D = ct<Code>;
    const char *text = src != nullptr ? static_cast<const char *>(src) : "";
    IntegerText t = read_integer(text, true);
    std::uint64_t scaled;
    if (!t.overflow && !__builtin_mul_overflow(t.magnitude, std::uint64_t{100}, &scaled) &&
        !__builtin_add_overflow(scaled, t.hundredths, &scaled)) {
        t.magnitude = scaled;
    } else {
        t.overflow = true;
    }
    return finish_integer<D>(t, text, Code, dst, dst_size, err);
}

locale_t c_numeric_locale() {
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// The floating-point parse shared by float and double: the first ',' or '.' is the decimal
// point; a '-' followed by white space negates the number after it; a last character '-' makes
// the value negative. Text without a number gives 0; a value beyond the double range is refused.
int parse_floating(const char *text, double &out, err_obj *err, int code) {
    std::string scan(text);
    const std::size_t sep = scan.find_first_of(",.");
    if (sep != std::string::npos) scan[sep] = '.';
    const auto *p = skip_prefix(reinterpret_cast<const unsigned char *>(scan.c_str()));
    bool negate = false;
    if (*p == '-' && is_space_byte(p[1])) {
        negate = true;
        ++p;
        while (is_space_byte(*p)) ++p;
    }
    errno = 0;
    char *end = nullptr;
    const char *start = reinterpret_cast<const char *>(p);
    double value = c_numeric_locale() != static_cast<locale_t>(0) ? strtod_l(start, &end, c_numeric_locale())
                                                                  : std::strtod(start, &end);
    if (end == start) value = 0;
    if (errno == ERANGE && std::isinf(value)) return out_of_range(err, std::string("\"") + text + "\"", code);
    if (negate) value = -value;
    if (!scan.empty() && scan.back() == '-' && !negate && value != 0) value = -std::fabs(value);
    out = value;
    return 0;
}

int op_parse_double(const void *src, void *dst, std::size_t dst_size, err_obj *err) {
    const char *text = src != nullptr ? static_cast<const char *>(src) : "";
    double v = 0;
    if (int rc = parse_floating(text, v, err, VT_DOUBLE)) return rc;
    return store<double>(dst, dst_size, v, err);
}

int op_parse_float(const void *src, void *dst, std::size_t dst_size, err_obj *err) {
    const char *text = src != nullptr ? static_cast<const char *>(src) : "";
    double v = 0;
    if (int rc = parse_floating(text, v, err, VT_FLOAT)) return rc;
    if (std::isfinite(v) && std::fabs(v) > FLT_MAX) return out_of_range(err, std::string("\"") + text + "\"", VT_FLOAT);
    return store<float>(dst, dst_size, static_cast<float>(v), err);
}

// ---- formatting ----------------------------------------------------------------------------

// Groups the integer digits of `buffer` (after a leading '-').
void group(char *buffer, int trailing) {
    char *digits = buffer[0] == '-' ? buffer + 1 : buffer;
    insert_thousands_separators(digits, value_text_capacity - static_cast<std::size_t>(digits - buffer), trailing);
}

// "%-.Nf" text of a double; the '.' that printf writes is the library's decimal separator.
void fixed_text(char *buffer, double v, int decimals) {
    std::snprintf(buffer, value_text_capacity, "%-.*f", decimals, v);
}

void hundredths_text(char *buffer, bool negative, std::uint64_t magnitude) {
    std::snprintf(buffer, value_text_capacity, "%s%" PRIu64 "%c%02u", negative ? "-" : "", magnitude / 100,
                  decimal_separator, static_cast<unsigned>(magnitude % 100));
}

std::uint64_t magnitude_of(std::int64_t v) {
    return v < 0 ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
}

enum class Style { I, U, I64, G, F2, F2G, X32, X32G, X64, X64G, D4, DG, D0G, D2G };

template <Style S> void format_double(char *buffer, double v) {
    if constexpr (S == Style::D4) {
        if (v >= 1.2e23) {
            std::snprintf(buffer, value_text_capacity, "%-.20e", v);
            return;
        }
        fixed_text(buffer, v, 4);
        if (char *point = std::strchr(buffer, decimal_separator)) {
            char *end = buffer + std::strlen(buffer);
            while (end > point + 1 && end[-1] == '0') --end;
            if (end == point + 1) --end; // no decimal left: drop the separator too
            *end = '\0';
        }
    } else if constexpr (S == Style::DG) {
        if (v >= 1e23) {
            std::snprintf(buffer, value_text_capacity, "%-.20e", v);
            return;
        }
        fixed_text(buffer, v, 2);
        group(buffer, 3);
    } else if constexpr (S == Style::D0G) {
        fixed_text(buffer, v, 0);
        group(buffer, 0);
    } else if constexpr (S == Style::D2G) {
        fixed_text(buffer, v, 2);
        group(buffer, 3);
    } else if constexpr (S == Style::F2) {
        fixed_text(buffer, v, 2);
    } else if constexpr (S == Style::F2G) {
        fixed_text(buffer, v, 2);
        group(buffer, 3);
    }
}

template <int Code, Style S> int op_format(const void *src, void *dst, std::size_t dst_size, err_obj *err) {
    using T = ct<Code>;
    if (src == nullptr) return too_small(err, sizeof(T), 0);
    const T v = load<T>(src);
    char buffer[value_text_capacity];
    if constexpr (S == Style::I || S == Style::U || S == Style::I64 || S == Style::G) {
        if constexpr (std::is_signed_v<T>)
            std::snprintf(buffer, sizeof buffer, "%" PRId64, static_cast<std::int64_t>(v));
        else
            std::snprintf(buffer, sizeof buffer, "%" PRIu64, static_cast<std::uint64_t>(v));
        if constexpr (S == Style::G) group(buffer, 0);
    } else if constexpr (S == Style::X32 || S == Style::X64) {
        hundredths_text(buffer, v < 0, magnitude_of(v));
    } else if constexpr (S == Style::X32G || S == Style::X64G) {
        // The integer part is formatted as an integer so that large amounts keep every digit.
        hundredths_text(buffer, v < 0, magnitude_of(v));
        group(buffer, 3);
    } else {
        format_double<S>(buffer, static_cast<double>(v));
    }
    return store_text(dst, dst_size, buffer, err);
}

// Row 14: the source is a double, formatted in the manner of the column's type.
template <Style S> int op_format_styled(const void *src, void *dst, std::size_t dst_size, err_obj *err) {
    if (src == nullptr) return too_small(err, sizeof(double), 0);
    char buffer[value_text_capacity];
    format_double<S>(buffer, load<double>(src));
    return store_text(dst, dst_size, buffer, err);
}

} // namespace

int value_type_size(int code) {
    static const int sizes[value_type_codes] = {0, 1, 2, 4, 1, 2, 4, 4, 0, 4, 8, 8, 8, 0, 0, 0, 0};
    return code >= 0 && code < value_type_codes ? sizes[code] : 0;
}

const char *value_type_name(int code) {
    static const char *const names[] = {"none", "int8", "int16", "int32", "uint8", "uint16", "uint32",
                                        "float", "text", "fixed32", "fixed64", "double", "int64"};
    return code >= 0 && code <= VT_INT64 ? names[code] : "none";
}

#define E(row, code) &op_error<row, code>
#define ERR_TAIL(row) E(row, 13), E(row, 14), E(row, 15), E(row, 16)

const value_op value_conversion_table[conversion_rows][value_type_codes] = {
    // 0 copy
    {E(0, 0), &op_copy<1>, &op_copy<2>, &op_copy<4>, &op_copy<1>, &op_copy<2>, &op_copy<4>, &op_copy<4>,
     &op_copy_text, &op_copy<4>, &op_copy<8>, &op_copy<8>, &op_copy<8>, ERR_TAIL(0)},
    // 1 from text
    {E(1, 0), &op_parse_int<VT_INT8>, &op_parse_int<VT_INT16>, &op_parse_int<VT_INT32>, &op_parse_int<VT_UINT8>,
     &op_parse_int<VT_UINT16>, &op_parse_int<VT_UINT32>, &op_parse_float, &op_copy_text, &op_parse_fixed<VT_FIXED32>,
     &op_parse_fixed<VT_FIXED64>, &op_parse_double, &op_parse_int<VT_INT64>, ERR_TAIL(1)},
    // 2 to int32
    {E(2, 0), &op_int<VT_INT8, VT_INT32>, &op_int<VT_INT16, VT_INT32>, &op_copy<4>, &op_int<VT_UINT8, VT_INT32>,
     &op_int<VT_UINT16, VT_INT32>, &op_copy<4>, E(2, 7), E(2, 8), &op_copy<4>, E(2, 10), E(2, 11), E(2, 12), ERR_TAIL(2)},
    // 3 to uint32 (a negative narrow value is refused; the 32-bit types share their 4 bytes)
    {E(3, 0), &op_int<VT_INT8, VT_UINT32>, &op_int<VT_INT16, VT_UINT32>, &op_copy<4>, &op_int<VT_UINT8, VT_UINT32>,
     &op_int<VT_UINT16, VT_UINT32>, &op_copy<4>, E(3, 7), E(3, 8), &op_copy<4>, E(3, 10), E(3, 11), E(3, 12), ERR_TAIL(3)},
    // 4 to fixed32
    {E(4, 0), &op_times100<VT_INT8, VT_FIXED32>, &op_times100<VT_INT16, VT_FIXED32>, E(4, 3),
     &op_times100<VT_UINT8, VT_FIXED32>, &op_times100<VT_UINT16, VT_FIXED32>, E(4, 6), E(4, 7), E(4, 8), &op_copy<4>,
     E(4, 10), E(4, 11), E(4, 12), ERR_TAIL(4)},
    // 5 int32 to type
    {E(5, 0), &op_int<VT_INT32, VT_INT8>, &op_int<VT_INT32, VT_INT16>, &op_copy<4>, &op_int<VT_INT32, VT_UINT8>,
     &op_int<VT_INT32, VT_UINT16>, &op_copy<4>, &op_to_floating<VT_INT32, float, false>, E(5, 8), &op_copy<4>,
     &op_int<VT_INT32, VT_FIXED64>, &op_to_floating<VT_INT32, double, false>, &op_int<VT_INT32, VT_INT64>, ERR_TAIL(5)},
    // 6 uint32 to type
    {E(6, 0), &op_int<VT_UINT32, VT_INT8>, &op_int<VT_UINT32, VT_INT16>, &op_copy<4>, &op_int<VT_UINT32, VT_UINT8>,
     &op_int<VT_UINT32, VT_UINT16>, &op_copy<4>, E(6, 7), E(6, 8), &op_copy<4>, &op_int<VT_UINT32, VT_FIXED64>,
     E(6, 11), &op_int<VT_UINT32, VT_INT64>, ERR_TAIL(6)},
    // 7 to float
    {E(7, 0), &op_to_floating<VT_INT8, float, false>, &op_to_floating<VT_INT16, float, false>,
     &op_to_floating<VT_INT32, float, false>, &op_to_floating<VT_UINT8, float, false>,
     &op_to_floating<VT_UINT16, float, false>, &op_to_floating<VT_UINT32, float, false>, &op_copy<4>, E(7, 8),
     &op_to_floating<VT_FIXED32, float, true>, &op_to_floating<VT_FIXED64, float, true>,
     &op_to_floating<VT_DOUBLE, float, false>, &op_to_floating<VT_INT64, float, false>, ERR_TAIL(7)},
    // 8 to double
    {E(8, 0), &op_to_floating<VT_INT8, double, false>, &op_to_floating<VT_INT16, double, false>,
     &op_to_floating<VT_INT32, double, false>, &op_to_floating<VT_UINT8, double, false>,
     &op_to_floating<VT_UINT16, double, false>, &op_to_floating<VT_UINT32, double, false>,
     &op_to_floating<VT_FLOAT, double, false>, E(8, 8), &op_to_floating<VT_FIXED32, double, true>,
     &op_to_floating<VT_FIXED64, double, true>, &op_copy<8>, &op_to_floating<VT_INT64, double, false>, ERR_TAIL(8)},
    // 9 double to type
    {E(9, 0), E(9, 1), E(9, 2), E(9, 3), E(9, 4), E(9, 5), E(9, 6), &op_to_floating<VT_DOUBLE, float, false>, E(9, 8),
     E(9, 9), E(9, 10), &op_copy<8>, E(9, 12), ERR_TAIL(9)},
    // 10 to int64
    {E(10, 0), &op_int<VT_INT8, VT_INT64>, &op_int<VT_INT16, VT_INT64>, &op_int<VT_INT32, VT_INT64>,
     &op_int<VT_UINT8, VT_INT64>, &op_int<VT_UINT16, VT_INT64>, &op_int<VT_UINT32, VT_INT64>, E(10, 7), E(10, 8),
     &op_int<VT_FIXED32, VT_INT64>, &op_copy<8>, E(10, 11), &op_copy<8>, ERR_TAIL(10)},
    // 11 to fixed64
    {E(11, 0), &op_times100<VT_INT8, VT_FIXED64>, &op_times100<VT_INT16, VT_FIXED64>,
     &op_times100<VT_INT32, VT_FIXED64>, &op_times100<VT_UINT8, VT_FIXED64>, &op_times100<VT_UINT16, VT_FIXED64>,
     &op_times100<VT_UINT32, VT_FIXED64>, E(11, 7), E(11, 8), &op_int<VT_FIXED32, VT_FIXED64>, &op_copy<8>, E(11, 11),
     &op_times100<VT_INT64, VT_FIXED64>, ERR_TAIL(11)},
    // 12 to text, grouped
    {E(12, 0), &op_format<VT_INT8, Style::I>, &op_format<VT_INT16, Style::G>, &op_format<VT_INT32, Style::G>,
     &op_format<VT_UINT8, Style::U>, &op_format<VT_UINT16, Style::G>, &op_format<VT_UINT32, Style::G>,
     &op_format<VT_FLOAT, Style::F2G>, &op_copy_text, &op_format<VT_FIXED32, Style::X32G>,
     &op_format<VT_FIXED64, Style::X64G>, &op_format<VT_DOUBLE, Style::DG>, &op_format<VT_INT64, Style::G>,
     ERR_TAIL(12)},
    // 13 to text
    {E(13, 0), &op_format<VT_INT8, Style::I>, &op_format<VT_INT16, Style::I>, &op_format<VT_INT32, Style::I>,
     &op_format<VT_UINT8, Style::U>, &op_format<VT_UINT16, Style::U>, &op_format<VT_UINT32, Style::U>,
     &op_format<VT_FLOAT, Style::F2>, &op_copy_text, &op_format<VT_FIXED32, Style::X32>,
     &op_format<VT_FIXED64, Style::X64>, &op_format<VT_DOUBLE, Style::D4>, &op_format<VT_INT64, Style::I64>,
     ERR_TAIL(13)},
    // 14 double to text, styled by the column's type
    {E(14, 0), &op_format_styled<Style::D0G>, &op_format_styled<Style::D0G>, &op_format_styled<Style::D0G>,
     &op_format_styled<Style::D0G>, &op_format_styled<Style::D0G>, &op_format_styled<Style::D0G>,
     &op_format_styled<Style::DG>, E(14, 8), &op_format_styled<Style::D2G>, &op_format_styled<Style::D2G>,
     &op_format_styled<Style::DG>, &op_format_styled<Style::D0G>, ERR_TAIL(14)},
};

#undef ERR_TAIL
#undef E

int convert_value(int row, int code, const void *src, void *dst, std::size_t dst_size, err_obj *err) {
    if (row < 0 || row >= conversion_rows) return conversion_error(0, code, err);
    if (code < 0 || code >= value_type_codes) return conversion_error(row, code, err);
    return value_conversion_table[row][code](src, dst, dst_size, err);
}

int parse_int32(const void *text, void *dst, std::size_t dst_size, err_obj *err) {
    return op_parse_int<VT_INT32>(text, dst, dst_size, err);
}
int parse_double(const void *text, void *dst, std::size_t dst_size, err_obj *err) {
    return op_parse_double(text, dst, dst_size, err);
}
int format_int32(const void *value, void *dst, std::size_t dst_size, err_obj *err) {
    return op_format<VT_INT32, Style::I>(value, dst, dst_size, err);
}

void swap_bytes_8(void *bytes) {
    auto *b = static_cast<unsigned char *>(bytes);
    for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
}
void swap_bytes_4(void *bytes) {
    auto *b = static_cast<unsigned char *>(bytes);
    std::swap(b[0], b[3]);
    std::swap(b[1], b[2]);
}
void swap_bytes_2(void *bytes) {
    auto *b = static_cast<unsigned char *>(bytes);
    std::swap(b[0], b[1]);
}

void copy_word(void *destination, const void *source) {
    if (destination != nullptr && source != nullptr) std::memcpy(destination, source, sizeof(void *));
}

void set_int64_max(std::int64_t *destination) {
    if (destination != nullptr) *destination = std::numeric_limits<std::int64_t>::max();
}
void set_int64_min(std::int64_t *destination) {
    if (destination != nullptr) *destination = std::numeric_limits<std::int64_t>::min();
}

std::int64_t multiply_int64(std::int64_t a, std::int64_t b, std::int64_t *destination) {
    const auto product = static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
    if (destination != nullptr) *destination = product;
    return product;
}

} // namespace Vantrel::Base
