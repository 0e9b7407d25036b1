// The expansion of calc loops, run by the Osprel loader while it walks an Osprel's calc sources
// in document order. A loop's body is expanded once per loop value, each iteration binding the
// loop's parameters in a copy of the context (so bindings never leak out of the loop), with the
// calc sets that receive the calcs defined at that point. What the expansion needs of the loader
// comes in as services: the calc sets defined so far, the constant evaluator, opening a table
// file, the freshness record, and the receiver of the calc sources that are not loops.
//
// Errors are VantrelErrors that end the loading: "Parameter "p" was already set" (a loop binds a
// parameter the context already holds; a "for-file" loop instead overrides it), "Calc set "s" not
// found", "Cannot find column "c" in for-parameters-from-file table", the table reader's own
// messages, "Expression evaluates to a <type>, expected a string" and "Invalid property value
// type: expecting a string or an expression that evaluates to a string". A "for-file" path is
// resolved inside the project (relative paths from the loader's directory); a path that leaves
// the project is refused before anything is read.
#pragma once

#include "common/name.hpp"
#include "grammars/parameter_context.hpp"
#include "grammars/plov/column_operation.hpp"

#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// The value of a constant expression, as far as the expansion needs it.
struct ConstantValue {
    bool is_string = false;
    bool null = false;
    std::string text;      // the string, when it is one and not null
    std::string type_name; // the type's name, for the message when it is not a string
};

struct CalcExpansionServices {
    // The member calcs of the calc set at this point of loading, in the order they were added;
    // null when there is no such set (names compare ignoring case).
    std::function<const std::vector<std::string> *(const Name &)> calc_set_members;
    // Evaluates a constant expression of the Osprel.
    std::function<ConstantValue(const Expressions::Expression &)> evaluate;
    // Opens a table file (resolved inside the project) for reading.
    std::function<std::unique_ptr<std::istream>(const std::filesystem::path &)> open_table;
    // Records a file that the Osprel's results depend on, so that its change makes them stale.
    std::function<void(const std::filesystem::path &)> record_file;
    // Receives every calc source that is not a loop (a calc, imported calcs, a time series), in
    // expansion order, with its iteration's context and the calc sets that receive its calcs.
    std::function<void(const CalcSource &, const ParameterContext &, const std::vector<Name> &)> define;
    // The project root, and the directory (inside it) relative table paths are taken from.
    std::filesystem::path project_root;
    std::filesystem::path directory;
};

// Expands one calc source: a loop is expanded as described above, any other calc source goes to
// `services.define` with the given context and calc sets (empty at an Osprel's top level).
void expand_calc_source(const CalcSource &source, const ParameterContext &context, const std::vector<Name> &calc_sets,
                        const CalcExpansionServices &services);

} // namespace Vantrel::Grammars::Plov
