// "odbc-input": the SQL input that reads through ODBC, and the "query" and "bind" tags of every
// SQL input.
//
//     odbc-input {
//         dsn "warehouse"
//         user "reader"
//         password "..."
//         query `"select * from sales where region = ?"` {
//             bind "North"
//         }
//     }
//
// Beside the SQL inputs' shared items (sql_input.hpp) it takes the data-source name, the user and
// the password, one string each; a "dsn" overrides "connect-string" and "connect-file" when the
// reader connects. The "password" is a secret (dfg_secrets.hpp).
#pragma once

#include "grammars/dfg/sql_input.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::DFG {

// "bind": the value of one parameter of the query, of any type.
class OdbcBind : public TagClass<OdbcBind> {
public:
    static inline const std::string keyword = "bind";
    // 'value', one value of any type.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // A copy of the first value.
    SDL::SDLValue raw_value() const { return _value(0); }
};

// "query": the statement (a string, or an expression that gives one) and its parameters.
class OdbcQuery : public TagClass<OdbcQuery> {
public:
    static inline const std::string keyword = "query";
    // 'query', one value of any type; "bind" children.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // A copy of the first value.
    SDL::SDLValue raw_query() const { return _value(0); }
    // Views of the "bind" children, in order (possibly none).
    std::vector<std::unique_ptr<OdbcBind>> binds() const { return _children_of<OdbcBind>(); }

    // A "query" tag at the origin holding a copy of the value (with the value's own origin).
    static std::unique_ptr<OdbcQuery> create(Origin origin, const SDL::SDLValue &query);
};

class OdbcInput : public TagClass<OdbcInput, SqlInput> {
public:
    static inline const std::string keyword = "odbc-input";
    static constexpr std::uint32_t kind_number = DataInputKind::odbc;
    // The one-value children "dsn", "user" and "password" (strings).
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The value of the first child of each name, or nothing; AssertionFailureError unless that
    // child holds exactly one string.
    std::optional<std::string> dsn() const;
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    // Each replaces the children of its name by one holding the text (where the first stood, at
    // the end when there was none) or, given nothing, only removes them.
    void set_dsn(const std::optional<std::string> &dsn);
    void set_user(const std::optional<std::string> &user);
    void set_password(const std::optional<std::string> &password);

    // An empty "odbc-input" tag at the origin; the setters fill it.
    static std::unique_ptr<OdbcInput> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

} // namespace Vantrel::Grammars::DFG
