// The storage of integer columns under construction: one implementation per packed cell width.
// A column starts with 1-byte unsigned cells; when a value does not fit, the implementation
// replaces itself by one of the first width, in the order int8, uint16, int16, uint32, int32,
// int64, whose range holds the least and the greatest non-zero value seen so far, moving every
// stored value across (spilled chunks included) with the null and error codes translated.
// Nothing ever narrows a column again.
#pragma once

#include "chunk_table/packed_integer_value.hpp"
#include "chunk_table/raw_chunk_vector.hpp"

#include "common/vantrel_error.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

namespace Vantrel::ChunkTable {

// The seven cell widths, for dispatching typed loops without virtual calls.
enum class IntegerCellKind : std::uint8_t { u8, i8, u16, i16, u32, i32, i64 };

template <class T>
constexpr IntegerCellKind integer_cell_kind() {
    if constexpr (std::is_same_v<T, std::uint8_t>) return IntegerCellKind::u8;
    else if constexpr (std::is_same_v<T, std::int8_t>) return IntegerCellKind::i8;
    else if constexpr (std::is_same_v<T, std::uint16_t>) return IntegerCellKind::u16;
    else if constexpr (std::is_same_v<T, std::int16_t>) return IntegerCellKind::i16;
    else if constexpr (std::is_same_v<T, std::uint32_t>) return IntegerCellKind::u32;
    else if constexpr (std::is_same_v<T, std::int32_t>) return IntegerCellKind::i32;
    else {
        static_assert(std::is_same_v<T, std::int64_t>);
        return IntegerCellKind::i64;
    }
}

class IntegerChunkVectorImplBase {
public:
    virtual ~IntegerChunkVectorImplBase() = default;

    // Keeps a copy of the settings, then sets up the cells' cache.
    virtual void setup_cache(const ChunkVectorCacheSettings &settings) = 0;
    virtual void set_memory_budget(std::uint64_t bytes) = 0;
    virtual bool is_signed() const = 0;
    // 1, 2, 4 or 8.
    virtual std::uint8_t width() const = 0;
    virtual std::uint32_t size() const = 0;
    virtual std::uint32_t error_count() const = 0;
    virtual std::uint32_t null_count() const = 0;
    virtual std::uint32_t zero_count() const = 0;
    // The least and greatest non-zero ordinary value; 0 when there is none.
    virtual std::int64_t nonzero_minimum() const = 0;
    virtual std::int64_t nonzero_maximum() const = 0;
    // Appends a value in the 64-bit encoding; returns this object or the wider implementation
    // that replaced it (this one is then destroyed).
    virtual IntegerChunkVectorImplBase *add(std::int64_t value) = 0;
    virtual std::ostream &describe(std::ostream &out, bool verbose) const = 0;
    virtual void shrink_to_fit() = 0;
    // Cells of the current width; sizes in bytes.
    virtual void release_raw(ChunkSink sink) = 0;
    // As release_raw, with every stored value v that is not a code replaced by map[v].
    virtual void release_raw_map(ChunkSink sink, const std::int64_t *map) = 0;
    // Every cell in the 64-bit encoding, one call per value.
    virtual void release_values(std::function<void(std::int64_t)> f) = 0;
    virtual void for_all_chunks(ChunkVisitor visit) const = 0;
    virtual void remove_cache() = 0;

    virtual IntegerCellKind cell_kind() const = 0;
    // The cells' storage, for inspection.
    virtual const RawChunkVectorBase &raw() const = 0;
};

template <class T>
class IntegerChunkVectorImpl final : public IntegerChunkVectorImplBase {
public:
    using packed_value_type = PackedIntegerValue<T>;
    using value_type = std::int64_t;
    using size_type = std::uint32_t;

    IntegerChunkVectorImpl() = default;
    // Takes over settings, cells, cache file, counts and extremes; the source keeps nothing.
    IntegerChunkVectorImpl(IntegerChunkVectorImpl &&other) noexcept
        : _settings(std::move(other._settings)), _values(std::move(other._values)), _error_count(other._error_count),
          _null_count(other._null_count), _zero_count(other._zero_count), _nonzero_minimum(other._nonzero_minimum),
          _nonzero_maximum(other._nonzero_maximum), _released(other._released), _released_size(other._released_size) {
        other._released = false;
        other._released_size = 0;
        other._error_count = other._null_count = other._zero_count = 0;
        other._nonzero_minimum = std::numeric_limits<value_type>::max();
        other._nonzero_maximum = std::numeric_limits<value_type>::min();
    }

