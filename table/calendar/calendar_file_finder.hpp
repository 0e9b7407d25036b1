// Finding a custom calendar's file inside a project. Calendar names come from requests and
// data, so a name is never trusted as a path: it must be a plain file name, and the file it
// names must lie inside the project directory once every symbolic link is resolved.
#pragma once

#include "table/calendar/calendar.hpp"

#include <filesystem>
#include <string>

namespace Vantrel::Table::Calendar {

// The path of the existing regular file `<root>/<name><extension>`, or VantrelError when the
// name is not a plain file name (empty, ".", "..", a separator, a NUL byte), when the file
// lies outside the root after resolving links, or when there is no such file.
std::string find_calendar_file(const std::filesystem::path &root, const std::string &name,
                               const std::string &extension);

// A file finder for Calendar::get_period_calendar that looks calendars up by their names.
CalendarFileFinder project_calendar_file_finder(std::filesystem::path root, std::string extension);

} // namespace Vantrel::Table::Calendar
