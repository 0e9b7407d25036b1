#include "expression_semantics/annotated/batch.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/value_semantics.hpp"
#include "table/working_set.hpp"

#include <cstring>

namespace Vantrel::ExpressionSemantics::Evaluator {

// ---- text memory ----

namespace {
constexpr std::size_t TEXT_BLOCK = 64 * 1024;
}

char *TextArena::allocate(std::size_t n) {
    while (_block < _blocks.size() && _used + n > _sizes[_block]) {
        ++_block;
        _used = 0;
    }
    if (_block == _blocks.size()) {
        const std::size_t size = std::max(TEXT_BLOCK, n);
        _blocks.push_back(std::make_unique<char[]>(size));
        _sizes.push_back(size);
        _used = 0;
    }
    char *p = _blocks[_block].get() + _used;
    _used += n;
    return p;
}

const char *TextArena::copy(std::string_view text) {
    if (text.empty()) return nullptr;
    char *p = allocate(text.size() + 1);
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
    return p;
}

void TextArena::reset() {
    _block = 0;
    _used = 0;
}

// ---- the batch context ----

BatchContext::BatchContext(InterpreterColumnContext &column_) : column(column_) {}

void BatchContext::start_batch(std::uint32_t first_position, std::uint32_t size) {
    _first_position = first_position;
    _size = size;
    _rows = column.working_set ? column.working_set->data() + first_position : nullptr;
    _texts.reset();
}

std::size_t BatchContext::_take(std::vector<std::unique_ptr<std::uint64_t[]>> &pool, std::vector<std::size_t> &free,
                                std::size_t entries) {
    if (!free.empty()) {
        const std::size_t index = free.back();
        free.pop_back();
        return index;
    }
    pool.push_back(std::make_unique<std::uint64_t[]>(entries));
    return pool.size() - 1;
}

BatchContext::Scratch::Scratch(BatchContext &context, TypeInterpretation interpretation)
    : _context(&context), _index(context._take(context._vectors, context._free_vectors, BATCH_ROWS)) {
    vector.interpretation = interpretation;
    vector.buffer = context._vectors[_index].get();
    vector.data = vector.buffer;
}

BatchContext::Scratch::Scratch(Scratch &&other) noexcept
    : vector(other.vector), _context(other._context), _index(other._index) {
    other._context = nullptr;
}

BatchContext::Scratch::~Scratch() {
    if (_context) _context->_free_vectors.push_back(_index);
}

BatchContext::SelectionScratch::SelectionScratch(BatchContext &context)
    : _context(context), _index(context._take(context._selections, context._free_selections, BATCH_ROWS / 4)) {
    positions = reinterpret_cast<std::uint16_t *>(context._selections[_index].get());
}

BatchContext::SelectionScratch::~SelectionScratch() { _context._free_selections.push_back(_index); }

// ---- values in typed arrays ----

void store_value(BatchContext &context, BatchVector &vector, std::uint32_t i, const Value &value) {
    void *buffer = vector.buffer;
    if (vector.data != buffer) vector.data = buffer;
    switch (physical_kind(vector.interpretation)) {
    case PhysicalKind::I64: {
        std::int64_t raw = value.to_i64();
        if (vector.interpretation == TypeInterpretation::FIXED100 && value.is_normal() &&
            value.interpretation() == TypeInterpretation::INTEGER)
            raw = Semantics::integer_as_hundredths(raw);
        static_cast<std::int64_t *>(buffer)[i] = raw;
        return;
    }
    case PhysicalKind::F64: {
        double raw;
        if (value.is_special() || value.interpretation() == TypeInterpretation::DOUBLE) raw = value.to_f64();
        else raw = value.as_double();
        static_cast<double *>(buffer)[i] = raw;
        return;
    }
    case PhysicalKind::I32: static_cast<std::int32_t *>(buffer)[i] = value.to_i32(); return;
    case PhysicalKind::BOOL: static_cast<std::uint8_t *>(buffer)[i] = value.to_bool(); return;
    case PhysicalKind::TEXT: {
        const char *text = value.to_text();
        static_cast<const char **>(buffer)[i] =
            text == nullptr || text == Encoding::TEXT_ERROR ? text : context.texts().copy(text);
        return;
    }
    }
}

void broadcast_value(BatchContext &context, BatchVector &vector, const Value &value) {
    store_value(context, vector, 0, value);
    vector.constant = true;
}

Value load_value(const BatchVector &vector, std::uint32_t i, const PeriodCalendarPtr &calendar) {
    switch (physical_kind(vector.interpretation)) {
    case PhysicalKind::I64: return Value::from_i64(vector.interpretation, vector.at<std::int64_t>(i));
    case PhysicalKind::F64: return Value::from_double(vector.at<double>(i));
    case PhysicalKind::I32: return Value::from_i32(vector.interpretation, vector.at<std::int32_t>(i), calendar);
    case PhysicalKind::BOOL: {
        const std::uint8_t raw = vector.at<std::uint8_t>(i);
        if (raw == Encoding::BOOL_NULL) return Value::null_of(TypeInterpretation::BOOLEAN);
        if (raw == Encoding::BOOL_ERROR) return Value::unknown_of(TypeInterpretation::BOOLEAN);
        return Value::boolean(raw != 0);
    }
    case PhysicalKind::TEXT: return Value::from_text_pointer(vector.at<const char *>(i));
    }
    unreachable();
}

bool is_error_at(const BatchVector &vector, std::uint32_t i) {
    switch (physical_kind(vector.interpretation)) {
    case PhysicalKind::I64: return vector.at<std::int64_t>(i) == Encoding::I64_ERROR;
    case PhysicalKind::F64: return Encoding::is_error(vector.at<double>(i));
    case PhysicalKind::I32: return vector.at<std::int32_t>(i) == Encoding::I32_ERROR;
    case PhysicalKind::BOOL: return vector.at<std::uint8_t>(i) == Encoding::BOOL_ERROR;
    case PhysicalKind::TEXT: return vector.at<const char *>(i) == Encoding::TEXT_ERROR;
    }
    unreachable();
}

bool is_null_at(const BatchVector &vector, std::uint32_t i) {
    switch (physical_kind(vector.interpretation)) {
    case PhysicalKind::I64: return vector.at<std::int64_t>(i) == Encoding::I64_NULL;
    case PhysicalKind::F64: return Encoding::is_null(vector.at<double>(i));
    case PhysicalKind::I32: return vector.at<std::int32_t>(i) == Encoding::I32_NULL;
    case PhysicalKind::BOOL: return vector.at<std::uint8_t>(i) == Encoding::BOOL_NULL;
    case PhysicalKind::TEXT: return Encoding::is_null(vector.at<const char *>(i));
    }
    unreachable();
}

namespace {

template <class Keep>
Selection _select(const Selection &selection, std::uint16_t *out, Keep &&keep) {
    std::uint32_t n = 0;
    selection.for_each([&](std::uint32_t i) {
        out[n] = static_cast<std::uint16_t>(i);
        n += keep(i) ? 1 : 0;
    });
    return Selection{n, out};
}

} // namespace

Selection select_not_error(const Selection &selection, const BatchVector &vector, std::uint16_t *out) {
    switch (physical_kind(vector.interpretation)) {
    case PhysicalKind::I64:
        return _select(selection, out, [&](std::uint32_t i) { return vector.at<std::int64_t>(i) != Encoding::I64_ERROR; });
    case PhysicalKind::F64:
        return _select(selection, out, [&](std::uint32_t i) { return !Encoding::is_error(vector.at<double>(i)); });
    case PhysicalKind::I32:
        return _select(selection, out, [&](std::uint32_t i) { return vector.at<std::int32_t>(i) != Encoding::I32_ERROR; });
    case PhysicalKind::BOOL:
        return _select(selection, out, [&](std::uint32_t i) { return vector.at<std::uint8_t>(i) != Encoding::BOOL_ERROR; });
    case PhysicalKind::TEXT:
        return _select(selection, out, [&](std::uint32_t i) { return vector.at<const char *>(i) != Encoding::TEXT_ERROR; });
    }
    unreachable();
}

Selection select_not_false(const Selection &selection, const BatchVector &vector, std::uint16_t *out) {
    return _select(selection, out, [&](std::uint32_t i) { return vector.at<std::uint8_t>(i) != 0; });
}

Selection select_not_true(const Selection &selection, const BatchVector &vector, std::uint16_t *out) {
    return _select(selection, out, [&](std::uint32_t i) { return vector.at<std::uint8_t>(i) != 1; });
}

void evaluate_batch_by_rows(const AnnotatedExpression &node, BatchContext &context, const Selection &selection,
                            BatchVector &out) {
    out.writable<std::uint8_t>();
    selection.for_each([&](std::uint32_t i) {
        // Side-table reads and previous-row calls look at the current position.
        context.column.current_index = static_cast<std::int32_t>(context.first_position() + i);
        InterpreterRowContext row{&context.column, context.row(i)};
        store_value(context, out, i, node.evaluate(row));
    });
}

// ---- the default batch evaluation of nodes ----

void AnnotatedExpression::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    if (has_preevaluated_value()) return broadcast_value(context, out, preevaluated_value());
    if (is_typed() && mode() != EvaluationMode::ROW) return broadcast_value(context, out, evaluate(context.column));
    evaluate_batch_by_rows(*this, context, selection, out);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
