#include "grammars/dfg/tag_edits.hpp"

#include "grammars/property.hpp"

#include <vector>

namespace Vantrel::Grammars::DFG::detail {

using SDL::SDLAttribute;
using SDL::SDLTag;
using SDL::SDLValue;
using SDL::SDLValueType;

namespace {

const char *type_condition(SDLValueType type) {
    switch (type) {
    case SDLValueType::SDL_STRING: return "child.values()[i].type() == SDL::SDLValueType::SDL_STRING";
    case SDLValueType::SDL_BOOLEAN: return "child.values()[i].type() == SDL::SDLValueType::SDL_BOOLEAN";
    case SDLValueType::SDL_INTEGER: return "child.values()[i].type() == SDL::SDLValueType::SDL_INTEGER";
    case SDLValueType::SDL_EXPRESSION: return "child.values()[i].type() == SDL::SDLValueType::SDL_EXPRESSION";
    default: break;
    }
    unreachable();
}

template <class Accepts>
std::size_t remove_if(SDLTag &tag, Accepts accepts) {
    // The tag handle offers no removal; setters change the shared record, so every view of the
    // tag sees the change.
    std::vector<SDLTag> &children = tag.data()->children;
    std::size_t first = SIZE_MAX;
    for (std::size_t i = children.size(); i-- > 0;) {
        if (accepts(children[i].name())) {
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
            first = i;
        }
    }
    return first == SIZE_MAX ? children.size() : first;
}

template <class Accepts>
std::size_t after_last_if(const SDLTag &tag, Accepts accepts) {
    const std::vector<SDLTag> &children = tag.children();
    for (std::size_t i = children.size(); i-- > 0;)
        if (accepts(children[i].name())) return i + 1;
    return children.size();
}

} // namespace

const SDLValue *child_value(const SDLTag &tag, std::string_view keyword, SDLValueType type) {
    for (const SDLTag &child : tag.children()) {
        if (child.name() != keyword) continue;
        if (child.values().size() != 1)
            throw_assertion_failure("child.values().size() == 1", __FILE__, __LINE__, __PRETTY_FUNCTION__);
        if (child.values()[0].type() != type)
            throw_assertion_failure(type_condition(type), __FILE__, __LINE__, __PRETTY_FUNCTION__);
        return &child.values()[0];
    }
    return nullptr;
}

std::optional<std::string> child_string(const SDLTag &tag, std::string_view keyword) {
    const SDLValue *value = child_value(tag, keyword, SDLValueType::SDL_STRING);
    if (!value) return std::nullopt;
    return std::string(value->string_value());
}

std::optional<bool> child_boolean(const SDLTag &tag, std::string_view keyword) {
    const SDLValue *value = child_value(tag, keyword, SDLValueType::SDL_BOOLEAN);
    if (!value) return std::nullopt;
    return value->boolean_value();
}

std::optional<std::int64_t> child_integer(const SDLTag &tag, std::string_view keyword) {
    const SDLValue *value = child_value(tag, keyword, SDLValueType::SDL_INTEGER);
    if (!value) return std::nullopt;
    return value->integer_value();
}

std::vector<std::string> child_strings(const SDLTag &tag, std::string_view keyword) {
    std::vector<std::string> ret;
    for (const SDLTag &child : tag.children()) {
        if (child.name() != keyword) continue;
        if (child.values().empty())
            throw_assertion_failure("!child.values().empty()", __FILE__, __LINE__, __PRETTY_FUNCTION__);
        for (const SDLValue &value : child.values()) {
            if (value.type() != SDLValueType::SDL_STRING)
                throw_assertion_failure(type_condition(SDLValueType::SDL_STRING), __FILE__, __LINE__,
                                        __PRETTY_FUNCTION__);
            ret.emplace_back(value.string_value());
        }
    }
    return ret;
}

std::vector<std::string> value_texts(const SDLTag &tag) {
    std::vector<std::string> ret;
    for (const SDLValue &value : tag.values()) ret.emplace_back(value.string_value());
    VANTREL_ASSERT(!ret.empty());
    return ret;
}

std::string required_child_string(const SDLTag &tag, std::string_view keyword) {
    std::optional<std::string> text = child_string(tag, keyword);
    if (!text) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return std::move(*text);
}

bool has_child(const SDLTag &tag, std::string_view keyword) {
    for (const SDLTag &child : tag.children())
        if (child.name() == keyword) return true;
    return false;
}

std::size_t remove_children(SDLTag &tag, bool (*accepts)(const std::string &)) { return remove_if(tag, accepts); }

std::size_t remove_children(SDLTag &tag, std::string_view keyword) {
    return remove_if(tag, [keyword](const std::string &name) { return name == keyword; });
}

std::size_t after_last(const SDLTag &tag, bool (*accepts)(const std::string &)) {
    return after_last_if(tag, accepts);
}

std::size_t after_last(const SDLTag &tag, std::string_view keyword) {
    return after_last_if(tag, [keyword](const std::string &name) { return name == keyword; });
}

void set_value_child(SDLTag &tag, const std::string &keyword, const std::optional<SDLValue> &value) {
    const std::size_t position = remove_children(tag, keyword);
    if (!value) return;
    SDLTag child(Origin(), keyword);
    child.add_value(*value);
    tag.insert_child(position, std::move(child));
}

void set_flag_child(SDLTag &tag, const std::string &keyword, bool present) {
    const std::size_t position = remove_children(tag, keyword);
    if (present) tag.insert_child(position, SDLTag(Origin(), keyword));
}

void set_attribute(SDLTag &tag, const std::string &name, const std::optional<SDLValue> &value) {
    if (value)
        tag.set_attribute(SDLAttribute(name, *value));
    else
        tag.remove_attribute(name);
}

std::int64_t required_integer_attribute(const SDLTag &tag, const std::string &name) {
    const SDLValue *value = tag.find_attribute(name);
    if (!value) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return value->integer_value();
}

std::string required_string_attribute(const SDLTag &tag, const std::string &name) {
    const SDLValue *value = tag.find_attribute(name);
    if (!value) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return value->string_value();
}

std::optional<SDLValue> string_value(const std::optional<std::string> &text) {
    if (!text) return std::nullopt;
    return SDLValue(Origin(), *text);
}

std::optional<SDLValue> boolean_value(const std::optional<bool> &flag) {
    if (!flag) return std::nullopt;
    return SDLValue(Origin(), *flag);
}

std::optional<SDLValue> integer_value(const std::optional<std::int64_t> &number) {
    if (!number) return std::nullopt;
    return SDLValue(Origin(), *number);
}

void add_custom_property(SDLTag &tag, const std::string &name, const SDLValue &value) {
    std::unique_ptr<CustomProperty> property = CustomProperty::create(name, value);
    tag.insert_child(after_last(tag, &CustomProperty::is_keyword), property->release());
}

} // namespace Vantrel::Grammars::DFG::detail
