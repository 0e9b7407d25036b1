// Built-in function identifiers.
//
// Every built-in function of the expression language has a small integer identifier: its
// position in the catalogue order (0 "_bool" ... 281 "ytd"). The evaluator finds the class
// that implements a call through its registry of call classes indexed by that identifier
// (expression_semantics/annotated/node_making.hpp).
#pragma once

#include "expressions/expression.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Vantrel::ExpressionSemantics::Evaluator {

inline constexpr std::int32_t builtin_function_count = 282;

// The names in identifier order.
const std::array<std::string_view, builtin_function_count> &builtin_function_names();

// The identifier of a name (exact, case-sensitive), or nothing for a name that is not built in.
std::optional<std::int32_t> builtin_function_id(std::string_view name);

// Whether calls of the function are annotated through a factory of the table. The 108 others are
// expanded by the simplifier or resolved by the annotation graph before a call could be
// annotated.
bool builtin_function_has_factory(std::int32_t id);

// The name of the annotated-call class of a function: "Annotated", "Internal" when the name
// begins with "_", the words of the name (split at "_") each with a capital first letter, and
// "Call": _c4 gives AnnotatedInternalC4Call, is_in gives AnnotatedIsInCall.
std::string annotated_call_class_name(std::string_view function_name);

} // namespace Vantrel::ExpressionSemantics::Evaluator
