#include "sdl/sdl_parser.hpp"

#include "expressions/expression_parser.hpp"
#include "types/fixed100_value.hpp"
#include "types/integer_value.hpp"

#include <charconv>
#include <optional>

namespace Vantrel::SDL {

InvalidSdlFileError::InvalidSdlFileError(Origin origin, std::string detail)
    : VantrelError(std::move(origin), "Invalid SDL file: " + detail), _detail(std::move(detail)) {}

InvalidSdlFileError::InvalidSdlFileError(Origin origin, const std::string &kind, std::string detail)
    : VantrelError(std::move(origin), "Invalid " + kind + " file: " + detail), _detail(std::move(detail)) {}

std::string SDLDocument::to_string(bool no_comments) const {
    std::string out;
    for (const SDLTag &tag : _tags) out += tag.to_string(0, no_comments);
    if (!no_comments) out += _trailing_comments;
    return out;
}

namespace {

// Values and attributes of the tag being read are gathered here and then moved into the tag in
// one allocation each; the buffers serve every tag of a parse (a tag's values and attributes are
// complete before its children are read).
struct Scratch {
    std::vector<SDLValue> values;
    std::vector<SDLAttribute> attributes;
};

SDLTag _next_tag(SDLLexer &lexer, const SDLToken *first, const std::string &comments,
                 const SDLWarningCallback &callback, int depth, Scratch &scratch);

// Reads the integer digits of a token; false when they do not fit in 64 bits.
bool _read_int64(const std::string &text, std::int64_t &out) {
    const char *begin = text.data();
    const char *end = begin + text.size();
    auto result = std::from_chars(begin, end, out);
    if (result.ec == std::errc::result_out_of_range) return false;
    if (text.empty() || result.ec != std::errc() || result.ptr != end) {
        throw VANTREL_INTERNAL_ERROR("cannot parse integer: " + text);
    }
    return true;
}

// The tokens of one document, with the first-line rule around them: a byte that cannot be printed,
// met before the first line ended, means the input is not SDL at all.
SDLDocument _parse_document(SDLLexer &lexer, const SDLWarningCallback &callback) {
    SDLDocument document(Origin(lexer.source(), 0, 0));
    Scratch scratch;
    try {
        std::string comments;
        for (;;) {
            const SDLToken *token = lexer.next_token();
            switch (token->type()) {
            case TOKEN_NEWLINE:
            case TOKEN_COMMENT:
                comments += token->data();
                break;
            case TOKEN_EOF:
                document.set_trailing_comments(std::move(comments));
                return document;
            case TOKEN_LEFT_BRACE:
            case TOKEN_RIGHT_BRACE:
            case TOKEN_EQUALS:
                throw VantrelError(token->origin(), "Invalid " + token->to_string() + " expected tag or comment");
            default:
                document.add_tag(_next_tag(lexer, token, comments, callback, 1, scratch));
                comments.clear();
                break;
            }
        }
    } catch (const InvalidCharacterError &e) {
        if (lexer.newline_seen()) throw;
        throw InvalidSdlFileError(Origin(e.origin().source, 0, 0), e.what());
    }
}

// The child block after '{': children, comments and the closing brace.
void _child_block(SDLLexer &lexer, SDLTag &tag, const SDLWarningCallback &callback, int depth, Scratch &scratch) {
    const SDLToken *token = lexer.next_token();
    if (token->type() != TOKEN_NEWLINE && token->type() != TOKEN_EOF) {
        throw VantrelError(token->origin(),
                           "Invalid " + token->to_string() + ", nothing is allowed on the same line after '{'");
    }
    if (depth >= max_sdl_nesting_depth) {
        throw VantrelError(tag.origin(), "Tags nested deeper than " + std::to_string(max_sdl_nesting_depth) +
                                             " levels");
    }
    std::string comments;
    for (;;) {
        token = lexer.next_token();
        switch (token->type()) {
        case TOKEN_NEWLINE:
        case TOKEN_COMMENT:
            comments += token->data();
            continue;
        case TOKEN_RIGHT_BRACE:
            break;
        case TOKEN_EOF:
            if (callback) callback(tag.origin(), "Unterminated tag, no matching '}' found for '{'");
            // A comment cut off by the end of input still ends its line, so that the written tag
            // keeps its closing brace on a line of its own.
            if (!comments.empty() && comments.back() != '\n') comments.push_back('\n');
            tag.set_trailing_comments(std::move(comments));
            return;
        case TOKEN_LEFT_BRACE:
        case TOKEN_EQUALS:
            throw VantrelError(token->origin(),
                               "Invalid " + token->to_string() + ", expected tag, comment, or '}'");
        default:
            tag.add_child(_next_tag(lexer, token, comments, callback, depth + 1, scratch));
            comments.clear();
            continue;
        }
        break;
    }
    tag.set_trailing_comments(std::move(comments));
    token = lexer.next_token();
    if (token->type() != TOKEN_NEWLINE && token->type() != TOKEN_EOF) {
        throw VantrelError(token->origin(),
                           "Invalid " + token->to_string() + ", nothing is allowed on the same line after '}'");
    }
}

// Moves the gathered values and attributes into the tag, each vector allocated once.
void _take_scratch(SDLTag &tag, Scratch &scratch) {
    SDLTag::SDLTagData &data = *tag.data();
    if (!scratch.values.empty()) {
        data.values.assign(std::make_move_iterator(scratch.values.begin()), std::make_move_iterator(scratch.values.end()));
        scratch.values.clear();
    }
    if (!scratch.attributes.empty()) {
        data.attributes.assign(std::make_move_iterator(scratch.attributes.begin()),
                               std::make_move_iterator(scratch.attributes.end()));
        scratch.attributes.clear();
    }
}

SDLTag _next_tag(SDLLexer &lexer, const SDLToken *first, const std::string &comments,
                 const SDLWarningCallback &callback, int depth, Scratch &scratch) {
    SDLTag ret(Origin(lexer.source(), first->origin().line, 0));
    ret.set_comments(comments);
    scratch.values.clear();
    scratch.attributes.clear();
    const SDLToken *token = first;
    if (token->type() == TOKEN_ID) {
        ret.data()->name = token->data();
        token = lexer.next_token();
    }
    // A null token followed by '=' is the attribute named null, not one more value: the writer
    // writes `default "a" null=true`, and that text must read back. Without a name or values
    // before it, the null stays a value (an anonymous tag needs one).
    std::optional<Origin> null_attribute;
    while (is_value_token(token->type())) {
        if (token->type() == TOKEN_NULL && (!ret.name().empty() || !scratch.values.empty())) {
            SDLValue value = make_value(token);
            Origin origin = token->origin();
            token = lexer.next_token();
            if (token->type() == TOKEN_EQUALS) {
                null_attribute = std::move(origin);
                break;
            }
            scratch.values.push_back(std::move(value));
            continue;
        }
        scratch.values.push_back(make_value(token));
        token = lexer.next_token();
    }
    VANTREL_ASSERT(!ret.name().empty() || !scratch.values.empty());
    // Reads one attribute's '=' and value; `token` is the token after the attribute's name.
    auto read_attribute = [&](std::string name, Origin origin) {
        if (token->type() != TOKEN_EQUALS) {
            throw VantrelError(token->origin(), "Missing '=' after attribute '" + name + "'");
        }
        token = lexer.next_token();
        if (!is_value_token(token->type())) {
            throw VantrelError(token->origin(), "Invalid token " + token->to_string() +
                                                    " as value for attribute '" + name + "'");
        }
        // As SDLTag::set_attribute: an earlier attribute of the name goes, the new one is last.
        auto &attributes = scratch.attributes;
        for (auto it = attributes.begin(); it != attributes.end(); ++it) {
            if (it->name() == name) {
                attributes.erase(it);
                break;
            }
        }
        attributes.emplace_back(std::move(origin), std::move(name), make_value(token));
        token = lexer.next_token();
    };
    if (null_attribute) read_attribute("null", std::move(*null_attribute));
    for (;;) {
        switch (token->type()) {
        case TOKEN_NEWLINE:
        case TOKEN_EOF:
            _take_scratch(ret, scratch);
            return ret;
        case TOKEN_ID:
        case TOKEN_NULL: {
            std::string name = token->data();
            Origin origin = token->origin();
            token = lexer.next_token();
            read_attribute(std::move(name), std::move(origin));
            continue;
        }
        case TOKEN_LEFT_BRACE:
            _take_scratch(ret, scratch);
            _child_block(lexer, ret, callback, depth, scratch);
            return ret;
        default:
            throw VantrelError(token->origin(),
                               "Invalid " + token->to_string() + " after tag, expected '{' or newline");
        }
    }
}

// Reads a stream in chunks of 512 bytes, doubling up to 1 MiB; strips a byte-order mark from the
// start of the first chunk.
class ChunkReader {
public:
    explicit ChunkReader(std::istream &in) : _in(in) {}

