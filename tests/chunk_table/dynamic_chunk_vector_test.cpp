#include "chunk_table/dynamic_chunk_vector.hpp"

#include "chunk_table/double_chunk_vector.hpp"
#include "chunk_table/fixed100_chunk_vector.hpp"
#include "chunk_table/integer_chunk_vector.hpp"
#include "chunk_table/string_chunk_vector.hpp"

#include "chunk_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Vantrel;
using namespace Vantrel::ChunkTable;
using chunk_test::message_of;
using chunk_test::ScratchDirectory;
using Type = DynamicChunkVectorType;

namespace {

struct Warnings {
    std::vector<std::string> messages;
    std::vector<std::string> details;
    ChunkWarningSink sink() {
        return [this](const std::string &message, const std::string &detail) {
            messages.push_back(message);
            details.push_back(detail);
        };
    }
};

DynamicChunkVector make(bool memory_hint = false) {
    return DynamicChunkVector("en_US", StringOrdering::natural, false, memory_hint);
}

void add_all(DynamicChunkVector &v, const std::vector<std::string> &tokens, const ChunkWarningSink &sink = {}) {
    for (const auto &t : tokens) v.add(t, sink);
}

// The rows of a released vector as texts: numbers in their cells' plain form, "<null>" and
// "<unknown>" for the codes.
std::vector<std::string> rows_of(TypedChunkVector &vector) {
    std::vector<std::string> rows;
    auto code_or = [&](std::int64_t v, auto &&text) {
        if (v == NULL_INT64)
            rows.push_back("<null>");
        else if (v == ERROR_INT64)
            rows.push_back("<unknown>");
        else
            rows.push_back(text(v));
    };
    switch (vector.type()) {
    case ChunkVectorType::integer:
        static_cast<IntegerChunkVector &>(vector).release_values(
            [&](std::int64_t v) { code_or(v, [](std::int64_t x) { return std::to_string(x); }); });
        break;
    case ChunkVectorType::fixed100:
        static_cast<Fixed100ChunkVector &>(vector).data().release_values(
            [&](std::int64_t v) { code_or(v, [](std::int64_t x) { return std::to_string(x) + "h"; }); });
        break;
    case ChunkVectorType::double_:
        for (const double d : chunk_test::release_cells<double>(vector)) {
            if (d == -HUGE_VAL)
                rows.push_back("<null>");
            else if (d != d)
                rows.push_back("<unknown>");
            else
                rows.push_back(double_column_text(d) + "d");
        }
        break;
    case ChunkVectorType::string: {
        auto &strings = static_cast<StringChunkVector &>(vector);
        const std::uint32_t count = strings.string_count();
        std::vector<std::int64_t> positions;
        strings.release_indices<std::uint32_t>([&](std::int64_t p) { positions.push_back(p); });
        char **texts = strings.release_strings();
        for (const std::int64_t p : positions) code_or(p, [&](std::int64_t x) { return std::string(texts[x]); });
        for (std::uint32_t i = 0; i < count; ++i) std::free(texts[i]);
        std::free(texts);
        break;
    }
    default: ADD_FAILURE() << "unexpected kind";
    }
    return rows;
}

std::vector<std::string> released_rows(DynamicChunkVector &v) {
    auto typed = v.release();
    return rows_of(*typed);
}

using Rows = std::vector<std::string>;

TEST(DynamicChunkVector, TokensSettleOnTheNarrowestType) {
    struct Case {
        std::vector<std::string> tokens;
        ChunkVectorType kind;
        Rows rows;
    };
    const Case cases[] = {
        {{"1", "2", "3"}, ChunkVectorType::integer, {"1", "2", "3"}},
        {{"1", "2.5"}, ChunkVectorType::fixed100, {"100h", "250h"}},
        {{"1", "2.5", "3.125"}, ChunkVectorType::double_, {"1d", "2.5d", "3.125d"}},
        {{"1", "abc"}, ChunkVectorType::string, {"1", "abc"}},
        {{"", "", "7"}, ChunkVectorType::integer, {"<null>", "<null>", "7"}},
        {{"", ""}, ChunkVectorType::string, {"<null>", "<null>"}},
        {{"2.5", "", "3"}, ChunkVectorType::fixed100, {"250h", "<null>", "300h"}},
        {{"1.125", "", "3"}, ChunkVectorType::double_, {"1.125d", "<null>", "3d"}},
        {{"12.", "-,5", "1.2500", "-.25"}, ChunkVectorType::fixed100, {"1200h", "-50h", "125h", "-25h"}},
        {{"9223372036854775807"}, ChunkVectorType::integer, {"9223372036854775807"}},
        {{"2", "x", "", "3"}, ChunkVectorType::string, {"2", "x", "<null>", "3"}},
    };
    for (const Case &c : cases) {
        DynamicChunkVector v = make();
        add_all(v, c.tokens);
        auto typed = v.release();
        EXPECT_EQ(typed->type(), c.kind) << ::testing::PrintToString(c.tokens);
        EXPECT_EQ(rows_of(*typed), c.rows) << ::testing::PrintToString(c.tokens);
    }
}

TEST(DynamicChunkVector, OnlyEmptyTokensStayUntypedUntilReleased) {
    DynamicChunkVector v = make();
    add_all(v, {"", ""});
    v.add_unknown();
    EXPECT_EQ(v.type(), Type::TYPE_NONE);
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v.vector(), nullptr);
    auto typed = v.release();
    EXPECT_EQ(typed->ctype().code(), 128 | 1 | 2);
    EXPECT_EQ(rows_of(*typed), (Rows{"<null>", "<null>", "<unknown>"}));
}

