// The chunk vector of double columns: 8-byte IEEE doubles as added (minus infinity null, any NaN
// unknown), with counts of nulls, unknown values and zeros and the non-zero extremes.
#pragma once

#include "chunk_table/raw_chunk_vector.hpp"
#include "chunk_table/typed_chunk_vector.hpp"

#include "types/double_value.hpp"

#include <bit>
#include <cmath>

namespace Vantrel::ChunkTable {

// The NaN that add_unknown stores.
inline constexpr std::uint64_t DOUBLE_UNKNOWN_BITS = 0x7FF8000000000000ull;

class DoubleChunkVector final : public TypedChunkVector {
public:
    static constexpr ChunkVectorType TYPE = ChunkVectorType::double_;

    void setup_cache(const ChunkVectorCacheSettings &settings) override { _data.setup_cache(settings); }
    void set_memory_budget(std::uint64_t bytes) override { _data.set_memory_budget(bytes); }
    ChunkVectorType type() const override { return TYPE; }
    Table::ColumnType ctype() const override;
    std::uint32_t size() const override { return _data.size(); }
    std::uint32_t null_count() const override { return _null_count; }
    std::uint32_t error_count() const override { return _error_count; }
    void add_null() override { add(DoubleValue::null()); }
    void add_unknown() override { add(DoubleValue::from_raw(std::bit_cast<double>(DOUBLE_UNKNOWN_BITS))); }
    // "double nulls=1 zeros=2 nzmin=-1.5 nzmax=3".
    std::ostream &describe(std::ostream &out) const override;
    void shrink_to_fit() override { _data.shrink_to_fit(); }
    void release_raw(ChunkSink sink) override { _data.release_raw(sink); }
    void for_all_chunks(ChunkVisitor visit) const override { _data.for_all_chunks(visit); }
    void remove_cache() override { _data.remove_cache(); }

    void add(DoubleValue value) {
        const double v = value.raw();
        if (v == -HUGE_VAL) {
            ++_null_count;
        } else if (v == 0.0) {
            ++_zero_count;
        } else if (v == v) {
            if (_nonzero_minimum == 0.0) {
                _nonzero_minimum = _nonzero_maximum = v;
            } else {
                if (v < _nonzero_minimum) _nonzero_minimum = v;
                if (v > _nonzero_maximum) _nonzero_maximum = v;
            }
        } else {
            ++_error_count;
        }
        _data.push_back(value);
    }

    std::uint32_t zero_count() const { return _zero_count; }
    // 0.0 until a non-zero ordinary value arrives.
    double nonzero_minimum() const { return _nonzero_minimum; }
    double nonzero_maximum() const { return _nonzero_maximum; }
    RawChunkVector<DoubleValue> &data() { return _data; }
    const RawChunkVector<DoubleValue> &data() const { return _data; }

private:
    RawChunkVector<DoubleValue> _data;
    std::uint32_t _null_count = 0;
    std::uint32_t _error_count = 0;
    std::uint32_t _zero_count = 0;
    double _nonzero_minimum = 0.0;
    double _nonzero_maximum = 0.0;
};

} // namespace Vantrel::ChunkTable
