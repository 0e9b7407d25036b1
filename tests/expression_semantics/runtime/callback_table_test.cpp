// The callback table: its 200 entries, calls through it, the errors its entries keep for the
// caller, and the conventions that every text function keeps.
#include "tests/expression_semantics/runtime/runtime_test_support.hpp"

#include "expression_semantics/runtime/callback_table.hpp"
#include "expression_semantics/runtime/calendar_functions.hpp"
#include "expression_semantics/runtime/datetime_text_functions.hpp"
#include "expression_semantics/runtime/debug_functions.hpp"
#include "expression_semantics/runtime/parsing_functions.hpp"
#include "expression_semantics/runtime/string_agg.hpp"
#include "expression_semantics/runtime/string_functions.hpp"
#include "expression_semantics/runtime/time_values.hpp"

#include "table/calendar/calendar_names.hpp"

#include <algorithm>
#include <functional>
#include <set>

using namespace runtime_test;
using Vantrel::Doziv::CallbackID;
using Vantrel::Doziv::callback_is_stub;
using Vantrel::Doziv::callback_table;

namespace {

template <class F>
F entry(CallbackID id) {
    return reinterpret_cast<F>(callback_table()[static_cast<std::size_t>(id)]);
}

// The positions whose run-time functions other parts of the engine provide, and the two table
// printers: stubs until those land.
const std::set<int> STUBS = {7,   14,  39,  53,  60,  61,  83,  87,  88,  89,  92,  93,  155, 156, 157, 158,
                             159, 175, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192,
                             193, 194, 195, 197, 198, 199};

} // namespace

TEST(CallbackTable, TwoHundredEntriesInOrder) {
    const auto &table = callback_table();
    ASSERT_EQ(table.size(), 200u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_NE(table[i], nullptr) << i;
        EXPECT_EQ(callback_is_stub(static_cast<CallbackID>(i)), STUBS.count(static_cast<int>(i)) == 1) << i;
    }
    EXPECT_EQ(Vantrel::Doziv::callback_name(CallbackID::acos), "acos");
    EXPECT_EQ(Vantrel::Doziv::callback_name(CallbackID::datetime_second), "datetime_second");
    EXPECT_EQ(static_cast<int>(CallbackID::weekday_vantrel), 177);
    EXPECT_EQ(Vantrel::Doziv::callback_kinds(CallbackID::weekday_vantrel), "1:pp4448");
    // Five entries take no arguments.
    std::vector<int> without_arguments;
    for (int i = 0; i < 200; ++i)
        if (Vantrel::Doziv::callback_kinds(static_cast<CallbackID>(i)).size() == 2) without_arguments.push_back(i);
    EXPECT_EQ(without_arguments, (std::vector<int>{127, 153, 156, 160, 167}));
    // Pairs served by one function.
    EXPECT_EQ(table[33], table[36]);
    EXPECT_EQ(table[107], table[196]);
    // The table is one object for the process.
    EXPECT_EQ(&callback_table(), &table);
}

TEST(CallbackTable, CallsThroughEntries) {
    TestEnv t;
    StringAllocations record;
    EXPECT_EQ(entry<double (*)(double)>(CallbackID::acos)(1.0), 0.0);
    EXPECT_EQ(entry<double (*)(double, double)>(CallbackID::pow)(2.0, 10.0), 1024.0);
    EXPECT_EQ(entry<std::int16_t (*)(std::int32_t, std::uint8_t)>(CallbackID::date_extract_vantrel_fast)(day(2024, 8, 20), 4),
              3);
    EXPECT_EQ(entry<std::int32_t (*)(const char *, const char *)>(CallbackID::index_of)("abcabc", "c"), 3);
    auto *upper_entry = entry<const char *(*)(StringAllocations *, const char *)>(CallbackID::upper);
    EXPECT_EQ(text_of(upper_entry(&record, "abc")), "ABC");
    auto *new_record = entry<StringAllocations *(*)()>(CallbackID::string_allocations_new);
    auto *free_record = entry<void (*)(const Logger *, StringAllocations *)>(CallbackID::string_allocations_free);
    StringAllocations *r = new_record();
    EXPECT_EQ(text_of(upper_entry(r, "x")), "X");
    free_record(t.logger(), r);
    void *block = entry<void *(*)(std::int64_t)>(CallbackID::malloc)(16);
    entry<void *(*)(void *, std::int32_t, std::int64_t)>(CallbackID::memset)(block, 'a', 16);
    char copy[16];
    entry<void (*)(void *, const void *, std::int64_t)>(CallbackID::memcpy)(copy, block, 16);
    EXPECT_EQ(std::string(copy, 16), std::string(16, 'a'));
    entry<void (*)(void *)>(CallbackID::free)(block);
    EXPECT_FALSE(runtime_error_pending());
}

