// String tables: the texts behind the cells of string columns. A string cell holds a StringIndex;
// the column's string table maps every index to one NUL-terminated UTF-8 string, stored once,
// with the locale and ordering by which its strings sort and, optionally, an alternate sort key
// per string.
//
// Three kinds: RawStringTable (two plain pointer arrays, the working form), SparseStringTable
// (only some indices have a string) and DeferredStringTable (a block in a mapped detail file, read
// on first use). StringTable is the shared, locked handle over one of them that converts kinds on
// demand.
#pragma once

#include "common/logger.hpp"
#include "common/mapped_file.hpp"
#include "common/name.hpp"
#include "common/unicode.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::Table {

using StringIndex = std::uint32_t;

// The null and error sentinels of a string index; a table addressed by string cells holds at most
// 0xFFFFFFFE strings.
inline constexpr StringIndex NULL_STRING_INDEX = 0xFFFFFFFFu;
inline constexpr StringIndex ERROR_STRING_INDEX = 0xFFFFFFFEu;

enum class StringOwnership : std::int32_t {
    // Every string and sort key is a block of the C allocator that the table frees.
    Owned = 0,
    // The strings and sort keys belong to someone else (a mapping, another table).
    Borrowed = 1,
};

enum class StringTableType : std::int32_t { Raw = 0, Sparse = 1, Deferred = 2 };

// Called with a string (null for a missing entry), its sort key or null, and its index.
using StringCallback = std::function<void(const char *string, const char *sort_key, std::uint32_t index)>;

// Three-way comparison of two strings under an ordering: natural and lexical by the collator, ties
// (and only ties) broken by unsigned bytes, so only identical strings compare equal; case-insensitive
// by ASCII-folded unsigned bytes. The collator is ignored for the case-insensitive ordering.
int compare_strings(StringOrdering ordering, const icu::Collator *collator, std::string_view a, std::string_view b);
// ASCII letters folded to lower case, then unsigned bytes.
int compare_ascii_case_insensitive(std::string_view a, std::string_view b);

namespace detail {

class StringTableBase {
public:
    StringTableBase(std::string locale_, StringOrdering ordering_) : locale(std::move(locale_)), ordering(ordering_) {}
    virtual ~StringTableBase();

    virtual std::uint32_t string_count() const = 0;
    virtual const char *get(StringIndex index) const = 0;
    virtual std::optional<std::uint32_t> find(std::string_view text) const = 0;
    virtual void for_each_string(const StringCallback &callback) const = 0;

    std::string locale;
    StringOrdering ordering;
};

} // namespace detail

class RawStringTable : public detail::StringTableBase {
public:
    // Empty: default locale, natural ordering, no arrays, borrowed.
    RawStringTable();
    // Takes the two arrays (from malloc; the sort keys may be null). A null strings array with a
    // non-zero count fails "Assertion failed: _strings || !_string_count".
    RawStringTable(std::string locale, std::uint32_t count, StringOwnership ownership, StringOrdering ordering,
                   const char **strings, const char **sort_keys);
    // Owned copies of the texts in the given order, natural ordering, no sort keys. The texts
    // must already be distinct and ascending under that ordering.
    RawStringTable(const std::vector<std::string> &texts, std::string locale);
    RawStringTable(RawStringTable &&other) noexcept;
    RawStringTable &operator=(RawStringTable &&other) noexcept;
    RawStringTable(const RawStringTable &) = delete;
    RawStringTable &operator=(const RawStringTable &) = delete;
    ~RawStringTable() override;

    std::uint32_t string_count() const override { return _string_count; }
    // Entry i (null for a missing entry); InternalError "string index <i> >= <count>" past the end.
    const char *get(StringIndex index) const override;
    std::optional<std::uint32_t> find(std::string_view text) const override;
    void for_each_string(const StringCallback &callback) const override;

    bool has_sort_keys() const { return _sort_keys != nullptr; }
    const char *sort_key(StringIndex index) const;
    const char *const *raw_strings() const { return _strings; }
    const char *const *raw_sort_keys() const { return _sort_keys; }
    StringOwnership ownership() const { return _ownership; }

    // A borrowed table copies every string and sort key and becomes owned.
    void make_owning();
    // New arrays and owned copies of every string and sort key (missing entries stay null).
    RawStringTable owned_copy() const;
    // Owned copies of the strings and sort keys with entry perm[p] at position p, in the given
    // locale (same ordering); perm must be a permutation of the indices.
    RawStringTable permuted_copy(const std::vector<std::uint32_t> &perm, std::string locale) const;
    // Fresh copies of the two arrays pointing at the same strings, borrowed: this table must
    // outlive the copy.
    RawStringTable borrowed_copy() const;

    // Drops the strings whose map entry is 0 and renumbers the rest in order; the map becomes
    // old index -> new index. The table must own its strings.
    void compact(std::vector<std::uint32_t> &map);

private:
    void _release() noexcept;

    std::uint32_t _string_count = 0;
    StringOwnership _ownership = StringOwnership::Borrowed;
    const char **_strings = nullptr;
    const char **_sort_keys = nullptr;
};

class SparseStringTable : public detail::StringTableBase {
public:
    // Takes over the strings (from malloc), which the table then owns.
    SparseStringTable(std::string locale, std::map<std::uint32_t, char *> &&strings, StringOrdering ordering);
    SparseStringTable(SparseStringTable &&other) noexcept;
    SparseStringTable(const SparseStringTable &) = delete;
    SparseStringTable &operator=(const SparseStringTable &) = delete;
    ~SparseStringTable() override;

