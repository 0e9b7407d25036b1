// Arrangements of random tables against Python's sort (tests/table/arrange_oracle.py): every key
// type, one to three keys ascending or descending, reserved codes, NaN and signed zeros, working
// sets, date roll-ups, both engines and both sort paths of the quicksort.
#include "table/arranger.hpp"
#include "table/calendar/iso8601_calendars.hpp"
#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/standard_calendars.hpp"
#include "tests/table/arrange_test_support.hpp"
#include "tests/table/python_oracle.hpp"

#include "common/parallelism.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>

using namespace Vantrel;
using namespace Vantrel::Table;
using namespace arrange_test;

namespace {

// One generated key column: the column, its oracle kind and one token per row.
struct GeneratedKey {
    RawColumn column;
    std::string kind;
    std::vector<std::string> tokens;
    RollerBox roller;
    bool descending = false;
};

enum class KeyType {
    U8, S8, U16, S16, U32, S32, S64, DOUBLE, STRING, ROLLED_DATE, BOOLEAN, FIXED100, PERIOD, DATETIME, DATE,
    COUNT
};

class Generator {
public:
    explicit Generator(std::uint32_t seed) : _random(seed) {}

    std::uint64_t next() { return _random(); }
    bool chance(int percent) { return static_cast<int>(_random() % 100) < percent; }

    // Values of an integer cell type with the table's reserved codes mixed in.
    template <class T>
    GeneratedKey integers(ColumnType type, std::uint32_t rows, const std::string &kind = "int") {
        constexpr bool is_signed = std::is_signed_v<T>;
        const std::int64_t low = is_signed ? std::int64_t(std::numeric_limits<T>::min()) + 2 : 0;
        const std::int64_t high = is_signed ? std::int64_t(std::numeric_limits<T>::max())
                                            : std::int64_t(std::numeric_limits<T>::max()) - 2;
        // Few, some or many distinct values, sometimes at the ends of the range.
        const int spread = static_cast<int>(_random() % 3);
        const std::int64_t base = chance(30) ? low : (chance(30) ? high - 5 : low / 2 + high / 3);
        const bool nulls = chance(60), unknowns = chance(50);
        std::vector<T> cells(rows);
        std::vector<std::string> tokens(rows);
        for (std::uint32_t r = 0; r < rows; ++r) {
            const int roll = static_cast<int>(_random() % 100);
            if (nulls && roll < 6) {
                cells[r] = CellSentinels<T>::null;
                tokens[r] = "N";
            } else if (unknowns && roll >= 94) {
                cells[r] = CellSentinels<T>::error;
                tokens[r] = "U";
            } else {
                std::int64_t v;
                if (spread == 0)
                    v = static_cast<std::int64_t>(std::min<__int128>(static_cast<__int128>(base) + _random() % 4, high));
                else if (spread == 1)
                    v = static_cast<std::int64_t>(std::min<__int128>(static_cast<__int128>(base) + _random() % 200, high));
                else
                    v = static_cast<std::int64_t>(static_cast<std::uint64_t>(low) +
                                                  _random() % (static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low) + 1));
                v = std::clamp(v, low, high);
                cells[r] = static_cast<T>(v);
                tokens[r] = std::to_string(v);
            }
        }
        if (nulls) type = type.with_nulls();
        if (unknowns) type = type.with_unknowns();
        GeneratedKey key{column_of<T>(type, cells), kind, std::move(tokens), RollerBox(), false};
        key.column.update_min_max_properties();
        return key;
    }