TEST(CallbackTable, EscapingErrorsAreKeptForTheCaller) {
    clear_runtime_error();
    // A function that raises: the entry returns the unknown value and keeps the error.
    EXPECT_EQ(entry<std::int32_t (*)()>(CallbackID::throw_test_exception)(), std::numeric_limits<std::int32_t>::min());
    EXPECT_TRUE(runtime_error_pending());
    try {
        rethrow_runtime_error();
        FAIL();
    } catch (const std::logic_error &error) {
        EXPECT_STREQ(error.what(), "HEY THERE");
    }
    // The unknown date's own error, which the interpreter's callers see directly.
    EXPECT_THROW(date_extract_vantrel_fast(DATE_UNKNOWN, 1), InternalError);
    EXPECT_EQ(entry<std::int16_t (*)(std::int32_t, std::uint8_t)>(CallbackID::date_extract_vantrel_fast)(DATE_UNKNOWN, 1),
              EXTRACT_UNKNOWN);
    EXPECT_THROW(rethrow_runtime_error(), InternalError);
    // A text function that raises gives the unknown string.
    TestEnv t;
    StringAllocations record;
    const auto calendar = standard_calendar();
    auto *extract = entry<std::int16_t (*)(const Logger *, RowIndex, std::int32_t, std::int32_t, const char *,
                                           std::uint64_t)>(CallbackID::date_extract_vantrel_calendar);
    EXPECT_EQ(extract(t.logger(), 0, 0, 5, "fortnight", address_of(*calendar)), EXTRACT_UNKNOWN);
    try {
        rethrow_runtime_error();
        FAIL();
    } catch (const VantrelError &error) {
        EXPECT_NE(std::string(error.what()).find("is not a valid period-type"), std::string::npos);
    }
    // The first error is the one kept.
    auto *thrower = entry<std::int32_t (*)()>(CallbackID::throw_test_exception);
    extract(t.logger(), 0, 0, 5, "fortnight", address_of(*calendar));
    thrower();
    EXPECT_THROW(rethrow_runtime_error(), VantrelError);
    EXPECT_FALSE(runtime_error_pending());
}

TEST(CallbackTable, StubsKeepAnErrorNamingTheFunction) {
    clear_runtime_error();
    auto *log_error_stub =
        entry<void (*)(const void *, RowIndex, std::int32_t, const char *, const char *)>(CallbackID::log_error);
    log_error_stub(nullptr, 0, 0, "x", "y");
    try {
        rethrow_runtime_error();
        FAIL();
    } catch (const InternalError &error) {
        EXPECT_NE(std::string(error.what()).find("The run-time function log_error is not available"), std::string::npos);
    }
    EXPECT_TRUE(std::isnan(
        entry<double (*)(void *, std::int32_t, std::int32_t, std::int32_t)>(CallbackID::load_side_table_double)(nullptr, 0, 0, 0)));
    EXPECT_THROW(rethrow_runtime_error(), InternalError);
    entry<void (*)(const char *, const void *)>(CallbackID::dump_table)("t", nullptr);
    EXPECT_THROW(rethrow_runtime_error(), InternalError);
}

TEST(CallbackTable, AFailedBoundsCheckFailsTheRequestNotTheProcess) {
    clear_runtime_error();
    testing::internal::CaptureStderr();
    entry<void (*)(std::uint32_t, std::uint32_t)>(CallbackID::stop_on_failed_bounds_check)(10, 10);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed bounds check: tried to read row 10 of 10 rows.\n");
    EXPECT_THROW(rethrow_runtime_error(), InternalError);
}