TEST(DynamicChunkVector, LeadingZerosWarnOnceAndKeepTheirText) {
    DynamicChunkVector v = make();
    Warnings w;
    v.add("007", w.sink());
    EXPECT_EQ(w.messages, (std::vector<std::string>{"One or more values have leading zeros"}));
    EXPECT_EQ(w.details, (std::vector<std::string>{""}));
    v.add("008", w.sink());
    EXPECT_EQ(w.messages.size(), 1u);
    EXPECT_EQ(v.type(), Type::TYPE_INTEGER);
    EXPECT_EQ(v.non_canonical().size(), 2u);
    v.add("x", w.sink());
    EXPECT_EQ(v.type(), Type::TYPE_STRING);
    EXPECT_TRUE(v.non_canonical().empty());
    EXPECT_EQ(released_rows(v), (Rows{"007", "008", "x"}));
}

TEST(DynamicChunkVector, NegativeZeroKeepsItsText) {
    // Zero's own text is "0": a minus sign on it is kept with the row in every numeric column,
    // and through the conversions between them.
    struct Case {
        Rows tokens;
        Rows rows;
    };
    const Case cases[] = {
        {{"-0", "x"}, {"-0", "x"}},
        {{"5", "-0", "x"}, {"5", "-0", "x"}},
        {{"-0", "0", "-1", "x"}, {"-0", "0", "-1", "x"}},
        {{"2.5", "-0", "x"}, {"2.5", "-0", "x"}},
        {{"-0", "2.5", "x"}, {"-0", "2.5", "x"}},
        {{"-0", "1.125", "x"}, {"-0", "1.125", "x"}},
        {{"1.125", "-0", "x"}, {"1.125", "-0", "x"}},
        {{"-0", "", "x"}, {"-0", "<null>", "x"}},
    };
    for (const Case &c : cases) {
        DynamicChunkVector v = make();
        Warnings w;
        add_all(v, c.tokens, w.sink());
        EXPECT_EQ(released_rows(v), c.rows) << ::testing::PrintToString(c.tokens);
        // "-0" is a canonical token: nothing to warn about.
        EXPECT_TRUE(w.messages.empty()) << ::testing::PrintToString(c.tokens);
    }
    // As numbers the column holds zero, and the kept text does not count towards the hint.
    DynamicChunkVector numbers = make(true);
    add_all(numbers, {"-0", "1"});
    EXPECT_EQ(numbers.non_canonical().size(), 1u);
    EXPECT_EQ(released_rows(numbers), (Rows{"0", "1"}));
    // A database reader's integer of its own type keeps its text as well.
    DynamicChunkVector db = make();
    db.add("007", TokenType::TOKEN_INTEGER, 0, {});
    db.add("-0", TokenType::TOKEN_INTEGER, 0, {});
    db.add("12", TokenType::TOKEN_INTEGER, 0, {});
    db.add("x", TokenType::TOKEN_STRING, 0, {});
    EXPECT_EQ(released_rows(db), (Rows{"007", "-0", "12", "x"}));
    // And so does a double of its own type in a form that the number alone would not give back.
    const Rows doubles = {"1,5", ".5", "1.50", "1.", "007.5", "0.25", "-0", "1.125"};
    DynamicChunkVector db_doubles = make();
    for (const auto &t : doubles) db_doubles.add(t, TokenType::TOKEN_DOUBLE, 0, {});
    db_doubles.add("x", TokenType::TOKEN_STRING, 0, {});
    Rows expected = doubles;
    expected.push_back("x");
    EXPECT_EQ(released_rows(db_doubles), expected);
}

