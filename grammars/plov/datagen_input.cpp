#include "grammars/plov/datagen_input.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;
using SDL::SDLValue;

std::unique_ptr<DatagenInteger> DatagenInteger::create(std::optional<std::int64_t> min,
                                                       std::optional<std::int64_t> max, const Origin &origin) {
    std::unique_ptr<DatagenInteger> ret = DatagenGeneratorClass::create(origin);
    ret->_set_attribute("min", optional_value(min));
    ret->_set_attribute("max", optional_value(max));
    return ret;
}

std::unique_ptr<DatagenSequence> DatagenSequence::create(std::optional<std::int64_t> start,
                                                         std::optional<std::int64_t> end, const Origin &origin) {
    std::unique_ptr<DatagenSequence> ret = DatagenGeneratorClass::create(origin);
    ret->_set_attribute("start", optional_value(start));
    ret->_set_attribute("end", optional_value(end));
    return ret;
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

std::unique_ptr<DatagenColumn> DatagenColumn::create(const std::string &name,
                                                     std::unique_ptr<DatagenGenerator> generator,
                                                     const Origin &origin) {
    return _built(_column_tag(origin, name, *generator));
}

void DatagenColumn::set_label(const std::optional<std::string> &label) { _set_attribute("label", optional_value(label)); }

void DatagenColumn::set_format(const std::optional<std::string> &format) {
    _set_attribute("format", optional_value(format));
}

std::int64_t DatagenInput::count() const {
    const SDLValue *count = sdl().find_attribute("count");
    VANTREL_ASSERT(count != nullptr);
    return count->integer_value();
}

std::unique_ptr<DatagenInput> DatagenInput::create(std::int64_t count, const Origin &origin) {
    return _built(_input_tag(origin, count));
}

void DatagenInput::set_seed(std::optional<std::int64_t> seed) { _set_attribute("seed", optional_value(seed)); }

} // namespace Vantrel::Grammars::Plov