// ---- Conventions of the text functions ----

namespace {

using TextFunction = std::function<const char *(StringAllocations *, const char *)>;

struct TextCase {
    const char *name;
    TextFunction call;
    // Whether any text is a valid input (else only null and empty are compared).
    bool any_text = true;
    // A function whose own rules give a null and an empty input different meanings: what each
    // gives (else the two must give the same).
    const char *from_null = nullptr;
    const char *from_empty = nullptr;
};

// string_agg_finish over the texts b, a, c with the given delimiters.
const char *string_agg_abc(const Env *env, StringAllocations *record, const char *delimiter,
                           const char *final_delimiter) {
    StringAggAccumulator *accumulator = string_agg_new();
    for (const char *text : {"b", "a", "c"}) string_agg_add(&env->logger, accumulator, text);
    const char *joined = string_agg_finish(env, accumulator, record, delimiter, final_delimiter, 0);
    string_agg_free(accumulator);
    return joined;
}

bool listed(const StringAllocations &record, const char *text) {
    return std::find(record.allocations.begin(), record.allocations.end(), text) != record.allocations.end();
}

} // namespace

TEST(RuntimeConventions, TextFunctions) {
    TestEnv t;
    const Logger *l = t.logger();
    const auto calendar = standard_calendar();
    const auto quarters = calendar->period_calendar(Table::Calendar::PeriodElement::YEAR_QUARTER);
    const std::int32_t period = quarters->period(DateValue::from_raw(day(2024, 5, 1))).raw();
    icu::RegexMatcher *matcher = regex_compile(l, "b+", 0, 0);
    const TextCase cases[] = {
        {"blake2_base64", [](auto r, auto s) { return blake2_base64(r, s); }},
        {"capitalize", [](auto r, auto s) { return capitalize(r, s); }},
        {"lower", [](auto r, auto s) { return lower(r, s); }},
        {"upper", [](auto r, auto s) { return upper(r, s); }},
        {"reverse", [](auto r, auto s) { return reverse(r, s); }},
        {"map_filename", [](auto r, auto s) { return map_filename(r, s); }},
        {"lpad text", [](auto r, auto s) { return lpad(r, s, 5, "*"); }},
        {"lpad pad", [](auto r, auto s) { return lpad(r, "x", 5, s); }},
        {"rpad text", [](auto r, auto s) { return rpad(r, s, 5, "ab"); }},
        {"rpad pad", [](auto r, auto s) { return rpad(r, "x", 5, s); }},
        {"ltrim text", [](auto r, auto s) { return ltrim(r, s, nullptr); }},
        {"ltrim set", [](auto r, auto s) { return ltrim(r, " xa", s); }},
        {"rtrim text", [](auto r, auto s) { return rtrim(r, s, "c"); }},
        {"rtrim set", [](auto r, auto s) { return rtrim(r, "ax ", s); }},
        {"trim text", [](auto r, auto s) { return trim(r, s, nullptr); }},
        {"trim set", [](auto r, auto s) { return trim(r, " a ", s); }},
        {"translate text", [](auto r, auto s) { return translate(r, s, "a", "b"); }},
        {"translate from", [](auto r, auto s) { return translate(r, "abc", s, "xyz"); }},
        {"translate to", [](auto r, auto s) { return translate(r, "abc", "abc", s); }},
        {"replace text", [](auto r, auto s) { return replace(r, s, "a", "b"); }},
        {"replace substring", [](auto r, auto s) { return replace(r, "abc", s, "x"); }},
        {"replace replacement", [](auto r, auto s) { return replace(r, "abc", "b", s); }},
        {"substr", [](auto r, auto s) { return substr(r, s, 2, -1); }},
        {"scan text", [l](auto r, auto s) { return scan(l, r, s, 1, ",", nullptr); }},
        {"scan delimiters", [l](auto r, auto s) { return scan(l, r, "a b,c", 2, s, nullptr); }},
        {"scan_char", [](auto r, auto s) { return scan_char(nullptr, r, s, -1, ',', nullptr); }},
        {"soundex", [](auto r, auto s) { return soundex(r, s); }},
        {"dmetaphone_primary", [](auto r, auto s) { return dmetaphone_primary(r, s); }},
        {"dmetaphone_alternate", [](auto r, auto s) { return dmetaphone_alternate(r, s); }},
        {"regexp_value", [matcher](auto r, auto s) { return regexp_value(r, s, matcher); }},
        {"regexp_subst text", [matcher](auto r, auto s) { return regexp_subst(r, s, matcher, "x"); }},
        {"regexp_subst replacement", [matcher](auto r, auto s) { return regexp_subst(r, "abba", matcher, s); }},
        {"string_allocations_strdup", [](auto r, auto s) { return string_allocations_strdup(r, s); }},
        // The samples are no date formats: only null and empty are compared.
        {"format_date format", [&t](auto r, auto s) { return format_date_vantrel(&t.env, 0, 0, r, 100, s); }, false},
        {"format_datetime format",
         [&t](auto r, auto s) { return format_datetime_vantrel(&t.env, 0, 0, r, DATETIME_NULL + 7, s); }, false},
        {"format_period format",
         [&](auto r, auto s) { return format_period_vantrel(&t.env, 0, 0, r, address_of(*quarters), period, s); },
         false},
        {"format_time text", [](auto r, auto s) { return format_time_vantrel(nullptr, 0, 0, r, s, "h:m"); }},
        {"format_time format", [](auto r, auto s) { return format_time_vantrel(nullptr, 0, 0, r, "1:30", s); }},
        {"timevalue_format format", [](auto r, auto s) { return timevalue_format(nullptr, r, 5415, s); }},
        {"info_helper_string", [&t](auto r, auto s) {
             const char *values[] = {s, nullptr, s};
             return info_helper_string(&t.env, 0, 0, r, values, 3);
         }},
        {"elapsed_time dates", [&t](auto r, auto s) { return elapsed_time(&t.env, 0, 0, r, s, "1:0:0", s, "2:0:0"); },
         false},
        {"elapsed_time times", [&t](auto r, auto s) { return elapsed_time(&t.env, 0, 0, r, "", s, "", "2:0:0"); },
         false},
        // The one exception: string_agg's delimiters. A null delimiter is one left out and means
        // ", " (a null final delimiter means the delimiter), while a given empty delimiter puts
        // nothing between the texts; the interpreter passes a delimiter left out as null and a
        // given null delimiter as empty text, so the two must stay apart.
        {"string_agg_finish delimiter", [&t](auto r, auto s) { return string_agg_abc(&t.env, r, s, " and "); }, true,
         "a, b and c", "ab and c"},
        {"string_agg_finish final delimiter", [&t](auto r, auto s) { return string_agg_abc(&t.env, r, "-", s); }, true,
         "a-b-c", "a-bc"},
    };
    const char *samples[] = {"abc", "a b,c", "bbb", "  x  ", "\xF0\x9F\x98\x80", "a,,b", "Ashcraft", "12:30:05"};
    for (const TextCase &c : cases) {
        StringAllocations record;
        // A null text and an empty text are one input, but for the exceptions.
        const std::string from_null = text_of(c.call(&record, nullptr));
        const std::string from_empty = text_of(c.call(&record, ""));
        if (c.from_null) {
            EXPECT_EQ(from_null, c.from_null) << c.name;
            EXPECT_EQ(from_empty, c.from_empty) << c.name;
        } else {
            EXPECT_EQ(from_null, from_empty) << c.name;
        }
        if (!c.any_text) continue;
        for (const char *sample : samples) {
            const std::uint64_t before = record.count;
            const char *result = c.call(&record, sample);
            // Never the unknown string here: no input is unknown and none is invalid.
            EXPECT_FALSE(is_unknown_string(result)) << c.name << " " << sample;
            if (result == nullptr || is_unknown_string(result)) continue;
            // Never the empty text; always a copy listed in the record.
            EXPECT_NE(*result, '\0') << c.name << " " << sample;
            EXPECT_TRUE(listed(record, result)) << c.name << " " << sample;
            EXPECT_GT(record.count, before) << c.name;
            EXPECT_NE(result, sample) << c.name;
        }
    }
    regex_free(matcher);
    EXPECT_TRUE(t.errors().empty()) << ::testing::PrintToString(t.errors());
}

