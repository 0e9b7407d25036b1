// Custom calendars over tables of the engine: the CalendarTable view of any table (for example a
// detail table read from a stored table file), and the opener that file calendars use to read
// their table from such a file.
#pragma once

#include "table/calendar/calendar_manager.hpp"
#include "table/calendar/custom_calendar.hpp"
#include "table/table_base.hpp"

#include "common/logger.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::Table {

class TableCalendarTable : public Calendar::CalendarTable {
public:
    // Keeps the table alive; columns whose cells do not lie contiguously are copied once here.
    explicit TableCalendarTable(std::shared_ptr<const TableBase> table);

    std::uint32_t column_count() const override { return _table->column_count(); }
    std::uint32_t row_count() const override { return _table->row_count(); }
    std::string column_name(std::uint32_t column) const override;
    std::uint16_t column_type_code(std::uint32_t column) const override;
    const std::uint8_t *column_cells(std::uint32_t column) const override;
    // The table's system property of that name, else its custom property (letter case ignored).
    std::optional<std::string> property(std::string_view name) const override;

    const TableBase &table() const { return *_table; }

private:
    std::shared_ptr<const TableBase> _table;
    // Per column: its own copy of the cells when the table has no contiguous head for it.
    std::vector<std::vector<std::uint8_t>> _copies;
};

// Opens the stored table file at a path as a detail table and hands it out as a calendar table.
// The manager (may be null) reads the file's own period calendars; the logger gets the reader's
// warnings. Failures are the detail table's "Error reading ..." errors.
Calendar::CalendarTableOpener stored_calendar_table_opener(Calendar::CalendarManager *manager, Logger logger);

} // namespace Vantrel::Table
