#include "chunk_table/datetime_chunk_vector.hpp"

#include "chunk_table/integer_chunk_vector.hpp"

#include <ostream>

namespace Vantrel::ChunkTable {

Table::ColumnType DateTimeChunkVector::ctype() const {
    Table::ColumnType type = Table::ColumnType::datetime_column(8, Table::TypeSignedness::SIGNED);
    if (error_count() != 0) type = type.with_unknowns();
    if (null_count() != 0) type = type.with_nulls();
    return type;
}

DateTimeValue DateTimeChunkVector::minimum() const { return DateTimeValue::from_raw(packed_minimum(_data)); }
DateTimeValue DateTimeChunkVector::maximum() const { return DateTimeValue::from_raw(packed_maximum(_data)); }

std::ostream &DateTimeChunkVector::describe(std::ostream &out) const {
    out << "datetime ";
    const DateTimeValue low = minimum();
    if (!low.is_null()) {
        const DateTimeValue high = maximum();
        if (low == high)
            out << " val=" << low.to_string();
        else
            out << " min=" << low.to_string() << " max=" << high.to_string();
    }
    return out;
}

} // namespace Vantrel::ChunkTable
