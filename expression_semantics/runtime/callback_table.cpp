#include "expression_semantics/runtime/callback_table.hpp"

#include "expression_semantics/runtime/calendar_functions.hpp"
#include "expression_semantics/runtime/datetime_text_functions.hpp"
#include "expression_semantics/runtime/debug_functions.hpp"
#include "expression_semantics/runtime/parsing_functions.hpp"
#include "expression_semantics/runtime/string_agg.hpp"
#include "expression_semantics/runtime/string_functions.hpp"
#include "expression_semantics/runtime/summary_functions.hpp"
#include "expression_semantics/runtime/support_functions.hpp"
#include "expression_semantics/runtime/time_values.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <math.h>
#include <string>
#include <type_traits>
#include <utility>

namespace Vantrel::Doziv {

namespace {

using namespace Vantrel::ExpressionSemantics;

constexpr std::string_view NAMES[CALLBACK_COUNT] = {
#define VANTREL_CALLBACK_NAME(id, name, kinds) #name,
    VANTREL_CALLBACKS(VANTREL_CALLBACK_NAME)
#undef VANTREL_CALLBACK_NAME
};

constexpr std::string_view KINDS[CALLBACK_COUNT] = {
#define VANTREL_CALLBACK_KINDS(id, name, kinds) kinds,
    VANTREL_CALLBACKS(VANTREL_CALLBACK_KINDS)
#undef VANTREL_CALLBACK_KINDS
};

// ---- Kinds of C++ types, and types of kinds ----

template <class T>
constexpr char kind_of() {
    if constexpr (std::is_void_v<T>) return 'v';
    else if constexpr (std::is_pointer_v<T>) return 'p';
    else if constexpr (std::is_same_v<T, double>) return 'd';
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 1) return '1';
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 2) return '2';
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 4) return '4';
    else if constexpr (std::is_integral_v<T> && sizeof(T) == 8) return '8';
    else return '?';
}

// Whether a function's result and arguments have the kinds of the entry.
template <class R, class... A>
constexpr bool kinds_match(R (*)(A...), std::string_view kinds) {
    const char actual[] = {kind_of<R>(), ':', kind_of<A>()..., '\0'};
    return std::string_view(actual) == kinds;
}

template <char K>
struct KindType;
template <>
struct KindType<'v'> {
    using type = void;
};
template <>
struct KindType<'d'> {
    using type = double;
};
template <>
struct KindType<'1'> {
    using type = std::int8_t;
};
template <>
struct KindType<'2'> {
    using type = std::int16_t;
};
template <>
struct KindType<'4'> {
    using type = std::int32_t;
};
template <>
struct KindType<'8'> {
    using type = std::int64_t;
};
template <>
struct KindType<'p'> {
    using type = void *;
};

// The unknown value of a result: what an entry returns after keeping an error.
template <class R>
R failed_value() {
    if constexpr (std::is_void_v<R>) return;
    else if constexpr (std::is_same_v<R, const char *>) return UNKNOWN_STRING;
    else if constexpr (std::is_pointer_v<R>) return nullptr;
    else if constexpr (std::is_same_v<R, double>) return DOUBLE_UNKNOWN;
    else if constexpr (std::is_same_v<R, std::int8_t>) return BOOLEAN_UNKNOWN;
    else if constexpr (std::is_same_v<R, std::uint8_t>) return 254;
    else if constexpr (std::is_signed_v<R>) return std::numeric_limits<R>::min();
    else return std::numeric_limits<R>::max() - 1;
}

// ---- Entries ----

// A run-time function whose errors are kept for the caller.
template <auto F>
struct Guard;
template <class R, class... A, R (*F)(A...)>
struct Guard<F> {
    static R call(A... arguments) noexcept {
        try {
            return F(arguments...);
        } catch (...) {
            keep_runtime_error(std::current_exception());
            return failed_value<R>();
        }
    }
};

template <std::size_t ID, auto F>
void *guarded() {
    static_assert(kinds_match(F, KINDS[ID]), "the function does not have the kinds of its entry");
    return reinterpret_cast<void *>(&Guard<F>::call);
}

// A function of the C library (it raises nothing).
template <std::size_t ID, auto F>
void *plain() {
    static_assert(kinds_match(F, KINDS[ID]), "the function does not have the kinds of its entry");
    return reinterpret_cast<void *>(F);
}

