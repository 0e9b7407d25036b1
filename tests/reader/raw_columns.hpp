// Finished columns built from values, for the tests of the ODBC output: one maker per type, an
// empty optional standing for a null cell.
#pragma once

#include "table/cell_access.hpp"
#include "table/raw_column.hpp"
#include "table/string_table.hpp"
#include "types/date_value.hpp"
#include "types/datetime_value.hpp"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace VantrelTest {

template <class T, class Write>
Vantrel::Table::RawColumn make_raw_column(const std::string &name, Vantrel::Table::ColumnType type,
                                          const std::vector<std::optional<T>> &values, Write write) {
    Vantrel::Table::RawColumn column(Vantrel::Name(std::string(name)), type.with_nulls(),
                                     static_cast<std::uint32_t>(values.size()));
    for (std::uint32_t r = 0; r < values.size(); ++r) {
        void *cell = column.get_writable_ptr(r);
        if (values[r]) write(cell, *values[r]);
        else Vantrel::Table::_column_set_null(column.type(), cell);
    }
    return column;
}

inline Vantrel::Table::ColumnType eight_byte(Vantrel::Table::TypeInterpretation interpretation) {
    return Vantrel::Table::ColumnType(interpretation, Vantrel::Table::TypeWidth::EIGHT_BYTES,
                                      Vantrel::Table::TypeSignedness::SIGNED);
}

inline Vantrel::Table::RawColumn integer_column(const std::string &name, const std::vector<std::optional<std::int64_t>> &values) {
    return make_raw_column<std::int64_t>(name, eight_byte(Vantrel::Table::TypeInterpretation::INTEGER), values,
                                         [](void *cell, std::int64_t v) { std::memcpy(cell, &v, 8); });
}

inline Vantrel::Table::RawColumn fixed100_column(const std::string &name, const std::vector<std::optional<std::int64_t>> &hundredths) {
    return make_raw_column<std::int64_t>(name, eight_byte(Vantrel::Table::TypeInterpretation::FIXED100), hundredths,
                                         [](void *cell, std::int64_t v) { std::memcpy(cell, &v, 8); });
}

inline Vantrel::Table::RawColumn double_column(const std::string &name, const std::vector<std::optional<double>> &values) {
    return make_raw_column<double>(name, eight_byte(Vantrel::Table::TypeInterpretation::DOUBLE), values,
                                   [](void *cell, double v) { std::memcpy(cell, &v, 8); });
}

inline Vantrel::Table::RawColumn boolean_column(const std::string &name, const std::vector<std::optional<bool>> &values) {
    using namespace Vantrel::Table;
    return make_raw_column<bool>(name, ColumnType(TypeInterpretation::BOOLEAN, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED),
                                 values, [](void *cell, bool v) { *static_cast<std::uint8_t *>(cell) = v ? 1 : 0; });
}

inline Vantrel::Table::RawColumn date_column(const std::string &name, const std::vector<std::optional<Vantrel::DateValue>> &values) {
    using namespace Vantrel::Table;
    return make_raw_column<Vantrel::DateValue>(name, ColumnType::date_column(4, TypeSignedness::SIGNED), values,
                                               [](void *cell, Vantrel::DateValue v) {
                                                   const std::int32_t raw = v.raw();
                                                   std::memcpy(cell, &raw, 4);
                                               });
}

inline Vantrel::Table::RawColumn datetime_column(const std::string &name,
                                                 const std::vector<std::optional<Vantrel::DateTimeValue>> &values) {
    using namespace Vantrel::Table;
    return make_raw_column<Vantrel::DateTimeValue>(name, ColumnType::datetime_column(8, TypeSignedness::SIGNED), values,
                                                   [](void *cell, Vantrel::DateTimeValue v) {
                                                       const std::int64_t raw = v.raw();
                                                       std::memcpy(cell, &raw, 8);
                                                   });
}

// The distinct texts become the string table, in order of first appearance.
inline Vantrel::Table::RawColumn string_column(const std::string &name, const std::vector<std::optional<std::string>> &values) {
    using namespace Vantrel::Table;
    std::vector<std::string> texts;
    std::vector<std::optional<std::uint32_t>> indexes;
    for (const auto &value : values) {
        if (!value) {
            indexes.push_back(std::nullopt);
            continue;
        }
        auto found = std::find(texts.begin(), texts.end(), *value);
        if (found == texts.end()) {
            texts.push_back(*value);
            found = texts.end() - 1;
        }
        indexes.push_back(static_cast<std::uint32_t>(found - texts.begin()));
    }
    RawColumn column = make_raw_column<std::uint32_t>(name, ColumnType::string_column(4), indexes,
                                                      [](void *cell, std::uint32_t v) { std::memcpy(cell, &v, 4); });
    column.set_string_table(StringTable(RawStringTable(texts, "en_US")));
    return column;
}

} // namespace VantrelTest
