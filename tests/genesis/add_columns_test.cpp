// add_columns: the timers and count phrases, the copy of plain column references, the temporary
// sort columns, the row count of column-less tables, the interpreted route (strings in collation
// order, bounds of the selected rows, the raw summary refusal) and the calcs evaluated over their
// column's value range against row-by-row evaluation.
#include "genesis_test_support.hpp"

#include "genesis/table_ops.hpp"
#include "tests/types/python_oracle.hpp"

#include <random>
#include <sstream>

using namespace genesis_test;
using Vantrel::Genesis::add_columns;

namespace {

ColumnDefinition calc(const std::string &name, const std::string &text, Table::ColumnProperties properties = {}) {
    return ColumnDefinition(Origin("t.calc", 1, 1), Name(name), parse(text), std::nullopt, std::move(properties));
}

Table::ColumnProperties labelled(const std::string &label) {
    Table::ColumnProperties properties;
    properties.system().set(Table::ColumnProperties::LABEL_PROPERTY, label);
    return properties;
}

// The cells of a column as values, for the listed rows (all rows when none).
std::vector<Value> values_of(const RawColumn &column, const std::vector<std::uint32_t> &rows = {}) {
    std::vector<Value> out;
    if (rows.empty())
        for (std::uint32_t r = 0; r < column.row_count(); ++r) out.push_back(Value::from_cell(column, r));
    for (const std::uint32_t r : rows) out.push_back(Value::from_cell(column, r));
    return out;
}

std::vector<std::string> strings_of(const RawColumn &column) {
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < column.string_table().string_count(); ++i) out.push_back(column.string_table().get(i));
    return out;
}

const std::string *property(const RawColumn &column, const Name &name) { return column.properties().system().find(name); }

bool logged(const Logger &logger, const std::string &start) {
    for (const LogEntry &e : logger.entries())
        if (e.message.rfind(start, 0) == 0) return true;
    return false;
}

RawTable sales_table() {
    RawColumn amount = int64_column("AMOUNT", {10, 20, NUL, 40, 50});
    amount.properties().system().set(Table::ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY, "True");
    return make_table({std::move(amount), string_column("City", {"berlin", "Aachen", "berlin", "", "cologne"}),
                       int64_column("Qty", {1, 2, 3, 4, 5})});
}

} // namespace

TEST(AddColumns, CountsItsColumnsInItsTimer) {
    const GenesisInput input = input_of(sales_table());
    for (const bool interpret : {false, true}) {
        auto env = quiet_env();
        env->use_interpreter = interpret;
        {
            TimerNames timers;
            EXPECT_TRUE(add_columns(input, WorkingSetContainer(5u), {}, *env).empty());
            EXPECT_TRUE(timers.has("Added 0 columns"));
        }
        {
            TimerNames timers;
            EXPECT_EQ(add_columns(input, WorkingSetContainer(5u), {calc("a", "value(\"Qty\") + 1")}, *env).size(), 1u);
            EXPECT_TRUE(timers.has("Added 1 column"));
            // Compiled calcs run as tasks, one timer each; interpreted ones run in place.
            EXPECT_EQ(timers.has("Added column \"a\""), !interpret);
        }
        {
            TimerNames timers;
            const auto columns = add_columns(input, WorkingSetContainer(5u),
                                             {calc("a", "value(\"Qty\") + 1"), calc("b", "value(\"Qty\") * 2"),
                                              calc("c", "value(\"Amount\")")},
                                             *env);
            ASSERT_EQ(columns.size(), 3u);
            EXPECT_TRUE(timers.has("Added 3 columns"));
            EXPECT_EQ(columns[1].name().text(), "b");
            EXPECT_EQ(values_of(columns[1]), (std::vector<Value>{Value::integer(2), Value::integer(4), Value::integer(6),
                                                                 Value::integer(8), Value::integer(10)}));
        }
    }
}

