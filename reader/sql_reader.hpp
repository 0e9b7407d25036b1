// The SQL inputs: one query's result read into a table through ODBC, from a PostgreSQL server or
// from a SQLite database file. They share this frame: the SqlReader handle, the reader data the
// three readers derive from (a reader base with the per-column declarations), and their makers.
#pragma once

#include "reader/reader_base.hpp"
#include "reader/sql_reader_options.hpp"

#include "chunk_table/chunk_table.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Reader {

// reader base settings of the SQL readers: the locale and trimming of the options, no datetime
// conversion of texts, similar-values limit 20, warnings about non-canonical numbers, no cache.
ReaderBaseOptions sql_reader_base_options(const SqlReaderOptions &options);

// The text of the query of a reader: resolved from its value (query_t), or read from its file
// (query_path_t, no parameters).
struct SqlQueryText {
    std::string text;
    std::vector<ResolvedParameter> parameters;
};
SqlQueryText sql_query_text(ExpressionSemantics::Env &env, const SqlReaderOptions &options);

class SqlReader {
public:
    class SqlReaderData : public ReaderBase {
    public:
        SqlReaderData(ExpressionSemantics::Env &env, ReaderBaseOptions base_options);
        ~SqlReaderData() override;

        virtual std::optional<std::vector<Name>> read_column_names() = 0;
        virtual ChunkTable::ChunkTable read(Logger &logger) = 0;

        // InternalError "Period column with no calendar" for a period type.
        void set_column_type(const Name &name, ChunkVectorType type);
        // Boolean and date columns only.
        void set_column_type(const Name &name, ChunkVectorType type, const std::string &format);
        // Period columns only, with a calendar.
        void set_column_type(const Name &name, ChunkVectorType type, const Table::PeriodCalendarPtr &calendar);
        void set_column_type(const Name &name, ChunkVectorType type, const Table::PeriodCalendarPtr &calendar,
                             const std::string &format);
        // The first value given for a column stays.
        void disable_similar_values_warnings(const Name &name, bool disable);
        void disable_date_range_warnings(const Name &name, bool disable);
        void set_include_other_columns(IncludeOtherColumns settings);

        std::map<Name, ChunkVectorType> column_types;
        std::map<Name, std::string> column_formats;
        std::map<Name, Table::PeriodCalendarPtr> column_calendars;
        std::map<Name, Table::ColumnProperties> column_properties;
        std::optional<IncludeOtherColumns> include_other_columns;
        std::string query_text;
        std::vector<ResolvedParameter> query_parameters;
        std::map<Name, bool> similar_values_warnings_disabled;
        std::map<Name, bool> date_range_warnings_disabled;

    protected:
        // The settings of a result column of that name: its declared type (else the other
        // columns' type, else `default_type`), format, properties and warning switches.
        ReaderBaseColumn column_settings_for(const Name &name, std::optional<ChunkVectorType> default_type) const;
        // The warning about a result column whose name repeats an earlier one's (letter case
        // ignored); the column is not read.
        void warn_repeated_column(const Name &name, const Name &earlier) const;
    };

    explicit SqlReader(std::shared_ptr<SqlReaderData> data) : _data(std::move(data)) {}

    std::optional<std::vector<Name>> read_column_names() { return _data->read_column_names(); }
    ChunkTable::ChunkTable read(Logger &logger) { return _data->read(logger); }
    SqlReaderData &data() { return *_data; }

private:
    std::shared_ptr<SqlReaderData> _data;
};

// The three readers. Each connects (and the ODBC reader runs its query) when it is made.
SqlReader make_odbc_reader(ExpressionSemantics::Env &env, SqlReaderOptions options);
// AssertionFailureError for a DSN: a PostgreSQL input takes a connection string.
SqlReader make_pgsql_reader(ExpressionSemantics::Env &env, SqlReaderOptions options);
SqlReader make_sqlite_reader(ExpressionSemantics::Env &env, SqlReaderOptions options);

} // namespace Vantrel::Reader
