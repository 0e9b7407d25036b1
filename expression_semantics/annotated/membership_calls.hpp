// The membership calls: is_in (and _is_in_raw), is_in_formatted, is_unknown, and the internal
// selection calls _multiselect, _is_in_period, _period_match and _stringswitch.
//
// Membership compares as "=" compares: numbers of any kind by value (a fixed100 2.00 is the
// integer 2, doubles within 1e-10), texts byte for byte, dates, datetimes, periods and booleans
// by value. A null matches only a null member (the null literal or the empty text). An unknown
// candidate gives unknown, and so does an unknown member when no member matched, as the
// disjunction of the comparisons would: the simplifier turns x = 1 or x = 2 into is_in(x, 1, 2)
// and is_in(x, y) back into x = y, and neither rewrite may change a result.
#pragma once

#include "expression_semantics/annotated/annotated_expression.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace Vantrel {
class NumericFormatData;
class DateParser;
class DateTimeParser;
class BooleanFormat;
} // namespace Vantrel

namespace Vantrel::ExpressionSemantics::Evaluator {

// Whether two values of a membership list are the same member: two nulls are; a null and a
// value are not; unknowns never are (the callers settle them); values compare as "=" does.
bool equal_as_members(const Value &a, const Value &b);

// The constant members of a list as one set of keys in the encoding of the candidate's
// interpretation, when every member has an exact key there (integers, fixed100 hundredths, day
// numbers, period indexes, datetimes, booleans, texts): a membership test per row without
// building values. A small dense range of integer keys becomes a bitmap.
class MemberKeys {
public:
    // Nothing when some member cannot be keyed (a double beside an integer candidate, say).
    static std::optional<MemberKeys> make(TypeInterpretation candidate, const std::vector<Value> &members);

    bool contains(std::int64_t key) const {
        if (!_bits.empty()) {
            const std::uint64_t offset = static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(_low);
            return offset < _span && ((_bits[offset >> 6] >> (offset & 63)) & 1u);
        }
        return _contains_sorted(key);
    }
    bool contains(std::string_view text) const { return _texts.count(text) != 0; }
    bool keyed_by_text() const { return _by_text; }
    // The bitmap of a dense range of integer keys: bit k - low for key k, over span bits, and one
    // clear bit past them, so that a test may read bit min(k - low, span) without a branch.
    bool has_bitmap() const { return !_bits.empty(); }
    const std::uint64_t *bitmap() const { return _bits.data(); }
    std::int64_t low() const { return _low; }
    std::uint64_t span() const { return _span; }

private:
    bool _contains_sorted(std::int64_t key) const;

    bool _by_text = false;
    std::vector<std::int64_t> _sorted;
    std::vector<std::uint64_t> _bits;
    std::int64_t _low = 0;
    std::uint64_t _span = 0;
    std::vector<std::string> _owned;
    std::unordered_set<std::string_view> _texts;
};

// is_in(candidate, value1, ...): members that are literals or fold to constants are kept by the
// call; the others are wired as arguments 1, 2, ... and evaluated row by row, in order, only
// while no member matched. Never null. Typing: the candidate and the members must have a common
// type (as "=" requires).
class AnnotatedIsInCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    ~AnnotatedIsInCall() override;

    // The source expression, whatever the new arguments.
    Expressions::Expression reconstruct_expression(const Origin &origin, std::vector<Expressions::Expression> arguments,
                                                   std::optional<Expressions::Expression> filter) const override;
    void type_expression(AnnotationBaton &baton) override;
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    void type_functioncall(AnnotationBaton &) override {}
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    // Without computed members: the candidate's values tested against the member keys.
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;

    const std::vector<Value> &constant_values() const { return _constant_values; }
    bool list_has_null() const { return _list_has_null; }
    bool list_has_unknown() const { return _list_has_unknown; }
    bool has_member_keys() const { return _keys.has_value(); }

private:
    template <class Context>
    Value _evaluate(Context &context) const;

    std::vector<Value> _constant_values;
    // The expressions the constants came from (for the common-type check).
    std::vector<Expressions::Expression> _constant_sources;
    bool _list_has_null = false;
    bool _list_has_unknown = false;
    std::optional<MemberKeys> _keys;
};

class AnnotatedInternalIsInRawCall : public AnnotatedIsInCall {
public:
    using AnnotatedIsInCall::AnnotatedIsInCall;
};

