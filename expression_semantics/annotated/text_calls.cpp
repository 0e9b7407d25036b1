#include "expression_semantics/annotated/text_calls.hpp"

#include "expression_semantics/annotated/annotated_expression_graph.hpp"
#include "expression_semantics/annotated/batch.hpp"
#include "expression_semantics/annotated/core_calls.hpp"
#include "expression_semantics/annotated/interpreter_context.hpp"
#include "expression_semantics/runtime/datetime_text_functions.hpp"
#include "expression_semantics/runtime/parsing_functions.hpp"
#include "expression_semantics/runtime/string_agg.hpp"
#include "expression_semantics/runtime/string_functions.hpp"
#include "expression_semantics/runtime/time_values.hpp"
#include "table/cell_access.hpp"
#include "table/raw_column.hpp"

#include <bit>
#include <deque>
#include <limits>

namespace Vantrel::ExpressionSemantics::Evaluator {

using Table::ColumnType;
using Table::TypeSignedness;
using Table::TypeWidth;

ColumnType text_result_type() { return ColumnType::string_column(4).with_nulls(); }

namespace {

std::int32_t _id(const char *name) { return *builtin_function_id(name); }

void _set_text_type(AnnotatedFunctionCall &call, ColumnType type) {
    call.set_type(std::move(type));
    call.mutable_typing().makes_new_strings = true;
}

ColumnType _with(ColumnType type, bool nullable, bool errors) {
    if (nullable) type = type.with_nulls();
    if (errors) type = type.with_unknowns();
    return type;
}

bool _nullable(const AnnotatedExpression &call, EdgeLabel label) { return call.argument(label)->type().is_nullable(); }

ColumnType _integer(TypeWidth width, TypeSignedness signedness) {
    return ColumnType(TypeInterpretation::INTEGER, width, signedness);
}

// The text of a string value; null reads as empty.
const char *_text(const Value &v) { return v.string_value().c_str(); }

// The value of a run-time text function's result, which is listed in a record of this call only.
template <class F>
Value _text_result(F &&f) {
    StringAllocations record;
    return Value::from_text_pointer(f(&record));
}

} // namespace

// ---- the memo of values by string id ----

Value TextMemoCall::value_for(InterpreterColumnContext &context, const std::vector<Value> &values) const {
    bool all_null = true;
    for (const Value &v : values) {
        if (v.is_unknown()) return unknown_result();
        all_null = all_null && v.is_null();
    }
    if (!values.empty() && all_null) return null_result();
    InterpreterCombinerContext combiner{&context};
    return combine(combiner, values);
}

namespace {

// Distinct ids beyond this many are computed per row (the memo would cost more than it saves).
constexpr std::uint32_t MEMO_LIMIT = 1u << 22;

struct _TextMemo : BatchContext::NodeState {
    bool prepared = false;
    const Table::RawColumn *column = nullptr;
    // The argument values; the first is set per string id.
    std::vector<Value> values;
    // Per slot (0 null, 1 unknown, id + 2): 0 not computed yet, 1 kept in `encoded`, 2 computed on
    // every row (its computation logs).
    std::vector<std::uint8_t> state;
    std::vector<std::uint64_t> encoded;
    std::deque<std::string> texts;
};

std::uint64_t _encode(const Value &v, PhysicalKind kind, std::deque<std::string> &texts) {
    switch (kind) {
    case PhysicalKind::TEXT: {
        const char *p = nullptr;
        if (v.is_unknown()) p = Encoding::TEXT_ERROR;
        else if (!v.is_null()) p = texts.emplace_back(v.string_value()).c_str();
        return reinterpret_cast<std::uintptr_t>(p);
    }
    case PhysicalKind::I64: return std::bit_cast<std::uint64_t>(v.to_i64());
    case PhysicalKind::F64: return std::bit_cast<std::uint64_t>(v.to_f64());
    case PhysicalKind::I32: return static_cast<std::uint32_t>(v.to_i32());
    case PhysicalKind::BOOL: return v.to_bool();
    }
    unreachable();
}

template <class T>
T _decode(std::uint64_t e) {
    if constexpr (std::is_pointer_v<T>) return reinterpret_cast<T>(static_cast<std::uintptr_t>(e));
    else if constexpr (std::is_same_v<T, double>) return std::bit_cast<double>(e);
    else return static_cast<T>(e);
}

} // namespace

void TextMemoCall::evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const {
    if (!is_typed() || has_preevaluated_value() || mode() != EvaluationMode::ROW || uses_side_table() ||
        arguments().empty())
        return AnnotatedFunctionCall::evaluate_batch(context, selection, out);
    _TextMemo &memo = context.node_state<_TextMemo>(*this);
    if (!memo.prepared) {
        memo.prepared = true;
        const auto *source = dynamic_cast<const AnnotatedValueCall *>(arguments()[0]);
        bool usable = source && source->is_typed() && !source->has_preevaluated_value() &&
                      source->mode() == EvaluationMode::ROW && source->type().is_string();
        const Table::RawColumn *column = nullptr;
        if (usable) {
            column = &context.column.table.column(source->column_index());
            usable = column->head() && column->type().is_string() &&
                     column->string_table().string_count() <= MEMO_LIMIT;
        }
        memo.values.assign(1, Value());
        for (std::size_t k = 1; usable && k < arguments().size(); ++k) {
            if (!arguments()[k]->has_preevaluated_value()) usable = false;
            else memo.values.push_back(arguments()[k]->preevaluated_value());
        }
        if (usable) {
            memo.column = column;
            const std::size_t slots = std::size_t(column->string_table().string_count()) + 2;
            memo.state.assign(slots, 0);
            memo.encoded.assign(slots, 0);
        }
    }
    if (!memo.column) return AnnotatedFunctionCall::evaluate_batch(context, selection, out);

    const Table::RawColumn &column = *memo.column;
    const ColumnType &type = column.type();
    const auto *cells = static_cast<const std::byte *>(column.head());
    const std::size_t width = type.width();
    const std::uint32_t rows = column.row_count();
    const Table::StringTable &strings = column.string_table();
    const PhysicalKind kind = physical_kind(interpretation());
    InterpreterColumnContext &column_context = context.column;

    auto slot_value = [&](std::size_t slot) {
        if (slot == 0) return Value::null_of(TypeInterpretation::STRING);
        if (slot == 1) return Value::unknown_of(TypeInterpretation::STRING);
        return Value::string(strings.get(static_cast<std::uint32_t>(slot - 2)));
    };
    auto run = [&](auto tag) {
        using T = decltype(tag);
        T *o = out.writable<T>();
        // A row whose slot is not kept yet (or never is), or whose id lies outside the table.
        auto settle = [&](std::uint32_t i, std::uint32_t row, std::size_t slot) {
            if (slot >= memo.state.size()) {
                // An id outside the string table: as the row path reads it.
                memo.values[0] = Value::from_cell(column, row);
                return store_value(context, out, i, value_for(column_context, memo.values));
            }
            memo.values[0] = slot_value(slot);
            if (memo.state[slot] == 0) {
                // First sight: computed with a logger of its own; a value that logs nothing is kept.
                Logger capture{Logger::Sink()};
                const Logger *real = column_context.logger;
                column_context.logger = &capture;
                Value v;
                try {
                    v = value_for(column_context, memo.values);
                } catch (...) {
                    column_context.logger = real;
                    throw;
                }
                column_context.logger = real;
                if (capture.entries().empty()) {
                    memo.state[slot] = 1;
                    memo.encoded[slot] = _encode(v, kind, memo.texts);
                    o[i] = _decode<T>(memo.encoded[slot]);
                    return;
                }
                memo.state[slot] = 2;
            }
            store_value(context, out, i, value_for(column_context, memo.values));
        };
        // Every row of the batch must lie in the column.
        if (selection.count) {
            if (context.contiguous_rows()) Table::_column_check_index(context.first_position() + selection.at(selection.count - 1), rows);
            else selection.for_each([&](std::uint32_t i) { Table::_column_check_index(context.row(i), rows); });
        }
        // Unsigned id cells (the usual string columns): one typed read and one table read per row.
        auto typed = [&](auto cell_tag) {
            using Cell = decltype(cell_tag);
            const auto *ids = reinterpret_cast<const Cell *>(cells);
            const std::uint8_t *state = memo.state.data();
            const std::uint64_t *encoded = memo.encoded.data();
            const std::size_t slots = memo.state.size();
            constexpr Cell NULL_ID = std::numeric_limits<Cell>::max(), ERROR_ID = NULL_ID - 1;
            auto one = [&](std::uint32_t i, std::uint32_t row) {
                const Cell v = ids[row];
                const std::size_t slot = v == NULL_ID ? 0 : v == ERROR_ID ? 1 : std::size_t(v) + 2;
                if (slot < slots && state[slot] == 1) o[i] = _decode<T>(encoded[slot]);
                else settle(i, row, slot);
            };
            if (context.contiguous_rows() && selection.dense()) {
                const Cell *v = ids + context.first_position();
                const std::uint32_t n = selection.count;
                for (std::uint32_t i = 0; i < n; ++i) {
                    const std::size_t slot = v[i] == NULL_ID ? 0 : v[i] == ERROR_ID ? 1 : std::size_t(v[i]) + 2;
                    if (slot < slots && state[slot] == 1) [[likely]]
                        o[i] = _decode<T>(encoded[slot]);
                    else
                        settle(i, context.first_position() + i, slot);
                }
            } else if (context.contiguous_rows()) {
                const std::uint32_t first = context.first_position();
                selection.for_each([&](std::uint32_t i) { one(i, first + i); });
            } else {
                selection.for_each([&](std::uint32_t i) { one(i, context.row(i)); });
            }
        };
        if (!type.is_signed()) {
            if (width == 1) return typed(std::uint8_t{});
            if (width == 2) return typed(std::uint16_t{});
            if (width == 4) return typed(std::uint32_t{});
        }
        selection.for_each([&](std::uint32_t i) {
            const std::uint32_t row = context.row(i);
            const StringIndexValue id = Table::_get_stringid(type, cells + std::size_t(row) * width);
            const std::size_t slot = id.is_null() ? 0 : id.is_unknown() ? 1 : static_cast<std::uint32_t>(id.raw()) + std::size_t(2);
            if (slot < memo.state.size() && memo.state[slot] == 1) o[i] = _decode<T>(memo.encoded[slot]);
            else settle(i, row, slot);
        });
    };
    switch (kind) {
    case PhysicalKind::TEXT: return run(static_cast<const char *>(nullptr));
    case PhysicalKind::I64: return run(std::int64_t{});
    case PhysicalKind::F64: return run(double{});
    case PhysicalKind::I32: return run(std::int32_t{});
    case PhysicalKind::BOOL: return run(std::uint8_t{});
    }
}

// ---- ascii, chr, capitalize, blake2 ----

void AnnotatedAsciiCall::type_functioncall(AnnotationBaton &) { set_type(_integer(TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED)); }

Value AnnotatedAsciiCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    const std::string &text = values[0].string_value();
    return Value::integer(static_cast<std::int8_t>(static_cast<unsigned char>(text.empty() ? 0 : text[0])));
}

