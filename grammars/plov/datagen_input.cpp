#include "grammars/plov/datagen_input.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;
using SDL::SDLValue;

const TagGrammar &DatagenGenerator::grammar() {
    static const TagGrammar grammar = TagGrammar().attribute("seed", ValueType::integer);
    return grammar;
}

void DatagenGenerator::set_seed(std::optional<std::int64_t> seed) { _set_attribute("seed", optional_value(seed)); }

const TagGrammar &DatagenInteger::grammar() {
    static const TagGrammar grammar =
        TagGrammar().attribute("min", ValueType::integer).attribute("max", ValueType::integer);
    return grammar;
}

std::unique_ptr<DatagenInteger> DatagenInteger::create(std::optional<std::int64_t> min,
                                                       std::optional<std::int64_t> max, const Origin &origin) {
    std::unique_ptr<DatagenInteger> ret = DatagenGeneratorClass::create(origin);
    ret->_set_attribute("min", optional_value(min));
    ret->_set_attribute("max", optional_value(max));
    return ret;
}

const TagGrammar &DatagenSequence::grammar() {
    static const TagGrammar grammar =
        TagGrammar().attribute("start", ValueType::integer).attribute("end", ValueType::integer);
    return grammar;
}

std::unique_ptr<DatagenSequence> DatagenSequence::create(std::optional<std::int64_t> start,
                                                         std::optional<std::int64_t> end, const Origin &origin) {
    std::unique_ptr<DatagenSequence> ret = DatagenGeneratorClass::create(origin);
    ret->_set_attribute("start", optional_value(start));
    ret->_set_attribute("end", optional_value(end));
    return ret;
}

const TagGrammar &DatagenString::grammar() {
    // At least one text: the first position is required, the rest is a list.
    static const TagGrammar grammar =
        TagGrammar().value("strings", ValueType::string).value_list("strings", ValueType::string);
    return grammar;
}

std::vector<std::string> DatagenString::strings(const ParameterContext &context) const {
    std::vector<std::string> ret = _texts(0, context);
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::unique_ptr<DatagenString> DatagenString::create(const std::vector<std::string> &strings, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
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

std::unique_ptr<DatagenGenerator> DatagenColumn::generator() const {
    std::unique_ptr<DatagenGenerator> ret = _first_child<DatagenGenerator>();
    if (!ret) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return ret;
}

std::unique_ptr<DatagenColumn> DatagenColumn::create(const std::string &name,
                                                     std::unique_ptr<DatagenGenerator> generator,
                                                     const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(name));
    tag.add_child(generator->release());
    return _built(std::move(tag));
}

void DatagenColumn::set_label(const std::optional<std::string> &label) { _set_attribute("label", optional_value(label)); }

void DatagenColumn::set_format(const std::optional<std::string> &format) {
    _set_attribute("format", optional_value(format));
}

const TagGrammar &DatagenInput::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("seed", ValueType::integer)
                                          .required_attribute("count", ValueType::integer)
                                          .child(DatagenColumn::child_rule());
    return grammar;
}

std::int64_t DatagenInput::count() const {
    const SDLValue *count = sdl().find_attribute("count");
    VANTREL_ASSERT(count != nullptr);
    return count->integer_value();
}

std::unique_ptr<DatagenInput> DatagenInput::create(std::int64_t count, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.set_attribute(SDL::SDLAttribute("count", SDLValue(Origin(), count)));
    return _built(std::move(tag));
}

void DatagenInput::set_seed(std::optional<std::int64_t> seed) { _set_attribute("seed", optional_value(seed)); }

} // namespace Vantrel::Grammars::Plov