    GeneratedKey doubles(std::uint32_t rows) {
        const double specials[] = {0.0, -0.0, 1.5, -1.5, std::numeric_limits<double>::infinity(), 1e300, -1e-300,
                                   std::numeric_limits<double>::denorm_min(), 3.0};
        std::vector<double> cells(rows);
        std::vector<std::string> tokens(rows);
        for (std::uint32_t r = 0; r < rows; ++r) {
            const int roll = static_cast<int>(_random() % 100);
            double v;
            if (roll < 7)
                v = std::numeric_limits<double>::quiet_NaN();
            else if (roll < 14)
                v = -std::numeric_limits<double>::infinity();
            else if (roll < 50)
                v = specials[_random() % std::size(specials)];
            else
                v = static_cast<double>(static_cast<std::int64_t>(_random() % 2001) - 1000) / 8.0;
            cells[r] = v;
            if (std::isnan(v)) {
                tokens[r] = "U";
            } else if (v == -std::numeric_limits<double>::infinity()) {
                tokens[r] = "N";
            } else {
                char text[64];
                std::snprintf(text, sizeof text, "%.17g", v);
                tokens[r] = text;
            }
        }
        return {column_of<double>(double_type(), cells), "double", std::move(tokens), RollerBox(), false};
    }

    GeneratedKey strings(std::uint32_t rows) {
        const std::uint32_t distinct = 1 + static_cast<std::uint32_t>(_random() % (chance(50) ? 5 : 300));
        std::vector<std::string> words(distinct);
        for (std::string &w : words) {
            const std::size_t length = 1 + _random() % 4;
            for (std::size_t i = 0; i < length; ++i) w += static_cast<char>('a' + _random() % 5);
        }
        std::vector<std::string> texts(rows), tokens(rows);
        std::vector<bool> unknown(rows, false);
        for (std::uint32_t r = 0; r < rows; ++r) {
            const int roll = static_cast<int>(_random() % 100);
            if (roll < 5) {
                tokens[r] = "N"; // an empty text is a null cell
            } else if (roll < 9) {
                unknown[r] = true;
                texts[r] = "x";
                tokens[r] = "U";
            } else {
                texts[r] = words[_random() % distinct];
                tokens[r] = texts[r];
            }
        }
        RawColumn wide = make_column(Name("s"), texts, "en_US");
        const std::uint32_t *indexes = wide.cells<std::uint32_t>();
        const unsigned width = wide.string_table().string_count() < 250 && chance(50) ? 1 : (chance(50) ? 2 : 4);
        ColumnType type = ColumnType::string_column(static_cast<std::uint8_t>(width)).with_nulls().with_unknowns();
        RawColumn column(Name("s"), type, rows, wide.string_table());
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint32_t index = unknown[r] ? 0xFFFFFFFEu : indexes[r];
            void *cell = column.get_writable_ptr(r);
            if (width == 1) *static_cast<std::uint8_t *>(cell) = static_cast<std::uint8_t>(index >= 0xFFFFFFFEu ? index - 0xFFFFFF00u : index);
            if (width == 2) *static_cast<std::uint16_t *>(cell) = static_cast<std::uint16_t>(index >= 0xFFFFFFFEu ? index - 0xFFFF0000u : index);
            if (width == 4) *static_cast<std::uint32_t *>(cell) = index;
        }
        column.update_min_max_properties();
        return {std::move(column), "string", std::move(tokens), RollerBox(), false};
    }

    GeneratedKey rolled_dates(std::uint32_t rows) {
        static const std::vector<std::pair<std::string, Calendar::PeriodCalendarPtr>> calendars = {
            {"month", std::make_shared<Calendar::StandardYearMonthPeriodCalendar>()},
            {"quarter", std::make_shared<Calendar::StandardYearQuarterPeriodCalendar>()},
            {"half", std::make_shared<Calendar::StandardYearHalfPeriodCalendar>()},
            {"tertile", std::make_shared<Calendar::StandardYearTertilePeriodCalendar>()},
            {"year", std::make_shared<Calendar::StandardYearPeriodCalendar>()},
            {"isoyear", std::make_shared<Calendar::Iso8601YearPeriodCalendar>()},
            {"isoweek", std::make_shared<Calendar::Iso8601YearWeekPeriodCalendar>()},
            {"offsetyear7", std::make_shared<Calendar::OffsetYearPeriodCalendar>(7)},
        };
        const auto &[kind, calendar] = calendars[_random() % calendars.size()];
        GeneratedKey key = chance(30) ? integers<std::uint16_t>(date_type(2, false), rows, kind)
                                      : dates_s32(rows, kind);
        key.roller = make_roller(calendar);
        return key;
    }

    // Signed 4-byte days: mostly 2000-2030, some far outside the lookup's window.
    GeneratedKey dates_s32(std::uint32_t rows, const std::string &kind) {
        std::vector<std::int32_t> cells(rows);
        std::vector<std::string> tokens(rows);
        for (std::uint32_t r = 0; r < rows; ++r) {
            const int roll = static_cast<int>(_random() % 100);
            if (roll < 5) {
                cells[r] = DateValue::null_raw;
                tokens[r] = "N";
            } else if (roll < 9) {
                cells[r] = DateValue::unknown_raw;
                tokens[r] = "U";
            } else {
                cells[r] = roll < 20 ? static_cast<std::int32_t>(static_cast<std::int64_t>(_random() % 2900000) - 200000)
                                     : static_cast<std::int32_t>(_random() % 11000);
                tokens[r] = std::to_string(cells[r]);
            }
        }
        GeneratedKey key{column_of<std::int32_t>(date_type(), cells), kind, std::move(tokens), RollerBox(), false};
        key.column.update_min_max_properties();
        return key;
    }

    GeneratedKey key_of(KeyType type, std::uint32_t rows) {
        switch (type) {
        case KeyType::U8: return integers<std::uint8_t>(integer_type(1, false, false, false), rows);
        case KeyType::S8: return integers<std::int8_t>(integer_type(1, true, false, false), rows);
        case KeyType::U16: return integers<std::uint16_t>(integer_type(2, false, false, false), rows);
        case KeyType::S16: return integers<std::int16_t>(integer_type(2, true, false, false), rows);
        case KeyType::U32: return integers<std::uint32_t>(integer_type(4, false, false, false), rows);
        case KeyType::S32: return integers<std::int32_t>(integer_type(4, true, false, false), rows);
        case KeyType::S64: return integers<std::int64_t>(integer_type(8, true, false, false), rows);
        case KeyType::DOUBLE: return doubles(rows);
        case KeyType::STRING: return strings(rows);
        case KeyType::ROLLED_DATE: return rolled_dates(rows);
        case KeyType::BOOLEAN: {
            GeneratedKey key = integers<std::uint8_t>(ColumnType(TypeInterpretation::BOOLEAN, TypeWidth::ONE_BYTE,
                                                                 TypeSignedness::UNSIGNED),
                                                      rows);
            // Booleans hold 0 and 1 only.
            auto *cells = static_cast<std::uint8_t *>(key.column.writable_head());
            for (std::uint32_t r = 0; r < rows; ++r)
                if (key.tokens[r] != "N" && key.tokens[r] != "U") {
                    cells[r] = cells[r] & 1;
                    key.tokens[r] = std::to_string(cells[r]);
                }
            key.column.update_min_max_properties();
            return key;
        }
        case KeyType::FIXED100:
            return integers<std::int64_t>(ColumnType(TypeInterpretation::FIXED100, TypeWidth::EIGHT_BYTES,
                                                     TypeSignedness::SIGNED),
                                          rows);
        case KeyType::PERIOD:
            return integers<std::int32_t>(
                ColumnType(ColumnType(TypeInterpretation::PERIOD, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED).code(),
                           std::make_shared<Calendar::StandardYearQuarterPeriodCalendar>()),
                rows);
        case KeyType::DATETIME:
            return integers<std::int64_t>(ColumnType(TypeInterpretation::DATETIME, TypeWidth::EIGHT_BYTES,
                                                     TypeSignedness::SIGNED),
                                          rows);
        case KeyType::DATE: return dates_s32(rows, "int");
        default: ADD_FAILURE(); return doubles(rows);
        }
    }