void AnnotatedChrCall::type_functioncall(AnnotationBaton &) {
    _set_text_type(*this, ColumnType::string_column(4).with_nulls().with_unknowns());
}

Value AnnotatedChrCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    const std::int64_t n = values[0].integer_value();
    // Codes beyond one byte (negative ones included) have no character; 0 is the null string, as
    // the run-time function gives it.
    if (n < 0 || n >= 256) return unknown_result();
    if (n == 0) return null_result();
    return _text_result([&](StringAllocations *r) { return chr(r, static_cast<std::int8_t>(static_cast<std::uint8_t>(n))); });
}

void AnnotatedCapitalizeCall::type_functioncall(AnnotationBaton &) { _set_text_type(*this, text_result_type()); }

Value AnnotatedCapitalizeCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    return _text_result([&](StringAllocations *r) { return capitalize(r, _text(values[0])); });
}

void AnnotatedBlake2Call::type_functioncall(AnnotationBaton &) { _set_text_type(*this, ColumnType::string_column(4)); }

Value AnnotatedBlake2Call::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    return _text_result([&](StringAllocations *r) { return blake2_base64(r, _text(values[0])); });
}

// ---- distances, length ----

void AnnotatedDamerauCall::type_functioncall(AnnotationBaton &) { set_type(_integer(TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED)); }

