// Building a parameter context from a document's declarations and its caller's provisions, and
// turning a context back into provisions for a nested request.
#include "grammars/parameter_context.hpp"

#include "grammars/parameter_declaration.hpp"
#include "grammars/parameter_provision.hpp"

#include <algorithm>
#include <map>

namespace Vantrel::Grammars {

using SDL::SDLValue;
using SDL::SDLValueType;

namespace {

std::string quote(std::string_view text) {
    std::string out;
    out += '"';
    out += text;
    out += '"';
    return out;
}

// The binding of a "values-extended" provision.
ParameterBinding extended_binding(const ParameterValuesExtended &tag, const ParameterContext &passing) {
    const std::vector<SDLValue> values = tag.values(passing);
    const std::string type = tag.type();
    const Origin &origin = tag.sdl().origin();
    ParameterBinding binding;
    std::size_t width;
    if (type == "string") {
        binding.type = ParameterValueType::string;
        width = 1;
    } else if (type == "date") {
        binding.type = ParameterValueType::date;
        width = 2;
    } else if (type == "period") {
        binding.type = ParameterValueType::period;
        width = 3;
    } else if (type == "datetime") {
        binding.type = ParameterValueType::datetime;
        width = 2;
    } else {
        throw VantrelError(origin, "Invalid parameter values type " + quote(type));
    }
    if (width == 2 && values.size() % 2 != 0)
        throw VantrelError(origin,
                           "Invalid number of values for parameter type " + quote(type) + ": must be a multiple of two");
    if (width == 3 && values.size() % 3 != 0)
        throw VantrelError(origin, "Invalid number of values for parameter type " + quote(type) +
                                       ": must be a multiple of three");
    auto wrong_type = [](const SDLValue &value) {
        return VantrelError(value.origin(), "Invalid parameter value type " +
                                                SDL::sdl_value_type_to_string(value.type()) + ", expected string");
    };
    auto item = [&](const SDLValue &value) -> std::optional<std::string> {
        if (value.type() == SDLValueType::SDL_STRING) return std::string(value.string_value());
        if (value.type() == SDLValueType::SDL_NULL) return std::nullopt;
        throw wrong_type(value);
    };
    binding.values.emplace();
    if (width >= 2) binding.second_items.emplace();
    if (width == 3) binding.third_items.emplace();
    for (std::size_t i = 0; i < values.size(); i += width) {
        if (values[i].type() != SDLValueType::SDL_STRING) throw wrong_type(values[i]);
        binding.values->emplace_back(values[i].string_value());
        if (width >= 2) binding.second_items->push_back(item(values[i + 1]));
        if (width == 3) binding.third_items->push_back(item(values[i + 2]));
    }
    binding.null = tag.null().value_or(false);
    return binding;
}

// Why a binding does not fit a parameter that is not a selection, or nothing when it fits.
const char *not_single_value(const ParameterBinding &binding) {
    if (!binding.values) return "all values";
    if (binding.values->size() >= 2) return "multiple values";
    if (binding.values->empty()) return "zero values";
    if (binding.null) return "null";
    return nullptr;
}

} // namespace

ParameterContext::ParameterContext(const Origin *origin, const ParameterContext &parent,
                                   const ParameterContext &passing, const Declarations &declarations,
                                   const Provisions *provisions, const UserProperties &user_properties,
                                   Logger &logger)
    : _logger(logger) {
    _construct(origin, parent, passing, declarations, provisions, user_properties);
}

ParameterContext::ParameterContext(const Origin *origin, const ParameterContext &passing,
                                   const Declarations &declarations, const Provisions *provisions,
                                   const UserProperties &user_properties, Logger &logger)
    : _logger(logger) {
    _construct(origin, ParameterContext(), passing, declarations, provisions, user_properties);
}

ParameterContext::ParameterContext(const Origin *origin, const Declarations &declarations,
                                   const Provisions *provisions, const UserProperties &user_properties,
                                   Logger &logger)
    : _logger(logger) {
    _construct(origin, ParameterContext(), ParameterContext(), declarations, provisions, user_properties);
}

void ParameterContext::_construct(const Origin *origin, const ParameterContext &parent,
                                  const ParameterContext &passing, const Declarations &declarations,
                                  const Provisions *provisions, const UserProperties &user_properties) {
    std::unordered_map<Name, ParameterBinding> bindings;
    std::unordered_map<Name, Origin> provision_origins;

    // 1. What the caller provides.
    if (provisions) {
        for (const std::unique_ptr<ParameterProvision> &provision : *provisions) {
            const std::string name = provision->name();
            const Name key(name);
            const Origin &provision_origin = provision->sdl().origin();
            if (parent.find(key))
                throw VantrelError(provision_origin, "Cannot change value for parameter " + quote(name));
            ParameterBinding binding;
            std::optional<std::string> inline_value = provision->value_deprecated(passing);
            std::unique_ptr<ParameterValues> values = provision->values();
            if (inline_value) {
                if (values) throw VantrelError(provision_origin, "Value supplied in two different places");
                binding.values = std::vector<std::string>{std::move(*inline_value)};
            } else if (values) {
                if (const auto *simple = dynamic_cast<const ParameterValuesSimple *>(values.get())) {
                    binding.values = simple->values(passing);
                    binding.null = simple->null().value_or(false);
                } else if (dynamic_cast<const ParameterValuesAllValues *>(values.get())) {
                    binding.values.reset();
                } else if (const auto *extended = dynamic_cast<const ParameterValuesExtended *>(values.get())) {
                    binding = extended_binding(*extended, passing);
                } else {
                    throw VANTREL_INTERNAL_ERROR("unexpected parameter-values type");
                }
            } else {
                // No value: the caller passes its own binding through.
                const ParameterBinding *passed = passing.find(key);
                if (!passed) throw VantrelError(provision_origin, "Undeclared parameter " + quote(name));
                passing.ensure_declared(key, origin ? *origin : provision_origin);
                binding = *passed;
            }
            auto [found, inserted] = bindings.try_emplace(key, binding);
            if (!inserted) found->second = std::move(binding);
            provision_origins.insert_or_assign(key, provision_origin);
        }
    }

    // 2. What the document declares.
    for (const std::unique_ptr<ParameterDeclaration> &declaration : declarations) {
        const std::string name = declaration->name();
        const Name key(name);
        const Origin &declaration_origin = declaration->sdl().origin();
        // A second declaration of one name would otherwise silently take the first one's
        // binding as if it had been provided, and its own default would be lost.
        if (std::find(_declared.begin(), _declared.end(), key) != _declared.end())
            throw VantrelError(declaration_origin, "Parameter " + quote(name) + " is declared twice");
        _declared.push_back(key);
        if (parent.find(key)) throw VantrelError(declaration_origin, "Cannot redeclare parameter " + quote(name));
        const bool selection = declaration->selection().value_or(false);

        auto provided = bindings.find(key);
        if (provided != bindings.end()) {
            // Provided: the default is not used (nor checked).
            ParameterBinding &binding = provided->second;
            if (!selection) {
                const Origin &provision_origin = provision_origins.at(key);
                if (binding.selection)
                    throw VantrelError(provision_origin,
                                       "Parameter " + quote(name) +
                                           " is a selection at pass-parameter, but is not a selection at take-parameter");
                if (const char *what = not_single_value(binding))
                    throw VantrelError(provision_origin, "Parameter " + quote(name) +
                                                             " is not declared as a selection, so it cannot take " + what);
                binding.type = ParameterValueType::user;
                binding.second_items.reset();
                binding.third_items.reset();
            }
            binding.selection = selection;
            continue;
        }

        ParameterBinding binding;
        binding.selection = selection;
        if (std::optional<std::string> text = declaration->default_text()) {
            binding.values = std::vector<std::string>{std::move(*text)};
            bindings.emplace(key, std::move(binding));
            continue;
        }
        std::unique_ptr<ParameterDefault> default_values = declaration->default_values();
        if (!default_values)
            throw VantrelError(origin ? *origin : declaration_origin, "Required parameter " + quote(name) + " not provided");
        if (const auto *fixed = dynamic_cast<const ParameterDefaultValues *>(default_values.get())) {
            binding.values = fixed->values();
            binding.null = fixed->null().value_or(false);
            if (!selection) {
                const char *what = nullptr;
                if (binding.values->size() >= 2)
                    what = "multiple values";
                else if (!binding.null && binding.values->empty())
                    what = "zero values";
                if (what)
                    throw VantrelError(declaration_origin,
                                       "Parameter " + quote(name) + " must be declared as a selection to take " + what);
            }
        } else if (dynamic_cast<const ParameterDefaultAllValues *>(default_values.get())) {
            if (!selection)
                throw VantrelError(declaration_origin,
                                   "Parameter " + quote(name) + " must be declared as a selection to take all values");
            binding.values.reset();
        } else if (const auto *from_property = dynamic_cast<const ParameterDefaultUserProperty *>(default_values.get())) {
            const std::string property = from_property->name();
            const Name property_key(property);
            if (!user_properties.contains(property_key))
                throw VantrelError(declaration_origin, "Undeclared user property " + quote(property));
            const UserPropertyValues &values = user_properties.get(property_key);
            values.check_error();
            if (!selection) {
                const char *what = nullptr;
                if (values.all_values())
                    what = "all values";
                else if (values.values().size() >= 2)
                    what = "multiple values";
                else if (values.values().empty())
                    what = "zero values";
                if (what)
                    throw VantrelError(declaration_origin, "Parameter " + quote(name) +
                                                               " must be declared as a selection to take " + what +
                                                               " from user property " + quote(property));
            }
            _referenced_properties.set(property_key, values);
            _referenced_names.insert(property_key);
            if (values.all_values())
                binding.values.reset();
            else
                binding.values = std::vector<std::string>(values.values().begin(), values.values().end());
        } else {
            throw VANTREL_INTERNAL_ERROR("unexpected default-values type");
        }
        bindings.emplace(key, std::move(binding));
    }

    // 3. What the parent binds and the document did not.
    for (const auto &[name, binding] : parent._parameters) bindings.try_emplace(name, binding);
    _parameters = std::move(bindings);
}

ParameterContext::Provisions ParameterContext::to_provisions() const {
    // In name order, so that the same bindings always give the same request text (and so the
    // same cache key). Every binding is carried whole: its null flag, and the typed values of
    // the date, period, datetime and string types, which a nested request would otherwise lose
    // (and silently fall back to its own defaults).
    std::map<Name, const ParameterBinding *> ordered;
    for (const auto &[name, binding] : _parameters) ordered.emplace(name, &binding);
    Provisions ret;
    for (const auto &[name, binding] : ordered) {
        std::unique_ptr<ParameterProvision> provision = ParameterProvision::create(name.text());
        std::unique_ptr<ParameterValues> values;
        if (!binding->values) {
            values = ParameterValuesAllValues::create();
        } else if (binding->type == ParameterValueType::user) {
            std::unique_ptr<ParameterValuesSimple> simple = ParameterValuesSimple::create();
            simple->set_values(*binding->values);
            if (binding->null) simple->set_null(true);
            values = std::move(simple);
        } else {
            std::unique_ptr<ParameterValuesExtended> extended =
                ParameterValuesExtended::create(Origin(), parameter_type_word(binding->type));
            auto item = [](const std::optional<std::string> &text) {
                return text ? SDLValue(Origin(), *text) : SDLValue(Origin());
            };
            for (std::size_t i = 0; i < binding->values->size(); ++i) {
                extended->add_value(SDLValue(Origin(), (*binding->values)[i]));
                if (binding->second_items) extended->add_value(item(binding->second_items->at(i)));
                if (binding->third_items) extended->add_value(item(binding->third_items->at(i)));
            }
            if (binding->null) extended->set_null(true);
            values = std::move(extended);
        }
        provision->set_values(values);
        ret.push_back(std::move(provision));
    }
    return ret;
}

} // namespace Vantrel::Grammars
