// The chunk vector of fixed100 columns: counts of hundredths in an integer chunk vector, so the
// cells start one byte wide and widen as the values demand.
#pragma once

#include "chunk_table/integer_chunk_vector.hpp"

#include "types/fixed100_value.hpp"

namespace Vantrel::ChunkTable {

class Fixed100ChunkVector final : public TypedChunkVector {
public:
    static constexpr ChunkVectorType TYPE = ChunkVectorType::fixed100;

    void setup_cache(const ChunkVectorCacheSettings &settings) override { _data.setup_cache(settings); }
    void set_memory_budget(std::uint64_t bytes) override { _data.set_memory_budget(bytes); }
    ChunkVectorType type() const override { return TYPE; }
    // Fixed100 of the current width, signed at 8 bytes or when the cells are signed.
    Table::ColumnType ctype() const override;
    std::uint32_t size() const override { return _data.size(); }
    std::uint32_t null_count() const override { return _data.null_count(); }
    std::uint32_t error_count() const override { return _data.error_count(); }
    void add_null() override { _data.add(NULL_INT64); }
    void add_unknown() override { _data.add(ERROR_INT64); }
    // "fixed100 int16 nulls=1 zeros=2 nzmin=-0.05 nzmax=3.5".
    std::ostream &describe(std::ostream &out) const override;
    void shrink_to_fit() override { _data.shrink_to_fit(); }
    void release_raw(ChunkSink sink) override { _data.release_raw(std::move(sink)); }
    void for_all_chunks(ChunkVisitor visit) const override { _data.for_all_chunks(std::move(visit)); }
    void remove_cache() override { _data.remove_cache(); }

    void add(Fixed100Value value) { _data.add(value.raw()); }
    std::uint32_t zero_count() const { return _data.zero_count(); }
    // Zeros included; null when there is no ordinary value.
    Fixed100Value minimum() const { return Fixed100Value::from_raw(_data.minimum()); }
    Fixed100Value maximum() const { return Fixed100Value::from_raw(_data.maximum()); }

    IntegerChunkVector &data() { return _data; }
    const IntegerChunkVector &data() const { return _data; }

private:
    IntegerChunkVector _data;
};

} // namespace Vantrel::ChunkTable
