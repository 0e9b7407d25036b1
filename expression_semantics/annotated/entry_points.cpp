#include "expression_semantics/annotated/entry_points.hpp"

#include "expression_semantics/annotated/batch.hpp"
#include "expression_semantics/annotated/previous_row_calls.hpp"
#include "expression_semantics/annotated/side_table_calls.hpp"
#include "expression_semantics/annotated/fold_calls.hpp"
#include "expression_semantics/annotated/type_errors.hpp"
#include "expression_semantics/utils/evaluator_utilities.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/table_info_for_calc_compiler.hpp"
#include "table/working_set.hpp"

#include <boost/dynamic_bitset.hpp>

#include <cstring>
#include <map>
#include <mutex>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Expressions::BfsHowToProceed;
using Expressions::Expression;
using Table::ColumnType;

namespace {

// ---- shared by the entry points ----

// The previous-row slots of a typed graph: each calc boundary's slot and node.
std::vector<std::pair<std::int64_t, const AnnotatedExpression *>> _slots(const AnnotationBaton &baton) {
    std::vector<std::pair<std::int64_t, const AnnotatedExpression *>> slots;
    for (const auto &[vertex, slot] : baton.slot_map)
        if (const AnnotatedExpression *n = baton.g.node(vertex)) slots.emplace_back(slot, n);
    return slots;
}

// Whether a row needs the values of the rows before it as already computed: previous-row slots,
// or previous output cells.
bool _runs_in_row_order(const AnnotationBaton &baton) {
    if (!baton.slot_map.empty()) return true;
    for (const auto &n : baton.g.nodes)
        if (dynamic_cast<const SpecialAnnotatedInternalOutputValueCall *>(n.get())) return true;
    return false;
}

// Types, emits and folds the graph of a job with one root; returns the root.
const AnnotatedExpression &_prepare(AnnotationBaton &baton) {
    AnnotatedExpressionGraph &g = baton.g;
    g.type_check(baton);
    g.emit_side_table_specifications(baton);
    g.shared_vertices.clear();
    fold_and_prune(g, baton);
    g.finalize();
    return *g.node(g.roots.front());
}

// `out` becomes the passing rows.
void _finish(Table::WorkingSet &out, const std::vector<std::uint32_t> &passing, bool ascending) {
    out = Table::WorkingSet(passing.size(), passing.data());
    out.set_ascending(ascending);
    out.assert_structural_invariants();
}

const Table::RawColumn *_first_column_named(const Table::RawTable &table, const char *name) {
    if (!name) return nullptr;
    const Name key(name);
    for (const Table::RawColumn &c : table.columns())
        if (c.name() == key) return &c;
    return nullptr;
}

std::uint32_t _row(const Table::WorkingSet *rows, std::uint32_t position) { return rows ? (*rows)[position] : position; }

// ---- fast path A: a value list against a column with known bounds ----

template <class Cell>
bool _scan_bitmap(const Table::RawColumn &column, const Table::WorkingSet *rows, std::uint32_t candidates,
                  std::int64_t low, std::int64_t high, const boost::dynamic_bitset<std::uint64_t> &bits, bool null_matches,
                  std::vector<std::uint32_t> &passing) {
    const Cell *cells = static_cast<const Cell *>(column.head());
    const std::uint32_t row_count = column.row_count();
    for (std::uint32_t p = 0; p < candidates; ++p) {
        const std::uint32_t row = _row(rows, p);
        Table::_column_check_index(row, row_count);
        Cell c;
        std::memcpy(&c, cells + row, sizeof(Cell));
        if (c == Table::CellSentinels<Cell>::null) {
            if (null_matches) passing.push_back(row);
            continue;
        }
        if (c == Table::CellSentinels<Cell>::error) continue;
        const auto v = static_cast<std::int64_t>(c);
        // A cell outside the declared bounds: the bounds are wrong, the general path answers.
        if (v < low || v > high) return false;
        if (bits.test(static_cast<std::size_t>(v - low))) passing.push_back(row);
    }
    return true;
}

constexpr std::int64_t MOST_BITMAP_BITS = std::int64_t{1} << 28;

bool _fast_path_a(const Table::RawTable &table, const Expression &e, const Table::WorkingSet *rows,
                  std::uint32_t candidates, std::vector<std::uint32_t> &passing) {
    const auto *call = e.as_function_call();
    if (!call || call->name() != "is_in" || call->arguments().empty()) return false;
    const auto *value = call->argument(0).as_function_call();
    if (!value || value->name() != "value" || value->arguments().empty()) return false;
    const char *t = string_literal_text(value->argument(0));
    if (!t || table.column_count() == 0) return false;
    const Table::RawColumn *column = _first_column_named(table, t);
    if (!column) return false;
    const bool is_string = column->type().is_string();
    if (!is_string && column->type().interpretation() != TypeInterpretation::INTEGER) return false;
    const auto range = declared_value_range(*column);
    if (!range) return false;
    const auto [low, high] = *range;
    // Never a bitmap from a negative count, nor an unreasonably large one.
    const std::int64_t span = checked_subtract(high, low);
    if (span == Encoding::I64_ERROR || span < 0 || span >= MOST_BITMAP_BITS) return false;
    if (!column->head() && column->row_count() != 0) return false;
    boost::dynamic_bitset<std::uint64_t> bits(static_cast<std::size_t>(span + 1));
    bool null_matches = false;
    for (std::size_t k = 1; k < call->argument_count(); ++k) {
        const Expression candidate = call->argument(k);
        if (is_string) {
            std::optional<Expression> literal;
            if (const auto *parse = candidate.as_function_call(); parse && parse->name() == "_parse_as" &&
                                                                 parse->argument_count() == 2) {
                const char *target = string_literal_text(parse->argument(1));
                if (target && Name(target) == Name(t) && parse->argument(0).as_literal()) literal = parse->argument(0);
            } else if (candidate.as_literal()) {
                literal = candidate;
            }
            const char *text = literal ? string_literal_text(*literal) : nullptr;
            if (!text) return false;
            if (!*text) {
                null_matches = true;
                continue;
            }
            if (const std::optional<std::uint32_t> id = column->string_table().find(text);
                id && static_cast<std::int64_t>(*id) >= low && static_cast<std::int64_t>(*id) <= high)
                bits.set(static_cast<std::size_t>(static_cast<std::int64_t>(*id) - low));
        } else {
            const auto *l = candidate.as_literal();
            if (!l) return false;
            // A null member matches the null cells, as on the general path.
            if (l->value().type() == Expressions::ExpressionValueType::EXPR_NULL) {
                null_matches = true;
                continue;
            }
            if (l->value().type() != Expressions::ExpressionValueType::EXPR_INTEGER) continue;
            const std::int64_t i = l->value().integer_value();
            if (i >= low && i <= high) bits.set(static_cast<std::size_t>(i - low));
        }
    }
    std::vector<std::uint32_t> found;
    bool answered;
    switch (column->type().code() & 0x1C) {
    case 0x00: answered = _scan_bitmap<std::uint8_t>(*column, rows, candidates, low, high, bits, null_matches, found); break;
    case 0x04: answered = _scan_bitmap<std::int8_t>(*column, rows, candidates, low, high, bits, null_matches, found); break;
    case 0x08: answered = _scan_bitmap<std::uint16_t>(*column, rows, candidates, low, high, bits, null_matches, found); break;
    case 0x0C: answered = _scan_bitmap<std::int16_t>(*column, rows, candidates, low, high, bits, null_matches, found); break;
    case 0x10: answered = _scan_bitmap<std::uint32_t>(*column, rows, candidates, low, high, bits, null_matches, found); break;
    case 0x14: answered = _scan_bitmap<std::int32_t>(*column, rows, candidates, low, high, bits, null_matches, found); break;
    case 0x1C: answered = _scan_bitmap<std::int64_t>(*column, rows, candidates, low, high, bits, null_matches, found); break;
    default: unreachable();
    }
    if (answered) passing = std::move(found);
    return answered;
}

// ---- fast path B: a conjunction of string equalities ----

bool _fast_path_b(const Table::RawTable &table, const Expression &e, const Table::WorkingSet *rows,
                  std::uint32_t candidates, std::vector<std::uint32_t> &passing) {
    const auto *top = e.as_function_call();
    if (!top || top->name() != "and") return false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    bool gave_up = false;
    Expressions::bfs(e, [&](const Expression &node) {
        if (const auto *l = node.as_literal(); l && l->value().type() == Expressions::ExpressionValueType::EXPR_BOOLEAN &&
                                              l->value().boolean_value())
            return BfsHowToProceed::CONTINUE;
        const auto *call = node.as_function_call();
        if (call && call->name() == "and") return BfsHowToProceed::CONTINUE;
        if (call && call->name() == "is_in" && call->argument_count() == 2) {
            const auto *value = call->arguments()[0].as_function_call();
            const char *t = value && value->name() == "value" && value->argument_count() == 1
                                ? string_literal_text(value->arguments()[0])
                                : nullptr;
            const char *s = string_literal_text(call->arguments()[1]);
            if (t && s) {
                const Name key(t);
                for (std::uint32_t c = 0; c < table.column_count(); ++c) {
                    if (!(table.column(c).name() == key)) continue;
                    if (table.column(c).type().is_string())
                        if (const std::optional<std::uint32_t> id = table.column(c).string_table().find(s)) {
                            pairs.emplace_back(c, *id);
                            return BfsHowToProceed::SKIP_CHILDREN;
                        }
                    break;
                }
            }
        }
        gave_up = true;
        return BfsHowToProceed::STOP;
    });
    if (gave_up) return false;
    for (std::uint32_t p = 0; p < candidates; ++p) {
        const std::uint32_t row = _row(rows, p);
        bool pass = true;
        for (const auto &[c, id] : pairs) {
            const Table::RawColumn &column = table.column(c);
            const auto cell = Table::_get_stringid(column.type(), column.get_ptr(row));
            if (cell.is_null() || cell.is_unknown() || static_cast<std::uint32_t>(cell.raw()) != id) {
                pass = false;
                break;
            }
        }
        if (pass) passing.push_back(row);
    }
    return true;
}

// ---- fast path C: one string equality ----

template <class Cell>
void _scan_equal(const Table::RawColumn &column, const Table::WorkingSet *rows, std::uint32_t candidates,
                 std::uint32_t id, std::vector<std::uint32_t> &passing) {
    const Cell *cells = static_cast<const Cell *>(column.head());
    const std::uint32_t row_count = column.row_count();
    const auto wanted = static_cast<Cell>(id);
    for (std::uint32_t p = 0; p < candidates; ++p) {
        const std::uint32_t row = _row(rows, p);
        Table::_column_check_index(row, row_count);
        Cell c;
        std::memcpy(&c, cells + row, sizeof(Cell));
        if (c == wanted) passing.push_back(row);
    }
}

bool _fast_path_c(const Table::RawTable &table, const Expression &e, const Table::WorkingSet *rows,
                  std::uint32_t candidates, std::vector<std::uint32_t> &passing) {
    const auto *op = e.as_binary_operation();
    if (!op || op->op() != Expressions::BinaryOperator::EQ) return false;
    const auto *value = op->lhs().as_function_call();
    if (!value || value->name() != "value") return false;
    std::optional<Expression> comparand;
    if (op->rhs().as_literal()) {
        comparand = op->rhs();
    } else if (const auto *parse = op->rhs().as_function_call(); parse && parse->name() == "_parse_as") {
        const char *target = string_literal_text(parse->argument(1));
        if (target && parse->argument(0).as_literal()) {
            const Table::RawColumn *named = _first_column_named(table, target);
            if (!named || !named->type().is_string()) return false;
            comparand = parse->argument(0);
        }
    }
    if (!comparand) return false;
    const char *s = string_literal_text(*comparand);
    const char *t = string_literal_text(value->argument(0));
    if (!s || !t) return false;
    const Name key(t);
    for (const Table::RawColumn &col : table.columns()) {
        if (!(col.name() == key) || !col.type().is_string()) continue;
        const std::optional<std::uint32_t> id = col.string_table().find(s);
        if (!id) continue;
        VANTREL_ASSERT(!col.type().is_signed());
        switch (col.type().width()) {
        case 1: _scan_equal<std::uint8_t>(col, rows, candidates, *id, passing); break;
        case 2: _scan_equal<std::uint16_t>(col, rows, candidates, *id, passing); break;
        case 4: _scan_equal<std::uint32_t>(col, rows, candidates, *id, passing); break;
        default: unreachable();
        }
        return true;
    }
    return false;
}

} // namespace

