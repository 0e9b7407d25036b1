// The tags with which a lookup says how it finds its rows, the same in every grammar that has
// lookups:
//
//     key "StoreId" "Id"                      the base column and the lookup column
//     range-key "Date" "ValidFrom" "ValidTo"  the base column and the lookup columns of a range
//     resolve-duplicates "first"              which of several matching lookup rows counts
//
// Their grammars are written here once; each grammar's classes read the names in their own way
// (with parameters substituted, or as written).
#pragma once

#include "grammars/tag_grammar.hpp"

namespace Vantrel::Grammars {

// "key": 'base-column' and 'lookup-column', strings.
const TagGrammar &lookup_key_grammar();
// "range-key": 'base-column', 'lookup-begin-column' and 'lookup-end-column', strings.
const TagGrammar &lookup_range_key_grammar();
// "resolve-duplicates": 'summarize', one string (the word is not examined here: the readers
// interpret it with the join rules, grammars/join_rules.hpp).
const TagGrammar &lookup_resolve_duplicates_grammar();

} // namespace Vantrel::Grammars
