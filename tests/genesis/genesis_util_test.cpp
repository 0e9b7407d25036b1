// store_value: every encoding's null and error sentinels, plain values at each width, strings
// through the translator, values a cell cannot hold, and the refusals.
#include "genesis_test_support.hpp"

#include "genesis/genesis_util.hpp"

#include <cmath>
#include <cstring>

using namespace genesis_test;
using Vantrel::Genesis::store_value;

namespace {

// The cell's bytes after storing the value into an 8-byte cell pre-filled with 0xAA.
std::uint64_t stored(const Value &value, const ColumnType &type,
                     const std::unique_ptr<StringTranslator> &translator = nullptr) {
    std::uint64_t cell = 0xAAAAAAAAAAAAAAAAull;
    store_value(value, &cell, type, translator);
    return cell;
}

// Only the low `bytes` bytes of the stored cell.
std::uint64_t low(std::uint64_t cell, unsigned bytes) { return bytes == 8 ? cell : cell & ((1ull << (8 * bytes)) - 1); }

ColumnType of(TypeInterpretation interpretation, TypeWidth width, TypeSignedness signedness) {
    return ColumnType(interpretation, width, signedness);
}

const Value NULL_INT = Value::null_of(TypeInterpretation::INTEGER);
const Value ERROR_INT = Value::unknown_of(TypeInterpretation::INTEGER);

} // namespace

TEST(StoreValue, SentinelsAndPlainValuesOfIntegerCodedCells) {
    struct Case {
        TypeInterpretation interpretation;
        TypeWidth width;
        TypeSignedness signedness;
        Value value;
        unsigned bytes;
        std::uint64_t expected;
    };
    using I = TypeInterpretation;
    using W = TypeWidth;
    using S = TypeSignedness;
    const Case cases[] = {
        {I::INTEGER, W::TWO_BYTES, S::SIGNED, NULL_INT, 2, 0x8001},
        {I::INTEGER, W::TWO_BYTES, S::SIGNED, ERROR_INT, 2, 0x8000},
        {I::INTEGER, W::TWO_BYTES, S::UNSIGNED, NULL_INT, 2, 0xFFFF},
        {I::INTEGER, W::TWO_BYTES, S::UNSIGNED, ERROR_INT, 2, 0xFFFE},
        {I::INTEGER, W::ONE_BYTE, S::SIGNED, NULL_INT, 1, 0x81},
        {I::INTEGER, W::ONE_BYTE, S::SIGNED, ERROR_INT, 1, 0x80},
        {I::INTEGER, W::FOUR_BYTES, S::SIGNED, NULL_INT, 4, 0x80000001},
        {I::INTEGER, W::EIGHT_BYTES, S::SIGNED, NULL_INT, 8, 0x8000000000000001},
        {I::INTEGER, W::EIGHT_BYTES, S::SIGNED, ERROR_INT, 8, 0x8000000000000000},
        {I::INTEGER, W::FOUR_BYTES, S::UNSIGNED, NULL_INT, 4, 0xFFFFFFFF},
        {I::INTEGER, W::ONE_BYTE, S::SIGNED, Value::integer(-5), 1, 0xFB},
        {I::INTEGER, W::ONE_BYTE, S::UNSIGNED, Value::integer(253), 1, 253},
        {I::INTEGER, W::TWO_BYTES, S::SIGNED, Value::integer(-32766), 2, 0x8002},
        {I::INTEGER, W::EIGHT_BYTES, S::SIGNED, Value::integer(-2), 8, 0xFFFFFFFFFFFFFFFE},
        // A value the cell cannot hold is an error, not its low bytes (300 would read back as 44).
        {I::INTEGER, W::ONE_BYTE, S::SIGNED, Value::integer(300), 1, 0x80},
        {I::INTEGER, W::ONE_BYTE, S::UNSIGNED, Value::integer(-1), 1, 0xFE},
        // Values that would read back as null or error are errors too.
        {I::INTEGER, W::ONE_BYTE, S::SIGNED, Value::integer(-127), 1, 0x80},
        {I::INTEGER, W::ONE_BYTE, S::UNSIGNED, Value::integer(255), 1, 0xFE},
        {I::INTEGER, W::FOUR_BYTES, S::SIGNED, Value::integer(std::int64_t(1) << 40), 4, 0x80000000},
        {I::FIXED100, W::FOUR_BYTES, S::SIGNED, Value::fixed100(-12345), 4, std::uint32_t(-12345)},
        {I::FIXED100, W::TWO_BYTES, S::UNSIGNED, Value::null_of(I::FIXED100), 2, 0xFFFF},
        {I::DATE, W::FOUR_BYTES, S::SIGNED, Value::date(19000), 4, 19000},
        {I::DATE, W::TWO_BYTES, S::SIGNED, Value::unknown_of(I::DATE), 2, 0x8000},
        {I::DATE, W::FOUR_BYTES, S::SIGNED, Value::date(-1), 4, 0xFFFFFFFF},
        {I::PERIOD, W::FOUR_BYTES, S::SIGNED, Value::period(-3, nullptr), 4, 0xFFFFFFFD},
        {I::PERIOD, W::TWO_BYTES, S::SIGNED, Value::null_of(I::PERIOD), 2, 0x8001},
        {I::PERIOD, W::ONE_BYTE, S::UNSIGNED, Value::period(7, nullptr), 1, 7},
        {I::DATETIME, W::EIGHT_BYTES, S::SIGNED, Value::datetime(123456789), 8, 123456789},
        {I::DATETIME, W::EIGHT_BYTES, S::SIGNED, Value::null_of(I::DATETIME), 8, 0x8000000000000001},
        {I::BOOLEAN, W::ONE_BYTE, S::UNSIGNED, Value::null_of(I::BOOLEAN), 1, 0xFF},
        {I::BOOLEAN, W::ONE_BYTE, S::UNSIGNED, Value::unknown_of(I::BOOLEAN), 1, 0xFE},
        {I::BOOLEAN, W::ONE_BYTE, S::UNSIGNED, Value::boolean(true), 1, 1},
        {I::BOOLEAN, W::ONE_BYTE, S::UNSIGNED, Value::boolean(false), 1, 0},
    };
    for (const Case &c : cases) {
        const std::uint64_t cell = stored(c.value, of(c.interpretation, c.width, c.signedness));
        EXPECT_EQ(low(cell, c.bytes), c.expected) << c.value.to_string() << " width " << c.bytes;
        // Nothing past the cell's width is written.
        if (c.bytes < 8) {
            EXPECT_EQ(cell >> (8 * c.bytes), 0xAAAAAAAAAAAAAAAAull >> (8 * c.bytes));
        }
    }
}

