#include "grammars/plov/import_calcs.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

const TagGrammar &ImportCalcs::grammar() {
    static const TagGrammar grammar = TagGrammar().value("path", ValueType::string).child(AutoCalcSet::child_rule());
    return grammar;
}

std::unique_ptr<ImportCalcs> ImportCalcs::create(const std::string &path, const Origin &origin) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(path));
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
