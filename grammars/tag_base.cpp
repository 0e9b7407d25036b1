#include "grammars/tag_base.hpp"

#include "grammars/parameter_context.hpp"
#include "grammars/safe_substitution.hpp"

#include <cstdint>

namespace Vantrel::Grammars {

using SDL::SDLTag;
using SDL::SDLValue;

TagBase::TagBase(const SDL::SDLTag &tag) : _tag(tag.data()), _owned(false) {}

TagBase::TagBase(SDL::SDLTag tag, TakeOwnership) : _tag(std::move(tag)), _owned(true) {}

TagBase::~TagBase() = default;

SDL::SDLTag TagBase::release() {
    if (!_owned) throw VANTREL_INTERNAL_ERROR("sdl not owned");
    _owned = false;
    return SDL::SDLTag(_tag.data());
}

std::string TagBase::to_string() const { return _tag.to_string(0, false); }

void TagBase::validate(const TagLogger::Callback &warning) const {
    TagLogger logger(warning, [](const Origin &origin, const std::string &message) {
        throw SDLError(origin, message);
    });
    try_validate(logger);
}

// ---- values

const SDLValue &TagBase::_value(std::size_t index) const {
    if (_tag.values().size() <= index) {
        const std::string condition = "sdl().values().size() > " + std::to_string(index);
        throw_assertion_failure(condition.c_str(), __FILE__, __LINE__, __PRETTY_FUNCTION__);
    }
    return _tag.values()[index];
}

const SDLValue *TagBase::_optional_value(std::size_t index) const {
    return index < _tag.values().size() ? &_tag.values()[index] : nullptr;
}

std::string TagBase::_text(std::size_t index) const { return _value(index).string_value(); }

std::string TagBase::_text(std::size_t index, const ParameterContext &context) const {
    const SDLValue &value = _value(index);
    return context.apply(value.origin(), value.string_value());
}

std::optional<std::string> TagBase::_optional_text(std::size_t index) const {
    const SDLValue *value = _optional_value(index);
    if (!value) return std::nullopt;
    return std::string(value->string_value());
}

std::optional<std::string> TagBase::_optional_text(std::size_t index, const ParameterContext &context) const {
    const SDLValue *value = _optional_value(index);
    if (!value) return std::nullopt;
    return context.apply(value->origin(), value->string_value());
}

std::optional<Expressions::Expression> TagBase::_optional_expression(std::size_t index,
                                                                     const ParameterContext &context) const {
    const SDLValue *value = _optional_value(index);
    if (!value) return std::nullopt;
    return context.apply(value->expression_value());
}

std::filesystem::path TagBase::_path(std::size_t index, const ParameterContext &context,
                                     const std::filesystem::path &root, const std::filesystem::path &directory) const {
    const SDLValue &value = _value(index);
    return apply_path(context, value.origin(), value.string_value(), root, directory);
}

std::optional<std::filesystem::path> TagBase::_optional_path(std::size_t index, const ParameterContext &context,
                                                             const std::filesystem::path &root,
                                                             const std::filesystem::path &directory) const {
    if (!_optional_value(index)) return std::nullopt;
    return _path(index, context, root, directory);
}

std::vector<std::filesystem::path> TagBase::_paths(std::size_t from, const ParameterContext &context,
                                                   const std::filesystem::path &root,
                                                   const std::filesystem::path &directory) const {
    std::vector<std::filesystem::path> ret;
    for (std::size_t i = from; i < _tag.values().size(); ++i) ret.push_back(_path(i, context, root, directory));
    return ret;
}

std::optional<std::filesystem::path> TagBase::_attribute_path(const std::string &name, const ParameterContext &context,
                                                              const std::filesystem::path &root,
                                                              const std::filesystem::path &directory) const {
    const SDLValue *value = _tag.find_attribute(name);
    if (!value) return std::nullopt;
    return apply_path(context, value->origin(), value->string_value(), root, directory);
}

SDLValue TagBase::_substituted_value(std::size_t index, const ParameterContext &context) const {
    return context.apply(_value(index));
}

std::vector<std::string> TagBase::_texts(std::size_t from) const {
    std::vector<std::string> ret;
    const std::vector<SDLValue> &values = _tag.values();
    for (std::size_t i = from; i < values.size(); ++i) ret.emplace_back(values[i].string_value());
    return ret;
}

std::vector<std::string> TagBase::_texts(std::size_t from, const ParameterContext &context) const {
    std::vector<std::string> ret;
    const std::vector<SDLValue> &values = _tag.values();
    for (std::size_t i = from; i < values.size(); ++i)
        ret.push_back(context.apply(values[i].origin(), values[i].string_value()));
    return ret;
}

std::vector<SDLValue> TagBase::_substituted_values(std::size_t from, const ParameterContext &context) const {
    std::vector<SDLValue> ret;
    const std::vector<SDLValue> &values = _tag.values();
    for (std::size_t i = from; i < values.size(); ++i) ret.push_back(context.apply(values[i]));
    return ret;
}

// ---- attributes

std::optional<std::string> TagBase::_text_attribute(const std::string &name) const {
    const SDLValue *value = _tag.find_attribute(name);
    if (!value) return std::nullopt;
    return std::string(value->string_value());
}

std::optional<std::string> TagBase::_text_attribute(const std::string &name, const ParameterContext &context) const {
    const SDLValue *value = _tag.find_attribute(name);
    if (!value) return std::nullopt;
    return context.apply(value->origin(), value->string_value());
}

std::optional<bool> TagBase::_boolean_attribute(const std::string &name) const {
    const SDLValue *value = _tag.find_attribute(name);
    if (!value) return std::nullopt;
    return value->boolean_value();
}

std::optional<std::int64_t> TagBase::_integer_attribute(const std::string &name) const {
    const SDLValue *value = _tag.find_attribute(name);
    if (!value) return std::nullopt;
    return value->integer_value();
}

std::optional<double> TagBase::_number_attribute(const std::string &name) const {
    const SDLValue *value = _tag.find_attribute(name);
    if (!value) return std::nullopt;
    return value->to_double();
}

std::optional<Expressions::Expression> TagBase::_expression_attribute(const std::string &name,
                                                                      const ParameterContext &context) const {
    const SDLValue *value = _tag.find_attribute(name);
    if (!value) return std::nullopt;
    return context.apply(value->expression_value());
}

std::string TagBase::_required_text_attribute(const std::string &name) const {
    const SDLValue *value = _tag.find_attribute(name);
    if (!value) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return value->string_value();
}

std::string TagBase::_required_text_attribute(const std::string &name, const ParameterContext &context) const {
    const SDLValue *value = _tag.find_attribute(name);
    if (!value) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return context.apply(value->origin(), value->string_value());
}

std::int64_t TagBase::_required_integer_attribute(const std::string &name) const {
    const SDLValue *value = _tag.find_attribute(name);
    if (!value) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return value->integer_value();
}

bool TagBase::_required_boolean_attribute(const std::string &name) const {
    const SDLValue *value = _tag.find_attribute(name);
    if (!value) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return value->boolean_value();
}

// ---- children that carry one value

const SDLTag *TagBase::_find_child(const std::string &keyword) const {
    for (const SDLTag &child : _tag.children())
        if (child.name() == keyword) return &child;
    return nullptr;
}

const SDLValue *TagBase::_optional_child_value(const std::string &keyword) const {
    const SDLTag *found = _find_child(keyword);
    if (!found) return nullptr;
    const SDLTag &child = *found;
    VANTREL_ASSERT(child.values().size() == 1);
    return &child.values()[0];
}

const SDLValue &TagBase::_child_value(const std::string &keyword) const {
    const SDLValue *value = _optional_child_value(keyword);
    if (!value) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return *value;
}

std::string TagBase::_child_text(const std::string &keyword) const { return _child_value(keyword).string_value(); }

std::string TagBase::_child_text(const std::string &keyword, const ParameterContext &context) const {
    const SDLValue &value = _child_value(keyword);
    return context.apply(value.origin(), value.string_value());
}

std::optional<std::string> TagBase::_optional_child_text(const std::string &keyword) const {
    const SDLValue *value = _optional_child_value(keyword);
    if (!value) return std::nullopt;
    return std::string(value->string_value());
}

std::optional<std::string> TagBase::_optional_child_text(const std::string &keyword,
                                                         const ParameterContext &context) const {
    const SDLValue *value = _optional_child_value(keyword);
    if (!value) return std::nullopt;
    return context.apply(value->origin(), value->string_value());
}

std::optional<bool> TagBase::_optional_child_boolean(const std::string &keyword) const {
    const SDLValue *value = _optional_child_value(keyword);
    if (!value) return std::nullopt;
    return value->boolean_value();
}

std::optional<std::int64_t> TagBase::_optional_child_integer(const std::string &keyword) const {
    const SDLValue *value = _optional_child_value(keyword);
    if (!value) return std::nullopt;
    const SDLTag &child = *_find_child(keyword);
    const std::size_t i = 0;
    VANTREL_ASSERT(child.values()[i].type() == SDL::SDLValueType::SDL_INTEGER);
    return value->integer_value();
}

// ---- editing

void TagBase::_set_values(std::vector<SDLValue> values) {
    // The tag handle offers no removal of values; the shared record is changed directly.
    _tag.data()->values = std::move(values);
}

void TagBase::_set_attribute(const std::string &name, std::optional<SDLValue> value) {
    if (value)
        _tag.set_attribute(SDL::SDLAttribute(name, std::move(*value)));
    else
        _tag.remove_attribute(name);
}

void TagBase::_set_value_child(const std::string &keyword, std::optional<SDLValue> value) {
    std::vector<SDLTag> &children = _tag.data()->children;
    std::size_t position = SIZE_MAX;
    for (std::size_t i = children.size(); i-- > 0;) {
        if (children[i].name() == keyword) {
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
            position = i;
        }
    }
    if (position == SIZE_MAX) position = children.size();
    if (!value) return;
    SDLTag child(_tag.origin(), keyword);
    child.add_value(std::move(*value));
    _tag.insert_child(position, std::move(child));
}

// ---- child tags

std::size_t TagBase::_remove_children(bool (*accepts)(const std::string &)) {
    // The tag handle offers no removal; the record behind it is ours to change (setters change
    // the shared record by design, so that every view sees the change).
    std::vector<SDLTag> &children = _tag.data()->children;
    std::size_t first = SIZE_MAX;
    for (std::size_t i = children.size(); i-- > 0;) {
        if (accepts(children[i].name())) {
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
            first = i;
        }
    }
    return first == SIZE_MAX ? children.size() : first;
}

} // namespace Vantrel::Grammars
