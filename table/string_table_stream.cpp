#include "table/string_table_stream.hpp"

#include "table/cell_access.hpp"
#include "table/cell_dispatch.hpp"

#include "common/binary_string.hpp"
#include "common/vantrel_error.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace Vantrel::Table {

namespace {

constexpr std::uint8_t DENSE = 0, LIST = 1, BITSET = 2;
constexpr std::uint32_t NOT_SENT = 0xFFFFFFFFu;
constexpr std::uint32_t LARGEST_INDEX = 0xFFFFFFFDu;
constexpr std::size_t MAX_WORDS = 65535;

// Marks the string of one cell (sentinels mark nothing).
inline void mark(UsedStringIndexSet &used, std::uint32_t index) {
    if (index > LARGEST_INDEX) return;
    if (index >= used.size()) throw VANTREL_INTERNAL_ERROR("bad index");
    used.set(index);
}

// The cells of one string column of a table, all rows, through its own type.
void mark_table_column(UsedStringIndexSet &used, const TableBase &table, unsigned column) {
    const unsigned rows = table.row_count();
    if (column >= table.column_count()) throw VANTREL_INTERNAL_ERROR("column index out of bounds");
    const ColumnType type = table.column_type(column);
    if (const void *head = table.column_head(column)) {
        for (unsigned r = 0; r < rows; ++r)
            mark(used, static_cast<std::uint32_t>(_get_stringid(type, static_cast<const std::byte *>(head) +
                                                                            std::size_t(r) * type.width())
                                                      .raw()));
        return;
    }
    for (unsigned r = 0; r < rows; ++r) {
        _table_check_index(r, rows, column, table.column_count());
        mark(used, static_cast<std::uint32_t>(_get_stringid(type, table.get_ptr(r, column)).raw()));
    }
}

struct FreeStrings {
    std::map<std::uint32_t, char *> strings;
    ~FreeStrings() {
        for (auto &entry : strings) std::free(entry.second);
    }
};

// The pointer array of a dense block; frees what it holds unless released.
struct DenseArray {
    std::uint32_t count = 0;
    char **strings = nullptr;
    ~DenseArray() {
        if (!strings) return;
        for (std::uint32_t i = 0; i < count; ++i) std::free(strings[i]);
        std::free(strings);
    }
};

void insert_sent(FreeStrings &out, std::uint64_t index, IO::InputStream &stream) {
    if (index > LARGEST_INDEX)
        throw IO::CorruptStreamError("corrupt data: string index " + std::to_string(index) + " is not a string index");
    char *text = IO::binread_cstr_malloc(stream);
    if (!out.strings.emplace(static_cast<std::uint32_t>(index), text).second) {
        std::free(text);
        throw IO::CorruptStreamError("corrupt data: string index " + std::to_string(index) + " sent twice");
    }
}

} // namespace

void binwrite_string_table_v2(IO::OutputStream &stream, const RawColumn &column, const WorkingSet *ws,
                              const std::vector<SharedStringColumn> &shared) {
    VANTREL_ASSERT(column.type().is_string());
    const StringTable &table = column.string_table();
    const std::uint32_t n = table.string_count();
    if (n == 0) {
        const std::uint8_t mode = DENSE;
        const std::uint32_t count = 0;
        IO::binwrite(stream, mode);
        IO::binwrite(stream, count);
        return;
    }
    UsedStringIndexSet used(n);
    const std::uint32_t rows = column.row_count();
    const ColumnType &type = column.type();
    dispatch_string_cells(type, "invalid column type", [&]<class Cell>(std::type_identity<Cell>) {
        const auto *head = static_cast<const std::byte *>(column.head());
        auto index_at = [&](std::uint32_t r) {
            Cell v;
            std::memcpy(&v, head + std::size_t(r) * sizeof(Cell), sizeof v);
            // The two top values of the width are its null and error sentinels.
            if (v >= static_cast<Cell>(static_cast<Cell>(~Cell(0)) - 1)) return NOT_SENT;
            return static_cast<std::uint32_t>(v);
        };
        if (ws) {
            for (std::uint32_t p = 0; p < ws->size(); ++p) {
                const std::uint32_t r = (*ws)[p];
                _column_check_index(r, rows);
                mark(used, index_at(r));
            }
        } else {
            for (std::uint32_t r = 0; r < rows; ++r) mark(used, index_at(r));
        }
    });
    for (const auto &[other, other_column] : shared) mark_table_column(used, other.get(), other_column);
    _binwrite_string_table_v2(stream, table, used);
}

std::uint8_t _string_table_stream_mode(std::uint64_t string_count, std::uint64_t sent) {
    const double r = static_cast<double>(sent) / static_cast<double>(string_count);
    if (r < 1.0 / 64) return LIST;
    if (r > 31.0 / 32 || (string_count + 63) / 64 > MAX_WORDS) return DENSE;
    return BITSET;
}

