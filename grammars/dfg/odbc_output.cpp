#include "grammars/dfg/odbc_output.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &OdbcOutput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_child("connect-string", ValueType::string)
                                          .value_child("connect-file", ValueType::string)
                                          .value_child("dsn", ValueType::string)
                                          .value_child("user", ValueType::string)
                                          .value_child("password", ValueType::string)
                                          .value_child("table", ValueType::string, Occurs::exactly_once)
                                          .value_child("exec-before", ValueType::string);
    return grammar;
}

std::optional<std::string> OdbcOutput::connect_string() const { return detail::child_string(sdl(), "connect-string"); }
std::optional<std::string> OdbcOutput::connect_file() const { return detail::child_string(sdl(), "connect-file"); }
std::optional<std::string> OdbcOutput::dsn() const { return detail::child_string(sdl(), "dsn"); }
std::optional<std::string> OdbcOutput::user() const { return detail::child_string(sdl(), "user"); }
std::optional<std::string> OdbcOutput::password() const { return detail::child_string(sdl(), "password"); }
std::optional<std::string> OdbcOutput::exec_before() const { return detail::child_string(sdl(), "exec-before"); }
std::string OdbcOutput::table() const { return detail::required_child_string(sdl(), "table"); }

void OdbcOutput::set_connect_file(const std::optional<std::string> &path) {
    detail::set_value_child(_mutable_tag(), "connect-file", detail::string_value(path));
}

} // namespace Vantrel::Grammars::DFG
