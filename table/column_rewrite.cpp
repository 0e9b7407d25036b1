#include "table/column_rewrite.hpp"

#include "table/cell_dispatch.hpp"

#include "common/vantrel_error.hpp"

#include <cstring>
#include <limits>

namespace Vantrel::Table {

namespace {

bool is_unsigned_eight_bytes(const ColumnType &type) { return !type.is_signed() && type.width() == 8; }

template <class From, class To>
void convert_cells(const std::byte *source, std::byte *target, std::uint32_t rows) {
    if constexpr (std::is_same_v<From, To>) {
        std::memcpy(target, source, std::size_t(rows) * sizeof(From));
    } else {
        for (std::uint32_t r = 0; r < rows; ++r) {
            From v;
            std::memcpy(&v, source + std::size_t(r) * sizeof(From), sizeof v);
            To out;
            if (v == CellSentinels<From>::null)
                out = CellSentinels<To>::null;
            else if (v == CellSentinels<From>::error)
                out = CellSentinels<To>::error;
            else
                out = static_cast<To>(v);
            std::memcpy(target + std::size_t(r) * sizeof(To), &out, sizeof out);
        }
    }
}

} // namespace

void do_rewrite_column(const RawColumn &rc, RawColumn &new_rc) {
    VANTREL_ASSERT(!rc.type().is_double() && !new_rc.type().is_double());
    // The widths come from the codes' two width bits; anything else is a broken code.
    (void)ColumnType::width_code(rc.type().width());
    (void)ColumnType::width_code(new_rc.type().width());
    if (is_unsigned_eight_bytes(rc.type()) || is_unsigned_eight_bytes(new_rc.type())) return;
    const std::uint32_t rows = rc.row_count();
    VANTREL_ASSERT(new_rc.row_count() >= rows);
    auto *target = static_cast<std::byte *>(new_rc.writable_head());
    const auto *source = static_cast<const std::byte *>(rc.head());
    if (rows == 0) return;
    dispatch_integer_cells(rc.type(), "Bad value!", [&]<class From>(std::type_identity<From>) {
        dispatch_integer_cells(new_rc.type(), "Bad value!", [&]<class To>(std::type_identity<To>) {
            convert_cells<From, To>(source, target, rows);
        });
    });
}

RawColumn rewrite_column(const RawColumn &rc, const ColumnType &type) {
    RawColumn out(rc.name(), type, rc.row_count());
    if (type.is_string()) out.set_string_table(rc.string_table());
    out.properties() = rc.properties();
    do_rewrite_column(rc, out);
    return out;
}

std::optional<RawColumn> narrow_column(const RawColumn &rc) {
    const ColumnType &type = rc.type();
    if (type.is_double() || type.is_datetime() || type.width() == 1 || rc.row_count() == 0) return std::nullopt;
    std::int64_t min = std::numeric_limits<std::int64_t>::max();
    std::int64_t max = std::numeric_limits<std::int64_t>::min() + 2;
    dispatch_integer_cells(type, "Bad value!", [&]<class Cell>(std::type_identity<Cell>) {
        const auto *cells = static_cast<const std::byte *>(rc.head());
        for (std::uint32_t r = 0; r < rc.row_count(); ++r) {
            Cell v;
            std::memcpy(&v, cells + std::size_t(r) * sizeof(Cell), sizeof v);
            if (CellSentinels<Cell>::is_sentinel(v)) continue;
            const auto wide = static_cast<std::int64_t>(v);
            if (wide < min) min = wide;
            if (wide > max) max = wide;
        }
    });
    unsigned width;
    bool is_signed;
    if (min >= 0) {
        is_signed = false;
        if (max <= 253)
            width = 1;
        else if (max <= 65533)
            width = 2;
        else
            return std::nullopt;
    } else {
        is_signed = true;
        if (min >= -126 && max <= 127)
            width = 1;
        else if (min >= -32766 && max <= 32767)
            width = 2;
        else if (min >= -2147483646 && max <= 2147483647)
            width = 4;
        else
            return std::nullopt;
    }
    if (is_signed == type.is_signed() && width == type.width()) return std::nullopt;
    ColumnType narrowed = type.with_width(ColumnType::convert_width(static_cast<std::uint8_t>(width)));
    narrowed = is_signed ? narrowed.as_signed() : narrowed.as_unsigned();
    narrowed.validate();
    RawColumn out(rc.name(), narrowed, rc.row_count());
    do_rewrite_column(rc, out);
    out.properties() = rc.properties();
    return out;
}

} // namespace Vantrel::Table
