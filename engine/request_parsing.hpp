// Typed request parsing: the SDL text of a request becomes a validated request tag, and every
// parse, cast and validation failure becomes one error that names the request.
//
// The views below read a "plov-request" and a "quickview-set-request" tag tree with the checks
// of the request level (root keyword, reference path, the one plov and its one osprel, the one
// quickview set) and give the handlers what they ask of a request. The full typed grammars of
// plov and quickview requests replace them when they arrive; the handlers keep their calls.
#pragma once

#include "common/logger.hpp"
#include "grammars/sdl_error.hpp"
#include "sdl/sdl_parser.hpp"
#include "sdl/sdl_tag.hpp"

#include <functional>
#include <memory>
#include <string>

namespace Vantrel::Engine {

using WarningCallback = std::function<void(const Origin &, const std::string &)>;

// A "plov-request" tag: exactly one "reference-path" with one string value, exactly one "plov"
// holding exactly one "osprel", any number of "pass-parameter".
class PlovRequestView {
public:
    static constexpr const char *keyword = "plov-request";

    // Takes the tag over; Grammars::SDLError "Invalid tag '<name>', expected 'plov-request'" at
    // the tag's origin for a tag of another name.
    static std::unique_ptr<PlovRequestView> from_tag(SDL::SDLTag tag);

    // Runs every check, warnings to the callback (may be empty); the first error is thrown as a
    // Grammars::SDLError with its origin and message.
    void validate(const WarningCallback &warning) const;

    const SDL::SDLTag &tag() const { return _tag; }
    const Origin &origin() const { return _tag.origin(); }
    // The value of the first "reference-path" child, parameters not substituted.
    std::string raw_reference_path() const;
    // The first "plov" child; InternalError "Invalid tag state" when there is none.
    const SDL::SDLTag &plov() const;
    // Whether a summary window of the plov ("window") holds a "cross" element: such plovs run on
    // the window path.
    bool has_summary_window_cross() const;
    // Whether the plov's osprel has exactly one input and that input is "metadata".
    bool is_metadata_only() const;
    // The request as SDL text.
    std::string to_string() const { return _tag.to_string(0, false); }

private:
    explicit PlovRequestView(SDL::SDLTag tag) : _tag(std::move(tag)) {}
    SDL::SDLTag _tag;
};

// A "quickview-set-request" tag: exactly one "reference-path" with one string value and exactly
// one "quickview-set".
class QuickviewSetRequestView {
public:
    static constexpr const char *keyword = "quickview-set-request";

    static std::unique_ptr<QuickviewSetRequestView> from_tag(SDL::SDLTag tag);
    void validate(const WarningCallback &warning) const;

    const SDL::SDLTag &tag() const { return _tag; }
    const Origin &origin() const { return _tag.origin(); }
    std::string reference_path() const;
    std::string to_string() const { return _tag.to_string(0, false); }

private:
    explicit QuickviewSetRequestView(SDL::SDLTag tag) : _tag(std::move(tag)) {}
    SDL::SDLTag _tag;
};

// The keywords of the plov grammar's input family.
bool is_input_keyword(const std::string &name);

// Parses the text as an SDL document named `source_name` (warnings to the logger when one is
// given) and reads its first top-level tag as the request. Text that is not SDL, an empty
// document and a first tag of another kind throw SDL::InvalidSdlFileError with `name` as the
// document's kind ("Invalid plov file: Missing tag"); a second top-level tag is logged as a
// warning "<origin>: Extra tag '<name>'"; validation errors pass through as Grammars::SDLError.
// When `document` is given, the parsed document is kept there.
std::unique_ptr<PlovRequestView> parse_plov_request(const std::string &text, const std::string &source_name,
                                                    const std::string &name, const Logger *logger,
                                                    SDL::SDLDocument *document = nullptr);
std::unique_ptr<QuickviewSetRequestView> parse_quickview_set_request(const std::string &text,
                                                                     const std::string &source_name,
                                                                     const std::string &name, const Logger *logger,
                                                                     SDL::SDLDocument *document = nullptr);

} // namespace Vantrel::Engine
