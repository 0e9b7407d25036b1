#include "table/ledra_writer.hpp"

#include "table/calendar/calendar_record.hpp"
#include "table/ledra_format.hpp"
#include "table/table_hash.hpp"

#include "types/numeric_format.hpp"

#include "common/binary_string.hpp"
#include "common/blake3.hpp"
#include "common/parallelism.hpp"
#include "common/secret_redaction.hpp"
#include "common/system_services.hpp"
#include "common/timer.hpp"
#include "common/unicode.hpp"
#include "common/varint.hpp"
#include "common/vantrel_error.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <cstring>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace Vantrel::Table {

namespace {

// An in-memory sink for the small sections built before they go into the file.
class VectorSink final : public IO::Sink {
public:
    void write(const void *bytes, std::uint64_t n) override {
        if (_position + n > _bytes.size()) _bytes.resize(_position + n);
        if (n) std::memcpy(_bytes.data() + _position, bytes, n);
        _position += n;
    }
    void pwrite(const void *bytes, std::uint64_t n, std::uint64_t offset) override {
        if (offset + n > _bytes.size()) _bytes.resize(offset + n);
        if (n) std::memcpy(_bytes.data() + offset, bytes, n);
    }
    bool can_seek() const override { return true; }
    std::uint64_t position() override { return _position; }
    void set_position(std::uint64_t offset) override { _position = offset; }
    const std::vector<std::uint8_t> &bytes() const { return _bytes; }

private:
    std::vector<std::uint8_t> _bytes;
    std::uint64_t _position = 0;
};

template <class T>
void append(std::vector<std::uint8_t> &out, T value) {
    const auto *p = reinterpret_cast<const std::uint8_t *>(&value);
    out.insert(out.end(), p, p + sizeof(T));
}

unsigned varint_size(std::uint32_t value) {
    unsigned n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

std::uint32_t stored_length(const char *text, const char *null_message) {
    if (!text) throw VANTREL_INTERNAL_ERROR(null_message);
    return boost::numeric_cast<std::uint32_t>(std::uint64_t(std::strlen(text)) + 1);
}

// The lengths (with NUL) of a table's strings and sort keys, and its block size.
struct StringTableLayout {
    std::vector<std::uint32_t> lengths;
    std::vector<std::uint32_t> key_lengths;
    std::uint64_t size = 0;
};

StringTableLayout layout_string_table(const RawStringTable &table) {
    StringTableLayout layout;
    const std::uint32_t n = table.string_count();
    layout.size = 8 + 1 + 1;
    layout.lengths.resize(n);
    const char *const *strings = table.raw_strings();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t length = stored_length(strings[i], "null string");
        layout.lengths[i] = length;
        layout.size += varint_size(length) + std::uint64_t(length);
    }
    if (const char *const *keys = table.raw_sort_keys()) {
        layout.key_lengths.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t length = stored_length(keys[i], "null sort key");
            layout.key_lengths[i] = length;
            layout.size += varint_size(length) + std::uint64_t(length);
        }
    }
    return layout;
}

void write_varint(BytesWriters &out, std::uint32_t value) {
    IO::encode_varint(value, [&out](char byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        out.write_u8(&b);
    });
}

void write_string_table(BytesWriters &out, const RawStringTable &table, const StringTableLayout &layout) {
    const std::uint64_t count = table.string_count();
    out.write_u64(&count);
    const auto ordering = static_cast<std::uint8_t>(table.ordering);
    out.write_u8(&ordering);
    for (std::uint32_t length : layout.lengths) write_varint(out, length);
    const char *const *strings = table.raw_strings();
    for (std::uint64_t i = 0; i < count; ++i) out.write_bytes(layout.lengths[i], strings[i]);
    const std::uint8_t has_keys = table.has_sort_keys() ? 1 : 0;
    out.write_u8(&has_keys);
    if (has_keys) {
        for (std::uint32_t length : layout.key_lengths) write_varint(out, length);
        const char *const *keys = table.raw_sort_keys();
        for (std::uint64_t i = 0; i < count; ++i) out.write_bytes(layout.key_lengths[i], keys[i]);
    }
}