Value AnnotatedDamerauCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    return Value::integer(damerau(_text(values[0]), _text(values[1])));
}

void AnnotatedLevenshteinCall::type_functioncall(AnnotationBaton &) {
    set_type(_integer(TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED));
}

Value AnnotatedLevenshteinCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    return Value::integer(levenshtein(_text(values[0]), _text(values[1])));
}

void AnnotatedLengthCall::type_functioncall(AnnotationBaton &) { set_type(_integer(TypeWidth::FOUR_BYTES, TypeSignedness::UNSIGNED)); }

Value AnnotatedLengthCall::value_for(InterpreterColumnContext &, const std::vector<Value> &values) const {
    if (values[0].is_unknown()) return unknown_result();
    return Value::integer(values[0].is_null() ? 0 : string_length(_text(values[0])));
}

Value AnnotatedLengthCall::evaluate_impl(InterpreterRowContext &context) const {
    return value_for(*context.column, {argument(0)->evaluate(context)});
}

Value AnnotatedLengthCall::evaluate_impl(InterpreterColumnContext &context) const {
    return value_for(context, {argument(0)->evaluate(context)});
}

// ---- transforms ----

void AnnotatedLowerCall::type_functioncall(AnnotationBaton &) {
    type_like_argument(0);
    mutable_typing().makes_new_strings = true;
}

