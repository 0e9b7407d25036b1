#include "table/break_squash.hpp"

#include "table/key_cells.hpp"

namespace Vantrel::Table {

namespace {

// One compared column: its cells and the comparison chosen for its type.
struct BreakSquashKey {
    using Compare = bool (*)(const void *cells, std::uint32_t a, std::uint32_t b);
    const void *cells;
    Compare compare;
};

template <class Cell>
bool same_cell(const void *cells, std::uint32_t a, std::uint32_t b) {
    return load_cell<Cell>(cells, a) == load_cell<Cell>(cells, b);
}

// Doubles compare as doubles: a NaN equals nothing, 0.0 equals -0.0.
bool same_double(const void *cells, std::uint32_t a, std::uint32_t b) {
    return load_cell<double>(cells, a) == load_cell<double>(cells, b);
}

BreakSquashKey::Compare _break_squash_function(const ColumnType &type) {
    if (type.is_double()) return &same_double;
    switch (type.width()) {
    case 1: return &same_cell<std::uint8_t>;
    case 2: return &same_cell<std::uint16_t>;
    case 4: return &same_cell<std::uint32_t>;
    case 8: return &same_cell<std::uint64_t>;
    default: throw InternalError("invalid column type");
    }
}

// Equal in every key; the keys are tested from the last to the first, and the first difference
// ends the test.
class RowEquality {
public:
    explicit RowEquality(const std::vector<const RawColumn *> &columns) {
        for (const RawColumn *column : columns) _keys.push_back({column->head(), _break_squash_function(column->type())});
    }

    bool operator()(std::uint32_t a, std::uint32_t b) const {
        for (std::size_t i = _keys.size(); i-- > 0;)
            if (!_keys[i].compare(_keys[i].cells, a, b)) return false;
        return true;
    }

private:
    std::vector<BreakSquashKey> _keys;
};

} // namespace

std::function<bool(std::uint32_t, std::uint32_t)> row_equality(const std::vector<const RawColumn *> &columns) {
    if (columns.empty()) return [](std::uint32_t, std::uint32_t) { return true; };
    return RowEquality(columns);
}

WorkingSetBreaks break_squash(const WorkingSetContainer &rows, const WorkingSetBreaks &breaks,
                              const std::vector<const RawColumn *> &columns) {
    breaks.validate(rows.row_count());
    std::vector<std::uint32_t> out{breaks[0]};
    const std::size_t n = breaks.boundary_count();
    if (n >= 2) {
        if (!columns.empty()) {
            const RowEquality equal(columns);
            std::uint32_t reference = rows.row(breaks[0]);
            for (std::size_t i = 1; i + 1 < n; ++i) {
                const std::uint32_t row = rows.row(breaks[i]);
                if (!equal(reference, row)) {
                    out.push_back(breaks[i]);
                    reference = row;
                }
            }
        }
        out.push_back(breaks[n - 1]);
    }
    WorkingSetBreaks result(std::move(out));
    result.validate(rows.row_count());
    return result;
}

} // namespace Vantrel::Table
