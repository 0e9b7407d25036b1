// The chunk vector of boolean columns: one byte per value (0 false, 255 null, 254 unknown, any
// other byte true).
#pragma once

#include "chunk_table/raw_chunk_vector.hpp"
#include "chunk_table/typed_chunk_vector.hpp"

#include "types/boolean_value.hpp"

namespace Vantrel::ChunkTable {

class BooleanChunkVector final : public TypedChunkVector {
public:
    static constexpr ChunkVectorType TYPE = ChunkVectorType::boolean;

    void setup_cache(const ChunkVectorCacheSettings &settings) override { _data.setup_cache(settings); }
    void set_memory_budget(std::uint64_t bytes) override { _data.set_memory_budget(bytes); }
    ChunkVectorType type() const override { return TYPE; }
    Table::ColumnType ctype() const override;
    std::uint32_t size() const override { return _data.size(); }
    std::uint32_t null_count() const override { return _null_count; }
    std::uint32_t error_count() const override { return _error_count; }
    void add_null() override { add(BooleanValue::null()); }
    void add_unknown() override { add(BooleanValue::unknown()); }
    // "boolean falses=1 trues=2".
    std::ostream &describe(std::ostream &out) const override;
    void shrink_to_fit() override { _data.shrink_to_fit(); }
    void release_raw(ChunkSink sink) override { _data.release_raw(sink); }
    void for_all_chunks(ChunkVisitor visit) const override { _data.for_all_chunks(visit); }
    void remove_cache() override { _data.remove_cache(); }

    void add(BooleanValue value) {
        const std::uint8_t byte = value.raw();
        if (byte == 0)
            ++_false_count;
        else if (byte == BooleanValue::null_raw)
            ++_null_count;
        else if (byte == BooleanValue::unknown_raw)
            ++_error_count;
        _data.push_back(byte);
    }
    std::uint32_t false_count() const { return _false_count; }
    const RawChunkVector<std::uint8_t> &data() const { return _data; }

private:
    RawChunkVector<std::uint8_t> _data;
    std::uint32_t _error_count = 0;
    std::uint32_t _null_count = 0;
    std::uint32_t _false_count = 0;
};

} // namespace Vantrel::ChunkTable
