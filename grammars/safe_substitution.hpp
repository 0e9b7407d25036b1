// Parameter substitution into texts that another program interprets: SQL statements and
// connection strings, and file paths. A "$(name)" reference there is a door for request data
// into a query or out of the project, so these forms check what they insert:
//
// - SQL: inside a quoted literal ('...' or "...") the value's own quote characters are doubled,
//   so it cannot end the literal; elsewhere (also inside comments) the value must be a number or
//   a plain identifier, else it is refused. After text that SQL dialects quote differently (a
//   backslash inside a literal, "#" comments, backquoted, bracketed or dollar-quoted text,
//   alternative quoting q'{...}', and the like) the scanner cannot tell where a reference stands: only unsigned numbers and plain
//   identifiers, which read the same everywhere, are substituted there.
// - Paths: the substituted path is resolved against the project root, normalised, and refused
//   when it leaves the root (through "..", an absolute path elsewhere or a symbolic link).
#pragma once

#include "common/project_path.hpp"
#include "grammars/parameter_context.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace Vantrel::Grammars {

// Whether `text` is a plain SQL number: digits with an optional fraction and exponent, and an
// optional leading sign ("12", "-0.5", "1e6").
bool is_sql_number(std::string_view text);
// Whether `text` is a plain SQL identifier: a letter or underscore, then letters, digits and
// underscores (ASCII).
bool is_sql_identifier(std::string_view text);

// The value as it may stand inside an SQL literal quoted with `quote` (' or "): each `quote`
// character doubled. Values with a NUL byte or a backslash (an escape character in some SQL
// dialects) are refused with VantrelError at `origin`.
std::string sql_literal_content(std::string_view value, char quote, const Origin &origin);

// The value as it may stand outside a quoted literal: a number or a plain identifier, written
// as is (a signed number in parentheses, so that a minus sign next to it cannot begin a
// comment); anything else is refused with VantrelError at `origin`.
std::string sql_bare_value(std::string_view value, const Origin &origin);

// Substitutes the parameter references of SQL text by the rules above. Problems are reported as
// by ParameterContext::apply: to `on_error` (the reference then stays as written) or, without a
// callback, as VantrelError.
std::string apply_sql(const ParameterContext &context, const Origin &origin, const std::string &sql,
                      const ParameterContext::ErrorCallback &on_error = {});

// The path resolved inside the project root (common/project_path.hpp).
using Vantrel::resolve_project_path;

// Substitutes the parameter references of a path text (ParameterContext::apply, no callback),
// then resolves the result with resolve_project_path.
std::filesystem::path apply_path(const ParameterContext &context, const Origin &origin, const std::string &text,
                                 const std::filesystem::path &root);
// As above, but a relative path is taken from `directory` (a directory inside the root, such as
// the one of the document that names the path) instead of from the root itself.
std::filesystem::path apply_path(const ParameterContext &context, const Origin &origin, const std::string &text,
                                 const std::filesystem::path &root, const std::filesystem::path &directory);

} // namespace Vantrel::Grammars