TEST(AddColumns, PlainColumnReferencesAreCopies) {
    const GenesisInput input = input_of(sales_table());
    auto env = quiet_env();
    const WorkingSet two = working_set({4, 1});
    const auto columns = add_columns(input, WorkingSetContainer(two.size() ? WorkingSet(2, two.data()) : WorkingSet()),
                                     {calc("Amount copy", "value(\"Amount\")", labelled("Money")),
                                      calc("City copy", "value(\"city\")")},
                                     *env);
    // Every row of the column, whatever the selection, under the calc's name and properties.
    const RawColumn &copy = columns[0];
    EXPECT_EQ(copy.name().text(), "Amount copy");
    EXPECT_EQ(values_of(copy), values_of(input.table().column(0)));
    EXPECT_NE(copy.head(), input.table().column(0).head());
    EXPECT_EQ(*property(copy, Table::ColumnProperties::LABEL_PROPERTY), "Money");
    EXPECT_EQ(*property(copy, Table::ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY), "True");
    // A string column with a raw string table is evaluated: only the selected rows, its own strings.
    const RawColumn &city = columns[1];
    EXPECT_EQ(city.name().text(), "City copy");
    EXPECT_EQ(city.row_count(), 5u);
    EXPECT_EQ(values_of(city, {4, 1}), (std::vector<Value>{Value::string("cologne"), Value::string("Aachen")}));
    EXPECT_EQ(strings_of(city), (std::vector<std::string>{"Aachen", "cologne"}));
}

TEST(AddColumns, SortByCalcsOrderTheStringsAndAreDropped) {
    const GenesisInput input = input_of(make_table({string_column("City", {"berlin", "aachen", "cologne", "berlin"}),
                                                    int64_column("Rank", {2, 3, 1, 2})}));
    for (const bool interpret : {false, true}) {
        auto env = quiet_env();
        env->use_interpreter = interpret;
        ColumnDefinition sorted = calc("Town", "if(value(\"City\") = \"aachen\", \"AACHEN\", if(value(\"City\") = \"berlin\", \"BERLIN\", \"COLOGNE\"))");
        sorted.set_sort_by(parse(interpret ? "value(\"Rank\")" : "value(\"Rank\") + 0"));
        TimerNames timers;
        const auto columns = add_columns(input, WorkingSetContainer(4u), {sorted, calc("n", "value(\"Rank\") + 0")}, *env);
        ASSERT_EQ(columns.size(), 2u);
        EXPECT_EQ(strings_of(columns[0]), (std::vector<std::string>{"COLOGNE", "BERLIN", "AACHEN"}));
        EXPECT_EQ(values_of(columns[0]), (std::vector<Value>{Value::string("BERLIN"), Value::string("AACHEN"),
                                                             Value::string("COLOGNE"), Value::string("BERLIN")}));
        // A sort-by that names a column is a copy of it; another expression is computed like the calcs.
        EXPECT_EQ(timers.has("Added column \"Temporary sort column for \"Town\"\""), !interpret);
        EXPECT_TRUE(timers.has("Added 2 columns"));
    }
}

TEST(AddColumns, ColumnlessTablesGetOneRowPastTheLargestSelected) {
    const GenesisInput input = input_of(make_table({}));
    auto env = quiet_env();
    const auto columns = add_columns(input, WorkingSetContainer(working_set({3, 41, 7})), {calc("k", "6 * 7")}, *env);
    ASSERT_EQ(columns[0].row_count(), 42u);
    EXPECT_EQ(Value::from_cell(columns[0], 41), Value::integer(42));
    EXPECT_EQ(add_columns(input, WorkingSetContainer(working_set({})), {calc("k", "1")}, *env)[0].row_count(), 1u);
}

TEST(AddColumns, InterpretedStringCalcs) {
    const GenesisInput input = input_of(make_table({string_column("A", {"b", "a", "B", "b", "", "a", "c", "a", "b", "a"}),
                                                    string_column("B", {"x", "y", "x", "y", "x", "y", "x", "y", "x", "y"})}));
    auto env = quiet_env();
    env->use_interpreter = true;
    TimerNames timers;
    // Three distinct strings over ten rows (two columns read, so row by row).
    const auto columns = add_columns(
        input, WorkingSetContainer(10u),
        {calc("X", "if(value(\"A\") = \"\", \"Zebra\", if(value(\"B\") = \"x\", \"apple\", \"Banana\"))"),
         calc("Y", "if(value(\"A\") = value(\"B\"), \"never\", _null_for(\"s\"))")},
        *env);
    EXPECT_TRUE(timers.has("Sorted 3 strings for column X"));
    // Collation order, not byte order.
    EXPECT_EQ(strings_of(columns[0]), (std::vector<std::string>{"apple", "Banana", "Zebra"}));
    EXPECT_EQ(*property(columns[0], Table::ColumnProperties::STRING_TABLE_MAY_BE_SPARSE_PROPERTY), "True");
    EXPECT_EQ(Value::from_cell(columns[0], 4), Value::string("Zebra"));
    EXPECT_EQ(Value::from_cell(columns[0], 1), Value::string("Banana"));
    // Every cell null: the sort is still timed.
    EXPECT_TRUE(timers.has("Sorted 0 strings for column Y"));
}

