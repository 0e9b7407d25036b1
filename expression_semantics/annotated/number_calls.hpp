// The call classes of the numeric functions: conversions between the numeric kinds (double,
// fixed100, integer), rounding (floor, round, trunc), exponentials and logarithms (exp, ln, log10,
// pow, sqrt), trigonometry (sin, tan), mod, the distance functions (kilometers, miles), the text
// parsers (parse_fixed100, parse_float, parse_integer) and random.
//
// Doubles follow the value model: minus infinity is the null double and NaN the unknown one, so a
// result that comes out NaN is unknown while plus infinity stays an ordinary number.
#pragma once

#include "expression_semantics/annotated/node_making.hpp"

namespace Vantrel::ExpressionSemantics::Evaluator {

// double(x): the number read as a double (fixed100 hundredths / 100).
class AnnotatedDoubleCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// floor(x): the double below.
class AnnotatedFloorCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// fixed100(x): hundredths of a double rounded half away from zero, an integer times 100, a fixed100
// unchanged. A number with no fixed100 value (beyond 64 bits of hundredths) gives unknown.
class AnnotatedFixed100Call : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// integer(x): truncated toward zero; a double beyond 64 bits is unknown.
class AnnotatedIntegerCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// exp(x), evaluating its own argument: a null logs "exp() got a null argument" (unless inside
// catch) and gives unknown.
class AnnotatedExpCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
};

// ln(x) and log10(x), evaluating their own argument: a null logs "<name>() got a null argument"
// and gives unknown; x below 1e-10 gives unknown.
class AnnotatedLnCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
};

class AnnotatedLog10Call : public AnnotatedLnCall {
public:
    using AnnotatedLnCall::AnnotatedLnCall;
};

// mod(dividend, divisor), evaluating its own arguments (divisor first): fmod as a double; an unknown
// dividend or a null, unknown or tiny (below 1e-8) divisor gives unknown; a null dividend null.
class AnnotatedModCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
};

// kilometers(lat1, lon1, lat2, lon2) and miles(...): the great-circle distance on a sphere of
// radius 6371 km (miles: times 0.621371); any null coordinate gives null.
class AnnotatedKilometersCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

class AnnotatedMilesCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// The text parsers: null for a null or empty text, unknown for a text that does not read.
class AnnotatedParseFixed100Call : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// parse_float reads the text in the number format of the environment's locale, else as a plain
// C number; left-over characters log "Parse error in parse_float()".
class AnnotatedParseFloatCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// parse_integer: a base-10 64-bit integer; a number beyond 64 bits, or one that reads as a
// sentinel of the encoding, is unknown.
class AnnotatedParseIntegerCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// pow(base, exponent): a null exponent gives unknown, a null base null.
class AnnotatedPowCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// random(): the next number in [0, 1) of the process-wide generator; never folded.
class AnnotatedRandomCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// round(value[, unit]): halves away from zero, to a multiple of the unit; a null unit gives
// unknown, a unit of 0 unknown.
class AnnotatedRoundCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// trunc(x): the fraction dropped, as a double.
class AnnotatedTruncCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override;
};

// sin(x) and tan(x), evaluating their own argument: a null or unknown argument gives unknown.
class AnnotatedSinCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
};

class AnnotatedTanCall : public AnnotatedSinCall {
public:
    using AnnotatedSinCall::AnnotatedSinCall;
};

// sqrt(x), evaluating its own argument: null stays null, a negative number is unknown.
class AnnotatedSqrtCall : public AnnotatedFunctionCall {
public:
    using AnnotatedFunctionCall::AnnotatedFunctionCall;
    void type_functioncall(AnnotationBaton &baton) override;
    Value evaluate_impl(InterpreterRowContext &context) const override;
    Value evaluate_impl(InterpreterColumnContext &context) const override;
};

// The double type of the generic double typing (floor, double, miles, trunc): 8 bytes, signed.
Table::ColumnType double_result_type();

// The classes above, by function name.
void register_number_call_classes(AnnotatedCallFactories &factories);

} // namespace Vantrel::ExpressionSemantics::Evaluator
