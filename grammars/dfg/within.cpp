#include "grammars/dfg/within.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &Within::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("columns", ValueType::string)
                                          .value_list("columns", ValueType::string)
                                          .child(Operation::child_rule("operation"));
    return grammar;
}

std::vector<std::string> Within::columns() const {
    std::vector<std::string> ret = _texts(0);
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

void Within::add_operation(std::unique_ptr<Operation> operation) {
    const std::size_t position = detail::after_last(sdl(), &Operation::is_keyword);
    _mutable_tag().insert_child(position, operation->release());
}

std::unique_ptr<Within> Within::create(Origin origin, std::vector<std::string> columns) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    for (std::string &column : columns) tag.add_value(SDL::SDLValue(Origin(), column));
    columns.clear();
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