    // The largest index plus one (0 when empty): indices below it may be missing.
    std::uint32_t string_count() const override;
    // A missing index raises InternalError "string index <i>".
    const char *get(StringIndex index) const override;
    std::optional<std::uint32_t> find(std::string_view text) const override;
    // Missing indices are skipped; sort keys are always null.
    void for_each_string(const StringCallback &callback) const override;

    // A raw table of string_count entries with nulls at the missing indices; this table is left
    // empty and the strings belong to the raw table.
    RawStringTable release();

private:
    std::map<std::uint32_t, char *> _strings;
    StringOwnership _ownership = StringOwnership::Owned;
};

// A string-table block inside a mapped detail file:
//   u64 count, [u8 ordering], count varint lengths (each counting the NUL), the strings,
//   u8 has-sort-keys, [count varint lengths, the sort keys].
// Nothing but the count is read until the table is loaded; loading copies no string bytes.
class DeferredStringTable : public detail::StringTableBase {
public:
    // Reads the count (and the ordering byte when the block has one). A count above 0xFFFFFFFF
    // raises boost::numeric::positive_overflow; an ordering byte other than 0, 1, 2 VantrelError
    // "Unrecognized string ordering value. This Ledra may be too new for this version to use.".
    // block_end, when given, is where the block's content ends: nothing of the table is read
    // beyond it (without it, the end of the mapping bounds the reads).
    DeferredStringTable(std::string locale, bool has_ordering_byte, std::shared_ptr<MappedFile> file,
                        const std::byte *block, Logger logger, const std::byte *block_end = nullptr);

    std::uint32_t string_count() const override { return _string_count; }
    // InternalError "deferred string table": the handle loads the table first.
    const char *get(StringIndex index) const override;
    std::optional<std::uint32_t> find(std::string_view text) const override;
    // Loads a temporary table for the walk; this table stays deferred.
    void for_each_string(const StringCallback &callback) const override;

    // A borrowed raw table whose strings and sort keys point into the mapping, which must outlive
    // it. Every length is checked against the mapping and every string's last byte must be its
    // NUL, so a corrupt block raises CorruptStreamError instead of reading past the mapping.
    RawStringTable load() const;

    void set_name(Name name) { _name = std::move(name); }
    const Name &name() const { return _name; }

private:
    bool _has_ordering_byte;
    std::shared_ptr<MappedFile> _file;
    const std::byte *_block;
    const std::byte *_block_end;
    std::uint32_t _string_count = 0;
    Logger _logger;
    Name _name;
};

// The shared, locked handle over one string table. Copies share the table: a load, a conversion,
// a compaction or a name set through one handle is seen through all of them. Every operation
// holds the table's mutex for its whole duration.
class StringTable {
public:
    struct StringTableData {
        std::mutex mutex;
        std::unique_ptr<detail::StringTableBase> table;
        StringTableType table_type = StringTableType::Raw;
        std::uint32_t string_count = 0;

        // A deferred table is loaded and replaced by its raw form; others are left alone.
        void ensure_loaded();
        // Sparse and deferred tables are replaced by their raw form.
        void ensure_raw();
        RawStringTable &raw();
    };

    // An empty raw table.
    StringTable();
    explicit StringTable(RawStringTable table);
    explicit StringTable(SparseStringTable table);
    explicit StringTable(DeferredStringTable table);

    // The cached count: a deferred table is not loaded.
    std::uint32_t string_count() const;
    std::string locale() const;
    StringOrdering ordering() const;
    // The shared collator of the locale and ordering (not for the case-insensitive ordering).
    std::shared_ptr<const icu::Collator> collator() const;
    StringTableType table_type() const;

    // The operations below load a deferred table first.
    const char *get(StringIndex index) const;
    std::optional<std::uint32_t> find(std::string_view text) const;
    bool has_sort_keys() const;
    // These three need the raw kind: InternalError "not a raw string table" otherwise.
    const char *sort_key(StringIndex index) const;
    const char *const *raw_strings() const;
    const char *const *raw_sort_keys() const;

    // Converts the table to its raw kind and returns it, for in-place work.
    RawStringTable &raw_table() const;
    // Converts the table to its raw kind and makes it own its strings, under the table's lock.
    void make_owning() const;
    void for_each_string(const StringCallback &callback) const;
    // Labels the timing of a deferred table's load; does nothing for other kinds.
    void set_name(Name name) const;
    // Handles sharing one table hash equal: 64-bit FNV-1a over the kind object's address.
    std::uint64_t identity_hash() const;
    // A new table holding an owned copy of the raw form.
    StringTable deep_copy() const;
    // A raw table: a new table whose arrays are copies pointing at the same strings (this table
    // must outlive it); any other kind: another handle on the same table.
    StringTable shallow_copy() const;
    // Drops the strings whose map entry is 0 and renumbers the rest in order; the map (at least
    // string_count entries) becomes old index -> new index.
    void compact(std::vector<std::uint32_t> &map);

    bool shares_data_with(const StringTable &other) const { return _data == other._data; }

private:
    std::shared_ptr<StringTableData> _data;
};

// For every index of `from`, the index of the same string in `onto`, or 0xFFFFFFFF. Under the
// case-insensitive ordering case variants match (when both tables are sorted alike).
std::vector<StringIndex> make_dense_string_map(const StringTable &from, const StringTable &onto);

} // namespace Vantrel::Table
