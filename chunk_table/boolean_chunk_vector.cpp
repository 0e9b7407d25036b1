#include "chunk_table/boolean_chunk_vector.hpp"

#include <ostream>

namespace Vantrel::ChunkTable {

Table::ColumnType BooleanChunkVector::ctype() const {
    Table::ColumnType type(Table::TypeInterpretation::BOOLEAN, Table::TypeWidth::ONE_BYTE,
                           Table::TypeSignedness::UNSIGNED);
    if (_error_count != 0) type = type.with_unknowns();
    if (_null_count != 0) type = type.with_nulls();
    return type;
}

std::ostream &BooleanChunkVector::describe(std::ostream &out) const {
    out << "boolean";
    if (_false_count != 0) out << " falses=" << _false_count;
    const std::uint32_t trues = size() - _null_count - _error_count - _false_count;
    if (trues != 0) out << " trues=" << trues;
    return out;
}

} // namespace Vantrel::ChunkTable
