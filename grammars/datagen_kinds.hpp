// The data generators of a "datagen-input" column: their kind numbers and keywords, the same in
// every grammar that has a generated input.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace Vantrel::Grammars {

// The kind numbers of the generators: 0 for the abstract generator, then one per keyword in the
// order of `datagen_generator_keywords`.
struct DatagenGeneratorKind {
    static constexpr std::uint32_t generator = 0, city = 1, date = 2, datetime = 3, double_ = 4, first_name = 5,
                                   fixed100 = 6, integer = 7, last_name = 8, name = 9, sequence = 10, state = 11,
                                   string = 12, word = 13;
};

// The generator keywords (alphabetical), in the order of the family casts and of their message
// "Invalid tag '%s', expected one of: ...".
inline constexpr std::array<std::string_view, 13> datagen_generator_keywords{
    "city", "date", "datetime", "double", "first-name", "fixed100", "integer",
    "last-name", "name", "sequence", "state", "string", "word"};

} // namespace Vantrel::Grammars
