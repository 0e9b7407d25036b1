// The entries of the built-in functions, for the process-wide name index, and the fixed table of
// the arguments through which calls name columns.
#pragma once

#include "expression_semantics/catalogue/builtin_function.hpp"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vantrel::ExpressionSemantics {

// The (name, entry) pairs of every built-in function, in catalogue order: the order of the
// built-in function identifiers (0 "_bool" .. 281 "ytd"), so that the position of a pair is the
// function's identifier. The entries are built on the first call (their automata derived from
// their overloads), are static objects that live until the process exits and never change.
// A table that misses a listed name, repeats a name or holds a name that is not listed is a
// broken invariant (InternalError).
std::vector<FunctionSpecIndex::Entry> builtin_catalogue_entries();

// The argument positions (from 0, in order) through which a call of each listed function names a
// column or dimension of the data as a constant string. A fixed table: the positions of the
// "column-name" parameters of the catalogue, except that of group, whose argument is never
// replaced by a compute plan's column substitution. A repeating column-name parameter is listed
// at its own position only.
const std::unordered_map<std::string, std::vector<std::int32_t>> &column_name_argument_positions();

} // namespace Vantrel::ExpressionSemantics
