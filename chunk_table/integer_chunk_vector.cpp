#include "chunk_table/integer_chunk_vector.hpp"

namespace Vantrel::ChunkTable {

IntegerChunkVector::IntegerChunkVector() : _impl(new IntegerChunkVectorImpl<std::uint8_t>()) {}

IntegerChunkVector::~IntegerChunkVector() { delete _impl; }

Table::ColumnType IntegerChunkVector::ctype() const {
    Table::ColumnType type(Table::TypeInterpretation::INTEGER, Table::ColumnType::convert_width(_impl->width()),
                           _impl->is_signed() ? Table::TypeSignedness::SIGNED : Table::TypeSignedness::UNSIGNED);
    if (error_count() != 0) type = type.with_unknowns();
    if (null_count() != 0) type = type.with_nulls();
    return type;
}

std::int64_t packed_minimum(const IntegerChunkVectorImplBase &impl) {
    const std::int64_t m = impl.nonzero_minimum();
    if (m == 0) return impl.zero_count() != 0 ? 0 : NULL_INT64;
    if (m > 0) return impl.zero_count() != 0 ? 0 : m;
    return m;
}

std::int64_t packed_maximum(const IntegerChunkVectorImplBase &impl) {
    const std::int64_t m = impl.nonzero_maximum();
    if (m == 0) return impl.zero_count() != 0 ? 0 : NULL_INT64;
    if (m < 0) return impl.zero_count() != 0 ? 0 : m;
    return m;
}

} // namespace Vantrel::ChunkTable
