#include "grammars/plov/calc_loop.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;
using SDL::SDLValue;

const TagGrammar &ForLoop::grammar() {
    static const TagGrammar grammar =
        TagGrammar().child(CalcSource::child_rule("calc source")).child(AutoCalcSet::child_rule());
    return grammar;
}

std::vector<std::unique_ptr<AutoCalcSet>> ForLoop::calc_sets() const { return _children_of<AutoCalcSet>(); }

void ForLoop::add_calc_set(std::unique_ptr<AutoCalcSet> calc_set) { _add_child<AutoCalcSet>(std::move(calc_set)); }

const TagGrammar &ForCalcs::grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("param", ValueType::string).value("calc-set", ValueType::string);
    return grammar;
}

std::unique_ptr<ForCalcs> ForCalcs::create(const std::string &param, const std::string &calc_set,
                                           const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    add_texts(tag, {param, calc_set});
    return _built(std::move(tag));
}

const TagGrammar &ForFile::grammar() {
    // A path and at least one column, then any number of columns.
    static const TagGrammar grammar = TagGrammar()
                                          .value("path", ValueType::string)
                                          .value("columns", ValueType::string)
                                          .value_list("columns", ValueType::string);
    return grammar;
}

std::vector<std::string> ForFile::columns(const ParameterContext &context) const {
    std::vector<std::string> ret = _texts(1, context);
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::unique_ptr<ForFile> ForFile::create(const std::string &path, const std::vector<std::string> &columns,
                                         const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(path));
    add_texts(tag, columns);
    return _built(std::move(tag));
}

const TagGrammar &ForFileDeprecated::grammar() {
    static const TagGrammar grammar = TagGrammar().deprecated();
    return grammar;
}

const TagGrammar &ForPair::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("name", ValueType::string)
                                          .value("macro", ValueType::string)
                                          .child(NameMacroEnumeration::child_rule(Occurs::exactly_once));
    return grammar;
}

std::unique_ptr<NameMacroEnumeration> ForPair::enumeration() const {
    std::unique_ptr<NameMacroEnumeration> ret = _first_child<NameMacroEnumeration>();
    if (!ret) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return ret;
}

std::unique_ptr<ForPair> ForPair::create(const std::string &name, const std::string &macro,
                                         std::unique_ptr<NameMacroEnumeration> enumeration, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    add_texts(tag, {name, macro});
    tag.add_child(enumeration->release());
    return _built(std::move(tag));
}

const TagGrammar &ForValues::grammar() {
    static const TagGrammar grammar = TagGrammar().value("param", ValueType::string).any_further_values();
    return grammar;
}

std::unique_ptr<ForValues> ForValues::create(const std::string &param, const std::vector<SDLValue> &values,
                                             const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(param));
    for (const SDLValue &value : values) tag.add_value(value);
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
