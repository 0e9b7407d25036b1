#include "genesis/cross_table_shape.hpp"

#include <string>

namespace Vantrel::Genesis {

namespace {

constexpr std::uint64_t MAX_COLUMNS = 0xFFFFFFFFu;

} // namespace

void check_cross_summary(const Expressions::Expression &expression) {
    // An explicit stack: summary expressions may be deep.
    std::vector<const Expressions::Expression *> stack{&expression};
    while (!stack.empty()) {
        const Expressions::Expression &node = *stack.back();
        stack.pop_back();
        switch (node.kind()) {
        case Expressions::ExpressionKind::KIND_UNARY: stack.push_back(&node.as_unary_operation()->operand()); break;
        case Expressions::ExpressionKind::KIND_BINARY:
            stack.push_back(&node.as_binary_operation()->rhs());
            stack.push_back(&node.as_binary_operation()->lhs());
            break;
        case Expressions::ExpressionKind::KIND_FUNCTION_CALL: {
            const Expressions::FunctionCall *call = node.as_function_call();
            if (call->name() == "row_number")
                throw VantrelError(node.origin(), "The 'row_number' function cannot be used in a cross summary");
            for (auto it = call->arguments().rbegin(); it != call->arguments().rend(); ++it) stack.push_back(&*it);
            break;
        }
        case Expressions::ExpressionKind::KIND_LITERAL:
        case Expressions::ExpressionKind::KIND_METAVAR: break;
        }
    }
}

void check_cross_summaries(const std::vector<ExpressionSemantics::Evaluator::ColumnDefinition> &cross_summaries) {
    for (const auto &summary : cross_summaries)
        if (summary.expression()) check_cross_summary(*summary.expression());
}

std::uint64_t CrossTableShape::column_count() const {
    return std::uint64_t(noncross_dimension_count) + noncross_summary_count +
           std::uint64_t(cross_tuple_count) * cross_summary_count;
}

std::uint64_t CrossTableShape::max_tuple_count(std::uint32_t noncross_dimension_count,
                                               std::uint32_t noncross_summary_count,
                                               std::uint32_t cross_summary_count) {
    // Counted in 64 bits, so that N + M beyond the bound leaves no room instead of wrapping
    // round to a huge allowance.
    const std::uint64_t fixed = std::uint64_t(noncross_dimension_count) + noncross_summary_count;
    if (fixed > MAX_COLUMNS) return 0;
    if (cross_summary_count == 0) return std::numeric_limits<std::uint32_t>::max();
    return (MAX_COLUMNS - fixed) / cross_summary_count;
}

void CrossTableShape::check_column_limit() const {
    if (column_count() <= MAX_COLUMNS) return;
    throw VantrelError("Too many columns in cross table (" + std::to_string(cross_tuple_count) +
                       " unique combinations of cross dimension values, " + std::to_string(cross_summary_count) +
                       " cross summaries, " + std::to_string(noncross_dimension_count) + " non-cross dimensions, " +
                       std::to_string(noncross_summary_count) + " non-cross summaries)");
}

Table::WorkingSet selected_cross_rows(const std::vector<std::uint32_t> &cell_break_indexes,
                                      std::uint32_t cross_tuple_count,
                                      const std::vector<std::uint32_t> &cross_tuple_ids,
                                      const Table::WorkingSet *row_selection) {
    VANTREL_ASSERT(!cross_tuple_ids.empty());
    VANTREL_ASSERT(cross_tuple_ids.size() < cross_tuple_count);
    VANTREL_ASSERT(cell_break_indexes.size() <= std::numeric_limits<std::uint32_t>::max());
    VANTREL_ASSERT(cell_break_indexes.size() % cross_tuple_count == 0);
    const std::size_t row_count = cell_break_indexes.size() / cross_tuple_count;
    for (const std::uint32_t tuple : cross_tuple_ids) VANTREL_ASSERT(tuple < cross_tuple_count);
    // Room for every selected cell; a selection that names a row twice is served too.
    const std::uint64_t selected_rows = row_selection ? row_selection->size() : row_count;
    const std::uint64_t selected_cells = selected_rows * cross_tuple_ids.size();
    VANTREL_ASSERT(selected_cells <= std::numeric_limits<std::uint32_t>::max());
    const auto initial_length = static_cast<std::uint32_t>(selected_cells);
    return Table::WorkingSet::generate(initial_length, [&](Table::WorkingSet &rows, std::uint32_t &cursor) {
        auto add_row = [&](std::size_t r) {
            VANTREL_ASSERT(r < row_count);
            for (const std::uint32_t tuple : cross_tuple_ids) {
                const std::uint32_t cell = cell_break_indexes[r * cross_tuple_count + tuple];
                if (cell != NO_CROSS_ROW) rows[cursor++] = cell;
            }
        };
        if (row_selection)
            for (std::uint32_t i = 0; i < row_selection->size(); ++i) add_row((*row_selection)[i]);
        else
            for (std::size_t r = 0; r < row_count; ++r) add_row(r);
    });
}

} // namespace Vantrel::Genesis