TEST(AddColumns, InterpretedBoundsCoverTheSelectedRowsOnly) {
    const GenesisInput input = input_of(make_table({int64_column("x", {100, 5, 7, -50, 9}), int64_column("y", {1, 1, 1, 1, 1})}));
    auto env = quiet_env();
    env->use_interpreter = true;
    const auto columns =
        add_columns(input, WorkingSetContainer(working_set({1, 4, 2})), {calc("s", "value(\"x\") + value(\"y\")")}, *env);
    EXPECT_EQ(*property(columns[0], Table::ColumnProperties::MIN_VALUE_PROPERTY), "6");
    EXPECT_EQ(*property(columns[0], Table::ColumnProperties::MAX_VALUE_PROPERTY), "10");
    // The type keeps its nullable bit though no null was produced.
    EXPECT_TRUE(columns[0].type().is_nullable());
}

TEST(AddColumns, RawSummariesAreRefusedSideTablesComputed) {
    std::vector<RawColumn> columns;
    for (unsigned i = 0; i < 3; ++i) columns.push_back(sales_table().column(i));
    columns.push_back(cell_column<std::uint8_t>("Rank", type_of(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED), {1, 2, 1, 2, 1}));
    columns.back().properties().system().set(Table::ColumnProperties::MIN_VALUE_PROPERTY, "1");
    columns.back().properties().system().set(Table::ColumnProperties::MAX_VALUE_PROPERTY, "2");
    const GenesisInput input = input_of(make_table(std::move(columns)));
    for (const bool interpret : {false, true}) {
        auto env = quiet_env();
        env->use_interpreter = interpret;
        EXPECT_EQ(message_of([&] { add_columns(input, WorkingSetContainer(5u), {calc("s", "sum(value(\"Qty\"))")}, *env); }),
                  "This expression is a raw, top-level summary. It would fill the column with the single "
                  "result of it, over and over. If you really want this you must wrap it with `top()`.");
        // Side tables and top() values are computed, also for a calc of one bounded column. Qty is
        // 1..5, Rank 1, 2, 1, 2, 1; over rows 1 and 3 the side table sees those rows only (Qty 2, 4;
        // Rank 2, 2) while top() sees every row. Unselected rows are null.
        struct Case {
            const char *expression;
            std::vector<std::uint32_t> selected;
            std::vector<std::optional<std::int64_t>> values;
        };
        const Case cases[] = {
            {"value(\"Qty\") + _squashmax(value(\"Qty\"))", {}, {6, 7, 8, 9, 10}},
            {"value(\"Qty\") + _squashmax(value(\"Qty\"))", {1, 3}, {std::nullopt, 6, std::nullopt, 8, std::nullopt}},
            {"value(\"Rank\") + _squashmax(value(\"Rank\"))", {}, {3, 4, 3, 4, 3}},
            {"value(\"Qty\") - top(max(value(\"Qty\")))", {}, {-4, -3, -2, -1, 0}},
            {"value(\"Qty\") - top(max(value(\"Qty\")))", {1, 3}, {std::nullopt, -3, std::nullopt, -1, std::nullopt}},
            {"value(\"Qty\") * 5 - top(sum(value(\"Qty\")))", {1, 3}, {std::nullopt, -5, std::nullopt, 5, std::nullopt}},
        };
        for (const Case &c : cases) {
            const WorkingSetContainer rows = c.selected.empty() ? WorkingSetContainer(5u) : WorkingSetContainer(working_set(c.selected));
            const auto computed = add_columns(input, rows, {calc("s", c.expression)}, *env);
            std::vector<Value> want;
            for (const auto &v : c.values) want.push_back(v ? Value::integer(*v) : Value::null_of(TypeInterpretation::INTEGER));
            EXPECT_EQ(values_of(computed[0]), want) << c.expression << " interpret " << interpret;
        }
        EXPECT_EQ(message_of([&] {
                      add_columns(input, WorkingSetContainer(5u), {calc("s", "value(\"Qty\") - parent(sum(value(\"Qty\")))")}, *env);
                  }),
                  "This expression summarises rows by the dimensions of a window (as parent() does), but it is "
                  "evaluated where there is no window");
    }
}

