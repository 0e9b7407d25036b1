// The result of reading one part of an input (a piece of a delimited-text source, one JSON
// file of an input), handed on column by column, and one column joined from several parts.
#pragma once

#include "chunk_table/dynamic_chunk_vector.hpp"
#include "chunk_table/typed_chunk_vector.hpp"

#include "table/column_properties.hpp"
#include "table/table_properties.hpp"

#include "common/name.hpp"

#include <memory>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

namespace Vantrel::Reader {

struct ReadSplitResultColumn {
    Name name;
    // The column's part from each piece, in piece order: all typed or all untyped.
    std::variant<std::vector<std::unique_ptr<ChunkTable::TypedChunkVector>>,
                 std::vector<std::unique_ptr<ChunkTable::DynamicChunkVector>>>
        chunk_vectors;
    Table::ColumnProperties properties;
};

struct ReadSplitResult {
    // The names of all columns of the read.
    std::unordered_set<Name> column_names;
    // The texts of the input's first line: the header names, or without headers the first row.
    std::unordered_set<std::string> first_line_texts;
    Table::TableProperties properties;
    std::vector<ReadSplitResultColumn> columns;
};

struct CombinedSplitResultColumn {
    Name name;
    std::vector<std::unique_ptr<ChunkTable::TypedChunkVector>> chunk_vectors;
    Table::ColumnProperties properties;
};

} // namespace Vantrel::Reader
