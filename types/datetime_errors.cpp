#include "types/datetime_errors.hpp"

namespace Vantrel {

DateTimeFormatError::DateTimeFormatError(std::size_t position, const std::string &message)
    : VantrelError("At character " + std::to_string(position + 1) + ": " + message) {}

} // namespace Vantrel
