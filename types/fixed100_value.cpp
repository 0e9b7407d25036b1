#include "types/fixed100_value.hpp"

#include "types/numeric_format_base.hpp"

namespace Vantrel {

std::string Fixed100Value::to_string() const {
    if (is_null()) return std::string(DEFAULT_NULL_TEXT);
    if (is_unknown()) return std::string(DEFAULT_UNKNOWN_TEXT);
    return _fixed100_hundredths_to_string(_raw);
}

} // namespace Vantrel
