#include "table/quicksort.hpp"

#include <bit>
#include <type_traits>

namespace Vantrel::Table {

namespace {

constexpr std::uint16_t DOUBLE_INTERPRETATION = 96;

bool is_double_key(const ArrangeRowIndirectionColumn &key) {
    return (key.column->type().code() & ColumnType::INTERPRETATION_MASK) == DOUBLE_INTERPRETATION;
}

int cell_width(const ArrangeRowIndirectionColumn &key) { return static_cast<int>(key.column->type().width()); }

} // namespace

void QuicksortColumn::finish(int global_width) {
    VANTREL_ASSERT(value_width <= global_width);
    const int cells = cell_width(*column);
    if (cells < global_width) value_width = cells;
    while (2 * value_width <= global_width) value_width *= 2;
    if (!std::has_single_bit(static_cast<unsigned>(value_width))) value_width = global_width;
}

std::vector<QuicksortColumn> make_quicksort_columns(const ArrangeRowIndirectionColumn *first,
                                                    const ArrangeRowIndirectionColumn *last, int &index_bytes) {
    const std::uint32_t rows = first->column->row_count();
    index_bytes = rows >= (1u << 24) ? 4 : (rows >= (1u << 16) ? 3 : 2);
    std::vector<QuicksortColumn> columns;
    columns.reserve(static_cast<std::size_t>(last - first));
    int global_width = 0;
    bool wide = false;
    for (const ArrangeRowIndirectionColumn *key = first; key != last; ++key) {
        columns.push_back({cell_width(*key), key});
        global_width = std::max(global_width, cell_width(*key));
        if (is_double_key(*key) || !key->roller.is_identity()) wide = true;
    }
    if (wide) global_width = 8;
    for (QuicksortColumn &column : columns) column.finish(global_width);
    return columns;
}

std::optional<PadHolderLayout> select_pad_holder_settings(int value_width, int holder_bytes, int index_bytes,
                                                          bool is_double) {
    if (index_bytes < 2 || index_bytes > 4) throw VANTREL_INTERNAL_ERROR("Bad value!");
    if (holder_bytes != 4 && holder_bytes != 8 && holder_bytes != 16) throw VANTREL_INTERNAL_ERROR("Bad value!");
    if (value_width != 1 && value_width != 2 && value_width != 4 && value_width != 8)
        throw VANTREL_INTERNAL_ERROR("Bad value!");
    std::optional<PadHolderLayout> layout;
    if (value_width == 8 || holder_bytes == 16)
        layout = PadHolderLayout::S16_8_4;
    else if (holder_bytes == 8)
        layout = PadHolderLayout::S8_4_4;
    else if (index_bytes == 2)
        layout = PadHolderLayout::S4_2_2;
    else if (index_bytes == 3)
        layout = PadHolderLayout::S4_1_3;
    if (is_double && layout != PadHolderLayout::S16_8_4) return std::nullopt;
    return layout;
}

namespace {

int holder_bytes_for(const std::vector<QuicksortColumn> &columns, int index_bytes) {
    int widest = 0;
    for (const QuicksortColumn &column : columns) widest = std::max(widest, column.value_width);
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(widest + index_bytes)));
}

} // namespace

QuicksortPlan plan_quicksort(const ArrangeRowIndirectionColumn *first, const ArrangeRowIndirectionColumn *last) {
    QuicksortPlan plan;
    if (first == last) return plan;
    const std::vector<QuicksortColumn> columns = make_quicksort_columns(first, last, plan.index_bytes);
    plan.holder_bytes = holder_bytes_for(columns, plan.index_bytes);
    for (const QuicksortColumn &column : columns) {
        plan.global_width = std::max(plan.global_width, column.value_width);
        const auto layout =
            select_pad_holder_settings(column.value_width, plan.holder_bytes, plan.index_bytes, is_double_key(*column.column));
        VANTREL_ASSERT(layout);
        plan.layouts.push_back(*layout);
    }
    return plan;
}

