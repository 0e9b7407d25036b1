#include "expression_semantics/runtime/phonetic_codes.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string_view>

namespace Vantrel::ExpressionSemantics {

namespace {

class DoubleMetaphone {
public:
    explicit DoubleMetaphone(std::string text) : _text(std::move(text)) {
        _length = static_cast<int>(_text.size());
        _last = _length - 1;
        for (std::size_t i = 0; i < _text.size(); ++i) {
            unsigned char &c = reinterpret_cast<unsigned char &>(_text[i]);
            if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
            else if (c >= 0xA0 && c <= 0xBE && i > 0 && static_cast<unsigned char>(_text[i - 1]) == 0xC3)
                c = static_cast<unsigned char>(c - 0x20);
        }
        _text.append(5, ' ');
        _slavo_germanic = _text.find('W') != std::string::npos || _text.find('K') != std::string::npos ||
                          _text.find("CZ") != std::string::npos;
    }

    std::pair<std::string, std::string> encode() {
        int c = 0;
        if (_length >= 1 && string_at(0, 2, {"GN", "KN", "PN", "WR", "PS"})) c = 1;
        if (at(0) == 'X') {
            add("S");
            c += 1;
        }
        while (c < _length) c += step(c);
        return {std::move(_primary), std::move(_alternate)};
    }

private:
    unsigned char at(int p) const {
        if (p < 0 || p >= static_cast<int>(_text.size())) return 0;
        return static_cast<unsigned char>(_text[static_cast<std::size_t>(p)]);
    }
    bool is_vowel_at(int p) const {
        if (p < 0 || p > _last) return false;
        switch (at(p)) {
        case 'A':
        case 'E':
        case 'I':
        case 'O':
        case 'U':
        case 'Y': return true;
        default: return false;
        }
    }
    // A test that starts at or past the end of the text is false, whatever the candidates.
    bool string_at(int p, int n, std::initializer_list<std::string_view> candidates) const {
        if (p < 0 || p > _last) return false;
        const std::string_view piece(_text.data() + p, static_cast<std::size_t>(n));
        for (std::string_view candidate : candidates)
            if (piece == candidate) return true;
        return false;
    }
    void add(std::string_view both) { add(both, both); }
    void add(std::string_view primary, std::string_view alternate) {
        _primary += primary;
        _alternate += alternate;
    }

    // One step at position c; returns how far to move.
    int step(int c) {
        switch (at(c)) {
        case 'A':
        case 'E':
        case 'I':
        case 'O':
        case 'U':
        case 'Y':
            if (c == 0) add("A");
            return 1;
        case 'B': add("P"); return at(c + 1) == 'B' ? 2 : 1;
        case 'C': return step_c(c);
        case 'D':
            if (string_at(c, 2, {"DG"})) {
                if (string_at(c + 2, 1, {"I", "E", "Y"})) {
                    add("J");
                    return 3;
                }
                add("TK");
                return 2;
            }
            add("T");
            return string_at(c, 2, {"DT", "DD"}) ? 2 : 1;
        case 'F': add("F"); return at(c + 1) == 'F' ? 2 : 1;
        case 'G': return step_g(c);
        case 'H':
            if ((c == 0 || is_vowel_at(c - 1)) && is_vowel_at(c + 1)) {
                add("H");
                return 2;
            }
            return 1;
        case 'J': return step_j(c);
        case 'K': add("K"); return at(c + 1) == 'K' ? 2 : 1;
        case 'L':
            if (at(c + 1) == 'L') {
                if ((c == _length - 3 && string_at(c - 1, 4, {"ILLO", "ILLA", "ALLE"})) ||
                    ((string_at(_last - 1, 2, {"AS", "OS"}) || string_at(_last, 1, {"A", "O"})) &&
                     string_at(c - 1, 4, {"ALLE"})))
                    add("L", "");
                else
                    add("L");
                return 2;
            }
            add("L");
            return 1;
        case 'M':
            add("M");
            return (string_at(c - 1, 3, {"UMB"}) && (c + 1 == _last || string_at(c + 2, 2, {"ER"}))) ||
                           at(c + 1) == 'M'
                       ? 2
                       : 1;
        case 'N': add("N"); return at(c + 1) == 'N' ? 2 : 1;
        case 0xC3:
            if (at(c + 1) == 0x87) { // Ç
                add("S");
                return 2;
            }
            if (at(c + 1) == 0x91) { // Ñ
                add("N");
                return 2;
            }
            return 1;
        case 'P':
            if (at(c + 1) == 'H') {
                add("F");
                return 2;
            }
            add("P");
            return string_at(c + 1, 1, {"P", "B"}) ? 2 : 1;
        case 'Q': add("K"); return at(c + 1) == 'Q' ? 2 : 1;
        case 'R':
            if (c == _last && !_slavo_germanic && string_at(c - 2, 2, {"IE"}) && !string_at(c - 4, 2, {"ME", "MA"}))
                add("", "R");
            else
                add("R");
            return at(c + 1) == 'R' ? 2 : 1;
        case 'S': return step_s(c);
        case 'T': return step_t(c);
        case 'V': add("F"); return at(c + 1) == 'V' ? 2 : 1;
        case 'W': return step_w(c);
        case 'X':
            if (!(c == _last && (string_at(c - 3, 3, {"IAU", "EAU"}) || string_at(c - 2, 2, {"AU", "OU"}))))
                add("KS");
            return string_at(c + 1, 1, {"C", "X"}) ? 2 : 1;
        case 'Z':
            if (at(c + 1) == 'H') {
                add("J");
                return 2;
            }
            if (string_at(c + 1, 2, {"ZO", "ZI", "ZA"}) || (_slavo_germanic && c > 0 && at(c - 1) != 'T'))
                add("S", "TS");
            else
                add("S");
            return at(c + 1) == 'Z' ? 2 : 1;
        default: return 1;
        }
    }

