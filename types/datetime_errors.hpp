// Errors of date and time texts and formats.
#pragma once

#include "common/vantrel_error.hpp"

#include <cstddef>
#include <string>

namespace Vantrel {

// The format string itself is wrong.
class DateTimeFormatError : public VantrelError {
public:
    using VantrelError::VantrelError;
    // "At character <position + 1>: <message>"; position counts characters of the format from 0.
    DateTimeFormatError(std::size_t position, const std::string &message);
};

// A text does not match its format, or names a date or time that does not exist.
class DateTimeParseError : public VantrelError {
public:
    using VantrelError::VantrelError;
};

// A time zone name that no zone lookup resolves.
class UnknownTimezoneError : public DateTimeParseError {
public:
    using DateTimeParseError::DateTimeParseError;
};

} // namespace Vantrel
