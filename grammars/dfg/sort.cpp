#include "grammars/dfg/sort.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &SortColumn::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("name", ValueType::string).attribute("reverse", ValueType::boolean);
    return grammar;
}

void SortColumn::set_reverse(const std::optional<bool> &reverse) {
    detail::set_attribute(_mutable_tag(), "reverse", detail::boolean_value(reverse));
}

std::unique_ptr<SortColumn> SortColumn::create(Origin origin, const std::string &name) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDL::SDLValue(Origin(), name));
    return _built(std::move(tag));
}

const TagGrammar &Sort::grammar() {
    static const TagGrammar grammar = TagGrammar().child(SortColumn::child_rule());
    return grammar;
}

void Sort::add_column(std::unique_ptr<SortColumn> column) {
    detail::add_released(_mutable_tag(), &SortColumn::is_keyword, column);
}

} // namespace Vantrel::Grammars::DFG
