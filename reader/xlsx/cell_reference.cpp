#include "reader/xlsx/cell_reference.hpp"

namespace Vantrel::Reader::Xlsx {

std::string column_letters(std::uint32_t column) {
    std::string letters;
    while (column > 0) {
        const std::uint32_t digit = (column - 1) % 26;
        letters.insert(letters.begin(), static_cast<char>('A' + digit));
        column = (column - 1) / 26;
    }
    return letters;
}

std::string cell_address(CellReference cell) { return column_letters(cell.column) + std::to_string(cell.row); }

namespace {

// Parses the letters at the start of text; returns the count of characters used (0 when none).
std::size_t _letters(std::string_view text, std::uint32_t &column) {
    std::size_t pos = 0;
    column = 0;
    while (pos < text.size()) {
        char ch = text[pos];
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch < 'A' || ch > 'Z') break;
        column = column * 26 + static_cast<std::uint32_t>(ch - 'A' + 1);
        if (column > MAX_COLUMN) return 0;
        ++pos;
    }
    return pos;
}

} // namespace

std::optional<std::uint16_t> parse_column_letters(std::string_view text) {
    if (!text.empty() && text.front() == '$') text.remove_prefix(1);
    std::uint32_t column = 0;
    const std::size_t used = _letters(text, column);
    if (used == 0 || used != text.size()) return std::nullopt;
    return static_cast<std::uint16_t>(column);
}

std::optional<CellReference> parse_cell_reference(std::string_view text) {
    if (!text.empty() && text.front() == '$') text.remove_prefix(1);
    std::uint32_t column = 0;
    const std::size_t used = _letters(text, column);
    if (used == 0) return std::nullopt;
    text.remove_prefix(used);
    if (!text.empty() && text.front() == '$') text.remove_prefix(1);
    if (text.empty() || text.size() > 7) return std::nullopt;
    std::uint32_t row = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        row = row * 10 + static_cast<std::uint32_t>(ch - '0');
    }
    if (row < 1 || row > MAX_ROW) return std::nullopt;
    return CellReference{row, static_cast<std::uint16_t>(column)};
}

} // namespace Vantrel::Reader::Xlsx
