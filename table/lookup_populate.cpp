// Writing the value columns of a lookup: the walk over the destinations vector that writes each
// key's representative, and the fill that passes it down the successor chains.
#include "table/lookup_internals.hpp"

#include "common/env.hpp"
#include "common/parallelism.hpp"

#include <type_traits>

namespace Vantrel::Table {

std::uint64_t unknown_cell_bits(const ColumnType &type) {
    switch (type.width()) {
    case 1: return type.is_signed() ? 0x80 : 0xFE;
    case 2: return type.is_signed() ? 0x8000 : 0xFFFE;
    case 4: return type.is_signed() ? 0x80000000u : 0xFFFFFFFEu;
    default: return type.is_double() ? 0x7FF8000000000000ull : 0x8000000000000000ull;
    }
}

namespace {

template <unsigned W>
using CellOfWidth = std::conditional_t<
    W == 1, std::uint8_t, std::conditional_t<W == 2, std::uint16_t, std::conditional_t<W == 4, std::uint32_t, std::uint64_t>>>;

const std::string STRICT_WARNING_TAIL = " includes unknown because there were unique column values  for duplicate key values.";

} // namespace

template <int A, int B>
template <int Summary, class Cell, class BaseRows, class LookupRows>
bool DestinationsVectorReader<A, B>::sparsely_populate_column(const Cell *lookup_cells, Cell *output_cells,
                                                             const BaseRows &base_rows, const LookupRows &lookup_rows,
                                                             std::uint32_t flag_count, Cell unknown, const Name &name,
                                                             const Origin &origin, const Logger *logger) const {
    ScopedLabelTimer timer("Sparsely populate column: " + quoted(name));
    const std::uint32_t *entries = _destinations.data();
    const std::uint32_t count = _destinations.size();
    bool wrote_unknown = false;
    if (count > 0 && entries[0] != NO_DESTINATION) {
        store_cell<Cell>(output_cells, base_rows[entries[0]], unknown);
        wrote_unknown = true;
    }
    std::vector<std::uint8_t> filled;
    if constexpr (Summary != 2) filled.assign(flag_count, 0);
    bool conflict = false;
    std::uint32_t position = NO_POSITION; // one before lookup position 0
    for (std::uint32_t e = 1; e < count; ++e) {
        const std::uint32_t entry = entries[e];
        std::uint32_t destination;
        if constexpr (A == 1) {
            if (entry & 0x80000000u) {
                destination = ~entry;
            } else {
                ++position;
                if (entry == NO_DESTINATION) continue;
                destination = entry;
            }
        } else {
            ++position;
            if (entry == NO_DESTINATION) continue;
            destination = entry;
        }
        const Cell value = load_cell<Cell>(lookup_cells, lookup_rows[position]);
        const std::uint32_t row = base_rows[destination];
        if constexpr (Summary == 1) {
            if (!filled[destination]) {
                store_cell<Cell>(output_cells, row, value);
                filled[destination] = 1;
            }
        } else if constexpr (Summary == 2) {
            store_cell<Cell>(output_cells, row, value);
        } else {
            if (!filled[destination]) {
                store_cell<Cell>(output_cells, row, value);
            } else if (load_cell<Cell>(output_cells, row) != value) {
                store_cell<Cell>(output_cells, row, unknown);
                conflict = true;
            }
            filled[destination] = 1;
        }
    }
    if (conflict && logger)
        logger->warning(with_origin(origin, "Lookup output column " + quoted(name) + STRICT_WARNING_TAIL));
    return wrote_unknown || conflict;
}

template <int A, int B>
void DestinationsVectorReader<A, B>::sparsely_populate(const WorkingSet *base_ws, const TableBase &lookup_table,
                                                       const WorkingSet *lookup_ws,
                                                       const std::vector<unsigned int> &value_columns,
                                                       std::vector<RawColumn> &outputs, LookupSummary summary,
                                                       std::uint32_t base_row_count, const Origin &origin,
                                                       const Logger *logger, const Env *env) const {
    ScopedLabelTimer timer("Sparsely populate columns.");
    const std::uint32_t flag_count = base_ws ? base_ws->size() : base_row_count;
    TaskList tasks;
    tasks.reserve(value_columns.size());
    for (std::size_t i = 0; i < value_columns.size(); ++i) {
        tasks.push_back([&, i] {
            const unsigned c = value_columns[i];
            const ColumnType type = lookup_table.column_type(c);
            const int summary_choice = static_cast<int>(summary);
            if (summary_choice < 1 || summary_choice > 3) throw InternalError("Bad value!");
            auto body = [&]<class Cell, class HasBaseWS, class HasLookupWS>(std::type_identity<Cell>, HasBaseWS, HasLookupWS) {
                const Cell unknown = static_cast<Cell>(unknown_cell_bits(type));
                const std::uint32_t *base_ws_head = base_ws ? base_ws->data() : nullptr;
                const std::uint32_t *lookup_ws_head = lookup_ws ? lookup_ws->data() : nullptr;
                if constexpr (HasBaseWS::value) VANTREL_ASSERT(base_ws_head);
                if constexpr (HasLookupWS::value) VANTREL_ASSERT(lookup_ws_head);
                using BaseRows = std::conditional_t<HasBaseWS::value, const std::uint32_t *, TrivialPointer<unsigned int>>;
                using LookupRows = std::conditional_t<HasLookupWS::value, const std::uint32_t *, TrivialPointer<unsigned int>>;
                const BaseRows base_rows(base_ws_head);
                const LookupRows lookup_rows(lookup_ws_head);
                const auto *source = static_cast<const Cell *>(lookup_table.column_head(c));
                VANTREL_ASSERT(source || lookup_table.row_count() == 0);
                RawColumn &output = outputs[i];
                auto *destination = output.row_count() ? static_cast<Cell *>(output.writable_head()) : nullptr;
                bool wrote;
                switch (summary_choice) {
                case 1:
                    wrote = sparsely_populate_column<1>(source, destination, base_rows, lookup_rows, flag_count,
                                                        unknown, output.name(), origin, logger);
                    break;
                case 2:
                    wrote = sparsely_populate_column<2>(source, destination, base_rows, lookup_rows, flag_count,
                                                        unknown, output.name(), origin, logger);
                    break;
                default:
                    wrote = sparsely_populate_column<3>(source, destination, base_rows, lookup_rows, flag_count,
                                                        unknown, output.name(), origin, logger);
                    break;
                }
                if (wrote) output.set_has_errors();
            };
            dispatch_width(type.width(), [&](auto cell) {
                dispatch_bool(base_ws != nullptr, [&](auto has_base_ws) {
                    dispatch_bool(lookup_ws != nullptr, [&](auto has_lookup_ws) { body(cell, has_base_ws, has_lookup_ws); });
                });
            });
        });
    }
    if (env) {
        run_in_parallel(tasks, *env);
    } else {
        for (Task &task : tasks) task();
    }
}

template class DestinationsVectorReader<1, 1>;
template class DestinationsVectorReader<0, 1>;

template <unsigned N>
void assert_aligned(std::uint64_t head) {
    VANTREL_ASSERT(0 == head % 2);
    if constexpr (N > 2) assert_aligned<N / 2>(head / 2);
}

template void assert_aligned<2>(std::uint64_t);
template void assert_aligned<4>(std::uint64_t);
template void assert_aligned<8>(std::uint64_t);

template <bool WithWS, unsigned W>
void fill_sparse_column(RawColumn &column, std::uint32_t count, const unsigned int *base_indirection,
                        const unsigned int *successors) {
    using Cell = CellOfWidth<W>;
    if constexpr (!WithWS) count = column.row_count();
    if (count <= 1) return;
    auto *cells = static_cast<Cell *>(column.writable_head());
    if constexpr (W > 1) assert_aligned<W>(reinterpret_cast<std::uint64_t>(cells));
    if constexpr (WithWS) {
        VANTREL_ASSERT(base_indirection);
        for (std::uint32_t i = count - 1; i >= 1; --i) {
            const std::uint32_t j = successors[i];
            if (j != NO_POSITION) cells[base_indirection[j]] = cells[base_indirection[i]];
        }
    } else {
        const TrivialPointer<unsigned int> identity(base_indirection);
        for (std::uint32_t i = count - 1; i >= 1; --i) {
            const std::uint32_t j = successors[i];
            if (j != NO_POSITION) cells[identity[j]] = cells[identity[i]];
        }
    }
}

#define VANTREL_FILL_SPARSE_COLUMN(WITH_WS, W)                                                                        \
    template void fill_sparse_column<WITH_WS, W>(RawColumn &, std::uint32_t, const unsigned int *, const unsigned int *);
VANTREL_FILL_SPARSE_COLUMN(true, 1)
VANTREL_FILL_SPARSE_COLUMN(true, 2)
VANTREL_FILL_SPARSE_COLUMN(true, 4)
VANTREL_FILL_SPARSE_COLUMN(true, 8)
VANTREL_FILL_SPARSE_COLUMN(false, 1)
VANTREL_FILL_SPARSE_COLUMN(false, 2)
VANTREL_FILL_SPARSE_COLUMN(false, 4)
VANTREL_FILL_SPARSE_COLUMN(false, 8)
#undef VANTREL_FILL_SPARSE_COLUMN

void fill_sparse_column_task(RawColumn &column, const WorkingSet *base_ws, const std::vector<std::uint32_t> &successors) {
    const unsigned width = column.type().width();
    const std::uint32_t *rows = base_ws ? base_ws->data() : nullptr;
    ScopedLabelTimer timer("Fill sparse column with width = " + std::to_string(width) + " and " + (rows ? "a " : "no ") +
                           "ws.");
    dispatch_width(width, [&]<class Cell>(std::type_identity<Cell>) {
        constexpr unsigned W = sizeof(Cell);
        if (rows)
            fill_sparse_column<true, W>(column, base_ws->size(), rows, successors.data());
        else
            fill_sparse_column<false, W>(column, 0, nullptr, successors.data());
    });
}

} // namespace Vantrel::Table
