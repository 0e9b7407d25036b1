// The lookup's own cases: the summary words and codes, the type-info byte, the inverse of the
// base keys, range positions and range matching (integers, doubles, strings), strict conflicts
// and their warning, the base-row limit, the refused keys and summaries, required dimensions,
// working sets, the fill's checks, and the two roads on a table large enough to run in parallel.
#include "table/lookup.hpp"
#include "table/lookup_internals.hpp"

#include "tests/table/lookup_test_support.hpp"
#include "tests/table/table_test_support.hpp"

#include "common/env.hpp"
#include "common/logger.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

using namespace lookup_test;
using table_test::internal_message;
using table_test::message_of;
using table_test::timer_names;
namespace lookup_detail = Vantrel::Table::detail;

namespace {

const ColumnType I32 = integer_type(4, true);
const ColumnType I32N = integer_type(4, true).with_nulls().with_unknowns();
const ColumnType U8 = integer_type(1, false);

constexpr std::uint32_t NULL32 = 0x80000001u;
constexpr std::uint32_t UNKNOWN32 = 0x80000000u;

std::vector<RawColumn> run(const TableBase &base, const TableBase &look, LookupSummary summary, std::vector<LookupKey> keys,
                           std::vector<LookupRangeKey> range_keys, std::vector<unsigned> values,
                           const WorkingSet *base_ws = nullptr, const WorkingSet *lookup_ws = nullptr,
                           const Logger *logger = nullptr, const Env *env = nullptr, Origin origin = Origin()) {
    return lookup(base, base_ws, look, lookup_ws, summary, std::move(keys), std::move(range_keys), std::move(values),
                  std::move(origin), logger, env);
}

std::vector<std::uint64_t> bits_of(const std::vector<std::uint32_t> &cells) { return {cells.begin(), cells.end()}; }

// The text of a VantrelError that f raises ("" for none or another kind).
std::string error_text(const std::function<void()> &f) { return message_of<VantrelError>(f); }

TEST(LookupSummary, ParsedExactlyAndCaseSensitively) {
    const std::pair<const char *, LookupSummary> words[] = {{"first", LookupSummary::first},
                                                            {"last", LookupSummary::last},
                                                            {"any", LookupSummary::last},
                                                            {"strict", LookupSummary::strict}};
    for (const auto &[word, summary] : words) EXPECT_EQ(parse_lookup_summary(word), summary) << word;
    // "cross" is a value joins are given, not a resolution a word can ask a lookup for.
    for (const char *word : {"cross", "First", "LAST", "", " any", "strict "})
        EXPECT_EQ(error_text([&] { parse_lookup_summary(word); }),
                  "Lookup resolve-duplicates tag must be 'any', 'first', 'last', or 'strict'")
            << word;
    EXPECT_EQ(static_cast<int>(LookupSummary::default_last), 0);
    EXPECT_EQ(static_cast<int>(LookupSummary::cross), 4);
    EXPECT_EQ(static_cast<int>(LookupSummary::default_strict), 5);
}

TEST(LookupTypeInfo, FollowsWidthAndSign) {
    const std::pair<ColumnType, int> cases[] = {
        {integer_type(1, true), 0},         {integer_type(2, true), 1},
        {integer_type(4, true), 2},         {integer_type(8, true), 3},
        {integer_type(1, false), 4},        {integer_type(2, false), 5},
        {integer_type(4, false), 6},        {double_type().with_nulls(), 7},
        {ColumnType::string_column(2), 5},  {ColumnType::date_column(4, TypeSignedness::SIGNED), 2},
    };
    for (const auto &[type, code] : cases) EXPECT_EQ(make_type_info(type), code) << type.describe();
}

TEST(LookupInverse, InitialsAndSuccessors) {
    const RawColumn keys = cells_column<std::int32_t>("k", I32, {7, 3, 7, 7});
    const Inverse<NumericInitials> inverse = inverse_single_numeric(keys.type(), keys.head(), nullptr, 4);
    EXPECT_EQ(inverse.initials.dense.size(), 262144u);
    EXPECT_EQ(inverse.initials.find(7), std::optional<std::uint32_t>(3));
    EXPECT_EQ(inverse.initials.find(3), std::optional<std::uint32_t>(1));
    EXPECT_EQ(inverse.initials.find(5), std::nullopt);
    EXPECT_EQ(inverse.successors, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0, 2}));

    // Through a working set the successors are indexed by position, the keys read from the rows.
    const WorkingSet ws = working_set({3, 1, 0});
    const Inverse<NumericInitials> through = inverse_single_numeric(keys.type(), keys.head(), &ws, 3);
    EXPECT_EQ(through.initials.find(7), std::optional<std::uint32_t>(2));
    EXPECT_EQ(through.successors, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0}));

    // Negative keys and keys past the dense slots go to the ordered map.
    const RawColumn wide = cells_column<std::int64_t>("k", integer_type(8, true), {-5, 262144, -5, 262144});
    const Inverse<NumericInitials> overflow = inverse_single_numeric(wide.type(), wide.head(), nullptr, 4);
    ASSERT_TRUE(overflow.initials.overflow);
    EXPECT_EQ(overflow.initials.overflow->size(), 2u);
    EXPECT_EQ(overflow.initials.find(-5), std::optional<std::uint32_t>(2));
    EXPECT_EQ(overflow.initials.find(262144), std::optional<std::uint32_t>(3));

    // One-byte sentinels become the 64-bit ones only when the type admits nulls or unknowns.
    const std::vector<std::int8_t> bytes = {-128, -127};
    const RawColumn flagged = cells_column<std::int8_t>("k", integer_type(1, true).with_nulls(), bytes);
    const Inverse<NumericInitials> sentinels = inverse_single_numeric(flagged.type(), flagged.head(), nullptr, 2);
    EXPECT_EQ(sentinels.initials.find(KEY_UNKNOWN), std::optional<std::uint32_t>(0));
    EXPECT_EQ(sentinels.initials.find(KEY_NULL), std::optional<std::uint32_t>(1));
    const RawColumn plain = cells_column<std::int8_t>("k", integer_type(1, true), bytes);
    const Inverse<NumericInitials> ordinary = inverse_single_numeric(plain.type(), plain.head(), nullptr, 2);
    EXPECT_EQ(ordinary.initials.find(-128), std::optional<std::uint32_t>(0));
    EXPECT_EQ(ordinary.initials.find(KEY_UNKNOWN), std::nullopt);

    const Inverse<NumericInitials> none = inverse_single_numeric(keys.type(), keys.head(), nullptr, 0);
    EXPECT_TRUE(none.successors.empty());
}

