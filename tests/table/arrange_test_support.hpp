// Helpers shared by the tests of the arrangements: typed key columns and key lists.
#pragma once

#include "table/arranger.hpp"
#include "table/raw_column.hpp"

#include <cstring>
#include <string>
#include <vector>

namespace arrange_test {

using namespace Vantrel;
using namespace Vantrel::Table;

inline ColumnType integer_type(unsigned width, bool is_signed, bool nulls = true, bool unknowns = true) {
    ColumnType t(TypeInterpretation::INTEGER, ColumnType::convert_width(static_cast<std::uint8_t>(width)),
                 is_signed ? TypeSignedness::SIGNED : TypeSignedness::UNSIGNED);
    if (nulls) t = t.with_nulls();
    if (unknowns) t = t.with_unknowns();
    return t;
}

inline ColumnType double_type() {
    return ColumnType(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED).with_nulls().with_unknowns();
}

inline ColumnType date_type(unsigned width = 4, bool is_signed = true) {
    return ColumnType(TypeInterpretation::DATE, ColumnType::convert_width(static_cast<std::uint8_t>(width)),
                      is_signed ? TypeSignedness::SIGNED : TypeSignedness::UNSIGNED)
        .with_nulls()
        .with_unknowns();
}

// A column of the given type holding the cells.
template <class T>
RawColumn column_of(const ColumnType &type, const std::vector<T> &cells, const std::string &name = "k") {
    RawColumn column{Name(name), type, static_cast<std::uint32_t>(cells.size())};
    if (!cells.empty()) std::memcpy(column.writable_head(), cells.data(), cells.size() * sizeof(T));
    return column;
}

// Records "_min_value" and "_max_value".
inline void set_bounds(RawColumn &column, std::int64_t low, std::int64_t high) {
    column.properties().system().set(ColumnProperties::MIN_VALUE_PROPERTY, std::to_string(low));
    column.properties().system().set(ColumnProperties::MAX_VALUE_PROPERTY, std::to_string(high));
}

inline ArrangeRowIndirectionColumn key(const RawColumn &column, bool descending = false, RollerBox roller = RollerBox()) {
    ArrangeRowIndirectionColumn k;
    k.column = &column;
    k.descending = descending;
    k.roller = std::move(roller);
    return k;
}

inline std::vector<std::uint32_t> rows_of(const WorkingSetContainer &container) {
    std::vector<std::uint32_t> rows(container.row_count());
    for (std::uint32_t i = 0; i < rows.size(); ++i) rows[i] = container.row(i);
    return rows;
}

// An environment with a thread limit (and no forced sort method unless given).
struct TestEnv : Env {
    explicit TestEnv(std::uint64_t threads = 0) {
        forced_sort_method.reset();
        if (threads) max_threads = threads;
    }
};

} // namespace arrange_test
