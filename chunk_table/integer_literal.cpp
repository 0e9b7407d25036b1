#include "chunk_table/integer_literal.hpp"

namespace Vantrel::Expressions {

Expression make_integer_literal(const Origin &origin, std::int64_t value) { return Expression(Literal(origin, value)); }

} // namespace Vantrel::Expressions