Value AnnotatedLowerCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    static const std::int32_t UPPER = _id("upper"), TRANSLATE = _id("translate");
    const char *text = _text(values[0]);
    if (function_id() == UPPER) return _text_result([&](StringAllocations *r) { return upper(r, text); });
    if (function_id() == TRANSLATE)
        return _text_result([&](StringAllocations *r) { return translate(r, text, _text(values[1]), _text(values[2])); });
    return _text_result([&](StringAllocations *r) { return lower(r, text); });
}

void AnnotatedLtrimCall::type_functioncall(AnnotationBaton &) { _set_text_type(*this, text_result_type()); }

Value AnnotatedLtrimCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    static const std::int32_t LTRIM = _id("ltrim"), RTRIM = _id("rtrim"), TRIM = _id("trim"),
                              MAP_FILENAME = _id("map_filename"), REVERSE = _id("reverse"), REPLACE = _id("replace"),
                              SOUNDEX = _id("soundex"), DMETAPHONE_ALT = _id("dmetaphone_alt");
    const char *text = _text(values[0]);
    const std::int32_t id = function_id();
    // The trim set: the second argument's text when given and not null; else white space.
    const char *set = values.size() > 1 && !values[1].is_null() ? _text(values[1]) : nullptr;
    return _text_result([&](StringAllocations *r) -> const char * {
        if (id == LTRIM) return ltrim(r, text, set);
        if (id == RTRIM) return rtrim(r, text, set);
        if (id == TRIM) return trim(r, text, set);
        if (id == MAP_FILENAME) return map_filename(r, text);
        if (id == REVERSE) return reverse(r, text);
        if (id == REPLACE) return replace(r, text, _text(values[1]), _text(values[2]));
        if (id == SOUNDEX) return soundex(r, text);
        if (id == DMETAPHONE_ALT) return dmetaphone_alternate(r, text);
        unreachable();
    });
}

void AnnotatedDmetaphoneCall::type_functioncall(AnnotationBaton &) {
    if (num_sub_expressions() == 1) return _set_text_type(*this, ColumnType::string_column(4));
    set_type(ColumnType(TypeInterpretation::BOOLEAN, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED));
}

Value AnnotatedDmetaphoneCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    if (values.size() == 1) return _text_result([&](StringAllocations *r) { return dmetaphone_primary(r, _text(values[0])); });
    return Value::boolean(dmetaphone_match(_text(values[0]), _text(values[1])) == BOOLEAN_TRUE);
}

// ---- padding, substrings, scanning ----

void AnnotatedLpadCall::type_functioncall(AnnotationBaton &) {
    const bool errors = _nullable(*this, 1) || (num_sub_expressions() == 3 && _nullable(*this, 2)) ||
                        argument(1)->type().width() == 8;
    _set_text_type(*this, _with(text_result_type(), false, errors));
}

Value AnnotatedLpadCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    static const std::int32_t RPAD = _id("rpad");
    if (values.size() == 3 && values[2].is_null()) {
        report_error(*context.column, function_name() + "() got a null padding string");
        return unknown_result();
    }
    if (values[1].is_null()) {
        report_error(*context.column, function_name() + "() got a null pad length");
        return unknown_result();
    }
    const std::int64_t n = values[1].integer_value();
    if (n < 0 || n > 2147483647) return unknown_result();
    const char *pad = values.size() == 3 ? _text(values[2]) : nullptr;
    const auto length = static_cast<std::int32_t>(n);
    if (function_id() == RPAD) return _text_result([&](StringAllocations *r) { return rpad(r, _text(values[0]), length, pad); });
    return _text_result([&](StringAllocations *r) { return lpad(r, _text(values[0]), length, pad); });
}

void AnnotatedSubstrCall::type_functioncall(AnnotationBaton &) {
    const bool errors = _nullable(*this, 1) || (num_sub_expressions() == 3 && _nullable(*this, 2));
    _set_text_type(*this, _with(argument(0)->type().with_nulls(), false, errors));
}

Value AnnotatedSubstrCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    if (values[1].is_null()) {
        report_error(*context.column, function_name() + "() got a null position");
        return unknown_result();
    }
    const std::int64_t start = values[1].integer_value();
    if (start < 0 || start > 2147483647) return unknown_result();
    std::int64_t length = -1;
    if (values.size() == 3) {
        if (values[2].is_null()) {
            report_error(*context.column, function_name() + "() got a null length");
            return unknown_result();
        }
        length = values[2].integer_value();
        if (length < 0 || length > 2147483647) return unknown_result();
    }
    return _text_result([&](StringAllocations *r) {
        return substr(r, _text(values[0]), static_cast<std::int32_t>(start), static_cast<std::int32_t>(length));
    });
}

void AnnotatedScanCall::type_functioncall(AnnotationBaton &) { _set_text_type(*this, text_result_type().with_unknowns()); }

Value AnnotatedScanCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    const char *delimiters = nullptr;
    if (values.size() == 3) {
        if (values[2].is_null()) {
            report_error(*context.column, function_name() + "() got a null string to scan for");
            return unknown_result();
        }
        delimiters = _text(values[2]);
    }
    if (values[1].is_null()) {
        report_error(*context.column, function_name() + "() got a null token number");
        return unknown_result();
    }
    const std::int64_t n = values[1].integer_value();
    if (n < -2147483646 || n > 2147483647) return unknown_result();
    return _text_result([&](StringAllocations *r) {
        return scan(context.column->logger, r, _text(values[0]), static_cast<std::int32_t>(n), delimiters, nullptr);
    });
}

void AnnotatedTokenCountCall::type_functioncall(AnnotationBaton &) {
    set_type(_with(_integer(TypeWidth::FOUR_BYTES, TypeSignedness::UNSIGNED), false, num_sub_expressions() == 2));
}

Value AnnotatedTokenCountCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    if (values.size() == 2 && values[1].is_null()) {
        report_error(*context.column, function_name() + "() got a null string to scan for");
        return unknown_result();
    }
    if (values[0].is_null()) return Value::integer(0);
    return Value::integer(token_count(_text(values[0]), values.size() == 2 ? _text(values[1]) : nullptr));
}