TEST(DynamicChunkVector, IntegersOutOfRangeBecomeDoubles) {
    for (const char *token : {"9223372036854775808", "-9223372036854775808", "-9223372036854775807"}) {
        DynamicChunkVector v = make();
        Warnings w;
        v.add("1", w.sink());
        v.add(token, w.sink());
        EXPECT_EQ(w.messages, (std::vector<std::string>{
                                  std::string("Value is out of range for integer type, switching to double: ") + token}));
        EXPECT_EQ(v.type(), Type::TYPE_DOUBLE);
        // The number alone would not give the text back, so the text is kept.
        v.add("x", w.sink());
        EXPECT_EQ(released_rows(v), (Rows{"1", token, "x"}));
    }
}

TEST(DynamicChunkVector, FixedTokenAfterLargeIntegers) {
    DynamicChunkVector v = make();
    Warnings w;
    v.add("100000000000000000", w.sink());
    v.add("1.5", w.sink());
    EXPECT_EQ(w.messages,
              (std::vector<std::string>{"Value is out of range for fixed100 type, switching to double: 1.5"}));
    EXPECT_EQ(v.type(), Type::TYPE_DOUBLE);
    EXPECT_EQ(released_rows(v), (Rows{"1e+17d", "1.5d"}));

    DynamicChunkVector f = make();
    f.add("92233720368547758", w.sink());
    f.add("1.5", w.sink());
    EXPECT_EQ(f.type(), Type::TYPE_FIXED100);
    EXPECT_EQ(released_rows(f), (Rows{"9223372036854775800h", "150h"}));
}

TEST(DynamicChunkVector, FixedColumnLimits) {
    DynamicChunkVector v = make();
    Warnings w;
    v.add("0.5", w.sink());
    v.add("92233720368547758", w.sink());
    EXPECT_EQ(v.type(), Type::TYPE_FIXED100);
    EXPECT_TRUE(w.messages.empty());
    v.add("92233720368547759", w.sink());
    EXPECT_EQ(v.type(), Type::TYPE_DOUBLE);
    EXPECT_EQ(w.messages, (std::vector<std::string>{
                              "Value is out of range for fixed100 type, switching to double: 92233720368547759"}));

    // A fixed token of 22 characters does not fit the rewrite, whatever its value.
    DynamicChunkVector longer = make();
    Warnings lw;
    longer.add("0.5", lw.sink());
    longer.add("0000000000000000001.25", lw.sink());
    EXPECT_EQ(longer.type(), Type::TYPE_DOUBLE);
    ASSERT_EQ(lw.messages.size(), 2u);
    EXPECT_EQ(lw.messages[0],
              "Value is out of range for fixed100 type, switching to double: 0000000000000000001.25");
    EXPECT_EQ(lw.messages[1], "One or more values have leading zeros");
    EXPECT_EQ(released_rows(longer), (Rows{"0.5d", "1.25d"}));
}

TEST(DynamicChunkVector, NonCanonicalFixedTextsComeBackAsStrings) {
    DynamicChunkVector v = make();
    Warnings w;
    add_all(v, {"1.50", "2.5", "0.05", "-.", "1,5"}, w.sink());
    EXPECT_EQ(v.type(), Type::TYPE_FIXED100);
    EXPECT_EQ(w.messages, (std::vector<std::string>{"One or more values have trailing zeros",
                                                    "One or more values have leading decimals",
                                                    "One or more values have trailing decimals",
                                                    "One or more values use comma as a decimal separator"}));
    EXPECT_EQ(v.flags(), LEADING_DECIMAL | TRAILING_DECIMAL | TRAILING_ZEROS | COMMA_DECIMAL);
    ASSERT_EQ(v.non_canonical().size(), 3u);
    EXPECT_EQ(v.non_canonical()[1].row, 3u);
    EXPECT_EQ(v.non_canonical()[1].text, "-.");
    v.add("n/a", w.sink());
    EXPECT_EQ(released_rows(v), (Rows{"1.50", "2.5", "0.05", "-.", "1,5", "n/a"}));

    DynamicChunkVector zero = make();
    zero.add("1.5", {});
    zero.add("-.", {});
    EXPECT_EQ(released_rows(zero), (Rows{"150h", "0h"}));
}

