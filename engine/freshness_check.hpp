// The engine's test of a caller's freshness token: whether the data a token describes is still
// current, so that a request can be answered without computing anything.
//
// A token is the SDL text of a "token" tag (children "today", "files", "local-files",
// "stale-after", "glob"). This test reads that form with the local file system's stamps ("_lfsf1"
// tags: path, modification time, access-file modification time). Recorded wildcard results are
// not re-expanded here: a token that holds any counts as stale, which costs a recomputation and
// never serves old data. The file-system layer's own test replaces this one when it arrives
// (EngineServices::is_token_fresh).
#pragma once

#include <cstdint>
#include <string>

namespace Vantrel::Engine {

// True when the token parses and nothing it records has changed. When the answer is no and
// `reason` is given, it receives the cause ("Unable to parse freshness token", "Stale by explicit
// timeout, ...", "Use of the 'today' function and the date has changed", "File modified: <path>",
// ...).
bool check_freshness_token(const std::string &token, std::string *reason);

// The Modified Julian Day of the current local date (2000-01-01 is 51544).
std::int64_t current_day_number();
// The Modified Julian Day of a Gregorian date.
std::int64_t day_number(int year, int month, int day);

} // namespace Vantrel::Engine
