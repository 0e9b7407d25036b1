#include "grammars/dfg/join.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &JoinColumn::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_child("from-left-column", ValueType::string)
                                          .value_child("from-right-column", ValueType::string);
    return grammar;
}

std::optional<std::string> JoinColumn::from_left_column() const {
    return detail::child_string(sdl(), "from-left-column");
}

std::optional<std::string> JoinColumn::from_right_column() const {
    return detail::child_string(sdl(), "from-right-column");
}

void JoinColumn::set_from_left_column(const std::optional<std::string> &column) {
    detail::set_value_child(_mutable_tag(), "from-left-column", detail::string_value(column));
}

void JoinColumn::set_from_right_column(const std::optional<std::string> &column) {
    detail::set_value_child(_mutable_tag(), "from-right-column", detail::string_value(column));
}

const TagGrammar &JoinSideColumn::grammar() {
    static const TagGrammar grammar = TagGrammar().value_child("from-column", ValueType::string);
    return grammar;
}

std::optional<std::string> JoinSideColumn::from_column() const { return detail::child_string(sdl(), "from-column"); }

void JoinSideColumn::set_from_column(const std::optional<std::string> &column) {
    detail::set_value_child(_mutable_tag(), "from-column", detail::string_value(column));
}

const TagGrammar &Join::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_child("join-type", ValueType::string, Occurs::exactly_once)
                                          .child(JoinColumn::child_rule())
                                          .child(JoinSideColumn::child_rule("side-column"))
                                          .flag_child("include-other-left-columns")
                                          .flag_child("include-other-right-columns");
    return grammar;
}

std::string Join::join_type() const { return detail::required_child_string(sdl(), "join-type"); }

bool Join::include_other_left_columns() const { return detail::has_child(sdl(), "include-other-left-columns"); }

bool Join::include_other_right_columns() const { return detail::has_child(sdl(), "include-other-right-columns"); }

void Join::add_join_column(std::unique_ptr<JoinColumn> column) {
    detail::add_released(_mutable_tag(), &JoinColumn::is_keyword, column);
}

void Join::set_include_other_left_columns(bool include) {
    detail::set_flag_child(_mutable_tag(), "include-other-left-columns", include);
}

void Join::set_include_other_right_columns(bool include) {
    detail::set_flag_child(_mutable_tag(), "include-other-right-columns", include);
}

std::unique_ptr<Join> Join::create(Origin origin, const std::string &join_type) {
    SDL::SDLTag tag = _new_tag(origin);
    SDL::SDLTag type(std::move(origin), "join-type");
    type.add_value(SDL::SDLValue(Origin(), join_type));
    tag.add_child(std::move(type));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
