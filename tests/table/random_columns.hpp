// Random columns of every key kind (integers of every width, strings with their own string tables,
// doubles) with nulls and unknowns, and an in-memory SQLite database to check table operations
// against: the tests of lookups and joins share them.
#pragma once

#include "tests/table/lookup_test_support.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace random_columns {

using namespace lookup_test;

// ---------------------------------------------------------------------------------------------
// Random columns

enum class Kind { I8, U8, I16, U16, I32, U32, I64, F64, S1, S2, S4 };

inline bool is_string(Kind k) { return k == Kind::S1 || k == Kind::S2 || k == Kind::S4; }
inline bool is_double(Kind k) { return k == Kind::F64; }

inline unsigned width_of(Kind k) {
    switch (k) {
    case Kind::I8: case Kind::U8: case Kind::S1: return 1;
    case Kind::I16: case Kind::U16: case Kind::S2: return 2;
    case Kind::I32: case Kind::U32: case Kind::S4: return 4;
    default: return 8;
    }
}

inline bool is_signed_kind(Kind k) { return k == Kind::I8 || k == Kind::I16 || k == Kind::I32 || k == Kind::I64 || k == Kind::F64; }

// One logical cell: a value, null or unknown.
struct Value {
    enum State { V, N, U } state = V;
    std::int64_t i = 0;
    double d = 0;
    std::string s = {};
};

struct Column {
    Kind kind;
    bool nulls, unknowns;
    std::vector<Value> values;
    // String columns: the table's texts, sorted.
    std::vector<std::string> texts;

    ColumnType type() const {
        ColumnType t = is_string(kind) ? ColumnType::string_column(static_cast<std::uint8_t>(width_of(kind)))
                       : is_double(kind) ? double_type()
                                         : integer_type(width_of(kind), is_signed_kind(kind));
        if (nulls) t = t.with_nulls();
        if (unknowns) t = t.with_unknowns();
        return t;
    }

    // The stored cell, zero-extended to 64 bits.
    std::uint64_t bits(std::size_t r) const {
        const Value &v = values[r];
        const unsigned w = width_of(kind);
        const std::uint64_t mask = w == 8 ? ~0ull : (1ull << (8 * w)) - 1;
        if (is_double(kind)) {
            if (v.state == Value::N) return 0xFFF0000000000000ull;
            if (v.state == Value::U) return 0x7FF8000000000000ull;
            return std::bit_cast<std::uint64_t>(v.d);
        }
        if (v.state != Value::V) {
            const bool null = v.state == Value::N;
            if (is_signed_kind(kind)) {
                const std::uint64_t min = 1ull << (8 * w - 1);
                return (null ? min + 1 : min) & mask;
            }
            return null ? mask : mask - 1;
        }
        if (is_string(kind)) {
            const auto it = std::lower_bound(texts.begin(), texts.end(), v.s);
            return static_cast<std::uint64_t>(it - texts.begin());
        }
        return static_cast<std::uint64_t>(v.i) & mask;
    }

    RawColumn make(const std::string &name) const {
        const unsigned w = width_of(kind);
        std::vector<std::uint8_t> bytes(values.size() * w);
        for (std::size_t r = 0; r < values.size(); ++r) {
            const std::uint64_t b = bits(r);
            std::memcpy(&bytes[r * w], &b, w);
        }
        RawColumn column(Name(name), type(), static_cast<std::uint32_t>(values.size()),
                         is_string(kind) ? strings_table(texts) : StringTable());
        if (!bytes.empty()) std::memcpy(column.writable_head(), bytes.data(), bytes.size());
        return column;
    }
};

inline const std::vector<std::string> POOL = {"apple", "banana", "cherry", "date", "fig", "grape", "kiwi", "lemon", "lime", "mango"};
inline const std::vector<double> DOUBLES = {-2.5, -1.0, -0.0, 0.0, 0.5, 1.0, 1.5, 2.0, 3.25};

struct Generator {
    std::mt19937_64 rng;

    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
    std::int64_t between(std::int64_t a, std::int64_t b) { return std::uniform_int_distribution<std::int64_t>(a, b)(rng); }
    template <class T>
    const T &pick(const std::vector<T> &items) { return items[static_cast<std::size_t>(between(0, std::int64_t(items.size()) - 1))]; }