// ---- filter ----

void filter_general_path(Env &env, Simplifier *simplifier, const Table::RawTable &table, const Expression &e,
                         const SideTableMaker &make_side_tables, const Table::WorkingSet *rows, Table::WorkingSet &out) {
    std::vector<SideTableSpecification> specs;
    const Table::TableInfoForCalcCompiler info(table);
    AnnotationBaton baton(env, &info, specs);
    baton.simplifier = simplifier;
    // Over listed rows, top() summarises the top working set (through its side table), as in calcs.
    baton.restricted_working_set = rows != nullptr;
    add_root_expression(baton, 0, Name("_"), e);
    const AnnotatedExpression &root = _prepare(baton);
    if (!root.type().is_boolean())
        throw VantrelError(e.origin(), "Filter expressions must be boolean.  This expression's type is " +
                                           ColumnType::interpretation_name(root.interpretation()));
    const std::vector<Table::RawTable> side_tables = make_side_tables(specs);
    const bool ascending = rows ? rows->ascending() : true;
    const std::uint32_t candidates = rows ? rows->size() : table.row_count();
    if (candidates == 0) return _finish(out, {}, ascending);
    // Each batch writes its passing rows where its candidates begin; the lists are then moved
    // together in batch order.
    const std::uint32_t batches = (candidates + BATCH_ROWS - 1) / BATCH_ROWS;
    std::vector<std::uint32_t> counts(batches, 0);
    RowRangeJob job{env, table, baton.g, root, rows, &side_tables, _slots(baton)};
    out = Table::WorkingSet::generate(candidates, [&](Table::WorkingSet &ws, std::uint32_t &cursor) {
        std::uint32_t *slab = ws.data();
        evaluate_rows(job, [&](BatchContext &batch, std::uint32_t first, std::uint32_t count, const BatchVector &values) {
            VANTREL_ASSERT(values.interpretation == TypeInterpretation::BOOLEAN);
            std::uint32_t *to = slab + first;
            std::uint32_t n = 0;
            if (values.constant) {
                if (values.at<std::uint8_t>(0) == 1)
                    for (std::uint32_t i = 0; i < count; ++i) to[n++] = batch.row(i);
            } else {
                const std::uint8_t *keep = values.values<std::uint8_t>();
                const std::uint32_t *batch_rows = batch.rows();
                // Without branches: every row is written, the count moves on for the passing ones.
                if (batch_rows)
                    for (std::uint32_t i = 0; i < count; ++i) {
                        to[n] = batch_rows[i];
                        n += keep[i] == 1;
                    }
                else
                    for (std::uint32_t i = 0; i < count; ++i) {
                        to[n] = first + i;
                        n += keep[i] == 1;
                    }
            }
            counts[first / BATCH_ROWS] = n;
        });
        for (std::uint32_t b = 0; b < batches; ++b) {
            if (cursor != b * BATCH_ROWS) std::memmove(slab + cursor, slab + std::size_t(b) * BATCH_ROWS, counts[b] * sizeof(std::uint32_t));
            cursor += counts[b];
        }
    });
    out.set_ascending(ascending);
    out.assert_structural_invariants();
}