TEST(RuntimeConventions, NumberResultsOfTexts) {
    TestEnv t;
    // Functions of texts with other results: null and empty alike.
    const std::function<std::int64_t(const char *)> functions[] = {
        [](const char *s) { return index_of(s, "a"); },
        [](const char *s) { return index_of("abc", s); },
        [](const char *s) { return rindex_of(s, "a"); },
        [](const char *s) { return string_length(s); },
        [](const char *s) { return token_count(s, ","); },
        [](const char *s) { return token_count("a b,c", s); },
        [](const char *s) { return levenshtein(s, "abc"); },
        [](const char *s) { return damerau("abc", s); },
        [](const char *s) { return dmetaphone_match(s, "Smith"); },
        [](const char *s) { return dmetaphone_match(s, nullptr); },
        [](const char *s) { return parse_integer(s); },
        [](const char *s) { return parse_fixed100(s); },
        [](const char *s) { return timevalue_parse(s); },
        [&t](const char *s) { return string_compare_collated(s, nullptr, &t.env); },
        [&t](const char *s) { return string_compare_collated("a", s, &t.env); },
        [&t](const char *s) { return date_parse_vantrel(t.logger(), 0, 0, s, nullptr, nullptr); },
        [&t](const char *s) { return datetime_parse_vantrel(t.logger(), 0, 0, s, nullptr); },
        [&t](const char *s) { return date_extract_vantrel(t.logger(), 0, 0, 100, s); },
        [&t](const char *s) { return date_offset_vantrel(t.logger(), 0, 0, 100, s, 1); },
        [&t](const char *s) { return period_start_vantrel(t.logger(), "", 0, 0, 100, s); },
    };
    for (std::size_t i = 0; i < std::size(functions); ++i) EXPECT_EQ(functions[i](nullptr), functions[i]("")) << i;
    EXPECT_TRUE(t.errors().empty());
}

