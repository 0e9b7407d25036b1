// Making the annotated node of one expression node, and the registry of the annotated call
// classes by built-in function number.
//
// The registry has one slot per built-in function number (0 "_bool" .. 281 "ytd"); a slot holds
// the factory of the function's call class, or nothing for the functions that are rewritten away
// before annotation. It is filled once, on first use, by the registration functions of the call
// classes (register_core_call_classes here; the other families add theirs to the list in
// node_making.cpp), and read without locks afterwards.
#pragma once

#include "expression_semantics/annotated/annotated_expression.hpp"
#include "expressions/builtin_functions.hpp"

#include <array>
#include <cstdint>
#include <memory>

namespace Vantrel::ExpressionSemantics::Evaluator {

// Allocates the node of a call: (graph, vertex, source expression, function number, catalogue
// entry, summary wrapper).
using AnnotatedCallFactory = std::unique_ptr<AnnotatedExpression> (*)(AnnotatedExpressionGraph &graph, Vertex vertex,
                                                                      const Expressions::Expression &expression,
                                                                      std::int32_t function_id,
                                                                      const BuiltinFunction *entry, int window_level);
using AnnotatedCallFactories = std::array<AnnotatedCallFactory, builtin_function_count>;

// The factory of a call class.
template <class Call>
std::unique_ptr<AnnotatedExpression> make_annotated_call(AnnotatedExpressionGraph &graph, Vertex vertex,
                                                         const Expressions::Expression &expression,
                                                         std::int32_t function_id, const BuiltinFunction *entry,
                                                         int window_level) {
    return std::make_unique<Call>(graph, vertex, expression, function_id, entry, window_level);
}

// Puts a factory in the slot of a function name (InternalError for a name that is not built in).
void register_call_class(AnnotatedCallFactories &factories, std::string_view name, AnnotatedCallFactory factory);

// The classes of this core: value, _namedfilter, _unfilter, _error_for, _null_for, _info_helper.
void register_core_call_classes(AnnotatedCallFactories &factories);
// The logical, conditional, membership, selection, mathematical and row-summary classes.
void register_logic_and_summary_call_classes(AnnotatedCallFactories &factories);

// The registry, filled on first use.
const AnnotatedCallFactories &annotated_call_factories();

// The node of an expression node: literals and operations by their kind; a call by the factory of
// its function's number ("ucount" by that of "dimcount", recording 74). "Unknown function "<name>""
// at the call for a name the catalogue lacks; InternalError "No wrapper for function <name>" for a
// function without a class. The node is untyped.
std::unique_ptr<AnnotatedExpression> make_annotated_node(AnnotationBaton &baton, Vertex vertex,
                                                         const Expressions::Expression &expression, int window_level);

namespace Testing {
// Replaces one slot of the registry for the life of the object (tests only: the registry is
// otherwise read-only; nothing may be annotating meanwhile).
class ScopedCallFactory {
public:
    ScopedCallFactory(std::int32_t function_id, AnnotatedCallFactory factory);
    ~ScopedCallFactory();
    ScopedCallFactory(const ScopedCallFactory &) = delete;
    ScopedCallFactory &operator=(const ScopedCallFactory &) = delete;

private:
    std::int32_t _function_id;
    AnnotatedCallFactory _saved;
};
} // namespace Testing

} // namespace Vantrel::ExpressionSemantics::Evaluator