void filter(Env &env, Simplifier *simplifier, const Table::RawTable &table, const Expression &e,
            const SideTableMaker &make_side_tables, const Table::WorkingSet *rows, Table::WorkingSet &out) {
    const std::uint32_t candidates = rows ? rows->size() : table.row_count();
    const bool ascending = rows ? rows->ascending() : true;
    std::vector<std::uint32_t> passing;
    if (_fast_path_a(table, e, rows, candidates, passing) || _fast_path_b(table, e, rows, candidates, passing) ||
        _fast_path_c(table, e, rows, candidates, passing))
        return _finish(out, passing, ascending);
    filter_general_path(env, simplifier, table, e, make_side_tables, rows, out);
}

// ---- fill_calc_column ----

namespace {

// The calc's graph, typed, checked and with its output column made.
struct CalcJob {
    CalcJob(const ColumnDefinition &definition, const Table::RawTable &table, const Table::WorkingSet *rows, Env &env,
            Simplifier *simplifier)
        : info(table), baton(env, &info, specs) {
        baton.simplifier = simplifier;
        baton.restricted_working_set = rows != nullptr;
        baton.roots_are_output_columns = true;
        VANTREL_ASSERT(definition.expression().has_value());
        add_root_expression(baton, 0, definition.name(), *definition.expression());
        root = &_prepare(baton);
        if (root->is_typed() && root->mode() == EvaluationMode::COLUMN) {
            // The whole calc a summary of the rows: every cell would get the one result.
            bool per_row = false;
            walk_subtree(*root, [&](const AnnotatedExpression &n) {
                if (dynamic_cast<const AnnotatedTopCall *>(&n)) return 1;
                if (n.is_typed() && !n.has_preevaluated_value() && n.mode() == EvaluationMode::ROW) {
                    per_row = true;
                    return 2;
                }
                return 0;
            });
            if (per_row)
                throw VantrelError(root->expression().origin(),
                                   "This expression is a raw, top-level summary. It would fill the column with the "
                                   "single result of it, over and over. If you really want this you must wrap it with "
                                   "`top()`.");
        }
    }

