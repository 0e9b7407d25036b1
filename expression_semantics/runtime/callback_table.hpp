// The callback table: the 200 run-time functions that compiled expression code calls by number.
// Every compiled function receives the address of the first entry; entry k is the function of
// CallbackID k, called with the platform's C calling convention and the argument and result kinds
// the table lists for it. Built once, read-only afterwards and read by all threads without locks.
//
// Kinds, result first: "<result>:<arguments>", each one character: v void (results only),
// d double, 1 8-bit, 2 16-bit and 4 32-bit integer (row and string indexes, period values
// included), 8 64-bit integer (calendar addresses included), p pointer.
//
// No exception leaves an entry: an entry whose function raises keeps the error for the calling
// thread (keep_runtime_error) and returns the unknown value of its result (the unknown string for
// texts, a null pointer for objects); the C++ code that ran the compiled function rethrows it with
// rethrow_runtime_error. Entries of run-time functions that other parts of the engine provide are
// stubs until those land: they keep an InternalError naming the function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#define VANTREL_CALLBACKS(X) \
    X(0, acos, "d:d") \
    X(1, age_vantrel, "4:44") \
    X(2, asin, "d:d") \
    X(3, atan, "d:d") \
    X(4, binary_search_int64, "1:p48") \
    X(5, blake2, "p:pp") \
    X(6, bool_to_string, "p:p1") \
    X(7, bucket_append_row, "v:p184") \
    X(8, capitalize, "p:pp") \
    X(9, ceil, "d:d") \
    X(10, chr, "p:p1") \
    X(11, cnt_increment, "v:p") \
    X(12, cnt_read_and_reset, "4:p") \
    X(13, cos, "d:d") \
    X(14, count_unique_values_adaptor, "4:pp44288p") \
    X(15, damerau, "4:pp") \
    X(16, date_extract_vantrel_calendar, "2:p444p8") \
    X(17, date_extract_vantrel_calendar_pc, "2:p4448") \
    X(18, date_extract_vantrel_calendar_pe_pc, "2:p44418") \
    X(19, date_extract_vantrel_fast, "2:41") \
    X(20, date_extract_vantrel, "2:p444p") \
    X(21, date_from_ymd_vantrel, "4:p44888") \
    X(22, date_offset_vantrel_calendar, "4:p444p48") \
    X(23, date_offset_vantrel_fast, "4:p44414") \
    X(24, date_offset_vantrel, "4:p444p4") \
    X(25, date_parse_vantrel, "4:p44ppp") \
    X(26, datetime_elapsed_time, "p:p88") \
    X(27, datetime_offset_vantrel_fast, "8:p44814") \
    X(28, datetime_offset_vantrel, "8:p448p4") \
    X(29, datetime_pack_vantrel, "8:p4444") \
    X(30, datetime_parse_vantrel, "8:p44pp") \
    X(31, debug_log_bool, "v:pp1") \
    X(32, debug_log_date, "v:pp4") \
    X(33, debug_log_datetime, "v:pp8") \
    X(34, debug_log_double, "v:ppd") \
    X(35, debug_log_fixed100, "v:pp8") \
    X(36, debug_log_integer, "v:pp8") \
    X(37, debug_log_period, "v:pp48") \
    X(38, debug_log_string, "v:ppp") \
    X(39, debug_log_table, "v:ppp") \
    X(40, dmetaphone_alt, "p:pp") \
    X(41, dmetaphone_match, "1:pp") \
    X(42, dmetaphone_primary, "p:pp") \
    X(43, double_to_string, "p:pd") \
    X(44, dump_bool, "v:p1") \
    X(45, dump_date, "v:p4") \
    X(46, dump_datetime, "v:p8") \
    X(47, dump_double, "v:pd") \
    X(48, dump_fixed100, "v:p8") \
    X(49, dump_integer, "v:p8") \
    X(50, dump_line, "v:p") \
    X(51, dump_pointer, "v:pp") \
    X(52, dump_string, "v:pp") \
    X(53, dump_table, "v:pp") \
    X(54, elapsed_time, "p:p44ppppp") \
    X(55, exp, "d:d") \
    X(56, floor, "d:d") \
    X(57, fmod, "d:dd") \
    X(58, format_date, "p:p44p4p") \
    X(59, format_datetime, "p:p44p8p") \
    X(60, format_double, "p:p44pdp") \
    X(61, format_integer, "p:p44p8p") \
    X(62, format_period, "p:p44p84p") \
    X(63, format_time, "p:p44ppp") \
    X(64, format_timevalue, "p:pp8p") \
    X(65, free, "v:p") \
    X(66, hyperloglog_add, "v:pp8") \
    X(67, hyperloglog_combine, "v:pp") \
    X(68, hyperloglog_destroy, "v:p") \
    X(69, hyperloglog_init, "v:1p") \
    X(70, hyperloglog_size, "d:p") \
    X(71, index_of, "4:pp") \
    X(72, info_helper_integer, "8:p44p8") \
    X(73, info_helper_string, "p:p44pp8") \
    X(74, integer_counter_combine, "v:pp") \
    X(75, integer_counter_feed_i8, "v:p1") \
    X(76, integer_counter_feed_i16, "v:p2") \
    X(77, integer_counter_feed_i32, "v:p4") \
    X(78, integer_counter_feed_i64, "v:p8") \
    X(79, integer_counter_free, "v:p") \
    X(80, integer_counter_new, "p:1") \
    X(81, integer_counter_read, "8:p") \
    X(82, integer_to_string, "p:p8") \
    X(83, is_in_sorted_strings, "1:ppp4") \
    X(84, kilometers_between, "d:dddd") \
    X(85, length, "4:p") \
    X(86, levenshtein, "4:pp") \
    X(87, load_side_table_double, "d:p444") \
    X(88, load_side_table_integer, "8:p444") \
    X(89, load_side_table_string, "p:p444") \
    X(90, log, "d:d") \
    X(91, log10, "d:d") \
    X(92, log_error, "v:p44pp") \
    X(93, log_warning, "v:p44pp") \
    X(94, lower, "p:pp") \
    X(95, lpad_string, "p:pp4p") \
    X(96, ltrim_string, "p:ppp") \
    X(97, malloc, "p:8") \
    X(98, map_filename, "p:pp") \
    X(99, memcpy, "v:pp8") \
    X(100, memset, "p:p48") \
    X(101, mode_row, "4:p24p4p") \
    X(102, multiselect_contains, "1:pp48") \
    X(103, now, "8:p") \
    X(104, parse_fixed100, "8:p") \
    X(105, parse_float, "d:ppp") \
    X(106, parse_float_setup, "p:p") \
    X(107, parse_float_teardown, "v:p") \
    X(108, parse_integer, "8:p") \
    X(109, percentile, "d:pp42dp") \
    X(110, period_end_calendar, "4:pp444p8") \
    X(111, period_end_date, "4:pp444p") \
    X(112, period_end_date_fast, "4:pp4441") \
    X(113, period_end_period, "4:pp4484p") \
    X(114, period_end_period_fast, "4:pp44841") \
    X(115, period_extract_vantrel_fast, "2:841") \
    X(116, period_extract_vantrel, "2:p4484p") \
    X(117, period_offset_vantrel_fast, "4:p448414") \
    X(118, period_offset_vantrel, "4:p4484p4") \
    X(119, period_parse_vantrel, "4:p448ppp1") \
    X(120, period_vantrel, "4:p4484") \
    X(121, period_start_calendar, "4:pp444p8") \
    X(122, period_start_date, "4:pp444p") \
    X(123, period_start_date_fast, "4:pp4441") \
    X(124, period_start_period, "4:pp4484p") \
    X(125, period_start_period_fast, "4:pp44841") \
    X(126, pow, "d:dd") \
    X(127, random_real, "d:") \
    X(128, regexp_compile, "p:pp11") \
    X(129, regexp_free, "v:p") \
    X(130, regexp_match, "1:pp") \
    X(131, regexp_subst, "p:pppp") \
    X(132, regexp_value, "p:ppp") \
    X(133, replace_all, "p:pppp") \
    X(134, reverse_string, "p:pp") \
    X(135, rindex_of, "4:pp") \
    X(136, round, "d:d") \
    X(137, rpad_string, "p:pp4p") \
    X(138, rtrim_string, "p:ppp") \
    X(139, scan_fields, "p:ppp4pp") \
    X(140, scan_fields_fast, "p:ppp41p") \
    X(141, silence_logger_begin, "p:p") \
    X(142, silence_logger_end, "v:pp") \
    X(143, sin, "d:d") \
    X(144, soundex_code, "p:pp") \
    X(145, stats_c4_constant, "d:8") \
    X(146, stats_d2_constant, "d:8") \
    X(147, stats_d3_constant, "d:8") \
    X(148, stop_on_failed_bounds_check, "v:44") \
    X(149, strcmp, "4:pp") \
    X(150, strdup, "p:p") \
    X(151, string_allocations_clear, "v:p") \
    X(152, string_allocations_free, "v:pp") \
    X(153, string_allocations_new, "p:") \
    X(154, string_allocations_new_buffer, "p:p8") \
    X(155, string_translator_delete, "v:p") \
    X(156, string_translator_new, "p:") \
    X(157, string_translator_size, "4:p") \
    X(158, string_translator_use, "4:pp") \
    X(159, string_translator_value, "p:p4") \
    X(160, string_unique_set_alloc, "p:") \
    X(161, string_unique_set_combine, "v:pp") \
    X(162, string_unique_set_insert, "1:ppp") \
    X(163, string_unique_set_join, "p:ppppp1") \
    X(164, string_unique_set_release, "v:p") \
    X(165, strlen, "8:p") \
    X(166, substr, "p:pp44") \
    X(167, throw_test_exception, "4:") \
    X(168, time_string, "p:pp8") \
    X(169, timevalue, "8:p") \
    X(170, token_count, "4:pp") \
    X(171, translate, "p:pppp") \
    X(172, trim, "p:ppp") \
    X(173, trunc, "d:d") \
    X(174, upper, "p:pp") \
    X(175, use_string_trampoline, "4:pp") \
    X(176, utf8_collate_compare, "4:ppp") \
    X(177, weekday_vantrel, "1:pp4448") \
    X(178, weighted_percentile, "d:p2p2p4dp") \
    X(179, is_in_formatted_numeric_new, "p:pp") \
    X(180, is_in_formatted_numeric_delete, "v:p") \
    X(181, is_in_formatted_integer, "p:pp8") \
    X(182, is_in_formatted_fixed100, "p:pp8") \
    X(183, is_in_formatted_double, "p:ppd") \
    X(184, is_in_formatted_boolean_new, "p:pp") \
    X(185, is_in_formatted_boolean, "p:pp1") \
    X(186, is_in_formatted_boolean_delete, "v:p") \
    X(187, is_in_formatted_date_new, "p:pp") \
    X(188, is_in_formatted_date, "p:pp4") \
    X(189, is_in_formatted_date_delete, "v:p") \
    X(190, is_in_formatted_datetime_new, "p:pp") \
    X(191, is_in_formatted_datetime, "p:pp8") \
    X(192, is_in_formatted_datetime_delete, "v:p") \
    X(193, timezone_new, "p:ppp") \
    X(194, vantrel_datetime_shift, "8:8p") \
    X(195, datetime_shift_by_name, "8:p8pp") \
    X(196, timezone_delete, "v:p") \
    X(197, datetime_hour, "1:8") \
    X(198, datetime_minute, "1:8") \
    X(199, datetime_second, "1:8")


namespace Vantrel::Doziv {

enum class CallbackID : std::uint8_t {
#define VANTREL_CALLBACK_ENUMERATOR(id, name, kinds) name = id,
    VANTREL_CALLBACKS(VANTREL_CALLBACK_ENUMERATOR)
#undef VANTREL_CALLBACK_ENUMERATOR
};

inline constexpr std::size_t CALLBACK_COUNT = 200;

// The table: CALLBACK_COUNT function addresses in CallbackID order. Compiled code receives data().
const std::vector<void *> &callback_table();
// The name and the kinds of an entry.
std::string_view callback_name(CallbackID id);
std::string_view callback_kinds(CallbackID id);
// Whether the entry is a stub of a run-time function that is not available yet.
bool callback_is_stub(CallbackID id);

} // namespace Vantrel::Doziv