TEST(StoreValue, DoubleCells) {
    const ColumnType type = of(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
    double cell = 0;
    store_value(Value::null_of(TypeInterpretation::DOUBLE), &cell, type, nullptr);
    EXPECT_TRUE(std::isinf(cell) && cell < 0);
    store_value(Value::unknown_of(TypeInterpretation::DOUBLE), &cell, type, nullptr);
    EXPECT_TRUE(std::isnan(cell));
    store_value(Value::from_double(-2.5), &cell, type, nullptr);
    EXPECT_EQ(cell, -2.5);
}

TEST(StoreValue, StringsGoThroughTheTranslator) {
    auto translator = std::make_unique<StringTranslator>();
    const ColumnType two = ColumnType::string_column(2);
    EXPECT_EQ(low(stored(Value::string("pear"), two, translator), 2), 0u);
    EXPECT_EQ(low(stored(Value::string("apple"), two, translator), 2), 1u);
    // A repeated text gets its first index again; the empty text is the null index.
    EXPECT_EQ(low(stored(Value::string("pear"), two, translator), 2), 0u);
    EXPECT_EQ(low(stored(Value::string(""), two, translator), 2), 0xFFFFu);
    EXPECT_EQ(low(stored(Value::null_of(TypeInterpretation::STRING), two, translator), 2), 0xFFFFu);
    EXPECT_EQ(low(stored(Value::unknown_of(TypeInterpretation::STRING), ColumnType::string_column(4), translator), 4),
              0xFFFFFFFEu);
    EXPECT_EQ(translator->size(), 2u);
    EXPECT_STREQ(translator->get_string(1), "apple");
    // An index past a one-byte cell is stored as the error code.
    for (int i = 0; i < 300; ++i) stored(Value::string("s" + std::to_string(i)), two, translator);
    EXPECT_EQ(low(stored(Value::string("s299"), ColumnType::string_column(1), translator), 1), 0xFEu);
}

TEST(StoreValue, Refusals) {
    // A datetime cell must be signed 8 bytes, even for a null.
    try {
        stored(Value::null_of(TypeInterpretation::DATETIME),
               of(TypeInterpretation::DATETIME, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED));
        FAIL() << "no error";
    } catch (const AssertionFailureError &e) {
        EXPECT_EQ(std::string(e.what()), "[internal error] Assertion failed: type.width() == 8 && type.is_signed()");
    }
    // A payload of another kind than the column's.
    EXPECT_THROW(stored(Value::string("x"), of(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED)),
                 std::bad_variant_access);
    EXPECT_THROW(stored(Value::integer(3), of(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED)),
                 std::bad_variant_access);
}

// ---- store_batch ----

#include "expression_semantics/annotated/entry_points.hpp"
#include "genesis/table_ops.hpp"

#include <random>

namespace {

// The calc filled row by row through store_value, as the oracle of the batch stores.
RawColumn filled_by_values(const RawTable &table, const ColumnDefinition &definition, const WorkingSet *rows,
                           ExpressionSemantics::Env &env) {
    RawColumn column;
    std::unique_ptr<StringTranslator> translator;
    fill_calc_column(
        definition, table, rows, [](const std::vector<SideTableSpecification> &) { return std::vector<RawTable>(); },
        env, &env.simplifier,
        [&](const ColumnType &type) -> RawColumn & {
            column = RawColumn(definition.name(), type, table.row_count());
            if (type.is_string()) translator = std::make_unique<StringTranslator>();
            return column;
        },
        [&](unsigned row, const Value &value) { store_value(value, column.get_writable_ptr(row), column.type(), translator); },
        [&](unsigned code) { return std::string(code > 0xFFFFFFFDu ? "" : translator->get_string(code)); });
    if (translator) finalize_string_column(env, *translator, column, rows, nullptr, env.locale());
    return column;
}

} // namespace

// Calcs of every interpretation, over all rows and over a working set, with nulls, errors and
// values their cells cannot hold: the batches add_columns stores give the cells of value-by-value
// stores.
TEST(StoreBatch, GivesTheCellsOfValueStores) {
    std::mt19937 random(23);
    const std::uint32_t n = 5000;
    std::vector<std::int64_t> x(n);
    std::vector<double> d(n);
    std::vector<std::string> s(n);
    std::vector<std::int32_t> days(n);
    const char *words[] = {"ant", "Bee", "cat", "", "<error>"};
    for (std::uint32_t r = 0; r < n; ++r) {
        const std::uint32_t pick = random() % 30;
        x[r] = pick == 0 ? NUL : pick == 1 ? ERR : std::int64_t(random() % 2000) - 1000;
        d[r] = pick == 2 ? -INFINITY : double(random() % 1000) / 8;
        s[r] = words[random() % 5];
        days[r] = pick == 3 ? Encoding::I32_NULL : std::int32_t(random() % 9000);
    }
    const auto columns = [&] {
        return std::vector<RawColumn>{int64_column("x", x), double_column("d", d), string_column("s", s),
                                      date_column("e", days)};
    };
    const RawTable table = make_table(columns());
    std::vector<std::uint32_t> picked;
    for (std::uint32_t r = 0; r < n; ++r)
        if (random() % 3 == 0) picked.push_back(r);
    const WorkingSet ws(picked.size(), picked.data());
    for (const char *text : {"value(\"x\") * 3 + 1", "value(\"d\") / 2", "value(\"x\") > 0", "if(value(\"x\") > 0, value(\"s\"), \"none\")",
                             "if(value(\"x\") > 0, value(\"e\"), value(\"e\") - 1)", "value(\"x\") * 1000000000000", "_previous(value(\"c\"), 0, 1) + value(\"x\")"}) {
        for (const WorkingSet *rows : {static_cast<const WorkingSet *>(nullptr), &ws}) {
            auto env = quiet_env();
            env->use_interpreter = true;
            const ColumnDefinition definition(Origin(), Name("c"), parse(text));
            const RawColumn expected = filled_by_values(table, definition, rows, *env);
            const WorkingSetContainer selection = rows ? WorkingSetContainer(WorkingSet(rows->size(), rows->data()))
                                                       : WorkingSetContainer(n);
            const RawColumn got = Genesis::add_columns(input_of(make_table(columns())), selection, {definition}, *env)[0];
            ASSERT_EQ(got.type().code(), expected.type().code()) << text;
            const std::vector<std::uint32_t> check = rows ? picked : rows_of(WorkingSetContainer(n));
            for (const std::uint32_t r : check) {
                if (expected.type().is_string())
                    ASSERT_EQ(Value::from_cell(got, r), Value::from_cell(expected, r)) << text << " row " << r;
                else
                    ASSERT_EQ(std::memcmp(got.get_ptr(r), expected.get_ptr(r), expected.width()), 0) << text << " row " << r;
            }
        }
    }
}
