#include "table/window_table_send.hpp"

#include "table/calendar/custom_calendar.hpp"
#include "table/calendar/offset_calendars.hpp"
#include "table/calendar/stream_record.hpp"
#include "table/raw_column.hpp"
#include "table/string_table_stream.hpp"

#include "common/binary_string.hpp"
#include "common/vantrel_error.hpp"

#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

namespace Vantrel::Table {

namespace {

constexpr std::size_t BLOCK_HINT = 32768;
// Cells are gathered into batches of this many bytes before they go to the stream.
constexpr std::size_t CELL_BATCH_BYTES = 4096;

const Name USES_ALTERNATE_SORT_PROPERTY{"_Uses Alternate Sort"};

struct Version {
    std::uint16_t major;
    std::uint16_t minor;
    // The period-calendar record version of block 4.
    std::uint32_t calendar_record;
    // Version 2 lists only custom and offset year-month calendars.
    bool all_calendars;
    // Version 2 stores the table's locale in every column's properties.
    bool force_locale;
};

constexpr Version VERSION_2{2, 1, 3, false, true};
constexpr Version VERSION_3{3, 0, 4, true, false};

// What the writer works out before writing anything.
struct Plan {
    // The calendar of each listed period column, in column order.
    std::vector<const Calendar::PeriodCalendar *> calendars;
    // Each listed calendar's index: the last entry of that calendar object.
    std::unordered_map<const Calendar::PeriodCalendar *, std::uint32_t> calendar_index;
    // Per window column: aux table -> aux column carrying it.
    std::vector<std::map<unsigned, unsigned>> window_to_aux;
    // Per aux table: aux column -> window column.
    std::vector<std::map<unsigned, unsigned>> aux_to_window;
};

bool calendar_is_listed(const Calendar::PeriodCalendar &calendar, const Version &version) {
    if (version.all_calendars) return true;
    return dynamic_cast<const Calendar::CustomCalendarBase *>(&calendar) != nullptr ||
           dynamic_cast<const Calendar::OffsetYearMonthPeriodCalendar *>(&calendar) != nullptr;
}

// An aux column may stand for a window column when its cells read the same way: the same
// interpretation, width and signedness, and no flag the window column lacks.
void check_aux_column_type(const ColumnType &act, const ColumnType &mct) {
    VANTREL_ASSERT(act.interpretation() == mct.interpretation() && act.width() == mct.width() &&
                   act.is_signed() == mct.is_signed());
    VANTREL_ASSERT(mct.is_nullable() || !act.is_nullable());
    VANTREL_ASSERT(mct.is_unknowable() || !act.is_unknowable());
}

Plan make_plan(const WindowTable &window, const Version &version) {
    Plan plan;
    const unsigned columns = window.column_count();
    const unsigned dimensions = window.dimension_count();
    for (unsigned c = 0; c < columns; ++c) {
        const ColumnType type = window.column_type(c);
        type.validate();
        if (!type.is_period()) continue;
        const Calendar::PeriodCalendar *calendar = type.period_calendar().get();
        VANTREL_ASSERT(calendar != nullptr);
        if (!calendar_is_listed(*calendar, version)) continue;
        plan.calendar_index[calendar] = static_cast<std::uint32_t>(plan.calendars.size());
        plan.calendars.push_back(calendar);
    }

    plan.window_to_aux.resize(columns);
    const unsigned aux_count = window.aux_table_count();
    plan.aux_to_window.resize(aux_count);
    for (unsigned a = 0; a < aux_count; ++a) {
        const AuxTable &aux = window.aux_table(a);
        const unsigned aux_dimensions = aux.dimension_count();
        const unsigned aux_columns = aux.column_count();
        // The aux table's dimensions are a subset of the window's; its values are the window's.
        const std::int64_t shift = std::int64_t(dimensions) - std::int64_t(aux_dimensions);
        if (shift + std::int64_t(aux_columns) != std::int64_t(columns))
            throw VANTREL_INTERNAL_ERROR("aux table has wrong number of columns");
        for (unsigned j = 0; j < aux_columns; ++j) {
            unsigned m;
            if (j < aux_dimensions) {
                const Name &name = aux.column_name(j);
                unsigned found = dimensions;
                for (unsigned d = 0; d < dimensions; ++d) {
                    if (window.column_name(d) == name) {
                        found = d;
                        break;
                    }
                }
                if (found == dimensions)
                    throw VANTREL_INTERNAL_ERROR("aux table has unexpected dimension '" + name.text() +
                                                 "' not found in base table.");
                m = found;
            } else {
                m = static_cast<unsigned>(shift + j);
            }
            // Checked here in both versions, so that a mismatch is refused before the first byte.
            check_aux_column_type(aux.column_type(j), window.column_type(m));
            plan.window_to_aux[m][a] = j;
            plan.aux_to_window[a][j] = m;
        }
    }
    return plan;
}

void begin(IO::OutputStream &stream) { stream.begin_block(BLOCK_HINT); }

// Copies the cells to the stream in batches of whole cells.
class CellWriter {
public:
    CellWriter(IO::OutputStream &stream, unsigned width)
        : _stream(stream), _width(width), _capacity(CELL_BATCH_BYTES / width * width) {}
    ~CellWriter() = default;

