#include "grammars/dfg/datagen_input.hpp"

#include "grammars/dfg/tag_edits.hpp"
#include "grammars/property.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::DFG {

using SDL::SDLTag;
using SDL::SDLValue;

const TagGrammar &DatagenGenerator::grammar() {
    static const TagGrammar grammar = TagGrammar().attribute("seed", ValueType::integer);
    return grammar;
}

void DatagenGenerator::set_seed(const std::optional<std::int64_t> &seed) {
    detail::set_attribute(_mutable_tag(), "seed", detail::integer_value(seed));
}

const TagGrammar &DatagenInteger::grammar() {
    static const TagGrammar grammar =
        TagGrammar().attribute("min", ValueType::integer).attribute("max", ValueType::integer);
    return grammar;
}

const TagGrammar &DatagenSequence::grammar() {
    static const TagGrammar grammar =
        TagGrammar().attribute("start", ValueType::integer).attribute("end", ValueType::integer);
    return grammar;
}

const TagGrammar &DatagenString::grammar() {
    // At least one text: the first position is required, the rest is a list.
    static const TagGrammar grammar =
        TagGrammar().value("strings", ValueType::string).value_list("strings", ValueType::string);
    return grammar;
}

std::vector<std::string> DatagenString::strings() const { return detail::value_texts(sdl()); }

std::unique_ptr<DatagenString> DatagenString::create(Origin origin, std::vector<std::string> strings) {
    SDLTag tag = _new_tag(std::move(origin));
    add_texts(tag, strings);
    return _built(std::move(tag));
}

const TagGrammar &DatagenWord::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("length", ValueType::integer)
                                          .attribute("min-length", ValueType::integer)
                                          .attribute("max-length", ValueType::integer);
    return grammar;
}

void DatagenWord::set_min_length(const std::optional<std::int64_t> &length) {
    detail::set_attribute(_mutable_tag(), "min-length", detail::integer_value(length));
}

void DatagenWord::set_max_length(const std::optional<std::int64_t> &length) {
    detail::set_attribute(_mutable_tag(), "max-length", detail::integer_value(length));
}

WordLengthRange DatagenWord::length_range() const {
    constexpr std::int64_t shortest = 3;
    constexpr std::int64_t longest = 100;
    const std::optional<std::int64_t> length = this->length();
    const std::optional<std::int64_t> min = min_length();
    const std::optional<std::int64_t> max = max_length();
    const Origin &origin = sdl().origin();
    if (length && min) throw VantrelError(origin, "Cannot use both \"length\" and \"min-length\" in a word generator");
    if (length && max) throw VantrelError(origin, "Cannot use both \"length\" and \"max-length\" in a word generator");
    if (min && max && *max < *min)
        throw VantrelError(origin, "Invalid input: max-length (" + std::to_string(*max) + ") is less than min-length (" +
                                       std::to_string(*min) + ")");
    WordLengthRange range{shortest, 10};
    if (length) {
        if (*length < shortest)
            throw VantrelError(origin, "Invalid input: length (" + std::to_string(*length) + ") is less than 3");
        if (*length > longest)
            throw VantrelError(origin, "Invalid input: length (" + std::to_string(*length) + ") is greater than 100");
        return WordLengthRange{*length, *length};
    }
    if (min) {
        if (*min < shortest)
            throw VantrelError(origin, "Invalid input: min-length (" + std::to_string(*min) + ") is less than 3");
        range.min = *min;
    }
    if (max) {
        if (*max > longest)
            throw VantrelError(origin, "Invalid input: max-length (" + std::to_string(*max) + ") is greater than 100");
        range.max = *max;
    }
    return range;
}

const TagGrammar &DatagenColumn::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .attribute("label", ValueType::string)
                                          .attribute("format", ValueType::string)
                                          .attribute("required-dimension", ValueType::string)
                                          .attribute("summary-type", ValueType::string)
                                          .attribute("suggested-dimension", ValueType::boolean)
                                          .attribute("duration", ValueType::boolean)
                                          .attribute("time-zone", ValueType::string)
                                          .child(Property::child_rule())
                                          .child(CustomProperty::child_rule())
                                          .child(DatagenGenerator::child_rule("generator", Occurs::exactly_once));
    return grammar;
}

std::unique_ptr<DatagenColumn> DatagenColumn::create(Origin origin, const std::string &name,
                                                     std::unique_ptr<DatagenGenerator> &&generator) {
    SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDLValue(Origin(), name));
    tag.add_child(generator->release());
    return _built(std::move(tag));
}

const TagGrammar &DatagenInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("seed", ValueType::integer)
                                          .required_attribute("count", ValueType::integer)
                                          .child(DatagenColumn::child_rule());
    return grammar;
}

std::unique_ptr<DatagenInput> DatagenInput::create(Origin origin, const std::int64_t &count) {
    SDLTag tag = _new_tag(std::move(origin));
    tag.set_attribute(SDL::SDLAttribute("count", SDLValue(Origin(), count)));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
