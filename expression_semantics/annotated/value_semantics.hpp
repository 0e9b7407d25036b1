// The scalar rules of the operators on the in-band encodings of values (value.hpp). The row path
// (values) and the batch path (typed arrays) both compute through these functions, so they give
// the same results.
//
// The value model (not SQL's): an error operand gives an error; in "+" and "-" a null side counts
// as 0 (two nulls give null), in "*" a null side gives null; "/" by a null, an error or a number
// below 1e-8 in size is an error, a null divided is null; integer and fixed100 overflow is an
// error; "a" + null is "a"; comparisons read a null number as 0 and a null text as "", doubles are
// equal within 1e-10, a date, datetime or period against a null is false except for "!=", two
// nulls compare equal; booleans compare with "=" and "!=" only, a null reading as false.
#pragma once

#include "expression_semantics/annotated/value.hpp"
#include "expressions/expression.hpp"

#include <unicode/coll.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Vantrel::ExpressionSemantics::Evaluator::Semantics {

using namespace Encoding;
using Expressions::BinaryOperator;

// ---- conversions of one side ----

// A computed number that falls on the null sentinel lies outside the numbers the value model
// holds: an error like any other overflow, not a null.
inline std::int64_t i64_checked(std::int64_t r) noexcept { return r == I64_NULL ? I64_ERROR : r; }

// How a numeric side is read: an integer, a fixed100 (hundredths) or a double.
enum class NumberKind : std::uint8_t { INTEGER, FIXED100, DOUBLE };

// A side read as a double: sentinels to minus infinity (null) and NaN (error).
inline double integer_as_double(std::int64_t v) noexcept {
    if (v == I64_NULL) return F64_NULL;
    if (v == I64_ERROR) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(v);
}
inline double fixed100_as_double(std::int64_t v) noexcept {
    if (v == I64_NULL) return F64_NULL;
    if (v == I64_ERROR) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(v) / 100.0;
}
// An integer side in hundredths; an overflow is an error.
inline std::int64_t integer_as_hundredths(std::int64_t v) noexcept {
    if (is_special(v)) return v;
    std::int64_t r;
    if (__builtin_mul_overflow(v, std::int64_t{100}, &r)) return I64_ERROR;
    return i64_checked(r);
}

// ---- 64-bit integers and hundredths ----


inline std::int64_t i64_add(std::int64_t a, std::int64_t b) noexcept {
    if (a == I64_ERROR || b == I64_ERROR) return I64_ERROR;
    if (a == I64_NULL) {
        if (b == I64_NULL) return I64_NULL;
        a = 0;
    } else if (b == I64_NULL) {
        b = 0;
    }
    std::int64_t r;
    return __builtin_add_overflow(a, b, &r) ? I64_ERROR : i64_checked(r);
}
inline std::int64_t i64_sub(std::int64_t a, std::int64_t b) noexcept {
    if (a == I64_ERROR || b == I64_ERROR) return I64_ERROR;
    if (a == I64_NULL) {
        if (b == I64_NULL) return I64_NULL;
        a = 0;
    } else if (b == I64_NULL) {
        b = 0;
    }
    std::int64_t r;
    return __builtin_sub_overflow(a, b, &r) ? I64_ERROR : i64_checked(r);
}
inline std::int64_t i64_mul(std::int64_t a, std::int64_t b) noexcept {
    if (a == I64_ERROR || b == I64_ERROR) return I64_ERROR;
    if (a == I64_NULL || b == I64_NULL) return I64_NULL;
    std::int64_t r;
    return __builtin_mul_overflow(a, b, &r) ? I64_ERROR : i64_checked(r);
}

