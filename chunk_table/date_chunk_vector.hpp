// The chunk vectors of date and period columns: 32-bit day numbers or period indices in an
// integer chunk vector, so the cells start one byte wide and widen as the values demand. At four
// bytes the column is always signed; four-byte unsigned cells (all values non-negative) are
// rewritten on the way out so that their null and error codes become the signed 32-bit codes.
#pragma once

#include "chunk_table/integer_chunk_vector.hpp"

#include "types/date_value.hpp"
#include "types/period_index_value.hpp"

#include <memory>

namespace Vantrel::ChunkTable {

// A 32-bit value with the codes 0x80000001 (null) and 0x80000000 (unknown) in the 64-bit
// encoding of the integer chunk vectors.
inline constexpr std::int64_t widen_int32_code(std::int32_t raw) {
    if (raw == std::numeric_limits<std::int32_t>::min() + 1) return NULL_INT64;
    if (raw == std::numeric_limits<std::int32_t>::min()) return ERROR_INT64;
    return raw;
}

namespace detail {

// The integer storage of date and period vectors with the four-byte rewrite on its way out.
class Int32ValuedChunkData {
public:
    // Signed when the cells are signed or four bytes wide.
    Table::TypeSignedness signedness() const;
    // Four-byte unsigned cells holding a null or an unknown value.
    bool needs_rewrite(const Table::ColumnType &ctype) const;
    void release_raw(ChunkSink sink, const Table::ColumnType &ctype);
    void for_all_chunks(ChunkVisitor visit, const Table::ColumnType &ctype) const;
    // Null when there is no ordinary value; InternalError/overflow when a value leaves 32 bits.
    std::int32_t minimum_raw() const;
    std::int32_t maximum_raw() const;

    IntegerChunkVector data;
};

} // namespace detail

class DateChunkVector final : public TypedChunkVector {
public:
    static constexpr ChunkVectorType TYPE = ChunkVectorType::date;

    void setup_cache(const ChunkVectorCacheSettings &settings) override { _d.data.setup_cache(settings); }
    void set_memory_budget(std::uint64_t bytes) override { _d.data.set_memory_budget(bytes); }
    ChunkVectorType type() const override { return TYPE; }
    Table::ColumnType ctype() const override;
    std::uint32_t size() const override { return _d.data.size(); }
    std::uint32_t null_count() const override { return _d.data.null_count(); }
    std::uint32_t error_count() const override { return _d.data.error_count(); }
    void add_null() override { _d.data.add(NULL_INT64); }
    void add_unknown() override { _d.data.add(ERROR_INT64); }
    // "date uint8 min=2000-01-01 max=2000-04-10".
    std::ostream &describe(std::ostream &out) const override;
    void shrink_to_fit() override { _d.data.shrink_to_fit(); }
    void release_raw(ChunkSink sink) override { _d.release_raw(std::move(sink), ctype()); }
    void for_all_chunks(ChunkVisitor visit) const override { _d.for_all_chunks(std::move(visit), ctype()); }
    void remove_cache() override { _d.data.remove_cache(); }

    void add(DateValue value) { _d.data.add(widen_int32_code(value.raw())); }
    DateValue minimum() const { return DateValue::from_raw(_d.minimum_raw()); }
    DateValue maximum() const { return DateValue::from_raw(_d.maximum_raw()); }
    const IntegerChunkVector &data() const { return _d.data; }

private:
    detail::Int32ValuedChunkData _d;
};

class PeriodChunkVector final : public TypedChunkVector {
public:
    static constexpr ChunkVectorType TYPE = ChunkVectorType::period;

    // The calendar may be empty (it is when the vector comes from generate).
    explicit PeriodChunkVector(Table::PeriodCalendarPtr calendar = {}) : _calendar(std::move(calendar)) {}

    void setup_cache(const ChunkVectorCacheSettings &settings) override { _d.data.setup_cache(settings); }
    void set_memory_budget(std::uint64_t bytes) override { _d.data.set_memory_budget(bytes); }
    ChunkVectorType type() const override { return TYPE; }
    // A period type carrying the vector's calendar.
    Table::ColumnType ctype() const override;
    std::uint32_t size() const override { return _d.data.size(); }
    std::uint32_t null_count() const override { return _d.data.null_count(); }
    std::uint32_t error_count() const override { return _d.data.error_count(); }
    void add_null() override { _d.data.add(NULL_INT64); }
    void add_unknown() override { _d.data.add(ERROR_INT64); }
    // "period int16 min=-3 max=250".
    std::ostream &describe(std::ostream &out) const override;
    void shrink_to_fit() override { _d.data.shrink_to_fit(); }
    void release_raw(ChunkSink sink) override { _d.release_raw(std::move(sink), ctype()); }
    void for_all_chunks(ChunkVisitor visit) const override { _d.for_all_chunks(std::move(visit), ctype()); }
    void remove_cache() override { _d.data.remove_cache(); }

    void add(PeriodIndexValue value) { _d.data.add(widen_int32_code(value.raw())); }
    PeriodIndexValue minimum() const;
    PeriodIndexValue maximum() const;
    Table::PeriodCalendarPtr calendar() const { return _calendar; }
    const IntegerChunkVector &data() const { return _d.data; }

private:
    Table::PeriodCalendarPtr _calendar;
    detail::Int32ValuedChunkData _d;
};

} // namespace Vantrel::ChunkTable
