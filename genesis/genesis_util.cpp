#include "genesis/genesis_util.hpp"

#include "common/vantrel_error.hpp"
#include "table/cell_dispatch.hpp"

#include <cstring>
#include <limits>
#include <type_traits>

namespace Vantrel::Genesis {

using ExpressionSemantics::Evaluator::Value;
using Table::CellSentinels;
using Table::ColumnType;
using Table::TypeInterpretation;

namespace {

template <class Cell>
void _put(void *cell, Cell value) {
    std::memcpy(cell, &value, sizeof(Cell));
}

// The plain value in a cell of type Cell, or the error sentinel when the cell cannot hold it (out
// of range, or equal to one of the sentinels, which would read back as null or unknown).
template <class Cell>
void _put_integer(void *cell, std::int64_t value) {
    using Limits = std::numeric_limits<Cell>;
    constexpr std::int64_t low = std::is_signed_v<Cell> ? std::int64_t(Limits::min()) + 2 : 0;
    constexpr std::int64_t high = std::is_signed_v<Cell> ? std::int64_t(Limits::max()) : std::int64_t(Limits::max()) - 2;
    _put<Cell>(cell, value < low || value > high ? CellSentinels<Cell>::error : static_cast<Cell>(value));
}

template <class Cell>
void _put_special(void *cell, const Value &value) {
    _put<Cell>(cell, value.is_null() ? CellSentinels<Cell>::null : CellSentinels<Cell>::error);
}

// Integer-coded interpretations: the payload's number at the type's width and signedness.
template <class Read>
void _store_integer_coded(const Value &value, void *cell, const ColumnType &type, Read &&read) {
    Table::dispatch_integer_cells(type, "Unreachable", [&]<class Cell>(std::type_identity<Cell>) {
        if (value.is_special()) return _put_special<Cell>(cell, value);
        _put_integer<Cell>(cell, read());
    });
}

} // namespace

void store_value(const Value &value, void *cell, const ColumnType &type,
                 const std::unique_ptr<ExpressionSemantics::Evaluator::StringTranslator> &translator) {
    switch (type.interpretation()) {
    case TypeInterpretation::INTEGER:
        if (!type.is_signed() && type.width() == 8) unreachable();
        return _store_integer_coded(value, cell, type, [&] { return value.integer_value(); });
    case TypeInterpretation::FIXED100:
        if (!type.is_signed() && type.width() == 8) unreachable();
        return _store_integer_coded(value, cell, type,
                                    [&] { return std::get<Value::FIXED100>(value.payload()); });
    case TypeInterpretation::DATE:
        if (!type.is_signed() && type.width() == 8) unreachable();
        return _store_integer_coded(value, cell, type, [&] { return std::int64_t(value.date_value()); });
    case TypeInterpretation::PERIOD:
        if (!type.is_signed() && type.width() == 8) unreachable();
        return _store_integer_coded(value, cell, type, [&] { return std::int64_t(value.period_index()); });
    case TypeInterpretation::STRING: {
        const unsigned width = type.width();
        if (width == 8) unreachable();
        auto store = [&]<class Cell>(std::type_identity<Cell>) {
            if (value.is_special()) return _put_special<Cell>(cell, value);
            const std::string &text = std::get<Value::TEXT>(value.payload());
            VANTREL_ASSERT(translator != nullptr);
            const std::uint32_t index = translator->use_string(text.c_str());
            if (index == CellSentinels<std::uint32_t>::null) return _put<Cell>(cell, CellSentinels<Cell>::null);
            _put_integer<Cell>(cell, index);
        };
        if (width == 1) return store(std::type_identity<std::uint8_t>{});
        if (width == 2) return store(std::type_identity<std::uint16_t>{});
        return store(std::type_identity<std::uint32_t>{});
    }
    case TypeInterpretation::DOUBLE:
        if (value.is_special()) return _put<double>(cell, value.is_null() ? CellSentinels<double>::null : CellSentinels<double>::error);
        return _put<double>(cell, std::get<Value::DOUBLE>(value.payload()));
    case TypeInterpretation::BOOLEAN:
        if (value.is_special()) return _put_special<std::uint8_t>(cell, value);
        return _put<std::uint8_t>(cell, value.boolean_value() ? 1 : 0);
    case TypeInterpretation::DATETIME:
        VANTREL_ASSERT(type.width() == 8 && type.is_signed());
        if (value.is_special()) return _put_special<std::int64_t>(cell, value);
        return _put<std::int64_t>(cell, value.datetime_value());
    default: unreachable();
    }
}

} // namespace Vantrel::Genesis