    void add(const void *cell) {
        if (_used == _capacity) flush();
        std::memcpy(_batch + _used, cell, _width);
        _used += _width;
    }
    void flush() {
        if (_used) _stream.write(_batch, 1, _used);
        _used = 0;
    }

private:
    IO::OutputStream &_stream;
    unsigned _width;
    std::size_t _capacity;
    std::size_t _used = 0;
    unsigned char _batch[CELL_BATCH_BYTES];
};

void write_column_cells(IO::OutputStream &stream, const RawColumn &column, const WorkingSet *ws) {
    CellWriter writer(stream, column.width());
    if (ws) {
        for (std::uint32_t p = 0; p < ws->size(); ++p) writer.add(column.get_ptr((*ws)[p]));
    } else {
        const std::uint32_t rows = column.row_count();
        for (std::uint32_t r = 0; r < rows; ++r) writer.add(column.get_ptr(r));
    }
    writer.flush();
}

void write_aux_cells(IO::OutputStream &stream, const AuxTable &aux, unsigned j) {
    const unsigned width = aux.column_type(j).width();
    const unsigned rows = aux.row_count();
    CellWriter writer(stream, width);
    if (const void *head = aux.column_head(j)) {
        const auto *cells = static_cast<const unsigned char *>(head);
        for (unsigned r = 0; r < rows; ++r) writer.add(cells + std::size_t(r) * width);
    } else {
        for (unsigned r = 0; r < rows; ++r) writer.add(aux.get_ptr(r, j));
    }
    // Readers take the stored row count minus one: the last cell is padding.
    const unsigned char zero[8] = {};
    writer.add(zero);
    writer.flush();
}

void binwrite_version(const WindowTable &window, IO::OutputStream &stream, const Version &version) {
    const Plan plan = make_plan(window, version);
    const unsigned columns = window.column_count();
    const unsigned aux_count = window.aux_table_count();
    const WorkingSet *ws = window.working_set();

    IO::binwrite(stream, WIRED_WINDOW_TABLE_MAGIC);
    IO::binwrite(stream, version.major);
    IO::binwrite(stream, version.minor);

    // 1: header.
    begin(stream);
    IO::binwrite(stream, std::uint16_t(0));
    IO::binwrite(stream, std::uint16_t(0));
    IO::binwrite(stream, std::uint64_t(window.row_count()));
    IO::binwrite(stream, std::uint32_t(columns));
    IO::binwrite(stream, std::uint64_t(aux_count));
    IO::binwrite(stream, std::uint32_t(window.dimension_count()));
    IO::binwrite(stream, std::uint32_t(0));
    stream.end_block();

    // 2: column descriptors, table properties, column properties.
    begin(stream);
    for (unsigned c = 0; c < columns; ++c) {
        IO::binwrite_string(stream, window.column_name(c).text());
        const ColumnType type = window.column_type(c);
        IO::binwrite(stream, type.code());
        if (type.is_period()) {
            const Calendar::PeriodCalendar *calendar = type.period_calendar().get();
            IO::binwrite(stream, calendar->kind());
            if (auto it = plan.calendar_index.find(calendar); it != plan.calendar_index.end())
                IO::binwrite(stream, it->second);
        }
    }
    const TableProperties &table_properties = window.table_properties();
    table_properties.binwrite(stream);
    const std::string *table_locale = table_properties.system().find(TableProperties::LOCALE_PROPERTY);
    for (unsigned c = 0; c < columns; ++c) {
        ColumnProperties properties = window.column_properties(c);
        if (version.force_locale) {
            if (table_locale && !table_locale->empty())
                properties.system().set(ColumnProperties::LOCALE_PROPERTY, *table_locale);
            else
                properties.system().remove(ColumnProperties::LOCALE_PROPERTY);
        }
        if (window.string_table(c).has_sort_keys()) properties.system().set(USES_ALTERNATE_SORT_PROPERTY, "True");
        properties.binwrite(stream);
    }
    stream.end_block();

    // 3: string tables of the string columns.
    begin(stream);
    for (unsigned c = 0; c < columns; ++c) {
        if (!window.column_type(c).is_string()) continue;
        std::vector<SharedStringColumn> shared;
        for (const auto &[a, j] : plan.window_to_aux[c]) shared.emplace_back(std::cref(window.aux_table(a)), j);
        begin(stream);
        binwrite_string_table_v2(stream, window.column(c), ws, shared);
        stream.end_block();
    }
    stream.end_block();

    // 4: calendars.
    begin(stream);
    IO::binwrite(stream, static_cast<std::uint32_t>(plan.calendars.size()));
    for (const Calendar::PeriodCalendar *calendar : plan.calendars) {
        begin(stream);
        Calendar::StreamRecordSink sink(stream);
        calendar->binary_write(sink, version.calendar_record);
        stream.end_block();
    }
    stream.end_block();

    // 5: cells.
    begin(stream);
    for (unsigned c = 0; c < columns; ++c) {
        begin(stream);
        write_column_cells(stream, window.column(c), ws);
        stream.end_block();
    }
    stream.end_block();

    // 6: aux tables.
    begin(stream);
    for (unsigned a = 0; a < aux_count; ++a) {
        const AuxTable &aux = window.aux_table(a);
        begin(stream);
        IO::binwrite(stream, std::uint16_t(0));
        IO::binwrite_string(stream, window.aux_table_name(a).text());
        IO::binwrite(stream, std::uint64_t(aux.row_count()) + 1);
        IO::binwrite(stream, std::uint32_t(aux.column_count()));
        for (const auto &[j, m] : plan.aux_to_window[a]) {
            IO::binwrite(stream, std::uint32_t(m));
            write_aux_cells(stream, aux, j);
        }
        stream.end_block();
    }
    stream.end_block();

    // 7: trailer, an empty property map.
    begin(stream);
    IO::binwrite(stream, std::uint32_t(0));
    stream.end_block();
}

} // namespace

void _binwrite_v2(const WindowTable &window, IO::OutputStream &stream) { binwrite_version(window, stream, VERSION_2); }

void _binwrite_v3(const WindowTable &window, IO::OutputStream &stream) { binwrite_version(window, stream, VERSION_3); }

void binwrite(const WindowTable &window, IO::OutputStream &stream, int version) {
    switch (version) {
    case 2: _binwrite_v2(window, stream); return;
    case 3: _binwrite_v3(window, stream); return;
    default: throw VANTREL_INTERNAL_ERROR("unexpected zuv version");
    }
}

} // namespace Vantrel::Table
