#include "grammars/plov/lookup_key.hpp"

#include "grammars/lookup_keys.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;

namespace {

SDLTag tag_with_texts(const std::string &keyword, const std::vector<std::string> &texts, const Origin &origin) {
    SDLTag tag(origin, keyword);
    add_texts(tag, texts);
    return tag;
}

} // namespace

const TagGrammar &LookupKey::grammar() { return lookup_key_grammar(); }

std::unique_ptr<LookupKey> LookupKey::create(const std::string &base_column, const std::string &lookup_column,
                                             const Origin &origin) {
    return _built(tag_with_texts(keyword, {base_column, lookup_column}, origin));
}

const TagGrammar &LookupRangeKey::grammar() { return lookup_range_key_grammar(); }

std::unique_ptr<LookupRangeKey> LookupRangeKey::create(const std::string &base_column, const std::string &begin_column,
                                                       const std::string &end_column, const Origin &origin) {
    return _built(tag_with_texts(keyword, {base_column, begin_column, end_column}, origin));
}

const TagGrammar &LookupResolveDuplicates::grammar() { return lookup_resolve_duplicates_grammar(); }

std::unique_ptr<LookupResolveDuplicates> LookupResolveDuplicates::create(const std::string &summarize,
                                                                         const Origin &origin) {
    return _built(tag_with_texts(keyword, {summarize}, origin));
}

const TagGrammar &LegacyGroupLookup::grammar() {
    static const TagGrammar grammar = TagGrammar().value("filepath", ValueType::string);
    return grammar;
}

std::unique_ptr<LegacyGroupLookup> LegacyGroupLookup::create(const std::string &filepath, const Origin &origin) {
    return _built(tag_with_texts(keyword, {filepath}, origin));
}

} // namespace Vantrel::Grammars::Plov
