#include "types/string_value.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel {

std::string StringValue::to_string() const {
    if (is_null()) return std::string(DEFAULT_NULL_TEXT);
    if (is_unknown()) return std::string(DEFAULT_UNKNOWN_TEXT);
    return std::string(_raw);
}

std::string quote_c_string(const char *text) {
    VANTREL_ASSERT(text);
    std::string out;
    out.push_back('"');
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out.push_back(*p);
        }
    }
    out.push_back('"');
    return out;
}

} // namespace Vantrel
