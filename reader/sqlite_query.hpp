// One query on a SQLite database file, opened read-only (a missing file is never created): the
// first statement of the query text is prepared and its parameters bound; its result columns are
// read into columns that settle their own type from the values (integer, double or string).
#pragma once

#include "reader/sql_reader_options.hpp"

#include "chunk_table/chunk_table.hpp"

#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Vantrel::Reader {

class SqliteQuery {
public:
    // Opens the database file read-only and prepares the first statement of the query. An empty
    // query (or one of comments only) is refused: "The query holds no SQL statement".
    SqliteQuery(const std::string &database, const std::string &query);
    ~SqliteQuery();
    SqliteQuery(const SqliteQuery &) = delete;
    SqliteQuery &operator=(const SqliteQuery &) = delete;

    // Binds the parameters at positions 1, 2, ...; a null tag-language value leaves its position
    // NULL. Dates, periods and datetimes are refused ("Cannot bind date parameters", ... at the
    // parameter's origin).
    void bind(const std::vector<ResolvedParameter> &parameters);

    std::vector<Name> column_names() const;

    // Steps the statement to its end (or the row limit). A BLOB value, a busy or damaged database
    // and every other failure of a step are errors with SQLite's message.
    ChunkTable::ChunkTable read(const std::string &locale, std::optional<std::uint32_t> limit_rows);

private:
    [[noreturn]] void _fail(const std::string &prefix = {}) const;

    sqlite3 *_db = nullptr;
    sqlite3_stmt *_stmt = nullptr;
    // The texts of string parameters; the statement refers to them without copying.
    std::vector<std::string> _bound_texts;
};

} // namespace Vantrel::Reader
