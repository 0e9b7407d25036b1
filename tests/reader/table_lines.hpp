// A finished table as lines of text for comparisons: "name: cell cell ..." per column (cells as
// cell_text writes them).
#pragma once

#include "tests/reader/reader_base_support.hpp"

#include <string>
#include <vector>

namespace VantrelTest {

inline std::vector<std::string> table_lines(const Vantrel::Table::ReleasedRawTable &released) {
    std::vector<std::string> out;
    for (const auto &column : released.columns) {
        std::string line = column.name().text() + ":";
        for (const auto &cell : column_texts(column)) line += " " + cell;
        out.push_back(line);
    }
    return out;
}

} // namespace VantrelTest