// The entry of a run-time function that is not available yet.
template <std::size_t ID, class R, class... A>
struct Stub {
    static R call(A...) noexcept {
        try {
            throw InternalError("The run-time function " + std::string(NAMES[ID]) + " is not available");
        } catch (...) {
            keep_runtime_error(std::current_exception());
        }
        return failed_value<R>();
    }
};

template <std::size_t ID, std::size_t... I>
void *stub_address(std::index_sequence<I...>) {
    return reinterpret_cast<void *>(&Stub<ID, typename KindType<KINDS[ID][0]>::type,
                                          typename KindType<KINDS[ID][2 + I]>::type...>::call);
}

template <std::size_t... ID>
void fill_stubs(std::array<void *, CALLBACK_COUNT> &entries, std::index_sequence<ID...>) {
    ((entries[ID] = stub_address<ID>(std::make_index_sequence<KINDS[ID].size() - 2>())), ...);
}

void copy_bytes(void *destination, const void *source, std::uint64_t count) {
    std::memcpy(destination, source, static_cast<std::size_t>(count));
}

using Unary = double (*)(double);
using Binary = double (*)(double, double);

struct Table {
    std::array<void *, CALLBACK_COUNT> entries{};
    std::array<bool, CALLBACK_COUNT> stub{};
    std::vector<void *> vector;