std::string quote_text(const char *text) { return std::string("\"") + text + "\""; }

// Every pair of neighbouring entries (sort keys when the table has them) must be in order.
void check_string_table_order(const RawStringTable &table, const std::vector<std::string> &colnames,
                              const std::string &locale, const Env &env) {
    VANTREL_ASSERT(!colnames.empty());
    const std::uint32_t n = table.string_count();
    if (n < 2) return;
    const bool keys = table.has_sort_keys();
    const char *const *entries = keys ? table.raw_sort_keys() : table.raw_strings();
    const StringOrdering ordering = table.ordering;
    std::shared_ptr<const icu::Collator> collator;
    if (ordering != StringOrdering::case_insensitive) collator = get_collator(locale, ordering);
    TimerGuard timer;
    parallel_for_rows(n - 1, env, [&](std::uint64_t, std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t i = first; i < first + count; ++i) {
            const char *a = entries[i];
            const char *b = entries[i + 1];
            const int c = compare_strings(ordering, collator.get(), a, b);
            // Case variants ("Item 5", "item 5") compare equal under the case-insensitive ordering
            // and may both occur in a column; they are in order when their bytes are.
            const bool in_order =
                c < 0 || (c == 0 && keys && ordering != StringOrdering::case_insensitive && std::strcmp(a, b) == 0) ||
                (c == 0 && !keys && ordering == StringOrdering::case_insensitive && std::strcmp(a, b) < 0);
            if (in_order) continue;
            std::string names;
            for (const auto &name : colnames) {
                if (!names.empty()) names += ',';
                names += quote_text(name.c_str());
            }
            throw VANTREL_INTERNAL_ERROR(std::string("Bad string table in column") +
                                         (colnames.size() >= 2 ? "s" : "") + " " + names + ": " + quote_text(a) +
                                         " does not sort before " + quote_text(b));
        }
    });
    timer.stop("Making sure string table is ordered correctly");
}

void write_properties(IO::OutputStream &stream, const TableProperties &table_properties,
                      const std::vector<const ColumnProperties *> &columns) {
    table_properties.binwrite(stream);
    static const ColumnProperties empty;
    for (const ColumnProperties *properties : columns) (properties ? *properties : empty).binwrite(stream);
}

void remove_build_timestamp(NameStringMap &map) { map.remove(TableProperties::BUILD_TIMESTAMP_PROPERTY); }

} // namespace

std::uint64_t string_table_block_size(const RawStringTable &table) { return layout_string_table(table).size; }

