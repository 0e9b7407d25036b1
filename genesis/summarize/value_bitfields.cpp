#include "genesis/summarize/value_bitfields.hpp"

#include "common/parallelism.hpp"
#include "table/cell_dispatch.hpp"

#include <vector>

namespace Vantrel::Genesis {

using Table::CellSentinels;

namespace {

// Sets the bit of every value among positions [first, first + count); the nullability test and
// the working-set indirection are decided outside the loop.
template <class Cell, bool Nullable, bool Indirect>
void _fill_bits(const Cell *cells, const std::uint32_t *rows, std::uint32_t first, std::uint32_t count,
                std::int64_t min, ValueBitfield &bits, std::atomic<bool> &has_null, std::atomic<bool> *has_unknown) {
    bool saw_null = false, saw_unknown = false, out_of_bounds = false;
    for (std::uint32_t p = first, end = first + count; p < end; ++p) {
        const Cell v = cells[Indirect ? rows[p] : p];
        if constexpr (Nullable) {
            if (v == CellSentinels<Cell>::null) {
                saw_null = true;
                continue;
            }
            if (has_unknown && v == CellSentinels<Cell>::error) {
                saw_unknown = true;
                continue;
            }
        }
        // A value outside the recorded bounds (stale bounds) is refused below instead of being
        // written outside the bitfield.
        const std::uint64_t d = static_cast<std::uint64_t>(static_cast<std::int64_t>(v)) - static_cast<std::uint64_t>(min);
        if (d >= bits.size()) [[unlikely]] {
            out_of_bounds = true;
            continue;
        }
        bits.set(static_cast<std::size_t>(d));
    }
    if (out_of_bounds) throw VantrelError("A column holds a value outside its recorded bounds");
    if (saw_null) has_null.exchange(true);
    if (saw_unknown) has_unknown->exchange(true);
}

template <class Cell>
void _fill_range(const Table::RawColumn &column, const Table::WorkingSet *ws, std::uint32_t first,
                 std::uint32_t count, std::int64_t min, ValueBitfield &bits, std::atomic<bool> &has_null,
                 std::atomic<bool> *has_unknown) {
    const Cell *cells = column.cells<Cell>();
    const std::uint32_t *rows = ws ? ws->data() : nullptr;
    // Cells with reserved codes are tested for only when the type may hold them.
    const bool tested = column.type().is_nullable() || (has_unknown && column.type().is_unknowable());
    if (tested) {
        if (rows) _fill_bits<Cell, true, true>(cells, rows, first, count, min, bits, has_null, has_unknown);
        else _fill_bits<Cell, true, false>(cells, rows, first, count, min, bits, has_null, has_unknown);
    } else {
        if (rows) _fill_bits<Cell, false, true>(cells, rows, first, count, min, bits, has_null, has_unknown);
        else _fill_bits<Cell, false, false>(cells, rows, first, count, min, bits, has_null, has_unknown);
    }
}

ValueBitfield _make_bitset(const Table::RawColumn &column, const Table::WorkingSet *working_set, std::int64_t min,
                           std::int64_t max, std::atomic<bool> &has_null, std::atomic<bool> *has_unknown,
                           const Vantrel::Env &env);

} // namespace

ValueBitfield make_bitset(const Table::RawColumn &column, const Table::WorkingSet *working_set, std::int64_t min,
                          std::int64_t max, std::atomic<bool> &has_null, const Vantrel::Env &env) {
    return _make_bitset(column, working_set, min, max, has_null, nullptr, env);
}

ValueBitfield _make_bitset_with_unknown(const Table::RawColumn &column, const Table::WorkingSet *working_set,
                                        std::int64_t min, std::int64_t max, std::atomic<bool> &has_null,
                                        std::atomic<bool> &has_unknown, const Vantrel::Env &env) {
    return _make_bitset(column, working_set, min, max, has_null, &has_unknown, env);
}

namespace {

ValueBitfield _make_bitset(const Table::RawColumn &column, const Table::WorkingSet *working_set, std::int64_t min,
                           std::int64_t max, std::atomic<bool> &has_null, std::atomic<bool> *has_unknown,
                           const Vantrel::Env &env) {
    const std::uint32_t n = working_set ? working_set->size() : column.row_count();
    const std::uint64_t p = max_thread_count(env);
    const std::uint64_t budget = static_cast<std::uint64_t>(VALUE_BITFIELD_LIMIT) / p;
    const std::uint64_t span = static_cast<std::uint64_t>(max - min);
    return Table::dispatch_integer_cells(column.type(), "unsigned 8-byte cells", [&](auto tag) {
        using Cell = typename decltype(tag)::type;
        if (span > budget) {
            ValueBitfield bits(span + 1);
            _fill_range<Cell>(column, working_set, 0, n, min, bits, has_null, has_unknown);
            return bits;
        }
        std::vector<ValueBitfield> parts(p);
        for (ValueBitfield &part : parts) part.resize(span + 1);
        parallel_for_rows(n, env, [&](std::uint64_t chunk, std::uint32_t first, std::uint32_t count) {
            _fill_range<Cell>(column, working_set, first, count, min, parts[chunk], has_null, has_unknown);
        });
        ValueBitfield result = std::move(parts[0]);
        for (std::size_t k = 1; k < parts.size(); ++k) result |= parts[k];
        return result;
    });
}

} // namespace

std::uint32_t _fill_column_from_bitset(Table::RawColumn &column, std::int64_t min, const ValueBitfield &bits,
                                       bool has_null, bool has_unknown) {
    return Table::dispatch_integer_cells(column.type(), "unsigned 8-byte cells", [&](auto tag) {
        using Cell = typename decltype(tag)::type;
        std::uint32_t i = 0;
        if (column.row_count() == 0) return i;
        Cell *out = static_cast<Cell *>(column.writable_head());
        if (has_null) out[i++] = CellSentinels<Cell>::null;
        if (has_unknown) out[i++] = CellSentinels<Cell>::error;
        for (std::size_t d = bits.find_first(); d != ValueBitfield::npos; d = bits.find_next(d))
            out[i++] = static_cast<Cell>(min + static_cast<std::int64_t>(d));
        return i;
    });
}

} // namespace Vantrel::Genesis
