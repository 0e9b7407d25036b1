#include "expression_semantics/annotated/evaluation.hpp"

#include "common/parallelism.hpp"
#include "expression_semantics/annotated/logic_calls.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "table/raw_table.hpp"
#include "table/table_info_for_calc_compiler.hpp"
#include "table/working_set.hpp"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstring>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::BfsHowToProceed;
using Expressions::Expression;

Value evaluate_value(Env &env, const RewriteHistory &history, const Table::RawTable *table,
                     const Table::WorkingSet *working_set, const Expression &expression) {
    if (const auto *literal = expression.as_literal()) {
        if (literal->value().type() == Expressions::ExpressionValueType::EXPR_NULL)
            throw TypeError(expression, expression, std::nullopt, std::nullopt, "A literal null can't work here");
        return Value::from_literal(literal->value());
    }
    std::optional<Table::TableInfoForCalcCompiler> info;
    if (table) info.emplace(*table);
    std::vector<SideTableSpecification> specs;
    AnnotationBaton baton(env, info ? &*info : nullptr, specs);
    baton.rewrite_history = history;
    const Vertex root = add_anonymous_expression(baton, expression);
    baton.g.type_check(baton);
    bool side_tables = !specs.empty();
    baton.g.bfs_annotated(baton.g.roots, [&](Vertex v) {
        const AnnotatedExpression *n = baton.g.node(v);
        if (n && n->uses_side_table()) side_tables = true;
        return side_tables ? BfsHowToProceed::STOP : BfsHowToProceed::CONTINUE;
    });
    if (side_tables) throw VantrelError(expression.origin(), "Cannot use side table functions here.");
    baton.g.shared_vertices.clear();
    baton.g.finalize();
    static const Table::RawTable empty;
    const Table::RawTable &source = table ? *table : empty;
    InterpreterColumnContext context(env, source, baton.g);
    context.first_position = 0;
    context.position_count = static_cast<std::int32_t>(working_set ? working_set->size() : source.row_count());
    context.working_set = working_set;
    const AnnotatedExpression &node = *baton.g.node(root);
    if (node.is_typed() && node.mode() == EvaluationMode::COLUMN) return node.evaluate(context);
    InterpreterRowContext row{&context, 0};
    return node.evaluate(row);
}

void evaluate_column_nodes(InterpreterColumnContext &context, const AnnotatedExpression &root) {
    const AnnotatedExpressionGraph &graph = root.graph();
    std::vector<const AnnotatedExpression *> nodes;
    graph.bfs_annotated({root.vertex()}, [&](Vertex v) {
        const AnnotatedExpression *n = graph.node(v);
        if (!n || n->has_preevaluated_value()) return BfsHowToProceed::SKIP_CHILDREN;
        // Side-table calls read a row of their side table per row.
        if (n->uses_side_table()) return BfsHowToProceed::SKIP_CHILDREN;
        if (n->is_typed() && n->mode() != EvaluationMode::ROW) {
            nodes.push_back(n);
            // Its value is computed whole; what lies below it is its business.
            return BfsHowToProceed::SKIP_CHILDREN;
        }
        return BfsHowToProceed::CONTINUE;
    });
    for (const AnnotatedExpression *n : nodes) {
        // A node under the expression of a catch() reports nothing, whenever it is computed.
        if (n->warn_on_null_arguments()) {
            (void)n->evaluate(context);
            continue;
        }
        const Logger *saved = context.logger;
        context.logger = &silent_logger();
        try {
            (void)n->evaluate(context);
        } catch (...) {
            context.logger = saved;
            throw;
        }
        context.logger = saved;
    }
}

