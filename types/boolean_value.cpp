#include "types/boolean_value.hpp"

namespace Vantrel {

const std::string &BooleanValue::to_string() const {
    // The texts of the empty boolean format; they live for the whole program.
    static const std::string true_text = "True", false_text = "False",
                             null_text(DEFAULT_NULL_TEXT), unknown_text(DEFAULT_UNKNOWN_TEXT);
    if (_raw == null_raw) return null_text;
    if (_raw == unknown_raw) return unknown_text;
    return _raw ? true_text : false_text;
}

} // namespace Vantrel