TEST(RuntimeConventions, TheUnknownStringWhereFunctionsNameIt) {
    TestEnv t;
    StringAllocations r;
    const auto calendar = standard_calendar();
    const auto quarters = calendar->period_calendar(Table::Calendar::PeriodElement::YEAR_QUARTER);
    const std::uint64_t q = address_of(*quarters);
    testing::internal::CaptureStderr();
    dump_string("s", UNKNOWN_STRING);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DEBUG: s: <unknown>\n");
    EXPECT_EQ(period_parse_vantrel(t.logger(), 0, 0, q, UNKNOWN_STRING, nullptr, nullptr, 0), PERIOD_UNKNOWN);
    EXPECT_EQ(period_parse_vantrel(t.logger(), 0, 0, q, "2024 Q1", UNKNOWN_STRING, nullptr, 1), PERIOD_UNKNOWN);
    EXPECT_EQ(date_offset_vantrel(t.logger(), 0, 0, 100, UNKNOWN_STRING, 1), DATE_UNKNOWN);
    EXPECT_EQ(period_offset_vantrel(t.logger(), 0, 0, q, 3, UNKNOWN_STRING, 1), PERIOD_UNKNOWN);
    EXPECT_EQ(period_end_vantrel_pc(t.logger(), "", 0, 0, q, 3, UNKNOWN_STRING), DATE_UNKNOWN);
    EXPECT_EQ(text_of(timevalue_format(nullptr, &r, 5, UNKNOWN_STRING)), "<UNKNOWN>");
    EXPECT_TRUE(t.errors().empty());
    // Results are the unknown string exactly where a function names it.
    EXPECT_EQ(text_of(lpad(&r, "x", -1, nullptr)), "<UNKNOWN>");
    EXPECT_EQ(text_of(regexp_value(&r, "x", nullptr)), "<UNKNOWN>");
    EXPECT_EQ(text_of(time_string_vantrel(nullptr, &r, DATETIME_UNKNOWN)), "<UNKNOWN>");
    EXPECT_EQ(text_of(datetime_elapsed_text(&r, DATETIME_UNKNOWN, 0)), "<UNKNOWN>");
}
