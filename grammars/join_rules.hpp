// The settings that the join and lookup tags of the request grammars stand for, for the code that
// runs them: the join type a join's text names and the resolution a lookup's resolve-duplicates
// word names. The words themselves are read by the table layer's functions (table/join_rules.hpp),
// which the grammars use as they are.
#pragma once

#include "table/join_rules.hpp"

#include <optional>
#include <string>

namespace Vantrel::Grammars {

using Table::JoinType;
using Table::LookupSummary;
using Table::parse_join_type;
using Table::parse_lookup_summary;

// The resolution of a lookup whose resolve-duplicates child holds `word`, or of one without that
// child (`default_strict`). A word the table lookup cannot run fails with the message of
// `parse_lookup_summary`.
LookupSummary lookup_summary_of(const std::optional<std::string> &word);

} // namespace Vantrel::Grammars
