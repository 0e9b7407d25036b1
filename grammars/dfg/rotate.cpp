#include "grammars/dfg/rotate.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const std::vector<CastRow<RotateRowSpec>> &RotateRowSpec::casts() {
    static const std::vector<CastRow<RotateRowSpec>> rows{cast_row<RotateAutoRows>(), cast_row<RotateRowOut>()};
    return rows;
}

const TagGrammar &RotateAutoRows::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("from-exclusive", ValueType::string)
                                          .attribute("from-inclusive", ValueType::string)
                                          .attribute("to-exclusive", ValueType::string)
                                          .attribute("to-inclusive", ValueType::string);
    return grammar;
}

void RotateAutoRows::set_from_exclusive(const std::optional<std::string> &bound) {
    detail::set_attribute(_mutable_tag(), "from-exclusive", detail::string_value(bound));
}

void RotateAutoRows::set_from_inclusive(const std::optional<std::string> &bound) {
    detail::set_attribute(_mutable_tag(), "from-inclusive", detail::string_value(bound));
}

void RotateAutoRows::set_to_exclusive(const std::optional<std::string> &bound) {
    detail::set_attribute(_mutable_tag(), "to-exclusive", detail::string_value(bound));
}

void RotateAutoRows::set_to_inclusive(const std::optional<std::string> &bound) {
    detail::set_attribute(_mutable_tag(), "to-inclusive", detail::string_value(bound));
}

const TagGrammar &RotateRowOut::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("dimension-value", ValueType::string)
                                          .value_list("source-column-names", ValueType::string);
    return grammar;
}

std::unique_ptr<RotateRowOut> RotateRowOut::create(Origin origin, const std::string &dimension_value) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDL::SDLValue(Origin(), dimension_value));
    return _built(std::move(tag));
}

const TagGrammar &Rotate::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("use-script-order", ValueType::boolean)
                                          .child(RotateDimensionColumn::child_rule(Occurs::exactly_once))
                                          .child(RotateValueColumn::child_rule())
                                          .child(RotateRowSpec::child_rule("rows", Occurs::at_least_once));
    return grammar;
}

std::vector<std::unique_ptr<RotateRowSpec>> Rotate::rows() const {
    std::vector<std::unique_ptr<RotateRowSpec>> ret = _children_of<RotateRowSpec>();
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

void Rotate::set_use_script_order(const std::optional<bool> &use_script_order) {
    detail::set_attribute(_mutable_tag(), "use-script-order", detail::boolean_value(use_script_order));
}

void Rotate::add_value_column(std::unique_ptr<RotateValueColumn> column) {
    detail::add_released(_mutable_tag(), &RotateValueColumn::is_keyword, column);
}

std::unique_ptr<Rotate> Rotate::create(Origin origin, std::unique_ptr<RotateDimensionColumn> &&dimension_column,
                                       std::vector<std::unique_ptr<RotateRowSpec>> rows) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_child(dimension_column->release());
    detail::append_released(tag, rows);
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
