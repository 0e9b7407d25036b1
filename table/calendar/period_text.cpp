#include "table/calendar/period_text.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel::Table::Calendar {

// Period texts are read and written by the engine's date-and-time format language, which is
// not part of the build yet; until it is, these refuse with an internal error.
namespace {
[[noreturn]] void no_format_language() {
    throw VANTREL_INTERNAL_ERROR("period texts need the date-and-time format language, which is not built yet");
}
} // namespace

PeriodTokens check_period_format(const PeriodTokens &, const char *) { no_format_language(); }

PeriodFields parse_period_text(const PeriodTokens &, const char *, std::string_view, std::int32_t) {
    no_format_language();
}

std::string format_period_text(const PeriodTokens &, const PeriodFields &, const char *) { no_format_language(); }

} // namespace Vantrel::Table::Calendar