    int step_c(int c) {
        if (c > 1 && !is_vowel_at(c - 2) && string_at(c - 1, 3, {"ACH"}) && at(c + 2) != 'I' &&
            (at(c + 2) != 'E' || string_at(c - 2, 6, {"BACHER", "MACHER"}))) {
            add("K");
            return 2;
        }
        if (c == 0 && string_at(0, 6, {"CAESAR"})) {
            add("S");
            return 2;
        }
        if (string_at(c, 4, {"CHIA"})) {
            add("K");
            return 2;
        }
        if (string_at(c, 2, {"CH"})) {
            if (c > 0 && string_at(c, 4, {"CHAE"})) {
                add("K", "X");
                return 2;
            }
            if (c == 0 && (string_at(1, 5, {"HARAC", "HARIS"}) || string_at(1, 3, {"HOR", "HYM", "HIA", "HEM"})) &&
                !string_at(0, 5, {"CHORE"})) {
                add("K");
                return 2;
            }
            if (string_at(0, 4, {"VAN ", "VON "}) || string_at(0, 3, {"SCH"}) ||
                string_at(c - 2, 6, {"ORCHES", "ARCHIT", "ORCHID"}) || string_at(c + 2, 1, {"T", "S"}) ||
                ((string_at(c - 1, 1, {"A", "O", "U", "E"}) || c == 0) &&
                 string_at(c + 2, 1, {"L", "R", "N", "M", "B", "H", "F", "V", "W", " "})))
                add("K");
            else if (c > 0)
                string_at(0, 2, {"MC"}) ? add("K") : add("X", "K");
            else
                add("X");
            return 2;
        }
        if (string_at(c, 2, {"CZ"}) && !string_at(c - 2, 4, {"WICZ"})) {
            add("S", "X");
            return 2;
        }
        if (string_at(c + 1, 3, {"CIA"})) {
            add("X");
            return 3;
        }
        if (string_at(c, 2, {"CC"}) && !(c == 1 && at(0) == 'M')) {
            if (string_at(c + 2, 1, {"I", "E", "H"}) && !string_at(c + 2, 2, {"HU"})) {
                if ((c == 1 && at(c - 1) == 'A') || string_at(c - 1, 5, {"UCCEE", "UCCES"})) add("KS");
                else add("X");
                return 3;
            }
            add("K");
            return 2;
        }
        if (string_at(c, 2, {"CK", "CG", "CQ"})) {
            add("K");
            return 2;
        }
        if (string_at(c, 2, {"CI", "CE", "CY"})) {
            if (string_at(c, 3, {"CIO", "CIE", "CIA"})) add("S", "X");
            else add("S");
            return 2;
        }
        add("K");
        if (string_at(c + 1, 2, {" C", " Q", " G"})) return 3;
        if (string_at(c + 1, 1, {"C", "K", "Q"}) && !string_at(c + 1, 2, {"CE", "CI"})) return 2;
        return 1;
    }

