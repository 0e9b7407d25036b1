#include "grammars/dfg/gather.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &GatherClause::grammar() {
    // The first name is required; every further value is a name too.
    static const TagGrammar grammar = TagGrammar()
                                          .value("id", ValueType::integer)
                                          .value("names", ValueType::string)
                                          .value_list("names", ValueType::string);
    return grammar;
}

std::vector<std::string> GatherClause::names() const {
    std::vector<std::string> ret = _texts(1);
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::unique_ptr<GatherClause> GatherClause::create(Origin origin, const std::int64_t &id,
                                                   std::vector<std::string> names) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDL::SDLValue(Origin(), id));
    for (const std::string &name : names) tag.add_value(SDL::SDLValue(Origin(), name));
    return _built(std::move(tag));
}

const TagGrammar &Gather::grammar() {
    static const TagGrammar grammar = TagGrammar().child(GatherClause::child_rule());
    return grammar;
}

} // namespace Vantrel::Grammars::DFG