    Kind int_kind() { return pick(std::vector<Kind>{Kind::I8, Kind::U8, Kind::I16, Kind::U16, Kind::I32, Kind::U32, Kind::I64}); }
    Kind string_kind() { return pick(std::vector<Kind>{Kind::S1, Kind::S2, Kind::S4}); }

    // A string table: a random non-empty subset of the pool, sorted.
    std::vector<std::string> texts() {
        std::vector<std::string> t;
        for (const std::string &s : POOL)
            if (chance(0.7)) t.push_back(s);
        if (t.empty()) t.push_back(pick(POOL));
        return t;
    }

    // A value of the column's kind; `narrow` keys take few values (for wide composites).
    Value value(const Column &c, bool narrow = false) {
        Value v;
        if (c.nulls && chance(0.08)) return Value{Value::N};
        if (c.unknowns && chance(0.06)) return Value{Value::U};
        if (is_string(c.kind)) {
            v.s = pick(c.texts);
        } else if (is_double(c.kind)) {
            v.d = pick(DOUBLES);
        } else if (narrow) {
            v.i = between(0, 1);
        } else if (c.kind == Kind::I64 && chance(0.15)) {
            // Keys outside the dense slots: large, negative, past 262144.
            v.i = pick(std::vector<std::int64_t>{1000000000000, -1000000000000, 262144, 300000, -5});
        } else {
            v.i = is_signed_kind(c.kind) ? between(-4, 12) : between(0, 16);
        }
        return v;
    }

    Column column(Kind kind, std::vector<std::string> string_texts = {}) {
        Column c{kind, chance(0.7), chance(0.5), {}, std::move(string_texts)};
        if (is_string(kind) && c.texts.empty()) c.texts = texts();
        return c;
    }

    // A random subset of the rows 0 .. n - 1 in random order, or (when `may_be_none`) none.
    std::optional<std::vector<std::uint32_t>> working_set(std::uint32_t n, bool may_be_none = true) {
        if (may_be_none && chance(0.5)) return std::nullopt;
        std::vector<std::uint32_t> rows;
        for (std::uint32_t r = 0; r < n; ++r)
            if (chance(0.6)) rows.push_back(r);
        std::shuffle(rows.begin(), rows.end(), rng);
        return rows;
    }
};

// ---------------------------------------------------------------------------------------------
// SQLite

class Database {
public:
    Database() { EXPECT_EQ(sqlite3_open(":memory:", &_db), SQLITE_OK); }
    ~Database() { sqlite3_close(_db); }

    void exec(const std::string &sql) {
        char *error = nullptr;
        ASSERT_EQ(sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << "\n" << sql;
    }

    // Inserts rows of values; each value binds per its column (value, NULL for null and unknown,
    // plus an unknown flag).
    void insert(const std::string &table, std::size_t column_count, const std::function<void(sqlite3_stmt *, std::size_t)> &bind_row,
                std::size_t rows) {
        std::string sql = "INSERT INTO " + table + " VALUES (";
        for (std::size_t i = 0; i < column_count; ++i) sql += i ? ",?" : "?";
        sql += ")";
        sqlite3_stmt *stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        for (std::size_t r = 0; r < rows; ++r) {
            sqlite3_reset(stmt);
            bind_row(stmt, r);
            ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        }
        sqlite3_finalize(stmt);
    }

    // Every row of a query as 64-bit integers (NULL as nothing).
    std::vector<std::vector<std::optional<std::int64_t>>> query(const std::string &sql) {
        std::vector<std::vector<std::optional<std::int64_t>>> rows;
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(_db) << "\n" << sql;
        if (!stmt) return rows;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::optional<std::int64_t>> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
                    row.emplace_back();
                else
                    row.emplace_back(sqlite3_column_int64(stmt, c));
            }
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return rows;
    }

private:
    sqlite3 *_db = nullptr;
};

// Binds a logical value and its unknown flag at parameters p and p + 1.
inline void bind_value(sqlite3_stmt *stmt, int p, const Column &c, std::size_t r) {
    const Value &v = c.values[r];
    if (v.state != Value::V)
        sqlite3_bind_null(stmt, p);
    else if (is_string(c.kind))
        sqlite3_bind_text(stmt, p, v.s.c_str(), -1, SQLITE_TRANSIENT);
    else if (is_double(c.kind))
        sqlite3_bind_double(stmt, p, v.d);
    else
        sqlite3_bind_int64(stmt, p, v.i);
    sqlite3_bind_int(stmt, p + 1, v.state == Value::U ? 1 : 0);
}

} // namespace random_columns
