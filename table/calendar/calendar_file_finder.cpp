#include "table/calendar/calendar_file_finder.hpp"

#include "common/vantrel_error.hpp"

#include <algorithm>

namespace Vantrel::Table::Calendar {

namespace fs = std::filesystem;

std::string find_calendar_file(const fs::path &root, const std::string &name, const std::string &extension) {
    const std::string file_name = name + extension;
    const bool plain = !name.empty() && name != "." && name != ".." &&
                       file_name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
    if (!plain) throw VantrelError("Calendar name \"" + name + "\" is not a valid calendar file name");
    std::error_code error;
    const fs::path base = fs::canonical(root, error);
    if (error) throw VantrelError("Calendar directory \"" + root.string() + "\" cannot be read: " + error.message());
    const fs::path candidate = base / file_name;
    if (!fs::exists(candidate, error))
        throw VantrelError("No calendar file \"" + file_name + "\" in \"" + base.string() + "\"");
    const fs::path resolved = fs::canonical(candidate, error);
    if (error) throw VantrelError("Calendar file \"" + candidate.string() + "\" cannot be read: " + error.message());
    // The resolved file must still lie under the root: a link may point anywhere.
    const auto [root_end, unused] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    (void)unused;
    if (root_end != base.end())
        throw VantrelError("Calendar file \"" + file_name + "\" lies outside the project directory");
    if (!fs::is_regular_file(resolved, error))
        throw VantrelError("Calendar file \"" + file_name + "\" is not a regular file");
    return resolved.string();
}

CalendarFileFinder project_calendar_file_finder(fs::path root, std::string extension) {
    return [root = std::move(root), extension = std::move(extension)](const Calendar &calendar) {
        return find_calendar_file(root, calendar.name().text(), extension);
    };
}

} // namespace Vantrel::Table::Calendar
