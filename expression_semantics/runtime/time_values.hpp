// Time values: a signed whole number of seconds, and its "hours:minutes:seconds" texts.
#pragma once

#include "expression_semantics/runtime/runtime_values.hpp"

#include <cstdint>

namespace Vantrel::ExpressionSemantics {

// "h:m:s", each part an optionally signed 32-bit decimal number with nothing else around it,
// minutes and seconds below 60. A minus sign in front of the hours makes the whole value negative
// (also of a zero hour: "-0:30:00" is -1800); otherwise a negative minute or second part counts
// as it stands. The unknown integer for any other text (null reads as empty).
std::int64_t timevalue_parse(const char *text);
// The time value in a pattern of H, M and S placeholders ("HH:MM:SS" for a null or empty one): a
// negative value prints as "-" and the text of its magnitude. Null for a null value; the unknown
// string for an unknown value or pattern.
const char *timevalue_format(const void *context, StringAllocations *record, std::int64_t seconds, const char *format);

} // namespace Vantrel::ExpressionSemantics
