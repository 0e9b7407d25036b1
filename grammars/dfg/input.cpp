#include "grammars/dfg/input.hpp"

#include "grammars/dfg/data_input.hpp"
#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &Input::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(DataInput::child_rule("data-input", Occurs::at_most_once))
                                          .value_child("original-reference-path", ValueType::string);
    return grammar;
}

std::unique_ptr<DataInput> Input::data_input() const { return _first_child<DataInput>(); }

std::optional<std::string> Input::original_reference_path() const {
    return detail::child_string(sdl(), "original-reference-path");
}

void Input::set_data_input(std::unique_ptr<DataInput> input) { _set_single_child(input); }

void Input::set_original_reference_path(const std::optional<std::string> &path) {
    detail::set_value_child(_mutable_tag(), "original-reference-path", detail::string_value(path));
}

std::unique_ptr<Input> Input::create() { return _built(_new_tag()); }

std::unique_ptr<Input> Input::create(Origin origin) { return _built(_new_tag(std::move(origin))); }

} // namespace Vantrel::Grammars::DFG
