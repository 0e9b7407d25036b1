#include "expression_semantics/catalogue/builtin_catalogue.hpp"

#include "common/vantrel_error.hpp"
#include "expression_semantics/catalogue/entries/catalogue_tables.hpp"
#include "expressions/builtin_functions.hpp"

#include <string_view>

namespace Vantrel::ExpressionSemantics {

namespace {

using CatalogueTables::EntryDefinition;

// The entries in identifier order; built once, never changed.
const std::vector<BuiltinFunction> &_entries() {
    static const std::vector<BuiltinFunction> entries = [] {
        using namespace CatalogueTables;
        std::vector<EntryDefinition> definitions;
        for (std::vector<EntryDefinition> (*table)() :
             {internal_functions_and_abs_to_build_timestamp, reference_conditional_date_and_text_functions,
              dimension_and_other_summaries, elapsed_time_to_format_timevalue, geomean_to_length,
              levenshtein_to_percentile, date_time_and_period_functions, numeric_summary_and_window_functions,
              string_and_pattern_functions, date_time_property_and_control_functions, time_series_functions,
              ucount_to_ytd}) {
            std::vector<EntryDefinition> part = table();
            for (EntryDefinition &definition : part) definitions.push_back(std::move(definition));
        }

        std::unordered_map<std::string_view, EntryDefinition *> by_name;
        for (EntryDefinition &definition : definitions) {
            if (definition.signatures.empty()) throw VANTREL_INTERNAL_ERROR("Catalogue entry without overloads");
            if (!by_name.emplace(definition.signatures.front().name, &definition).second)
                throw VANTREL_INTERNAL_ERROR(std::string("Two catalogue entries for ") + definition.signatures.front().name);
        }
        const auto &names = Evaluator::builtin_function_names();
        if (by_name.size() != names.size())
            throw VANTREL_INTERNAL_ERROR("The catalogue holds " + std::to_string(by_name.size()) + " entries for " +
                                         std::to_string(names.size()) + " built-in functions");

        std::vector<BuiltinFunction> result;
        result.reserve(names.size());
        for (std::string_view name : names) {
            auto found = by_name.find(name);
            if (found == by_name.end())
                throw VANTREL_INTERNAL_ERROR("No catalogue entry for the built-in function " + std::string(name));
            // The automaton, the result token and the deprecations by state are derived here.
            result.emplace_back(std::move(found->second->signatures), found->second->deprecations);
        }
        return result;
    }();
    return entries;
}

} // namespace

std::vector<FunctionSpecIndex::Entry> builtin_catalogue_entries() {
    const std::vector<BuiltinFunction> &entries = _entries();
    std::vector<FunctionSpecIndex::Entry> list;
    list.reserve(entries.size());
    for (const BuiltinFunction &entry : entries) list.emplace_back(entry.name(), &entry);
    return list;
}

const std::unordered_map<std::string, std::vector<std::int32_t>> &column_name_argument_positions() {
    static const std::unordered_map<std::string, std::vector<std::int32_t>> positions = {
        {"_output_value", {0}},
        {"_parse_as", {1}},
        {"argmax", {1}},
        {"argmin", {1}},
        {"column_custom_property", {0}},
        {"column_system_property", {0}},
        {"dimaverage", {1}},
        {"dimcount", {0}},
        {"dimfirst", {1}},
        {"dimgeomean", {1}},
        {"dimintercept", {2}},
        {"dimlast", {1}},
        {"dimmax", {1}},
        {"dimmedian", {1}},
        {"dimmin", {1}},
        {"dimmode", {1}},
        {"dimpercentile", {2}},
        {"dimslope", {2}},
        {"dimstddev", {1}},
        {"dimstddevp", {1}},
        {"dimsum", {1}},
        {"param_match", {1}},
        {"percentile", {0}},
        {"rank", {1}},
        {"rank_in", {0, 1}},
        {"squash", {1}},
        {"value", {0}},
        {"value_or", {0}},
    };
    return positions;
}

} // namespace Vantrel::ExpressionSemantics