    int step_g(int c) {
        if (at(c + 1) == 'H') {
            if (c > 0 && !is_vowel_at(c - 1)) {
                add("K");
                return 2;
            }
            if (c == 0) {
                add(at(2) == 'I' ? "J" : "K");
                return 2;
            }
            if ((c > 1 && string_at(c - 2, 1, {"B", "H", "D"})) || (c > 2 && string_at(c - 3, 1, {"B", "H", "D"})) ||
                (c > 3 && string_at(c - 4, 1, {"B", "H"})))
                return 2;
            if (c > 2 && at(c - 1) == 'U' && string_at(c - 3, 1, {"C", "G", "L", "R", "T"})) add("F");
            else if (c > 0 && at(c - 1) != 'I') add("K");
            return 2;
        }
        if (at(c + 1) == 'N') {
            if (c == 1 && is_vowel_at(0) && !_slavo_germanic) add("KN", "N");
            else if (!string_at(c + 2, 2, {"EY"}) && !_slavo_germanic) add("N", "KN");
            else add("KN");
            return 2;
        }
        if (string_at(c + 1, 2, {"LI"}) && !_slavo_germanic) {
            add("KL", "L");
            return 2;
        }
        if (c == 0 &&
            (at(1) == 'Y' || string_at(1, 2, {"ES", "EP", "EB", "EL", "EY", "IB", "IL", "IN", "IE", "EI", "ER"}))) {
            add("K", "J");
            return 2;
        }
        if ((string_at(c + 1, 2, {"ER"}) || at(c + 1) == 'Y') && !string_at(0, 6, {"DANGER", "RANGER", "MANGER"}) &&
            !string_at(c - 1, 1, {"E", "I"}) && !string_at(c - 1, 3, {"RGY", "OGY"})) {
            add("K", "J");
            return 2;
        }
        if (string_at(c + 1, 1, {"E", "I", "Y"}) || string_at(c - 1, 4, {"AGGI", "OGGI"})) {
            if (string_at(0, 4, {"VAN ", "VON "}) || string_at(0, 3, {"SCH"}) || string_at(c + 1, 2, {"ET"}))
                add("K");
            else if (string_at(c + 1, 4, {"IER "}))
                add("J");
            else
                add("J", "K");
            return 2;
        }
        add("K");
        return at(c + 1) == 'G' ? 2 : 1;
    }

    int step_j(int c) {
        if (string_at(c, 4, {"JOSE"}) || string_at(0, 4, {"SAN "})) {
            if ((c == 0 && at(c + 4) == ' ') || string_at(0, 4, {"SAN "})) add("H");
            else add("J", "H");
            return 1;
        }
        if (c == 0)
            add("J", "A");
        else if (is_vowel_at(c - 1) && !_slavo_germanic && (at(c + 1) == 'A' || at(c + 1) == 'O'))
            add("J", "H");
        else if (c == _last)
            add("J", "");
        else if (!string_at(c + 1, 1, {"L", "T", "K", "S", "N", "M", "B", "Z"}) && !string_at(c - 1, 1, {"S", "K", "L"}))
            add("J");
        return at(c + 1) == 'J' ? 2 : 1;
    }

