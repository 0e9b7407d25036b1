#include "grammars/plov/sql_input.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;
using SDL::SDLValue;

const TagGrammar &SqlInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("encoding", ValueType::string)
                                          .attribute("trim", ValueType::boolean)
                                          .attribute("query-path", ValueType::string)
                                          .child(OdbcQuery::child_rule(Occurs::at_most_once))
                                          .child(OdbcConnectString::child_rule(Occurs::at_most_once))
                                          .child(OdbcConnectFile::child_rule(Occurs::at_most_once))
                                          .child(InputColumn::child_rule())
                                          .value_child("stale-after", ValueType::integer)
                                          .value_child("query-timeout", ValueType::integer)
                                          .child(OdbcAllowDatetimeDeprecated::child_rule(Occurs::at_most_once));
    return grammar;
}

const TagGrammar &OdbcInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(OdbcDsn::child_rule(Occurs::at_most_once))
                                          .child(OdbcUser::child_rule(Occurs::at_most_once))
                                          .child(OdbcPassword::child_rule(Occurs::at_most_once))
                                          .child(OdbcColumnOverrideDeprecated::child_rule());
    return grammar;
}

std::vector<std::unique_ptr<OdbcColumnOverrideDeprecated>> OdbcInput::column_overrides() const {
    return _children_of<OdbcColumnOverrideDeprecated>();
}

std::unique_ptr<OdbcInput> OdbcInput::create(const Origin &origin) { return _built(_new_tag(origin)); }

void OdbcInput::set_dsn(const std::unique_ptr<OdbcDsn> &dsn) { _set_single_child<OdbcDsn>(dsn); }

void OdbcInput::set_user(const std::unique_ptr<OdbcUser> &user) { _set_single_child<OdbcUser>(user); }

void OdbcInput::set_password(const std::unique_ptr<OdbcPassword> &password) {
    _set_single_child<OdbcPassword>(password);
}

std::unique_ptr<PgsqlInput> PgsqlInput::create(const Origin &origin) { return _built(_new_tag(origin)); }

const TagGrammar &OdbcBind::grammar() {
    static const TagGrammar grammar = TagGrammar().value("bind", ValueType::any);
    return grammar;
}

const TagGrammar &OdbcQuery::grammar() {
    static const TagGrammar grammar = TagGrammar().value("query", ValueType::any).child(OdbcBind::child_rule());
    return grammar;
}

std::unique_ptr<OdbcQuery> OdbcQuery::create(const std::string &query) {
    SDLTag tag = _new_tag();
    tag.add_value(text_value(query));
    return _built(std::move(tag));
}

std::unique_ptr<OdbcBind> OdbcBind::create(const SDLValue &value) {
    SDLTag tag = _new_tag();
    tag.add_value(value);
    return _built(std::move(tag));
}

const TagGrammar &OdbcAllowDatetimeDeprecated::grammar() {
    static const TagGrammar grammar = TagGrammar().deprecated();
    return grammar;
}

const TagGrammar &OdbcColumnOverrideDeprecated::grammar() {
    static const TagGrammar grammar = TagGrammar().deprecated();
    return grammar;
}

} // namespace Vantrel::Grammars::Plov
