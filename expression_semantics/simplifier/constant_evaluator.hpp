// Evaluation of a constant argument while an expression is simplified: eval(), fname(),
// file_contents() and weekday() evaluate an argument to decide what the call becomes.
//
// The interpreter's evaluation of an expression over no table fills this in
// (install_constant_evaluator). Until it is installed, evaluate_constant uses the stand-in below,
// which computes what needs no table and no catalogue function: literals, the operators, if(),
// and date(), upper() and lower() of constants.
#pragma once

#include "expressions/expression.hpp"
#include "types/date_value.hpp"
#include "types/fixed100_value.hpp"

#include <cstdint>
#include <string>
#include <variant>

namespace Vantrel::Table {
class TableBase;
}

namespace Vantrel::ExpressionSemantics {

struct Env;
class Simplifier;

// A value as these rewrites read it: a type code (the interpretation: 32 integer, 64 fixed100,
// 96 double, 128 string, 160 date, 224 boolean; 0 for a null of no particular type), a state and
// the payload of a normal value. An empty text is the null string.
struct ConstantValue {
    enum class State : std::uint8_t { normal, null, unknown };
    using Payload = std::variant<std::monostate, bool, std::int64_t, Fixed100Value, double, std::string, DateValue>;

    std::uint16_t type_code = 0;
    State state = State::null;
    Payload payload;

    static constexpr std::uint16_t integer_code = 32;
    static constexpr std::uint16_t fixed100_code = 64;
    static constexpr std::uint16_t double_code = 96;
    static constexpr std::uint16_t string_code = 128;
    static constexpr std::uint16_t date_code = 160;
    static constexpr std::uint16_t boolean_code = 224;

    static ConstantValue null_of(std::uint16_t type_code) { return ConstantValue{type_code, State::null, {}}; }
    static ConstantValue unknown_of(std::uint16_t type_code) { return ConstantValue{type_code, State::unknown, {}}; }
    static ConstantValue of(bool value) { return ConstantValue{boolean_code, State::normal, value}; }
    static ConstantValue of(std::int64_t value) { return ConstantValue{integer_code, State::normal, value}; }
    static ConstantValue of(Fixed100Value value) { return ConstantValue{fixed100_code, State::normal, value}; }
    // NaN is the unknown double, minus infinity the null one.
    static ConstantValue of(double value);
    // The empty text is the null string.
    static ConstantValue of(std::string value);
    // The null and unknown dates are the null and unknown values.
    static ConstantValue of(DateValue value);

    bool is_null() const { return state == State::null; }
    bool is_unknown() const { return state == State::unknown; }
    bool is_normal() const { return state == State::normal; }
    bool is_string() const { return type_code == string_code; }
    // The text of a normal string value.
    const std::string &text() const { return std::get<std::string>(payload); }
};

// Evaluates the expression to one value: with the environment, the simplifier when the caller
// has one (null otherwise) and the table it is read over (null: no table). Errors of typing are
// Evaluator::TypeError; all its errors are VantrelErrors.
using ConstantEvaluator = ConstantValue (*)(Env &env, Simplifier *simplifier, const Table::TableBase *table,
                                            const Expressions::Expression &expression);

// Installs the evaluator process-wide and returns the one it replaces (null when the stand-in was
// in use). Installing null brings the stand-in back.
ConstantEvaluator install_constant_evaluator(ConstantEvaluator evaluator);

// The installed evaluator's value, or the stand-in's while none is installed.
ConstantValue evaluate_constant(Env &env, Simplifier *simplifier, const Table::TableBase *table,
                                const Expressions::Expression &expression);

// The stand-in evaluator. It computes constants the way the interpreter does:
// - literals (an empty text is the null string);
// - "-" and "not" (a null or unknown operand unchanged);
// - "and" and "or" by short circuit (a null or unknown value is not true);
// - "+", "-", "*" on numbers in the widest of their types (a null side counts as 0 in "+" and
//   "-" and gives null in "*"; an integer or fixed100 overflow gives the unknown value), "/" in
//   double (a divisor below 1e-8 in size gives the unknown value), "+" on two texts (a null text
//   counts as the empty one), a date plus or minus a number of days, the days between two dates;
// - the comparisons: texts by bytes for "=" and "!=" and by the environment's collator (ties
//   broken by the bytes) for the order, a null text counting as the empty one; numbers with a null
//   side counting as 0 ("=" on doubles within 1e-10); booleans "=" and "!=" only (null is false);
//   dates, where a null side makes every comparison false but "!=";
// - if(c, a, b), a null condition selecting b;
// - date(text) of a "YYYY/MM/DD" text, upper(text) and lower(text).
// Anything else (columns, other functions, operands whose types do not go together) raises an
// Evaluator::TypeError for the expression.
ConstantValue evaluate_constant_stand_in(Env &env, Simplifier *simplifier, const Table::TableBase *table,
                                         const Expressions::Expression &expression);

} // namespace Vantrel::ExpressionSemantics
