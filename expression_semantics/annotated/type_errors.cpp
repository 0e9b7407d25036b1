#include "expression_semantics/annotated/type_errors.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::Expression;
using Table::ColumnType;
using Table::TypeInterpretation;

namespace {

// The first caller of a vertex, or nothing.
std::optional<Vertex> _first_caller(const AnnotatedExpressionGraph &graph, Vertex vertex) {
    const auto &in = graph.in_edges(vertex);
    if (in.empty()) return std::nullopt;
    const Vertex source = graph.edge(in.front()).source;
    if (!graph.node(source)) return std::nullopt;
    return source;
}

bool _is_numeric(const ColumnType &type) { return type.is_integer() || type.is_fixed100() || type.is_double(); }

// The fixed100 type of an integer's width and sign, one size wider below 8 bytes.
ColumnType _as_fixed100(const ColumnType &integer) {
    ColumnType fixed(static_cast<std::uint16_t>((integer.code() & ~ColumnType::INTERPRETATION_MASK) |
                                                static_cast<std::uint16_t>(TypeInterpretation::FIXED100)));
    if (fixed.width() < 8) fixed = fixed.as_wider_type();
    return fixed;
}

} // namespace

TypeError make_type_error(const AnnotationBaton &baton, const AnnotatedExpression &node, const std::string &message) {
    if (baton.report_at_node) return TypeError(node.expression(), node.expression(), std::nullopt, std::nullopt, message);
    const AnnotatedExpressionGraph &graph = node.graph();
    Vertex root = node.vertex();
    for (std::optional<Vertex> up = _first_caller(graph, root); up; up = _first_caller(graph, *up)) root = *up;
    Expression root_expression = root == node.vertex() ? node.expression() : graph.node(root)->expression();
    std::optional<Expression> before, after;
    if (baton.rewrite_history) {
        root_expression = baton.rewrite_history(root_expression);
        if (std::optional<Vertex> parent = _first_caller(graph, node.vertex())) {
            after = graph.node(*parent)->expression();
            before = baton.rewrite_history(*after);
            // A parent that no rewrite made names no rewrite.
            if (*before == *after) before.reset(), after.reset();
        }
    }
    return TypeError(std::move(root_expression), node.expression(), std::move(before), std::move(after), message);
}

void raise_type_error(const AnnotationBaton &baton, const AnnotatedExpression &node, const std::string &message) {
    throw make_type_error(baton, node, message);
}

ColumnType derive_common_type(const AnnotationBaton &baton, const AnnotatedExpression &node,
                              const TypedExpressions &arguments) {
    VANTREL_ASSERT(!arguments.empty());
    const auto &[first_expression, first_type] = arguments.front();
    ColumnType result = first_type;
    auto not_convertible = [&]() { raise_type_error(baton, node, "Arguments are not convertible to a common type"); };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const auto &[expression, type] = arguments[i];
        ColumnType other = type;
        if (_is_numeric(result)) {
            if (!_is_numeric(type))
                raise_type_error(baton, node,
                                 "Arguments are not convertible to a common type: `" + first_expression.to_string() +
                                     "` is " + ColumnType::interpretation_name(first_type.interpretation()) + " but `" +
                                     expression.to_string() + "` is " +
                                     ColumnType::interpretation_name(type.interpretation()) + ".");
            if (result.is_double()) continue;
            if (type.is_double()) {
                result = type;
                continue;
            }
            if (result.is_fixed100() && type.is_integer()) other = _as_fixed100(type);
            else if (result.is_integer() && type.is_fixed100()) result = _as_fixed100(result);
        }
        std::optional<ColumnType> accommodating = ColumnType::accommodating_type(result, other);
        if (!accommodating) not_convertible();
        if (accommodating->is_period()) {
            VANTREL_ASSERT(first_type.is_period());
            if (!Table::same_period_calendar(accommodating->period_calendar(), first_type.period_calendar()))
                not_convertible();
        }
        result = *accommodating;
    }
    for (const auto &[expression, type] : arguments) {
        if (type.is_nullable()) result = result.with_nulls();
        if (type.is_unknowable()) result = result.with_unknowns();
    }
    return result;
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