// The same in a form a batch loop runs without branches: the wrapped result, and flags whose
// accumulation over a batch tells whether every result is exact (operands in a range where no
// sentinel, overflow or sentinel result can occur). A batch that is not clean is computed again
// by the functions above.
struct I64AddFast {
    static std::int64_t value(std::int64_t a, std::int64_t b) noexcept {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
    }
    // Both operands in [-2^61, 2^61).
    static std::uint64_t flags(std::int64_t a, std::int64_t b) noexcept {
        constexpr std::uint64_t offset = std::uint64_t{1} << 61;
        return (static_cast<std::uint64_t>(a) + offset) | (static_cast<std::uint64_t>(b) + offset);
    }
    static bool clean(std::uint64_t flags) noexcept { return (flags >> 62) == 0; }
};
struct I64SubFast : I64AddFast {
    static std::int64_t value(std::int64_t a, std::int64_t b) noexcept {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
    }
};
struct I64MulFast {
    static std::int64_t value(std::int64_t a, std::int64_t b) noexcept {
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
    }
    // Both factors in [-2^31, 2^31).
    static std::uint64_t flags(std::int64_t a, std::int64_t b) noexcept {
        constexpr std::uint64_t offset = std::uint64_t{1} << 31;
        return (static_cast<std::uint64_t>(a) + offset) | (static_cast<std::uint64_t>(b) + offset);
    }
    static bool clean(std::uint64_t flags) noexcept { return (flags >> 32) == 0; }
};
template <BinaryOperator Op>
struct I64CompareFast {
    static std::uint8_t value(std::int64_t a, std::int64_t b) noexcept {
        if constexpr (Op == BinaryOperator::GT) return a > b;
        else if constexpr (Op == BinaryOperator::LT) return a < b;
        else if constexpr (Op == BinaryOperator::GE) return a >= b;
        else if constexpr (Op == BinaryOperator::LE) return a <= b;
        else if constexpr (Op == BinaryOperator::EQ) return a == b;
        else return a != b;
    }
    // No sentinel on either side.
    static std::uint64_t flags(std::int64_t a, std::int64_t b) noexcept {
        return static_cast<std::uint64_t>(a <= I64_NULL) | static_cast<std::uint64_t>(b <= I64_NULL);
    }
    static bool clean(std::uint64_t flags) noexcept { return flags == 0; }
};

// ---- doubles ----

inline double f64_add(double a, double b) noexcept {
    if (a != a || b != b) return std::numeric_limits<double>::quiet_NaN();
    if (a == F64_NULL) {
        if (b == F64_NULL) return F64_NULL;
        a = 0.0;
    } else if (b == F64_NULL) {
        b = 0.0;
    }
    return a + b;
}
inline double f64_sub(double a, double b) noexcept {
    if (a != a || b != b) return std::numeric_limits<double>::quiet_NaN();
    if (a == F64_NULL) {
        if (b == F64_NULL) return F64_NULL;
        a = 0.0;
    } else if (b == F64_NULL) {
        b = 0.0;
    }
    return a - b;
}
inline double f64_mul(double a, double b) noexcept {
    if (a != a || b != b) return std::numeric_limits<double>::quiet_NaN();
    if (a == F64_NULL || b == F64_NULL) return F64_NULL;
    return a * b;
}
// Both sides already read as doubles.
inline double f64_div(double a, double b) noexcept {
    if (a != a || b != b || b == F64_NULL || std::fabs(b) < 1e-8) return std::numeric_limits<double>::quiet_NaN();
    if (a == F64_NULL) return F64_NULL;
    return a / b;
}

// ---- dates (day numbers) and integers of days ----

inline std::int32_t date_add_days(std::int32_t date, std::int64_t days) noexcept {
    if (date == I32_ERROR || days == I64_ERROR) return I32_ERROR;
    if (date == I32_NULL || days == I64_NULL) return I32_NULL;
    std::int64_t r;
    // Day numbers are 32-bit; a result outside them (or on the null sentinel) is an error rather
    // than a wrapped date or a null.
    if (__builtin_add_overflow(static_cast<std::int64_t>(date), days, &r) || r <= I32_NULL ||
        r > std::numeric_limits<std::int32_t>::max())
        return I32_ERROR;
    return static_cast<std::int32_t>(r);
}
inline std::int32_t date_sub_days(std::int32_t date, std::int64_t days) noexcept {
    return date_add_days(date, is_special(days) ? days : -days);
}
inline std::int64_t date_difference(std::int32_t a, std::int32_t b) noexcept {
    if (a == I32_ERROR || b == I32_ERROR) return I64_ERROR;
    if (a == I32_NULL || b == I32_NULL) return I64_NULL;
    return static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);  // never a sentinel
}

// ---- comparisons ----