TEST(DynamicChunkVector, DoublesOutOfRangeBecomeStrings) {
    DynamicChunkVector v = make();
    Warnings w;
    v.add("1.125", w.sink());
    v.add("1e400", w.sink());
    EXPECT_EQ(w.messages,
              (std::vector<std::string>{"Value is out of range for double type, switching to string: 1e400"}));
    EXPECT_EQ(v.type(), Type::TYPE_STRING);
    EXPECT_EQ(released_rows(v), (Rows{"1.125", "1e400"}));

    DynamicChunkVector tiny = make();
    tiny.add("1.125", {});
    tiny.add("1e-400", {});
    EXPECT_EQ(tiny.type(), Type::TYPE_DOUBLE);
    EXPECT_EQ(released_rows(tiny), (Rows{"1.125d", "0d"}));
}

// A double column turned into strings gives every number its text back: kept where the number
// alone would give another text, else ten significant digits.
TEST(DynamicChunkVector, DoubleColumnTurnedIntoStringsKeepsTheTexts) {
    DynamicChunkVector v = make();
    const std::vector<std::string> tokens = {"1.125", "12345678901.5", "0.00001", "1e5", "0.1234567891",
                                             "0.12345678912", "123456789012", "-0.000123", "3", "x"};
    add_all(v, tokens);
    EXPECT_EQ(released_rows(v), tokens);

    DynamicChunkVector typed = make();
    typed.add(DoubleValue::from_raw(12345678901.5), "", {});
    typed.add(DoubleValue::from_raw(0.00001), "", {});
    typed.add(DoubleValue::from_raw(0.1), "", {});
    typed.add(DoubleValue::from_raw(2.0 / 3.0), "", {});
    typed.add("x", {});
    EXPECT_EQ(released_rows(typed), (Rows{"12345678901.5", "1e-05", "0.1", "0.6666666666666666", "x"}));
}

TEST(DynamicChunkVector, ConvertedIntegersAndFixedKeepTheirTexts) {
    DynamicChunkVector v = make();
    add_all(v, {"12345678901", "-9999999999", "42", "1.5e0", "x"});
    EXPECT_EQ(released_rows(v), (Rows{"12345678901", "-9999999999", "42", "1.5e0", "x"}));

    DynamicChunkVector f = make();
    add_all(f, {"123456789.12", "12345678.91", "0.5", "1.125", "x"});
    EXPECT_EQ(released_rows(f), (Rows{"123456789.12", "12345678.91", "0.5", "1.125", "x"}));
}

TEST(DynamicChunkVector, MemoryHintComesOnceAfterAThousandKeptTexts) {
    for (const bool hint : {true, false}) {
        DynamicChunkVector v = make(hint);
        Warnings w;
        for (int i = 0; i < 1500; ++i) v.add("0" + std::to_string(i + 1), w.sink());
        const std::vector<std::string> expected =
            hint ? std::vector<std::string>{"One or more values have leading zeros",
                                            "This column has more than 1000 non-canonical numbers"}
                 : std::vector<std::string>{"One or more values have leading zeros"};
        EXPECT_EQ(w.messages, expected) << hint;
        if (hint) {
            EXPECT_EQ(w.details[1], "You can reduce memory usage by declaring a type for this column.");
        }
        EXPECT_EQ(v.non_canonical().size(), 1500u);
    }
    // Without a sink there are no warnings and the same values.
    DynamicChunkVector quiet = make(true);
    for (int i = 0; i < 1500; ++i) quiet.add("0" + std::to_string(i + 1), {});
    EXPECT_EQ(quiet.non_canonical().size(), 1500u);
    const Rows rows = released_rows(quiet);
    EXPECT_EQ(rows[0], "1");
    EXPECT_EQ(rows[1499], "1500");
}