void _binwrite_string_table_v2(IO::OutputStream &stream, const StringTable &table, const UsedStringIndexSet &used) {
    const std::uint64_t n = used.size();
    const std::uint64_t k = used.count();
    const std::uint64_t words = used.num_blocks();
    const std::uint8_t mode = _string_table_stream_mode(n, k);
    auto write_string = [&](std::uint64_t i) {
        if (i >= n) throw VANTREL_INTERNAL_ERROR("bad index");
        IO::binwrite_string(stream, table.get(static_cast<StringIndex>(i)));
    };
    if (mode == LIST) {
        IO::binwrite(stream, LIST);
        IO::binwrite(stream, static_cast<std::uint32_t>(k));
        for (auto i = used.find_first(); i != UsedStringIndexSet::npos; i = used.find_next(i)) {
            IO::binwrite(stream, static_cast<std::uint32_t>(i));
            write_string(i);
        }
    } else if (mode == DENSE) {
        IO::binwrite(stream, DENSE);
        IO::binwrite(stream, static_cast<std::uint32_t>(n));
        for (std::uint64_t i = 0; i < n; ++i) {
            if (used.test(i))
                write_string(i);
            else
                IO::binwrite(stream, NOT_SENT);
        }
    } else {
        IO::binwrite(stream, BITSET);
        IO::binwrite(stream, static_cast<std::uint32_t>(k));
        IO::binwrite(stream, static_cast<std::uint16_t>(words));
        IO::binwrite(stream, n);
        std::vector<std::uint64_t> blocks(words);
        boost::to_block_range(used, blocks.begin());
        stream.write(blocks.data(), sizeof(std::uint64_t), blocks.size());
        for (auto i = used.find_first(); i != UsedStringIndexSet::npos; i = used.find_next(i)) write_string(i);
    }
}

StringTable binread_string_table_v2(IO::InputStream &stream, std::string locale) {
    return _binread_string_table_v23_helper(stream, std::move(locale),
                                            [](IO::InputStream &) { return StringOrdering::natural; });
}

StringTable _binread_string_table_v23_helper(IO::InputStream &stream, std::string locale,
                                             const std::function<StringOrdering(IO::InputStream &)> &read_ordering) {
    const auto mode = IO::binread<std::uint8_t>(stream);
    const auto count = IO::binread<std::uint32_t>(stream);
    switch (mode) {
    case LIST: {
        // An entry is an index and a string of at least five bytes.
        stream.check_remaining(count, 9, "string list");
        FreeStrings sent;
        for (std::uint32_t e = 0; e < count; ++e) {
            const auto index = IO::binread<std::uint32_t>(stream);
            insert_sent(sent, index, stream);
        }
        const StringOrdering ordering = read_ordering(stream);
        StringTable table(SparseStringTable(std::move(locale), std::move(sent.strings), ordering));
        sent.strings.clear();
        return table;
    }
    case DENSE: {
        stream.check_remaining(count, 4, "dense string table");
        DenseArray array;
        array.strings = static_cast<char **>(std::calloc(count ? count : 1, sizeof(char *)));
        if (!array.strings) throw std::bad_alloc();
        array.count = count;
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto length = IO::binread<std::uint32_t>(stream);
            if (length == NOT_SENT) continue;
            // Every kept entry must be a NUL-terminated text.
            if (length == 0) throw IO::CorruptStreamError("corrupt data: string of length 0");
            stream.check_remaining(length, 1, "string");
            char *text = static_cast<char *>(std::malloc(length));
            if (!text) throw std::bad_alloc();
            array.strings[i] = text;
            stream.read(text, 1, length);
            if (text[length - 1] != '\0') throw IO::CorruptStreamError("corrupt data: string without terminator");
        }
        const StringOrdering ordering = read_ordering(stream);
        auto **strings = const_cast<const char **>(array.strings);
        RawStringTable raw(std::move(locale), count, StringOwnership::Owned, ordering, strings, nullptr);
        array.strings = nullptr; // the raw table owns them now
        return StringTable(std::move(raw));
    }
    case BITSET: {
        const auto words = IO::binread<std::uint16_t>(stream);
        const auto bits = IO::binread<std::uint64_t>(stream);
        const std::vector<std::uint64_t> blocks = IO::binread_vector<std::uint64_t>(stream, words);
        // Bits past the words cannot be set, so the set never needs more than the words hold.
        UsedStringIndexSet used(blocks.begin(), blocks.end());
        if (bits < used.size()) used.resize(static_cast<std::size_t>(bits));
        FreeStrings sent;
        for (auto i = used.find_first(); i != UsedStringIndexSet::npos; i = used.find_next(i))
            insert_sent(sent, boost::numeric_cast<std::uint32_t>(std::uint64_t(i)), stream);
        const StringOrdering ordering = read_ordering(stream);
        StringTable table(SparseStringTable(std::move(locale), std::move(sent.strings), ordering));
        sent.strings.clear();
        return table;
    }
    default: throw VANTREL_INTERNAL_ERROR("string table mode");
    }
}

} // namespace Vantrel::Table
