#include "chunk_table/date_chunk_vector.hpp"

#include <boost/numeric/conversion/cast.hpp>

#include <cstring>
#include <memory>
#include <ostream>

namespace Vantrel::ChunkTable {

namespace detail {

namespace {

constexpr std::uint32_t UNSIGNED_NULL = 0xFFFFFFFFu;
constexpr std::uint32_t UNSIGNED_ERROR = 0xFFFFFFFEu;
constexpr std::uint32_t SIGNED_NULL = 0x80000001u;
constexpr std::uint32_t SIGNED_ERROR = 0x80000000u;

void rewrite_codes(std::uint32_t *cells, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t cell = cells[i];
        if (cell >= UNSIGNED_ERROR) cells[i] = cell == UNSIGNED_NULL ? SIGNED_NULL : SIGNED_ERROR;
    }
}

} // namespace

Table::TypeSignedness Int32ValuedChunkData::signedness() const {
    return data.is_signed() || data.width() == 4 ? Table::TypeSignedness::SIGNED : Table::TypeSignedness::UNSIGNED;
}

bool Int32ValuedChunkData::needs_rewrite(const Table::ColumnType &ctype) const {
    if (data.is_signed() || !ctype.is_signed() || (data.null_count() == 0 && data.error_count() == 0)) return false;
    VANTREL_ASSERT(data.width() == 4 && ctype.width() == 4);
    return true;
}

void Int32ValuedChunkData::release_raw(ChunkSink sink, const Table::ColumnType &ctype) {
    if (!needs_rewrite(ctype)) {
        data.release_raw(std::move(sink));
        return;
    }
    data.release_raw([&sink](void *cells, unsigned bytes) {
        rewrite_codes(static_cast<std::uint32_t *>(cells), bytes / sizeof(std::uint32_t));
        sink(cells, bytes);
    });
}

void Int32ValuedChunkData::for_all_chunks(ChunkVisitor visit, const Table::ColumnType &ctype) const {
    if (!needs_rewrite(ctype)) {
        data.for_all_chunks(std::move(visit));
        return;
    }
    // The stored chunks stay as they are: each visited chunk is rewritten in a copy.
    data.for_all_chunks([&visit](const void *cells, unsigned count) {
        std::unique_ptr<std::uint32_t[]> copy(new std::uint32_t[count]);
        std::memcpy(copy.get(), cells, std::size_t(count) * sizeof(std::uint32_t));
        rewrite_codes(copy.get(), count);
        return visit(copy.get(), count);
    });
}

std::int32_t Int32ValuedChunkData::minimum_raw() const {
    const std::int64_t m = data.minimum();
    return m == NULL_INT64 ? static_cast<std::int32_t>(SIGNED_NULL) : boost::numeric_cast<std::int32_t>(m);
}

std::int32_t Int32ValuedChunkData::maximum_raw() const {
    const std::int64_t m = data.maximum();
    return m == NULL_INT64 ? static_cast<std::int32_t>(SIGNED_NULL) : boost::numeric_cast<std::int32_t>(m);
}

} // namespace detail

Table::ColumnType DateChunkVector::ctype() const {
    Table::ColumnType type = Table::ColumnType::date_column(_d.data.width(), _d.signedness());
    if (error_count() != 0) type = type.with_unknowns();
    if (null_count() != 0) type = type.with_nulls();
    return type;
}

std::ostream &DateChunkVector::describe(std::ostream &out) const {
    out << "date ";
    _d.data.impl().describe(out, false);
    const DateValue low = minimum();
    if (!low.is_null()) {
        const DateValue high = maximum();
        if (low == high)
            out << " val=" << low.to_string();
        else
            out << " min=" << low.to_string() << " max=" << high.to_string();
    }
    return out;
}

Table::ColumnType PeriodChunkVector::ctype() const {
    Table::ColumnType type(Table::ColumnType::period_column(_d.data.width(), _d.signedness()).code(), _calendar);
    if (error_count() != 0) type = type.with_unknowns();
    if (null_count() != 0) type = type.with_nulls();
    return type;
}

PeriodIndexValue PeriodChunkVector::minimum() const {
    const std::int32_t raw = _d.minimum_raw();
    return raw == PeriodIndexValue::NULL_RAW ? PeriodIndexValue::null() : PeriodIndexValue::from_index(raw);
}

PeriodIndexValue PeriodChunkVector::maximum() const {
    const std::int32_t raw = _d.maximum_raw();
    return raw == PeriodIndexValue::NULL_RAW ? PeriodIndexValue::null() : PeriodIndexValue::from_index(raw);
}

std::ostream &PeriodChunkVector::describe(std::ostream &out) const {
    out << "period ";
    _d.data.impl().describe(out, false);
    const PeriodIndexValue low = minimum();
    if (!low.is_null()) {
        const PeriodIndexValue high = maximum();
        if (low == high)
            out << " val=" << low.index();
        else
            out << " min=" << low.index() << " max=" << high.index();
    }
    return out;
}

} // namespace Vantrel::ChunkTable
