// The SQL inputs: data inputs whose table is the result of a query, "odbc-input" (odbc_input.hpp),
// "pgsql-input" and "sqlite-input".
//
//     input node-id=0 {
//         sqlite-input encoding="UTF-8" {
//             query "select region, sales from orders where year = ?" {
//                 bind 2024
//             }
//             connect-string "data/shop.db"
//             column "region" type="string"
//             stale-after 3600
//             similar-values-warning false
//         }
//     }
//
// `SqlInput` holds what the three share: the attributes "encoding", "trim" and "query-path", the
// query, the connection ("connect-string", else "connect-file"), the columns, the freshness
// ("stale-after"), the time-out and the warning switches. A "connect-string" is a secret
// (dfg_secrets.hpp). Kinds 6 to 9 are exactly the SQL inputs.
#pragma once

#include "grammars/dfg/data_input.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::DFG {

class InputColumn;
class OdbcQuery;

class SqlInput : public DfgFamily<SqlInput, NonPluginDataInput> {
public:
    static constexpr std::uint32_t kind_number = DataInputKind::sql;
    static constexpr const auto &keywords = sql_input_keywords;
    // "encoding", "query-path" (strings), "trim" (a boolean); at most one "query"; the one-value
    // children "connect-string", "connect-file" (strings), "stale-after", "query-timeout"
    // (integers), "similar-values-warning", "date-range-warning" (booleans); "column" children;
    // at most one "include-other-columns".
    static const TagGrammar &grammar();
    using DfgFamily::DfgFamily;

    // A view of the first "query" child, or null.
    std::unique_ptr<OdbcQuery> query() const;
    // The "query-path" attribute, or nothing.
    std::optional<std::string> query_path() const { return _text_attribute("query-path"); }
    // The values of the first child of each name, or nothing. AssertionFailureError unless that
    // child holds exactly one value of the type.
    std::optional<std::string> connect_string() const;
    std::optional<std::string> connect_file() const;
    std::optional<std::int64_t> stale_after() const;
    std::optional<std::int64_t> query_timeout() const;
    using DataInput::date_range_warning;
    using DataInput::similar_values_warning;
    // Views of every "column" child, in order (possibly none).
    std::vector<std::unique_ptr<InputColumn>> columns() const;

    // Replaces the "query" children by the released tag of `query` (where the first stood, at the
    // end when there was none); null only removes. InternalError "sdl not owned" when the query
    // does not own its tag.
    void set_query(std::unique_ptr<OdbcQuery> query);
    // Each replaces the children of its name by one holding the value (where the first stood, at
    // the end when there was none) or, given nothing, only removes them.
    void set_connect_string(const std::optional<std::string> &connect);
    void set_connect_file(const std::optional<std::string> &path);
    void set_stale_after(const std::optional<std::int64_t> &seconds);
    // Puts the column's released tag right after the last "column", or at the end.
    void add_column(std::unique_ptr<InputColumn> column);
};

class PgsqlInput : public TagClass<PgsqlInput, SqlInput> {
public:
    static inline const std::string keyword = "pgsql-input";
    static constexpr std::uint32_t kind_number = DataInputKind::pgsql;
    using TagClass::TagClass;
};

class SqliteInput : public TagClass<SqliteInput, SqlInput> {
public:
    static inline const std::string keyword = "sqlite-input";
    static constexpr std::uint32_t kind_number = DataInputKind::sqlite;
    using TagClass::TagClass;

    // An empty "sqlite-input" tag at the origin; the setters fill it.
    static std::unique_ptr<SqliteInput> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

} // namespace Vantrel::Grammars::DFG