namespace {

// A context of the job over its whole range.
void _set_up(InterpreterColumnContext &context, const RowRangeJob &job, std::uint32_t positions) {
    context.working_set = job.working_set;
    context.first_position = 0;
    context.position_count = static_cast<std::int32_t>(positions);
    if (job.side_tables) {
        context.side_tables.clear();
        for (const Table::RawTable &t : *job.side_tables) context.side_tables.push_back(Table::RawTable::from_table(t));
    }
    if (!job.slots.empty()) context.set_up_slots(job.slots);
}

void _row_by_row(InterpreterColumnContext &context, const RowRangeJob &job, std::uint32_t positions,
                 const BatchSink &sink) {
    BatchContext batch(context);
    BatchContext::Scratch values(batch, job.root.interpretation());
    for (std::uint32_t first = 0; first < positions; first += BATCH_ROWS) {
        const std::uint32_t count = std::min(BATCH_ROWS, positions - first);
        batch.start_batch(first, count);
        values->writable<std::uint8_t>();
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t row = batch.row(i);
            context.current_index = static_cast<std::int32_t>(first + i);
            InterpreterRowContext row_context{&context, row};
            store_value(batch, *values, i, job.root.evaluate(row_context));
            if (!context.slot_definitions.empty()) context.update_slots(row);
        }
        sink(batch, first, count, *values);
    }
}

} // namespace

void evaluate_rows(const RowRangeJob &job, const BatchSink &sink, RowPath path) {
    const std::uint32_t positions = job.working_set ? job.working_set->size() : job.table.row_count();
    InterpreterColumnContext master(job.env, job.table, job.graph);
    _set_up(master, job, positions);
    if (path == RowPath::ROW_BY_ROW || !job.slots.empty()) return _row_by_row(master, job, positions, sink);

    evaluate_column_nodes(master, job.root);
    std::size_t width = 8;
    switch (physical_kind(job.root.interpretation())) {
    case PhysicalKind::I32: width = 4; break;
    case PhysicalKind::BOOL: width = 1; break;
    case PhysicalKind::TEXT: VANTREL_ASSERT(job.output == nullptr); break;
    default: break;
    }
    const std::uint32_t batches = (positions + BATCH_ROWS - 1) / BATCH_ROWS;
    auto run = [&](std::uint32_t first_batch, std::uint32_t end_batch) {
        InterpreterColumnContext context(job.env, job.table, job.graph);
        _set_up(context, job, positions);
        context.cache = master.cache;
        BatchContext batch(context);
        BatchContext::Scratch values(batch, job.root.interpretation());
        void *const scratch = values->buffer;
        for (std::uint32_t b = first_batch; b < end_batch; ++b) {
            const std::uint32_t first = b * BATCH_ROWS;
            const std::uint32_t count = std::min(BATCH_ROWS, positions - first);
            batch.start_batch(first, count);
            if (job.output) values->buffer = static_cast<std::byte *>(job.output) + std::size_t(first) * width;
            job.root.evaluate_batch(batch, batch.all(), *values);
            if (job.output && (values->data != values->buffer || values->constant)) {
                // A view or a constant: into the output, position by position.
                const std::byte *from = static_cast<const std::byte *>(values->data);
                for (std::uint32_t i = 0; i < count; ++i)
                    std::memcpy(static_cast<std::byte *>(values->buffer) + std::size_t(i) * width,
                                from + (values->constant ? 0 : std::size_t(i) * width), width);
                values->data = values->buffer;
                values->constant = false;
            }
            sink(batch, first, count, *values);
        }
        values->buffer = scratch;
    };
    const std::uint64_t threads = max_thread_count(job.env);
    if (threads <= 1 || batches <= 1) return run(0, batches);
    // Enough tasks for balance, each long enough that its context costs nothing.
    const std::uint32_t grain = std::max<std::uint32_t>(1, batches / static_cast<std::uint32_t>(threads * 8));
    oneapi::tbb::task_arena arena(static_cast<int>(threads));
    arena.execute([&] {
        oneapi::tbb::parallel_for(oneapi::tbb::blocked_range<std::uint32_t>(0, batches, grain),
                                  [&](const oneapi::tbb::blocked_range<std::uint32_t> &range) {
                                      run(range.begin(), range.end());
                                  },
                                  oneapi::tbb::simple_partitioner());
    });
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
