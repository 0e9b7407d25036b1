// Detail tables: tables read from Ledra files, whose cells and strings stay in a read-only
// mapping of the file (zero-copy), and the front end that writes a finished raw table as a
// Ledra file.
#pragma once

#include "table/calendar/calendar_manager.hpp"
#include "table/raw_table.hpp"

#include "common/env.hpp"
#include "common/file_sink.hpp"
#include "common/logger.hpp"
#include "common/mapped_file.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Vantrel::Table {

// A RawTable whose columns point into the mapping it owns (KEEP_HEAD) and whose string tables
// load from it on first use. Whoever takes columns or loaded string tables out of it (release,
// column copies) must keep the detail table alive while using them.
class DetailTable : public RawTable {
public:
    // Maps and reads the file. Every failure leaves as VantrelError
    // "Error reading \"<path>\": <the failure's text>". The manager (may be null) reads the file's
    // period calendars; without one a manager made for the purpose serves.
    DetailTable(const std::string &path, Calendar::CalendarManager *manager, Logger logger);
    ~DetailTable() override;

    // Reads the file into the table; called once, by the constructor. The flag is not consulted.
    void attach(const std::string &path, Calendar::CalendarManager *manager, Logger logger, bool flag);

    // The diagnostics block, parsed afresh: entry names to texts inside the mapping ("hash",
    // "log", the builder's own entries). A repeated name keeps its last value.
    std::map<Name, const char *> diagnostics() const;

    std::uint16_t version() const { return _version; }
    std::uint16_t warning_count() const { return _warning_count; }
    std::uint16_t error_count() const { return _error_count; }
    const std::string &path() const { return _path; }
    // Byte sizes of the sections in file order: "header", "strings" (version 3), "calendars",
    // "data", "strings", "properties", "diagnostics", then "total".
    const std::vector<std::pair<std::string, std::int64_t>> &section_sizes() const { return _section_sizes; }
    const std::shared_ptr<MappedFile> &mapping() const { return _mapping; }

private:
    // Destroyed in reverse order: section sizes, path, mapping; then the RawTable part.
    std::shared_ptr<MappedFile> _mapping;
    std::uint16_t _version = 0;
    std::uint16_t _warning_count = 0;
    std::uint16_t _error_count = 0;
    std::string _path;
    std::vector<std::pair<std::string, std::int64_t>> _section_sizes;
    const std::byte *_diagnostics = nullptr;
};

// Writes a finished raw table as a Ledra file through the sink. The table is consumed (released)
// whatever the outcome. Sparse string tables are compacted, the nulls and errors flags of the
// column types narrowed to what the cells hold, and each column's "_min_value"/"_max_value"
// recorded. The target is replaced only when the write succeeds and its content hash differs
// from existing_hash; the callback runs after the commit or the skip, not after an exception.
// path is used in messages only; the two flags do not change what is written.
void write_detail(RawTable &&table, IO::FileSink &sink, Env &env, const std::string &path,
                  const NameStringMap &diagnostics, bool flag1, bool flag2,
                  const std::optional<std::string> &existing_hash, std::function<void()> on_done);

} // namespace Vantrel::Table
