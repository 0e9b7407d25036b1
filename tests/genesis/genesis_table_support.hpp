// Small tables for the tests of the genesis table.
#pragma once

#include "genesis/env.hpp"
#include "chunk_table/integer_chunk_vector.hpp"
#include "chunk_table/string_chunk_vector.hpp"
#include "genesis/genesis_table.hpp"

#include "table/raw_column.hpp"
#include "table/raw_table.hpp"

#include "common/vantrel_error.hpp"

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace genesis_test {

using namespace Vantrel;
using Table::ColumnType;
using Table::RawColumn;
using Table::RawTable;

inline constexpr std::int32_t NUL32 = -2147483647;
inline constexpr std::int32_t ERR32 = -2147483647 - 1;

// A 4-byte signed integer column; NUL32 and ERR32 are the null and error codes.
inline RawColumn int_column(const std::string &name, const std::vector<std::int32_t> &values) {
    ColumnType type(Table::TypeInterpretation::INTEGER, Table::TypeWidth::FOUR_BYTES, Table::TypeSignedness::SIGNED);
    bool nulls = false, errors = false;
    for (std::int32_t v : values) {
        nulls |= v == NUL32;
        errors |= v == ERR32;
    }
    if (nulls) type = type.as_nullable();
    if (errors) type = type.as_unknowable();
    RawColumn column{Name(name), type, static_cast<std::uint32_t>(values.size())};
    if (!values.empty()) std::memcpy(column.writable_head(), values.data(), values.size() * 4);
    return column;
}

// A string column of the texts ("" is null), string table in collation order.
inline RawColumn string_column(const std::string &name, const std::vector<std::string> &texts) {
    return Table::make_column(Name(name), texts, "en_US");
}

inline RawTable table_of(std::vector<RawColumn> columns) {
    Table::TableProperties properties;
    properties.set_locale("en_US");
    return RawTable(std::move(properties), std::move(columns));
}

inline std::vector<std::int32_t> ints_of(const Table::TableBase &table, unsigned column) {
    std::vector<std::int32_t> out;
    for (unsigned r = 0; r < table.row_count(); ++r) {
        std::int32_t v;
        std::memcpy(&v, table.get_ptr(r, column), 4);
        out.push_back(v);
    }
    return out;
}

// The integer values of any integer-coded column (null and error as the 64-bit codes).
inline std::vector<std::int64_t> integers_of(const Table::TableBase &table, unsigned column) {
    std::vector<std::int64_t> out;
    const ColumnType type = table.column_type(column);
    for (unsigned r = 0; r < table.row_count(); ++r) out.push_back(Table::_get_integer(type, table.get_ptr(r, column), false).raw());
    return out;
}

// The texts of a string column through its string table ("<null>", "<unknown>" for the codes).
inline std::vector<std::string> texts_of(const Table::TableBase &table, unsigned column) {
    std::vector<std::string> out;
    const ColumnType type = table.column_type(column);
    for (unsigned r = 0; r < table.row_count(); ++r) {
        const auto id = Table::_get_stringid(type, table.get_ptr(r, column)).raw();
        if (id == -1)
            out.push_back("<null>");
        else if (id == -2)
            out.push_back("<unknown>");
        else
            out.push_back(table.string_table(column).get(static_cast<std::uint32_t>(id)));
    }
    return out;
}

inline Genesis::Env make_env() { return Genesis::Env(Logger(Logger::Sink{}), nullptr, "/tmp", nullptr); }

// The message of the exception of type E that f raises; "" when none.
template <class E>
std::string message_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const E &e) {
        return e.what();
    }
    return "";
}

// A row indirection of the listed physical rows.
inline Table::WorkingSetContainer rows_of(const std::vector<std::uint32_t> &rows) {
    return Table::WorkingSetContainer(Table::WorkingSet(rows.size(), rows.data()));
}

// A table of three unlifted columns: N (1, 2, 3), Name (pear, apple, fig) whose strings follow
// the order of Key (a, c, b), or of a column that does not exist.
inline Genesis::GenesisTable chunk_table(bool sort_by_missing = false) {
    auto numbers = std::make_unique<ChunkTable::IntegerChunkVector>();
    auto names = std::make_unique<ChunkTable::StringChunkVector>("en_US", StringOrdering::natural, false);
    auto keys = std::make_unique<ChunkTable::StringChunkVector>("en_US", StringOrdering::natural, false);
    const char *texts[] = {"pear", "apple", "fig"};
    const char *key_texts[] = {"a", "c", "b"};
    for (int i = 0; i < 3; ++i) {
        numbers->add(i + 1);
        names->add(texts[i]);
        keys->add(key_texts[i]);
    }
    std::vector<std::unique_ptr<ChunkTable::TypedChunkVector>> data;
    data.push_back(std::move(numbers));
    data.push_back(std::move(names));
    data.push_back(std::move(keys));
    std::vector<Table::ColumnProperties> properties(3);
    properties[1].set_sort_by(sort_by_missing ? "Nowhere" : "Key");
    Table::TableProperties table_properties;
    table_properties.set_locale("en_US");
    return Genesis::GenesisTable(ChunkTable::ChunkTable(std::move(table_properties), {Name("N"), Name("Name"), Name("Key")},
                                                        std::move(data), std::move(properties)));
}

} // namespace genesis_test