    Table::TableInfoForCalcCompiler info;
    std::vector<SideTableSpecification> specs;
    AnnotationBaton baton;
    const AnnotatedExpression *root = nullptr;
};

// Every position in order on the calling thread, each row's value stored before the next row is
// computed (previous-row slots and previous output cells read them).
template <class Store>
void _fill_in_row_order(CalcJob &job, Env &env, const Table::RawTable &table, const Table::WorkingSet *rows,
                        std::vector<Table::RawTable> side_tables, Table::RawColumn &column,
                        const std::function<std::string(unsigned)> &string_lookup, Store &&store) {
    InterpreterColumnContext context(env, table, job.baton.g);
    context.output_column = &column;
    context.working_set = rows;
    context.first_position = 0;
    context.position_count = static_cast<std::int32_t>(rows ? rows->size() : column.row_count());
    context.string_lookup = string_lookup;
    context.set_up_slots(_slots(job.baton));
    context.side_tables = std::move(side_tables);
    const std::uint32_t positions = rows ? rows->size() : column.row_count();
    for (std::uint32_t p = 0; p < positions; ++p) {
        const std::uint32_t row = _row(rows, p);
        context.current_index = static_cast<std::int32_t>(p);
        InterpreterRowContext row_context{&context, row};
        store(p, row, job.root->evaluate(row_context));
        if (!context.slot_definitions.empty()) context.update_slots(row);
    }
}

} // namespace

