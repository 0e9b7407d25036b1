// Simple tables: small tab-separated text files with a header line.
//
// Lines end with a line feed (one carriage return before it is dropped); the first line is the
// header, whose fields are the column names; every later non-empty line is a data line with
// exactly as many fields as the header. Fields are split at single tabs, with no quoting. Lines
// are numbered from 1 (the header), empty lines included.
#pragma once

#include "common/name.hpp"
#include "common/vantrel_error.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel {

using SimpleTableHeaderCallback = std::function<void(const std::vector<Name> &header)>;
// The fields are passed by non-const reference so that the callee may move the strings out.
using SimpleTableBodyCallback =
    std::function<void(std::uint32_t line, const std::vector<Name> &header, std::vector<std::string> &fields)>;

// Reads the table, calling header_callback (when set) once with the header and then
// body_callback once per data line, in file order. file_name only names the file in errors.
// reserved is not consulted.
void read_simple_table(std::istream &stream, const std::string &file_name,
                       const SimpleTableHeaderCallback &header_callback, const SimpleTableBodyCallback &body_callback,
                       bool reserved = false);

// The position of the first header entry equal to name (ASCII letters in any case).
std::optional<std::size_t> find_column(const std::vector<Name> &header, const Name &name);

} // namespace Vantrel
