// Settling the encoding and the delimiter of a delimited text input from a sample of its start:
// the encoding through the detector (uchardet), the delimiter among a fixed list of candidates by
// how regularly each occurs from line to line.
#pragma once

#include "common/byte_stream.hpp"
#include "common/logger.hpp"

#include <array>
#include <cstddef>
#include <string>

namespace Vantrel::Reader {

// Both samplers read at most this much with one read.
inline constexpr std::size_t SAMPLE_BYTES = 4194304;
// The delimiter inference looks at this many lines at most.
inline constexpr std::size_t MAX_SAMPLE_LINES = 100;

// The candidates, in order: tab (the default), comma, semicolon, vertical bar, tilde, ampersand.
const std::array<char, 6> &default_delimiters();

// The encoding of a resettable source from a sample (then the source is reset), or empty when the
// source cannot reset. Plain ASCII is reported as "cp-1252". With a logger, the finding is
// logged at INFO.
std::string detect_encoding(IO::Source &source, Logger *logger);

// The delimiter of a sample: the candidate whose count per line varies least among those that
// occur at least once per line on average; with one line, the most frequent candidate.
char infer_delimiter(const char *data, std::size_t size, bool quotes, Logger &logger);

// "tab", "comma", else the character between two double quotes.
std::string delimiter_name(char c);

// Exactly "US-ASCII" and "ANSI_X3.4-1968".
bool is_ascii_encoding_name(const std::string &name);

} // namespace Vantrel::Reader
