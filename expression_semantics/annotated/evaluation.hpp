// Evaluating annotated graphs: one value of a stand-alone expression (evaluate_value), and the
// row-range driver that computes a root for every position of a range, batch by batch on oneTBB,
// or row by row (the reference path and the path of graphs with previous-row slots).
#pragma once

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/batch.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace Vantrel::Table {
class RawColumn;
class RawTable;
class WorkingSet;
} // namespace Vantrel::Table

namespace Vantrel::ExpressionSemantics::Evaluator {

// The value of an expression over a table (none: no table), its COLUMN summaries over the
// working set's rows (none: all rows): a literal directly; otherwise the calls are checked, the
// expression typed in a graph of its own and evaluated (a ROW expression at row 0).
// "Cannot use side table functions here." for an expression that needs a side table. The history
// maps rewritten expressions back for type errors (may be empty).
Value evaluate_value(Env &env, const RewriteHistory &history, const Table::RawTable *table,
                     const Table::WorkingSet *working_set, const Expressions::Expression &expression);

// The nodes that compute before any row of a range: COLUMN and CONSTANT nodes reachable from the
// root, evaluated in the context (filling its cache).
void evaluate_column_nodes(InterpreterColumnContext &context, const AnnotatedExpression &root);

// A root evaluated over the positions of a table or working set.
struct RowRangeJob {
    Env &env;
    const Table::RawTable &table;
    // Finalised (AnnotatedExpressionGraph::finalize) before the job runs.
    const AnnotatedExpressionGraph &graph;
    const AnnotatedExpression &root;
    // The rows by position; null: position p is row p.
    const Table::WorkingSet *working_set = nullptr;
    // The side tables of the graph's requests, in order (copied into each context).
    const std::vector<Table::RawTable> *side_tables = nullptr;
    // Previous-row slots (slot number, definition); a job with slots runs row by row, in order.
    std::vector<std::pair<std::int64_t, const AnnotatedExpression *>> slots;
    // Optional: an array of one entry per position in the encoding of the root's interpretation
    // (not for strings, whose texts live only as long as their batch). The values are written
    // there directly; the sink then sees them in place.
    void *output = nullptr;
    // The column being filled and the texts of its string ids (read by _output_value).
    Table::RawColumn *output_column = nullptr;
    std::function<std::string(std::uint32_t)> string_lookup = {};
};

// Receives the root's values of one batch: positions [first_position, first_position + count) at
// indexes 0 .. count - 1 of the vector (in the encoding of the root's interpretation). Called from
// the tasks of the job, each batch once; the context is the task's.
using BatchSink = std::function<void(BatchContext &context, std::uint32_t first_position, std::uint32_t count,
                                     const BatchVector &values)>;

enum class RowPath {
    // Batches on oneTBB, one context per task (up to the environment's thread limit).
    VECTORISED,
    // Every row through evaluate(InterpreterRowContext&), in order, on the calling thread.
    ROW_BY_ROW,
};

// Evaluates the root on every position. COLUMN and CONSTANT nodes are computed once, over the
// whole range, before the rows; their values are handed to every task. The values do not depend
// on the path or the number of threads.
void evaluate_rows(const RowRangeJob &job, const BatchSink &sink, RowPath path = RowPath::VECTORISED);

} // namespace Vantrel::ExpressionSemantics::Evaluator