// The outcome of an operator on an order: -1, 0 or 1.
template <BinaryOperator Op>
inline std::uint8_t holds(int order) noexcept {
    if constexpr (Op == BinaryOperator::GT) return order > 0;
    else if constexpr (Op == BinaryOperator::LT) return order < 0;
    else if constexpr (Op == BinaryOperator::GE) return order >= 0;
    else if constexpr (Op == BinaryOperator::LE) return order <= 0;
    else if constexpr (Op == BinaryOperator::EQ) return order == 0;
    else return order != 0;
}

template <class T>
inline int order_of(T a, T b) noexcept {
    return (a > b) - (a < b);
}

// Numbers of one kind: a null side counts as 0.
template <BinaryOperator Op>
inline std::uint8_t compare_i64(std::int64_t a, std::int64_t b) noexcept {
    if (a == I64_ERROR || b == I64_ERROR) return BOOL_ERROR;
    if (a == I64_NULL) a = 0;
    if (b == I64_NULL) b = 0;
    return holds<Op>(order_of(a, b));
}
// A fixed100 (hundredths) against an integer, exactly.
template <BinaryOperator Op>
inline std::uint8_t compare_hundredths_integer(std::int64_t hundredths, std::int64_t integer) noexcept {
    if (hundredths == I64_ERROR || integer == I64_ERROR) return BOOL_ERROR;
    const __int128 a = hundredths == I64_NULL ? 0 : hundredths;
    const __int128 b = integer == I64_NULL ? 0 : static_cast<__int128>(integer) * 100;
    return holds<Op>((a > b) - (a < b));
}
template <BinaryOperator Op>
inline std::uint8_t compare_integer_hundredths(std::int64_t integer, std::int64_t hundredths) noexcept {
    if (hundredths == I64_ERROR || integer == I64_ERROR) return BOOL_ERROR;
    const __int128 a = integer == I64_NULL ? 0 : static_cast<__int128>(integer) * 100;
    const __int128 b = hundredths == I64_NULL ? 0 : hundredths;
    return holds<Op>((a > b) - (a < b));
}
// Doubles: a null side counts as 0.0; equal within 1e-10.
template <BinaryOperator Op>
inline std::uint8_t compare_f64(double a, double b) noexcept {
    if (a != a || b != b) return BOOL_ERROR;
    if (a == F64_NULL) a = 0.0;
    if (b == F64_NULL) b = 0.0;
    const int order = (a == b || std::fabs(a - b) < 1e-10) ? 0 : (a > b ? 1 : -1);
    return holds<Op>(order);
}
// Dates, periods and datetimes: two nulls are equal, one null side makes everything false but
// "!=".
template <BinaryOperator Op, class T>
inline std::uint8_t compare_time(T a, T b) noexcept {
    constexpr T error = std::numeric_limits<T>::min();
    constexpr T null = std::numeric_limits<T>::min() + 1;
    if (a == error || b == error) return BOOL_ERROR;
    const bool a_null = a == null, b_null = b == null;
    if (a_null && b_null) return holds<Op>(0);
    if (a_null || b_null) return Op == BinaryOperator::NE;
    return holds<Op>(order_of(a, b));
}
// Booleans: "=" and "!=" only (typing refuses the order); a null reads as false.
template <BinaryOperator Op>
inline std::uint8_t compare_bool(std::uint8_t a, std::uint8_t b) noexcept {
    if (a == BOOL_ERROR || b == BOOL_ERROR) return BOOL_ERROR;
    const bool x = a == 1, y = b == 1;
    if constexpr (Op == BinaryOperator::EQ) return x == y;
    else if constexpr (Op == BinaryOperator::NE) return x != y;
    else return BOOL_ERROR;
}
// Texts: a null reads as ""; the order of the collator, ties broken by the bytes (so the order is
// zero exactly when the bytes are equal).
inline int text_order(const char *a, const char *b, const icu::Collator *collator) {
    if (a == nullptr) a = "";
    if (b == nullptr) b = "";
    const int bytes = std::strcmp(a, b);
    if (bytes == 0) return 0;
    if (collator) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = collator->compareUTF8(icu::StringPiece(a), icu::StringPiece(b), status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
    }
    return bytes < 0 ? -1 : 1;
}
template <BinaryOperator Op>
inline std::uint8_t compare_text(const char *a, const char *b, const icu::Collator *collator) {
    if (a == TEXT_ERROR || b == TEXT_ERROR) return BOOL_ERROR;
    if constexpr (Op == BinaryOperator::EQ || Op == BinaryOperator::NE) {
        const bool equal = std::strcmp(a ? a : "", b ? b : "") == 0;
        return Op == BinaryOperator::EQ ? equal : !equal;
    } else {
        return holds<Op>(text_order(a, b, collator));
    }
}

