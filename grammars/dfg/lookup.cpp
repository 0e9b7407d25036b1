#include "grammars/dfg/lookup.hpp"

#include "grammars/dfg/tag_edits.hpp"
#include "grammars/lookup_keys.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &LookupColumn::grammar() {
    static const TagGrammar grammar = TagGrammar().value_child("from-column", ValueType::string);
    return grammar;
}

std::optional<std::string> LookupColumn::from_column() const { return detail::child_string(sdl(), "from-column"); }

const TagGrammar &LookupKey::grammar() { return lookup_key_grammar(); }

std::unique_ptr<LookupKey> LookupKey::create(const std::string &base_column, const std::string &lookup_column) {
    SDL::SDLTag tag = _new_tag();
    add_texts(tag, {base_column, lookup_column});
    return _built(std::move(tag));
}

const TagGrammar &LookupRangeKey::grammar() { return lookup_range_key_grammar(); }

std::unique_ptr<LookupRangeKey> LookupRangeKey::create(const std::string &base_column,
                                                       const std::string &lookup_begin_column,
                                                       const std::string &lookup_end_column) {
    SDL::SDLTag tag = _new_tag();
    add_texts(tag, {base_column, lookup_begin_column, lookup_end_column});
    return _built(std::move(tag));
}

const TagGrammar &LookupResolveDuplicates::grammar() { return lookup_resolve_duplicates_grammar(); }

std::unique_ptr<LookupResolveDuplicates> LookupResolveDuplicates::create(Origin origin, const std::string &summarize) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDL::SDLValue(Origin(), summarize));
    return _built(std::move(tag));
}

const TagGrammar &Lookup::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("update", ValueType::boolean)
                                          .child(LookupKey::child_rule())
                                          .child(LookupRangeKey::child_rule())
                                          .child(LookupColumn::child_rule())
                                          .child(KeysAreRequiredDimensions::child_rule(Occurs::at_most_once))
                                          .child(LookupResolveDuplicates::child_rule(Occurs::at_most_once))
                                          .flag_child("include-other-columns")
                                          .value_child("prefix", ValueType::string);
    return grammar;
}

bool Lookup::keys_are_required_dimensions() const { return detail::has_child(sdl(), KeysAreRequiredDimensions::keyword); }

bool Lookup::include_other_columns() const { return detail::has_child(sdl(), "include-other-columns"); }

std::optional<std::string> Lookup::prefix() const { return detail::child_string(sdl(), "prefix"); }

LookupSummary Lookup::lookup_summary() const {
    std::unique_ptr<LookupResolveDuplicates> resolve = resolve_duplicates();
    return lookup_summary_of(resolve ? std::optional<std::string>(resolve->summarize()) : std::nullopt);
}

void Lookup::set_update(std::optional<bool> update) {
    detail::set_attribute(_mutable_tag(), "update", detail::boolean_value(update));
}

void Lookup::add_key(const std::string &base_column, const std::string &lookup_column) {
    detail::add_released(_mutable_tag(), &LookupKey::is_keyword, LookupKey::create(base_column, lookup_column));
}

void Lookup::add_range_key(const std::string &base_column, const std::string &lookup_begin_column,
                           const std::string &lookup_end_column) {
    detail::add_released(_mutable_tag(), &LookupRangeKey::is_keyword,
                         LookupRangeKey::create(base_column, lookup_begin_column, lookup_end_column));
}

void Lookup::add_column(const std::string &name) {
    detail::add_released(_mutable_tag(), &LookupColumn::is_keyword, LookupColumn::create(name));
}

void Lookup::set_keys_are_required_dimensions(std::unique_ptr<KeysAreRequiredDimensions> flag) {
    _set_single_child(flag);
}

void Lookup::set_resolve_duplicates(std::unique_ptr<LookupResolveDuplicates> resolve) { _set_single_child(resolve); }

void Lookup::set_include_other_columns(bool on) { detail::set_flag_child(_mutable_tag(), "include-other-columns", on); }

} // namespace Vantrel::Grammars::DFG