private:
    std::mt19937_64 _random;
};

struct Arranged {
    std::vector<std::uint32_t> rows;
    std::vector<std::uint32_t> breaks;
};

Arranged parse(const std::string &text) {
    Arranged a;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::istringstream first(line);
    for (std::uint32_t v; first >> v;) a.rows.push_back(v);
    std::getline(in, line);
    std::istringstream second(line);
    for (std::uint32_t v; second >> v;) a.breaks.push_back(v);
    return a;
}

Arranged oracle(const std::vector<GeneratedKey> &keys, const std::vector<std::uint32_t> &input_rows, bool stable) {
    std::string text = stable ? "stable\n" : "rows\n";
    for (std::uint32_t r : input_rows) text += std::to_string(r) + " ";
    text += "\n";
    for (const GeneratedKey &key : keys) {
        text += key.kind + (key.descending ? " desc\n" : " asc\n");
        for (const std::string &t : key.tokens) text += t + " ";
        text += "\n";
    }
    table_test::TempFile file("arrange-oracle");
    file.write(text);
    return parse(table_test::run_python_oracle("arrange_oracle.py", file.path()));
}

// How the container of a case selects rows.
enum class Selection { ALL_ROWS, OWNED_SUBSET, SHARED_SUBSET };

struct Case {
    std::vector<GeneratedKey> keys;
    std::vector<std::uint32_t> input_rows;
    Selection selection;
};