// ---- and, or, not, negation ----

// and: false when either side is false, else unknown when either is, else true when either is,
// else null. or mirrors it. (Nulls are skipped, as in and() and or().)
inline std::uint8_t and_combine(std::uint8_t a, std::uint8_t b) noexcept {
    if (a == 0 || b == 0) return 0;
    if (a == BOOL_ERROR || b == BOOL_ERROR) return BOOL_ERROR;
    if (a == 1 || b == 1) return 1;
    return BOOL_NULL;
}
inline std::uint8_t or_combine(std::uint8_t a, std::uint8_t b) noexcept {
    if (a == 1 || b == 1) return 1;
    if (a == BOOL_ERROR || b == BOOL_ERROR) return BOOL_ERROR;
    if (a == 0 || b == 0) return 0;
    return BOOL_NULL;
}
inline std::uint8_t bool_not(std::uint8_t v) noexcept { return v >= BOOL_ERROR ? v : static_cast<std::uint8_t>(v == 0); }
inline std::int64_t i64_negate(std::int64_t v) noexcept { return is_special(v) ? v : i64_checked(-v); }
inline double f64_negate(double v) noexcept { return (v != v || v == F64_NULL) ? v : -v; }

// ---- the kernels of the binary operators ----

// What a binary operation computes, decided when it is typed from the operator and the operand
// interpretations. The physical types of both sides and of the result follow from it.
struct BinaryKernel {
    enum class Kind : std::uint8_t {
        NONE,
        INTEGER_ARITHMETIC,  // integer (op) integer -> integer
        FIXED100_ARITHMETIC, // "+", "-": hundredths (op) hundredths -> fixed100 (an integer side scaled)
        FIXED100_TIMES_INTEGER,
        INTEGER_TIMES_FIXED100,
        DOUBLE_ARITHMETIC, // "+", "-", "*", "/" in double
        DATE_PLUS_DAYS,    // date + integer
        DAYS_PLUS_DATE,    // integer + date
        DATE_MINUS_DAYS,   // date - integer
        DAYS_MINUS_DATE,   // integer - date: the date moved back
        DATE_DIFFERENCE,   // date - date -> integer
        CONCATENATION,
        COMPARE_INTEGER,
        COMPARE_HUNDREDTHS_INTEGER,
        COMPARE_INTEGER_HUNDREDTHS,
        COMPARE_HUNDREDTHS, // two fixed100 sides
        COMPARE_DOUBLE,
        COMPARE_DATE, // dates and periods (int32)
        COMPARE_DATETIME,
        COMPARE_BOOLEAN,
        COMPARE_TEXT,
    };
    Kind kind = Kind::NONE;
    BinaryOperator op = BinaryOperator::ADD;
    // How the sides of a double operation are read.
    NumberKind left = NumberKind::INTEGER;
    NumberKind right = NumberKind::INTEGER;
    // Whether each side is an integer scaled to hundredths (fixed100 arithmetic).
    bool scale_left = false;
    bool scale_right = false;
};

// The kernel of an operator over two interpretations (already checked by typing); NONE when the
// pair has none.
BinaryKernel choose_binary_kernel(BinaryOperator op, TypeInterpretation left, TypeInterpretation right);
// The result interpretation of a kernel.
TypeInterpretation kernel_result(const BinaryKernel &kernel);