// ---- calcs over a column's value range ----

namespace {

const ColumnType U16_KEY = type_of(TypeInterpretation::INTEGER, TypeWidth::TWO_BYTES, TypeSignedness::UNSIGNED, true, true);

RawColumn with_bounds(RawColumn column, std::int64_t low, std::int64_t high) {
    column.properties().system().set(Table::ColumnProperties::MIN_VALUE_PROPERTY, std::to_string(low));
    column.properties().system().set(Table::ColumnProperties::MAX_VALUE_PROPERTY, std::to_string(high));
    return column;
}

struct Evaluated {
    std::vector<RawColumn> columns;
    bool over_values = false;
};

Evaluated evaluate(const RawTable &table, const WorkingSetContainer &rows, const std::vector<ColumnDefinition> &calcs,
                   bool interpret = true, std::uint64_t threads = 0) {
    auto env = quiet_env();
    env->use_interpreter = interpret;
    if (threads) env->max_threads = threads;
    env->logger.set_level(LogLevel::DEBUG);
    Evaluated e;
    e.columns = add_columns(input_of(table.column_count() ? RawTable(table.table_properties(), [&] {
        std::vector<RawColumn> copies;
        for (unsigned i = 0; i < table.column_count(); ++i) copies.push_back(table.column(i));
        return copies;
    }())
                                                          : RawTable()),
                            rows, calcs, *env);
    e.over_values = logged(env->logger, "Calc ");
    return e;
}

} // namespace

TEST(ValueRange, TheValueTable) {
    const RawColumn key = with_bounds(cell_column<std::uint16_t>("K", U16_KEY, {10, 11}), 10, 12);
    const RawColumn values = Genesis::value_range_column(key, 10, 12);
    ASSERT_EQ(values.row_count(), 5u);
    EXPECT_EQ(std::vector<std::uint16_t>(values.cells<std::uint16_t>(), values.cells<std::uint16_t>() + 5),
              (std::vector<std::uint16_t>{0xFFFF, 10, 11, 12, 0xFFFE}));
    EXPECT_EQ(values.name().text(), "K");
    const RawColumn plain = Genesis::value_range_column(
        cell_column<std::int8_t>("S", type_of(TypeInterpretation::INTEGER, TypeWidth::ONE_BYTE, TypeSignedness::SIGNED), {}),
        -2, 1);
    EXPECT_EQ(std::vector<std::int8_t>(plain.cells<std::int8_t>(), plain.cells<std::int8_t>() + plain.row_count()),
              (std::vector<std::int8_t>{-2, -1, 0, 1}));
    const RawColumn both = Genesis::value_range_column(
        cell_column<std::int32_t>("S", type_of(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED, true, true), {}),
        7, 7);
    EXPECT_EQ(std::vector<std::int32_t>(both.cells<std::int32_t>(), both.cells<std::int32_t>() + 3),
              (std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::min() + 1, 7,
                                         std::numeric_limits<std::int32_t>::min()}));
}

