// Helpers of the tests of the annotated expressions: tables made of typed cells, a quiet
// environment that keeps its log, typing jobs, and both evaluation paths.
#pragma once

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/evaluation.hpp"
#include "expression_semantics/annotated/node_making.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "expression_semantics/env.hpp"
#include "expressions/expression_parser.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/table_info_for_calc_compiler.hpp"
#include "table/working_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace annotated_test {

using namespace Vantrel;
using namespace Vantrel::ExpressionSemantics;
using namespace Vantrel::ExpressionSemantics::Evaluator;
using Vantrel::Expressions::Expression;
using Vantrel::Table::ColumnType;
using Vantrel::Table::RawColumn;
using Vantrel::Table::RawTable;
using Vantrel::Table::TypeInterpretation;
using Vantrel::Table::TypeSignedness;
using Vantrel::Table::TypeWidth;
using Env = Vantrel::ExpressionSemantics::Env;

inline constexpr std::int64_t NUL = Encoding::I64_NULL;
inline constexpr std::int64_t ERR = Encoding::I64_ERROR;

// An environment whose logger keeps its entries and prints nothing.
inline std::unique_ptr<Env> quiet_env() {
    return std::make_unique<Env>(Logger(Logger::Sink()), nullptr, std::string(), nullptr);
}

inline Expression parse(const std::string &text) { return Expressions::parse_expression(text, Origin("t.calc", 1, 1)); }

inline ColumnType type_of(TypeInterpretation interpretation, TypeWidth width, TypeSignedness signedness,
                          bool nullable = false, bool errors = false) {
    ColumnType type(interpretation, width, signedness);
    if (nullable) type = type.with_nulls();
    if (errors) type = type.with_unknowns();
    return type;
}

// A column of cells of the type's width, written as given (sentinels included).
template <class Cell>
RawColumn cell_column(const std::string &name, ColumnType type, const std::vector<Cell> &cells) {
    RawColumn column(Name(name), type, static_cast<std::uint32_t>(cells.size()));
    if (!cells.empty()) std::memcpy(column.writable_head(), cells.data(), cells.size() * sizeof(Cell));
    return column;
}

inline RawColumn int64_column(const std::string &name, const std::vector<std::int64_t> &cells) {
    return cell_column(name, type_of(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED, true, true),
                       cells);
}
inline RawColumn fixed100_column(const std::string &name, const std::vector<std::int64_t> &hundredths) {
    return cell_column(name, type_of(TypeInterpretation::FIXED100, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED, true, true),
                       hundredths);
}
inline RawColumn double_column(const std::string &name, const std::vector<double> &cells) {
    return cell_column(name, type_of(TypeInterpretation::DOUBLE, TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED, true, true),
                       cells);
}
inline RawColumn date_column(const std::string &name, const std::vector<std::int32_t> &days) {
    return cell_column(name, type_of(TypeInterpretation::DATE, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED, true, true),
                       days);
}
inline RawColumn boolean_column(const std::string &name, const std::vector<std::uint8_t> &cells) {
    return cell_column(name, type_of(TypeInterpretation::BOOLEAN, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED, true, true),
                       cells);
}
// Texts: "" is null; "<error>" the error cell.
inline RawColumn string_column(const std::string &name, const std::vector<std::string> &texts) {
    std::vector<std::string> plain = texts;
    for (std::string &t : plain)
        if (t == "<error>") t.clear();
    RawColumn column = Table::make_column(Name(name), plain, "en_US");
    for (std::uint32_t r = 0; r < texts.size(); ++r)
        if (texts[r] == "<error>") Table::_column_set_stringid(column, r, 0xFFFFFFFEu);
    column.set_has_errors();
    return column;
}

inline RawTable make_table(std::vector<RawColumn> columns) {
    return RawTable(Table::TableProperties(), std::move(columns));
}

// One typing job over a table: the expression added as the root, typed, folded and finalised.
struct Job {
    Job(Env &env_, const RawTable *table_) : env(env_), table(table_) {
        if (table) info.emplace(*table);
        baton = std::make_unique<AnnotationBaton>(env, info ? &*info : nullptr, specs);
    }
    // Adds, types, folds and finalises; returns the root node.
    const AnnotatedExpression &prepare(const std::string &text, bool fold = true) { return prepare(parse(text), fold); }
    const AnnotatedExpression &prepare(const Expression &expression, bool fold = true) {
        root = add_anonymous_expression(*baton, expression);
        baton->g.type_check(*baton);
        baton->g.shared_vertices.clear();
        if (fold) fold_and_prune(baton->g, *baton);
        baton->g.finalize();
        return *baton->g.node(root);
    }
    const AnnotatedExpression &node() const { return *baton->g.node(root); }

    Env &env;
    const RawTable *table;
    std::optional<Table::TableInfoForCalcCompiler> info;
    std::vector<SideTableSpecification> specs;
    std::unique_ptr<AnnotationBaton> baton;
    Vertex root = NO_VERTEX;
};

// The root's value on every position, by the path.
inline std::vector<Value> evaluate_all(Env &env, const RawTable &table, const AnnotatedExpression &root, RowPath path,
                                       const Table::WorkingSet *working_set = nullptr) {
    const std::uint32_t n = working_set ? working_set->size() : table.row_count();
    std::vector<Value> out(n);
    const PeriodCalendarPtr calendar = root.type().is_period() ? root.type().period_calendar() : nullptr;
    RowRangeJob job{env, table, root.graph(), root, working_set, nullptr, {}};
    evaluate_rows(
        job,
        [&](BatchContext &, std::uint32_t first, std::uint32_t count, const BatchVector &values) {
            for (std::uint32_t i = 0; i < count; ++i) out[first + i] = load_value(values, i, calendar);
        },
        path);
    return out;
}

// The message of the exception of type E that f throws; "" when none.
template <class E = VantrelError>
std::string message_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const E &e) {
        return e.what();
    }
    return "";
}

// The log entries' messages, sorted (for comparing logs of two paths).
inline std::vector<std::string> sorted_log(const Logger &logger) {
    std::vector<std::string> out;
    for (const LogEntry &e : logger.entries())
        if (e.level != LogLevel::DEBUG) out.push_back(e.message);
    std::sort(out.begin(), out.end());
    return out;
}

// A stand-in call class for tests: typed as its first argument, combining to it (or to the
// integer 0 without arguments).
class TestPassCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &) override {
        if (num_sub_expressions() == 0) set_type(ColumnType(TypeInterpretation::INTEGER, TypeWidth::EIGHT_BYTES,
                                                            TypeSignedness::SIGNED));
        else set_type(argument(0)->type());
    }
    Value combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const override {
        ++combine_calls;
        return values.empty() ? Value::integer(0) : values.front();
    }
    static inline int combine_calls = 0;
};

// A stand-in summary for sum over 64-bit integers and doubles: the typed fold of the rows.
class TestSumCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &) override {
        set_type(argument(0)->type().widened());
        mark_as_summary();
    }
    Value evaluate_impl(InterpreterColumnContext &context) const override {
        FoldParameters p;
        // Wrapping: the stand-in only has to give the same sum on every path.
        p.combine_integer = [](std::int64_t a, std::int64_t v) {
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(v));
        };
        p.combine_double = [](double a, double v) { return a + v; };
        p.combine_text = [](std::string &a, const std::string &v) { a += v; };
        p.no_rows = null_result();
        p.on_error = unknown_result();
        return fold_rows(context, *this, p);
    }
    using AnnotatedFunctionCall::evaluate_impl;
};

} // namespace annotated_test
