// Builds a string column from a list of texts, nulls and unknowns.
#pragma once

#include "table/raw_column.hpp"

#include "common/name.hpp"

#include <string>
#include <variant>
#include <vector>

namespace Vantrel::Table {

class StringColumnFactory {
public:
    struct NullCell {};
    struct UnknownCell {};
    using Value = std::variant<std::string, NullCell, UnknownCell>;

    // The cell values in row order.
    std::vector<Value> values;

    // A 4-byte unsigned string column: the distinct texts sorted by the collation of the locale
    // (ties by bytes) become the string table; a null value is a null cell (and sets the nulls
    // flag), an unknown value an error cell (and sets the errors flag).
    RawColumn create(Name name, std::string locale) const;
};

} // namespace Vantrel::Table
