// The chunk vector of integer columns, and the integer storage inside the fixed100, date, period
// and string chunk vectors. Values arrive in the 64-bit encoding of IntegerValue and are stored
// in the narrowest packed width that has held every value so far.
#pragma once

#include "chunk_table/integer_chunk_vector_impl.hpp"
#include "chunk_table/typed_chunk_vector.hpp"

#include <cstdint>
#include <functional>

namespace Vantrel::ChunkTable {

// The least and greatest ordinary value an integer implementation holds, zeros included: from
// the non-zero extremes and the zero count; the null value (INT64_MIN + 1) when there is none.
std::int64_t packed_minimum(const IntegerChunkVectorImplBase &impl);
std::int64_t packed_maximum(const IntegerChunkVectorImplBase &impl);

class IntegerChunkVector final : public TypedChunkVector {
public:
    static constexpr ChunkVectorType TYPE = ChunkVectorType::integer;

    // Starts with 1-byte unsigned cells.
    IntegerChunkVector();
    ~IntegerChunkVector() override;
    IntegerChunkVector(const IntegerChunkVector &) = delete;
    IntegerChunkVector &operator=(const IntegerChunkVector &) = delete;

    void setup_cache(const ChunkVectorCacheSettings &settings) override { _impl->setup_cache(settings); }
    void set_memory_budget(std::uint64_t bytes) override { _impl->set_memory_budget(bytes); }
    ChunkVectorType type() const override { return TYPE; }
    // Integer of the current width, signed when the width is; error and nullable bits from the
    // counts. A new vector's type is the code 32.
    Table::ColumnType ctype() const override;
    std::uint32_t size() const override { return _impl->size(); }
    std::uint32_t null_count() const override { return _impl->null_count(); }
    std::uint32_t error_count() const override { return _impl->error_count(); }
    void add_null() override { add(NULL_INT64); }
    void add_unknown() override { add(ERROR_INT64); }
    // The verbose description: "int8 nulls=1 zeros=1 nzmin=-3 nzmax=7".
    std::ostream &describe(std::ostream &out) const override { return _impl->describe(out, true); }
    void shrink_to_fit() override { _impl->shrink_to_fit(); }
    void release_raw(ChunkSink sink) override { _impl->release_raw(std::move(sink)); }
    void for_all_chunks(ChunkVisitor visit) const override { _impl->for_all_chunks(std::move(visit)); }
    void remove_cache() override { _impl->remove_cache(); }

    // Appends a value (null INT64_MIN + 1, unknown INT64_MIN); widens the cells when needed.
    void add(std::int64_t value) {
        switch (_kind) {
        case IntegerCellKind::u8: _add<std::uint8_t>(value); break;
        case IntegerCellKind::i8: _add<std::int8_t>(value); break;
        case IntegerCellKind::u16: _add<std::uint16_t>(value); break;
        case IntegerCellKind::i16: _add<std::int16_t>(value); break;
        case IntegerCellKind::u32: _add<std::uint32_t>(value); break;
        case IntegerCellKind::i32: _add<std::int32_t>(value); break;
        case IntegerCellKind::i64: _add<std::int64_t>(value); break;
        }
    }

    std::uint32_t zero_count() const { return _impl->zero_count(); }
    std::int64_t nonzero_minimum() const { return _impl->nonzero_minimum(); }
    std::int64_t nonzero_maximum() const { return _impl->nonzero_maximum(); }
    // The least and greatest ordinary value, zeros included; the null value when there is none.
    std::int64_t minimum() const { return packed_minimum(*_impl); }
    std::int64_t maximum() const { return packed_maximum(*_impl); }
    std::uint8_t width() const { return _impl->width(); }
    bool is_signed() const { return _impl->is_signed(); }
    IntegerCellKind cell_kind() const { return _kind; }

    void release_raw_map(ChunkSink sink, const std::int64_t *map) { _impl->release_raw_map(std::move(sink), map); }
    void release_values(std::function<void(std::int64_t)> f) { _impl->release_values(std::move(f)); }
    // The typed form of release_values: f(int64) for every cell, with no call through a function
    // object per cell.
    template <class F>
    void consume_values(F &&f) {
        visit_impl([&](auto &impl) { impl.consume_values(f); });
    }

    // Calls f with the implementation as its own class.
    template <class F>
    decltype(auto) visit_impl(F &&f) {
        switch (_kind) {
        case IntegerCellKind::u8: return f(static_cast<IntegerChunkVectorImpl<std::uint8_t> &>(*_impl));
        case IntegerCellKind::i8: return f(static_cast<IntegerChunkVectorImpl<std::int8_t> &>(*_impl));
        case IntegerCellKind::u16: return f(static_cast<IntegerChunkVectorImpl<std::uint16_t> &>(*_impl));
        case IntegerCellKind::i16: return f(static_cast<IntegerChunkVectorImpl<std::int16_t> &>(*_impl));
        case IntegerCellKind::u32: return f(static_cast<IntegerChunkVectorImpl<std::uint32_t> &>(*_impl));
        case IntegerCellKind::i32: return f(static_cast<IntegerChunkVectorImpl<std::int32_t> &>(*_impl));
        case IntegerCellKind::i64: break;
        }
        return f(static_cast<IntegerChunkVectorImpl<std::int64_t> &>(*_impl));
    }

    const IntegerChunkVectorImplBase &impl() const { return *_impl; }

private:
    template <class T>
    void _add(std::int64_t value) {
        auto *impl = static_cast<IntegerChunkVectorImpl<T> *>(_impl);
        IntegerChunkVectorImplBase *result = impl->add_value(value);
        if (result != impl) [[unlikely]]
            _replace(result);
    }
    // The old implementation is already gone.
    void _replace(IntegerChunkVectorImplBase *impl) noexcept {
        _impl = impl;
        _kind = impl->cell_kind();
    }

    IntegerChunkVectorImplBase *_impl;
    IntegerCellKind _kind = IntegerCellKind::u8;
};

} // namespace Vantrel::ChunkTable