    void setup_cache(const ChunkVectorCacheSettings &settings) override {
        _settings = settings;
        _values.setup_cache(settings);
    }
    void set_memory_budget(std::uint64_t bytes) override {
        _settings.memory_budget = bytes;
        _values.set_memory_budget(bytes);
    }
    bool is_signed() const override { return packed_value_type::is_signed; }
    std::uint8_t width() const override { return sizeof(T); }
    std::uint32_t size() const override { return _values.size(); }
    std::uint32_t error_count() const override {
        VANTREL_ASSERT(_error_count <= _counted_size());
        return _error_count;
    }
    std::uint32_t null_count() const override {
        if (_null_count > _counted_size())
            throw VANTREL_INTERNAL_ERROR("EEP " + std::to_string(_null_count) + " VS " +
                                         std::to_string(_counted_size()));
        VANTREL_ASSERT(_null_count <= _counted_size());
        return _null_count;
    }
    std::uint32_t zero_count() const override {
        VANTREL_ASSERT(_zero_count <= _counted_size());
        return _zero_count;
    }
    std::int64_t nonzero_minimum() const override {
        _check_extremes();
        return _has_nonzero() ? _nonzero_minimum : 0;
    }
    std::int64_t nonzero_maximum() const override {
        _check_extremes();
        return _has_nonzero() ? _nonzero_maximum : 0;
    }

    IntegerChunkVectorImplBase *add(std::int64_t value) override { return add_value(value); }

    // The non-virtual add of the hot path.
    IntegerChunkVectorImplBase *add_value(std::int64_t value) {
        if (value == 0) {
            ++_zero_count;
            _values.push_back(0);
            return this;
        }
        if (value <= NULL_INT64) [[unlikely]] {
            if (value == NULL_INT64) {
                ++_null_count;
                _values.push_back(packed_value_type::null_code);
            } else {
                ++_error_count;
                _values.push_back(packed_value_type::error_code);
            }
            return this;
        }
        if (value < _nonzero_minimum) _nonzero_minimum = value;
        if (value > _nonzero_maximum) _nonzero_maximum = value;
        if (packed_value_type::fits(value)) [[likely]] {
            _values.push_back(static_cast<T>(value));
            return this;
        }
        return _widen(value);
    }

    std::ostream &describe(std::ostream &out, bool verbose) const override {
        out << packed_value_type::name();
        if (_null_count != 0) out << " nulls=" << _null_count;
        if (_error_count != 0) out << " errors=" << _error_count;
        if (verbose) {
            if (_zero_count != 0) out << " zeros=" << _zero_count;
            if (_has_nonzero()) {
                if (_nonzero_minimum == _nonzero_maximum)
                    out << " nzval=" << _nonzero_minimum;
                else
                    out << " nzmin=" << _nonzero_minimum << " nzmax=" << _nonzero_maximum;
            }
        }
        return out;
    }

    void shrink_to_fit() override { _values.shrink_to_fit(); }
    void release_raw(ChunkSink sink) override {
        _note_release();
        _values.release_raw(sink);
    }

    void release_raw_map(ChunkSink sink, const std::int64_t *map) override {
        _note_release();
        _values.consume_chunks([&](T *cells, size_type count) {
            for (size_type i = 0; i < count; ++i) {
                const T cell = cells[i];
                if (cell == packed_value_type::null_code || cell == packed_value_type::error_code) continue;
                const std::int64_t value = cell;
                if constexpr (packed_value_type::is_signed) VANTREL_ASSERT(value >= 0);
                VANTREL_ASSERT(map[value] >= packed_value_type::min_value() &&
                               map[value] <= packed_value_type::max_value());
                cells[i] = static_cast<T>(map[value]);
            }
            sink(cells, static_cast<unsigned>(count * sizeof(T)));
        });
    }

    void release_values(std::function<void(std::int64_t)> f) override {
        consume_values([&](std::int64_t v) { f(v); });
    }

    // Every cell in the 64-bit encoding to f, chunks freed as they are passed.
    template <class F>
    void consume_values(F &&f) {
        _note_release();
        _values.consume_chunks([&](T *cells, size_type count) {
            for (size_type i = 0; i < count; ++i) f(packed_value_type::to_int64(cells[i]));
        });
    }

