// Reading SDL text into documents of tags.
#pragma once

#include "sdl/sdl_lexer.hpp"
#include "sdl/sdl_tag.hpp"

#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace Vantrel::SDL {

// Receives warnings (the origin and the message); may be empty.
using SDLWarningCallback = std::function<void(const Origin &, const std::string &)>;

// Child blocks nest at most this deep; deeper input is refused rather than exhausting the stack.
inline constexpr int max_sdl_nesting_depth = 256;

// Input that is not SDL at all. Loaders of typed documents rethrow it with the word for their kind
// of document ("Invalid <kind> file: <detail>"), keeping origin and detail.
class InvalidSdlFileError : public VantrelError {
public:
    InvalidSdlFileError(Origin origin, std::string detail);
    InvalidSdlFileError(Origin origin, const std::string &kind, std::string detail);

    const std::string &detail() const { return _detail; }

private:
    std::string _detail;
};

// The top-level tags of a text, and the comment and blank lines after the last of them.
class SDLDocument {
public:
    explicit SDLDocument(Origin origin) : _origin(std::move(origin)) {}
    SDLDocument(const SDLDocument &) = delete;
    SDLDocument &operator=(const SDLDocument &) = delete;
    SDLDocument(SDLDocument &&) noexcept = default;
    SDLDocument &operator=(SDLDocument &&) noexcept = default;

    // The source name alone (line and column 0).
    const Origin &origin() const { return _origin; }
    const std::vector<SDLTag> &tags() const { return _tags; }
    std::vector<SDLTag> &tags() { return _tags; }
    const std::string &trailing_comments() const { return _trailing_comments; }

    void add_tag(SDLTag tag) { _tags.push_back(std::move(tag)); }
    void set_trailing_comments(std::string comments) { _trailing_comments = std::move(comments); }

    // The document as SDL text: every tag at indentation 0, then the trailing comments.
    std::string to_string(bool no_comments = false) const;

private:
    Origin _origin;
    std::vector<SDLTag> _tags;
    std::string _trailing_comments;
};

// Parses a whole text held in memory; `source` names it in every origin.
SDLDocument parse_sdl_string(const std::string &text, std::string source, SDLWarningCallback callback = {});

// Parses a stream the caller opened, read in chunks of growing size (512 bytes up to 1 MiB); a
// UTF-8 byte-order mark at its start is skipped.
SDLDocument parse_sdl_file(std::istream &in, std::string source, SDLWarningCallback callback = {});

// Parses one tag with its children, starting at its first token (an identifier or a value).
SDLTag next_tag(SDLLexer &lexer, const SDLToken *first, const std::string &comments, SDLWarningCallback callback);

// The value of a value token.
SDLValue make_value(const SDLToken *token);

} // namespace Vantrel::SDL
