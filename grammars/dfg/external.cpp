#include "grammars/dfg/external.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &External::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .leading_value_child("commands", ValueType::string, Occurs::at_least_once)
                                          .leading_value_child("paths-for-tokens", ValueType::string,
                                                               Occurs::at_least_once)
                                          .value_child("working-dir", ValueType::string, Occurs::exactly_once)
                                          .leading_value_child("input-ledras", ValueType::string)
                                          .value_child("project-name", ValueType::string)
                                          .value_child("dataroot", ValueType::string)
                                          .value_child("output", ValueType::string, Occurs::exactly_once)
                                          .leading_value_child("columns", ValueType::string)
                                          .flag_child("uses-today")
                                          .value_child("stale-after", ValueType::integer);
    return grammar;
}

namespace {

std::vector<std::string> required_list(std::vector<std::string> ret) {
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

} // namespace

std::vector<std::string> External::commands() const { return required_list(detail::child_strings(sdl(), "commands")); }
std::vector<std::string> External::paths_for_tokens() const {
    return required_list(detail::child_strings(sdl(), "paths-for-tokens"));
}
std::vector<std::string> External::input_ledras() const { return detail::child_strings(sdl(), "input-ledras"); }
std::vector<std::string> External::columns() const { return detail::child_strings(sdl(), "columns"); }
std::string External::working_dir() const { return detail::required_child_string(sdl(), "working-dir"); }
std::string External::output() const { return detail::required_child_string(sdl(), "output"); }
std::optional<std::string> External::project_name() const { return detail::child_string(sdl(), "project-name"); }
std::optional<std::string> External::dataroot() const { return detail::child_string(sdl(), "dataroot"); }
std::optional<std::int64_t> External::stale_after() const { return detail::child_integer(sdl(), "stale-after"); }

} // namespace Vantrel::Grammars::DFG
