// Chunked storage of fixed-width cells for columns under construction. Values are appended one at
// a time into chunks of a fixed number of cells (1 MiB by default); only the first chunk grows,
// by doubling from 1 KiB, and every later chunk is allocated at its full size, so a column of any
// length needs no contiguous block larger than one chunk and no chunk is ever copied when the
// column grows. Once a cache is set up, the oldest chunks beyond the memory budget go to a
// compressed scratch file and come back, in order, when the column is released or visited.
#pragma once

#include "chunk_table/chunk_vector_cache.hpp"

#include "common/vantrel_error.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace Vantrel::ChunkTable {

// Receives each released chunk as (cells, size in bytes); the view is valid during the call only.
using ChunkSink = std::function<void(void *, unsigned)>;
// Sees each chunk as (cells, number of cells); returning false stops the walk.
using ChunkVisitor = std::function<bool(const void *, unsigned)>;

class RawChunkVectorBase {
public:
    virtual ~RawChunkVectorBase() = default;
    virtual std::uint32_t chunk_count() const = 0;
    virtual void remove_cache() = 0;
};

namespace detail {
struct FreeDeleter {
    void operator()(void *p) const noexcept { std::free(p); }
};
} // namespace detail

template <class T>
class RawChunkVector final : public RawChunkVectorBase {
    static_assert(std::is_trivially_copyable_v<T>, "chunk cells are moved as bytes");

public:
    using size_type = std::uint32_t;
    using value_type = T;

    // 1 MiB of cells per chunk and a first block of 1 KiB until setup_cache says otherwise.
    static constexpr size_type DEFAULT_CHUNK_ELEMENTS = static_cast<size_type>(DEFAULT_CHUNK_BYTES / sizeof(T));
    static constexpr size_type DEFAULT_CAPACITY = static_cast<size_type>(1024 / sizeof(T));

    RawChunkVector() = default;
    // Takes over the chunks and the cache file; the source is left empty.
    RawChunkVector(RawChunkVector &&other) noexcept
        : _cache(std::move(other._cache)), _chunks(std::move(other._chunks)), _last(other._last),
          _chunk_limit(other._chunk_limit), _capacity(other._capacity), _chunk_elements(other._chunk_elements),
          _fill(other._fill), _chunk_bytes(other._chunk_bytes) {
        other._chunks.clear();
        other._last = nullptr;
        other._fill = 0;
        other._chunk_limit = 0;
        other._chunk_bytes = 0;
    }
    RawChunkVector &operator=(RawChunkVector &&) = delete;
    RawChunkVector(const RawChunkVector &) = delete;
    RawChunkVector &operator=(const RawChunkVector &) = delete;

    // Frees the chunks still owned; the cache entry closes and removes its file.
    ~RawChunkVector() override { _free_chunks(); }

    // Allowed before the first value only (InternalError "values already added"). The chunk size
    // is `chunk_bytes` (1 MiB for 0) cut down to whole cells and raised to at least two cells; the
    // vector keeps max(memory_budget, chunk size) / chunk size chunks in memory.
    void setup_cache(const ChunkVectorCacheSettings &settings) {
        if (!_chunks.empty()) throw VANTREL_INTERNAL_ERROR("values already added");
        std::uint64_t bytes = settings.chunk_bytes ? settings.chunk_bytes : DEFAULT_CHUNK_BYTES;
        bytes = std::max<std::uint64_t>(bytes / sizeof(T), 2) * sizeof(T);
        const std::uint64_t budget = std::max(settings.memory_budget, bytes);
        _cache.setup(settings.cache_directory, bytes);
        _chunk_elements = boost::numeric_cast<size_type>(bytes / sizeof(T));
        _capacity = std::min<size_type>(DEFAULT_CAPACITY, _chunk_elements);
        _chunk_limit = boost::numeric_cast<size_type>(budget / bytes);
        _chunk_bytes = bytes;
    }

    // A new limit for the chunks kept in memory; it applies when the next chunk starts. Without a
    // cache set up there is no limit and nothing changes.
    void set_memory_budget(std::uint64_t bytes) {
        if (_chunk_bytes == 0) return;
        _chunk_limit = boost::numeric_cast<size_type>(std::max(bytes, _chunk_bytes) / _chunk_bytes);
    }

    size_type size() const {
        std::uint64_t ret = std::uint64_t(_chunks.size()) * _chunk_elements;
        if (_fill != 0) ret -= _chunk_elements - _fill;
        VANTREL_ASSERT(ret <= std::numeric_limits<size_type>::max());
        return static_cast<size_type>(ret);
    }

    size_type chunk_count() const override {
        VANTREL_ASSERT(_chunks.size() <= std::numeric_limits<size_type>::max());
        return static_cast<size_type>(_chunks.size());
    }

    void push_back(T value) {
        if (_fill != 0) [[likely]] {
            _last[_fill] = value;
            if (++_fill < _capacity) [[likely]]
                return;
            _block_full();
            return;
        }
        _start_chunk(value);
    }

    // Ends adding: the last, partly filled chunk shrinks to its fill.
    void shrink_to_fit() {
        if (_chunks.empty() || _fill == 0 || _fill >= _chunk_elements) return;
        T *block = static_cast<T *>(std::realloc(_last, std::size_t(_fill) * sizeof(T)));
        if (!block) throw std::bad_alloc();
        _chunks.back() = _last = block;
    }

    // Every chunk in order, spilled ones first, to the sink as (cells, bytes); the vector holds no
    // chunks afterwards. The cache file stays until remove_cache.
    void release_raw(const ChunkSink &sink) {
        consume_chunks([&](T *cells, size_type count) { sink(cells, static_cast<unsigned>(count * sizeof(T))); });
    }

