#include "grammars/dfg/sql_input.hpp"

#include "grammars/dfg/column_set.hpp"
#include "grammars/dfg/input_column.hpp"
#include "grammars/dfg/odbc_input.hpp"
#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &SqlInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("encoding", ValueType::string)
                                          .attribute("trim", ValueType::boolean)
                                          .attribute("query-path", ValueType::string)
                                          .child(OdbcQuery::child_rule(Occurs::at_most_once))
                                          .value_child("connect-string", ValueType::string)
                                          .value_child("connect-file", ValueType::string)
                                          .child(InputColumn::child_rule())
                                          .value_child("stale-after", ValueType::integer)
                                          .value_child("query-timeout", ValueType::integer)
                                          .value_child("similar-values-warning", ValueType::boolean)
                                          .value_child("date-range-warning", ValueType::boolean)
                                          .child(IncludeOtherColumns::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<OdbcQuery> SqlInput::query() const { return _first_child<OdbcQuery>(); }
std::optional<std::string> SqlInput::connect_string() const { return detail::child_string(sdl(), "connect-string"); }
std::optional<std::string> SqlInput::connect_file() const { return detail::child_string(sdl(), "connect-file"); }
std::optional<std::int64_t> SqlInput::stale_after() const { return detail::child_integer(sdl(), "stale-after"); }
std::optional<std::int64_t> SqlInput::query_timeout() const { return detail::child_integer(sdl(), "query-timeout"); }
std::vector<std::unique_ptr<InputColumn>> SqlInput::columns() const { return _children_of<InputColumn>(); }

void SqlInput::set_query(std::unique_ptr<OdbcQuery> query) { _set_single_child(query); }

void SqlInput::set_connect_string(const std::optional<std::string> &connect) {
    detail::set_value_child(_mutable_tag(), "connect-string", detail::string_value(connect));
}

void SqlInput::set_connect_file(const std::optional<std::string> &path) {
    detail::set_value_child(_mutable_tag(), "connect-file", detail::string_value(path));
}

void SqlInput::set_stale_after(const std::optional<std::int64_t> &seconds) {
    detail::set_value_child(_mutable_tag(), "stale-after", detail::integer_value(seconds));
}

void SqlInput::add_column(std::unique_ptr<InputColumn> column) { _add_child(std::move(column)); }

} // namespace Vantrel::Grammars::DFG
