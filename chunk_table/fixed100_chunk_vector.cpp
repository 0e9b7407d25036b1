#include "chunk_table/fixed100_chunk_vector.hpp"

#include <ostream>

namespace Vantrel::ChunkTable {

Table::ColumnType Fixed100ChunkVector::ctype() const {
    const std::uint8_t w = _data.width();
    const bool is_signed = w == 8 || _data.is_signed();
    Table::ColumnType type(Table::TypeInterpretation::FIXED100, Table::ColumnType::convert_width(w),
                           is_signed ? Table::TypeSignedness::SIGNED : Table::TypeSignedness::UNSIGNED);
    if (error_count() != 0) type = type.with_unknowns();
    if (null_count() != 0) type = type.with_nulls();
    return type;
}

std::ostream &Fixed100ChunkVector::describe(std::ostream &out) const {
    out << "fixed100 ";
    _data.impl().describe(out, false);
    if (_data.zero_count() != 0) out << " zeros=" << _data.zero_count();
    const std::int64_t low = _data.nonzero_minimum();
    const std::int64_t high = _data.nonzero_maximum();
    if (low != 0) {
        if (low == high)
            out << " nzval=" << Fixed100Value::from_raw(low).to_string();
        else
            out << " nzmin=" << Fixed100Value::from_raw(low).to_string() << " nzmax="
                << Fixed100Value::from_raw(high).to_string();
    }
    return out;
}

} // namespace Vantrel::ChunkTable
