// The entries of the built-in functions, for the process-wide name index.
#pragma once

#include "expression_semantics/catalogue/builtin_function.hpp"

#include <vector>

namespace Vantrel::ExpressionSemantics {

// The (name, entry) pairs of every built-in function, in catalogue order: the order of the
// built-in function identifiers (0 "_bool" .. 281 "ytd"). The entries are static objects that
// live until the process exits.
std::vector<FunctionSpecIndex::Entry> builtin_catalogue_entries();

} // namespace Vantrel::ExpressionSemantics
