// The failures of the workbook layer. The spreadsheet reader tells them apart from its own errors
// and reports them as "Error reading XLSX: " followed by the message.
#pragma once

#include <stdexcept>
#include <string>

namespace Vantrel::Reader::Xlsx {

class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace Vantrel::Reader::Xlsx
