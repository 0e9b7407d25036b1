// Sort keys of UTF-8 texts of the characters U+0001 to U+00FF (ASCII and Latin-1), written from
// per-character collation weights, byte for byte the keys ICU's collator writes, without running
// ICU's collation iterator for each text.
//
// The weights of each such character are taken from the collator once (its collation elements,
// whether a lead byte is compressed in keys). A character that takes part in a contraction made
// of characters below U+0100 alone, or whose weights cannot be read, is not covered: texts
// holding it go to ICU, as do texts with any other character or a malformed sequence. A collator whose settings change the key layout (case first, case level, backwards
// secondaries, shifted variables, script reordering, a strength other than tertiary) is not
// covered at all. Before a collator's table is used, the keys it writes for a fixed set of
// adversarial and random texts are compared with ICU's; any difference leaves the collator to ICU.
#pragma once

#include <unicode/ucol.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Vantrel {

class AsciiSortKeys {
public:
    // The table of the collator, or null when its keys cannot be written here (see above).
    static std::unique_ptr<AsciiSortKeys> for_collator(const UCollator *collator);

    // Texts longer than this go to ICU.
    static constexpr std::size_t MAX_TEXT = 1024;

    // Whether the text is at most MAX_TEXT bytes long and is well-formed UTF-8 of characters
    // this table covers.
    bool covers(std::string_view text) const {
        if (text.size() > MAX_TEXT) return false;
        for (std::size_t i = 0, n = text.size(); i < n;) {
            const char32_t c = _character_at(text, i);
            if (c > 0xFF || !_covered[c]) return false;
        }
        return true;
    }
    // Whether the character U+0000 .. U+00FF is covered.
    bool covers(unsigned char c) const { return _covered[c]; }

    // An upper bound of the key length (with its NUL) of a covered text of n bytes.
    static std::size_t key_bound(std::size_t n) { return 24 * n + 16; }

    // Writes the zero-terminated key of a covered text to out, which has room for
    // key_bound(text.size()) bytes; returns the key's length with its NUL.
    std::size_t write_key(std::string_view text, std::uint8_t *out) const;

private:
    AsciiSortKeys() = default;

    // Up to this many collation elements per character.
    static constexpr int MAX_CES = 2;
    struct Weights {
        std::uint8_t count = 0;
        std::array<std::uint64_t, MAX_CES> ces{};
    };

    struct KeyWriter;

    // The character at text[i] (moving i past it): an ASCII byte, the two-byte sequence of
    // U+0080 .. U+00FF, or 0x100 for anything else (moving i by one byte).
    static char32_t _character_at(std::string_view text, std::size_t &i) {
        const auto lead = static_cast<unsigned char>(text[i++]);
        if (lead < 0x80) return lead;
        if ((lead == 0xC2 || lead == 0xC3) && i < text.size()) {
            const auto trail = static_cast<unsigned char>(text[i]);
            if ((trail & 0xC0) == 0x80) {
                ++i;
                return (char32_t(lead & 0x1F) << 6) | (trail & 0x3F);
            }
        }
        return 0x100;
    }

    // Indexed by character (U+0000 .. U+00FF).
    std::array<bool, 256> _covered{};
    std::array<Weights, 256> _weights{};
    std::array<bool, 256> _compressible{};
    // Lead bytes as script reordering moves them.
    std::array<std::uint8_t, 256> _reordered{};
    UColAttributeValue _case_first = UCOL_OFF;
    // Digit runs compare by value (numeric collation): their elements are made from this lead.
    bool _numeric = false;
    std::uint32_t _numeric_primary = 0;
};

} // namespace Vantrel