TEST(DynamicChunkVector, TypedValuesKeepTheirTexts) {
    DynamicChunkVector v = make();
    v.add(IntegerValue::null(), "N/A", {});
    v.add("abc", {});
    EXPECT_EQ(released_rows(v), (Rows{"N/A", "abc"}));

    DynamicChunkVector i = make();
    i.add(IntegerValue::from_value(1), "", {});
    i.add(IntegerValue::null(), "N/A", {});
    i.add(IntegerValue::from_value(5), "05", {});
    i.add(IntegerValue::unknown(), "", {});
    i.add("007", {});
    i.add("x", {});
    EXPECT_EQ(released_rows(i), (Rows{"1", "N/A", "05", "<unknown>", "007", "x"}));

    // A fixed100 column does not keep the text of an ordinary integer.
    DynamicChunkVector f = make();
    f.add("2.5", {});
    f.add(IntegerValue::from_value(5), "05", {});
    f.add("x", {});
    EXPECT_EQ(released_rows(f), (Rows{"2.5", "5", "x"}));

    // Typed values of each kind in a string column: their text, else their own text.
    DynamicChunkVector s = make();
    s.add("x", {});
    s.add(IntegerValue::from_value(7), "", {});
    s.add(Fixed100Value::from_hundredths(-5), "", {});
    s.add(DoubleValue::from_raw(0.25), "", {});
    s.add(DoubleValue::null(), "", {});
    s.add(IntegerValue::unknown(), "", {});
    s.add(IntegerValue::from_value(9), "nine", {});
    EXPECT_EQ(released_rows(s), (Rows{"x", "7", "-0.05", "0.25", "<null>", "<unknown>", "nine"}));
}

TEST(DynamicChunkVector, TypedValuesWidenTheColumn) {
    DynamicChunkVector v = make();
    v.add(IntegerValue::null(), "", {});
    v.add(IntegerValue::from_value(3), "", {});
    EXPECT_EQ(v.type(), Type::TYPE_INTEGER);
    v.add(Fixed100Value::from_hundredths(250), "", {});
    EXPECT_EQ(v.type(), Type::TYPE_FIXED100);
    Warnings w;
    v.add(IntegerValue::from_value(100000000000000000), "", w.sink());
    EXPECT_EQ(w.messages, (std::vector<std::string>{
                              "Value is out of range for fixed100 type, switching to double: 100000000000000000"}));
    EXPECT_EQ(v.type(), Type::TYPE_DOUBLE);
    v.add(Fixed100Value::from_hundredths(5), "", {});
    EXPECT_EQ(released_rows(v), (Rows{"<null>", "3d", "2.5d", "1e+17d", "0.05d"}));

    DynamicChunkVector d = make();
    d.add(DoubleValue::unknown(), "", {});
    d.add(DoubleValue::from_raw(1.5), "", {});
    EXPECT_EQ(d.type(), Type::TYPE_DOUBLE);
    d.add(IntegerValue::from_value(4), "", {});
    EXPECT_EQ(released_rows(d), (Rows{"<unknown>", "1.5d", "4d"}));
}

TEST(DynamicChunkVector, ReleaseAllBringsPartsToOneType) {
    struct Case {
        std::vector<std::vector<std::string>> parts;
        ChunkVectorType kind;
        std::vector<Rows> rows;
    };
    const Case cases[] = {
        {{{"1", "2"}, {"2.5"}}, ChunkVectorType::fixed100, {{"100h", "200h"}, {"250h"}}},
        {{{"100000000000000000"}, {"2.5"}}, ChunkVectorType::double_, {{"1e+17d"}, {"2.5d"}}},
        {{{""}, {"5"}}, ChunkVectorType::integer, {{"<null>"}, {"5"}}},
        {{{""}, {""}}, ChunkVectorType::string, {{"<null>"}, {"<null>"}}},
        {{{"1"}, {"1.125"}, {""}}, ChunkVectorType::double_, {{"1d"}, {"1.125d"}, {"<null>"}}},
        {{{"007"}, {"x"}}, ChunkVectorType::string, {{"007"}, {"x"}}},
        {{{"1.5"}, {""}}, ChunkVectorType::fixed100, {{"150h"}, {"<null>"}}},
    };
    for (const Case &c : cases) {
        std::vector<std::unique_ptr<DynamicChunkVector>> parts;
        for (const auto &tokens : c.parts) {
            parts.push_back(std::make_unique<DynamicChunkVector>(make()));
            add_all(*parts.back(), tokens);
        }
        auto typed = DynamicChunkVector::release_all(std::move(parts));
        ASSERT_EQ(typed.size(), c.parts.size());
        for (std::size_t i = 0; i < typed.size(); ++i) {
            EXPECT_EQ(typed[i]->type(), c.kind) << i;
            EXPECT_EQ(rows_of(*typed[i]), c.rows[i]) << i;
        }
    }
    EXPECT_TRUE(DynamicChunkVector::release_all({}).empty());

    std::vector<std::unique_ptr<DynamicChunkVector>> mixed;
    mixed.push_back(std::make_unique<DynamicChunkVector>("en_US", StringOrdering::natural, false, false));
    mixed.push_back(std::make_unique<DynamicChunkVector>("de_DE", StringOrdering::natural, false, false));
    mixed[0]->add("x", {});
    EXPECT_EQ(message_of<AssertionFailureError>([&] { DynamicChunkVector::release_all(std::move(mixed)); }),
              "Assertion failed: part->_locale == parts[0]->_locale && part->_string_ordering == "
              "parts[0]->_string_ordering && part->_unique == parts[0]->_unique");
}