namespace detail {

template <class T>
struct PhysicalOf;

template <NumberKind K>
struct NumberSide {
    using type = std::conditional_t<K == NumberKind::DOUBLE, double, std::int64_t>;
    static double as_double(type v) noexcept {
        if constexpr (K == NumberKind::DOUBLE) return v;
        else if constexpr (K == NumberKind::FIXED100) return fixed100_as_double(v);
        else return integer_as_double(v);
    }
};

template <class F>
void with_number_kind(NumberKind kind, F &&f) {
    switch (kind) {
    case NumberKind::INTEGER: f(std::integral_constant<NumberKind, NumberKind::INTEGER>()); return;
    case NumberKind::FIXED100: f(std::integral_constant<NumberKind, NumberKind::FIXED100>()); return;
    case NumberKind::DOUBLE: f(std::integral_constant<NumberKind, NumberKind::DOUBLE>()); return;
    }
}

template <class F>
void with_comparison(BinaryOperator op, F &&f) {
    switch (op) {
    case BinaryOperator::GT: f(std::integral_constant<BinaryOperator, BinaryOperator::GT>()); return;
    case BinaryOperator::LT: f(std::integral_constant<BinaryOperator, BinaryOperator::LT>()); return;
    case BinaryOperator::GE: f(std::integral_constant<BinaryOperator, BinaryOperator::GE>()); return;
    case BinaryOperator::LE: f(std::integral_constant<BinaryOperator, BinaryOperator::LE>()); return;
    case BinaryOperator::EQ: f(std::integral_constant<BinaryOperator, BinaryOperator::EQ>()); return;
    case BinaryOperator::NE: f(std::integral_constant<BinaryOperator, BinaryOperator::NE>()); return;
    default: unreachable();
    }
}

} // namespace detail