    Table() {
        fill_stubs(entries, std::make_index_sequence<CALLBACK_COUNT>());
        std::array<void *, CALLBACK_COUNT> stubs = entries;
#define C(id, function) entries[id] = plain<id, function>()
#define E(id, function) entries[id] = guarded<id, &function>()
        C(0, static_cast<Unary>(::acos));
        E(1, age_years);
        C(2, static_cast<Unary>(::asin));
        C(3, static_cast<Unary>(::atan));
        E(4, sorted_int64_contains);
        E(5, blake2_base64);
        E(6, boolean_to_string);
        E(8, capitalize);
        C(9, static_cast<Unary>(::ceil));
        E(10, chr);
        E(11, named_counter_increment);
        E(12, named_counter_take);
        C(13, static_cast<Unary>(::cos));
        E(15, damerau);
        E(16, date_extract_vantrel_calendar);
        E(17, date_extract_vantrel_calendar_pc);
        E(18, date_extract_vantrel_calendar_pe_pc);
        E(19, date_extract_vantrel_fast);
        E(20, date_extract_vantrel);
        E(21, date_vantrel);
        E(22, date_offset_vantrel_calendar);
        E(23, date_offset_vantrel_fast);
        E(24, date_offset_vantrel);
        E(25, date_parse_vantrel);
        E(26, datetime_elapsed_text);
        E(27, datetime_offset_vantrel_fast);
        E(28, datetime_offset_vantrel);
        E(29, datetime_vantrel);
        E(30, datetime_parse_vantrel);
        E(31, debug_boolean);
        E(32, debug_date);
        E(33, debug_integer); // datetimes print as their raw number: the integer printer serves
        E(34, debug_double);
        E(35, debug_fixed100);
        E(36, debug_integer);
        E(37, debug_period);
        E(38, debug_string);
        E(40, dmetaphone_alternate);
        E(41, dmetaphone_match);
        E(42, dmetaphone_primary);
        E(43, double_to_string);
        E(44, dump_boolean);
        E(45, dump_date);
        E(46, dump_datetime);
        E(47, dump_double);
        E(48, dump_fixed100);
        E(49, dump_integer);
        E(50, dump_message);
        E(51, dump_pointer);
        E(52, dump_string);
        E(54, elapsed_time);
        C(55, static_cast<Unary>(::exp));
        C(56, static_cast<Unary>(::floor));
        C(57, static_cast<Binary>(::fmod));
        E(58, format_date_vantrel);
        E(59, format_datetime_vantrel);
        E(62, format_period_vantrel);
        E(63, format_time_vantrel);
        E(64, timevalue_format);
        C(65, static_cast<void (*)(void *)>(std::free));
        E(66, hyperloglog_add_bytes);
        E(67, hyperloglog_combine);
        E(68, hyperloglog_destroy);
        E(69, hyperloglog_init);
        E(70, hyperloglog_size);
        E(71, index_of);
        E(72, info_helper_integer);
        E(73, info_helper_string);
        E(74, integer_counter_combine);
        E(75, integer_counter_add_int8);
        E(76, integer_counter_add_int16);
        E(77, integer_counter_add_int32);
        E(78, integer_counter_add_int64);
        E(79, integer_counter_free);
        E(80, integer_counter_new);
        E(81, integer_counter_read);
        E(82, integer_to_string);
        E(84, great_circle_km);
        E(85, string_length);
        E(86, levenshtein);
        C(90, static_cast<Unary>(::log));
        C(91, static_cast<Unary>(::log10));
        E(94, lower);
        E(95, lpad);
        E(96, ltrim);
        C(97, static_cast<void *(*)(std::size_t)>(std::malloc));
        E(98, map_filename);
        C(99, &copy_bytes);
        C(100, static_cast<void *(*)(void *, int, std::size_t)>(std::memset));
        E(101, mode_row_of_cells);
        E(102, sorted_bytes_contains);
        E(103, now);
        E(104, parse_fixed100);
        E(105, parse_float);
        E(106, parse_float_formatter_new);
        E(107, release_runtime_object);
        E(108, parse_integer);
        E(109, percentile_of_cells);
        E(110, period_end_vantrel_calendar);
        E(111, period_end_vantrel);
        E(112, period_end_vantrel_fast);
        E(113, period_end_vantrel_pc);
        E(114, period_end_vantrel_pc_fast);
        E(115, period_extract_vantrel_fast);
        E(116, period_extract_vantrel);
        E(117, period_offset_vantrel_fast);
        E(118, period_offset_vantrel);
        E(119, period_parse_vantrel);
        E(120, period_vantrel);
        E(121, period_start_vantrel_calendar);
        E(122, period_start_vantrel);
        E(123, period_start_vantrel_fast);
        E(124, period_start_vantrel_pc);
        E(125, period_start_vantrel_pc_fast);
        C(126, static_cast<Binary>(::pow));
        E(127, random_vantrel);
        E(128, regex_compile);
        E(129, regex_free);
        E(130, regexp_match);
        E(131, regexp_subst);
        E(132, regexp_value);
        E(133, replace);
        E(134, reverse);
        E(135, rindex_of);
        C(136, static_cast<Unary>(::round));
        E(137, rpad);
        E(138, rtrim);
        E(139, scan);
        E(140, scan_char);
        E(141, logger_swap_out);
        E(142, logger_restore);
        C(143, static_cast<Unary>(::sin));
        E(144, soundex);
        E(145, control_chart_c4);
        E(146, control_chart_d2);
        E(147, control_chart_d3);
        E(148, bounds_check_failed);
        C(149, static_cast<int (*)(const char *, const char *)>(std::strcmp));
        C(150, static_cast<char *(*)(const char *)>(::strdup));
        E(151, string_allocations_clear);
        E(152, string_allocations_free);
        E(153, string_allocations_new);
        E(154, string_allocations_malloc);
        E(160, string_agg_new);
        E(161, string_agg_merge);
        E(162, string_agg_add);
        E(163, string_agg_finish);
        E(164, string_agg_free);
        C(165, static_cast<std::size_t (*)(const char *)>(std::strlen));
        E(166, substr);
        E(167, raise_test_error);
        E(168, time_string_vantrel);
        E(169, timevalue_parse);
        E(170, token_count);
        E(171, translate);
        E(172, trim);
        C(173, static_cast<Unary>(::trunc));
        E(174, upper);
        E(176, string_compare_collated);
        E(177, weekday_vantrel);
        E(178, weighted_percentile_of_cells);
        E(196, release_runtime_object); // the releaser serves both entries
#undef C
#undef E
        for (std::size_t i = 0; i < CALLBACK_COUNT; ++i) stub[i] = entries[i] == stubs[i];
        vector.assign(entries.begin(), entries.end());
    }
};

const Table &table() {
    static const Table instance;
    return instance;
}

// Built during static initialisation, before any compiled code can run.
[[maybe_unused]] const Table &built_at_start = table();

} // namespace

const std::vector<void *> &callback_table() { return table().vector; }

std::string_view callback_name(CallbackID id) { return NAMES[static_cast<std::size_t>(id)]; }

std::string_view callback_kinds(CallbackID id) { return KINDS[static_cast<std::size_t>(id)]; }

bool callback_is_stub(CallbackID id) { return table().stub[static_cast<std::size_t>(id)]; }

} // namespace Vantrel::Doziv
