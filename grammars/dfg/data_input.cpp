#include "grammars/dfg/data_input.hpp"

#include "grammars/dfg/column_set.hpp"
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

std::vector<std::unique_ptr<DropColumn>> DataInput::drop_columns() const { return _children_of<DropColumn>(); }

std::unique_ptr<IncludeOtherColumns> DataInput::include_other_columns() const {
    return _first_child<IncludeOtherColumns>();
}

void DataInput::set_similar_values_warning(const std::optional<bool> &warn) {
    detail::set_value_child(_mutable_tag(), "similar-values-warning", detail::boolean_value(warn));
}

void DataInput::set_date_range_warning(const std::optional<bool> &warn) {
    detail::set_value_child(_mutable_tag(), "date-range-warning", detail::boolean_value(warn));
}

std::optional<bool> DataInput::similar_values_warning() const {
    return detail::child_boolean(sdl(), "similar-values-warning");
}

std::optional<bool> DataInput::date_range_warning() const { return detail::child_boolean(sdl(), "date-range-warning"); }

void NonPluginDataInput::set_include_other_columns(std::unique_ptr<IncludeOtherColumns> include) {
    _set_single_child(include);
}

} // namespace Vantrel::Grammars::DFG
