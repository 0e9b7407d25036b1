// The margin of inline text: a script may carry the data of a text input inline, indented to
// match the script around it; the indentation is removed before the text is read.
#pragma once

#include "common/vantrel_error.hpp"

#include <string>

namespace Vantrel::Reader {

// The text without its margin. The margin is the blanks after a leading line feed (which is
// dropped), else the blanks at the start of the second line; every later line must begin with
// that many blanks. VantrelError at `origin` for a malformed margin.
std::string remove_inline_text_margin(const std::string &text, const Origin &origin);

} // namespace Vantrel::Reader
