// The buffered line reader: a source layered over another one that reads large blocks and hands
// out whole lines of up to 1,000,000 characters.
#pragma once

#include "engine/base/input_source.hpp"

#include <cstdint>

namespace Vantrel::Base {

constexpr std::int64_t line_reader_max_line = 1000000;

// Default rules: a line ends at LF, CR LF or a lone CR, and comes back ending in one LF; zero
// bytes read as blanks; a last line that is only Ctrl-Z (26) is dropped. Null when memory runs
// out. The buffer size is rounded up to a multiple of 512.
input_source *line_reader_new(input_source *inner, std::int64_t buffer_size);
// With a terminator character (not 0) a line ends at that character, which is not returned;
// in carriage-return-line-feed mode only CR LF ends a line and a lone LF stays inside it.
input_source *line_reader_new_ex(input_source *inner, std::int64_t buffer_size, int terminator, bool crlf_mode);
// The reader's current buffer capacity (for tests and diagnostics).
std::int64_t line_reader_capacity(const input_source *reader);

} // namespace Vantrel::Base
