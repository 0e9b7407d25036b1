// The string-table block of result streams (version 2 of the string-table stream format): a
// string column's table limited to the strings its transmitted rows use, with the indices kept,
// so that the column's cells travel unchanged.
//
//   u8 mode, u32 count, then by mode:
//   0 dense:  for each index below count, its string, or u32 0xFFFFFFFF when it is not sent;
//   1 list:   count entries of u32 index and string, ascending;
//   2 bitset: u16 word count w, u64 bit count b, w words of 64 bits (bit i of the set is bit
//             i mod 64 of word i div 64), then the strings of the set bits, ascending.
// A string is a u32 length counting its NUL, then the bytes and the NUL.
#pragma once

#include "table/raw_column.hpp"
#include "table/string_table.hpp"
#include "table/table_base.hpp"
#include "table/working_set.hpp"

#include "common/input_stream.hpp"
#include "common/output_stream.hpp"

#include <boost/dynamic_bitset.hpp>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Vantrel::Table {

// One bit per index of a string table; bit i set when string i is sent.
using UsedStringIndexSet = boost::dynamic_bitset<std::uint64_t>;

// A column of another table that shares the string table (an aux table's dimension column).
using SharedStringColumn = std::pair<std::reference_wrapper<const TableBase>, unsigned>;

// Writes the block of the column's string table, limited to the strings used by the rows of the
// working set (null: all rows) and by every row of the shared columns.
void binwrite_string_table_v2(IO::OutputStream &stream, const RawColumn &column, const WorkingSet *ws,
                              const std::vector<SharedStringColumn> &shared);
// Writes the block of the strings whose bits are set: as a list below 1/64 of the table, dense
// above 31/32 or past 65,535 words, else as a bitset.
void _binwrite_string_table_v2(IO::OutputStream &stream, const StringTable &table, const UsedStringIndexSet &used);

// The mode of a block that sends `sent` of `string_count` strings (string_count > 0): 1 (list)
// when under 1/64 of them, else 0 (dense) when over 31/32 or when the bitset would need more than
// 65,535 words, else 2 (bitset).
std::uint8_t _string_table_stream_mode(std::uint64_t string_count, std::uint64_t sent);

// Reads one block into a new string table of the locale with the natural ordering: dense blocks
// give a raw table (entries not sent are null), list and bitset blocks a sparse one.
StringTable binread_string_table_v2(IO::InputStream &stream, std::string locale);
// Reads one block, then asks the callback (which may read more of the stream) for the ordering.
StringTable _binread_string_table_v23_helper(IO::InputStream &stream, std::string locale,
                                             const std::function<StringOrdering(IO::InputStream &)> &read_ordering);

} // namespace Vantrel::Table
