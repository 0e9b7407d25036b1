// Memory for large scratch arrays (sort buffers and the like).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <type_traits>

namespace Vantrel {

// At least `bytes` bytes, released with std::free. Blocks of 32 MiB and more are aligned to
// 2 MiB and marked for transparent huge pages, which makes their first touch (the kernel's page
// faults and clearing) and their random access (TLB reach) much cheaper; smaller ones come
// straight from malloc. Raises std::bad_alloc when the memory cannot be had.
void *allocate_large(std::size_t bytes);

// An owned array of n uninitialised elements of a trivial type from allocate_large, freed with
// the array: scratch arrays of large operations.
template <class T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    LargeArray() = default;
    explicit LargeArray(std::size_t n) : _data(static_cast<T *>(allocate_large(n * sizeof(T)))), _size(n) {}
    LargeArray(LargeArray &&other) noexcept : _data(other._data), _size(other._size) {
        other._data = nullptr;
        other._size = 0;
    }
    LargeArray &operator=(LargeArray &&other) noexcept {
        if (this != &other) {
            std::free(_data);
            _data = other._data;
            _size = other._size;
            other._data = nullptr;
            other._size = 0;
        }
        return *this;
    }
    LargeArray(const LargeArray &) = delete;
    LargeArray &operator=(const LargeArray &) = delete;
    ~LargeArray() { std::free(_data); }

    T *data() { return _data; }
    const T *data() const { return _data; }
    std::size_t size() const { return _size; }
    T &operator[](std::size_t i) { return _data[i]; }
    const T &operator[](std::size_t i) const { return _data[i]; }

private:
    T *_data = nullptr;
    std::size_t _size = 0;
};

} // namespace Vantrel