namespace {

// Calls f with the storage type of the key column's cells.
template <class F>
ArrangeFunction with_storage_type(const ColumnType &type, F &&f) {
    if ((type.code() & ColumnType::INTERPRETATION_MASK) == DOUBLE_INTERPRETATION) return f(std::type_identity<double>{});
    const bool s = type.is_signed();
    switch (type.width()) {
    case 1: return s ? f(std::type_identity<signed char>{}) : f(std::type_identity<unsigned char>{});
    case 2: return s ? f(std::type_identity<short>{}) : f(std::type_identity<unsigned short>{});
    case 4: return s ? f(std::type_identity<int>{}) : f(std::type_identity<unsigned int>{});
    default:
        if (s) return f(std::type_identity<std::int64_t>{});
        unreachable();
    }
}

template <class F>
ArrangeFunction with_layout(PadHolderLayout layout, F &&f) {
    switch (layout) {
    case PadHolderLayout::S4_2_2: return f(std::type_identity<PadHolderSettings422>{});
    case PadHolderLayout::S4_1_3: return f(std::type_identity<PadHolderSettings413>{});
    case PadHolderLayout::S8_4_4: return f(std::type_identity<PadHolderSettings844>{});
    case PadHolderLayout::S16_8_4: return f(std::type_identity<PadHolderSettings1684>{});
    }
    unreachable();
}

template <class T, class Roller, bool MapReserved, class Settings>
ArrangeFunction make_typed(const void *head, const Roller *roller, bool descending, const ArrangeFunction &next) {
    constexpr bool is_double = std::is_same_v<T, double>;
    constexpr bool reserved_at_top = std::is_unsigned_v<T> && std::is_same_v<Roller, IdentityRoller>;
    using Column = ColumnReader::F<T>;
    using Rollup = RollupAdjustor::F<Roller, MapReserved, Column>;
    using Reader = NullUnknownAdjustor::F<reserved_at_top, Rollup>;
    if constexpr (is_double && !std::is_same_v<Settings, PadHolderSettings1684>) {
        unreachable();
    } else {
        Column column(head);
        Rollup rollup = [&] {
            if constexpr (std::is_same_v<Roller, IdentityRoller>)
                return Rollup{column};
            else
                return Rollup{*roller, column};
        }();
        return TypedArrangeFunction<Settings, Reader, is_double>{Reader{rollup}, descending, &next};
    }
}

} // namespace

ArrangeFunction single_quicksort_arrange_function(const QuicksortColumn &column, char index_bytes, char holder_bytes,
                                                  const ArrangeFunction &next) {
    const ArrangeRowIndirectionColumn &key = *column.column;
    const ColumnType &type = key.column->type();
    const void *head = key.column->head();
    const bool map_reserved = (type.code() & (ColumnType::NULLABLE_BIT | ColumnType::UNKNOWABLE_BIT)) != 0;
    const std::optional<PadHolderLayout> layout =
        select_pad_holder_settings(column.value_width, holder_bytes, index_bytes, is_double_key(key));
    if (!layout) throw_assertion_failure("out", __FILE__, __LINE__, __PRETTY_FUNCTION__);
    VANTREL_ASSERT(head);

    return with_storage_type(type, [&]<class T>(std::type_identity<T>) -> ArrangeFunction {
        return key.roller.visit([&]<class Roller>(const Roller &roller) -> ArrangeFunction {
            // Date rollers exist for the storage types a date column can have.
            if constexpr (!std::is_same_v<Roller, IdentityRoller> &&
                          (std::is_same_v<T, double> || std::is_same_v<T, std::int64_t> ||
                           std::is_same_v<T, unsigned int>)) {
                unreachable();
            } else {
                return with_layout(*layout, [&]<class Settings>(std::type_identity<Settings>) -> ArrangeFunction {
                    if (map_reserved)
                        return make_typed<T, Roller, true, Settings>(head, &roller, key.descending, next);
                    return make_typed<T, Roller, false, Settings>(head, &roller, key.descending, next);
                });
            }
        });
    });
}

WorkingSetArrangeFunction quicksort_arrange_function(const ArrangeRowIndirectionColumn *first,
                                                     const ArrangeRowIndirectionColumn *last) {
    if (first == last) return {};
    int index_bytes = 0;
    const std::vector<QuicksortColumn> columns = make_quicksort_columns(first, last, index_bytes);
    const int holder_bytes = holder_bytes_for(columns, index_bytes);
    // The chain is allocated once and never resized: element i keeps a pointer to element i + 1.
    auto chain = std::make_shared<std::vector<ArrangeFunction>>(columns.size() + 1);
    for (std::size_t i = columns.size(); i-- > 0;)
        (*chain)[i] = single_quicksort_arrange_function(columns[i], static_cast<char>(index_bytes),
                                                        static_cast<char>(holder_bytes), (*chain)[i + 1]);
    return [chain = std::shared_ptr<const std::vector<ArrangeFunction>>(std::move(chain))](
               WorkingSet &working_set, bool rows_are_row_numbers, std::uint32_t begin, std::uint32_t count,
               std::vector<unsigned> *breaks, const Env &env) {
        if (count == 0) return;
        (*chain)[0](begin, working_set.data() + begin, count, breaks,
                    rows_are_row_numbers ? PackedPointerInterpretation::RowIndices
                                         : PackedPointerInterpretation::AllRows,
                    env);
    };
}

} // namespace Vantrel::Table
