#include "grammars/dfg/data_input.hpp"

#include "grammars/dfg/prefix_column.hpp"
#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &DataInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("name", ValueType::string)
                                          .attribute("limit-rows", ValueType::integer)
                                          .child(PrefixColumn::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<PrefixColumn> DataInput::prefix() const { return _first_child<PrefixColumn>(); }

void DataInput::set_limit_rows(const std::optional<std::int64_t> &limit) {
    detail::set_attribute(_mutable_tag(), "limit-rows",
                          limit ? std::optional<SDL::SDLValue>(SDL::SDLValue(Origin(), *limit)) : std::nullopt);
}

void DataInput::set_prefix(const std::unique_ptr<PrefixColumn> &prefix) { _set_single_child(prefix); }

} // namespace Vantrel::Grammars::DFG