void fill_calc_column(const ColumnDefinition &definition, const Table::RawTable &table, const Table::WorkingSet *rows,
                      const SideTableMaker &make_side_tables, Env &env, Simplifier *simplifier,
                      const std::function<Table::RawColumn &(const ColumnType &)> &make_column,
                      const std::function<void(unsigned row, const Value &value)> &store,
                      const std::function<std::string(unsigned)> &string_lookup) {
    CalcJob job(definition, table, rows, env, simplifier);
    Table::RawColumn &column = make_column(job.root->type());
    std::vector<Table::RawTable> side_tables = make_side_tables(job.specs);
    if (_runs_in_row_order(job.baton))
        return _fill_in_row_order(job, env, table, rows, std::move(side_tables), column, string_lookup,
                                  [&](std::uint32_t, std::uint32_t row, const Value &value) { store(row, value); });
    const std::uint32_t positions = rows ? rows->size() : column.row_count();
    if (positions == 0) return;
    // Batches are computed by several tasks; the stores run one at a time, in row order.
    struct Ready {
        std::vector<std::uint32_t> rows;
        std::vector<Value> values;
    };
    std::mutex mutex;
    std::map<std::uint32_t, Ready> waiting;
    std::uint32_t next = 0;
    const PeriodCalendarPtr calendar = job.root->type().is_period() ? job.root->type().period_calendar() : nullptr;
    RowRangeJob range{env, table, job.baton.g, *job.root, rows, &side_tables, {}};
    range.output_column = &column;
    range.string_lookup = string_lookup;
    evaluate_rows(range, [&](BatchContext &batch, std::uint32_t first, std::uint32_t count, const BatchVector &values) {
        Ready ready;
        ready.rows.reserve(count);
        ready.values.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            ready.rows.push_back(batch.row(i));
            ready.values.push_back(load_value(values, i, calendar));
        }
        const std::lock_guard<std::mutex> lock(mutex);
        waiting.emplace(first, std::move(ready));
        for (auto it = waiting.find(next); it != waiting.end(); it = waiting.find(next)) {
            for (std::size_t i = 0; i < it->second.rows.size(); ++i) store(it->second.rows[i], it->second.values[i]);
            next += static_cast<std::uint32_t>(it->second.rows.size());
            waiting.erase(it);
        }
    });
}

