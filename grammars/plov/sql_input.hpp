// SQL inputs: the rows of one query against a database, through an ODBC data source
// ("odbc-input") or a PostgreSQL server ("pgsql-input").
//
//     odbc-input encoding="UTF-8" {
//         dsn "warehouse"
//         user "reader"
//         password "..."
//         query "SELECT region, amount FROM sales WHERE year = ?" {
//             bind 2024
//         }
//         column "amount" type="double"
//         stale-after 600
//     }
//     pgsql-input {
//         connect-string "host=db dbname=sales"
//         query "SELECT * FROM orders WHERE region = '$(region)'"
//     }
//
// Their readers read the input with the request's parameters substituted throughout
// (DataInput::substituted_tag): query and connection texts by the SQL rules of
// safe_substitution.hpp, the paths of "connect-file" and "query-path" resolved inside the project.
#pragma once

#include "grammars/plov/input.hpp"
#include "grammars/plov/input_column.hpp"
#include "grammars/tag_values.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

class OdbcColumnOverrideDeprecated;
class OdbcConnectString;
class OdbcDsn;
class OdbcPassword;
class OdbcQuery;
class OdbcUser;

// The part of the SQL inputs they share; the level of the input family with kinds 13 to 15.
class SqlInput : public TagFamily<SqlInput, NonPluginDataInput> {
public:
    static constexpr std::uint32_t kind_number = InputKind::sql_input;
    static constexpr KindRange kinds{InputKind::sql_input, InputKind::pgsql_input};
    static constexpr const char *family_name = "SqlInput";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    std::vector<std::unique_ptr<InputColumn>> columns() const { return _children_of<InputColumn>(); }
    // The first "stale-after" child's integer (seconds), not substituted; empty without one.
    std::optional<std::int64_t> stale_after() const { return _optional_child_integer("stale-after"); }


    // Each replaces the children of its keyword by the released tag of the object (where the
    // first stood; a null object only removes them).
    void set_query(const std::unique_ptr<OdbcQuery> &query) { _set_single_child<OdbcQuery>(query); }
    void set_connect_string(const std::unique_ptr<OdbcConnectString> &connect) {
        _set_single_child<OdbcConnectString>(connect);
    }
    void set_stale_after(std::optional<std::int64_t> seconds) { _set_value_child("stale-after", optional_value(seconds)); }
    // Inserts a column declaration after the last one (at the end when there is none).
    void add_column(std::unique_ptr<InputColumn> column) { _add_child<InputColumn>(std::move(column)); }
};

class OdbcInput : public TagClass<OdbcInput, SqlInput> {
public:
    static inline const std::string keyword = "odbc-input";
    static constexpr std::uint32_t kind_number = InputKind::odbc_input;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::unique_ptr<OdbcColumnOverrideDeprecated>> column_overrides() const;

    static std::unique_ptr<OdbcInput> create(const Origin &origin = Origin());
    // Connecting to a data source: each replaces the children of its keyword (a null object only
    // removes them).
    void set_dsn(const std::unique_ptr<OdbcDsn> &dsn);
    void set_user(const std::unique_ptr<OdbcUser> &user);
    void set_password(const std::unique_ptr<OdbcPassword> &password);
};

class PgsqlInput : public TagClass<PgsqlInput, SqlInput> {
public:
    static inline const std::string keyword = "pgsql-input";
    static constexpr std::uint32_t kind_number = InputKind::pgsql_input;
    using TagClass::TagClass;

    static std::unique_ptr<PgsqlInput> create(const Origin &origin = Origin());
};

// The children of an SQL input that carry one string value and nothing else; D gives the
// keyword, which also names the value in messages ("'dsn' value").
template <class D>
class SqlSettingTag : public TagClass<D> {
public:
    using TagClass<D>::TagClass;
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value(D::keyword, ValueType::string);
        return grammar;
    }
    static std::unique_ptr<D> create(const std::string &text) {
        SDL::SDLTag tag = TagClass<D>::_new_tag();
        tag.add_value(SDL::SDLValue(Origin(), text));
        return TagClass<D>::_built(std::move(tag));
    }
};

class OdbcDsn : public SqlSettingTag<OdbcDsn> {
public:
    static inline const std::string keyword = "dsn";
    using SqlSettingTag::SqlSettingTag;
};

class OdbcUser : public SqlSettingTag<OdbcUser> {
public:
    static inline const std::string keyword = "user";
    using SqlSettingTag::SqlSettingTag;
};

// A secret (request_secrets.hpp lists it).
class OdbcPassword : public SqlSettingTag<OdbcPassword> {
public:
    static inline const std::string keyword = "password";
    using SqlSettingTag::SqlSettingTag;
};

// A secret (request_secrets.hpp lists it).
class OdbcConnectString : public SqlSettingTag<OdbcConnectString> {
public:
    static inline const std::string keyword = "connect-string";
    using SqlSettingTag::SqlSettingTag;
};

class OdbcConnectFile : public SqlSettingTag<OdbcConnectFile> {
public:
    static inline const std::string keyword = "connect-file";
    using SqlSettingTag::SqlSettingTag;
};

// "bind": one parameter value of the query, of any type.
class OdbcBind : public TagClass<OdbcBind> {
public:
    static inline const std::string keyword = "bind";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    static std::unique_ptr<OdbcBind> create(const SDL::SDLValue &value);
};

// "query": the query (any value type; normally its text) and its bound parameter values.
class OdbcQuery : public TagClass<OdbcQuery> {
public:
    static inline const std::string keyword = "query";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::unique_ptr<OdbcBind>> binds() const { return _children_of<OdbcBind>(); }

    static std::unique_ptr<OdbcQuery> create(const std::string &query);
    // Inserts a bound value after the last one (at the end when there is none).
    void add_bind(std::unique_ptr<OdbcBind> bind) { _add_child<OdbcBind>(std::move(bind)); }
};

// "allow-datetime": deprecated, no effect.
class OdbcAllowDatetimeDeprecated : public TagClass<OdbcAllowDatetimeDeprecated> {
public:
    static inline const std::string keyword = "allow-datetime";
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

// "column-override": the deprecated column declaration of an ODBC input.
class OdbcColumnOverrideDeprecated : public TagClass<OdbcColumnOverrideDeprecated, InputColumnBase> {
public:
    static inline const std::string keyword = "column-override";
    static constexpr std::uint32_t kind_number = InputColumnKind::odbc_column_override_deprecated;
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

} // namespace Vantrel::Grammars::Plov