// is_in_formatted(candidate, format, value1, ...): the candidate as text (with the format, or its
// type's default) against literal texts; computed members compare as values. Wiring: "The format
// argument must be a literal string or a literal null", "The value arguments to
// `is_in_formatted()` must be strings". An unknown candidate gives unknown.
class AnnotatedIsInFormattedCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    ~AnnotatedIsInFormattedCall() override;

    Expressions::Expression reconstruct_expression(const Origin &origin, std::vector<Expressions::Expression> arguments,
                                                   std::optional<Expressions::Expression> filter) const override;
    void type_expression(AnnotationBaton &baton) override;
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    void type_functioncall(AnnotationBaton &) override {}
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;

    const std::vector<std::string> &constant_texts() const { return _constant_texts; }
    bool list_has_null() const { return _list_has_null; }
    const std::string &format_text() const { return _format_text; }
    // The candidate's text by the formatter (strings as they are).
    std::string format_candidate(const Value &candidate) const;

    using Formatter = std::variant<std::monostate, std::shared_ptr<NumericFormatData>, std::shared_ptr<DateParser>,
                                   std::shared_ptr<DateTimeParser>, std::shared_ptr<BooleanFormat>, PeriodCalendarPtr>;

private:
    template <class Context>
    Value _evaluate(Context &context) const;

    std::vector<std::string> _constant_texts;
    std::unordered_set<std::string> _text_set;
    bool _list_has_null = false;
    bool _list_has_unknown = false;
    std::string _format_text;
    Formatter _formatter;
};

// is_unknown(x): true exactly when x is unknown.
class AnnotatedIsUnknownCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;
};

// Never null or unknown; the constant false when x can never be unknown.
class SpecialAnnotatedIsUnknownCall : public AnnotatedIsUnknownCall {
public:
    using AnnotatedIsUnknownCall::AnnotatedIsUnknownCall;
    void type_expression(AnnotationBaton &baton) override;
};

// _multiselect(c1, ..., ck, t11, ..., t1k, t21, ...): whether the candidates' texts equal one of
// the rows of literal texts. Candidates are value(), format_date(x, f), format_period(x, f) and
// string(value(...)) of integer and fixed100 columns. A call that does not have that shape (a
// literal first argument among them) is a type error.
class AnnotatedInternalMultiselectCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
};

class SpecialAnnotatedInternalMultiselectCall : public AnnotatedInternalMultiselectCall {
public:
    using AnnotatedInternalMultiselectCall::AnnotatedInternalMultiselectCall;

    void type_expression(AnnotationBaton &baton) override;
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    void type_functioncall(AnnotationBaton &) override {}
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;

    std::size_t candidate_count() const { return _rows.empty() ? _date_formats.size() : _rows.front().size(); }
    const std::vector<std::vector<std::string>> &rows() const { return _rows; }

private:
    template <class Context>
    Value _evaluate(Context &context) const;
    std::string _text_of(std::size_t i, const Value &value) const;

    std::vector<std::optional<std::string>> _date_formats;
    std::vector<std::optional<std::string>> _period_formats;
    std::vector<bool> _integer_candidates;
    std::vector<bool> _fixed100_candidates;
    std::vector<std::vector<std::string>> _rows;
    // Why the call does not have the shape it needs; empty when it has.
    std::string _shape_error;
};

// _is_in_period(p, start1, end1, ...): whether the period runs exactly from one start date to the
// matching end date. Typing: "The candidate argument to `_is_in_period()` must be a period.",
// "The number of arguments to `_is_in_period()` must be odd.", "The value arguments to
// `_is_in_period()` must be dates."
class AnnotatedInternalIsInPeriodCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// _period_match(p, start1, end1, ...) with the bounds as integer literals (days since
// 2000-01-01). An even number of arguments, or bounds that are no integer literals, are type
// errors; a null period gives null and an unknown one unknown.
class AnnotatedInternalPeriodMatchCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;

    const std::vector<std::pair<std::int32_t, std::int32_t>> &ranges() const { return _ranges; }

private:
    Value _match(const Value &period) const;

    std::vector<std::pair<std::int32_t, std::int32_t>> _ranges;
};

// _stringswitch(x, candidate1, result1, ..., fallback): one hash lookup per row. Typing: "The
// first argument is of type <t> but the switch() arguments are all strings.", "_stringswitch()
// only takes literal strings.", "The fallback argument must be a literal". A null subject reads
// as the empty text; an unknown subject gives unknown.
class AnnotatedInternalStringswitchCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
};

class SpecialAnnotatedInternalStringswitchCall : public AnnotatedInternalStringswitchCall {
public:
    using AnnotatedInternalStringswitchCall::AnnotatedInternalStringswitchCall;

    void type_expression(AnnotationBaton &baton) override;
    bool wire_arguments_specially(AnnotationBaton &baton, const FilterState &filters, const LetBindings &bindings,
                                  const ExpressionSet &filter_dependent) override;
    void type_functioncall(AnnotationBaton &) override {}
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
    void evaluate_batch(BatchContext &context, const Selection &selection, BatchVector &out) const override;

    // The result text of a subject text (the fallback when no candidate is the text).
    const std::string &lookup(std::string_view subject) const;

private:
    struct Fnv1a {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept;
    };
    std::unordered_map<std::string, std::string, Fnv1a, std::equal_to<>> _cases;
    std::string _fallback;
};

} // namespace Vantrel::ExpressionSemantics::Evaluator
