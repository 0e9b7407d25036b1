// Inference of periods, dates, datetimes and financially formatted numbers in text columns (a
// step of combining a column): the forms are recognised from the shortest and the longest text,
// and an untyped column is converted, all parts or none.
#pragma once

#include "reader/reader_base.hpp"

#include "chunk_table/string_chunk_vector.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Vantrel::Reader {

struct TextInference {
    // The column became periods, dates or datetimes; the formats are for its "Format".
    bool converted = false;
    std::string parse_format;
    std::string display_format;
};

// Runs on a column whose bits are all string vectors; may replace the bits (all of them) and,
// for amounts, set the "Format" property itself.
TextInference infer_text_column(const Name &name, const ReaderBaseColumn &settings, bool convert_datetimes,
                                 std::vector<std::unique_ptr<ChunkTable::TypedChunkVector>> &bits,
                                 Table::ColumnProperties &properties, Env &env, CalendarManager &calendar_manager);

// Calls f with every row's insertion index (or the 64-bit null or error code) of a string vector,
// in row order, without consuming anything.
void for_each_row_index(const ChunkTable::StringChunkVector &strings, const std::function<void(std::int64_t)> &f);

// The financial-number patterns of a locale's symbols: digit groups of exactly three.
struct FinancialPatterns {
    std::string currency;
    std::string grouping;
    std::string decimal;
    std::string positive;
    std::string negative;
};
FinancialPatterns financial_patterns(const std::string &currency, const std::string &grouping,
                                     const std::string &decimal);

} // namespace Vantrel::Reader
