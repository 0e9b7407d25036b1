// An open-addressing set of stored strings, each with a 64-bit value: the index behind a string
// chunk vector. The set holds views of copies that its owner allocates and frees; it never reads
// a string except to compare it with one looked up.
//
// Each entry keeps the string's length and 32 bits of its hash (the tag), so a look-up touches
// the string's bytes only where length and tag agree: in practice only for the string it is
// after. Positions come from the tag alone, so the set grows without reading a string, and a
// caller that knows the tags ahead can prefetch the entries it will visit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace Vantrel::ChunkTable {

class StoredStringSet {
public:
    struct Entry {
        const char *text; // null: a free slot
        std::uint64_t value;
        std::uint32_t tag;
        std::uint32_t length;
    };

    StoredStringSet() : _slots(MIN_CAPACITY, Entry{nullptr, 0, 0, 0}), _shift(64 - MIN_BITS) {}

    std::size_t size() const { return _size; }

    // The entry of the text (which is not empty), or null.
    Entry *find(std::string_view text, std::uint32_t tag) {
        for (std::size_t i = _position(tag);; i = (i + 1) & _mask()) {
            Entry &e = _slots[i];
            if (e.text == nullptr) return nullptr;
            if (e.tag == tag && e.length == text.size() && std::memcmp(e.text, text.data(), text.size()) == 0) return &e;
        }
    }

    // Adds a string that the set does not hold. Entries move when the set grows; reserve first
    // to keep pointers to entries valid across insertions.
    Entry *insert(const char *stored, std::uint32_t length, std::uint32_t tag, std::uint64_t value) {
        if (_over_load(_size + 1)) _grow(_size + 1);
        return _place(Entry{stored, value, tag, length});
    }

    // Room for count entries in all, so that inserting up to that many moves nothing.
    void reserve(std::size_t count) {
        if (_over_load(count)) _grow(count);
    }

    // Brings the slot where a look-up of the tag starts towards the cache.
    void prefetch(std::uint32_t tag) const { __builtin_prefetch(&_slots[_position(tag)]); }
    // Brings the bytes of the string in that slot towards the cache when its tag agrees.
    void prefetch_text(std::uint32_t tag) const {
        const Entry &e = _slots[_position(tag)];
        if (e.text != nullptr && e.tag == tag) __builtin_prefetch(e.text);
    }

    template <class F>
    void for_each(F &&f) const {
        for (const Entry &e : _slots)
            if (e.text != nullptr) f(e);
    }

    // Removes the entries for which drop(entry) is true (it may release their strings).
    template <class Drop>
    void erase_if(Drop &&drop) {
        std::vector<Entry> kept;
        for (const Entry &e : _slots)
            if (e.text != nullptr && !drop(e)) kept.push_back(e);
        _slots.assign(_slots.size(), Entry{nullptr, 0, 0, 0});
        _size = 0;
        for (const Entry &e : kept) _place(e);
    }

    void clear() {
        _slots.assign(MIN_CAPACITY, Entry{nullptr, 0, 0, 0});
        _shift = 64 - MIN_BITS;
        _size = 0;
    }

private:
    static constexpr unsigned MIN_BITS = 4;
    static constexpr std::size_t MIN_CAPACITY = std::size_t(1) << MIN_BITS;

    std::size_t _mask() const { return _slots.size() - 1; }
    // Fibonacci hashing of the tag onto the capacity.
    std::size_t _position(std::uint32_t tag) const {
        return static_cast<std::size_t>((std::uint64_t(tag) * 0x9E3779B97F4A7C15ull) >> _shift);
    }
    // At most three quarters of the slots in use.
    bool _over_load(std::size_t count) const { return count * 4 > _slots.size() * 3; }

    Entry *_place(const Entry &entry) {
        std::size_t i = _position(entry.tag);
        while (_slots[i].text != nullptr) i = (i + 1) & _mask();
        _slots[i] = entry;
        ++_size;
        return &_slots[i];
    }

    void _grow(std::size_t count) {
        std::size_t capacity = _slots.size();
        unsigned bits = 64 - _shift;
        while (count * 4 > capacity * 3) {
            capacity *= 2;
            ++bits;
        }
        std::vector<Entry> old(capacity, Entry{nullptr, 0, 0, 0});
        old.swap(_slots);
        _shift = 64 - bits;
        _size = 0;
        // Positions only grow with the capacity, so the old slots in order fill the new ones
        // almost in order.
        for (const Entry &e : old)
            if (e.text != nullptr) _place(e);
    }

    std::vector<Entry> _slots;
    unsigned _shift;
    std::size_t _size = 0;
};

} // namespace Vantrel::ChunkTable
