#include "grammars/tag_grammar.hpp"

#include "grammars/grammar_messages.hpp"

#include <algorithm>

namespace Vantrel::Grammars {

using SDL::SDLAttribute;
using SDL::SDLTag;
using SDL::SDLValue;
using SDL::SDLValueType;

bool value_has_type(const SDLValue &value, ValueType type) {
    switch (type) {
    case ValueType::any: return true;
    case ValueType::string: return value.type() == SDLValueType::SDL_STRING;
    case ValueType::boolean: return value.type() == SDLValueType::SDL_BOOLEAN;
    case ValueType::integer: return value.type() == SDLValueType::SDL_INTEGER;
    case ValueType::expression: return value.type() == SDLValueType::SDL_EXPRESSION;
    case ValueType::number:
        return value.type() == SDLValueType::SDL_INTEGER || value.type() == SDLValueType::SDL_FIXED100 ||
               value.type() == SDLValueType::SDL_DOUBLE;
    }
    unreachable();
}

namespace {

std::string_view type_pattern(ValueType type) {
    switch (type) {
    case ValueType::string: return Messages::expected_string;
    case ValueType::boolean: return Messages::expected_boolean;
    case ValueType::integer: return Messages::expected_integer;
    case ValueType::expression: return Messages::expected_expression;
    case ValueType::number: return Messages::expected_number;
    case ValueType::any: break;
    }
    unreachable();
}

std::string quoted_item(std::string_view name, std::string_view kind) {
    std::string item;
    item.reserve(name.size() + kind.size() + 3);
    item += '\'';
    item += name;
    item += "' ";
    item += kind;
    return item;
}

} // namespace

bool check_value_type(const SDLValue &value, ValueType type, std::string_view name, std::string_view kind,
                      const Origin &origin, const TagLogger &logger) {
    if (value_has_type(value, type)) return true;
    logger.error(origin, Messages::fill(type_pattern(type),
                                        {quoted_item(name, kind), SDL::sdl_value_type_to_string(value.type())}));
    return false;
}

TagGrammar &TagGrammar::deprecated() {
    _deprecated = true;
    return *this;
}

TagGrammar &TagGrammar::value(std::string name, ValueType type) {
    VANTREL_ASSERT(!_open_values);
    _values.push_back(ValueRule{std::move(name), type, ValueArity::required});
    return *this;
}

TagGrammar &TagGrammar::optional_value(std::string name, ValueType type) {
    VANTREL_ASSERT(!_open_values);
    _values.push_back(ValueRule{std::move(name), type, ValueArity::optional});
    return *this;
}

TagGrammar &TagGrammar::value_list(std::string name, ValueType type) {
    VANTREL_ASSERT(!_open_values);
    _values.push_back(ValueRule{std::move(name), type, ValueArity::list});
    _open_values = true;
    return *this;
}

TagGrammar &TagGrammar::any_further_values() {
    _open_values = true;
    return *this;
}

TagGrammar &TagGrammar::attribute(std::string name, ValueType type) {
    _attributes.push_back(AttributeRule{std::move(name), type, false});
    return *this;
}

TagGrammar &TagGrammar::required_attribute(std::string name, ValueType type) {
    _attributes.push_back(AttributeRule{std::move(name), type, true});
    return *this;
}

TagGrammar &TagGrammar::child(ChildRule rule) {
    VANTREL_ASSERT(rule.shape != ChildShape::tag || ((rule.matches || !rule.keyword.empty()) && rule.validate));
    _children.push_back(std::move(rule));
    return *this;
}

TagGrammar &TagGrammar::value_child(std::string keyword, ValueType type, Occurs occurs) {
    std::string name = keyword;
    _children.push_back(ChildRule{std::move(name), std::move(keyword), nullptr, nullptr, ChildShape::value, type, occurs});
    return *this;
}

TagGrammar &TagGrammar::leading_value_child(std::string keyword, ValueType type, Occurs occurs) {
    std::string name = keyword;
    _children.push_back(
        ChildRule{std::move(name), std::move(keyword), nullptr, nullptr, ChildShape::leading_value, type, occurs});
    return *this;
}

TagGrammar &TagGrammar::flag_child(std::string keyword, Occurs occurs) {
    std::string name = keyword;
    _children.push_back(
        ChildRule{std::move(name), std::move(keyword), nullptr, nullptr, ChildShape::flag, ValueType::any, occurs});
    return *this;
}

namespace {

bool report_unbuilt(const SDLTag &tag, const TagLogger &logger) {
    logger.error(tag.origin(), Messages::fill(Messages::unbuilt_tag, {tag.name()}));
    return false;
}

} // namespace

TagGrammar &TagGrammar::unbuilt_child(std::string keyword, Occurs occurs) {
    std::string name = keyword;
    return child(ChildRule{std::move(name), std::move(keyword), nullptr, &report_unbuilt, ChildShape::tag,
                           ValueType::any, occurs});
}

TagGrammar &TagGrammar::check(Step step, Check check) {
    _checks.push_back(ParticularCheck{step, std::move(check)});
    return *this;
}

bool TagGrammar::_run_particular(Step step, const SDLTag &tag, const TagLogger &logger) const {
    bool valid = true;
    for (const ParticularCheck &particular : _checks) {
        if (particular.step == step && !particular.check(tag, logger)) valid = false;
    }
    return valid;
}

bool TagGrammar::_check_values(const SDLTag &tag, const TagLogger &logger) const {
    bool valid = true;
    const std::vector<SDLValue> &values = tag.values();
    for (std::size_t i = 0; i < _values.size(); ++i) {
        const ValueRule &rule = _values[i];
        switch (rule.arity) {
        case ValueArity::required:
            if (values.size() <= i) {
                logger.error(tag.origin(), Messages::fill(Messages::not_enough_values, {tag.name()}));
                valid = false;
            } else if (rule.type != ValueType::any &&
                       !check_value_type(values[i], rule.type, rule.name, "value", tag.origin(), logger)) {
                valid = false;
            }
            break;
        case ValueArity::optional:
            if (values.size() > i && rule.type != ValueType::any &&
                !check_value_type(values[i], rule.type, rule.name, "value", tag.origin(), logger))
                valid = false;
            break;
        case ValueArity::list:
            if (rule.type == ValueType::any) break;
            for (std::size_t j = i; j < values.size(); ++j) {
                if (!check_value_type(values[j], rule.type, rule.name, "value", tag.origin(), logger))
                    valid = false;
            }
            break;
        }
    }
    return valid;
}

bool TagGrammar::_check_attributes(const SDLTag &tag, const TagLogger &logger) const {
    bool valid = true;
    for (const AttributeRule &rule : _attributes) {
        const SDLValue *value = tag.find_attribute(rule.name);
        if (!value) {
            if (rule.required) {
                logger.error(tag.origin(), Messages::fill(Messages::missing_attribute, {rule.name, tag.name()}));
                valid = false;
            }
        } else if (rule.type != ValueType::any &&
                   !check_value_type(*value, rule.type, rule.name, "attribute", tag.origin(), logger)) {
            valid = false;
        }
    }
    return valid;
}

bool TagGrammar::_check_children(const SDLTag &tag, const TagLogger &logger) const {
    bool valid = true;
    for (const ChildRule &rule : _children) {
        std::size_t count = 0;
        for (const SDLTag &child : tag.children()) {
            if (!rule.accepts(child.name())) continue;
            ++count;
            switch (rule.shape) {
            case ChildShape::tag:
                if (!rule.validate(child, logger)) valid = false;
                break;
            case ChildShape::value:
                if (child.values().empty()) {
                    logger.error(child.origin(), Messages::fill(Messages::child_not_enough_values, {child.name()}));
                    valid = false;
                } else {
                    if (child.values().size() > 1) {
                        logger.error(child.origin(), Messages::fill(Messages::child_too_many_values, {child.name()}));
                        valid = false;
                    }
                    if (rule.value_type != ValueType::any &&
                        !check_value_type(child.values()[0], rule.value_type, child.name(), "tag",
                                          tag.origin(), logger))
                        valid = false;
                }
                break;
            case ChildShape::leading_value:
                if (child.values().empty()) {
                    logger.error(child.origin(), Messages::fill(Messages::child_not_enough_values, {child.name()}));
                    valid = false;
                } else if (rule.value_type != ValueType::any &&
                           !check_value_type(child.values()[0], rule.value_type, child.name(), "tag", tag.origin(),
                                             logger)) {
                    valid = false;
                }
                break;
            case ChildShape::flag:
                if (!child.values().empty()) {
                    logger.error(child.origin(), Messages::fill(Messages::child_too_many_values, {child.name()}));
                    valid = false;
                }
                if (!child.children().empty()) {
                    logger.error(child.origin(), Messages::fill(Messages::child_too_many_children, {child.name()}));
                    valid = false;
                }
                break;
            }
            if (count > 1 && (rule.occurs == Occurs::at_most_once || rule.occurs == Occurs::exactly_once))
                logger.warning(child.origin(), Messages::fill(Messages::duplicate_tag, {rule.name}));
        }
        if (count == 0 && (rule.occurs == Occurs::exactly_once || rule.occurs == Occurs::at_least_once)) {
            logger.error(tag.origin(), Messages::fill(Messages::missing_tag, {rule.name, tag.name()}));
            valid = false;
        }
    }
    return valid;
}

bool TagGrammar::check(const SDLTag &tag, const TagLogger &logger, bool generic,
                       const std::vector<const TagGrammar *> &chain, bool valid) const {
    // 2. Deprecation.
    if (_deprecated) logger.warning(tag.origin(), Messages::fill(Messages::deprecated_tag, {tag.name()}));

    // 3. Values.
    if (!_check_values(tag, logger)) valid = false;
    if (!_run_particular(Step::values, tag, logger)) valid = false;

    // 4. Too many values, against the values the class and its bases declare.
    if (generic) {
        bool open = false;
        std::size_t declared = 0;
        for (const TagGrammar *grammar : chain) {
            open = open || grammar->_open_values;
            declared = std::max(declared, grammar->_values.size());
        }
        if (!open && tag.values().size() > declared) {
            logger.error(tag.origin(), Messages::fill(Messages::too_many_values, {tag.name()}));
            valid = false;
        }
    }

    // 5. Attributes.
    if (!_check_attributes(tag, logger)) valid = false;
    if (!_run_particular(Step::attributes, tag, logger)) valid = false;

    // 6. Unexpected attributes.
    if (generic) {
        for (const SDLAttribute &attribute : tag.attributes()) {
            const bool declared = std::any_of(chain.begin(), chain.end(), [&](const TagGrammar *grammar) {
                return std::any_of(grammar->_attributes.begin(), grammar->_attributes.end(),
                                   [&](const AttributeRule &rule) { return rule.name == attribute.name(); });
            });
            if (!declared)
                logger.warning(attribute.origin(),
                               Messages::fill(Messages::unexpected_attribute, {attribute.name(), tag.name()}));
        }
    }

    // 7. Children.
    if (!_check_children(tag, logger)) valid = false;
    if (!_run_particular(Step::children, tag, logger)) valid = false;

    // 8. Unexpected children.
    if (generic) {
        for (const SDLTag &child : tag.children()) {
            const bool declared = std::any_of(chain.begin(), chain.end(), [&](const TagGrammar *grammar) {
                return std::any_of(grammar->_children.begin(), grammar->_children.end(),
                                   [&](const ChildRule &rule) { return rule.accepts(child.name()); });
            });
            if (!declared)
                logger.warning(child.origin(), Messages::fill(Messages::unexpected_tag, {child.name(), tag.name()}));
        }
    }
    if (!_run_particular(Step::end, tag, logger)) valid = false;
    return valid;
}

} // namespace Vantrel::Grammars
