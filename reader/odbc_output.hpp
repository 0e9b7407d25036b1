// Writing a table to an ODBC data source: the rows of a set of columns are appended to a table
// with one prepared INSERT statement whose values are bound as parameter arrays (at most 1000
// rows per execution); table and column names are quoted identifiers, null and error cells are
// written as NULL. All rows, and the statement run before them, go in one transaction where the
// driver supports transactions, so a failure leaves nothing half-written.
#pragma once

#include "reader/sql_reader_options.hpp"

#include "table/raw_column.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Reader {

// The rows of an INSERT execution: 1000, fewer when the text values of so many rows would need
// more than this many bytes of parameter buffers.
inline constexpr std::uint32_t ODBC_OUTPUT_BATCH_ROWS = 1000;
inline constexpr std::uint64_t ODBC_OUTPUT_BATCH_BYTES = std::uint64_t(64) << 20;

// The origin is the output's place in the script, named by the period-column error. The row
// count is the first column's. Each execution is logged at DEBUG level ("Inserted rows <first>
// to <last>").
void odbc_write(ExpressionSemantics::Env &env, const Origin &origin, SqlConnectOptions connect_options,
                const std::vector<const Table::RawColumn *> &columns, const std::string &table,
                const std::optional<std::string> &exec_before);

// The text of the INSERT statement: INSERT INTO "table" ("a", "b") VALUES (?, ?), each name a
// delimited identifier (in double quotes, an inner double quote doubled).
std::string odbc_insert_statement(const std::string &table, const std::vector<std::string> &columns);
std::string quote_sql_identifier(const std::string &name);

} // namespace Vantrel::Reader
