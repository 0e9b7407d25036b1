#include "grammars/safe_substitution.hpp"

#include <algorithm>

namespace Vantrel::Grammars {

namespace fs = std::filesystem;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

std::string quote(std::string_view text) {
    std::string out;
    out += '"';
    out += text;
    out += '"';
    return out;
}

// Why the value cannot stand inside a literal, or null.
const char *literal_refusal(std::string_view value) {
    if (value.find('\0') != std::string_view::npos) return "its value holds a NUL byte";
    if (value.find('\\') != std::string_view::npos) return "its value holds a backslash";
    return nullptr;
}

std::string doubled(std::string_view value, char quote) {
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        out += c;
        if (c == quote) out += c;
    }
    return out;
}

std::string bare(std::string_view value) {
    if (!value.empty() && (value[0] == '-' || value[0] == '+')) return "(" + std::string(value) + ")";
    return std::string(value);
}

// Where the scanner of SQL text stands.
enum class SqlState { normal, single_quoted, double_quoted, line_comment, block_comment };

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Follows the quoting and comment structure of SQL text as it is written: the forms that every
// SQL dialect reads alike ('...' and "..." with doubled quotes, "-- " and /* */ comments). Where
// dialects read the text differently (a backslash inside a literal, which some take as an
// escape; "#" comments; `...`, [...] and $tag$...$tag$ quoting; the alternative quoting
// q'<open>...<close>' and Q'...' (also after N), whose literal ends only at its closing character
// and a quote; "--" directly followed by a character; a comment opened inside a comment), the
// scanner can no longer tell whether later text stands inside a literal, and says so: it is
// uncertain from there to the end.
class SqlScanner {
public:
    SqlState state() const { return _state; }
    bool uncertain() const { return _uncertain; }

    // Consumes text[_next ..]; a character that may begin a token of more than one character is
    // held back while the text ends too soon after it, unless `final`.
    void advance(const std::string &text, bool final) {
        while (_next < text.size()) {
            const char c = text[_next];
            const std::size_t left = text.size() - _next - 1; // characters after c
            const char following = left >= 1 ? text[_next + 1] : '\0';
            switch (_state) {
            case SqlState::normal:
                if (!final && (((c == '/' || c == '$') && left == 0) || (c == '-' && (left == 0 || (following == '-' && left == 1)))))
                    return;
                if (c == '\'') {
                    // q'{...}' reads as one literal where alternative quoting exists and as a
                    // name followed by a shorter literal where it does not.
                    if (_next > 0 && (text[_next - 1] == 'q' || text[_next - 1] == 'Q')) _uncertain = true;
                    _state = SqlState::single_quoted;
                } else if (c == '"') {
                    _state = SqlState::double_quoted;
                } else if (c == '-' && following == '-') {
                    // "--" opens a comment only before a blank in some dialects.
                    if (left >= 2 && !is_blank(text[_next + 2])) _uncertain = true;
                    _state = SqlState::line_comment;
                    ++_next;
                } else if (c == '/' && following == '*') {
                    _state = SqlState::block_comment;
                    ++_next;
                } else if (c == '`' || c == '[' || c == '#' ||
                           (c == '$' && (following == '$' || following == '_' ||
                                         (following >= 'a' && following <= 'z') ||
                                         (following >= 'A' && following <= 'Z')))) {
                    _uncertain = true;
                }
                break;
            case SqlState::single_quoted:
                if (c == '\'') _state = SqlState::normal;
                if (c == '\\') _uncertain = true;
                break;
            case SqlState::double_quoted:
                if (c == '"') _state = SqlState::normal;
                if (c == '\\') _uncertain = true;
                break;
            case SqlState::line_comment:
                if (c == '\n') _state = SqlState::normal;
                break;
            case SqlState::block_comment:
                if ((c == '*' || c == '/') && left < 1 && !final) return;
                if (c == '*' && following == '/') {
                    _state = SqlState::normal;
                    ++_next;
                } else if (c == '/' && following == '*') {
                    _uncertain = true; // nested in some dialects, not in others
                    ++_next;
                }
                break;
            }
            ++_next;
        }
    }

private:
    SqlState _state = SqlState::normal;
    bool _uncertain = false;
    std::size_t _next = 0;
};