// Taken above twice the range only; both ways give the same cells.
TEST(ValueRange, TakenAboveTwiceTheRange) {
    // R = 3: 6 selected rows decline, 7 take it.
    std::vector<std::uint16_t> keys{10, 0xFFFF, 12, 0xFFFE, 11, 10, 12, 11};
    const RawTable table = make_table({with_bounds(cell_column<std::uint16_t>("K", U16_KEY, keys), 10, 12)});
    const ColumnDefinition times = calc("T", "if(isnull(value(\"K\")), -1, value(\"K\") * 100)");
    for (const bool interpret : {true, false}) {
        const Evaluated six = evaluate(table, WorkingSetContainer(working_set({0, 1, 2, 3, 4, 5})), {times}, interpret);
        const Evaluated seven = evaluate(table, WorkingSetContainer(working_set({0, 1, 2, 3, 4, 5, 6})), {times}, interpret);
        EXPECT_FALSE(six.over_values);
        EXPECT_TRUE(seven.over_values);
        const std::vector<Value> want{Value::integer(1000), Value::integer(-1), Value::integer(1200),
                                      Value::unknown_of(TypeInterpretation::INTEGER), Value::integer(1100),
                                      Value::integer(1000)};
        EXPECT_EQ(values_of(six.columns[0], {0, 1, 2, 3, 4, 5}), want);
        EXPECT_EQ(values_of(seven.columns[0], {0, 1, 2, 3, 4, 5}), want);
        EXPECT_EQ(Value::from_cell(seven.columns[0], 6), Value::integer(1200));
        EXPECT_EQ(*property(seven.columns[0], Table::ColumnProperties::MIN_VALUE_PROPERTY), "-1");
        EXPECT_EQ(*property(seven.columns[0], Table::ColumnProperties::MAX_VALUE_PROPERTY), "1200");
    }
}

TEST(ValueRange, DeclinesWhatItCannotMap) {
    std::vector<std::uint16_t> keys(20, 11);
    RawColumn only_min = cell_column<std::uint16_t>("K", U16_KEY, keys);
    only_min.properties().system().set(Table::ColumnProperties::MIN_VALUE_PROPERTY, "10");
    const ColumnDefinition plus = calc("P", "value(\"K\") + 1");
    EXPECT_FALSE(evaluate(make_table({only_min}), WorkingSetContainer(20u), {plus}).over_values);
    const RawTable bounded = make_table({with_bounds(cell_column<std::uint16_t>("K", U16_KEY, keys), 10, 12),
                                         int64_column("Other", std::vector<std::int64_t>(20, 1))});
    EXPECT_TRUE(evaluate(bounded, WorkingSetContainer(20u), {plus}).over_values);
    // Calcs that read other rows or two columns.
    for (const char *text : {"value(\"K\") + value(\"Other\")", "value(\"K\") * 100 / top(sum(value(\"K\")))",
                             "value(\"K\") - min(value(\"K\"))"}) {
        auto env = quiet_env();
        EXPECT_FALSE(evaluate(bounded, WorkingSetContainer(20u), {calc("P", text)}).over_values) << text;
    }
}

// Stale bounds: a key outside them is evaluated, never mapped to a silent null.
TEST(ValueRange, KeysOutsideTheRecordedBoundsAreEvaluated) {
    std::vector<std::uint16_t> keys(30, 11);
    keys[17] = 40;
    const RawTable table = make_table({with_bounds(cell_column<std::uint16_t>("K", U16_KEY, keys), 10, 12)});
    const Evaluated e = evaluate(table, WorkingSetContainer(30u), {calc("P", "value(\"K\") + 1")});
    EXPECT_FALSE(e.over_values);
    EXPECT_EQ(Value::from_cell(e.columns[0], 17), Value::integer(41));
    EXPECT_EQ(Value::from_cell(e.columns[0], 3), Value::integer(12));
}

