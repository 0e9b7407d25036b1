// The typing record of an annotated node, the evaluation modes and the type constraints that
// nodes state for the constraint solver of output values.
#pragma once

#include "table/column_type.hpp"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace Vantrel::ExpressionSemantics::Evaluator {

// A vertex of the annotated expression graph; also the index of its node and of the node's
// cache slot in an interpreter context.
using Vertex = std::uint32_t;
inline constexpr Vertex NO_VERTEX = 0xFFFFFFFFu;

// Labels of graph edges: 0, 1, 2 ... argument numbers; -1 the filter edge.
using EdgeLabel = std::int64_t;
inline constexpr EdgeLabel FILTER_EDGE_LABEL = -1;

// How a node's value varies: per row, once per column context (a summary), or never.
enum class EvaluationMode : std::int32_t { ROW = 0, COLUMN = 1, CONSTANT = 2 };

struct Typing {
    // The result type: interpretation, width, signedness, nullable and may-hold-errors bits, and
    // the calendar of a period.
    Table::ColumnType type;
    EvaluationMode mode = EvaluationMode::ROW;
    bool mode_known = false;
    // The input columns the node reads, directly or through its arguments.
    std::set<unsigned> referenced_columns;
    // The input columns whose string tables the node's texts may come from.
    std::set<unsigned> string_source_columns;
    // The node can be computed before any row is read.
    bool preevaluable = false;
    // String results only: the texts are not all texts of one input column's string table.
    bool makes_new_strings = false;
};

// One typing rule for the constraint solver: a variable is exactly an interpretation (kind 0),
// two variables have the same type (kind 1), all of the alternatives hold (kind 2, for the
// alternatives of operators that constrain several variables at once), or one of them holds
// (kind 3).
struct TypeConstraint {
    enum class Kind : std::int32_t { IS = 0, SAME = 1, ALL_OF = 2, ONE_OF = 3 };

    std::int64_t variable = -1;
    std::int64_t other_variable = -1;
    Table::TypeInterpretation interpretation = Table::TypeInterpretation::INTEGER;
    Kind kind = Kind::IS;
    std::vector<TypeConstraint> alternatives;

    static TypeConstraint is(std::int64_t variable, Table::TypeInterpretation interpretation) {
        return TypeConstraint{variable, -1, interpretation, Kind::IS, {}};
    }
    static TypeConstraint same(std::int64_t a, std::int64_t b) {
        return TypeConstraint{a, b, Table::TypeInterpretation::INTEGER, Kind::SAME, {}};
    }
    static TypeConstraint all_of(std::vector<TypeConstraint> parts) {
        return TypeConstraint{-1, -1, Table::TypeInterpretation::INTEGER, Kind::ALL_OF, std::move(parts)};
    }
    static TypeConstraint one_of(std::vector<TypeConstraint> alternatives) {
        return TypeConstraint{-1, -1, Table::TypeInterpretation::INTEGER, Kind::ONE_OF, std::move(alternatives)};
    }
};

// The pattern of a parameter that takes any number: the variable is an integer, a fixed100 or a
// double.
inline TypeConstraint number_type_pattern(std::int64_t variable) {
    return TypeConstraint::one_of({TypeConstraint::is(variable, Table::TypeInterpretation::INTEGER),
                                   TypeConstraint::is(variable, Table::TypeInterpretation::FIXED100),
                                   TypeConstraint::is(variable, Table::TypeInterpretation::DOUBLE)});
}

// The solver variable of a vertex.
using VariableLookup = std::function<std::int64_t(Vertex)>;

} // namespace Vantrel::ExpressionSemantics::Evaluator
