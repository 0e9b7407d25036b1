#include "expression_semantics/annotated/node_making.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/annotated_literal.hpp"
#include "expression_semantics/annotated/annotated_operations.hpp"
#include "expression_semantics/catalogue/function_call_validator.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;

namespace {

constexpr std::int32_t FILTER_FUNCTION = 99;
constexpr std::int32_t UCOUNT_FUNCTION = 270;
constexpr std::int32_t DIMCOUNT_FUNCTION = 74;

AnnotatedCallFactories &_registry() {
    static AnnotatedCallFactories factories = [] {
        AnnotatedCallFactories table{};
        // Each family of call classes registers its classes here.
        register_core_call_classes(table);
        register_logic_and_summary_call_classes(table);
        return table;
    }();
    return factories;
}

} // namespace

void register_call_class(AnnotatedCallFactories &factories, std::string_view name, AnnotatedCallFactory factory) {
    const std::optional<std::int32_t> id = builtin_function_id(name);
    if (!id) throw VANTREL_INTERNAL_ERROR("no built-in function " + std::string(name));
    factories[static_cast<std::size_t>(*id)] = factory;
}

const AnnotatedCallFactories &annotated_call_factories() { return _registry(); }

std::unique_ptr<AnnotatedExpression> make_annotated_node(AnnotationBaton &baton, Vertex vertex,
                                                         const Expression &expression, int window_level) {
    AnnotatedExpressionGraph &graph = baton.g;
    switch (expression.kind()) {
    case Expressions::ExpressionKind::KIND_LITERAL:
        return std::make_unique<AnnotatedLiteral>(graph, vertex, expression, window_level);
    case Expressions::ExpressionKind::KIND_UNARY:
        return std::make_unique<AnnotatedUnaryOperation>(graph, vertex, expression, window_level);
    case Expressions::ExpressionKind::KIND_BINARY:
        return std::make_unique<AnnotatedBinaryOperation>(graph, vertex, expression, window_level);
    case Expressions::ExpressionKind::KIND_FUNCTION_CALL: break;
    default: unreachable();
    }
    const std::string &name = expression.as_function_call()->name();
    const BuiltinFunction *entry = FunctionCallValidator::function_spec_index().find(name);
    if (!entry) throw VantrelError(expression.origin(), "Unknown function \"" + name + "\"");
    std::int32_t id = *builtin_function_id(name);
    if (id == FILTER_FUNCTION) unreachable(); // add_expression turns filter calls into filter state
    if (id == UCOUNT_FUNCTION) id = DIMCOUNT_FUNCTION;
    const AnnotatedCallFactory factory = _registry()[static_cast<std::size_t>(id)];
    if (!factory) throw VANTREL_INTERNAL_ERROR("No wrapper for function " + name);
    return factory(graph, vertex, expression, id, entry, window_level);
}

namespace Testing {

ScopedCallFactory::ScopedCallFactory(std::int32_t function_id, AnnotatedCallFactory factory)
    : _function_id(function_id), _saved(_registry()[static_cast<std::size_t>(function_id)]) {
    _registry()[static_cast<std::size_t>(function_id)] = factory;
}

ScopedCallFactory::~ScopedCallFactory() { _registry()[static_cast<std::size_t>(_function_id)] = _saved; }

} // namespace Testing

} // namespace Vantrel::ExpressionSemantics::Evaluator