    void for_all_chunks(ChunkVisitor visit) const override { _values.for_all_chunks(visit); }
    void remove_cache() override { _values.remove_cache(); }
    IntegerCellKind cell_kind() const override { return integer_cell_kind<T>(); }
    const RawChunkVectorBase &raw() const override { return _values; }
    const RawChunkVector<T> &values() const { return _values; }
    const ChunkVectorCacheSettings &settings() const { return _settings; }

    // A new implementation of width U holding every stored value (codes translated) and then
    // `value`, with the same counts and extremes; this object is destroyed. Null when U cannot
    // hold the least and greatest non-zero value (which already include `value`).
    template <class U>
    IntegerChunkVectorImplBase *try_upgrade(std::int64_t value);

private:
    template <class>
    friend class IntegerChunkVectorImpl;

    // The counts stay after a release, which empties the cells, so that the column type still
    // describes the released column: they are checked against the size at the release.
    void _note_release() {
        if (!_released) _released_size = _values.size();
        _released = true;
    }
    std::uint32_t _counted_size() const { return _released ? _released_size : _values.size(); }

    // The extremes start crossed (greatest minimum, least maximum); any stored value, the
    // greatest integer included, uncrosses them.
    bool _has_nonzero() const { return _nonzero_minimum <= _nonzero_maximum; }

    void _check_extremes() const {
        VANTREL_ASSERT(_has_nonzero() || (_nonzero_minimum == std::numeric_limits<value_type>::max() &&
                                          _nonzero_maximum == std::numeric_limits<value_type>::min()));
    }

    [[gnu::noinline]] IntegerChunkVectorImplBase *_widen(std::int64_t value) {
        if (auto *r = try_upgrade<std::int8_t>(value)) return r;
        if (auto *r = try_upgrade<std::uint16_t>(value)) return r;
        if (auto *r = try_upgrade<std::int16_t>(value)) return r;
        if (auto *r = try_upgrade<std::uint32_t>(value)) return r;
        if (auto *r = try_upgrade<std::int32_t>(value)) return r;
        if (auto *r = try_upgrade<std::int64_t>(value)) return r;
        throw VANTREL_INTERNAL_ERROR("cannot store integer");
    }

    ChunkVectorCacheSettings _settings;
    RawChunkVector<T> _values;
    std::uint32_t _error_count = 0;
    std::uint32_t _null_count = 0;
    std::uint32_t _zero_count = 0;
    value_type _nonzero_minimum = std::numeric_limits<value_type>::max();
    value_type _nonzero_maximum = std::numeric_limits<value_type>::min();
    bool _released = false;
    std::uint32_t _released_size = 0;
};

template <class T>
template <class U>
IntegerChunkVectorImplBase *IntegerChunkVectorImpl<T>::try_upgrade(std::int64_t value) {
    using target_type = PackedIntegerValue<U>;
    if (_nonzero_minimum < target_type::min_value() || _nonzero_maximum > target_type::max_value()) return nullptr;

    std::unique_ptr<IntegerChunkVectorImpl<U>> ret(new IntegerChunkVectorImpl<U>());
    ret->_settings = _settings;
    ret->_error_count = _error_count;
    ret->_null_count = _null_count;
    ret->_zero_count = _zero_count;
    ret->_nonzero_minimum = _nonzero_minimum;
    ret->_nonzero_maximum = _nonzero_maximum;
    // The same chunk size in bytes: a wider cell holds fewer values per chunk. The new storage
    // spills by its own rules while the old file is still being read.
    if (_values.has_cache()) ret->_values.setup_cache(_settings);

    RawChunkVector<U> &target = ret->_values;
    _values.consume_chunks([&target](T *cells, size_type count) {
        for (size_type i = 0; i < count; ++i) {
            const T cell = cells[i];
            U translated;
            if (cell == packed_value_type::null_code)
                translated = target_type::null_code;
            else if (cell == packed_value_type::error_code)
                translated = target_type::error_code;
            else
                translated = static_cast<U>(cell);
            target.push_back(translated);
        }
    });

    VANTREL_ASSERT(ret->_error_count <= ret->size());
    VANTREL_ASSERT(ret->_null_count <= ret->size());
    VANTREL_ASSERT(ret->_zero_count <= ret->size());
    target.push_back(static_cast<U>(value));

    IntegerChunkVectorImpl<U> *result = ret.release();
    delete this; // its storage frees what it still holds and removes its cache file
    return result;
}

} // namespace Vantrel::ChunkTable