void AnnotatedIndexCall::type_functioncall(AnnotationBaton &) {
    set_type(_with(_integer(TypeWidth::FOUR_BYTES, TypeSignedness::UNSIGNED), false, _nullable(*this, 1)));
}

Value AnnotatedIndexCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    static const std::int32_t RINDEX = _id("rindex");
    if (values[0].is_null() || values[1].is_null()) return Value::integer(0);
    if (function_id() == RINDEX) return Value::integer(rindex_of(_text(values[0]), _text(values[1])));
    return Value::integer(index_of(_text(values[0]), _text(values[1])));
}

// ---- regular expressions ----

namespace {

bool _is_confluxer(const AnnotatedFunctionCall &call) {
    static const std::int32_t REGEXP = _id("confluxer_regexp"), VALUE = _id("confluxer_regexp_value");
    return call.function_id() == REGEXP || call.function_id() == VALUE;
}

// The matcher of the pattern (values[1]) for the call, handed to `use` and freed after: none for a
// null pattern or one that does not compile (logged). The case-insensitivity flag is the value at
// `flag_position` when the call has it; a null flag logs a warning and matches case-sensitively.
template <class Use>
Value _with_matcher(const AnnotatedFunctionCall &call, InterpreterColumnContext &context,
                    const std::vector<Value> &values, std::size_t flag_position, Use &&use) {
    icu::RegexMatcher *matcher = nullptr;
    if (!values[1].is_null()) {
        bool insensitive = false;
        if (values.size() == flag_position + 1) {
            const Value &flag = values[flag_position];
            if (flag.is_null())
                call.warn(context, call.function_name() +
                                       "() got a null case insensitivity argument. Using the default of case sensitive.");
            else insensitive = flag.boolean_value();
        }
        matcher = regex_compile(context.logger, _text(values[1]), insensitive ? 1 : 0, _is_confluxer(call) ? 1 : 0);
    }
    struct Free {
        icu::RegexMatcher *m;
        ~Free() { regex_free(m); }
    } guard{matcher};
    return use(matcher);
}

} // namespace

void AnnotatedRegexpCall::type_functioncall(AnnotationBaton &) {
    set_type(_with(ColumnType(TypeInterpretation::BOOLEAN, TypeWidth::ONE_BYTE, TypeSignedness::UNSIGNED), false,
                   _nullable(*this, 1)));
}

Value AnnotatedRegexpCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    return _with_matcher(*this, *context.column, values, 2, [&](icu::RegexMatcher *matcher) {
        // Without a matcher (a null or invalid pattern) there is no answer.
        if (!matcher) return unknown_result();
        const std::int8_t found = regexp_match(_text(values[0]), matcher);
        if (found < 0) return unknown_result();
        return Value::boolean(found == 1);
    });
}

namespace {

void _non_nullable_when_pattern_is(AnnotatedFunctionCall &call) {
    if (!call.is_typed() || call.num_sub_expressions() < 2) return;
    if (!call.argument(1)->type().is_nullable())
        call.mutable_typing().type = call.type().as_non_nullable();
}

} // namespace

void SpecialAnnotatedRegexpCall::type_expression(AnnotationBaton &baton) {
    AnnotatedRegexpCall::type_expression(baton);
    _non_nullable_when_pattern_is(*this);
}

void SpecialAnnotatedConfluxerRegexpCall::type_expression(AnnotationBaton &baton) {
    AnnotatedConfluxerRegexpCall::type_expression(baton);
    _non_nullable_when_pattern_is(*this);
}

void AnnotatedRegexpValueCall::type_functioncall(AnnotationBaton &) {
    _set_text_type(*this, _with(text_result_type(), false, _nullable(*this, 1)));
}

Value AnnotatedRegexpValueCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    static const std::int32_t SUBST = _id("regexp_subst");
    const bool subst = function_id() == SUBST;
    return _with_matcher(*this, *context.column, values, subst ? 3 : 2, [&](icu::RegexMatcher *matcher) {
        if (subst)
            return _text_result([&](StringAllocations *r) { return regexp_subst(r, _text(values[0]), matcher, _text(values[2])); });
        return _text_result([&](StringAllocations *r) { return regexp_value(r, _text(values[0]), matcher); });
    });
}

