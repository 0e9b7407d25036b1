#include "grammars/dfg/metadata.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

std::string Metadata::type() const { return detail::required_child_string(sdl(), "type"); }

} // namespace Vantrel::Grammars::DFG
