// The maker of integer constants for expressions that the engine writes itself (period offsets,
// constants of typed values, lengths) rather than parses from text.
#pragma once

#include "expressions/expression.hpp"

#include "common/vantrel_error.hpp"

#include <cstdint>

namespace Vantrel::Expressions {

// A literal node of type integer with a copy of the origin; its canonical text is the decimal
// value followed by "i". The unknown code (INT64_MIN) fails "Assertion failed:
// !IntegerValue::from_raw(value).is_unknown()", the null code (INT64_MIN + 1) "Assertion failed:
// !IntegerValue::from_raw(value).is_null()": callers with a null integer make a null literal.
Expression make_integer_literal(const Origin &origin, std::int64_t value);

} // namespace Vantrel::Expressions