Case make_case(Generator &g, std::uint32_t rows, int key_count, bool pigeonhole_friendly) {
    Case c;
    for (int k = 0; k < key_count; ++k) {
        KeyType type = static_cast<KeyType>(g.next() % static_cast<std::uint64_t>(KeyType::COUNT));
        if (pigeonhole_friendly && k == 0)
            type = std::vector<KeyType>{KeyType::U8, KeyType::S8, KeyType::BOOLEAN, KeyType::STRING,
                                        KeyType::U16}[g.next() % 5];
        // A rolled-up date key goes first or alone half of the time, to reach the pigeonhole stage.
        if (k == 0 && key_count == 1 && g.chance(20)) type = KeyType::ROLLED_DATE;
        c.keys.push_back(g.key_of(type, rows));
        c.keys.back().descending = !(pigeonhole_friendly && k == 0) && g.chance(40);
    }
    const int pick = static_cast<int>(g.next() % 3);
    c.selection = pick == 0 ? Selection::ALL_ROWS : (pick == 1 ? Selection::OWNED_SUBSET : Selection::SHARED_SUBSET);
    if (c.selection == Selection::ALL_ROWS) {
        for (std::uint32_t r = 0; r < rows; ++r) c.input_rows.push_back(r);
    } else {
        for (std::uint32_t r = 0; r < rows; ++r)
            if (g.chance(70)) c.input_rows.push_back(r);
        for (std::size_t i = c.input_rows.size(); i > 1; --i) std::swap(c.input_rows[i - 1], c.input_rows[g.next() % i]);
    }
    return c;
}

WorkingSetContainer container_of(const Case &c, std::uint32_t rows) {
    if (c.selection == Selection::ALL_ROWS) return WorkingSetContainer(rows);
    WorkingSet ws(c.input_rows.size(), c.input_rows.data());
    if (c.selection == Selection::OWNED_SUBSET) return WorkingSetContainer(std::move(ws));
    return WorkingSetContainer(std::shared_ptr<const WorkingSet>(std::make_shared<WorkingSet>(std::move(ws))));
}