void fill_calc_column(const ColumnDefinition &definition, const Table::RawTable &table, const Table::WorkingSet *rows,
                      const SideTableMaker &make_side_tables, Env &env, Simplifier *simplifier,
                      const std::function<Table::RawColumn &(const ColumnType &)> &make_column, const BatchSink &sink,
                      const std::function<std::string(unsigned)> &string_lookup) {
    CalcJob job(definition, table, rows, env, simplifier);
    Table::RawColumn &column = make_column(job.root->type());
    std::vector<Table::RawTable> side_tables = make_side_tables(job.specs);
    if (_runs_in_row_order(job.baton)) {
        InterpreterColumnContext scratch_context(env, table, job.baton.g);
        scratch_context.working_set = rows;
        BatchContext batch(scratch_context);
        BatchContext::Scratch one(batch, job.root->interpretation());
        return _fill_in_row_order(job, env, table, rows, std::move(side_tables), column, string_lookup,
                                  [&](std::uint32_t p, std::uint32_t, const Value &value) {
                                      batch.start_batch(p, 1);
                                      store_value(batch, *one, 0, value);
                                      sink(batch, p, 1, *one);
                                  });
    }
    RowRangeJob range{env, table, job.baton.g, *job.root, rows, &side_tables, {}};
    range.output_column = &column;
    range.string_lookup = string_lookup;
    // Straight into the cells when they are the encoding of the calc's values.
    const PhysicalKind kind = physical_kind(job.root->interpretation());
    const ColumnType &type = column.type();
    const bool same_encoding =
        type.interpretation() == job.root->interpretation() && type.is_signed() &&
        ((kind == PhysicalKind::I64 && type.width() == 8) || (kind == PhysicalKind::F64 && type.width() == 8) ||
         (kind == PhysicalKind::I32 && type.width() == 4));
    if (!rows && same_encoding && column.row_count() == table.row_count() && column.row_count() > 0 &&
        column.head_ownership() == Table::HeadOwnership::DELETE_HEAD)
        range.output = column.writable_head();
    evaluate_rows(range, sink);
}

// ---- typing ----

