// The chunk vector of string columns. Every distinct string is stored once, as a NUL-terminated
// copy; each row records only its string's insertion index in an integer chunk vector, as narrow
// as the number of distinct strings allows. On release the strings are sorted by the column's
// locale and ordering and every row index is renumbered to its string's sorted position, so the
// released string table is in sort order and needs no sort keys.
//
// The distinct strings are found through 64 sets (StoredStringSet), a set per slice of the hash
// range. While a column holds few distinct strings every row is looked up as it arrives. Once it
// holds many, rows are added in batches: add() checks the text and copies it into a staging
// area, and the batch is resolved when it is full or when anything looks at the vector: the
// texts are hashed and looked up set by set on all cores, then the new strings are numbered in
// the order of the rows that first brought them. Every index, string and width is the same as
// adding the rows one by one on one thread gives. A failure while resolving (out of memory, more
// than 4,294,967,295 strings) is raised by the call that resolved, and the batch's rows not yet
// appended by then are gone.
//
// A column declared unique skips the de-duplication: every row gets its own string, and the
// preparation of the release proves that no string occurs twice.
#pragma once

#include "chunk_table/integer_chunk_vector.hpp"
#include "chunk_table/stored_string_set.hpp"
#include "chunk_table/typed_chunk_vector.hpp"

#include "common/system_services.hpp"
#include "common/unicode.hpp"
#include "common/vantrel_error.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <array>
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

class StringChunkVector final : public TypedChunkVector {
public:
    static constexpr ChunkVectorType TYPE = ChunkVectorType::string;

    StringChunkVector(const std::string &locale, StringOrdering ordering, bool unique);
    ~StringChunkVector() override;
    StringChunkVector(const StringChunkVector &) = delete;
    StringChunkVector &operator=(const StringChunkVector &) = delete;

    // Only the index chunks can spill; the strings stay in memory.
    void setup_cache(const ChunkVectorCacheSettings &settings) override {
        _resolve_pending();
        _indices.setup_cache(settings);
    }
    void set_memory_budget(std::uint64_t bytes) override { _indices.set_memory_budget(bytes); }
    ChunkVectorType type() const override { return TYPE; }
    // A string column of the index width; nullable and error bits from the counts.
    Table::ColumnType ctype() const override;
    std::uint32_t size() const override { return _indices.size() + static_cast<std::uint32_t>(_batch.rows.size()); }
    std::uint32_t null_count() const override { return _indices.null_count() + _batch.nulls; }
    std::uint32_t error_count() const override { return _indices.error_count() + _batch.unknowns; }
    void add_null() override { _add_missing(NULL_ROW); }
    void add_unknown() override { _add_missing(UNKNOWN_ROW); }
    // "string uint8 nulls=1 uniquevals=3 nemin=1 neminex=a nemax=5 nemaxex=hello".
    std::ostream &describe(std::ostream &out) const override;
    void shrink_to_fit() override {
        _resolve_pending();
        _indices.shrink_to_fit();
    }
    // Prepares if needed, then the index chunks with every index replaced by its string's sorted
    // position (null and error codes stay; the width stays).
    void release_raw(ChunkSink sink) override;
    // The chunks hold insertion indices, not sorted positions.
    void for_all_chunks(ChunkVisitor visit) const override {
        _resolve_pending();
        _indices.for_all_chunks(std::move(visit));
    }
    void remove_cache() override { _indices.remove_cache(); }

    // Appends one row. A null data pointer or an empty text is a null, unknown_string_view() an
    // unknown value. StringDecodeError (nothing added) for text that is not valid UTF-8 over its
    // whole length or that holds a zero byte: the released strings are NUL-terminated, so a zero
    // byte would cut a string short and could make two distinct strings equal.
    void add(std::string_view text) {
        if (text.data() == reinterpret_cast<const char *>(1)) [[unlikely]] {
            add_unknown();
            return;
        }
        if (text.empty()) [[unlikely]] {
            add_null();
            return;
        }
        if (_unique) {
            _add_unique(text);
            return;
        }
        // A run of equal texts: one length check and one comparison per row, nothing hashed.
        if (_same_as_last(text)) {
            if (_batched)
                _queue(PendingRow{REPEAT_ROW, 0});
            else
                _indices.add(_last_index);
            return;
        }
        if (_batched)
            _stage_text(text);
        else
            _add_at_once(text);
    }

    // The number of stored strings (positive_overflow above 4,294,967,295). In unique mode 0 once
    // release_strings has run, so callers take it first.
    std::uint32_t string_count() const;
    // Every stored string as a view, at the index the index chunks hold for it (its insertion
    // index; the chunks are renumbered only when released). The views stay valid until the
    // strings are released. Readers walk rows through indices() and look the texts up here.
    std::vector<std::string_view> strings_by_index() const;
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
    const IntegerChunkVector &indices() const {
        _resolve_pending();
        return _indices;
    }

private:
    // A string's set is chosen by the top bits of its hash; the set uses the low 32 bits.
    static constexpr unsigned SHARD_BITS = 6;
    static constexpr std::size_t SHARD_COUNT = std::size_t(1) << SHARD_BITS;
    static std::size_t _shard_of(std::size_t hash) { return hash >> (64 - SHARD_BITS); }
    static std::uint32_t _tag_of(std::size_t hash) { return static_cast<std::uint32_t>(hash); }