// Random tables of integer and string keys, nulls and errors, all rows or working sets (small ones
// of a large table too), on one thread and many: the same cells as row-by-row evaluation.
TEST(ValueRange, SameCellsAsRowByRowEvaluation) {
    std::mt19937 random(41);
    const char *words[] = {"north", "south", "east", "west", "", "<error>"};
    for (int round = 0; round < 9; ++round) {
        const std::uint32_t n = round == 3 ? 1200000 : 1000 + random() % 500;
        std::vector<std::int32_t> k(n);
        std::vector<std::string> s(n);
        for (std::uint32_t r = 0; r < n; ++r) {
            const std::uint32_t pick = random() % 25;
            k[r] = pick == 0 ? Encoding::I32_NULL : pick == 1 ? Encoding::I32_ERROR : -5 + std::int32_t(random() % 30);
            s[r] = words[random() % 6];
        }
        RawColumn strings = string_column("S", s);
        const std::int64_t ids = strings.string_table().string_count();
        // Keys of four, two and one bytes (the narrow ones map through a table of every cell).
        const TypeWidth widths[] = {TypeWidth::FOUR_BYTES, TypeWidth::TWO_BYTES, TypeWidth::ONE_BYTE};
        const ColumnType key_type = type_of(TypeInterpretation::INTEGER, widths[round % 3], TypeSignedness::SIGNED, true, true);
        const auto key_column = [&] {
            if (key_type.width() == 4) return cell_column("K", key_type, k);
            if (key_type.width() == 2) {
                std::vector<std::int16_t> narrow(k.begin(), k.end());
                for (std::uint32_t r = 0; r < n; ++r)
                    if (k[r] <= Encoding::I32_NULL) narrow[r] = k[r] == Encoding::I32_NULL ? -32767 : -32768;
                return cell_column("K", key_type, narrow);
            }
            std::vector<std::int8_t> narrow(k.begin(), k.end());
            for (std::uint32_t r = 0; r < n; ++r)
                if (k[r] <= Encoding::I32_NULL) narrow[r] = k[r] == Encoding::I32_NULL ? -127 : -128;
            return cell_column("K", key_type, narrow);
        };
        const RawTable bounded = make_table({with_bounds(key_column(), -5, 24), with_bounds(std::move(strings), 0, ids - 1)});
        const RawTable plain = make_table({key_column(), string_column("S", s)});
        std::vector<std::uint32_t> picked;
        const std::uint32_t every = round % 2 ? 1 : 10;
        for (std::uint32_t r = 0; r < n; ++r)
            if (random() % every == 0) picked.push_back(r);
        const std::vector<ColumnDefinition> calcs{
            calc("a", "if(value(\"K\") > 10, value(\"K\") * 3, -value(\"K\"))"),
            calc("b", "if(value(\"S\") = \"east\", \"EAST\", value(\"S\"))"),
            calc("c", "value(\"K\") / 4"),
            calc("d", "isnull(value(\"K\"))"),
        };
        for (const bool listed : {false, true}) {
            const WorkingSetContainer rows = listed ? WorkingSetContainer(working_set(picked)) : WorkingSetContainer(n);
            const std::vector<std::uint32_t> check = listed ? picked : rows_of(rows);
            const Evaluated reference = evaluate(plain, rows, calcs, true);
            EXPECT_FALSE(reference.over_values);
            // The large round (more than a million rows, so the mapping runs in parts) on many threads only.
            for (const std::uint64_t threads : round == 3 ? std::vector<std::uint64_t>{16} : std::vector<std::uint64_t>{1, 16}) {
                const Evaluated fast = evaluate(bounded, rows, calcs, round % 3 == 0, threads);
                EXPECT_TRUE(fast.over_values) << "round " << round << " listed " << listed << " threads " << threads << " n " << n << " picked " << picked.size();
                for (std::size_t c = 0; c < calcs.size(); ++c) {
                    const std::vector<Value> got = values_of(fast.columns[c], check);
                    const std::vector<Value> want = values_of(reference.columns[c], check);
                    // Unknown values never compare equal; two unknowns are the same cell here.
                    const auto mismatch = std::mismatch(got.begin(), got.end(), want.begin(), [](const Value &a, const Value &b) {
                        return (a.is_unknown() && b.is_unknown() && a.interpretation() == b.interpretation()) || a == b;
                    });
                    EXPECT_TRUE(mismatch.first == got.end())
                        << "round " << round << " calc " << c << ": " << mismatch.first->to_string() << " against "
                        << mismatch.second->to_string() << " at row " << check[mismatch.first - got.begin()];
                    // The same bounds of the selected rows' values.
                    for (const Name &bound : {Table::ColumnProperties::MIN_VALUE_PROPERTY, Table::ColumnProperties::MAX_VALUE_PROPERTY}) {
                        const std::string *a = property(fast.columns[c], bound), *b = property(reference.columns[c], bound);
                        EXPECT_EQ(a ? *a : "-", b ? *b : "-") << "round " << round << " calc " << c << " " << bound.text();
                    }
                }
            }
        }
    }
}

// ---- date calls ----

