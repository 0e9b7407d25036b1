// The pieces that the printers of tables and of window tables share.
#pragma once

#include "table/print_table.hpp"

#include <string>

namespace Vantrel::Table::detail {

// The table's locale, or "" (the default locale) when it has none.
std::string table_locale(const TableBase &table);
// A data cell's text: its display text with Formatted, else its normalized text; "<unknown>"
// when it cannot be made; quoted when Quoted is set and the text needs it.
std::string data_cell_text(const TableBase &table, unsigned row, unsigned column, PrintFlags flags,
                           const std::string &locale, char separator);
// The text, quoted when Quoted is set and it needs quoting.
std::string quoted_if_needed(std::string text, PrintFlags flags, char separator);
// justification_for of the column's type and "Format" property.
PrintJustification column_justification(const TableBase &table, unsigned column);

} // namespace Vantrel::Table::detail
