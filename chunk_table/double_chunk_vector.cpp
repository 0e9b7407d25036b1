#include "chunk_table/double_chunk_vector.hpp"

#include <ostream>

namespace Vantrel::ChunkTable {

Table::ColumnType DoubleChunkVector::ctype() const {
    Table::ColumnType type(Table::TypeInterpretation::DOUBLE, Table::TypeWidth::EIGHT_BYTES,
                           Table::TypeSignedness::SIGNED);
    if (_error_count != 0) type = type.with_unknowns();
    if (_null_count != 0) type = type.with_nulls();
    return type;
}

std::ostream &DoubleChunkVector::describe(std::ostream &out) const {
    out << "double";
    if (_null_count != 0) out << " nulls=" << _null_count;
    if (_error_count != 0) out << " errors=" << _error_count;
    if (_zero_count != 0) out << " zeros=" << _zero_count;
    if (_nonzero_minimum != 0.0) {
        if (_nonzero_minimum == _nonzero_maximum)
            out << " nzval=" << DoubleValue::from_raw(_nonzero_minimum).to_string();
        else
            out << " nzmin=" << DoubleValue::from_raw(_nonzero_minimum).to_string() << " nzmax="
                << DoubleValue::from_raw(_nonzero_maximum).to_string();
    }
    return out;
}

} // namespace Vantrel::ChunkTable