    // Every chunk in order to the visitor as (cells, count) until it returns false; nothing
    // changes, so the chunks may be visited again.
    void for_all_chunks(const ChunkVisitor &visit) const {
        visit_chunks([&](const T *cells, size_type count) { return visit(cells, count); });
    }

    void remove_cache() override { _cache.close(); }

    // The typed form of release_raw: f(T *cells, count) may change the cells in place; each
    // in-memory chunk is freed after f returns.
    template <class F>
    void consume_chunks(F &&f) {
        const auto written = boost::numeric_cast<size_type>(_cache.chunks_written());
        const auto total = boost::numeric_cast<size_type>(_chunks.size());
        if (written != 0) {
            std::unique_ptr<T, detail::FreeDeleter> buffer(_allocate(_chunk_elements));
            for (size_type i = 0; i < written; ++i) {
                _cache.read(buffer.get());
                f(buffer.get(), _chunk_elements);
            }
        }
        for (size_type i = written; i < total; ++i) {
            T *cells = _chunks[i];
            f(cells, _cells_in(i, total));
            std::free(cells);
            _chunks[i] = nullptr;
        }
        _chunks.clear();
        _last = nullptr;
        _fill = 0;
    }

    // The typed form of for_all_chunks; false when the visitor stopped the walk.
    template <class F>
    bool visit_chunks(F &&f) const {
        const auto written = boost::numeric_cast<size_type>(_cache.chunks_written());
        const auto total = boost::numeric_cast<size_type>(_chunks.size());
        if (written != 0) {
            std::unique_ptr<T, detail::FreeDeleter> buffer(
                static_cast<T *>(std::calloc(_chunk_elements, sizeof(T))));
            if (!buffer) throw std::bad_alloc();
            bool go_on = true;
            try {
                for (size_type i = 0; i < written && go_on; ++i) {
                    _cache.read(buffer.get());
                    go_on = f(static_cast<const T *>(buffer.get()), _chunk_elements);
                }
            } catch (...) {
                _cache.rewind();
                throw;
            }
            _cache.rewind();
            if (!go_on) return false;
        }
        for (size_type i = written; i < total; ++i)
            if (!f(static_cast<const T *>(_chunks[i]), _cells_in(i, total))) return false;
        return true;
    }

    // Cells per chunk, the size of the last chunk's block in cells, the fill of the last chunk
    // (0: none or complete), the most chunks kept in memory (0: no limit).
    size_type chunk_elements() const { return _chunk_elements; }
    size_type capacity() const { return _capacity; }
    size_type fill() const { return _fill; }
    size_type chunk_limit() const { return _chunk_limit; }
    // Whether setup_cache was called.
    bool has_cache() const { return _chunk_bytes != 0; }
    std::uint64_t chunk_bytes() const { return _chunk_bytes; }
    size_type chunks_in_memory() const {
        return static_cast<size_type>(_chunks.size() - _cache.chunks_written());
    }
    const ChunkVectorCacheEntry &cache() const { return _cache; }

private:
    static T *_allocate(size_type cells) {
        T *block = static_cast<T *>(std::malloc(std::size_t(cells) * sizeof(T)));
        if (!block) throw std::bad_alloc();
        return block;
    }

    size_type _cells_in(size_type i, size_type total) const {
        return (i + 1 == total && _fill != 0) ? _fill : _chunk_elements;
    }

    // Spills the oldest chunks in memory until a new one fits under the limit. A limit lowered
    // since the last chunk started is reached here; one raised lets the chunks in memory grow.
    void _spill_for_new_chunk() {
        while (_chunk_limit != 0 && _chunks.size() - _cache.chunks_written() >= _chunk_limit) {
            const std::size_t oldest = static_cast<std::size_t>(_cache.chunks_written());
            T *chunk = _chunks[oldest];
            _cache.write(chunk);
            std::free(chunk);
            _chunks[oldest] = nullptr;
        }
    }

    [[gnu::noinline]] void _start_chunk(T value) {
        _spill_for_new_chunk();
        T *block = _allocate(_capacity);
        try {
            _chunks.push_back(block);
        } catch (...) {
            std::free(block);
            throw;
        }
        block[0] = value;
        _last = block;
        _fill = 1;
    }

    // The last block is full: a complete chunk, or the first chunk doubles its block.
    [[gnu::noinline]] void _block_full() {
        if (_capacity >= _chunk_elements) {
            _fill = 0;
            return;
        }
        const auto capacity = static_cast<size_type>(std::min<std::uint64_t>(std::uint64_t(_capacity) * 2, _chunk_elements));
        T *block = static_cast<T *>(std::realloc(_last, std::size_t(capacity) * sizeof(T)));
        if (!block) {
            --_fill; // the value just stored is lost; the block stays valid
            throw std::bad_alloc();
        }
        _chunks.back() = _last = block;
        _capacity = capacity;
    }

    void _free_chunks() noexcept {
        for (T *chunk : _chunks) std::free(chunk);
        _chunks.clear();
        _last = nullptr;
        _fill = 0;
    }

    mutable ChunkVectorCacheEntry _cache;
    // Oldest first; a spilled chunk's slot is null.
    std::vector<T *> _chunks;
    T *_last = nullptr;
    size_type _chunk_limit = 0;
    size_type _capacity = DEFAULT_CAPACITY;
    size_type _chunk_elements = DEFAULT_CHUNK_ELEMENTS;
    size_type _fill = 0;
    // The chunk size fixed by setup_cache; 0 before.
    std::uint64_t _chunk_bytes = 0;
};

} // namespace Vantrel::ChunkTable
