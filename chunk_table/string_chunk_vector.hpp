// The chunk vector of string columns. Every distinct string is stored once, as a NUL-terminated
// copy; each row records only its string's insertion index in an integer chunk vector, as narrow
// as the number of distinct strings allows. On release the strings are sorted by the column's
// locale and ordering and every row index is renumbered to its string's sorted position, so the
// released string table is in sort order and needs no sort keys.
//
// A column declared unique skips the de-duplication: every row gets its own string, and the
// preparation of the release proves that no string occurs twice.
#pragma once

#include "chunk_table/integer_chunk_vector.hpp"
#include "chunk_table/typed_chunk_vector.hpp"

#include "common/system_services.hpp"
#include "common/unicode.hpp"
#include "common/vantrel_error.hpp"

#include <boost/numeric/conversion/cast.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::ChunkTable {

// Text that is not valid UTF-8 (or holds a zero byte) where a string is stored.
class StringDecodeError : public VantrelError {
public:
    explicit StringDecodeError(const std::string &message) : VantrelError(message) {}
};

inline const std::string STRING_DECODE_ERROR_MESSAGE =
    "Could not decode string. This probably means the input is not in the encoding specified.";

// The view that stands for an unknown value: data pointer 1, length 0. A null data pointer or an
// empty view is a null.
inline std::string_view unknown_string_view() { return std::string_view(reinterpret_cast<const char *>(1), 0); }

// The sum of the two halves of MurmurHash3 x64 128 (seed 0) over the bytes.
struct StringViewMurmurHash {
    std::size_t operator()(std::string_view text) const noexcept {
        std::uint64_t out[2];
        constexpr std::size_t limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
        if (text.size() <= limit) [[likely]] {
            murmur_hash3_x64_128(text.data(), static_cast<std::int32_t>(text.size()), out);
            return static_cast<std::size_t>(out[0] + out[1]);
        }
        murmur_hash3_x64_128(text.data(), static_cast<std::int32_t>(limit), out);
        return static_cast<std::size_t>(out[0] + out[1] + text.size());
    }
};

// A map key: a view of a stored string with its hash, computed once, so that growing the map
// and rejecting unequal keys never read the strings again.
struct HashedStringView {
    std::string_view text;
    std::size_t hash;
    friend bool operator==(const HashedStringView &a, const HashedStringView &b) {
        return a.hash == b.hash && a.text == b.text;
    }
};
struct StoredStringHash {
    // The stored hash is well mixed already.
    using is_avalanching = void;
    std::size_t operator()(const HashedStringView &key) const noexcept { return key.hash; }
};

class StringChunkVector final : public TypedChunkVector {
public:
    static constexpr ChunkVectorType TYPE = ChunkVectorType::string;

    StringChunkVector(const std::string &locale, StringOrdering ordering, bool unique);
    ~StringChunkVector() override;
    StringChunkVector(const StringChunkVector &) = delete;
    StringChunkVector &operator=(const StringChunkVector &) = delete;

    // Only the index chunks can spill; the strings stay in memory.
    void setup_cache(const ChunkVectorCacheSettings &settings) override { _indices.setup_cache(settings); }
    void set_memory_budget(std::uint64_t bytes) override { _indices.set_memory_budget(bytes); }
    ChunkVectorType type() const override { return TYPE; }
    // A string column of the index width; nullable and error bits from the counts.
    Table::ColumnType ctype() const override;
    std::uint32_t size() const override { return _indices.size(); }
    std::uint32_t null_count() const override { return _indices.null_count(); }
    std::uint32_t error_count() const override { return _indices.error_count(); }
    void add_null() override { _indices.add(NULL_INT64); }
    void add_unknown() override { _indices.add(ERROR_INT64); }
    // "string uint8 nulls=1 uniquevals=3 nemin=1 neminex=a nemax=5 nemaxex=hello".
    std::ostream &describe(std::ostream &out) const override;
    void shrink_to_fit() override { _indices.shrink_to_fit(); }
    // Prepares if needed, then the index chunks with every index replaced by its string's sorted
    // position (null and error codes stay; the width stays).
    void release_raw(ChunkSink sink) override;
    // The chunks hold insertion indices, not sorted positions.
    void for_all_chunks(ChunkVisitor visit) const override { _indices.for_all_chunks(std::move(visit)); }
    void remove_cache() override { _indices.remove_cache(); }

