// Cell references in A1 notation: column letters (1 is A, 26 is Z, 27 is AA, up to XFD) and
// 1-based row numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vantrel::Reader::Xlsx {

// The largest row and column a worksheet can hold.
inline constexpr std::uint32_t MAX_ROW = 1048576;
inline constexpr std::uint16_t MAX_COLUMN = 16384;

struct CellReference {
    std::uint32_t row = 0;
    std::uint16_t column = 0;
    friend bool operator==(const CellReference &, const CellReference &) = default;
};

// "A", "Z", "AA", ...; empty for 0.
std::string column_letters(std::uint32_t column);
// "B7".
std::string cell_address(CellReference cell);

// "B7" or "$B$7"; none for anything else, or outside the worksheet's bounds.
std::optional<CellReference> parse_cell_reference(std::string_view text);
// The column of a column-only reference ("B", "$B"), or none.
std::optional<std::uint16_t> parse_column_letters(std::string_view text);

} // namespace Vantrel::Reader::Xlsx
