// Lookups on random tables against SQLite: the same tables go into an in-memory database and
// each base row's expected cell comes from a query. Keys of every kind (integers of every width,
// strings with their own string tables, doubles as range keys), nulls, unknowns, duplicate keys,
// working sets on both sides, exact, range and composite keys, every summary. A null key matches
// a null key (SQL's IS), an unknown key is kept out of the matching by a flag column.
#include "table/lookup.hpp"

#include "tests/table/lookup_test_support.hpp"
#include "tests/table/random_columns.hpp"
#include "tests/table/table_test_support.hpp"

#include "common/env.hpp"
#include "common/logger.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <iostream>
#include <sstream>

using namespace lookup_test;
using namespace random_columns;

namespace {

// ---------------------------------------------------------------------------------------------
// One random case

struct Case {
    std::string shape;
    std::vector<Column> base_exact, lookup_exact;
    // Per range key: the base column, then the lookup begin and end columns.
    std::vector<Column> base_range, lookup_begin, lookup_end;
    std::vector<Column> values;
    // The value columns looked up, by index into `values`, in the order asked for.
    std::vector<std::size_t> selected;
    std::uint32_t base_rows = 0, lookup_rows = 0;
    std::optional<std::vector<std::uint32_t>> base_ws, lookup_ws;
    LookupSummary summary = LookupSummary::last;

