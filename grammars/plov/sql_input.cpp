#include "grammars/plov/sql_input.hpp"

#include "grammars/parameter_context.hpp"
#include "grammars/safe_substitution.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLAttribute;
using SDL::SDLTag;
using SDL::SDLValue;
using SDL::SDLValueType;

namespace fs = std::filesystem;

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

namespace {

// Substitution of the parts of an SQL input that another program interprets.
class SqlSubstitution {
public:
    SqlSubstitution(const ParameterContext &context, const fs::path &root, const fs::path &directory)
        : _context(context), _root(root), _directory(directory) {}

    // A copy of any tag with its values, attributes and children substituted. In an SQL input
    // the values of "query" and "connect-string" go through apply_sql, those of "connect-file"
    // and the attribute "query-path" through apply_path; everything else through `apply`.
    SDLTag tag(const SDLTag &tag, const SDLTag *parent = nullptr) const {
        const bool sql_input = SqlInput::is_keyword(tag.name());
        const bool in_sql_input = parent && SqlInput::is_keyword(parent->name());
        enum class Form { plain, sql, path } form = Form::plain;
        if (in_sql_input && (tag.name() == OdbcQuery::keyword || tag.name() == OdbcConnectString::keyword))
            form = Form::sql;
        else if (in_sql_input && tag.name() == OdbcConnectFile::keyword)
            form = Form::path;

        SDLTag copy(tag.origin(), tag.name());
        for (const SDLValue &value : tag.values()) {
            if (form == Form::sql && value.type() == SDLValueType::SDL_STRING)
                copy.add_value(SDLValue(value.origin(), apply_sql(_context, value.origin(), value.string_value())));
            else if (form == Form::path)
                copy.add_value(_path(value));
            else
                copy.add_value(_context.apply(value));
        }
        // Attributes one by one in their order (set_attribute would merge equal names).
        for (const SDLAttribute &attribute : tag.attributes()) {
            SDLValue value = sql_input && attribute.name() == "query-path" ? _path(attribute.value())
                                                                            : _context.apply(attribute.value());
            copy.data()->attributes.emplace_back(attribute.origin(), attribute.name(), std::move(value));
        }
        for (const SDLTag &child : tag.children()) copy.add_child(this->tag(child, &tag));
        return copy;
    }

private:
    // A path value resolved inside the project (other value types are left to validation).
    SDLValue _path(const SDLValue &value) const {
        if (value.type() != SDLValueType::SDL_STRING) return _context.apply(value);
        return SDLValue(value.origin(),
                        apply_path(_context, value.origin(), value.string_value(), _root, _directory).string());
    }

    const ParameterContext &_context;
    const fs::path &_root;
    const fs::path &_directory;
};

} // namespace

SDLTag SqlInput::substituted_tag(const ParameterContext &context, const fs::path &root,
                                 const fs::path &directory) const {
    return SqlSubstitution(context, root, directory).tag(sdl());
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
