// The chunk vector of datetime columns: raw 64-bit counts in a fixed 8-byte signed integer
// implementation that never widens.
#pragma once

#include "chunk_table/integer_chunk_vector_impl.hpp"
#include "chunk_table/typed_chunk_vector.hpp"

#include "types/datetime_value.hpp"

namespace Vantrel::ChunkTable {

class DateTimeChunkVector final : public TypedChunkVector {
public:
    static constexpr ChunkVectorType TYPE = ChunkVectorType::datetime;

    DateTimeChunkVector() = default;
    // Takes over an implementation a reader filled beforehand.
    explicit DateTimeChunkVector(IntegerChunkVectorImpl<std::int64_t> &&data) : _data(std::move(data)) {}

    void setup_cache(const ChunkVectorCacheSettings &settings) override { _data.setup_cache(settings); }
    void set_memory_budget(std::uint64_t bytes) override { _data.set_memory_budget(bytes); }
    ChunkVectorType type() const override { return TYPE; }
    // Always 8 bytes, signed.
    Table::ColumnType ctype() const override;
    std::uint32_t size() const override { return _data.size(); }
    std::uint32_t null_count() const override { return _data.null_count(); }
    std::uint32_t error_count() const override { return _data.error_count(); }
    void add_null() override { _data.add_value(NULL_INT64); }
    void add_unknown() override { _data.add_value(ERROR_INT64); }
    // "datetime " then " val=" or " min=" and " max=" with the datetime texts.
    std::ostream &describe(std::ostream &out) const override;
    void shrink_to_fit() override { _data.shrink_to_fit(); }
    void release_raw(ChunkSink sink) override { _data.release_raw(std::move(sink)); }
    void for_all_chunks(ChunkVisitor visit) const override { _data.for_all_chunks(std::move(visit)); }
    void remove_cache() override { _data.remove_cache(); }

    // The raw count goes through the 8-byte implementation, which never widens.
    void add(DateTimeValue value) { _data.add_value(value.raw()); }
    DateTimeValue minimum() const;
    DateTimeValue maximum() const;

    IntegerChunkVectorImpl<std::int64_t> &data() { return _data; }
    const IntegerChunkVectorImpl<std::int64_t> &data() const { return _data; }

private:
    IntegerChunkVectorImpl<std::int64_t> _data;
};

} // namespace Vantrel::ChunkTable