void write_detail_helper(unsigned int row_count, const std::string &path, const std::vector<ColumnToWrite> &columns,
                         const TableProperties &table_properties, const NameStringMap &diagnostics, bool store_log,
                         bool, const std::optional<std::string> &existing_hash, IO::FileSink &sink, Env &env,
                         std::function<void()> on_done, Logger logger) {
    // 1. The table's locale orders the string tables and goes with the file.
    {
        const std::string *locale = table_properties.system().find(TableProperties::LOCALE_PROPERTY);
        if (!locale || locale->empty())
            throw_assertion_failure("!table_properties.locale().empty()", __FILE__, __LINE__, __PRETTY_FUNCTION__);
    }
    const std::string &locale = table_properties.locale();
    // Readers refuse a row count of ROW_LIMIT or more, so such a file would be written for nothing.
    if (row_count >= Ledra::ROW_LIMIT)
        throw VantrelError("Cannot write " + std::to_string(row_count) + " rows to " + path +
                           ": a Ledra holds at most " + std::to_string(Ledra::ROW_LIMIT - 1) + " rows");

    // 2.
    TimerGuard overall;
    logger.info("Writing " + pluralize(row_count, "row") + " and " + pluralize(std::int64_t(columns.size()), "column") +
                " to " + path + "...");

    // 3.
    IO::OutputStream stream(sink, IO::Format::LOCAL);
    Blake3Hasher content_hash;

    // 4. Header; the version stays 0 until the file is complete.
    const std::uint64_t file_start = sink.position();
    const std::uint64_t version_position = file_start + Ledra::VERSION_OFFSET;
    {
        std::vector<std::uint8_t> header;
        append(header, Ledra::MAGIC);
        append(header, std::uint16_t(0));
        append(header, std::uint16_t(0));
        append(header, boost::numeric_cast<std::uint32_t>(columns.size()));
        append(header, std::uint64_t(row_count));
        append(header, logger.warning_count());
        append(header, logger.error_count());
        stream.write(header.data(), 1, header.size());
        content_hash.update(header.data() + 12, Ledra::HEADER_SIZE - 12);
    }

    // 5. Column list; the position of every type code is kept for rewriting it.
    std::vector<std::uint64_t> code_positions(columns.size());
    std::vector<std::uint16_t> written_codes(columns.size());
    std::uint64_t position = file_start + Ledra::HEADER_SIZE;
    for (std::size_t j = 0; j < columns.size(); ++j) {
        const ColumnToWrite &c = columns[j];
        IO::binwrite_string(stream, c.name.text());
        position += 4 + c.name.text().size() + 1;
        code_positions[j] = position;
        c.type.binwrite(stream);
        written_codes[j] = c.type.code();
        position += 2;
    }

    // 6. Calendars, each distinct one once in first-use order.
    {
        std::unordered_map<const Calendar::PeriodCalendar *, std::uint32_t> calendar_index;
        std::vector<const Calendar::PeriodCalendar *> calendars;
        std::vector<std::uint32_t> column_calendar;
        for (const ColumnToWrite &c : columns) {
            VANTREL_ASSERT(c.column_properties == nullptr || !c.column_properties->string_table_may_be_sparse());
            if (!c.type.is_period()) continue;
            const Calendar::PeriodCalendar *calp = c.type.period_calendar().get();
            VANTREL_ASSERT(calp);
            auto [it, inserted] = calendar_index.emplace(calp, static_cast<std::uint32_t>(calendars.size()));
            if (inserted) {
                calendars.push_back(calp);
                content_hash.update(calendar_hash_text(*calp, Ledra::VERSION));
            }
            column_calendar.push_back(it->second);
        }
        std::vector<std::uint8_t> content;
        append(content, static_cast<std::uint32_t>(calendars.size()));
        for (const Calendar::PeriodCalendar *calendar : calendars) {
            Calendar::MemoryRecordSink record;
            calendar->binary_write(record, Ledra::VERSION);
            append(content, std::uint64_t(record.bytes().size()));
            content.insert(content.end(), record.bytes().begin(), record.bytes().end());
        }
        for (std::uint32_t index : column_calendar) append(content, index);
        stream.begin_block();
        stream.write(content.data(), 1, content.size());
        stream.end_block();
        content_hash.update(content.data(), content.size());
    }

    // 7.
    const std::uint64_t empty_block = 0;
    stream.write(&empty_block, sizeof empty_block, 1);

    // 8. Cells: a reserved range per column, filled by one task per column.
    {
        TimerGuard timer;
        std::set<std::string> columns_seen;
        std::set<std::string> column_names;
        std::vector<std::uint64_t> cell_starts(columns.size());
        stream.begin_block();
        for (std::size_t ci = 0; ci < columns.size(); ++ci) {
            // Names must differ in more than letter case: readers look columns up by Name.
            if (!columns_seen.insert(columns[ci].name.key()).second)
                throw_assertion_failure("columns_seen.insert(columns_to_write[ci].name.upper()).second", __FILE__,
                                        __LINE__, __PRETTY_FUNCTION__);
            stream.begin_block();
            if (!column_names.insert(columns[ci].name.text()).second)
                throw_assertion_failure("column_names.insert(columns_to_write[ci].name).second", __FILE__, __LINE__,
                                        __PRETTY_FUNCTION__);
            cell_starts[ci] = sink.position();
            sink.set_position(cell_starts[ci] + std::uint64_t(columns[ci].type.width()) * row_count);
            stream.end_block();
        }
        std::vector<Blake3Hasher> column_hashes(columns.size());
        TaskList tasks;
        for (std::size_t j = 0; j < columns.size(); ++j) {
            tasks.push_back([&, j] {
                const ColumnToWrite &c = columns[j];
                Blake3Hasher &hasher = column_hashes[j];
                hasher.update(c.name.text());
                const std::uint64_t expected = std::uint64_t(c.type.width()) * row_count;
                std::uint64_t offset = cell_starts[j];
                BufferingWriter writer(
                    expected,
                    [&](const std::uint8_t *data, std::uint64_t length) {
                        sink.pwrite(data, length, offset);
                        offset += length;
                        hasher.update(data, length);
                    },
                    "the cell writer of column " + quoted(c.name));
                if (c.write_cells) c.write_cells(writer);
                writer.flush();
                if (writer.written() != expected)
                    throw VANTREL_INTERNAL_ERROR("the cell writer of column " + quoted(c.name) + " wrote " +
                                                 std::to_string(writer.written()) + " of the " +
                                                 std::to_string(expected) + " bytes of its cells");
            });
        }
        run_in_parallel(tasks, env);
        for (std::size_t j = 0; j < columns.size(); ++j) {
            const ColumnType &type = columns[j].type;
            const std::uint16_t code = type.code();
            column_hashes[j].update(&code, sizeof code);
            const auto digest = column_hashes[j].finalize();
            content_hash.update(digest.data(), digest.size());
            if (code != written_codes[j]) {
                type.validate();
                sink.pwrite(&code, sizeof code, code_positions[j]);
            }
        }
        stream.end_block();
        timer.stop("Wrote " + pluralize(std::int64_t(columns.size()), "column"));
    }

    // 9.
    stream.write(&empty_block, sizeof empty_block, 1);

    // 10. String tables, each distinct one once in first-use order.
    {
        std::vector<const RawStringTable *> tables;
        std::vector<std::vector<std::string>> table_columns;
        std::unordered_map<const RawStringTable *, std::uint32_t> table_index;
        std::vector<std::uint32_t> column_table;
        for (const ColumnToWrite &c : columns) {
            if (!c.type.is_string()) continue;
            VANTREL_ASSERT(c.string_table);
            auto [it, inserted] = table_index.emplace(c.string_table, static_cast<std::uint32_t>(tables.size()));
            if (inserted) {
                VANTREL_ASSERT(c.string_table->string_count() > 0 || row_count == 0 || c.type.is_nullable() ||
                               c.type.is_unknowable());
                VANTREL_ASSERT(c.string_table->string_count() <= row_count);
                tables.push_back(c.string_table);
                table_columns.emplace_back();
            }
            table_columns[it->second].push_back(c.name.text());
            column_table.push_back(it->second);
        }
        TimerGuard timer;
        stream.begin_block();
        const auto m = static_cast<std::uint32_t>(tables.size());
        stream.write(&m, sizeof m, 1);

        std::vector<StringTableLayout> layouts(tables.size());
        TaskList size_tasks;
        for (std::size_t j = 0; j < tables.size(); ++j)
            size_tasks.push_back([&, j] { layouts[j] = layout_string_table(*tables[j]); });
        run_in_parallel(size_tasks, env);

        std::vector<std::uint64_t> table_starts(tables.size());
        for (std::size_t j = 0; j < tables.size(); ++j) {
            stream.begin_block();
            table_starts[j] = sink.position();
            sink.set_position(table_starts[j] + layouts[j].size);
            stream.end_block();
        }
        std::vector<Blake3Hasher> table_hashes(tables.size());
        TaskList write_tasks;
        for (std::size_t j = 0; j < tables.size(); ++j) {
            write_tasks.push_back([&, j] {
                std::uint64_t offset = table_starts[j];
                Blake3Hasher &hasher = table_hashes[j];
                BufferingWriter writer(
                    layouts[j].size,
                    [&](const std::uint8_t *data, std::uint64_t length) {
                        sink.pwrite(data, length, offset);
                        offset += length;
                        hasher.update(data, length);
                    },
                    "the string table writer");
                write_string_table(writer, *tables[j], layouts[j]);
                writer.flush();
                VANTREL_ASSERT(writer.written() == layouts[j].size);
                if (tables[j]->string_count() > 0) check_string_table_order(*tables[j], table_columns[j], locale, env);
            });
        }
        run_in_parallel(write_tasks, env);
        for (const Blake3Hasher &hasher : table_hashes) {
            const auto digest = hasher.finalize();
            content_hash.update(digest.data(), digest.size());
        }
        content_hash.update(&m, sizeof m);
        for (std::uint32_t index : column_table) {
            stream.write(&index, sizeof index, 1);
            content_hash.update(&index, sizeof index);
        }
        stream.end_block();
        timer.stop("Wrote " + pluralize(m, "string table"));
    }

    // 11. Properties; the hash takes them as written without the build timestamp.
    {
        TimerGuard timer;
        std::vector<const ColumnProperties *> column_properties;
        for (const ColumnToWrite &c : columns) column_properties.push_back(c.column_properties);
        VectorSink written;
        {
            IO::OutputStream memory(written, IO::Format::LOCAL);
            write_properties(memory, table_properties, column_properties);
        }
        stream.begin_block();
        stream.write(written.bytes().data(), 1, written.bytes().size());
        stream.end_block();

        TableProperties hashed_table = table_properties;
        remove_build_timestamp(hashed_table.system());
        remove_build_timestamp(hashed_table.custom());
        std::vector<ColumnProperties> hashed_columns;
        hashed_columns.reserve(columns.size());
        for (const ColumnProperties *properties : column_properties) {
            hashed_columns.push_back(properties ? *properties : ColumnProperties());
            remove_build_timestamp(hashed_columns.back().system());
            remove_build_timestamp(hashed_columns.back().custom());
        }
        std::vector<const ColumnProperties *> hashed_pointers;
        for (const ColumnProperties &properties : hashed_columns) hashed_pointers.push_back(&properties);
        VectorSink hashed;
        {
            IO::OutputStream memory(hashed, IO::Format::LOCAL);
            write_properties(memory, hashed_table, hashed_pointers);
        }
        content_hash.update(hashed.bytes().data(), hashed.bytes().size());
        timer.stop("Derived column statistics and wrote properties");
    }

    // 12.
    {
        TimerGuard timer;
        (void)sink.position(); // flushes the sink's buffer
        timer.stop("Flushing data");
    }
    overall.stop("Wrote " + path);

    // 13.
    logger.raw("Finished in " + format_three_decimals(logger.elapsed_seconds()) + " seconds with " +
               pluralize(logger.warning_count(), "warning") + " and " + pluralize(logger.error_count(), "error"));

    // 14.
    log_build_memory_use(logger);
    {
        std::uint64_t expected = sink.position() + 4;
        for (const auto &[key, value] : diagnostics) expected += 8 + key.text().size() + value.size();
        if (store_log) expected += logger.text().size();
        check_data_size_against_memory(expected, logger);
    }

    // 15. Diagnostics, not hashed; credentials in the build log are masked.
    const std::string hash = to_hex(content_hash.finalize());
    {
        NameStringMap entries = diagnostics;
        entries.remove(Name(Ledra::HASH_DIAGNOSTIC));
        entries.set(Name(Ledra::HASH_DIAGNOSTIC), hash);
        if (store_log) {
            entries.remove(Name(Ledra::LOG_DIAGNOSTIC));
            entries.set(Name(Ledra::LOG_DIAGNOSTIC), redact_secrets(logger.text()));
        }
        stream.begin_block();
        entries.binwrite(stream);
        stream.end_block();
    }

    // 16. The file is complete: version 6 goes in last.
    (void)sink.position();
    const std::uint32_t version_word = Ledra::VERSION;
    sink.pwrite(&version_word, sizeof version_word, version_position);

    // 17.
    if (existing_hash && *existing_hash == hash)
        logger.info(Ledra::SAME_CONTENT);
    else
        sink.commit();

    // 18.
    if (on_done) on_done();
}

} // namespace Vantrel::Table
