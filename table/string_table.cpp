#include "table/string_table.hpp"

#include "common/input_stream.hpp"
#include "common/timer.hpp"
#include "common/vantrel_error.hpp"
#include "common/varint.hpp"

#include <boost/numeric/conversion/cast.hpp>
#include <unicode/coll.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>

namespace Vantrel::Table {

namespace {

// A malloc'ed array of string pointers, freed unless released.
struct PointerArrayDeleter {
    void operator()(const char **array) const { std::free(array); }
};
using PointerArray = std::unique_ptr<const char *[], PointerArrayDeleter>;

PointerArray allocate_pointers(std::size_t count) {
    void *array = std::malloc(std::max<std::size_t>(count, 1) * sizeof(const char *));
    if (!array) throw std::bad_alloc();
    return PointerArray(static_cast<const char **>(array));
}

const char *duplicate(const char *text) {
    if (!text) return nullptr;
    char *copy = ::strdup(text);
    if (!copy) throw std::bad_alloc();
    return copy;
}

void free_text(const char *text) { std::free(const_cast<char *>(text)); }

[[noreturn]] void index_out_of_range(StringIndex index, std::uint32_t count) {
    throw VANTREL_INTERNAL_ERROR("string index " + std::to_string(index) + " >= " + std::to_string(count));
}

// The standard string hash of the engine: 64-bit FNV-1a over the bytes.
struct Fnv1aHash {
    std::size_t operator()(std::string_view text) const noexcept {
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        for (unsigned char c : text) {
            hash ^= c;
            hash *= 0x100000001b3ULL;
        }
        return static_cast<std::size_t>(hash);
    }
};

} // namespace

int compare_ascii_case_insensitive(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int compare_strings(StringOrdering ordering, const icu::Collator *collator, std::string_view a, std::string_view b) {
    if (ordering == StringOrdering::case_insensitive) return compare_ascii_case_insensitive(a, b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compareUTF8(icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
    VANTREL_ASSERT(U_SUCCESS(status));
    if (result == UCOL_LESS) return -1;
    if (result == UCOL_GREATER) return 1;
    const int bytes = a.compare(b); // std::string_view compares chars as unsigned
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

detail::StringTableBase::~StringTableBase() = default;

// ---------------------------------------------------------------------------------------------
// RawStringTable

RawStringTable::RawStringTable() : StringTableBase(std::string(), StringOrdering::natural) {}

RawStringTable::RawStringTable(std::string locale, std::uint32_t count, StringOwnership ownership,
                               StringOrdering ordering, const char **strings, const char **sort_keys)
    : StringTableBase(std::move(locale), ordering), _string_count(count), _ownership(ownership), _strings(strings),
      _sort_keys(sort_keys) {
    VANTREL_ASSERT(_strings || !_string_count);
}

RawStringTable::RawStringTable(const std::vector<std::string> &texts, std::string locale)
    : StringTableBase(std::move(locale), StringOrdering::natural) {
    const auto count = boost::numeric_cast<std::uint32_t>(texts.size());
    PointerArray strings = allocate_pointers(count);
    std::uint32_t made = 0;
    try {
        for (; made < count; ++made) strings[made] = duplicate(texts[made].c_str());
    } catch (...) {
        for (std::uint32_t i = 0; i < made; ++i) free_text(strings[i]);
        throw;
    }
    _strings = strings.release();
    _string_count = count;
    _ownership = StringOwnership::Owned;
}

RawStringTable::RawStringTable(RawStringTable &&other) noexcept
    : StringTableBase(std::move(other.locale), other.ordering),
      _string_count(std::exchange(other._string_count, 0)),
      _ownership(std::exchange(other._ownership, StringOwnership::Borrowed)),
      _strings(std::exchange(other._strings, nullptr)), _sort_keys(std::exchange(other._sort_keys, nullptr)) {}

RawStringTable &RawStringTable::operator=(RawStringTable &&other) noexcept {
    if (this != &other) {
        _release();
        locale = std::move(other.locale);
        ordering = other.ordering;
        _string_count = std::exchange(other._string_count, 0);
        _ownership = std::exchange(other._ownership, StringOwnership::Borrowed);
        _strings = std::exchange(other._strings, nullptr);
        _sort_keys = std::exchange(other._sort_keys, nullptr);
    }
    return *this;
}

RawStringTable::~RawStringTable() { _release(); }

void RawStringTable::_release() noexcept {
    if (_ownership == StringOwnership::Owned) {
        for (std::uint32_t i = 0; i < _string_count; ++i) {
            if (_strings) free_text(_strings[i]);
            if (_sort_keys) free_text(_sort_keys[i]);
        }
    }
    std::free(_strings);
    std::free(_sort_keys);
    _strings = nullptr;
    _sort_keys = nullptr;
    _string_count = 0;
}

const char *RawStringTable::get(StringIndex index) const {
    if (index >= _string_count) [[unlikely]]
        index_out_of_range(index, _string_count);
    return _strings[index];
}

const char *RawStringTable::sort_key(StringIndex index) const {
    VANTREL_ASSERT(_sort_keys != nullptr);
    if (index >= _string_count) [[unlikely]]
        index_out_of_range(index, _string_count);
    return _sort_keys[index];
}

std::optional<std::uint32_t> RawStringTable::find(std::string_view text) const {
    if (_string_count == 0) return std::nullopt;
    if (_sort_keys) {
        // Strings in an alternate order: search linearly.
        for (std::uint32_t i = 0; i < _string_count; ++i)
            if (_strings[i] && text == _strings[i]) return i;
        return std::nullopt;
    }
    std::shared_ptr<const icu::Collator> collator;
    if (ordering != StringOrdering::case_insensitive) collator = get_collator(locale, ordering);
    // Lower bound under the table's ordering. A missing entry (tables read from dense streams)
    // counts as before every text and is never read.
    std::uint32_t low = 0, high = _string_count;
    while (low < high) {
        const std::uint32_t mid = low + (high - low) / 2;
        const char *s = _strings[mid];
        if (!s || compare_strings(ordering, collator.get(), s, text) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    // Texts the ordering ranks equal (case variants under the case-insensitive ordering) stand
    // side by side: look through that whole group for the exact text.
    for (std::uint32_t i = low; i < _string_count && _strings[i]; ++i) {
        if (text == _strings[i]) return i;
        if (compare_strings(ordering, collator.get(), _strings[i], text) != 0) break;
    }
    return std::nullopt;
}

void RawStringTable::for_each_string(const StringCallback &callback) const {
    for (std::uint32_t i = 0; i < _string_count; ++i) callback(_strings[i], _sort_keys ? _sort_keys[i] : nullptr, i);
}

void RawStringTable::make_owning() {
    if (_ownership == StringOwnership::Owned) return;
    RawStringTable copy = owned_copy();
    *this = std::move(copy);
}

RawStringTable RawStringTable::owned_copy() const {
    std::vector<std::uint32_t> identity(_string_count);
    for (std::uint32_t i = 0; i < _string_count; ++i) identity[i] = i;
    return permuted_copy(identity, locale);
}

RawStringTable RawStringTable::permuted_copy(const std::vector<std::uint32_t> &perm, std::string new_locale) const {
    VANTREL_ASSERT(perm.size() == _string_count);
    PointerArray strings = allocate_pointers(_string_count);
    PointerArray keys;
    if (_sort_keys) keys = allocate_pointers(_string_count);
    for (std::uint32_t i = 0; i < _string_count; ++i) {
        strings[i] = nullptr;
        if (keys) keys[i] = nullptr;
    }
    // From here on the copy owns whatever has been duplicated, and frees it if a later copy fails.
    RawStringTable copy(std::move(new_locale), _string_count, StringOwnership::Owned, ordering, strings.release(),
                        keys.release());
    for (std::uint32_t p = 0; p < _string_count; ++p) {
        const std::uint32_t i = perm[p];
        VANTREL_ASSERT(i < _string_count);
        copy._strings[p] = duplicate(_strings[i]);
        if (_sort_keys) copy._sort_keys[p] = duplicate(_sort_keys[i]);
    }
    return copy;
}

RawStringTable RawStringTable::borrowed_copy() const {
    PointerArray strings = allocate_pointers(_string_count);
    PointerArray keys;
    if (_sort_keys) keys = allocate_pointers(_string_count);
    if (_string_count) {
        std::memcpy(strings.get(), _strings, _string_count * sizeof(const char *));
        if (keys) std::memcpy(keys.get(), _sort_keys, _string_count * sizeof(const char *));
    }
    return RawStringTable(locale, _string_count, StringOwnership::Borrowed, ordering, strings.release(),
                          keys.release());
}

void RawStringTable::compact(std::vector<std::uint32_t> &map) {
    VANTREL_ASSERT(_ownership == StringOwnership::Owned);
    VANTREL_ASSERT(map.size() >= _string_count);
    std::uint32_t i = 0;
    for (std::uint32_t j = 0; j < _string_count; ++j) {
        if (!map[j]) continue;
        map[j] = i;
        if (j != i) {
            // Slot i holds a string no longer used, or null when its string already moved down.
            free_text(_strings[i]);
            _strings[i] = std::exchange(_strings[j], nullptr);
            if (_sort_keys) {
                free_text(_sort_keys[i]);
                _sort_keys[i] = std::exchange(_sort_keys[j], nullptr);
            }
        }
        ++i;
    }
    for (std::uint32_t k = i; k < _string_count; ++k) {
        free_text(std::exchange(_strings[k], nullptr));
        if (_sort_keys) free_text(std::exchange(_sort_keys[k], nullptr));
    }
    _string_count = i;
}

// ---------------------------------------------------------------------------------------------
// SparseStringTable

SparseStringTable::SparseStringTable(std::string locale, std::map<std::uint32_t, char *> &&strings,
                                     StringOrdering ordering)
    : StringTableBase(std::move(locale), ordering), _strings(std::move(strings)) {}

SparseStringTable::SparseStringTable(SparseStringTable &&other) noexcept
    : StringTableBase(std::move(other.locale), other.ordering), _strings(std::move(other._strings)),
      _ownership(other._ownership) {
    other._strings.clear();
}

SparseStringTable::~SparseStringTable() {
    if (_ownership == StringOwnership::Owned)
        for (auto &entry : _strings) std::free(entry.second);
}

std::uint32_t SparseStringTable::string_count() const {
    // An index of 0xFFFFFFFF would make the count wrap; readers never store one (it is the null
    // index), and it counts as the largest possible table here.
    if (_strings.empty()) return 0;
    const std::uint32_t last = _strings.rbegin()->first;
    return last == 0xFFFFFFFFu ? last : last + 1;
}

const char *SparseStringTable::get(StringIndex index) const {
    auto it = _strings.find(index);
    if (it == _strings.end()) [[unlikely]]
        throw VANTREL_INTERNAL_ERROR("string index " + std::to_string(index));
    return it->second;
}

std::optional<std::uint32_t> SparseStringTable::find(std::string_view text) const {
    for (const auto &[index, string] : _strings)
        if (string && text == string) return index;
    return std::nullopt;
}

void SparseStringTable::for_each_string(const StringCallback &callback) const {
    for (const auto &[index, string] : _strings) callback(string, nullptr, index);
}

RawStringTable SparseStringTable::release() {
    const std::uint32_t count = string_count();
    PointerArray strings = allocate_pointers(count);
    std::uint32_t at = 0;
    for (const auto &[index, string] : _strings) {
        while (at < index) strings[at++] = nullptr;
        if (index < count)
            strings[at++] = string;
        else if (_ownership == StringOwnership::Owned)
            std::free(string); // the null index, which no table can hold
    }
    VANTREL_ASSERT(at == count);
    RawStringTable raw(locale, count, _ownership, ordering, strings.release(), nullptr);
    _strings.clear(); // the strings belong to the raw table now
    return raw;
}

// ---------------------------------------------------------------------------------------------
// DeferredStringTable

namespace {

constexpr std::uint8_t HAS_SORT_KEYS = 1;

StringOrdering ordering_from_byte(std::uint8_t byte) {
    if (byte > 2)
        throw VantrelError("Unrecognized string ordering value. This Ledra may be too new for this version to use.");
    return static_cast<StringOrdering>(byte);
}

// Reads `count` varint lengths, then points each entry of `texts` at its bytes in the mapping.
void read_texts(IO::InputStream &stream, std::uint32_t count, const char **texts) {
    std::vector<std::uint32_t> lengths(count);
    for (std::uint32_t &len : lengths) {
        len = IO::binread_varint(stream);
        VANTREL_ASSERT(len);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto *bytes = reinterpret_cast<const char *>(stream.read_const(1, lengths[i]));
        VANTREL_ASSERT(bytes != nullptr);
        // The length counts the terminating NUL; without it the string would run on into
        // whatever follows in the mapping.
        if (bytes[lengths[i] - 1] != '\0')
            throw IO::CorruptStreamError("corrupt string table: string " + std::to_string(i) +
                                         " does not end with its NUL");
        texts[i] = bytes;
    }
}

} // namespace

DeferredStringTable::DeferredStringTable(std::string locale, bool has_ordering_byte, std::shared_ptr<MappedFile> file,
                                         const std::byte *block, Logger logger, const std::byte *block_end)
    : StringTableBase(std::move(locale), StringOrdering::natural), _has_ordering_byte(has_ordering_byte),
      _file(std::move(file)), _block(block), _block_end(block_end ? block_end : _file ? _file->end() : nullptr),
      _logger(std::move(logger)) {
    VANTREL_ASSERT(_file && _block);
    VANTREL_ASSERT(_block <= _block_end && _block_end <= _file->end());
    IO::MemorySource source(_block, _block_end);
    IO::InputStream stream(source, IO::Format::LOCAL);
    _string_count = boost::numeric_cast<std::uint32_t>(IO::binread<std::uint64_t>(stream));
    if (_has_ordering_byte) ordering = ordering_from_byte(IO::binread<std::uint8_t>(stream));
}

const char *DeferredStringTable::get(StringIndex) const { throw VANTREL_INTERNAL_ERROR("deferred string table"); }

std::optional<std::uint32_t> DeferredStringTable::find(std::string_view) const {
    throw VANTREL_INTERNAL_ERROR("deferred string table");
}

void DeferredStringTable::for_each_string(const StringCallback &callback) const { load().for_each_string(callback); }

RawStringTable DeferredStringTable::load() const {
    TimerGuard timer;
    IO::MemorySource source(_block, _block_end);
    IO::InputStream stream(source, IO::Format::LOCAL);
    const auto count = boost::numeric_cast<std::uint32_t>(IO::binread<std::uint64_t>(stream));
    // Each string takes at least one length byte and its NUL: refuse a count the mapping cannot
    // hold before allocating for it.
    stream.check_remaining(count, 2, "string table");
    PointerArray strings = allocate_pointers(count);
    if (_has_ordering_byte) IO::binread<std::uint8_t>(stream);
    read_texts(stream, count, strings.get());
    PointerArray keys;
    if (IO::binread<std::uint8_t>(stream) == HAS_SORT_KEYS) {
        stream.check_remaining(count, 2, "string table sort keys");
        keys = allocate_pointers(count);
        read_texts(stream, count, keys.get());
    }
    timer.stop("Loaded string table for " + quoted(_name));
    return RawStringTable(locale, count, StringOwnership::Borrowed, ordering, strings.release(), keys.release());
}

// ---------------------------------------------------------------------------------------------
// StringTable

void StringTable::StringTableData::ensure_loaded() {
    if (table_type != StringTableType::Deferred) return;
    auto raw = std::make_unique<RawStringTable>(static_cast<const DeferredStringTable &>(*table).load());
    table = std::move(raw);
    table_type = StringTableType::Raw;
}

void StringTable::StringTableData::ensure_raw() {
    switch (table_type) {
    case StringTableType::Raw: return;
    case StringTableType::Sparse: table = std::make_unique<RawStringTable>(static_cast<SparseStringTable &>(*table).release()); break;
    case StringTableType::Deferred:
        table = std::make_unique<RawStringTable>(static_cast<const DeferredStringTable &>(*table).load());
        break;
    default: throw VANTREL_INTERNAL_ERROR("string table type");
    }
    table_type = StringTableType::Raw;
}

RawStringTable &StringTable::StringTableData::raw() {
    if (table_type != StringTableType::Raw) throw VANTREL_INTERNAL_ERROR("not a raw string table");
    return static_cast<RawStringTable &>(*table);
}

StringTable::StringTable() : StringTable(RawStringTable()) {}

StringTable::StringTable(RawStringTable table) : _data(std::make_shared<StringTableData>()) {
    _data->string_count = table.string_count();
    _data->table = std::make_unique<RawStringTable>(std::move(table));
    _data->table_type = StringTableType::Raw;
}

StringTable::StringTable(SparseStringTable table) : _data(std::make_shared<StringTableData>()) {
    _data->string_count = table.string_count();
    _data->table = std::make_unique<SparseStringTable>(std::move(table));
    _data->table_type = StringTableType::Sparse;
}

StringTable::StringTable(DeferredStringTable table) : _data(std::make_shared<StringTableData>()) {
    _data->string_count = table.string_count();
    table.set_name(Name());
    _data->table = std::make_unique<DeferredStringTable>(std::move(table));
    _data->table_type = StringTableType::Deferred;
}

std::uint32_t StringTable::string_count() const {
    std::lock_guard lock(_data->mutex);
    return _data->string_count;
}

std::string StringTable::locale() const {
    std::lock_guard lock(_data->mutex);
    return _data->table->locale;
}

StringOrdering StringTable::ordering() const {
    std::lock_guard lock(_data->mutex);
    return _data->table->ordering;
}

std::shared_ptr<const icu::Collator> StringTable::collator() const {
    std::string locale;
    StringOrdering ordering;
    {
        std::lock_guard lock(_data->mutex);
        locale = _data->table->locale;
        ordering = _data->table->ordering;
    }
    return get_collator(locale, ordering);
}

StringTableType StringTable::table_type() const {
    std::lock_guard lock(_data->mutex);
    return _data->table_type;
}

const char *StringTable::get(StringIndex index) const {
    std::lock_guard lock(_data->mutex);
    _data->ensure_loaded();
    return _data->table->get(index);
}

std::optional<std::uint32_t> StringTable::find(std::string_view text) const {
    std::lock_guard lock(_data->mutex);
    _data->ensure_loaded();
    return _data->table->find(text);
}

bool StringTable::has_sort_keys() const {
    std::lock_guard lock(_data->mutex);
    _data->ensure_loaded();
    return _data->table_type == StringTableType::Raw && _data->raw().has_sort_keys();
}

const char *StringTable::sort_key(StringIndex index) const {
    std::lock_guard lock(_data->mutex);
    _data->ensure_loaded();
    return _data->raw().sort_key(index);
}

const char *const *StringTable::raw_strings() const {
    std::lock_guard lock(_data->mutex);
    _data->ensure_loaded();
    return _data->raw().raw_strings();
}

const char *const *StringTable::raw_sort_keys() const {
    std::lock_guard lock(_data->mutex);
    _data->ensure_loaded();
    return _data->raw().raw_sort_keys();
}

RawStringTable &StringTable::raw_table() const {
    std::lock_guard lock(_data->mutex);
    _data->ensure_raw();
    return _data->raw();
}

void StringTable::make_owning() const {
    std::lock_guard lock(_data->mutex);
    _data->ensure_raw();
    _data->raw().make_owning();
}

void StringTable::for_each_string(const StringCallback &callback) const {
    std::lock_guard lock(_data->mutex);
    _data->table->for_each_string(callback);
}

void StringTable::set_name(Name name) const {
    std::lock_guard lock(_data->mutex);
    if (_data->table_type == StringTableType::Deferred)
        static_cast<DeferredStringTable &>(*_data->table).set_name(std::move(name));
}

std::uint64_t StringTable::identity_hash() const {
    std::lock_guard lock(_data->mutex);
    _data->ensure_loaded();
    auto address = reinterpret_cast<std::uint64_t>(_data->table.get());
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (int i = 0; i < 8; ++i) {
        hash ^= (address >> (8 * i)) & 0xFF;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

StringTable StringTable::deep_copy() const {
    std::lock_guard lock(_data->mutex);
    _data->ensure_raw();
    VANTREL_ASSERT(_data->table_type == StringTableType::Raw);
    return StringTable(_data->raw().owned_copy());
}

StringTable StringTable::shallow_copy() const {
    std::lock_guard lock(_data->mutex);
    if (_data->table_type != StringTableType::Raw) return *this;
    return StringTable(_data->raw().borrowed_copy());
}

void StringTable::compact(std::vector<std::uint32_t> &map) {
    std::lock_guard lock(_data->mutex);
    _data->ensure_loaded();
    VANTREL_ASSERT(_data->table_type == StringTableType::Raw);
    RawStringTable &raw = _data->raw();
    if (raw.ownership() == StringOwnership::Borrowed) raw = raw.owned_copy();
    raw.compact(map);
    _data->string_count = raw.string_count();
}

// ---------------------------------------------------------------------------------------------
// Dense string map

namespace {

std::vector<StringIndex> dense_map_by_hash(const StringTable &from, const StringTable &onto) {
    const std::uint32_t onto_count = onto.string_count();
    std::unordered_map<std::string_view, StringIndex, Fnv1aHash> indices;
    indices.reserve(onto_count);
    for (std::uint32_t i = 0; i < onto_count; ++i)
        if (const char *s = onto.get(i)) indices.try_emplace(s, i); // the lowest index of a text wins
    const std::uint32_t from_count = from.string_count();
    std::vector<StringIndex> result(from_count, NULL_STRING_INDEX);
    for (std::uint32_t j = 0; j < from_count; ++j) {
        const char *s = from.get(j);
        if (!s) continue;
        auto it = indices.find(s);
        if (it != indices.end()) result[j] = it->second;
    }
    return result;
}

std::vector<StringIndex> dense_map_by_find(const StringTable &from, const StringTable &onto) {
    const std::uint32_t from_count = from.string_count();
    std::vector<StringIndex> result(from_count, NULL_STRING_INDEX);
    for (std::uint32_t j = 0; j < from_count; ++j) {
        const char *s = from.get(j);
        if (!s) continue;
        if (auto found = onto.find(s)) result[j] = *found;
    }
    return result;
}

std::vector<StringIndex> dense_map_by_merge(const StringTable &from, const StringTable &onto) {
    const StringOrdering ordering = onto.ordering();
    std::shared_ptr<const icu::Collator> collator;
    if (ordering != StringOrdering::case_insensitive) collator = onto.collator();
    // A missing entry sorts before every string and matches nothing.
    auto less = [&](const char *a, const char *b) {
        if (!a || !b) return !a && b;
        return compare_strings(ordering, collator.get(), a, b) < 0;
    };
    const std::uint32_t from_count = from.string_count();
    const std::uint32_t onto_count = onto.string_count();
    std::vector<StringIndex> result(from_count, NULL_STRING_INDEX);
    std::uint32_t j = 0, i = 0;
    while (j < from_count && i < onto_count) {
        const char *f = from.get(j);
        const char *o = onto.get(i);
        while (j + 1 < from_count && less(f, o)) f = from.get(++j);
        while (i + 1 < onto_count && less(o, f)) o = onto.get(++i);
        if (f && o && !less(f, o) && !less(o, f)) {
            result[j] = i;
            ++i;
        }
        ++j;
    }
    return result;
}

} // namespace

std::vector<StringIndex> make_dense_string_map(const StringTable &from, const StringTable &onto) {
    TimerGuard timer;
    std::vector<StringIndex> result;
    if (onto.has_sort_keys() || from.ordering() != onto.ordering() || from.locale() != onto.locale())
        result = dense_map_by_hash(from, onto);
    else if (from.has_sort_keys())
        result = dense_map_by_find(from, onto);
    else
        result = dense_map_by_merge(from, onto);
    timer.stop("Making dense string map ");
    return result;
}

} // namespace Vantrel::Table