ColumnType compute_column_type(Env &env, const Table::TableInfoForCalcCompiler *table_info,
                               std::function<std::optional<ColumnType>(const Name &)> callback, Name name,
                               const Expression &e) {
    const Table::TableInfoForCalcCompiler empty(std::vector<Table::TableInfoForCalcCompiler::Column>{});
    std::vector<SideTableSpecification> specs;
    AnnotationBaton baton(env, table_info ? table_info : &empty, specs);
    baton.column_type_callback = std::move(callback);
    baton.simplifier = &env.simplifier;
    baton.dimension_columns.emplace();
    baton.roots_are_output_columns = true;
    const Vertex root = add_root_expression(baton, 0, std::move(name), e);
    baton.g.type_check(baton);
    baton.g.shared_vertices.clear();
    return baton.g.node(root)->type();
}

std::function<ColumnType(const Name *, const Expression &)>
make_column_type_function(Env *env, const Table::TableInfoForCalcCompiler *table_info,
                          std::function<std::optional<ColumnType>(const Name &)> callback) {
    return [env, table_info, callback = std::move(callback)](const Name *name, const Expression &e) {
        return compute_column_type(*env, table_info, callback, name ? *name : Name("_"), e);
    };
}

// ---- interpreted summaries ----

struct InterpretedSummerData {
    InterpretedSummerData(Env &env, const Table::RawTable &table, const Table::TableInfoForCalcCompiler *name_source)
        : info(table, name_source ? name_source->name() : std::nullopt), baton(env, &info, side_table_specs),
          table(table) {}

    Table::TableInfoForCalcCompiler info;
    std::vector<SideTableSpecification> side_table_specs;
    AnnotationBaton baton;
    const Table::RawTable &table;
    std::optional<InterpreterColumnContext> ctx;
};

InterpretedSummer::InterpretedSummer(const std::vector<Expression> &summaries,
                                     const Table::TableInfoForCalcCompiler *name_source, const Table::RawTable &table,
                                     std::vector<unsigned> dimension_columns, Env &env, Simplifier *simplifier)
    : _data(std::make_shared<InterpretedSummerData>(env, table, name_source)) {
    AnnotationBaton &baton = _data->baton;
    baton.simplifier = simplifier;
    baton.dimension_columns = std::move(dimension_columns);
    for (const Expression &s : summaries) add_root_expression(baton, 0, Name("_"), s);
    AnnotatedExpressionGraph &g = baton.g;
    g.remove_unreachable(baton);
    g.type_check(baton);
    g.remove_unreachable(baton);
    g.emit_side_table_specifications(baton);
    g.require_summary_roots(baton);
    g.shared_vertices.clear();
    fold_and_prune(g, baton);
    g.finalize();
    for (Vertex r : g.roots) {
        const AnnotatedExpression &n = *g.node(r);
        if (n.is_typed() && !n.has_preevaluated_value() && n.mode() == EvaluationMode::ROW)
            raise_type_error(baton, n, "Expression is not a summary or constant");
        result_types.push_back(n.type());
    }
    _data->ctx.emplace(env, table, g);
    _data->ctx->set_up_slots(_slots(baton));
}

void InterpretedSummer::prepare_for_summing(const SideTableMaker &make_side_tables) {
    if (_data->side_table_specs.empty()) return;
    _data->ctx->side_tables = make_side_tables(_data->side_table_specs);
    VANTREL_ASSERT(_data->ctx->side_tables.size() == _data->side_table_specs.size());
}

std::vector<Value> InterpretedSummer::summarize_group(const Table::WorkingSetContainer &rows,
                                                      const std::vector<unsigned> &breaks, unsigned group) {
    InterpreterColumnContext &ctx = *_data->ctx;
    ctx.working_set = rows.maybe_readonly_working_set();
    ctx.breaks = &breaks;
    ctx.first_position = static_cast<std::int32_t>(breaks.at(group));
    ctx.position_count = static_cast<std::int32_t>(breaks.at(group + 1) - breaks[group]);
    ctx.current_index = static_cast<std::int32_t>(group);
    for (std::optional<Value> &slot : ctx.cache) slot.reset();
    const AnnotatedExpressionGraph &g = _data->baton.g;
    for (Vertex v : g.topological_order)
        if (const AnnotatedExpression *n = g.node(v); n && n->is_typed() && n->mode() != EvaluationMode::ROW)
            (void)n->evaluate(ctx);
    std::vector<Value> values;
    values.reserve(g.roots.size());
    for (Vertex r : g.roots) values.push_back(g.node(r)->evaluate(ctx));
    for (std::size_t slot = 0; slot < ctx.slot_definitions.size(); ++slot)
        if (const AnnotatedExpression *d = ctx.slot_definitions[slot]) ctx.slot_values[slot] = d->evaluate(ctx);
    return values;
}