    // Base columns: exact keys, then range keys. Lookup columns: exact keys, then begin and end
    // of each range key, then the value columns.
    RawTable base_table() const {
        std::vector<RawColumn> columns;
        for (std::size_t j = 0; j < base_exact.size(); ++j) columns.push_back(base_exact[j].make("k" + std::to_string(j)));
        for (std::size_t j = 0; j < base_range.size(); ++j) columns.push_back(base_range[j].make("x" + std::to_string(j)));
        // A column that is no key, so that a lookup without keys has its base rows too.
        std::vector<std::int32_t> ids(base_rows);
        std::iota(ids.begin(), ids.end(), 0);
        columns.push_back(cells_column("id", integer_type(4, true), ids));
        return RawTable(TableProperties(), std::move(columns));
    }
    RawTable lookup_table() const {
        std::vector<RawColumn> columns;
        for (std::size_t j = 0; j < lookup_exact.size(); ++j) columns.push_back(lookup_exact[j].make("k" + std::to_string(j)));
        for (std::size_t j = 0; j < lookup_begin.size(); ++j) {
            columns.push_back(lookup_begin[j].make("b" + std::to_string(j)));
            columns.push_back(lookup_end[j].make("e" + std::to_string(j)));
        }
        for (std::size_t j = 0; j < values.size(); ++j) columns.push_back(values[j].make("v" + std::to_string(j)));
        return RawTable(TableProperties(), std::move(columns));
    }
    std::vector<LookupKey> keys() const {
        std::vector<LookupKey> k;
        for (std::uint32_t j = 0; j < base_exact.size(); ++j) k.push_back({j, j});
        return k;
    }
    std::vector<LookupRangeKey> range_keys() const {
        std::vector<LookupRangeKey> k;
        const auto exact = static_cast<std::uint32_t>(base_exact.size());
        for (std::uint32_t j = 0; j < base_range.size(); ++j) k.push_back({exact + j, exact + 2 * j, exact + 2 * j + 1});
        return k;
    }
    std::vector<unsigned> value_columns() const {
        std::vector<unsigned> v;
        const auto first = static_cast<unsigned>(base_exact.size() + 2 * base_range.size());
        for (std::size_t j : selected) v.push_back(first + static_cast<unsigned>(j));
        return v;
    }
};

// Adds an exact key of the kinds given to both sides; `narrow` keys take few values, `unique`
// lookup keys are distinct (the lookup rows may then become fewer).
void add_exact_key(Case &c, Generator &g, Kind base_kind, Kind lookup_kind, bool narrow = false, bool unique = false) {
    Column b = g.column(base_kind), l = g.column(lookup_kind);
    for (std::uint32_t r = 0; r < c.base_rows; ++r) b.values.push_back(g.value(b, narrow));
    if (unique) {
        // Distinct keys (null once at most), unknown keys among them: the lookup then takes the
        // pass for unique keys.
        std::vector<Value> candidates;
        if (is_string(lookup_kind))
            for (const std::string &t : l.texts) candidates.push_back(Value{Value::V, 0, 0, t});
        else
            for (std::int64_t i = is_signed_kind(lookup_kind) ? -4 : 0; i <= 12; ++i) candidates.push_back(Value{Value::V, i});
        if (l.nulls) candidates.push_back(Value{Value::N});
        std::shuffle(candidates.begin(), candidates.end(), g.rng);
        c.lookup_rows = std::min<std::uint32_t>(c.lookup_rows, static_cast<std::uint32_t>(candidates.size()));
        for (std::uint32_t r = 0; r < c.lookup_rows; ++r)
            l.values.push_back(l.unknowns && g.chance(0.1) ? Value{Value::U} : candidates[r]);
    } else {
        for (std::uint32_t r = 0; r < c.lookup_rows; ++r) l.values.push_back(g.value(l, narrow));
    }
    c.base_exact.push_back(std::move(b));
    c.lookup_exact.push_back(std::move(l));
}

// The value columns of the lookup table: few distinct values, so that strict lookups meet both
// agreement and conflict.
void add_value_columns(Case &c, Generator &g) {
    for (Kind kind : {Kind::I32, Kind::S2, Kind::F64, Kind::U8, Kind::I64}) {
        Column v = g.column(kind);
        for (std::uint32_t r = 0; r < c.lookup_rows; ++r) {
            Value x = g.value(v);
            if (x.state == Value::V && !is_string(kind)) {
                x.i = g.between(0, 3);
                x.d = g.pick(std::vector<double>{0.0, -0.0, 1.5, 2.0});
            }
            v.values.push_back(x);
        }
        c.values.push_back(std::move(v));
    }
}

Case random_case(Generator &g) {
    Case c;
    c.base_rows = static_cast<std::uint32_t>(g.between(0, 400));
    c.lookup_rows = static_cast<std::uint32_t>(g.between(0, 60));
    auto exact = [&](Kind base_kind, Kind lookup_kind, bool narrow = false, bool unique = false) {
        add_exact_key(c, g, base_kind, lookup_kind, narrow, unique);
    };
    auto range = [&](Kind kind) {
        Column b = g.column(kind), begin = g.column(kind), end = g.column(kind);
        for (std::uint32_t r = 0; r < c.base_rows; ++r) b.values.push_back(g.value(b));
        for (std::uint32_t r = 0; r < c.lookup_rows; ++r) {
            begin.values.push_back(g.value(begin));
            end.values.push_back(g.value(end));
        }
        c.base_range.push_back(std::move(b));
        c.lookup_begin.push_back(std::move(begin));
        c.lookup_end.push_back(std::move(end));
    };
    switch (g.between(0, 9)) {
    case 0: c.shape = "one integer key"; exact(g.int_kind(), g.int_kind(), false, g.chance(0.4)); break;
    case 1: c.shape = "one string key"; exact(g.string_kind(), g.string_kind(), false, g.chance(0.4)); break;
    case 2:
        c.shape = "integer and string keys";
        exact(g.int_kind(), g.int_kind());
        exact(g.string_kind(), g.string_kind());
        break;
    case 3: c.shape = "integer range"; range(g.int_kind()); break;
    case 4: c.shape = "double range"; range(Kind::F64); break;
    case 5: c.shape = "string range"; range(g.string_kind()); break;
    case 6:
        c.shape = "integer key and integer range";
        exact(g.int_kind(), g.int_kind());
        range(g.int_kind());
        break;
    case 7:
        c.shape = "nine keys";
        for (int k = 0; k < 7; ++k) exact(g.int_kind(), g.int_kind(), true);
        range(g.int_kind());
        range(Kind::F64);
        break;
    case 8: c.shape = "no keys"; break;
    default:
        c.shape = "string key and double range";
        exact(g.string_kind(), g.string_kind());
        range(Kind::F64);
        break;
    }
    add_value_columns(c, g);
    // One value column (one gather per base row) or several, in any order.
    c.selected = {0, 1, 2, 3, 4};
    std::shuffle(c.selected.begin(), c.selected.end(), g.rng);
    c.selected.resize(g.chance(0.4) ? 1 : static_cast<std::size_t>(g.between(2, 5)));
    c.base_ws = g.working_set(c.base_rows);
    c.lookup_ws = g.working_set(c.lookup_rows);
    c.summary = g.pick(std::vector<LookupSummary>{LookupSummary::default_last, LookupSummary::first, LookupSummary::last,
                                                  LookupSummary::strict, LookupSummary::default_strict});
    return c;
}

std::string describe(const Case &c) {
    std::ostringstream out;
    out << c.shape << ", " << c.base_rows << " base rows" << (c.base_ws ? " (ws)" : "") << ", " << c.lookup_rows
        << " lookup rows" << (c.lookup_ws ? " (ws)" : "") << ", summary " << static_cast<int>(c.summary);
    return out.str();
}

// What SQLite says each output cell must be, and which columns must carry the errors flag.
struct Expected {
    std::vector<std::vector<std::uint64_t>> cells;
    std::vector<bool> errors;
    // Per value column: a strict conflict (one warning when the column is looked up).
    std::vector<bool> conflict;
};

std::uint64_t null_bits(const Column &c) {
    Column probe{c.kind, true, true, {Value{Value::N}}, c.texts};
    return probe.bits(0);
}

std::uint64_t unknown_bits(const Column &c) {
    Column probe{c.kind, true, true, {Value{Value::U}}, c.texts};
    return probe.bits(0);
}

Expected expected_by_sqlite(const Case &c) {
    Database db;
    std::string base_columns = "row INTEGER", look_columns = "row INTEGER";
    std::size_t base_count = 1, look_count = 1;
    for (std::size_t j = 0; j < c.base_exact.size(); ++j, base_count += 2) base_columns += ", k" + std::to_string(j) + ", ku" + std::to_string(j);
    for (std::size_t j = 0; j < c.base_range.size(); ++j, base_count += 2) base_columns += ", x" + std::to_string(j) + ", xu" + std::to_string(j);
    for (std::size_t j = 0; j < c.lookup_exact.size(); ++j, look_count += 2) look_columns += ", k" + std::to_string(j) + ", ku" + std::to_string(j);
    for (std::size_t j = 0; j < c.lookup_begin.size(); ++j, look_count += 4)
        look_columns += ", b" + std::to_string(j) + ", bu" + std::to_string(j) + ", e" + std::to_string(j) + ", eu" + std::to_string(j);
    for (std::size_t j = 0; j < c.values.size(); ++j, ++look_count) look_columns += ", v" + std::to_string(j);
    db.exec("CREATE TABLE base(" + base_columns + ")");
    db.exec("CREATE TABLE look(" + look_columns + ")");
    db.exec("CREATE TABLE bws(pos INTEGER, row INTEGER)");
    db.exec("CREATE TABLE lws(pos INTEGER, row INTEGER)");
    db.insert("base", base_count, [&](sqlite3_stmt *stmt, std::size_t r) {
        int p = 1;
        sqlite3_bind_int64(stmt, p++, static_cast<std::int64_t>(r));
        for (const Column &k : c.base_exact) bind_value(stmt, p, k, r), p += 2;
        for (const Column &k : c.base_range) bind_value(stmt, p, k, r), p += 2;
    }, c.base_rows);
    db.insert("look", look_count, [&](sqlite3_stmt *stmt, std::size_t r) {
        int p = 1;
        sqlite3_bind_int64(stmt, p++, static_cast<std::int64_t>(r));
        for (const Column &k : c.lookup_exact) bind_value(stmt, p, k, r), p += 2;
        for (std::size_t j = 0; j < c.lookup_begin.size(); ++j) {
            bind_value(stmt, p, c.lookup_begin[j], r), p += 2;
            bind_value(stmt, p, c.lookup_end[j], r), p += 2;
        }
        // Values as their stored bits: "equal" means bitwise equal.
        for (const Column &v : c.values) sqlite3_bind_int64(stmt, p++, static_cast<std::int64_t>(v.bits(r)));
    }, c.lookup_rows);
    auto positions = [&](const std::string &table, const std::optional<std::vector<std::uint32_t>> &ws, std::uint32_t n) {
        std::vector<std::uint32_t> rows(n);
        std::iota(rows.begin(), rows.end(), 0u);
        const std::vector<std::uint32_t> &listed = ws ? *ws : rows;
        db.insert(table, 2, [&](sqlite3_stmt *stmt, std::size_t i) {
            sqlite3_bind_int64(stmt, 1, static_cast<std::int64_t>(i));
            sqlite3_bind_int64(stmt, 2, listed[i]);
        }, listed.size());
    };
    positions("bws", c.base_ws, c.base_rows);
    positions("lws", c.lookup_ws, c.lookup_rows);

    // A base row whose key holds an unknown value reads unknown; the others match by IS (null
    // equals null) and by the range rule; lookup rows with an unknown key or bound match nothing.
    std::string unknown_base = "0";
    for (std::size_t j = 0; j < c.base_exact.size(); ++j) unknown_base += " OR b.ku" + std::to_string(j) + " = 1";
    for (std::size_t j = 0; j < c.base_range.size(); ++j) unknown_base += " OR b.xu" + std::to_string(j) + " = 1";
    std::string match = "NOT (" + unknown_base + ")";
    for (std::size_t j = 0; j < c.base_exact.size(); ++j) {
        const std::string n = std::to_string(j);
        match += " AND l.ku" + n + " = 0 AND b.k" + n + " IS l.k" + n;
    }
    for (std::size_t j = 0; j < c.base_range.size(); ++j) {
        const std::string n = std::to_string(j);
        match += " AND b.x" + n + " IS NOT NULL AND l.bu" + n + " = 0 AND l.eu" + n + " = 0 AND (l.b" + n +
                 " IS NULL OR l.b" + n + " <= b.x" + n + ") AND (l.e" + n + " IS NULL OR b.x" + n + " <= l.e" + n + ")";
    }
    std::string value_list;
    for (std::size_t j = 0; j < c.values.size(); ++j) value_list += ", l.v" + std::to_string(j) + " AS v" + std::to_string(j);
    const std::string matches = "WITH m AS (SELECT b.row AS brow, lw.pos AS lpos" + value_list +
                                " FROM bws bw JOIN base b ON b.row = bw.row CROSS JOIN lws lw JOIN look l ON l.row = lw.row"
                                " WHERE " + match + ") ";

    Expected e;
    e.errors.assign(c.values.size(), false);
    for (const Column &v : c.values) e.cells.emplace_back(c.base_rows, null_bits(v));
    for (const auto &row : db.query("SELECT DISTINCT b.row FROM bws bw JOIN base b ON b.row = bw.row WHERE " + unknown_base)) {
        for (std::size_t j = 0; j < c.values.size(); ++j) {
            e.cells[j][static_cast<std::size_t>(*row[0])] = unknown_bits(c.values[j]);
            e.errors[j] = true;
        }
    }
    const LookupSummary s = c.summary;
    if (s == LookupSummary::strict || s == LookupSummary::default_strict) {
        std::string select = "SELECT brow";
        for (std::size_t j = 0; j < c.values.size(); ++j)
            select += ", MIN(v" + std::to_string(j) + "), COUNT(DISTINCT v" + std::to_string(j) + ")";
        std::vector<bool> conflict(c.values.size(), false);
        for (const auto &row : db.query(matches + select + " FROM m GROUP BY brow")) {
            for (std::size_t j = 0; j < c.values.size(); ++j) {
                const bool agree = *row[2 + 2 * j] == 1;
                e.cells[j][static_cast<std::size_t>(*row[0])] =
                    agree ? static_cast<std::uint64_t>(*row[1 + 2 * j]) : unknown_bits(c.values[j]);
                if (!agree) conflict[j] = true;
            }
        }
        for (std::size_t j = 0; j < c.values.size(); ++j)
            if (conflict[j]) e.errors[j] = true;
        e.conflict = conflict;
    } else {
        const std::string order = s == LookupSummary::first ? "ASC" : "DESC";
        std::string select = "SELECT brow";
        for (std::size_t j = 0; j < c.values.size(); ++j) select += ", v" + std::to_string(j);
        for (const auto &row : db.query(matches + select + " FROM (SELECT *, ROW_NUMBER() OVER (PARTITION BY brow ORDER BY lpos " +
                                         order + ") AS rn FROM m) WHERE rn = 1"))
            for (std::size_t j = 0; j < c.values.size(); ++j)
                e.cells[j][static_cast<std::size_t>(*row[0])] = static_cast<std::uint64_t>(*row[1 + j]);
    }
    return e;
}

struct Outcome {
    std::vector<RawColumn> columns;
    std::size_t warnings = 0;
};

Outcome run_lookup(const Case &c, Vantrel::Table::detail::LookupRoad road, const Env *env, bool *unique_road = nullptr) {
    const RawTable base = c.base_table(), look = c.lookup_table();
    const std::optional<WorkingSet> base_ws = c.base_ws ? std::optional<WorkingSet>(working_set(*c.base_ws)) : std::nullopt;
    const std::optional<WorkingSet> lookup_ws =
        c.lookup_ws ? std::optional<WorkingSet>(working_set(*c.lookup_ws)) : std::nullopt;
    const Logger logger(Logger::Sink{});
    Outcome outcome;
    const std::vector<std::string> timers = table_test::timer_names([&] {
        outcome.columns =
            Vantrel::Table::detail::lookup_by_road(road, base, base_ws ? &*base_ws : nullptr, look, lookup_ws ? &*lookup_ws : nullptr,
                                                   c.summary, c.keys(), c.range_keys(), c.value_columns(), Origin(), &logger, env);
    });
    if (unique_road)
        *unique_road = std::find(timers.begin(), timers.end(), "Wrote lookup columns for unique keys.") != timers.end();
    outcome.warnings = logger.warning_count();
    return outcome;
}

// Cells and types of two lookups' columns are the same, bit for bit.
void expect_same(const Outcome &a, const Outcome &b, const std::string &what) {
    ASSERT_EQ(a.columns.size(), b.columns.size()) << what;
    for (std::size_t j = 0; j < a.columns.size(); ++j) {
        EXPECT_EQ(a.columns[j].type().code(), b.columns[j].type().code()) << what << ", column " << j;
        EXPECT_EQ(cell_bits(a.columns[j]), cell_bits(b.columns[j])) << what << ", column " << j;
    }
    EXPECT_EQ(a.warnings, b.warnings) << what;
}

// What checked cases covered: matched cells, unknown cells, strict conflicts, the unique pass.
struct Coverage {
    std::size_t matched = 0, unknown = 0, conflicts = 0, unique_roads = 0;
};

// One case against SQLite with a limit of 16 threads; then the same columns with one thread,
// without environment and through the grouped base keys. Returns whether the automatic road took
// the pass for unique keys.
bool check_case(const Case &c, const std::string &what, Coverage &coverage) {
    Env one_thread, sixteen_threads;
    one_thread.max_threads = 1;
    sixteen_threads.max_threads = 16;
    const Expected e = expected_by_sqlite(c);
    bool unique_road = false;
    const Outcome got = run_lookup(c, Vantrel::Table::detail::LookupRoad::automatic, &sixteen_threads, &unique_road);
    coverage.unique_roads += unique_road;
    std::size_t warnings = 0;
    for (std::size_t j : c.selected) {
        warnings += !e.conflict.empty() && e.conflict[j];
        for (std::uint64_t bits : e.cells[j]) {
            coverage.matched += bits != null_bits(c.values[j]) && bits != unknown_bits(c.values[j]);
            coverage.unknown += bits == unknown_bits(c.values[j]);
        }
    }
    coverage.conflicts += warnings;
    EXPECT_EQ(got.columns.size(), c.selected.size()) << what;
    if (got.columns.size() != c.selected.size()) return unique_road;
    for (std::size_t i = 0; i < c.selected.size(); ++i) {
        const std::size_t j = c.selected[i];
        const RawColumn &column = got.columns[i];
        EXPECT_EQ(column.row_count(), c.base_rows) << what;
        EXPECT_EQ(column.name().text(), "v" + std::to_string(j)) << what;
        const std::vector<std::uint64_t> cells = cell_bits(column);
        for (std::uint32_t r = 0; r < c.base_rows; ++r)
            if (cells[r] != e.cells[j][r]) {
                ADD_FAILURE() << what << ": column " << j << " row " << r << " is " << std::hex << cells[r]
                              << ", SQLite says " << e.cells[j][r];
                break;
            }
        std::uint16_t code = c.values[j].type().code();
        if (c.base_rows) code |= ColumnType::NULLABLE_BIT;
        if (e.errors[j]) code |= ColumnType::UNKNOWABLE_BIT;
        EXPECT_EQ(column.type().code(), code) << what << ", column " << j;
    }
    EXPECT_EQ(got.warnings, warnings) << what;
    expect_same(got, run_lookup(c, Vantrel::Table::detail::LookupRoad::automatic, &one_thread), what + ", one thread");
    expect_same(got, run_lookup(c, Vantrel::Table::detail::LookupRoad::automatic, nullptr), what + ", no environment");
    expect_same(got, run_lookup(c, Vantrel::Table::detail::LookupRoad::grouped, &sixteen_threads), what + ", grouped road");
    return unique_road;
}

TEST(LookupOracle, RandomTablesAgainstSqlite) {
    Generator g{std::mt19937_64(20240611)};
    std::map<std::string, int> shapes;
    Coverage coverage;
    for (int n = 0; n < 300; ++n) {
        const Case c = random_case(g);
        ++shapes[c.shape];
        check_case(c, "case " + std::to_string(n) + ": " + describe(c), coverage);
        if (HasFailure()) break;
    }
    std::cout << coverage.matched << " matched cells, " << coverage.unknown << " unknown, " << coverage.conflicts
              << " strict conflicts, " << coverage.unique_roads << " lookups by unique keys\n";
    // Every shape came up, and every kind of outcome.
    EXPECT_EQ(shapes.size(), 10u);
    EXPECT_GT(coverage.matched, 10000u);
    EXPECT_GT(coverage.unknown, 1000u);
    EXPECT_GT(coverage.conflicts, 20u);
    EXPECT_GT(coverage.unique_roads, 10u);
}

// Base tables past the size from which the pass for unique lookup keys splits the base positions
// into chunks that run in parallel (65,536 positions, also through a base working set): every
// summary, working sets on either side, one and several value columns, integer and string keys.
// SQLite, one thread, 16 threads and the grouped road all agree. In two cases the unknown base
// keys lie only in the last rows, so that the columns' unknown flag must come from a later chunk.
TEST(LookupOracle, LargeBaseTablesTakeTheChunkedPassForUniqueKeys) {
    constexpr std::uint32_t CHUNKED_FROM = 65536;
    constexpr std::uint32_t LATE_ROWS = 1000;
    struct Shape {
        bool string_key;
        LookupSummary summary;
        bool base_ws, lookup_ws, several_values;
        bool late_unknowns = false;
    };
    // Each key kind meets every summary and every pairing of working sets but one.
    const Shape shapes[] = {
        {false, LookupSummary::last, false, false, false, true}, {false, LookupSummary::first, false, true, true},
        {false, LookupSummary::strict, true, true, true},        {true, LookupSummary::last, true, false, false},
        {true, LookupSummary::strict, false, true, true, true},  {true, LookupSummary::first, true, true, false},
    };
    Generator g{std::mt19937_64(20240612)};
    Coverage coverage;
    auto make_case = [&g](const Shape &shape) {
        Case c;
        c.shape = shape.string_key ? "one string key" : "one integer key";
        // Just past the chunked size; with a working set of about 60% of the rows, still past it.
        c.base_rows = static_cast<std::uint32_t>(shape.base_ws ? g.between(112000, 116000) : g.between(65536, 69000));
        c.lookup_rows = 60;
        if (shape.string_key)
            add_exact_key(c, g, g.string_kind(), g.string_kind(), false, true);
        else
            add_exact_key(c, g, g.int_kind(), g.int_kind(), false, true);
        if (shape.late_unknowns) {
            Column &keys = c.base_exact.front();
            keys.unknowns = true;
            for (std::uint32_t r = 0; r < c.base_rows; ++r) {
                if (r + LATE_ROWS >= c.base_rows)
                    keys.values[r] = r % 50 == 0 ? Value{Value::U} : keys.values[r];
                else
                    while (keys.values[r].state == Value::U) keys.values[r] = g.value(keys);
            }
        }
        add_value_columns(c, g);
        c.selected = {0, 1, 2, 3, 4};
        std::shuffle(c.selected.begin(), c.selected.end(), g.rng);
        c.selected.resize(shape.several_values ? static_cast<std::size_t>(g.between(2, 5)) : 1);
        if (shape.base_ws) c.base_ws = g.working_set(c.base_rows, false);
        if (shape.lookup_ws) c.lookup_ws = g.working_set(c.lookup_rows, false);
        c.summary = shape.summary;
        return c;
    };
    auto lookup_positions = [](const Case &c) { return c.lookup_ws ? c.lookup_ws->size() : c.lookup_rows; };
    for (const Shape &shape : shapes) {
        // A string table of few texts leaves few unique keys: drawn again until a handful remain.
        Case c = make_case(shape);
        while (lookup_positions(c) < 4) c = make_case(shape);
        const std::string what = describe(c);
        ASSERT_GE(c.base_ws ? c.base_ws->size() : c.base_rows, CHUNKED_FROM) << what;
        EXPECT_TRUE(check_case(c, what, coverage)) << what << ": not the pass for unique keys";
        if (HasFailure()) break;
    }
    // Most base rows find their lookup row; some read unknown.
    EXPECT_GT(coverage.matched, 200000u);
    EXPECT_GT(coverage.unknown, 1000u);
    EXPECT_EQ(coverage.conflicts, 0u);
}

} // namespace