// A lookup table of ranges [begin, end] with a value column holding 1, 2, ...
RawTable range_table(ColumnType type, const std::vector<std::int64_t> &begins, const std::vector<std::int64_t> &ends) {
    std::vector<std::int32_t> ids(begins.size());
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<std::int32_t>(i + 1);
    return RawTable(TableProperties(), {cells_column("begin", type, begins), cells_column("end", type, ends),
                                        cells_column("id", I32, ids)});
}

TEST(LookupRange, IntegerRangesIncludeBothBounds) {
    const ColumnType t = integer_type(8, true).with_nulls().with_unknowns();
    const RawTable look = range_table(t, {5, 20}, {10, 30});
    const RawTable base(TableProperties(), {cells_column<std::int64_t>("x", t, {5, 7, 10, 20, 30, 4, 11, 15, 31})});
    const auto out = run(base, look, LookupSummary::last, {}, {{0, 0, 1}}, {2});
    EXPECT_EQ(cell_bits(out[0]), bits_of({1, 1, 1, 2, 2, NULL32, NULL32, NULL32, NULL32}));

    // The converter: positions 2i + 1 on the values, 2i between them.
    const RangeConverterImpl<std::int64_t> converter(look, nullptr, {0, 0, 1});
    EXPECT_EQ(converter.values(), (std::vector<std::int64_t>{5, 10, 20, 30}));
    EXPECT_EQ(converter.convert(4), 0);
    EXPECT_EQ(converter.convert(5), 1);
    EXPECT_EQ(converter.convert(7), 2);
    EXPECT_EQ(converter.convert(31), 8);
    EXPECT_EQ(converter.convert(KEY_NULL), -1);
    EXPECT_EQ(converter.convert(KEY_UNKNOWN), KEY_UNKNOWN);
    EXPECT_EQ(converter.position_range(5, 10), std::make_pair(1u, 4u));
    EXPECT_EQ(converter.position_range(KEY_NULL, KEY_NULL), std::make_pair(0u, 9u));
    EXPECT_EQ(converter.position_range(KEY_UNKNOWN, 10), std::make_pair(0u, 0u));

    // A converter over a lookup working set collects its rows only.
    const WorkingSet second = working_set({1});
    EXPECT_EQ(RangeConverterImpl<std::int64_t>(look, &second, {0, 0, 1}).values(), (std::vector<std::int64_t>{20, 30}));
    // Rows with begin = end = 3: values {3}; 2 -> 0, 3 -> 1, 4 -> 2.
    const RawTable threes = range_table(t, {3, 3}, {3, 3});
    const RangeConverterImpl<std::int64_t> single(threes, nullptr, {0, 0, 1});
    EXPECT_EQ(single.values(), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(std::vector<std::int64_t>({single.convert(2), single.convert(3), single.convert(4)}),
              (std::vector<std::int64_t>{0, 1, 2}));
}

TEST(LookupRange, NullBoundsOpenUnknownBoundsClose) {
    const ColumnType t = integer_type(4, true).with_nulls().with_unknowns();
    const std::int64_t null = std::int32_t(NULL32), unknown = std::int32_t(UNKNOWN32);
    struct Case {
        const char *what;
        std::int64_t begin, end;
        std::vector<std::uint32_t> expected; // for the base values -100, 3, 10, 11, null, unknown
    };
    const Case cases[] = {
        {"null begin", null, 10, {1, 1, 1, NULL32, NULL32, UNKNOWN32}},
        {"null end", 3, null, {NULL32, 1, 1, 1, NULL32, UNKNOWN32}},
        {"both null", null, null, {1, 1, 1, 1, NULL32, UNKNOWN32}},
        {"unknown begin", unknown, 10, {NULL32, NULL32, NULL32, NULL32, NULL32, UNKNOWN32}},
        {"unknown end", 3, unknown, {NULL32, NULL32, NULL32, NULL32, NULL32, UNKNOWN32}},
        {"begin after end", 11, 3, {NULL32, NULL32, NULL32, NULL32, NULL32, UNKNOWN32}},
    };
    for (const Case &c : cases) {
        const RawTable look(TableProperties(), {cells_column<std::int32_t>("b", t, {std::int32_t(c.begin)}),
                                                cells_column<std::int32_t>("e", t, {std::int32_t(c.end)}),
                                                cells_column<std::int32_t>("id", I32, {1})});
        const RawTable base(TableProperties(), {cells_column<std::int32_t>("x", t, {-100, 3, 10, 11, std::int32_t(NULL32),
                                                                                    std::int32_t(UNKNOWN32)})});
        const auto out = run(base, look, LookupSummary::first, {}, {{0, 0, 1}}, {2});
        EXPECT_EQ(cell_bits(out[0]), bits_of(c.expected)) << c.what;
        EXPECT_TRUE(out[0].type().is_unknowable()) << c.what; // the unknown base key
    }
}

TEST(LookupRange, DoubleBounds) {
    const ColumnType t = double_type().with_nulls().with_unknowns();
    const RawTable look(TableProperties(), {cells_column<double>("b", t, {0.5}), cells_column<double>("e", t, {1.5}),
                                            cells_column<std::int32_t>("id", I32, {1})});
    const double nan = std::numeric_limits<double>::quiet_NaN(), minus_infinity = -std::numeric_limits<double>::infinity();
    const RawTable base(TableProperties(),
                        {cells_column<double>("x", t, {0.5, 1.5, 1.5000001, 0.4999999, 1.0, minus_infinity, nan})});
    const auto out = run(base, look, LookupSummary::last, {}, {{0, 0, 1}}, {2});
    EXPECT_EQ(cell_bits(out[0]), bits_of({1, 1, NULL32, NULL32, 1, NULL32, UNKNOWN32}));

    // A NaN bound matches nothing; negative infinity leaves its side open.
    const RawTable open(TableProperties(), {cells_column<double>("b", t, {minus_infinity, nan}),
                                            cells_column<double>("e", t, {1.0, 9.0}),
                                            cells_column<std::int32_t>("id", I32, {1, 2})});
    const auto open_out = run(base, open, LookupSummary::last, {}, {{0, 0, 1}}, {2});
    EXPECT_EQ(cell_bits(open_out[0]), bits_of({1, NULL32, NULL32, 1, 1, NULL32, UNKNOWN32}));
}

TEST(LookupRange, StringRangesFollowTheMergedOrder) {
    const ColumnType s = ColumnType::string_column(4).with_nulls();
    const std::vector<std::string> base_texts = {"a", "b", "c", "d", "e"};
    const RawTable base(TableProperties(), {cells_column<std::uint32_t>("x", s, {0, 1, 2, 3, 4, 0xFFFFFFFF},
                                                                        strings_table(base_texts, StringOrdering::lexical))});
    // Begin "b" and end "d", each in a table of its own; then a null begin with end "d".
    const RawTable look(TableProperties(),
                        {cells_column<std::uint32_t>("b", s, {1, 0xFFFFFFFF}, strings_table({"a", "b"}, StringOrdering::lexical)),
                         cells_column<std::uint32_t>("e", s, {0, 0}, strings_table({"d"}, StringOrdering::lexical)),
                         cells_column<std::int32_t>("id", I32, {1, 2})});
    const auto out = run(base, look, LookupSummary::first, {}, {{0, 0, 1}}, {2});
    EXPECT_EQ(cell_bits(out[0]), bits_of({2, 1, 1, 1, NULL32, NULL32}));
    const WorkingSet first_only = working_set({0});
    const auto first = run(base, look, LookupSummary::first, {}, {{0, 0, 1}}, {2}, nullptr, &first_only);
    EXPECT_EQ(cell_bits(first[0]), bits_of({NULL32, 1, 1, 1, NULL32, NULL32}));

    // Tables holding the same strings: identity maps; values are every string index.
    const RawTable same(TableProperties(), {cells_column<std::uint32_t>("x", s, {0}, strings_table(base_texts, StringOrdering::lexical)),
                                            cells_column<std::uint32_t>("y", s, {4}, strings_table(base_texts, StringOrdering::lexical))});
    const StringRangeConverter identity(same, same, {0, 0, 1});
    EXPECT_EQ(identity.values(), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(identity.begin_map(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));

    // Lexical with case-insensitive combine to lexical; natural with either is refused.
    auto table_with = [&](StringOrdering begin, StringOrdering end, const std::string &end_locale = "en_US") {
        return RawTable(TableProperties(),
                        {cells_column<std::uint32_t>("x", s, {0}, strings_table({"b"}, StringOrdering::lexical)),
                         cells_column<std::uint32_t>("b", s, {0}, strings_table({"a"}, begin)),
                         cells_column<std::uint32_t>("e", s, {0}, strings_table({"c"}, end, end_locale)),
                         cells_column<std::int32_t>("id", I32, {1})});
    };
    const RawTable mixed = table_with(StringOrdering::case_insensitive, StringOrdering::lexical);
    EXPECT_EQ(cell_bits(run(mixed, mixed, LookupSummary::last, {}, {{0, 1, 2}}, {3})[0]), bits_of({1}));
    const RawTable natural = table_with(StringOrdering::natural, StringOrdering::lexical);
    const Origin origin("flow.sdl", 3, 4);
    try {
        run(natural, natural, LookupSummary::last, {}, {{0, 1, 2}}, {3}, nullptr, nullptr, nullptr, nullptr, origin);
        ADD_FAILURE() << "natural with lexical orderings accepted";
    } catch (const VantrelError &e) {
        EXPECT_STREQ(e.what(), "Incompatible string ordering schemes on range keys.");
        EXPECT_EQ(e.origin(), origin);
        ASSERT_NE(e.cause(), nullptr);
        EXPECT_STREQ(e.cause()->what(), "Incompatible string ordering schemes on range keys.");
    }
    const RawTable locales = table_with(StringOrdering::lexical, StringOrdering::lexical, "de_DE");
    EXPECT_EQ(internal_message([&] { run(locales, locales, LookupSummary::last, {}, {{0, 1, 2}}, {3}); }),
              "Assertion failed: t->locale() == locale");
}

TEST(LookupRange, BoundColumnsMustShareTheBaseInterpretation) {
    const RawTable look(TableProperties(), {cells_column<std::int32_t>("b", I32, {1}),
                                            cells_column<std::int32_t>("e", ColumnType::date_column(4, TypeSignedness::SIGNED), {2}),
                                            cells_column<std::int32_t>("id", I32, {1})});
    const RawTable base(TableProperties(), {cells_column<std::int32_t>("x", I32, {1})});
    EXPECT_EQ(internal_message([&] { run(base, look, LookupSummary::last, {}, {{0, 0, 1}}, {2}); }),
              "Assertion failed: base_table.column_type(rkey.base_column).interpretation() == "
              "lookup_table.column_type(rkey.lookup_end_column).interpretation()");
    // Without value columns nothing is checked.
    EXPECT_TRUE(run(base, look, LookupSummary::last, {}, {{0, 0, 1}}, {}).empty());
}

// Base keys 1, 2, 1, 3 against lookup keys 1, 1 with values 5 and 7.
struct Duplicates {
    RawTable base{TableProperties(), {cells_column<std::int32_t>("k", I32, {1, 2, 1, 3})}};
    RawTable look{TableProperties(), {cells_column<std::int32_t>("k", I32, {1, 1}), cells_column<std::int32_t>("V", I32, {5, 7})}};
};

TEST(LookupSummaries, FirstLastStrictAndTheStrictWarning) {
    const Duplicates d;
    for (auto road : {lookup_detail::LookupRoad::automatic, lookup_detail::LookupRoad::grouped}) {
        auto with = [&](LookupSummary summary, const Logger *logger = nullptr, Origin origin = Origin()) {
            return lookup_detail::lookup_by_road(road, d.base, nullptr, d.look, nullptr, summary, {{0, 0}}, {}, {1}, origin,
                                          logger, nullptr);
        };
        EXPECT_EQ(cell_bits(with(LookupSummary::first)[0]), bits_of({5, NULL32, 5, NULL32}));
        EXPECT_EQ(cell_bits(with(LookupSummary::last)[0]), bits_of({7, NULL32, 7, NULL32}));
        EXPECT_EQ(cell_bits(with(LookupSummary::default_last)[0]), bits_of({7, NULL32, 7, NULL32}));
        const Logger logger(Logger::Sink{});
        const std::vector<RawColumn> strict = with(LookupSummary::default_strict, &logger, Origin("plan.sdl", 2, 9));
        EXPECT_EQ(cell_bits(strict[0]), bits_of({UNKNOWN32, NULL32, UNKNOWN32, NULL32}));
        EXPECT_TRUE(strict[0].type().is_unknowable());
        ASSERT_EQ(logger.entries().size(), 1u);
        EXPECT_EQ(logger.entries()[0].level, LogLevel::WARNING);
        EXPECT_EQ(logger.entries()[0].message,
                  "plan.sdl:2:9: Lookup output column \"V\" includes unknown because there were unique column values  for "
                  "duplicate key values.");
        // Without a logger the cell is still unknown.
        EXPECT_EQ(cell_bits(with(LookupSummary::strict)[0]), bits_of({UNKNOWN32, NULL32, UNKNOWN32, NULL32}));
    }
    // Duplicates that agree: no conflict, no warning, no errors flag.
    const RawTable agreeing(TableProperties(), {cells_column<std::int32_t>("k", I32, {1, 1}), cells_column<std::int32_t>("V", I32, {5, 5})});
    const Logger quiet(Logger::Sink{});
    const auto out = run(d.base, agreeing, LookupSummary::strict, {{0, 0}}, {}, {1}, nullptr, nullptr, &quiet);
    EXPECT_EQ(cell_bits(out[0]), bits_of({5, NULL32, 5, NULL32}));
    EXPECT_FALSE(out[0].type().is_unknowable());
    EXPECT_EQ(quiet.warning_count(), 0u);
    // Strict compares bits: 0.0 and -0.0 conflict.
    const RawTable zeros(TableProperties(), {cells_column<std::int32_t>("k", I32, {1, 1}),
                                             cells_column<double>("V", double_type(), {0.0, -0.0})});
    EXPECT_EQ(cell_bits(run(d.base, zeros, LookupSummary::strict, {{0, 0}}, {}, {1})[0])[0], 0x7FF8000000000000ull);
}

TEST(LookupRefusals, CrossSummaryDoubleKeysAndMismatchedKeys) {
    const Duplicates d;
    // "cross" is refused before anything else, with the parser's message.
    EXPECT_EQ(error_text([&] { run(d.base, d.look, LookupSummary::cross, {{0, 0}}, {}, {1}); }),
              "Lookup resolve-duplicates tag must be 'any', 'first', 'last', or 'strict'");
    EXPECT_EQ(error_text([&] { run(d.base, d.look, LookupSummary::cross, {}, {}, {}); }),
              "Lookup resolve-duplicates tag must be 'any', 'first', 'last', or 'strict'");
    EXPECT_EQ(internal_message([&] { run(d.base, d.look, static_cast<LookupSummary>(9), {{0, 0}}, {}, {1}); }), "Bad value!");

    const RawTable doubles(TableProperties(), {cells_column<double>("D", double_type(), {1.0}),
                                               cells_column<std::int32_t>("K", I32, {1}),
                                               cells_column<std::uint32_t>("S", ColumnType::string_column(4), {0},
                                                                           strings_table({"x"}))});
    EXPECT_EQ(error_text([&] { run(doubles, doubles, LookupSummary::last, {{0, 1}}, {}, {1}); }),
              "Exact lookup key column \"D\" cannot be a double column");
    EXPECT_EQ(error_text([&] { run(doubles, doubles, LookupSummary::last, {{1, 0}}, {}, {1}); }),
              "Exact lookup key column \"D\" cannot be a double column");
    EXPECT_EQ(error_text([&] { run(doubles, doubles, LookupSummary::last, {{1, 1}, {0, 0}}, {}, {1}); }),
              "Exact lookup key column \"D\" cannot be a double column");
    EXPECT_EQ(error_text([&] { run(doubles, doubles, LookupSummary::last, {{2, 1}}, {}, {1}); }),
              "Key column \"S\" in the base table has type string but \"K\" in the lookup table has type integer.");
    EXPECT_EQ(error_text([&] { run(doubles, doubles, LookupSummary::last, {{1, 1}, {1, 2}}, {}, {1}); }),
              "Key column \"K\" in the base table has type integer but \"S\" in the lookup table has type string.");
}

// A table claiming 2^31 rows over two real cells: the limit is checked before any cell is read.
class HugeTable : public TableBase {
public:
    explicit HugeTable(std::uint32_t rows) : _rows(rows), _column(cells_column<std::int32_t>("k", I32, {1, 2})) {}
    unsigned int column_count() const override { return 1; }
    unsigned int row_count() const override { return _rows; }
    const TableProperties &table_properties() const override { return _properties; }
    const Name &column_name(unsigned int) const override { return _column.name(); }
    ColumnType column_type(unsigned int) const override { return _column.type(); }
    const ColumnProperties &column_properties(unsigned int) const override { return _column.properties(); }
    const StringTable &string_table(unsigned int) const override { return _column.string_table(); }
    const void *get_ptr(unsigned int row, unsigned int) const override { return _column.get_ptr(row); }
    const void *column_head(unsigned int) const override { return _column.head(); }
    RawColumn column_copy(unsigned int) const override { return _column; }

private:
    std::uint32_t _rows;
    RawColumn _column;
    TableProperties _properties;
};

TEST(LookupLimits, BaseRowsBeyondTheLimitAreRefused) {
    const HugeTable huge(2147483648u);
    const Duplicates d;
    const WorkingSet two = working_set({0, 1});
    EXPECT_EQ(error_text([&] { run(huge, d.look, LookupSummary::last, {{0, 0}}, {}, {1}, &two); }),
              "Too many rows in base table for lookup. Max supported is 2147483647");
    EXPECT_EQ(error_text([&] { run(huge, d.look, LookupSummary::last, {}, {}, {1}, &two); }),
              "Too many rows in base table for lookup. Max supported is 2147483647");
}

TEST(LookupOutputs, RequiredDimensionsPropertiesAndWorkingSets) {
    RawColumn lookup_key = cells_column<std::int32_t>("LK", I32, {1, 2});
    RawColumn value = cells_column<std::int32_t>("V", I32, {10, 20});
    value.properties().set_required_dimensions({"lk", "V2", "Other"});
    value.properties().set_label("Value");
    value.properties().system().set(ColumnProperties::MIN_VALUE_PROPERTY, "10");
    RawColumn value2 = cells_column<std::uint32_t>("V2", ColumnType::string_column(4), {0, 1}, strings_table({"p", "q"}));
    const RawTable look(TableProperties(), {lookup_key, value, value2});
    const RawTable base(TableProperties(), {cells_column<std::int32_t>("BK", I32, {2, 1, 3, 1})});
    const WorkingSet ws = working_set({3, 0});
    for (auto road : {lookup_detail::LookupRoad::automatic, lookup_detail::LookupRoad::grouped}) {
        const auto out = lookup_detail::lookup_by_road(road, base, &ws, look, nullptr, LookupSummary::last, {{0, 0}}, {}, {2, 1},
                                                Origin(), nullptr, nullptr);
        ASSERT_EQ(out.size(), 2u);
        // Value-column order; names and types of the lookup columns; rows outside the set null.
        EXPECT_EQ(out[0].name().text(), "V2");
        EXPECT_EQ(out[1].name().text(), "V");
        EXPECT_EQ(cell_bits(out[1]), bits_of({20, NULL32, NULL32, 10}));
        EXPECT_EQ(cell_bits(out[0]), bits_of({1, 0xFFFFFFFF, 0xFFFFFFFF, 0}));
        EXPECT_TRUE(out[0].string_table().shares_data_with(look.string_table(2)));
        EXPECT_TRUE(out[0].properties().string_table_may_be_sparse());
        EXPECT_EQ(out[1].properties().required_dimensions(), (std::set<std::string>{"BK", "V2"}));
        EXPECT_EQ(*out[1].properties().system().find(ColumnProperties::LABEL_PROPERTY), "Value");
        EXPECT_FALSE(out[1].properties().system().has(ColumnProperties::MIN_VALUE_PROPERTY));
        EXPECT_EQ(out[1].type().code(), I32.with_nulls().code());
    }
}

TEST(LookupOutputs, NoKeysAndEmptyTables) {
    const RawTable base(TableProperties(), {cells_column<std::int32_t>("x", I32, {1, 4, 3})});
    const RawTable look(TableProperties(), {cells_column<std::int32_t>("v", I32, {4, 5})});
    // No keys: every lookup row matches every base row.
    EXPECT_EQ(cell_bits(run(base, look, LookupSummary::first, {}, {}, {0})[0]), bits_of({4, 4, 4}));
    EXPECT_EQ(cell_bits(run(base, look, LookupSummary::last, {}, {}, {0})[0]), bits_of({5, 5, 5}));
    // No keys and no lookup rows: nothing matches, nothing is unknown.
    const WorkingSet none;
    const auto empty = run(base, look, LookupSummary::last, {}, {}, {0}, nullptr, &none);
    EXPECT_EQ(cell_bits(empty[0]), bits_of({NULL32, NULL32, NULL32}));
    EXPECT_FALSE(empty[0].type().is_unknowable());
    // A key no lookup row holds; an empty base table.
    EXPECT_EQ(cell_bits(run(base, look, LookupSummary::last, {{0, 0}}, {}, {0})[0]), bits_of({NULL32, 4, NULL32}));
    const RawTable no_rows(TableProperties(), {cells_column<std::int32_t>("x", I32, {})});
    EXPECT_EQ(run(no_rows, look, LookupSummary::last, {{0, 0}}, {}, {0})[0].row_count(), 0u);
}

TEST(LookupOutputs, StringKeysTranslateBetweenTables) {
    const ColumnType s1 = ColumnType::string_column(1).with_nulls().with_unknowns();
    const RawTable base(TableProperties(), {cells_column<std::uint8_t>("k", s1, {0, 1, 2, 0xFF, 0xFE},
                                                                       strings_table({"apple", "fig", "pear"}))});
    const RawTable look(TableProperties(), {cells_column<std::uint16_t>("k", ColumnType::string_column(2).with_nulls(), {1, 0, 0xFFFF},
                                                                        strings_table({"fig", "kiwi"})),
                                            cells_column<std::int32_t>("v", I32, {1, 2, 3})});
    for (auto road : {lookup_detail::LookupRoad::automatic, lookup_detail::LookupRoad::grouped}) {
        const auto out = lookup_detail::lookup_by_road(road, base, nullptr, look, nullptr, LookupSummary::last, {{0, 0}}, {}, {1},
                                                Origin(), nullptr, nullptr);
        // "apple" and "pear" are not in the lookup table, "kiwi" not in the base; null matches null.
        EXPECT_EQ(cell_bits(out[0]), bits_of({NULL32, 2, NULL32, 3, UNKNOWN32}));
    }
}

TEST(LookupFill, AlignmentAndIndirectionChecks) {
    EXPECT_EQ(internal_message([] { assert_aligned<4>(6); }), "Assertion failed: 0 == head % 2");
    EXPECT_EQ(internal_message([] { assert_aligned<8>(12); }), "Assertion failed: 0 == head % 2");
    EXPECT_EQ(internal_message([] { assert_aligned<2>(3); }), "Assertion failed: 0 == head % 2");
    EXPECT_EQ(internal_message([] { assert_aligned<8>(16); }), "");
    RawColumn column = cells_column<std::int32_t>("c", I32, {1, 2, 3});
    const std::vector<std::uint32_t> successors = {0xFFFFFFFF, 0, 1};
    EXPECT_EQ(internal_message([&] { fill_sparse_column<true, 4>(column, 3, nullptr, successors.data()); }),
              "Assertion failed: base_indirection");
    EXPECT_EQ(internal_message([&] { TrivialPointer<unsigned int> p(successors.data()); }), "Assertion failed: p == nullptr");
    // The last position of a chain hands its cell down.
    fill_sparse_column<false, 4>(column, 0, nullptr, successors.data());
    EXPECT_EQ(cell_bits(column), bits_of({3, 3, 3}));
    EXPECT_EQ(unknown_cell_bits(double_type()), 0x7FF8000000000000ull);
    EXPECT_EQ(unknown_cell_bits(integer_type(8, true)), 0x8000000000000000ull);
    EXPECT_EQ(unknown_cell_bits(U8), 0xFEu);
    EXPECT_EQ(unknown_cell_bits(integer_type(2, true)), 0x8000u);
}

TEST(LookupTimers, PhasesAreTimedInOrder) {
    const RawTable base(TableProperties(), {cells_column<std::int32_t>("k", I32, {1, 2}), cells_column<std::int32_t>("j", I32, {1, 2})});
    const Duplicates d;
    const std::vector<std::string> names = timer_names([&] {
        run(base, d.look, LookupSummary::last, {{0, 0}, {1, 0}}, {}, {1});
    });
    const std::vector<std::string> phases = {"Creating inverse: initials and successors.", "Read lookup table keys.",
                                             "Build map onto base table.", "Prepare output columns.",
                                             "Sparsely populate column: \"V\"", "Sparsely populate columns.",
                                             "Fill sparse column with width = 4 and no ws.", "Fill sparse columns.",
                                             "Perform lookup."};
    // Stopped timers come in start order; the phases appear in that order among them.
    std::vector<std::string> seen;
    for (const std::string &name : names)
        if (std::find(phases.begin(), phases.end(), name) != phases.end()) seen.push_back(name);
    EXPECT_EQ(seen, (std::vector<std::string>{"Perform lookup.", "Build map onto base table.",
                                              "Creating inverse: initials and successors.", "Read lookup table keys.",
                                              "Prepare output columns.", "Sparsely populate columns.",
                                              "Sparsely populate column: \"V\"", "Fill sparse columns.",
                                              "Fill sparse column with width = 4 and no ws."}));
}

// A base table large enough for the pass over unique keys to run in many blocks and threads:
// the roads and the thread limits give the same cells.
TEST(LookupUniqueKeys, ParallelPassEqualsGroupedRoad) {
    std::mt19937 rng(7);
    const std::uint32_t n = 300000;
    std::vector<std::int32_t> keys(n);
    std::vector<std::uint16_t> string_keys(n);
    for (std::uint32_t r = 0; r < n; ++r) {
        const std::uint32_t x = rng() % 140;
        keys[r] = x < 3 ? std::int32_t(x == 0 ? NULL32 : UNKNOWN32) : std::int32_t(x) - 20;
        string_keys[r] = x < 3 ? std::uint16_t(x == 0 ? 0xFFFF : 0xFFFE) : std::uint16_t(x % 120);
    }
    std::vector<std::string> texts;
    for (int i = 0; i < 120; ++i) texts.push_back("s" + std::string(3 - std::to_string(i).size(), '0') + std::to_string(i));
    const ColumnType s2 = ColumnType::string_column(2).with_nulls().with_unknowns();
    const RawTable base(TableProperties(), {cells_column("k", I32N, keys), cells_column("s", s2, string_keys, strings_table(texts))});
    // 100 lookup rows with unique keys (one of them null), values of every width.
    std::vector<std::int32_t> lookup_keys(100);
    std::vector<std::uint32_t> lookup_strings(100);
    std::vector<std::int64_t> wide(100);
    std::vector<std::uint8_t> narrow(100);
    std::vector<double> doubles(100);
    for (std::uint32_t i = 0; i < 100; ++i) {
        lookup_keys[i] = i == 50 ? std::int32_t(NULL32) : std::int32_t(i * 3 % 100) - 10;
        lookup_strings[i] = i == 50 ? 0xFFFFFFFF : (i * 7) % 100;
        wide[i] = std::int64_t(i) * 1000000007;
        narrow[i] = static_cast<std::uint8_t>(i);
        doubles[i] = i * 0.25;
    }
    std::vector<std::string> lookup_texts(texts.begin(), texts.begin() + 100);
    const RawTable look(TableProperties(),
                        {cells_column("k", I32N, lookup_keys),
                         cells_column("s", ColumnType::string_column(4).with_nulls(), lookup_strings, strings_table(lookup_texts)),
                         cells_column("w", integer_type(8, true), wide), cells_column("n", U8, narrow),
                         cells_column("d", double_type(), doubles)});
    std::vector<std::uint32_t> ws_rows;
    for (std::uint32_t r = n; r-- > 0;)
        if (rng() % 3) ws_rows.push_back(r);
    const WorkingSet ws = working_set(ws_rows);
    Env one, sixteen;
    one.max_threads = 1;
    sixteen.max_threads = 16;
    // Several value columns (gathered block by block) and one (gathered row by row).
    const std::vector<std::vector<unsigned>> column_sets = {{2, 3, 4, 0}, {2}, {4}};
    for (unsigned key : {0u, 1u}) {
        for (const auto &[base_ws, columns] : {std::pair(static_cast<const WorkingSet *>(nullptr), column_sets[0]),
                                               std::pair(&ws, column_sets[0]),
                                               std::pair(static_cast<const WorkingSet *>(nullptr), column_sets[key + 1]),
                                               std::pair(&ws, column_sets[key + 1])}) {
            auto with = [&](lookup_detail::LookupRoad road, const Env *env) {
                return lookup_detail::lookup_by_road(road, base, base_ws, look, nullptr, LookupSummary::strict, {{key, key}}, {},
                                                     columns, Origin(), nullptr, env);
            };
            std::vector<RawColumn> grouped;
            const std::vector<std::string> timers = timer_names([&] { grouped = with(lookup_detail::LookupRoad::grouped, &sixteen); });
            EXPECT_EQ(std::count(timers.begin(), timers.end(), "Wrote lookup columns for unique keys."), 0);
            for (const Env *env : std::vector<const Env *>{&sixteen, &one, nullptr}) {
                std::vector<RawColumn> parallel;
                const std::vector<std::string> names = timer_names([&] { parallel = with(lookup_detail::LookupRoad::automatic, env); });
                EXPECT_EQ(std::count(names.begin(), names.end(), "Wrote lookup columns for unique keys."), 1);
                for (std::size_t c = 0; c < grouped.size(); ++c) {
                    EXPECT_EQ(parallel[c].type().code(), grouped[c].type().code()) << key << c;
                    EXPECT_TRUE(cell_bits(parallel[c]) == cell_bits(grouped[c])) << "key " << key << ", column " << c;
                }
            }
            if (columns.size() == 1) continue;
            // Some rows matched, some did not, some were unknown.
            const std::vector<std::uint64_t> cells = cell_bits(grouped[0]);
            EXPECT_GT(std::count_if(cells.begin(), cells.end(), [](std::uint64_t b) { return b < 100000000000ull; }), 1000);
            EXPECT_GT(std::count(cells.begin(), cells.end(), 0x8000000000000001ull), 1000);
            EXPECT_GT(std::count(cells.begin(), cells.end(), 0x8000000000000000ull), 1000);
        }
    }
    // A repeated lookup key sends the lookup down the grouped road.
    lookup_keys[7] = lookup_keys[8];
    const RawTable repeated(TableProperties(), {cells_column("k", I32N, lookup_keys), cells_column("n", U8, narrow)});
    const std::vector<std::string> names = timer_names([&] { run(base, repeated, LookupSummary::last, {{0, 0}}, {}, {1}); });
    EXPECT_EQ(std::count(names.begin(), names.end(), "Wrote lookup columns for unique keys."), 0);
}

} // namespace
