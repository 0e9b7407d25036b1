#include "genesis/genesis_util.hpp"

#include "common/vantrel_error.hpp"
#include "table/cell_dispatch.hpp"

#include <array>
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

// The string index of a text that is neither null nor an error, at the cell's width.
template <class Cell>
void _put_text(void *cell, const char *text, ExpressionSemantics::Evaluator::StringTranslator *translator) {
    VANTREL_ASSERT(translator != nullptr);
    const std::uint32_t index = translator->use_string(text);
    if (index == CellSentinels<std::uint32_t>::null) return _put<Cell>(cell, CellSentinels<Cell>::null);
    _put_integer<Cell>(cell, index);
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
            _put_text<Cell>(cell, std::get<Value::TEXT>(value.payload()).c_str(), translator.get());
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

namespace {

namespace Encoding = ExpressionSemantics::Evaluator::Encoding;

// The cell code of a 64- or 32-bit encoded integer: its sentinels become the cell's.
template <class Cell, class Encoded>
void _put_encoded(void *cell, Encoded v) {
    if (Encoding::is_null(v)) return _put<Cell>(cell, CellSentinels<Cell>::null);
    if (Encoding::is_error(v)) return _put<Cell>(cell, CellSentinels<Cell>::error);
    _put_integer<Cell>(cell, std::int64_t(v));
}

} // namespace

void store_batch(const ExpressionSemantics::Evaluator::BatchContext &batch,
                 const ExpressionSemantics::Evaluator::BatchVector &values, std::uint32_t count, void *head,
                 const ColumnType &type, ExpressionSemantics::Evaluator::StringTranslator *translator) {
    VANTREL_ASSERT(values.interpretation == type.interpretation());
    auto *cells = static_cast<std::byte *>(head);
    const unsigned width = type.width();
    // Calls put(cell, i) for every position.
    const auto each = [&](auto &&put) {
        for (std::uint32_t i = 0; i < count; ++i) put(cells + std::size_t(batch.row(i)) * width, i);
    };
    switch (type.interpretation()) {
    case TypeInterpretation::INTEGER:
    case TypeInterpretation::FIXED100:
        return Table::dispatch_integer_cells(type, "Unreachable", [&]<class Cell>(std::type_identity<Cell>) {
            each([&](void *cell, std::uint32_t i) { _put_encoded<Cell>(cell, values.at<std::int64_t>(i)); });
        });
    case TypeInterpretation::DATE:
    case TypeInterpretation::PERIOD:
        return Table::dispatch_integer_cells(type, "Unreachable", [&]<class Cell>(std::type_identity<Cell>) {
            each([&](void *cell, std::uint32_t i) { _put_encoded<Cell>(cell, values.at<std::int32_t>(i)); });
        });
    case TypeInterpretation::DATETIME:
        VANTREL_ASSERT(type.width() == 8 && type.is_signed());
        // The encoding is the cell's.
        return each([&](void *cell, std::uint32_t i) { _put<std::int64_t>(cell, values.at<std::int64_t>(i)); });
    case TypeInterpretation::DOUBLE:
        return each([&](void *cell, std::uint32_t i) { _put<double>(cell, values.at<double>(i)); });
    case TypeInterpretation::BOOLEAN:
        return each([&](void *cell, std::uint32_t i) { _put<std::uint8_t>(cell, values.at<std::uint8_t>(i)); });
    case TypeInterpretation::STRING: {
        // Batches repeat texts, often as the same pointer (a column's strings): a small cache by
        // address keeps most of them away from the translator's lock. The texts live as long as
        // the batch.
        constexpr std::size_t SLOTS = 64;
        std::array<const char *, SLOTS> seen{};
        std::array<std::uint32_t, SLOTS> index{};
        const auto store = [&]<class Cell>(std::type_identity<Cell>) {
            each([&](void *cell, std::uint32_t i) {
                const char *text = values.at<const char *>(i);
                if (Encoding::is_error(text)) return _put<Cell>(cell, CellSentinels<Cell>::error);
                if (Encoding::is_null(text)) return _put<Cell>(cell, CellSentinels<Cell>::null);
                const std::size_t slot = (reinterpret_cast<std::uintptr_t>(text) >> 3) % SLOTS;
                if (seen[slot] != text) {
                    VANTREL_ASSERT(translator != nullptr);
                    seen[slot] = text;
                    index[slot] = translator->use_string(text);
                }
                if (index[slot] == CellSentinels<std::uint32_t>::null) return _put<Cell>(cell, CellSentinels<Cell>::null);
                _put_integer<Cell>(cell, index[slot]);
            });
        };
        if (width == 1) return store(std::type_identity<std::uint8_t>{});
        if (width == 2) return store(std::type_identity<std::uint16_t>{});
        if (width == 4) return store(std::type_identity<std::uint32_t>{});
        unreachable();
    }
    default: unreachable();
    }
}

} // namespace Vantrel::Genesis
