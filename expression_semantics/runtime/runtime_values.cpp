#include "expression_semantics/runtime/runtime_values.hpp"

#include "types/default_texts.hpp"
#include "types/numeric_format.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace Vantrel::ExpressionSemantics {

namespace {

void _free_blocks(StringAllocations &record) {
    for (void *block : record.allocations) std::free(block);
    record.allocations.clear();
}

// Lists a block that the record now owns.
void _list(StringAllocations *record, void *block) {
    ++record->count;
    try {
        record->allocations.push_back(block);
    } catch (...) {
        std::free(block);
        throw;
    }
}

const char *_listed_literal(StringAllocations *record, const char *text) { return listed_copy(record, text); }

thread_local std::exception_ptr _kept_error;

} // namespace

StringAllocations::~StringAllocations() { _free_blocks(*this); }

StringAllocations *string_allocations_new() { return new StringAllocations(); }

void *string_allocations_malloc(StringAllocations *record, std::uint64_t size) {
    void *block = std::malloc(size ? static_cast<std::size_t>(size) : 1);
    if (!block) throw std::bad_alloc();
    _list(record, block);
    return block;
}

void string_allocations_clear(StringAllocations *record) { _free_blocks(*record); }

void string_allocations_free(const Logger *logger, StringAllocations *record) {
    if (!record) return;
    const std::uint64_t count = record->count;
    delete record;
    if (logger) logger->debug(std::to_string(count) + " string allocations", {});
}

const char *listed_copy(StringAllocations *record, std::string_view text) {
    if (text.empty()) return nullptr;
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    _list(record, copy);
    return copy;
}

const char *string_allocations_strdup(StringAllocations *record, const char *text) {
    if (is_null_or_empty(text)) return nullptr;
    return listed_copy(record, text);
}

void keep_runtime_error(std::exception_ptr error) noexcept {
    if (!_kept_error) _kept_error = std::move(error);
}

bool runtime_error_pending() noexcept { return static_cast<bool>(_kept_error); }

void rethrow_runtime_error() {
    if (!_kept_error) return;
    std::exception_ptr error = std::move(_kept_error);
    _kept_error = nullptr;
    std::rethrow_exception(error);
}

void clear_runtime_error() noexcept { _kept_error = nullptr; }

const char *boolean_to_string(StringAllocations *record, std::int8_t value) {
    switch (value) {
    case BOOLEAN_NULL: return _listed_literal(record, "<null>");
    case BOOLEAN_UNKNOWN: return _listed_literal(record, "<unknown>");
    case BOOLEAN_TRUE: return _listed_literal(record, "true");
    default: return _listed_literal(record, "false");
    }
}

const char *integer_to_string(StringAllocations *record, std::int64_t value) {
    if (value == INTEGER_NULL) return _listed_literal(record, "<null>");
    if (value == INTEGER_UNKNOWN) return _listed_literal(record, "<unknown>");
    const NumericFormat format("", std::string(INTEGER_NORMALIZED_FORMAT));
    return listed_copy(record, format.format(IntegerValue::from_raw(value)));
}

const char *double_to_string(StringAllocations *record, double value) {
    if (std::isnan(value)) return _listed_literal(record, "<unknown>");
    if (value == DOUBLE_NULL) return _listed_literal(record, "<null>");
    const NumericFormat format("", std::string(DOUBLE_NORMALIZED_FORMAT));
    return listed_copy(record, format.format(DoubleValue::from_raw(value)));
}

void release_runtime_object(icu::UObject *object) { delete object; }

} // namespace Vantrel::ExpressionSemantics
