#include "table/table_hash.hpp"

#include "table/calendar/custom_calendar.hpp"
#include "table/table_calendar_table.hpp"

#include "common/blake3.hpp"
#include "common/vantrel_error.hpp"

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <cstdint>
#include <memory>
#include <unordered_set>

namespace Vantrel::Table {

namespace {

// BLAKE2b with a 64-byte digest through OpenSSL's message-digest interface.
class Blake2b512 {
public:
    Blake2b512() : _context(EVP_MD_CTX_new()) {
        if (!_context || EVP_DigestInit_ex(_context.get(), EVP_blake2b512(), nullptr) != 1)
            throw VANTREL_INTERNAL_ERROR("BLAKE2b-512 digest unavailable");
    }
    void update(const void *data, std::size_t size) {
        if (size && EVP_DigestUpdate(_context.get(), data, size) != 1)
            throw VANTREL_INTERNAL_ERROR("BLAKE2b-512 digest update failed");
    }
    void update(std::string_view text) { update(text.data(), text.size()); }
    std::string hex() {
        std::array<std::uint8_t, 64> digest;
        unsigned int size = 0;
        if (EVP_DigestFinal_ex(_context.get(), digest.data(), &size) != 1 || size != digest.size())
            throw VANTREL_INTERNAL_ERROR("BLAKE2b-512 digest failed");
        return to_hex(digest);
    }

private:
    struct Free {
        void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> _context;
};

const Calendar::CustomCalendarBase *nested_table_calendar(const Calendar::PeriodCalendar &calendar) {
    if (calendar.calendar_type() != Calendar::CalendarType::CUSTOM) return nullptr;
    if (auto *file = dynamic_cast<const Calendar::FileCalendar *>(&calendar)) return file;
    if (auto *wired = dynamic_cast<const Calendar::WiredCalendar *>(&calendar)) return wired;
    return nullptr;
}

// Feeds the cells of column c: in one piece when they lie contiguously, else row by row.
template <class Digest>
void feed_cells(Digest &digest, const TableBase &table, unsigned c, const ColumnType &type) {
    const std::size_t width = type.width();
    const unsigned rows = table.row_count();
    if (const void *head = table.column_head(c)) {
        digest.update(head, width * rows);
        return;
    }
    for (unsigned r = 0; r < rows; ++r) digest.update(table.get_ptr(r, c), width);
}

// The strings of a raw string table, each with its NUL, then its sort keys the same way.
template <class Digest>
void feed_strings(Digest &digest, const RawStringTable &raw) {
    static const char zero = 0;
    const std::uint32_t count = raw.string_count();
    const char *const *strings = raw.raw_strings();
    for (std::uint32_t j = 0; j < count; ++j) {
        if (strings[j]) digest.update(strings[j], std::strlen(strings[j]));
        digest.update(&zero, 1);
    }
    if (const char *const *keys = raw.raw_sort_keys()) {
        for (std::uint32_t j = 0; j < count; ++j) {
            if (!keys[j]) throw VANTREL_INTERNAL_ERROR("null sort key");
            digest.update(keys[j], std::strlen(keys[j]) + 1);
        }
    }
}

template <class Digest>
void feed_map(Digest &digest, const NameStringMap &map, bool skip_build_timestamp) {
    for (const auto *entry : map.ordered()) {
        if (skip_build_timestamp && entry->first == TableProperties::BUILD_TIMESTAMP_PROPERTY) continue;
        digest.update(entry->first.text());
        digest.update(entry->second);
    }
}

struct Blake3Digest {
    Blake3Hasher hasher;
    void update(const void *data, std::size_t size) { hasher.update(data, size); }
    void update(std::string_view text) { hasher.update(text); }
    void update_digest_of(const Blake3Hasher &inner) {
        const auto d = inner.finalize();
        hasher.update(d.data(), d.size());
    }
    std::string hex() const { return to_hex(hasher.finalize()); }
};

enum class Algorithm { BLAKE2B_512, BLAKE3 };

template <Algorithm A, class Digest>
std::string hash_phases(const TableBase &table, bool include_properties, unsigned short version) {
    Digest main;
    const unsigned columns = table.column_count();

    // Phase 1: each distinct period calendar once, at its first column.
    std::unordered_set<const Calendar::PeriodCalendar *> calendars_seen;
    for (unsigned c = 0; c < columns; ++c) {
        const ColumnType type = table.column_type(c);
        if (!type.is_period()) continue;
        const PeriodCalendarPtr &calendar = type.period_calendar();
        if (!calendar || !calendars_seen.insert(calendar.get()).second) continue;
        main.update(calendar_hash_text(*calendar, version));
    }

    // Phase 2: per column its name as written, its cells and its type code.
    for (unsigned c = 0; c < columns; ++c) {
        const ColumnType type = table.column_type(c);
        const std::uint16_t code = type.code();
        const std::string &name = table.column_name(c).text();
        if constexpr (A == Algorithm::BLAKE3) {
            Blake3Digest column;
            column.update(name);
            feed_cells(column, table, c, type);
            column.update(&code, sizeof code);
            main.update_digest_of(column.hasher);
        } else {
            main.update(name);
            main.update(&code, sizeof code);
            feed_cells(main, table, c, type);
        }
    }

    // Phase 3: each distinct raw string table once, at its first string column.
    std::unordered_set<const RawStringTable *> tables_seen;
    for (unsigned c = 0; c < columns; ++c) {
        if (!table.column_type(c).is_string()) continue;
        const RawStringTable &raw = table.string_table(c).raw_table();
        if (!tables_seen.insert(&raw).second) continue;
        if constexpr (A == Algorithm::BLAKE3) {
            Blake3Digest strings;
            feed_strings(strings, raw);
            main.update_digest_of(strings.hasher);
        } else {
            feed_strings(main, raw);
        }
    }

    // Phase 4: properties in name order.
    if (include_properties) {
        const TableProperties &properties = table.table_properties();
        feed_map(main, properties.system(), true);
        feed_map(main, properties.custom(), false);
        for (unsigned c = 0; c < columns; ++c) {
            const ColumnProperties &column = table.column_properties(c);
            feed_map(main, column.system(), false);
            feed_map(main, column.custom(), false);
        }
    }
    return main.hex();
}

} // namespace

std::string hash_table_blake3(const TableBase &table, bool include_properties, unsigned short version) {
    return hash_phases<Algorithm::BLAKE3, Blake3Digest>(table, include_properties, version);
}

std::string hash_table_blake2(const TableBase &table, bool include_properties, int version) {
    return hash_phases<Algorithm::BLAKE2B_512, Blake2b512>(table, include_properties,
                                                           static_cast<unsigned short>(version));
}

std::string hash_table(const TableBase &table, bool, unsigned short version) {
    if (version <= 4) return hash_table_blake2(table, false, version);
    return hash_table_blake3(table, false, version);
}

std::string hash_calendar_table(const Calendar::CalendarTable &table, unsigned short version) {
    if (auto *stored = dynamic_cast<const TableCalendarTable *>(&table)) return hash_table(stored->table(), false, version);
    // A calendar table holds date and integer columns only: no calendars, no string tables.
    auto feed_columns = [&table](auto &main, auto &&per_column) {
        for (std::uint32_t c = 0; c < table.column_count(); ++c) {
            const std::uint16_t code = table.column_type_code(c);
            const std::size_t bytes = std::size_t(Calendar::CalendarColumnCode::width(code)) * table.row_count();
            per_column(main, table.column_name(c), table.column_cells(c), bytes, code);
        }
    };
    if (version <= 4) {
        Blake2b512 main;
        feed_columns(main, [](Blake2b512 &d, const std::string &name, const std::uint8_t *cells, std::size_t bytes,
                              std::uint16_t code) {
            d.update(name);
            d.update(&code, sizeof code);
            d.update(cells, bytes);
        });
        return main.hex();
    }
    Blake3Digest main;
    feed_columns(main, [](Blake3Digest &d, const std::string &name, const std::uint8_t *cells, std::size_t bytes,
                          std::uint16_t code) {
        Blake3Digest column;
        column.update(name);
        column.update(cells, bytes);
        column.update(&code, sizeof code);
        d.update_digest_of(column.hasher);
    });
    return main.hex();
}

std::string calendar_hash_text(const Calendar::PeriodCalendar &calendar, unsigned short version) {
    std::string text = calendar.describe();
    if (const Calendar::CustomCalendarBase *custom = nested_table_calendar(calendar))
        text += hash_calendar_table(custom->table(), version);
    return text;
}

} // namespace Vantrel::Table