// Whether the value reads the same inside a literal, a quoted name and plain SQL text: an
// unsigned number or a plain identifier.
bool reads_the_same_everywhere(std::string_view value) {
    return is_sql_identifier(value) || (is_sql_number(value) && value[0] != '-' && value[0] != '+');
}

} // namespace

bool is_sql_number(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponent = 0;
        while (i < text.size() && is_digit(text[i])) ++i, ++exponent;
        if (exponent == 0) return false;
    }
    return i == text.size();
}

bool is_sql_identifier(std::string_view text) {
    if (text.empty() || !is_identifier_start(text[0])) return false;
    return std::all_of(text.begin() + 1, text.end(), [](char c) { return is_identifier_start(c) || is_digit(c); });
}

std::string sql_literal_content(std::string_view value, char quote_char, const Origin &origin) {
    if (const char *refusal = literal_refusal(value))
        throw VantrelError(origin, std::string("Value cannot be used inside an SQL literal: ") + refusal);
    return doubled(value, quote_char);
}

std::string sql_bare_value(std::string_view value, const Origin &origin) {
    if (!is_sql_number(value) && !is_sql_identifier(value))
        throw VantrelError(origin, "Value cannot be used in SQL text outside a quoted literal: it is neither a "
                                   "number nor a plain identifier");
    return bare(value);
}

std::string apply_sql(const ParameterContext &context, const Origin &origin, const std::string &sql,
                      const ParameterContext::ErrorCallback &on_error) {
    if (sql.find("$(") == std::string::npos) return sql;
    auto report = [&](const std::string &message) {
        if (!on_error) throw VantrelError(origin, message);
        on_error(origin, message);
    };
    std::string out;
    out.reserve(sql.size());
    SqlScanner scanner;
    std::size_t pos = 0;
    for (const ParameterReference &reference : ParameterContext::references(sql)) {
        out.append(sql, pos, reference.begin - pos);
        pos = reference.end;
        scanner.advance(out, false);
        const std::string name(reference.name);
        std::optional<std::string> value = context.reference_value(name, origin, on_error);
        std::optional<std::string> replacement;
        if (value && scanner.uncertain()) {
            if (reads_the_same_everywhere(*value))
                replacement = *value;
            else
                report("Parameter " + quote(name) +
                       " cannot be substituted here: the SQL text before it quotes in a way that SQL dialects read "
                       "differently, so only unsigned numbers and plain identifiers are substituted after it");
        } else if (value) {
            switch (scanner.state()) {
            case SqlState::single_quoted:
            case SqlState::double_quoted:
                if (const char *refusal = literal_refusal(*value))
                    report("Parameter " + quote(name) + " cannot be substituted into an SQL literal: " + refusal);
                else
                    replacement = doubled(*value, scanner.state() == SqlState::single_quoted ? '\'' : '"');
                break;
            case SqlState::normal:
            case SqlState::line_comment:
            case SqlState::block_comment:
                if (is_sql_number(*value) || is_sql_identifier(*value))
                    replacement = bare(*value);
                else
                    report("Parameter " + quote(name) +
                           " cannot be substituted into SQL text outside a quoted literal: its value is neither a "
                           "number nor a plain identifier");
                break;
            }
        }
        if (replacement)
            out += *replacement;
        else
            out.append(sql, reference.begin, reference.end - reference.begin);
    }
    out.append(sql, pos, std::string::npos);
    return out;
}

fs::path apply_path(const ParameterContext &context, const Origin &origin, const std::string &text,
                    const fs::path &root) {
    return resolve_project_path(root, context.apply(origin, text), origin);
}

fs::path apply_path(const ParameterContext &context, const Origin &origin, const std::string &text,
                    const fs::path &root, const fs::path &directory) {
    return resolve_project_path(root, context.apply(origin, text), directory, origin);
}

} // namespace Vantrel::Grammars
