#include "grammars/plov/rotate_row_spec.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &RotateOutputNames::grammar() {
    // At least one name: the first position is required, the rest is a list.
    static const TagGrammar grammar =
        TagGrammar().value("names", ValueType::string).value_list("names", ValueType::string);
    return grammar;
}

std::vector<std::string> RotateOutputNames::names(const ParameterContext &context) const {
    std::vector<std::string> ret = _texts(0, context);
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::unique_ptr<RotateOutputNames> RotateOutputNames::create(const std::vector<std::string> &names,
                                                             const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    add_texts(tag, names);
    return _built(std::move(tag));
}

const TagGrammar &RotateRowOut::grammar() {
    static const TagGrammar grammar = TagGrammar().value_list("args", ValueType::string);
    return grammar;
}

std::unique_ptr<RotateRowOut> RotateRowOut::create(const std::vector<std::string> &values, const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    add_texts(tag, values);
    return _built(std::move(tag));
}

const TagGrammar &RotateRowOutAuto::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("left-inclusive", ValueType::boolean)
                                          .attribute("right-inclusive", ValueType::boolean);
    return grammar;
}

} // namespace Vantrel::Grammars::Plov
