#include "grammars/join_rules.hpp"

namespace Vantrel::Grammars {

LookupSummary lookup_summary_of(const std::optional<std::string> &word) {
    return word ? parse_lookup_summary(*word) : LookupSummary::default_strict;
}

} // namespace Vantrel::Grammars
