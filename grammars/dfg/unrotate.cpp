#include "grammars/dfg/unrotate.hpp"

#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

namespace {

constexpr std::string_view default_out_name = "{value} {key}";

} // namespace

std::string unrotate_column_name(std::string_view pattern, std::string_view value_column, std::string_view key_value) {
    // "{value}" and "{key}" cannot overlap (each is braced and holds no brace), so the two places
    // found in the pattern are apart and are filled in pattern order.
    struct Slot {
        std::size_t at;
        std::size_t length;
        std::string_view text;
    };
    std::vector<Slot> slots;
    if (std::size_t at = pattern.find("{value}"); at != std::string_view::npos)
        slots.push_back({at, 7, value_column});
    if (std::size_t at = pattern.find("{key}"); at != std::string_view::npos) slots.push_back({at, 5, key_value});
    if (slots.size() == 2 && slots[1].at < slots[0].at) std::swap(slots[0], slots[1]);
    std::string name;
    std::size_t from = 0;
    for (const Slot &slot : slots) {
        name.append(pattern.substr(from, slot.at - from));
        name.append(slot.text);
        from = slot.at + slot.length;
    }
    name.append(pattern.substr(from));
    return name;
}

const TagGrammar &UnrotateValue::grammar() {
    static const TagGrammar grammar = TagGrammar().value("column-name", ValueType::string);
    return grammar;
}

std::unique_ptr<UnrotateValue> UnrotateValue::create(Origin origin, const std::string &column_name) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    tag.add_value(SDL::SDLValue(Origin(), column_name));
    return _built(std::move(tag));
}

const TagGrammar &Unrotate::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .value("key", ValueType::string)
                                          .child(UnrotateValue::child_rule(Occurs::at_least_once))
                                          .leading_value_child("key-values", ValueType::string, Occurs::at_least_once)
                                          .value_child("out-name", ValueType::string);
    return grammar;
}

std::vector<std::unique_ptr<UnrotateValue>> Unrotate::value() const {
    std::vector<std::unique_ptr<UnrotateValue>> ret = _children_of<UnrotateValue>();
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::vector<std::string> Unrotate::key_values() const {
    std::vector<std::string> ret;
    for (const SDL::SDLTag &child : sdl().children()) {
        if (child.name() != "key-values") continue;
        VANTREL_ASSERT(!child.values().empty());
        for (const SDL::SDLValue &value : child.values()) {
            if (value.type() != SDL::SDLValueType::SDL_STRING)
                throw_assertion_failure("child.values()[i].type() == SDL::SDLValueType::SDL_STRING", __FILE__,
                                        __LINE__, __PRETTY_FUNCTION__);
            ret.emplace_back(value.string_value());
        }
    }
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::optional<std::string> Unrotate::out_name() const { return detail::child_string(sdl(), "out-name"); }

std::vector<std::string> Unrotate::output_column_names() const {
    const std::optional<std::string> pattern = out_name();
    const std::string_view used = pattern ? std::string_view(*pattern) : default_out_name;
    const std::vector<std::string> keys = key_values();
    std::vector<std::string> names;
    for (const std::unique_ptr<UnrotateValue> &column : value()) {
        const std::string value_name = column->column_name();
        for (const std::string &key_value : keys) names.push_back(unrotate_column_name(used, value_name, key_value));
    }
    return names;
}

void Unrotate::set_out_name(const std::optional<std::string> &out_name) {
    detail::set_value_child(_mutable_tag(), "out-name", detail::string_value(out_name));
}

std::unique_ptr<Unrotate> Unrotate::create(Origin origin, const std::string &key,
                                           std::vector<std::unique_ptr<UnrotateValue>> values,
                                           std::vector<std::string> key_values) {
    SDL::SDLTag tag = _new_tag(origin);
    tag.add_value(SDL::SDLValue(Origin(), key));
    detail::append_released(tag, values);
    for (const std::string &key_value : key_values) {
        SDL::SDLTag child(origin, "key-values");
        child.add_value(SDL::SDLValue(Origin(), key_value));
        tag.add_child(std::move(child));
    }
    return _built(std::move(tag));
}

} // namespace Vantrel::Grammars::DFG
