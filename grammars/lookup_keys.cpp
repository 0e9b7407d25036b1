#include "grammars/lookup_keys.hpp"

namespace Vantrel::Grammars {

const TagGrammar &lookup_key_grammar() {
    static const TagGrammar grammar =
        TagGrammar().value("base-column", ValueType::string).value("lookup-column", ValueType::string);
    return grammar;
}

const TagGrammar &lookup_range_key_grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("base-column", ValueType::string)
                                          .value("lookup-begin-column", ValueType::string)
                                          .value("lookup-end-column", ValueType::string);
    return grammar;
}

const TagGrammar &lookup_resolve_duplicates_grammar() {
    static const TagGrammar grammar = TagGrammar().value("summarize", ValueType::string);
    return grammar;
}

} // namespace Vantrel::Grammars