    // Appends one row. A null data pointer or an empty text is a null, unknown_string_view() an
    // unknown value. StringDecodeError (nothing added) for text that is not valid UTF-8 over its
    // whole length or that holds a zero byte: the released strings are NUL-terminated, so a zero
    // byte would cut a string short and could make two distinct strings equal.
    void add(std::string_view text) {
        if (text.data() == reinterpret_cast<const char *>(1)) [[unlikely]] {
            _indices.add(ERROR_INT64);
            return;
        }
        if (text.empty()) [[unlikely]] {
            _indices.add(NULL_INT64);
            return;
        }
        if (_unique) {
            _add_unique(text);
            return;
        }
        if (text.size() == _last_string.size() && std::memcmp(text.data(), _last_string.data(), text.size()) == 0) {
            _indices.add(_last_index);
            return;
        }
        const HashedStringView key{text, StringViewMurmurHash()(text)};
        const auto found = _index_map.find(key);
        if (found != _index_map.end()) {
            _last_string = found->first.text;
            _last_index = found->second;
            _indices.add(found->second);
            return;
        }
        _add_new_string(key);
    }

    // The number of stored strings (positive_overflow above 4,294,967,295). In unique mode 0 once
    // release_strings has run, so callers take it first.
    std::uint32_t string_count() const;
    // The first-stored shortest and longest strings ("Assertion failed: _nonempty_shortest_length"
    // when none is stored).
    const char *nonempty_shortest() const;
    const char *nonempty_longest() const;

    // Sorts the strings and builds the renumbering; does nothing once prepared. The progress
    // function is told the number of strings sorted.
    void prepare_release(std::function<void(unsigned)> progress);
    // Prepares if needed, then hands over a malloc'ed array of the strings in sorted order (take
    // string_count first); the caller owns the array and every string and frees them with free.
    char **release_strings();

    // Prepares if needed, then passes every row in order to f as a 64-bit value: nulls and
    // unknown values as the 64-bit codes, every other index replaced by its sorted position, which
    // must fit the index type's packed range. The index chunks are consumed.
    template <class index_type, class F>
    void release_indices(F &&f) {
        prepare_release({});
        _indices.consume_values([&](std::int64_t index) {
            if (index == NULL_INT64 || index == ERROR_INT64) {
                f(index);
                return;
            }
            VANTREL_ASSERT(index >= 0);
            VANTREL_ASSERT(_index_order_vector[index] >= PackedIntegerValue<index_type>::min_value() &&
                           _index_order_vector[index] <= PackedIntegerValue<index_type>::max_value());
            f(_index_order_vector[index]);
        });
    }

    const std::string &locale() const { return _locale; }
    StringOrdering ordering() const { return _ordering; }
    bool unique() const { return _unique; }
    bool prepared() const { return _prepared; }
    const IntegerChunkVector &indices() const { return _indices; }

private:
    using IndexMap = boost::unordered_flat_map<HashedStringView, std::uint32_t, StoredStringHash>;

    // StringDecodeError unless the text is valid UTF-8 without zero bytes.
    static void _check_text(std::string_view text);
    // A malloc'ed NUL-terminated copy.
    static char *_copy(std::string_view text);
    void _add_unique(std::string_view text);
    void _add_new_string(const HashedStringView &key);
    void _note_length(const char *copy, std::uint32_t length);
    // The positions 0 .. n - 1 ordered by the strings under the column's ordering, ties (and
    // the case-insensitive ordering's case variants) by their bytes.
    std::vector<std::uint32_t> _sorted_order(const std::vector<const char *> &texts) const;

    IntegerChunkVector _indices;
    IndexMap _index_map;
    bool _prepared = false;
    std::vector<char *> _strings;
    std::vector<std::int64_t> _index_order_vector;
    std::string _locale;
    StringOrdering _ordering;
    std::uint32_t _nonempty_shortest_length = 0;
    const char *_nonempty_shortest = nullptr;
    std::uint32_t _nonempty_longest_length = 0;
    const char *_nonempty_longest = nullptr;
    std::string_view _last_string;
    std::uint32_t _last_index = 0;
    bool _unique;
};

} // namespace Vantrel::ChunkTable