    std::optional<std::string> operator()() {
        if (!_in.good()) return std::nullopt;
        std::string s(_size, '\0');
        _in.read(s.data(), static_cast<std::streamsize>(_size));
        std::streamsize size = _in.gcount();
        if (_size < 1048576) _size *= 2;
        VANTREL_ASSERT(static_cast<size_t>(size) <= s.max_size());
        s.resize(static_cast<std::size_t>(size));
        if (_first) {
            // A file of nothing but the mark is an empty UTF-8 text, not an invalid one.
            if (s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
            _first = false;
        }
        return s;
    }

private:
    std::istream &_in;
    std::size_t _size = 512;
    bool _first = true;
};

} // namespace

SDLDocument parse_sdl_string(const std::string &text, std::string source, SDLWarningCallback callback) {
    SDLLexer lexer(text, std::move(source), nullptr);
    return _parse_document(lexer, callback);
}

SDLDocument parse_sdl_file(std::istream &in, std::string source, SDLWarningCallback callback) {
    auto reader = std::make_shared<ChunkReader>(in);
    std::string first = (*reader)().value_or(std::string());
    SDLLexer lexer(first, std::move(source), [reader]() { return (*reader)(); });
    return _parse_document(lexer, callback);
}

SDLTag next_tag(SDLLexer &lexer, const SDLToken *first, const std::string &comments, SDLWarningCallback callback) {
    Scratch scratch;
    return _next_tag(lexer, first, comments, callback, 1, scratch);
}

SDLValue make_value(const SDLToken *token) {
    const std::string &text = token->data();
    const Origin &origin = token->origin();
    switch (token->type()) {
    case TOKEN_INTEGER: {
        std::int64_t value;
        // The two lowest 64-bit integers are the null and unknown markers of integer values: a
        // text that names them is out of range like one that does not fit.
        if (!_read_int64(text, value) || IntegerValue::from_raw(value).is_null() ||
            IntegerValue::from_raw(value).is_unknown()) {
            throw VantrelError(origin, "Integer cannot be represented in 64 bits: " + text);
        }
        return SDLValue(origin, value);
    }
    case TOKEN_FIXED100: {
        std::int64_t hundredths;
        if (!_read_int64(text, hundredths) || Fixed100Value::from_raw(hundredths).is_null() ||
            Fixed100Value::from_raw(hundredths).is_unknown()) {
            throw VantrelError(origin, "Fixed100 cannot be represented in 64 bits: " + text);
        }
        return SDLValue(origin, Fixed100Value::from_hundredths(hundredths));
    }
    case TOKEN_DOUBLE: {
        double value = 0;
        const char *begin = text.data();
        const char *end = begin + text.size();
        // Locale-independent; subnormal numbers are read, overflow and underflow to zero are not.
        auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
        if (result.ec == std::errc::result_out_of_range) {
            throw VantrelError(origin, "Number cannot be represented as a double: " + text);
        }
        if (result.ec != std::errc() || result.ptr != end) throw VANTREL_INTERNAL_ERROR("cannot parse double: " + text);
        return SDLValue(origin, value);
    }
    case TOKEN_STRING:
        return SDLValue(origin, text);
    case TOKEN_EXPRESSION: {
        // The value keeps the text up to its first NUL byte, as string values do; the tree is
        // read from that same text, so that writing the value and reading it back agree.
        std::string expression_text(text.c_str());
        Expressions::PositionMap map(token->marks().data(), expression_text.size());
        // The expression's positions start at its first character, after the opening backquotes.
        Origin start(origin.source, origin.line, origin.column + token->text_offset());
        return SDLValue(origin, Expressions::parse_expression(expression_text, start, map), expression_text.c_str());
    }
    case TOKEN_BOOLEAN:
        if (text == "true") return SDLValue(origin, true);
        if (text == "false") return SDLValue(origin, false);
        throw VANTREL_INTERNAL_ERROR("invalid boolean");
    case TOKEN_NULL:
        return SDLValue(origin);
    default:
        break;
    }
    throw VANTREL_INTERNAL_ERROR("invalid token for sdl value");
}

} // namespace Vantrel::SDL
