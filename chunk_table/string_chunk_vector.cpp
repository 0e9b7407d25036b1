#include "chunk_table/string_chunk_vector.hpp"

#include "table/collation_order.hpp"
#include "table/string_table.hpp"

#include "common/env.hpp"

#include <oneapi/tbb/parallel_sort.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <numeric>
#include <ostream>

namespace Vantrel::ChunkTable {

StringChunkVector::StringChunkVector(const std::string &locale, StringOrdering ordering, bool unique)
    : _locale(locale), _ordering(ordering), _unique(unique) {}

StringChunkVector::~StringChunkVector() {
    // Non-unique mode owns its strings through the map keys; unique mode through _strings (after
    // the preparation _strings of a non-unique column only repeats the map's pointers).
    for (const auto &entry : _index_map) std::free(const_cast<char *>(entry.first.text.data()));
    if (_unique)
        for (char *text : _strings) std::free(text);
}

Table::ColumnType StringChunkVector::ctype() const {
    Table::ColumnType type = Table::ColumnType::string_column(_indices.width());
    if (_indices.null_count() != 0) type = type.with_nulls();
    if (_indices.error_count() != 0) type = type.with_unknowns();
    return type;
}

void StringChunkVector::_check_text(std::string_view text) {
    if (is_plain_ascii(text.data(), text.size())) return;
    if (std::memchr(text.data(), 0, text.size()) != nullptr || !is_valid_utf8(text.data(), text.size()))
        throw StringDecodeError(STRING_DECODE_ERROR_MESSAGE);
}

char *StringChunkVector::_copy(std::string_view text) {
    (void)boost::numeric_cast<std::uint32_t>(text.size());
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

void StringChunkVector::_note_length(const char *copy, std::uint32_t length) {
    if (_nonempty_shortest_length == 0) {
        _nonempty_shortest_length = _nonempty_longest_length = length;
        _nonempty_shortest = _nonempty_longest = copy;
    } else if (length < _nonempty_shortest_length) {
        _nonempty_shortest_length = length;
        _nonempty_shortest = copy;
    } else if (length > _nonempty_longest_length) {
        _nonempty_longest_length = length;
        _nonempty_longest = copy;
    }
}

void StringChunkVector::_add_unique(std::string_view text) {
    _check_text(text);
    const auto length = boost::numeric_cast<std::uint32_t>(text.size());
    const auto index = boost::numeric_cast<std::uint32_t>(_strings.size());
    char *copy = _copy(text);
    try {
        _strings.push_back(copy);
    } catch (...) {
        std::free(copy);
        throw;
    }
    _note_length(copy, length);
    _indices.add(index);
}

void StringChunkVector::_add_new_string(const HashedStringView &key) {
    const std::string_view text = key.text;
    _check_text(text);
    const auto length = boost::numeric_cast<std::uint32_t>(text.size());
    const auto index = boost::numeric_cast<std::uint32_t>(_index_map.size());
    char *copy = _copy(text);
    const std::string_view stored(copy, length);
    try {
        _index_map.emplace(HashedStringView{stored, key.hash}, index);
    } catch (...) {
        std::free(copy);
        throw;
    }
    VANTREL_ASSERT(_index_map.size() == index+1);
    _note_length(copy, length);
    _last_string = stored;
    _last_index = index;
    _indices.add(index);
}

std::uint32_t StringChunkVector::string_count() const {
    if (_unique) return boost::numeric_cast<std::uint32_t>(_strings.size());
    if (_prepared) return boost::numeric_cast<std::uint32_t>(_index_order_vector.size());
    return boost::numeric_cast<std::uint32_t>(_index_map.size());
}

const char *StringChunkVector::nonempty_shortest() const {
    VANTREL_ASSERT(_nonempty_shortest_length);
    return _nonempty_shortest;
}

const char *StringChunkVector::nonempty_longest() const {
    VANTREL_ASSERT(_nonempty_shortest_length);
    return _nonempty_longest;
}

std::vector<std::uint32_t> StringChunkVector::_sorted_order(const std::vector<const char *> &texts) const {
    if (_ordering != StringOrdering::case_insensitive) {
        const Env env;
        return Table::collation_order(texts, _locale, _ordering, env);
    }
    // Case-insensitive: the string tables' own comparison, with case variants ordered by bytes so
    // that the order is the same on every run.
    const auto n = static_cast<std::uint32_t>(texts.size());
    std::vector<std::string_view> views(n);
    for (std::uint32_t i = 0; i < n; ++i) views[i] = std::string_view(texts[i]);
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    auto before = [&views](std::uint32_t a, std::uint32_t b) {
        const int folded = Table::compare_ascii_case_insensitive(views[a], views[b]);
        if (folded != 0) return folded < 0;
        return views[a] < views[b];
    };
    if (n < 500)
        std::sort(order.begin(), order.end(), before);
    else
        oneapi::tbb::parallel_sort(order.begin(), order.end(), before);
    return order;
}

void StringChunkVector::prepare_release(std::function<void(unsigned)> progress) {
    if (_prepared) return;

    std::vector<const char *> texts;
    if (_unique) {
        texts.assign(_strings.begin(), _strings.end());
    } else {
        texts.resize(_index_map.size());
        for (const auto &entry : _index_map) {
            const std::pair<std::string_view, std::uint32_t> pair(entry.first.text, entry.second);
            VANTREL_ASSERT(pair.first.data() != nullptr);
            texts[pair.second] = pair.first.data();
        }
    }
    const std::vector<std::uint32_t> ordered_index_map = _sorted_order(texts);

    VANTREL_ASSERT(_unique || ordered_index_map.size() == _index_map.size());
    VANTREL_ASSERT(_index_order_vector.empty());
    std::vector<char *> sorted;
    sorted.reserve(ordered_index_map.size());
    _index_order_vector.resize(ordered_index_map.size());
    for (std::size_t p = 0; p < ordered_index_map.size(); ++p) {
        const std::uint32_t index = ordered_index_map[p];
        _index_order_vector[index] = static_cast<std::int64_t>(p);
        sorted.push_back(const_cast<char *>(texts[index]));
    }
    // The same pointers in sorted order: in unique mode _strings keeps owning every string.
    _strings = std::move(sorted);

    if (_unique) {
        for (std::size_t p = 1; p < _strings.size(); ++p) {
            if (std::strcmp(_strings[p - 1], _strings[p]) == 0) {
                _index_order_vector.clear();
                throw VantrelError(std::string("Column was declared as unique but actually isn't unique. At least "
                                               "string \"") +
                                   _strings[p] + "\" occurs more than once.");
            }
        }
    }
    _prepared = true;
    if (progress) progress(static_cast<unsigned>(_strings.size()));
}

void StringChunkVector::release_raw(ChunkSink sink) {
    prepare_release({});
    _indices.release_raw_map(std::move(sink), _index_order_vector.data());
}

char **StringChunkVector::release_strings() {
    prepare_release({});
    const std::size_t n = _strings.size();
    auto **strings = static_cast<char **>(std::malloc(std::max<std::size_t>(n, 1) * sizeof(char *)));
    if (!strings) throw std::bad_alloc();
    std::copy(_strings.begin(), _strings.end(), strings);
    _strings.clear();
    _index_map = IndexMap();
    _last_string = std::string_view();
    // The strings belong to the caller now.
    _nonempty_shortest_length = _nonempty_longest_length = 0;
    _nonempty_shortest = _nonempty_longest = nullptr;
    return strings;
}

std::ostream &StringChunkVector::describe(std::ostream &out) const {
    out << "string ";
    _indices.impl().describe(out, false);
    const std::uint32_t count = string_count();
    if (count != 0) out << " uniquevals=" << count;
    if (_nonempty_shortest_length != 0) {
        if (_nonempty_shortest_length == _nonempty_longest_length)
            out << " nelen=" << _nonempty_shortest_length << " neval=" << _nonempty_shortest;
        else
            out << " nemin=" << _nonempty_shortest_length << " neminex=" << _nonempty_shortest
                << " nemax=" << _nonempty_longest_length << " nemaxex=" << _nonempty_longest;
    }
    return out;
}

} // namespace Vantrel::ChunkTable
