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

std::unique_ptr<InputLookup> InputLookup::create(std::unique_ptr<DataInput> input, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    tag.add_child(input->release());
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::Plov