std::vector<std::vector<Value>> InterpretedSummer::summarize_groups(const Table::WorkingSetContainer &rows,
                                                                    const GroupNumbers &groups,
                                                                    std::uint32_t group_count) {
    InterpreterColumnContext &ctx = *_data->ctx;
    const AnnotatedExpressionGraph &g = _data->baton.g;
    const std::uint32_t positions = rows.row_count();
    const Table::WorkingSet *working_set = rows.maybe_readonly_working_set();
    // The plain-column folds answer in one pass; constants are the same for every group.
    std::vector<ColumnFold> folds;
    std::vector<std::optional<std::size_t>> fold_of(g.roots.size());
    bool one_pass = ctx.slot_definitions.empty();
    for (std::size_t i = 0; i < g.roots.size() && one_pass; ++i) {
        const AnnotatedExpression &n = *g.node(g.roots[i]);
        if (n.has_preevaluated_value()) continue;
        const auto *call = dynamic_cast<const AnnotatedFunctionCall *>(&n);
        const bool foldable = dynamic_cast<const AnnotatedSumCall *>(&n) && !dynamic_cast<const AnnotatedMulCall *>(&n);
        const bool extreme = dynamic_cast<const AnnotatedMinMaxCall *>(&n) && n.mode() == EvaluationMode::COLUMN;
        const Table::RawColumn *column = call && (foldable || extreme) && !n.extra_argument()
                                             ? plain_column_argument(ctx, *call)
                                             : nullptr;
        if (!column || column->type().is_string() || column->type().is_boolean() ||
            column->type().interpretation() != n.interpretation()) {
            one_pass = false;
            break;
        }
        const FoldOperation operation = foldable ? FoldOperation::SUM
                                        : call->function_name() == "min" ? FoldOperation::MIN
                                                                         : FoldOperation::MAX;
        fold_of[i] = folds.size();
        folds.push_back(ColumnFold{operation, column, n.type(),
                                   n.type().is_unknowable() ? call->unknown_result() : call->null_result()});
    }
    std::vector<std::vector<Value>> result(group_count);
    if (one_pass) {
        const auto folded = fold_columns_by_group(ctx.env, working_set, positions, groups, group_count, folds);
        for (std::uint32_t group = 0; group < group_count; ++group) {
            result[group].reserve(g.roots.size());
            for (std::size_t i = 0; i < g.roots.size(); ++i)
                result[group].push_back(fold_of[i] ? folded[*fold_of[i]][group] : g.node(g.roots[i])->preevaluated_value());
        }
        return result;
    }
    // Group by group: the positions ordered by group (stably), then each group's span.
    std::vector<unsigned> breaks(static_cast<std::size_t>(group_count) + 1, 0);
    for (std::uint32_t p = 0; p < positions; ++p) {
        const std::uint32_t group = groups.at(p);
        if (group >= group_count) throw VANTREL_INTERNAL_ERROR("group number out of range");
        ++breaks[group + 1];
    }
    for (std::uint32_t group = 0; group < group_count; ++group) breaks[group + 1] += breaks[group];
    Table::WorkingSet ordered(positions);
    std::vector<unsigned> fill(breaks.begin(), breaks.end() - 1);
    for (std::uint32_t p = 0; p < positions; ++p) ordered[fill[groups.at(p)]++] = rows.row(p);
    ordered.set_ascending(false);
    const Table::WorkingSetContainer by_group(std::move(ordered));
    for (std::uint32_t group = 0; group < group_count; ++group) result[group] = summarize_group(by_group, breaks, group);
    return result;
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