    // A row of the batch: a staged text (offset into the stage and its length), or, with a
    // length of 0, one of the kinds below.
    struct PendingRow {
        std::uint32_t offset;
        std::uint32_t length;
    };
    static constexpr std::uint32_t NULL_ROW = 0;
    static constexpr std::uint32_t UNKNOWN_ROW = 1;
    // The same text as the row before (the one-entry cache).
    static constexpr std::uint32_t REPEAT_ROW = 2;
    // While a batch is resolved, a string it stored holds UNNUMBERED plus the row that brought it.
    static constexpr std::uint64_t UNNUMBERED = std::uint64_t(1) << 63;
    // The result of a batch row whose text the batch stored first.
    static constexpr std::uint64_t NEW_STRING = ~std::uint64_t(0);

    // Rows added and not yet resolved, with the texts they staged.
    struct Batch {
        std::vector<PendingRow> rows;
        // The staged texts: the first `used` bytes; never resized while rows point into it.
        std::vector<char> stage;
        std::size_t used = 0;
        std::uint32_t nulls = 0;
        std::uint32_t unknowns = 0;
        std::size_t limit = 0;
        void clear() {
            rows.clear();
            used = 0;
            nulls = unknowns = 0;
        }
    };

    // Whether the text is the last one. Texts that differ mostly differ in their last bytes:
    // those are compared first, without a call.
    bool _same_as_last(std::string_view text) const {
        const std::size_t n = text.size();
        if (n != _last_string.size()) return false;
        if (n >= 8) {
            std::uint64_t a, b;
            std::memcpy(&a, text.data() + n - 8, 8);
            std::memcpy(&b, _last_string.data() + n - 8, 8);
            if (a != b) return false;
        }
        return std::memcmp(text.data(), _last_string.data(), n) == 0;
    }
    void _add_missing(std::uint32_t kind) {
        if (!_batched) {
            _indices.add(kind == NULL_ROW ? NULL_INT64 : ERROR_INT64);
            return;
        }
        ++(kind == NULL_ROW ? _batch.nulls : _batch.unknowns);
        _queue(PendingRow{kind, 0});
    }
    void _queue(PendingRow row) {
        _batch.rows.push_back(row);
        if (_batch.rows.size() >= _batch.limit) _resolve_pending();
    }
    // A row looked up and, if new, stored right away.
    void _add_at_once(std::string_view text);
    void _stage_text(std::string_view text);
    // Looks up, stores and numbers the batch's rows and appends their indices.
    void _resolve_pending() const;
    // Finds or stores the texts of the batch rows listed for one set.
    void _resolve_shard(std::size_t shard, const std::uint32_t *rows, std::size_t count) const;
    // After a failure while resolving: forgets the strings stored but not numbered, and the batch.
    void _drop_batch() const noexcept;

    // StringDecodeError unless the text is valid UTF-8 without zero bytes.
    static void _check_text(std::string_view text);
    // A malloc'ed NUL-terminated copy.
    static char *_copy(std::string_view text);
    void _add_unique(std::string_view text);
    void _note_length(const char *copy, std::uint32_t length) const;
    // The positions 0 .. n - 1 ordered by the strings under the column's ordering, ties (and
    // the case-insensitive ordering's case variants) by their bytes.
    std::vector<std::uint32_t> _sorted_order(const std::vector<const char *> &texts) const;

    // Resolving the batch changes the members marked mutable, never the rows they stand for, so
    // the const observers resolve it too.
    mutable IntegerChunkVector _indices;
    mutable std::array<StoredStringSet, SHARD_COUNT> _sets;
    mutable std::uint64_t _string_total = 0;
    // Rows are batched once the column holds many distinct strings.
    bool _batched = false;
    mutable Batch _batch;
    // Per batch row while resolving: the row's hash; its index (or NEW_STRING, or UNNUMBERED
    // plus the earlier row of the batch that stored its string); the set entry of a string it
    // stored; the stored copy of its text. And the batch rows grouped by set, and the new ones.
    mutable std::vector<std::size_t> _row_hashes;
    mutable std::vector<std::uint64_t> _row_results;
    mutable std::vector<StoredStringSet::Entry *> _row_entries;
    mutable std::vector<const char *> _row_copies;
    mutable std::vector<std::uint32_t> _shard_rows;
    mutable std::vector<std::uint32_t> _new_rows;
    bool _prepared = false;
    std::vector<char *> _strings;
    std::vector<std::int64_t> _index_order_vector;
    std::string _locale;
    StringOrdering _ordering;
    mutable std::uint32_t _nonempty_shortest_length = 0;
    mutable const char *_nonempty_shortest = nullptr;
    mutable std::uint32_t _nonempty_longest_length = 0;
    mutable const char *_nonempty_longest = nullptr;
    // The text of the last row that had one (staged or stored), and, once resolved, its index.
    mutable std::string_view _last_string;
    mutable std::uint32_t _last_index = 0;
    bool _unique;
};

} // namespace Vantrel::ChunkTable
