#include "grammars/dfg/odbc_input.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &OdbcBind::grammar() {
    static const TagGrammar grammar = TagGrammar().value("value", ValueType::any);
    return grammar;
}

const TagGrammar &OdbcQuery::grammar() {
    static const TagGrammar grammar = TagGrammar().value("query", ValueType::any).child(OdbcBind::child_rule());
    return grammar;
}

std::unique_ptr<OdbcQuery> OdbcQuery::create(Origin origin, const SDL::SDLValue &query) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(query);
    return _built(std::move(tag));
}

const TagGrammar &OdbcInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value_child("dsn", ValueType::string)
                                          .value_child("user", ValueType::string)
                                          .value_child("password", ValueType::string);
    return grammar;
}

std::optional<std::string> OdbcInput::dsn() const { return detail::child_string(sdl(), "dsn"); }
std::optional<std::string> OdbcInput::user() const { return detail::child_string(sdl(), "user"); }
std::optional<std::string> OdbcInput::password() const { return detail::child_string(sdl(), "password"); }

void OdbcInput::set_dsn(const std::optional<std::string> &dsn) {
    detail::set_value_child(_mutable_tag(), "dsn", detail::string_value(dsn));
}

void OdbcInput::set_user(const std::optional<std::string> &user) {
    detail::set_value_child(_mutable_tag(), "user", detail::string_value(user));
}

void OdbcInput::set_password(const std::optional<std::string> &password) {
    detail::set_value_child(_mutable_tag(), "password", detail::string_value(password));
}

} // namespace Vantrel::Grammars::DFG