// year(), month(), day(), quarter(), year_day(), weekday(), day_name() and month_name() have no
// call class of their own: the simplifier rewrites them before they are annotated. Calcs of them
// over random dates (days since 2000-01-01, 1400 to 9999) and a null, on both routes, equal
// Python's datetime.
TEST(AddColumns, DateCallsMatchPython) {
    std::mt19937_64 random(7);
    const std::uint32_t n = 400;
    std::vector<std::int32_t> raw(n);
    std::ostringstream py;
    py << "import datetime\nraws = [";
    for (std::uint32_t r = 0; r < n; ++r) {
        raw[r] = r == 5 ? Table::CellSentinels<std::int32_t>::null
                        : static_cast<std::int32_t>(std::int64_t(random() % (2921939 + 219145 + 1)) - 219145);
        py << (r == 5 ? "None" : std::to_string(raw[r])) << ",";
    }
    py << "]\n" << R"PY(
days = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday']
months = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
          'October', 'November', 'December']
for raw in raws:
    if raw is None:
        print('\t'.join(['null'] * 6 + [''] * 2))
        continue
    d = datetime.date(2000, 1, 1) + datetime.timedelta(days=raw)
    wd = d.isoweekday() % 7
    print('\t'.join(str(v) for v in [d.year, d.month, d.day, (d.month - 1) // 3 + 1, d.timetuple().tm_yday, wd + 1,
                                     days[wd], months[d.month - 1]]))
)PY";
    VantrelTest::PythonOracle oracle(py.str());
    ASSERT_TRUE(oracle.stream());
    std::vector<std::string> expected;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, oracle.stream())) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        expected.push_back(line);
    }
    ASSERT_EQ(oracle.finish(), 0);
    ASSERT_EQ(expected.size(), n);

    RawColumn dates(Name("d"), Table::ColumnType::date_column(4, Table::TypeSignedness::SIGNED).with_nulls(), n);
    std::memcpy(dates.writable_head(), raw.data(), n * sizeof(std::int32_t));
    std::vector<RawColumn> columns;
    columns.push_back(std::move(dates));
    const GenesisInput input = input_of(make_table(std::move(columns)));
    const std::vector<std::string> calls{"year", "month", "day", "quarter", "year_day", "weekday", "day_name", "month_name"};
    std::vector<ColumnDefinition> calcs;
    for (const std::string &f : calls) calcs.push_back(calc(f, f + "(value(\"d\"))"));
    for (const bool interpret : {false, true}) {
        auto env = quiet_env();
        env->use_interpreter = interpret;
        const auto computed = add_columns(input, WorkingSetContainer(n), calcs, *env);
        ASSERT_EQ(computed.size(), calls.size());
        for (std::uint32_t r = 0; r < n; ++r) {
            std::string line;
            for (std::size_t j = 0; j < calls.size(); ++j)
                line += (j ? "\t" : "") + Value::from_cell(computed[j], r).to_string();
            EXPECT_EQ(line, expected[r]) << "row " << r << " raw " << raw[r] << " interpret " << interpret;
        }
    }
}

// coalesce() of a null date and a date literal gives the literal's date on both routes. Date texts
// are read in the default format YYYY/MM/DD: an ISO text is no date (unknown, with the parse
// message), so coalesce() then gives unknown for the null row, as it should.
TEST(AddColumns, CoalesceOfANullDateGivesTheFallbackDate) {
    const GenesisInput input = input_of(make_table({date_column("d", {0, Encoding::I32_NULL}), int64_column("i", {1, 2})}));
    const std::int32_t day_2020_01_01 = 7305; // days after 2000-01-01
    for (const bool interpret : {false, true}) {
        auto env = quiet_env();
        env->use_interpreter = interpret;
        const auto columns = add_columns(input, WorkingSetContainer(2u),
                                         {calc("slashes", "coalesce(value(\"d\"), date(\"2020/01/01\"))"),
                                          calc("iso", "coalesce(value(\"d\"), date(\"2020-01-01\"))")},
                                         *env);
        EXPECT_EQ(values_of(columns[0]), (std::vector<Value>{Value::date(0), Value::date(day_2020_01_01)})) << interpret;
        EXPECT_EQ(Value::from_cell(columns[1], 0), Value::date(0)) << interpret;
        EXPECT_TRUE(Value::from_cell(columns[1], 1).is_unknown()) << interpret;
        EXPECT_TRUE(logged(env->logger, "Cannot parse date \"2020-01-01\"")) << interpret;
    }
}

