// The wired window-table stream: the binary form in which a result window leaves the engine
// (on a plov connection, in the result caches). Versions 2 and 3.
//
// Layout (little-endian; "string" is a u32 length counting a terminating NUL, the bytes, the
// NUL; "block" is an OutputStream block opened with a 32,768-byte packet hint):
//
//   u64 magic 0x0DB0F1D10C722663, u16 major (2 or 3), u16 minor (1 or 0), then seven blocks:
//   1 header:      u16 0, u16 0, u64 row count, u32 column count C, u64 aux-table count A,
//                  u32 dimension count D, u32 0
//   2 columns:     per column its name (string), u16 type code and, for a period column, the u16
//                  calendar type and a u32 index into block 4 (version 2: only for custom and
//                  offset year-month calendars; every other period column ends after the
//                  calendar type); then the table properties; then every column's properties
//                  (version 2 sets "Locale" to the table's locale; a string table with sort
//                  keys sets "_Uses Alternate Sort")
//   3 strings:     per string column a nested block with its string table (string-table
//                  stream version 2) limited to the strings the window and its aux tables use
//   4 calendars:   u32 count, then a nested block per calendar record (record version 3 for
//                  stream version 2, 4 for 3); one entry per listed period column
//   5 cells:       per column a nested block of its cells, in working-set order
//   6 aux tables:  per aux table a nested block: u16 0, name, u64 rows + 1, u32 column count K,
//                  then per aux column its u32 window column and rows + 1 cells (the last one
//                  all zero bytes)
//   7 trailer:     u32 0 (an empty property map)
//
// Every check of the window and its aux tables runs before the first byte is written, so a
// refused window never leaves half a stream on a connection.
#pragma once

#include "table/window_table.hpp"

#include "common/output_stream.hpp"

#include <cstdint>

namespace Vantrel::Table {

inline constexpr std::uint64_t WIRED_WINDOW_TABLE_MAGIC = 0x0DB0F1D10C722663ULL;

// Writes the stream in version 2 or 3; any other version raises InternalError
// "unexpected zuv version".
void binwrite(const WindowTable &window, IO::OutputStream &stream, int version);
void _binwrite_v2(const WindowTable &window, IO::OutputStream &stream);
void _binwrite_v3(const WindowTable &window, IO::OutputStream &stream);

} // namespace Vantrel::Table
