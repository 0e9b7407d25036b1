#include "grammars/plov/calc_loop_expansion.hpp"

#include "common/simple_table.hpp"
#include "grammars/plov/calc_loop.hpp"
#include "grammars/plov/plov_grammar.hpp"

#include <algorithm>
#include <optional>

namespace Vantrel::Grammars::Plov {

using SDL::SDLValue;
using SDL::SDLValueType;

namespace {

std::string quote(const std::string &text) { return "\"" + text + "\""; }

class Expansion {
public:
    explicit Expansion(const CalcExpansionServices &services) : _services(services) {}

    void expand(const CalcSource &source, const ParameterContext &context, const std::vector<Name> &calc_sets) const {
        if (!ForLoop::kinds.contains(source.kind())) {
            _services.define(source, context, calc_sets);
            return;
        }
        const auto &loop = static_cast<const ForLoop &>(source);
        loop.visit(Generic::overload{
            [&](const ForCalcs &l) { _for_calcs(l, context, calc_sets); },
            [&](const ForFile &l) { _for_file(l, context, calc_sets); },
            [&](const ForPair &l) { _for_pair(l, context, calc_sets); },
            [&](const ForValues &l) { _for_values(l, context, calc_sets); },
        });
    }

private:
    // The body of the loop once, with the iteration's bindings.
    void _iteration(const ForLoop &loop, const ParameterContext &iteration, const std::vector<Name> &outer) const {
        std::vector<Name> calc_sets = outer;
        for (const std::unique_ptr<AutoCalcSet> &calc_set : loop.calc_sets()) {
            Name name(calc_set->name(iteration));
            if (std::find(calc_sets.begin(), calc_sets.end(), name) == calc_sets.end())
                calc_sets.push_back(std::move(name));
        }
        for (const std::unique_ptr<CalcSource> &source : loop.calc_sources()) expand(*source, iteration, calc_sets);
    }

    static void _check_unset(const ForLoop &loop, const ParameterContext &context, const Name &name) {
        if (context.find(name)) throw VantrelError(loop.sdl().origin(), "Parameter " + quoted(name) + " was already set");
    }

    // A loop value as text: a string as it is, an expression evaluated as a constant string.
    std::string _text_of(const SDLValue &value) const {
        switch (value.type()) {
        case SDLValueType::SDL_STRING: return value.string_value();
        case SDLValueType::SDL_EXPRESSION: {
            const ConstantValue result = _services.evaluate(value.expression_value());
            if (!result.is_string)
                throw VantrelError(value.origin(),
                                   "Expression evaluates to a " + result.type_name + ", expected a string");
            return result.null ? std::string() : result.text;
        }
        default:
            throw VantrelError(value.origin(),
                               "Invalid property value type: expecting a string or an expression that evaluates to "
                               "a string");
        }
    }

    void _for_calcs(const ForCalcs &loop, const ParameterContext &context, const std::vector<Name> &calc_sets) const {
        const Name param(loop.raw_param());
        _check_unset(loop, context, param);
        const std::string calc_set = loop.calc_set(context);
        const std::vector<std::string> *members = _services.calc_set_members(Name(calc_set));
        if (!members) throw VantrelError(loop.sdl().origin(), "Calc set " + quote(calc_set) + " not found");
        // The set may grow while the body is expanded: the loop runs over the calcs it held.
        const std::vector<std::string> names = *members;
        ParameterContext iteration = context;
        for (const std::string &name : names) {
            iteration.set_value(param, name);
            _iteration(loop, iteration, calc_sets);
        }
    }

    void _for_file(const ForFile &loop, const ParameterContext &context, const std::vector<Name> &calc_sets) const {
        const std::string path_text = loop.path(context);
        const std::filesystem::path path = loop.resolved_path(context, _services.project_root, _services.directory);
        // The columns with the origins of their values, for the missing-column error.
        struct ColumnParameter {
            Name name;
            Origin origin;
            std::size_t field = 0;
        };
        std::vector<ColumnParameter> columns;
        const std::vector<std::string> names = loop.columns(context);
        for (std::size_t i = 0; i < names.size(); ++i)
            columns.push_back(ColumnParameter{Name(names[i]), loop.sdl().values()[i + 1].origin()});

        _services.record_file(path);
        std::unique_ptr<std::istream> stream = _services.open_table(path);
        ParameterContext iteration = context;
        read_simple_table(
            *stream, path_text,
            [&](const std::vector<Name> &header) {
                for (ColumnParameter &column : columns) {
                    std::optional<std::size_t> field = find_column(header, column.name);
                    if (!field)
                        throw VantrelError(column.origin, "Cannot find column " + quoted(column.name) +
                                                              " in for-parameters-from-file table");
                    column.field = *field;
                }
            },
            [&](std::uint32_t line, const std::vector<Name> &, std::vector<std::string> &fields) {
                const Origin origin(path_text, line, 0);
                for (const ColumnParameter &column : columns)
                    iteration.set_value(column.name, context.apply(origin, fields[column.field]));
                _iteration(loop, iteration, calc_sets);
            });
    }

    void _for_pair(const ForPair &loop, const ParameterContext &context, const std::vector<Name> &calc_sets) const {
        const Name name(loop.raw_name());
        const Name macro(loop.raw_macro());
        _check_unset(loop, context, name);
        _check_unset(loop, context, macro);
        ParameterContext iteration = context;
        for (const std::unique_ptr<NameMacroEnumerationValue> &entry : loop.enumeration()->enumeration_values()) {
            const std::string name_text = _text_of(entry->name(context));
            const std::string macro_text = _text_of(entry->macro(context));
            iteration.set_value(name, name_text);
            iteration.set_value(macro, macro_text);
            _iteration(loop, iteration, calc_sets);
        }
    }

    void _for_values(const ForValues &loop, const ParameterContext &context,
                     const std::vector<Name> &calc_sets) const {
        const Name param(loop.raw_param());
        _check_unset(loop, context, param);
        // Every value is substituted before the first iteration; each is turned into text when
        // its iteration begins.
        std::vector<SDLValue> values;
        const std::vector<SDLValue> &written = loop.sdl().values();
        for (std::size_t i = 1; i < written.size(); ++i) values.push_back(context.apply(written[i]));
        ParameterContext iteration = context;
        for (const SDLValue &value : values) {
            iteration.set_value(param, _text_of(value));
            _iteration(loop, iteration, calc_sets);
        }
    }

    const CalcExpansionServices &_services;
};

} // namespace

void expand_calc_source(const CalcSource &source, const ParameterContext &context, const std::vector<Name> &calc_sets,
                        const CalcExpansionServices &services) {
    Expansion(services).expand(source, context, calc_sets);
}

} // namespace Vantrel::Grammars::Plov
