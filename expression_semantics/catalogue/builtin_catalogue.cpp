#include "expression_semantics/catalogue/builtin_catalogue.hpp"

namespace Vantrel::ExpressionSemantics {

// The entry tables of the 282 functions are not part of the build yet; until they are, the
// process-wide index is empty and every call of a public function is reported as unknown.
std::vector<FunctionSpecIndex::Entry> builtin_catalogue_entries() { return {}; }

} // namespace Vantrel::ExpressionSemantics