// Calls exec.template run<L, R, O>(f) with the physical types of the sides and the result and the
// scalar function of the kernel, for every kernel but CONCATENATION (which needs text memory and
// is handled by the callers); for the hottest kernels exec.template run_fast<L, R, O, Fast>(f),
// where Fast gives the vectorisable form of f on exact operands. `collator` orders texts.
template <class Exec>
void dispatch_binary_kernel(const BinaryKernel &kernel, const icu::Collator *collator, Exec &exec) {
    using K = BinaryKernel::Kind;
    using I64 = std::int64_t;
    using I32 = std::int32_t;
    using U8 = std::uint8_t;
    switch (kernel.kind) {
    case K::INTEGER_ARITHMETIC:
    case K::FIXED100_ARITHMETIC: {
        const bool sl = kernel.scale_left, sr = kernel.scale_right;
        auto side = [](bool scale, I64 v) { return scale ? integer_as_hundredths(v) : v; };
        switch (kernel.op) {
        case BinaryOperator::ADD:
            if (!sl && !sr)
                return exec.template run_fast<I64, I64, I64, I64AddFast>([](I64 a, I64 b) { return i64_add(a, b); });
            return exec.template run<I64, I64, I64>([=](I64 a, I64 b) { return i64_add(side(sl, a), side(sr, b)); });
        case BinaryOperator::SUB:
            if (!sl && !sr)
                return exec.template run_fast<I64, I64, I64, I64SubFast>([](I64 a, I64 b) { return i64_sub(a, b); });
            return exec.template run<I64, I64, I64>([=](I64 a, I64 b) { return i64_sub(side(sl, a), side(sr, b)); });
        case BinaryOperator::MUL:
            return exec.template run_fast<I64, I64, I64, I64MulFast>([](I64 a, I64 b) { return i64_mul(a, b); });
        default: unreachable();
        }
    }
    case K::FIXED100_TIMES_INTEGER:
    case K::INTEGER_TIMES_FIXED100:
        // hundredths x n = (hundredths x n x 100) / 100, computed without the spurious overflow of
        // the scaled product.
        return exec.template run<I64, I64, I64>([](I64 a, I64 b) { return i64_mul(a, b); });
    case K::DOUBLE_ARITHMETIC:
        detail::with_number_kind(kernel.left, [&](auto lk) {
            detail::with_number_kind(kernel.right, [&](auto rk) {
                using L = detail::NumberSide<decltype(lk)::value>;
                using R = detail::NumberSide<decltype(rk)::value>;
                using LT = typename L::type;
                using RT = typename R::type;
                switch (kernel.op) {
                case BinaryOperator::ADD:
                    return exec.template run<LT, RT, double>(
                        [](LT a, RT b) { return f64_add(L::as_double(a), R::as_double(b)); });
                case BinaryOperator::SUB:
                    return exec.template run<LT, RT, double>(
                        [](LT a, RT b) { return f64_sub(L::as_double(a), R::as_double(b)); });
                case BinaryOperator::MUL:
                    return exec.template run<LT, RT, double>(
                        [](LT a, RT b) { return f64_mul(L::as_double(a), R::as_double(b)); });
                case BinaryOperator::DIV:
                    return exec.template run<LT, RT, double>(
                        [](LT a, RT b) { return f64_div(L::as_double(a), R::as_double(b)); });
                default: unreachable();
                }
            });
        });
        return;
    case K::DATE_PLUS_DAYS: return exec.template run<I32, I64, I32>([](I32 d, I64 n) { return date_add_days(d, n); });
    case K::DAYS_PLUS_DATE: return exec.template run<I64, I32, I32>([](I64 n, I32 d) { return date_add_days(d, n); });
    case K::DATE_MINUS_DAYS: return exec.template run<I32, I64, I32>([](I32 d, I64 n) { return date_sub_days(d, n); });
    case K::DAYS_MINUS_DATE: return exec.template run<I64, I32, I32>([](I64 n, I32 d) { return date_sub_days(d, n); });
    case K::DATE_DIFFERENCE: return exec.template run<I32, I32, I64>([](I32 a, I32 b) { return date_difference(a, b); });
    case K::COMPARE_INTEGER:
    case K::COMPARE_HUNDREDTHS:
        return detail::with_comparison(kernel.op, [&](auto op) {
            exec.template run_fast<I64, I64, U8, I64CompareFast<decltype(op)::value>>(
                [](I64 a, I64 b) { return compare_i64<decltype(op)::value>(a, b); });
        });
    case K::COMPARE_HUNDREDTHS_INTEGER:
        return detail::with_comparison(kernel.op, [&](auto op) {
            exec.template run<I64, I64, U8>(
                [](I64 a, I64 b) { return compare_hundredths_integer<decltype(op)::value>(a, b); });
        });
    case K::COMPARE_INTEGER_HUNDREDTHS:
        return detail::with_comparison(kernel.op, [&](auto op) {
            exec.template run<I64, I64, U8>(
                [](I64 a, I64 b) { return compare_integer_hundredths<decltype(op)::value>(a, b); });
        });
    case K::COMPARE_DOUBLE:
        detail::with_number_kind(kernel.left, [&](auto lk) {
            detail::with_number_kind(kernel.right, [&](auto rk) {
                using L = detail::NumberSide<decltype(lk)::value>;
                using R = detail::NumberSide<decltype(rk)::value>;
                using LT = typename L::type;
                using RT = typename R::type;
                detail::with_comparison(kernel.op, [&](auto op) {
                    exec.template run<LT, RT, U8>([](LT a, RT b) {
                        return compare_f64<decltype(op)::value>(L::as_double(a), R::as_double(b));
                    });
                });
            });
        });
        return;
    case K::COMPARE_DATE:
        return detail::with_comparison(kernel.op, [&](auto op) {
            exec.template run<I32, I32, U8>([](I32 a, I32 b) { return compare_time<decltype(op)::value>(a, b); });
        });
    case K::COMPARE_DATETIME:
        return detail::with_comparison(kernel.op, [&](auto op) {
            exec.template run<I64, I64, U8>([](I64 a, I64 b) { return compare_time<decltype(op)::value>(a, b); });
        });
    case K::COMPARE_BOOLEAN:
        return detail::with_comparison(kernel.op, [&](auto op) {
            exec.template run<U8, U8, U8>([](U8 a, U8 b) { return compare_bool<decltype(op)::value>(a, b); });
        });
    case K::COMPARE_TEXT:
        return detail::with_comparison(kernel.op, [&](auto op) {
            exec.template run<const char *, const char *, U8>([collator](const char *a, const char *b) {
                return compare_text<decltype(op)::value>(a, b, collator);
            });
        });
    case K::CONCATENATION:
    case K::NONE: break;
    }
    unreachable();
}

} // namespace Vantrel::ExpressionSemantics::Evaluator::Semantics