TEST(DynamicChunkVector, CacheSettingsAndExplicitConversions) {
    DynamicChunkVector v = make();
    v.add("", {});
    EXPECT_NO_THROW(v.setup_cache({"", 0, 0}));
    v.add("5", {});
    EXPECT_EQ(message_of<InternalError>([&] { v.setup_cache({}); }), "data already added");

    DynamicChunkVector d = make();
    d.add("1.125", {});
    EXPECT_EQ(message_of<AssertionFailureError>([&] { d.ensure_type_integer(); }),
              "Assertion failed: _type == DynamicChunkVectorType::TYPE_NONE");
    EXPECT_EQ(message_of<AssertionFailureError>([&] { d.ensure_type_fixed100(); }), "Assertion failed: false");
    d.ensure_type_string();
    EXPECT_EQ(message_of<AssertionFailureError>([&] { d.ensure_type_double(); }), "Assertion failed: false");

    DynamicChunkVector big = make();
    big.add("100000000000000000", {});
    big.ensure_type_fixed100();
    EXPECT_EQ(big.type(), Type::TYPE_DOUBLE);
}

TEST(DynamicChunkVector, InternalChecks) {
    DynamicChunkVector v = make();
    EXPECT_EQ(message_of<InternalError>([&] { v.add("1", static_cast<TokenType>(7), 0, {}); }),
              "DynamicChunkVector::add TokenType 0 7");
    Warnings w;
    v.add("1", w.sink());
    EXPECT_EQ(message_of<InternalError>([&] { v.add("1", TokenType::TOKEN_INTEGER, LEADING_DECIMAL, w.sink()); }),
              "DynamicChunkVector::add leading decimal");
    EXPECT_EQ(message_of<InternalError>([&] { v.add("x1", TokenType::TOKEN_INTEGER, 0, {}); }),
              "DynamicChunkVector::add: cannot parse integer: x1");
    // A database reader's own types: a double with a plus sign.
    DynamicChunkVector db = make();
    db.add("+2.5", TokenType::TOKEN_DOUBLE, 0, {});
    db.add("7", TokenType::TOKEN_INTEGER, 0, {});
    EXPECT_EQ(released_rows(db), (Rows{"2.5d", "7d"}));
}

TEST(DynamicChunkVector, TypedVectorsSpillAndConvertThroughTheCache) {
    ScratchDirectory dir;
    DynamicChunkVector v = make();
    v.setup_cache({dir.string(), 64, 0});
    Rows expected;
    for (int i = 0; i < 3000; ++i) {
        v.add(std::to_string(i % 500), {});
        expected.push_back(std::to_string(i % 500));
    }
    EXPECT_EQ(dir.files().size(), 1u);
    v.add("0.5", {});
    expected.push_back("0.5");
    EXPECT_EQ(v.type(), Type::TYPE_FIXED100);
    v.add("0.125", {});
    expected.push_back("0.125");
    EXPECT_EQ(v.type(), Type::TYPE_DOUBLE);
    EXPECT_EQ(dir.files().size(), 1u);
    v.add("end", {});
    expected.push_back("end");
    EXPECT_EQ(v.type(), Type::TYPE_STRING);
    EXPECT_TRUE(dir.files().empty());
    EXPECT_EQ(released_rows(v), expected);
}

TEST(DynamicChunkVector, MemoryBudgetBeforeAndAfterTheTypedVector) {
    ScratchDirectory dir;
    DynamicChunkVector v = make();
    v.setup_cache({dir.string(), 64, 0});
    v.set_memory_budget(1 << 20);
    for (int i = 0; i < 3000; ++i) v.add(std::to_string(i % 100), {});
    EXPECT_TRUE(dir.files().empty());
    v.set_memory_budget(0);
    for (int i = 0; i < 200; ++i) v.add(std::to_string(i % 100), {});
    EXPECT_EQ(dir.files().size(), 1u);
}

} // namespace
