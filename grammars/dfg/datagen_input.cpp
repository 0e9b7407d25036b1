#include "grammars/dfg/datagen_input.hpp"

#include "grammars/dfg/tag_edits.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::DFG {

using SDL::SDLTag;

std::vector<std::string> DatagenString::strings() const { return detail::value_texts(sdl()); }

std::unique_ptr<DatagenString> DatagenString::create(Origin origin, std::vector<std::string> strings) {
    SDLTag tag = _new_tag(std::move(origin));
    add_texts(tag, strings);
    return _built(std::move(tag));
}

void DatagenWord::set_min_length(const std::optional<std::int64_t> &length) {
    detail::set_attribute(_mutable_tag(), "min-length", detail::integer_value(length));
}

void DatagenWord::set_max_length(const std::optional<std::int64_t> &length) {
    detail::set_attribute(_mutable_tag(), "max-length", detail::integer_value(length));
}

std::unique_ptr<DatagenColumn> DatagenColumn::create(Origin origin, const std::string &name,
                                                     std::unique_ptr<DatagenGenerator> &&generator) {
    return _built(_column_tag(std::move(origin), name, *generator));
}

std::unique_ptr<DatagenInput> DatagenInput::create(Origin origin, const std::int64_t &count) {
    return _built(_input_tag(std::move(origin), count));
}

} // namespace Vantrel::Grammars::DFG
