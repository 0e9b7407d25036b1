// Helpers of the summary window data: lending the window's columns to code that works on a raw
// table, and undoing a change of a window and its aux tables that fails half-way.
#pragma once

#include "genesis/plov_window_table.hpp"

#include <memory>
#include <vector>

namespace Vantrel::Genesis {

// Moves the listed columns into a temporary table (no cells are copied) and puts each back into
// its place when give_back is called or, at the latest, when this object goes out of scope (also
// when the code that used the table throws).
class ParkedColumns {
public:
    ParkedColumns(const std::vector<Table::RawColumn *> &columns, const Table::TableProperties &properties);
    ~ParkedColumns();
    ParkedColumns(const ParkedColumns &) = delete;
    ParkedColumns &operator=(const ParkedColumns &) = delete;

    std::shared_ptr<const Table::RawTable> table() const { return _table; }
    void give_back() noexcept;

private:
    std::vector<Table::RawColumn *> _places;
    std::shared_ptr<Table::RawTable> _table;
    bool _given_back = false;
};

// The state of a summary window data that column edits and sorts change: its column vectors,
// optionally its rows (a private copy), and its current sort.
class WindowDataSnapshot {
public:
    WindowDataSnapshot(SummaryPlovWindowTableData &data, bool with_rows);
    void restore() noexcept;

private:
    SummaryPlovWindowTableData *_data;
    std::vector<Table::RawColumn> _dimension_columns, _extra_summary_columns, _summary_columns, _cross_columns;
    std::optional<Table::WorkingSetContainer> _rows;
    std::optional<std::vector<PlovWindowSortColumn>> _current_sort;
    std::size_t _log_size = 0;
};

// A change of a main window and all its aux tables: unless committed, everything is put back as
// it was when the transaction began.
class WindowTransaction {
public:
    WindowTransaction(SummaryPlovWindowTableData &main, bool with_rows);
    ~WindowTransaction();
    WindowTransaction(const WindowTransaction &) = delete;
    WindowTransaction &operator=(const WindowTransaction &) = delete;
    void commit() { _committed = true; }

private:
    std::vector<WindowDataSnapshot> _snapshots;
    bool _committed = false;
};

// The summary data of an aux table (null for another kind of window data).
SummaryPlovWindowTableData *summary_data_of(const PlovAuxTable &aux);

// The number of physical rows of the data's columns (its row count when it has no column).
std::uint32_t physical_row_count(const SummaryPlovWindowTableData &data);

// The index of the column of that name among the columns, or the column count.
std::size_t index_of_name(const std::vector<Table::RawColumn> &columns, const Name &name);

} // namespace Vantrel::Genesis