// Arranges the case with the environment and compares with the oracle; returns the engine
// description for the failure messages.
void check_case(const Case &c, std::uint32_t rows, const Env &env, const std::string &label) {
    std::vector<ArrangeRowIndirectionColumn> keys;
    for (const GeneratedKey &k : c.keys) keys.push_back(key(k.column, k.descending, k.roller));
    const PigeonholeChoice choice = count_pigeonhole_keys(keys.data(), keys.data() + keys.size(), env);
    // Rows equal in all keys: row order from the quicksort, input order from the pigeonhole
    // stage alone.
    const bool stable = choice.key_count > 0 && choice.key_count == keys.size();
    WorkingSetContainer container = container_of(c, rows);
    const WorkingSetBreaks breaks = arrange_with_breaks(container, keys, env);
    const Arranged expected = oracle(c.keys, c.input_rows, stable);
    std::string description = label + ", " + std::to_string(rows) + " rows, " +
                              std::to_string(c.input_rows.size()) + " selected, keys:";
    for (const GeneratedKey &k : c.keys)
        description += " " + k.kind + "/" + k.column.type().describe() + (k.descending ? " desc" : "");
    description += ", pigeonhole keys " + std::to_string(choice.key_count);
    const std::vector<std::uint32_t> got = rows_of(container);
    if (got != expected.rows && got.size() == expected.rows.size()) {
        // Name the first row out of place and its keys.
        const std::size_t at = static_cast<std::size_t>(
            std::mismatch(got.begin(), got.end(), expected.rows.begin()).first - got.begin());
        description += "; first difference at position " + std::to_string(at) + ": row " +
                       std::to_string(got[at]) + " (";
        for (const GeneratedKey &k : c.keys) description += k.tokens[got[at]] + " ";
        description += ") instead of row " + std::to_string(expected.rows[at]) + " (";
        for (const GeneratedKey &k : c.keys) description += k.tokens[expected.rows[at]] + " ";
        description += ")";
    }
    ASSERT_EQ(got, expected.rows) << description;
    ASSERT_EQ(breaks.data(), expected.breaks) << description;
}

class ArrangeOracleTest : public ::testing::TestWithParam<int> {};

} // namespace

// Quicksort (below 1,000,000 rows nothing else is chosen): small and large ranges, every key type.
TEST_P(ArrangeOracleTest, QuicksortMatchesPython) {
    Generator g(1000 + GetParam());
    const std::uint32_t sizes[] = {1, 2, 7, 60, 900, 5000, 17000, 40000, 70000};
    for (std::uint32_t rows : sizes) {
        const Case c = make_case(g, rows, 1 + static_cast<int>(g.next() % 3), false);
        const TestEnv env(1 + g.next() % 16);
        check_case(c, rows, env, "quicksort");
    }
}

// The pigeonhole stage forced on small tables, with and without a quicksort of further keys.
TEST_P(ArrangeOracleTest, PigeonholeMatchesPython) {
    Generator g(2000 + GetParam());
    const std::uint32_t sizes[] = {1, 30, 700, 6000, 30000};
    for (std::uint32_t rows : sizes) {
        const Case c = make_case(g, rows, 1 + static_cast<int>(g.next() % 3), true);
        TestEnv env(1 + g.next() % 16);
        env.forced_sort_method = SortMethod::PIGEONHOLE;
        check_case(c, rows, env, "forced pigeonhole");
        env.forced_sort_method = SortMethod::QUICKSORT;
        check_case(c, rows, env, "forced quicksort");
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ArrangeOracleTest, ::testing::Range(0, 12));

// A table large enough that the pigeonhole stage is chosen unforced and its workers really
// split the rows: a one-byte key then a descending integer key.
TEST(ArrangeOracleLargeTest, PigeonholeOnAMillionRowsMatchesPython) {
    Vantrel::detail::override_core_count(16);
    Generator g(99);
    const std::uint32_t rows = 1'100'000;
    Case c;
    c.keys.push_back(g.key_of(KeyType::U8, rows));
    c.keys.push_back(g.key_of(KeyType::S32, rows));
    c.keys.back().descending = true;
    c.selection = Selection::SHARED_SUBSET;
    for (std::uint32_t r = 0; r < rows; ++r)
        if (g.chance(95)) c.input_rows.push_back(r);
    for (std::size_t i = c.input_rows.size(); i > 1; --i) std::swap(c.input_rows[i - 1], c.input_rows[g.next() % i]);
    const TestEnv env(16);
    check_case(c, rows, env, "pigeonhole + quicksort, 16 threads");
    // The one-byte key alone: groups keep their input order.
    c.keys.pop_back();
    check_case(c, rows, env, "pigeonhole alone, 16 threads");
    Vantrel::detail::clear_core_count_override();
}