// ---- string, time texts ----

void AnnotatedStringCall::type_functioncall(AnnotationBaton &) {
    if (argument(0)->type().is_string()) return type_like_argument(0);
    _set_text_type(*this, text_result_type());
}

Value AnnotatedStringCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    if (values[0].is_null()) return Value::null_of(TypeInterpretation::STRING);
    if (values[0].interpretation() == TypeInterpretation::STRING) return values[0];
    return Value::string(value_to_string(values[0]));
}

void AnnotatedTimeStringCall::type_functioncall(AnnotationBaton &) {
    _set_text_type(*this, _with(text_result_type(), false, argument(0)->type().is_unknowable()));
}

Value AnnotatedTimeStringCall::combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const {
    if (values[0].is_null()) return null_result();
    return _text_result([&](StringAllocations *r) {
        return time_string_vantrel(&context.column->env, r, values[0].datetime_value());
    });
}

void AnnotatedTimevalueCall::type_functioncall(AnnotationBaton &) {
    set_type(_integer(TypeWidth::EIGHT_BYTES, TypeSignedness::SIGNED).with_nulls().with_unknowns());
}

Value AnnotatedTimevalueCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    const Value &v = values[0];
    if (v.is_null()) return unknown_result();
    if (v.interpretation() == TypeInterpretation::DATETIME)
        return Value::integer(DateTimeValue::from_raw(v.datetime_value()).time_part().ms_since_midnight() / 1000);
    return Value::from_i64(TypeInterpretation::INTEGER, timevalue_parse(_text(v)));
}

void AnnotatedFormatTimevalueCall::type_functioncall(AnnotationBaton &) {
    _set_text_type(*this, text_result_type().with_unknowns());
}

Value AnnotatedFormatTimevalueCall::combine_impl(InterpreterCombinerContext &, const std::vector<Value> &values) const {
    if (values[0].is_null()) return unknown_result();
    const char *format = values.size() == 2 ? _text(values[1]) : nullptr;
    return _text_result([&](StringAllocations *r) { return timevalue_format(nullptr, r, values[0].integer_value(), format); });
}

// ---- string_agg ----

void AnnotatedStringAggCall::type_functioncall(AnnotationBaton &) {
    _set_text_type(*this, text_result_type());
    mark_as_summary();
}

Value AnnotatedStringAggCall::evaluate_impl(InterpreterColumnContext &context) const {
    const std::size_t n = num_sub_expressions();
    auto text_of = [&](EdgeLabel k) { return argument(k)->evaluate(context).string_value(); };
    std::optional<std::string> delimiter, final_delimiter;
    bool include_nulls = false;
    if (n >= 2) delimiter = text_of(1);
    if (n == 3) {
        if (argument(2)->type().is_string()) final_delimiter = text_of(2);
        else {
            const Value flag = argument(2)->evaluate(context);
            include_nulls = flag.is_normal() && flag.boolean_value();
        }
    } else if (n == 4) {
        final_delimiter = text_of(2);
        const Value flag = argument(3)->evaluate(context);
        include_nulls = flag.is_normal() && flag.boolean_value();
    } else if (n != 1 && n != 2) {
        VANTREL_ASSERT(false);
    }
    std::unique_ptr<StringAggAccumulator, void (*)(StringAggAccumulator *)> accumulator(string_agg_new(), &string_agg_free);
    bool error = false, null_seen = false, value_seen = false;
    context.for_each_filtered_row(*this, error, [&](InterpreterRowContext &row) {
        if (error) return;
        const Value v = argument(0)->evaluate(row);
        if (v.is_unknown()) error = true;
        else if (v.is_null()) null_seen = true;
        else {
            value_seen = true;
            if (!string_agg_add(context.logger, accumulator.get(), _text(v))) error = true;
        }
    });
    if (error) return unknown_result();
    if (!value_seen) return null_result();
    return _text_result([&](StringAllocations *r) {
        return string_agg_finish(&context.env, accumulator.get(), r, delimiter ? delimiter->c_str() : nullptr,
                                 final_delimiter ? final_delimiter->c_str() : nullptr, include_nulls && null_seen ? 1 : 0);
    });
}

