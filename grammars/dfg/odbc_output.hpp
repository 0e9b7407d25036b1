// "odbc-output": an output node that inserts the rows reaching it into a database table through
// ODBC. It names its connection as "odbc-input" does: a data-source name with a user and a
// password, a connection string or a connection file.
//
//     odbc-output node-id=8 {
//         connect-string "Driver=PostgreSQL;Server=db;Database=shop"
//         table "scored_customers"
//         exec-before "delete from scored_customers"
//     }
//
// "password" and "connect-string" are secrets (dfg_secrets.hpp). The grammar requires no
// connection; running the node does.
#pragma once

#include "grammars/dfg/node.hpp"

#include <optional>
#include <string>

namespace Vantrel::Grammars::DFG {

class OdbcOutput : public TagClass<OdbcOutput, Output> {
public:
    static inline const std::string keyword = "odbc-output";
    static constexpr std::uint32_t kind_number = NodeKind::odbc_output;
    // The one-value children "connect-string", "connect-file", "dsn", "user", "password",
    // "table" (exactly one) and "exec-before", strings all.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The value of the first child of each name, or nothing; AssertionFailureError unless that
    // child holds exactly one string.
    std::optional<std::string> connect_string() const;
    std::optional<std::string> connect_file() const;
    std::optional<std::string> dsn() const;
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    std::optional<std::string> exec_before() const;
    // The target table; InternalError "Invalid tag state" without a "table" child.
    std::string table() const;

    // Replaces the "connect-file" children by one holding the path (where the first stood, at the
    // end when there was none) or, given nothing, only removes them.
    void set_connect_file(const std::optional<std::string> &path);
};

} // namespace Vantrel::Grammars::DFG