    int step_s(int c) {
        if (string_at(c - 1, 3, {"ISL", "YSL"})) return 1;
        if (c == 0 && string_at(0, 5, {"SUGAR"})) {
            add("X", "S");
            return 1;
        }
        if (string_at(c, 2, {"SH"})) {
            add(string_at(c + 1, 4, {"HEIM", "HOEK", "HOLM", "HOLZ"}) ? "S" : "X");
            return 2;
        }
        if (string_at(c, 3, {"SIO", "SIA"}) || string_at(c, 4, {"SIAN"})) {
            if (!_slavo_germanic) add("S", "X");
            else add("S");
            return 3;
        }
        if ((c == 0 && string_at(1, 1, {"M", "N", "L", "W"})) || string_at(c + 1, 1, {"Z"})) {
            add("S", "X");
            return string_at(c + 1, 1, {"Z"}) ? 2 : 1;
        }
        if (string_at(c, 2, {"SC"})) {
            if (at(c + 2) == 'H') {
                if (string_at(c + 3, 2, {"OO", "ER", "EN", "UY", "ED", "EM"})) {
                    if (string_at(c + 3, 2, {"ER", "EN"})) add("X", "SK");
                    else add("SK");
                } else if (c == 0 && !is_vowel_at(3) && at(3) != 'W') {
                    add("X", "S");
                } else {
                    add("X");
                }
            } else if (string_at(c + 2, 1, {"I", "E", "Y"})) {
                add("S");
            } else {
                add("SK");
            }
            return 3;
        }
        if (c == _last && string_at(c - 2, 2, {"AI", "OI"})) add("", "S");
        else add("S");
        return string_at(c + 1, 1, {"S", "Z"}) ? 2 : 1;
    }

    int step_t(int c) {
        if (string_at(c, 4, {"TION"}) || string_at(c, 3, {"TIA", "TCH"})) {
            add("X");
            return 3;
        }
        if (string_at(c, 2, {"TH"}) || string_at(c, 3, {"TTH"})) {
            if (string_at(c + 2, 2, {"OM", "AM"}) || string_at(0, 4, {"VAN ", "VON "}) || string_at(0, 3, {"SCH"}))
                add("T");
            else
                add("0", "T");
            return 2;
        }
        add("T");
        return string_at(c + 1, 1, {"T", "D"}) ? 2 : 1;
    }

    int step_w(int c) {
        if (string_at(c, 2, {"WR"})) {
            add("R");
            return 2;
        }
        if (c == 0 && (is_vowel_at(1) || string_at(0, 2, {"WH"}))) {
            if (is_vowel_at(1)) add("A", "F");
            else add("A");
            return 1;
        }
        if ((c == _last && is_vowel_at(c - 1)) || string_at(c - 1, 5, {"EWSKI", "EWSKY", "OWSKI", "OWSKY"}) ||
            string_at(0, 3, {"SCH"})) {
            add("", "F");
            return 1;
        }
        if (string_at(c, 4, {"WICZ", "WITZ"})) {
            add("TS", "FX");
            return 4;
        }
        return 1;
    }

    std::string _text;
    int _length = 0;
    int _last = -1;
    bool _slavo_germanic = false;
    std::string _primary, _alternate;
};

} // namespace

std::pair<std::string, std::string> double_metaphone(std::string text) { return DoubleMetaphone(std::move(text)).encode(); }

char *soundex_code(const char *text) {
    static constexpr char table[] = "01230120022455012623010202";
    char *code = static_cast<char *>(std::malloc(5));
    if (!code) throw std::bad_alloc();
    code[4] = '\0';
    auto letter = [](unsigned char c) { return std::isalpha(c) != 0; };
    auto key = [](unsigned char c) {
        const int upper = std::toupper(c);
        return upper >= 'A' && upper <= 'Z' ? table[upper - 'A'] : static_cast<char>(upper);
    };
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p && !letter(*p)) ++p;
    if (!*p) {
        code[0] = '\0';
        return code;
    }
    code[0] = static_cast<char>(std::toupper(*p));
    int count = 1, position = 1;
    for (const unsigned char *q = p + 1; *q && count < 4; ++q) {
        if (!letter(*q)) continue;
        const char digit = key(*q);
        // The key of the byte just before, whatever that byte is (a vowel, a blank, a digit).
        if (digit == key(*(q - 1))) continue;
        code[position] = digit;
        if (digit != '0') {
            ++position;
            ++count;
        }
    }
    for (; position < 4; ++position) code[position] = '0';
    return code;
}

} // namespace Vantrel::ExpressionSemantics