// rsubstr() without a length keeps the text up to its start counted from the end (1 is the last
// character), the same as the three-argument form with the length reaching the first character.
TEST(AddColumns, RsubstrWithoutALengthRunsToTheFirstCharacter) {
    const GenesisInput input = input_of(make_table({string_column("S", {"abcde", "abcde", "abcde", "abc", "", "abc", "abc"}),
                                                    int64_column("Y", {1, 2, 5, 4, 1, 0, 3})}));
    const std::vector<Value> expected = {Value::string("abcde"), Value::string("abcd"), Value::string("a"),
                                         Value::null_of(TypeInterpretation::STRING), Value::null_of(TypeInterpretation::STRING),
                                         Value::string("abc"), Value::string("a")};
    for (const bool interpret : {false, true}) {
        auto env = quiet_env();
        env->use_interpreter = interpret;
        const auto columns = add_columns(input, WorkingSetContainer(7u),
                                         {calc("two", "rsubstr(value(\"S\"), value(\"Y\"))"),
                                          calc("three", "rsubstr(value(\"S\"), value(\"Y\"), length(value(\"S\")) - value(\"Y\") + 1)")},
                                         *env);
        EXPECT_EQ(values_of(columns[0]), expected) << interpret;
        EXPECT_EQ(values_of(columns[1]), expected) << interpret;
    }
}

// Scribbles over freed blocks of the size of a column of `rows` cells of `width` bytes, so that a
// column allocated next likely starts on them (the test asserts defined cells either way).
void dirty_freed_blocks(std::uint32_t rows, unsigned width) {
    std::vector<void *> blocks;
    for (int i = 0; i < 16; ++i) {
        void *p = std::malloc(std::size_t(rows) * width);
        std::memset(p, 0xAB, std::size_t(rows) * width);
        blocks.push_back(p);
    }
    for (void *p : blocks) std::free(p);
}

// Rows the selection leaves out get defined cells: the null code in a nullable column, zero bytes
// in one that is not, on the row-by-row route and over a key's value range, however the
// allocation was left.
TEST(AddColumns, UnselectedRowsGetDefinedCells) {
    const ColumnType plain = type_of(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED);
    const ColumnType key_type = type_of(TypeInterpretation::INTEGER, TypeWidth::TWO_BYTES, TypeSignedness::UNSIGNED);
    std::vector<std::uint16_t> keys;
    for (std::uint16_t r = 0; r < 40; ++r) keys.push_back(std::uint16_t(10 + r % 3));
    const RawTable table = make_table({cell_column<std::int64_t>("P", plain, std::vector<std::int64_t>(40, 3)),
                                       cell_column<std::int64_t>("Q", plain, std::vector<std::int64_t>(40, 5)),
                                       int64_column("N", std::vector<std::int64_t>(40, 7)),
                                       with_bounds(cell_column<std::uint16_t>("K", key_type, keys), 10, 12)});
    std::vector<std::uint32_t> selected;
    for (std::uint32_t r = 1; r < 40; r += 2) selected.push_back(r);
    struct Case {
        const char *text;
        bool over_values;
        bool nullable;
        Value selected_value;
    };
    const Case cases[] = {
        {"value(\"P\") * value(\"Q\")", false, false, Value::integer(15)},
        {"value(\"N\") + value(\"P\")", false, true, Value::integer(10)},
        {"value(\"K\") * 0 + 4", true, false, Value::integer(4)},
    };
    for (const Case &c : cases) {
        for (int run = 0; run < 3; ++run) {
            dirty_freed_blocks(40, 8);
            const Evaluated e = evaluate(table, WorkingSetContainer(working_set(selected)), {calc("c", c.text)});
            const RawColumn &column = e.columns.at(0);
            ASSERT_EQ(e.over_values, c.over_values) << c.text;
            ASSERT_EQ(column.type().is_nullable(), c.nullable) << c.text;
            ASSERT_EQ(column.row_count(), 40u);
            for (std::uint32_t r = 0; r < 40; ++r) {
                if (r % 2) {
                    EXPECT_EQ(Value::from_cell(column, r), c.selected_value) << c.text << " row " << r;
                    continue;
                }
                if (c.nullable) {
                    EXPECT_TRUE(Value::from_cell(column, r).is_null()) << c.text << " row " << r;
                    continue;
                }
                std::vector<std::byte> zero(column.width()), cell(column.width());
                std::memcpy(cell.data(), column.get_ptr(r), column.width());
                EXPECT_EQ(cell, zero) << c.text << " row " << r;
            }
        }
    }
}
