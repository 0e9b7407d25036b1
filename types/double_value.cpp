#include "types/double_value.hpp"

#include "types/numeric_format_base.hpp"

namespace Vantrel {

std::string DoubleValue::to_string() const {
    if (is_null()) return std::string(DEFAULT_NULL_TEXT);
    if (is_unknown()) return std::string(DEFAULT_UNKNOWN_TEXT);
    return default_double_text(_raw);
}

} // namespace Vantrel
