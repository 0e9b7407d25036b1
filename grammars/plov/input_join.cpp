#include "grammars/plov/input_join.hpp"

#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;

namespace {

std::unique_ptr<DataInput> first_data_input(const SDLTag &tag) {
    for (const SDLTag &child : tag.children())
        if (DataInput::is_keyword(child.name())) return DataInput::from_tag(child);
    throw VANTREL_INTERNAL_ERROR("Invalid tag state");
}

// The result of a rule of the join rules (which name no place), whose refusal is raised again at
// `origin`.
template <class Rule>
auto at_origin(const Origin &origin, Rule rule) {
    try {
        return rule();
    } catch (const VantrelError &e) {
        throw VantrelError(origin, e.what());
    }
}

} // namespace

const TagGrammar &InputJoin::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("direction", ValueType::string)
                                          .child(DataInput::child_rule("input", Occurs::exactly_once))
                                          .child(JoinKey::child_rule())
                                          .child(LookupColumn::child_rule())
                                          .child(JoinAllColumnsLeft::child_rule(Occurs::at_most_once))
                                          .child(JoinAllColumnsRight::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<DataInput> InputJoin::input() const { return first_data_input(sdl()); }

JoinType InputJoin::join_type(const ParameterContext &context) const {
    const std::string direction = this->direction(context);
    return at_origin(_value(0).origin(), [&] { return parse_join_type(direction); });
}

std::unique_ptr<InputJoin> InputJoin::create(const std::string &direction, std::unique_ptr<DataInput> input,
                                             const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_value(text_value(direction));
    tag.add_child(input->release());
    return _built(std::move(tag));
}

const TagGrammar &InputLookup::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(DataInput::child_rule("input", Occurs::exactly_once))
                                          .child(LookupKey::child_rule())
                                          .child(LookupRangeKey::child_rule())
                                          .child(LookupColumn::child_rule())
                                          .child(InputOperation::child_rule("input operation"))
                                          .child(KeysAreRequiredDimensions::child_rule(Occurs::at_most_once))
                                          .child(LookupResolveDuplicates::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<DataInput> InputLookup::input() const { return first_data_input(sdl()); }

LookupSummary InputLookup::lookup_summary(const ParameterContext &context) const {
    std::unique_ptr<LookupResolveDuplicates> resolve = lookup_resolve_duplicates();
    if (!resolve) return lookup_summary_of(std::nullopt);
    const std::string word = resolve->summarize(context);
    return at_origin(resolve->sdl().origin(), [&] { return lookup_summary_of(word); });
}

std::unique_ptr<InputLookup> InputLookup::create(std::unique_ptr<DataInput> input, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_child(input->release());
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