void register_text_call_classes(AnnotatedCallFactories &factories) {
    register_call_class(factories, "ascii", &make_annotated_call<AnnotatedAsciiCall>);
    register_call_class(factories, "chr", &make_annotated_call<AnnotatedChrCall>);
    register_call_class(factories, "capitalize", &make_annotated_call<AnnotatedCapitalizeCall>);
    register_call_class(factories, "blake2", &make_annotated_call<AnnotatedBlake2Call>);
    register_call_class(factories, "damerau", &make_annotated_call<AnnotatedDamerauCall>);
    register_call_class(factories, "levenshtein", &make_annotated_call<AnnotatedLevenshteinCall>);
    register_call_class(factories, "length", &make_annotated_call<AnnotatedLengthCall>);
    register_call_class(factories, "lower", &make_annotated_call<AnnotatedLowerCall>);
    register_call_class(factories, "upper", &make_annotated_call<AnnotatedUpperCall>);
    register_call_class(factories, "translate", &make_annotated_call<AnnotatedTranslateCall>);
    register_call_class(factories, "ltrim", &make_annotated_call<AnnotatedLtrimCall>);
    register_call_class(factories, "rtrim", &make_annotated_call<AnnotatedRtrimCall>);
    register_call_class(factories, "trim", &make_annotated_call<AnnotatedTrimCall>);
    register_call_class(factories, "map_filename", &make_annotated_call<AnnotatedMapFilenameCall>);
    register_call_class(factories, "reverse", &make_annotated_call<AnnotatedReverseCall>);
    register_call_class(factories, "replace", &make_annotated_call<AnnotatedReplaceCall>);
    register_call_class(factories, "soundex", &make_annotated_call<AnnotatedSoundexCall>);
    register_call_class(factories, "dmetaphone", &make_annotated_call<AnnotatedDmetaphoneCall>);
    register_call_class(factories, "dmetaphone_alt", &make_annotated_call<AnnotatedDmetaphoneAltCall>);
    register_call_class(factories, "lpad", &make_annotated_call<AnnotatedLpadCall>);
    register_call_class(factories, "rpad", &make_annotated_call<AnnotatedRpadCall>);
    register_call_class(factories, "substr", &make_annotated_call<AnnotatedSubstrCall>);
    register_call_class(factories, "scan", &make_annotated_call<AnnotatedScanCall>);
    register_call_class(factories, "token_count", &make_annotated_call<AnnotatedTokenCountCall>);
    register_call_class(factories, "index", &make_annotated_call<AnnotatedIndexCall>);
    register_call_class(factories, "rindex", &make_annotated_call<AnnotatedRindexCall>);
    register_call_class(factories, "regexp", &make_annotated_call<SpecialAnnotatedRegexpCall>);
    register_call_class(factories, "confluxer_regexp", &make_annotated_call<SpecialAnnotatedConfluxerRegexpCall>);
    register_call_class(factories, "regexp_value", &make_annotated_call<AnnotatedRegexpValueCall>);
    register_call_class(factories, "confluxer_regexp_value", &make_annotated_call<AnnotatedConfluxerRegexpValueCall>);
    register_call_class(factories, "regexp_subst", &make_annotated_call<AnnotatedRegexpSubstCall>);
    register_call_class(factories, "string", &make_annotated_call<AnnotatedStringCall>);
    register_call_class(factories, "time_string", &make_annotated_call<AnnotatedTimeStringCall>);
    register_call_class(factories, "timevalue", &make_annotated_call<AnnotatedTimevalueCall>);
    register_call_class(factories, "format_timevalue", &make_annotated_call<AnnotatedFormatTimevalueCall>);
    register_call_class(factories, "string_agg", &make_annotated_call<AnnotatedStringAggCall>);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
