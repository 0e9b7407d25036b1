#include "engine/request_parsing.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace Vantrel::Engine {

namespace {

// Collects the findings of one validation: every warning goes to the callback at once, the first
// error is kept and thrown when the checks are done (all checks run, as the grammar does).
class Checks {
public:
    explicit Checks(const WarningCallback &warning) : _warning(warning) {}

    void warning(const Origin &origin, const std::string &message) {
        if (_warning) _warning(origin, message);
    }
    void error(const Origin &origin, const std::string &message) {
        if (!_first_error) _first_error = Grammars::SDLError(origin, message);
    }
    void finish() {
        if (_first_error) throw *_first_error;
    }

private:
    const WarningCallback &_warning;
    std::optional<Grammars::SDLError> _first_error;
};

std::string quoted(const std::string &name) { return "'" + name + "'"; }

// No values; every attribute a warning.
void standard_checks(Checks &checks, const SDL::SDLTag &tag) {
    if (!tag.values().empty()) checks.error(tag.origin(), "Too many values for " + quoted(tag.name()));
    for (const SDL::SDLAttribute &attribute : tag.attributes())
        checks.warning(attribute.origin(),
                       "Unexpected attribute " + quoted(attribute.name()) + " for " + quoted(tag.name()));
}

// The "reference-path" children of a request: each with exactly one string value; the first
// counts, later ones are duplicates; none at all is an error.
void reference_path_checks(Checks &checks, const SDL::SDLTag &request) {
    bool seen = false;
    for (const SDL::SDLTag &child : request.children()) {
        if (child.name() != "reference-path") continue;
        if (child.values().empty())
            checks.error(child.origin(), "Not enough values for " + quoted(child.name()) + " tag");
        else if (child.values().size() > 1)
            checks.error(child.origin(), "Too many values for " + quoted(child.name()) + " tag");
        if (!child.values().empty() && child.values()[0].type() != SDL::SDLValueType::SDL_STRING)
            checks.error(request.origin(), "Invalid type for 'reference-path' tag, expected string but got " +
                                               SDL::sdl_value_type_to_string(child.values()[0].type()));
        if (seen) checks.warning(child.origin(), "Duplicate 'reference-path' tag");
        seen = true;
    }
    if (!seen) checks.error(request.origin(), "Missing 'reference-path' tag in " + quoted(request.name()));
}

std::string first_reference_path(const SDL::SDLTag &request) {
    for (const SDL::SDLTag &child : request.children()) {
        if (child.name() != "reference-path") continue;
        VANTREL_ASSERT(child.values().size() == 1);
        VANTREL_ASSERT(child.values()[0].type() == SDL::SDLValueType::SDL_STRING);
        return child.values()[0].string_value();
    }
    throw VANTREL_INTERNAL_ERROR("Invalid tag state");
}

bool is_plov_operation(const std::string &name) {
    return name == "filter" || name == "jump" || name == "detail-window" || name == "window";
}

void filter_checks(Checks &checks, const SDL::SDLTag &filter) {
    if (filter.values().empty())
        checks.error(filter.origin(), "Not enough values for " + quoted(filter.name()));
    else if (filter.values()[0].type() != SDL::SDLValueType::SDL_EXPRESSION)
        checks.error(filter.origin(), "Invalid type for 'expression' value, expected expression but got " +
                                          SDL::sdl_value_type_to_string(filter.values()[0].type()));
    if (filter.values().size() > 1) checks.error(filter.origin(), "Too many values for " + quoted(filter.name()));
    for (const SDL::SDLAttribute &attribute : filter.attributes())
        checks.warning(attribute.origin(),
                       "Unexpected attribute " + quoted(attribute.name()) + " for " + quoted(filter.name()));
    for (const SDL::SDLTag &child : filter.children())
        checks.warning(child.origin(), "Unexpected tag " + quoted(child.name()) + " for " + quoted(filter.name()));
}

void plov_checks(Checks &checks, const SDL::SDLTag &plov) {
    standard_checks(checks, plov);
    bool osprel_seen = false;
    for (const SDL::SDLTag &child : plov.children()) {
        if (child.name() == "osprel") {
            if (osprel_seen) checks.warning(child.origin(), "Duplicate 'osprel' tag");
            osprel_seen = true;
        } else if (child.name() == "filter") {
            filter_checks(checks, child);
        } else if (child.name() != "take-parameter" && !is_plov_operation(child.name())) {
            checks.warning(child.origin(), "Unexpected tag " + quoted(child.name()) + " for " + quoted(plov.name()));
        }
    }
    if (!osprel_seen) checks.error(plov.origin(), "Missing 'osprel' tag in " + quoted(plov.name()));
}

const SDL::SDLTag *first_child(const SDL::SDLTag &tag, std::string_view name) {
    for (const SDL::SDLTag &child : tag.children())
        if (child.name() == name) return &child;
    return nullptr;
}

SDL::SDLDocument parse_document(const std::string &text, const std::string &source_name, const std::string &name,
                                const Logger *logger) {
    WarningCallback warning;
    if (logger != nullptr) warning = logger->warning_callback();
    try {
        return SDL::parse_sdl_string(text, source_name, warning);
    } catch (const SDL::InvalidSdlFileError &e) {
        throw SDL::InvalidSdlFileError(e.origin(), name, e.detail());
    }
}

// The first top-level tag of the document, warning about a second one.
const SDL::SDLTag &request_tag(const SDL::SDLDocument &document, const std::string &name, const Logger *logger) {
    if (document.tags().empty()) throw SDL::InvalidSdlFileError(document.origin(), name, "Missing tag");
    if (document.tags().size() > 1 && logger != nullptr) {
        const SDL::SDLTag &extra = document.tags()[1];
        logger->warning(extra.origin().to_string() + ": Extra tag '" + extra.name() + "'");
    }
    return document.tags().front();
}

template <typename View>
std::unique_ptr<View> parse_request(const std::string &text, const std::string &source_name, const std::string &name,
                                    const Logger *logger, SDL::SDLDocument *keep) {
    SDL::SDLDocument document = parse_document(text, source_name, name, logger);
    std::unique_ptr<View> view;
    try {
        // The view gets a deep copy when the caller keeps the document, else the tag itself.
        const SDL::SDLTag &first = request_tag(document, name, logger);
        view = View::from_tag(keep != nullptr ? SDL::SDLTag(first) : SDL::SDLTag(first.data()));
    } catch (const Grammars::SDLError &e) {
        throw SDL::InvalidSdlFileError(e.origin(), name, e.what());
    }
    WarningCallback warning;
    if (logger != nullptr) warning = logger->warning_callback();
    view->validate(warning);
    if (keep != nullptr) *keep = std::move(document);
    return view;
}

const std::array<std::string_view, 17> input_keywords = {
    "ledra-input", "input",        "consolidate", "osprel-input", "datagen-input", "plov-input",
    "excel-input", "flow-input",   "json-input",  "metadata",     "multilevel",    "odbc-input",
    "pgsql-input", "plugin-input", "text-input",  "list-input",   "tunnel-input",
};

} // namespace

bool is_input_keyword(const std::string &name) {
    return std::find(input_keywords.begin(), input_keywords.end(), name) != input_keywords.end();
}

// ---- plov requests --------------------------------------------------------------------------------

std::unique_ptr<PlovRequestView> PlovRequestView::from_tag(SDL::SDLTag tag) {
    if (tag.name() != keyword)
        throw Grammars::SDLError(tag.origin(), "Invalid tag '" + tag.name() + "', expected 'plov-request'");
    return std::unique_ptr<PlovRequestView>(new PlovRequestView(std::move(tag)));
}

void PlovRequestView::validate(const WarningCallback &warning) const {
    Checks checks(warning);
    standard_checks(checks, _tag);
    reference_path_checks(checks, _tag);
    bool plov_seen = false;
    for (const SDL::SDLTag &child : _tag.children()) {
        if (child.name() != "plov") continue;
        plov_checks(checks, child);
        if (plov_seen) checks.warning(child.origin(), "Duplicate 'plov' tag");
        plov_seen = true;
    }
    if (!plov_seen) checks.error(_tag.origin(), "Missing 'plov' tag in " + quoted(_tag.name()));
    for (const SDL::SDLTag &child : _tag.children())
        if (child.name() != "reference-path" && child.name() != "plov" && child.name() != "pass-parameter")
            checks.warning(child.origin(), "Unexpected tag " + quoted(child.name()) + " for " + quoted(_tag.name()));
    checks.finish();
}

std::string PlovRequestView::raw_reference_path() const { return first_reference_path(_tag); }

const SDL::SDLTag &PlovRequestView::plov() const {
    const SDL::SDLTag *plov = first_child(_tag, "plov");
    if (plov == nullptr) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
    return *plov;
}

bool PlovRequestView::has_summary_window_cross() const {
    for (const SDL::SDLTag &operation : plov().children())
        if (operation.name() == "window" && first_child(operation, "cross") != nullptr) return true;
    return false;
}

bool PlovRequestView::is_metadata_only() const {
    const SDL::SDLTag *osprel = first_child(plov(), "osprel");
    if (osprel == nullptr) return false;
    const SDL::SDLTag *only = nullptr;
    int count = 0;
    for (const SDL::SDLTag &child : osprel->children()) {
        if (!is_input_keyword(child.name())) continue;
        only = &child;
        ++count;
    }
    return count == 1 && only->name() == "metadata";
}

// ---- quickview set requests ---------------------------------------------------------------------

std::unique_ptr<QuickviewSetRequestView> QuickviewSetRequestView::from_tag(SDL::SDLTag tag) {
    if (tag.name() != keyword)
        throw Grammars::SDLError(tag.origin(),
                                 "Invalid tag '" + tag.name() + "', expected 'quickview-set-request'");
    return std::unique_ptr<QuickviewSetRequestView>(new QuickviewSetRequestView(std::move(tag)));
}

void QuickviewSetRequestView::validate(const WarningCallback &warning) const {
    Checks checks(warning);
    standard_checks(checks, _tag);
    reference_path_checks(checks, _tag);
    bool set_seen = false;
    for (const SDL::SDLTag &child : _tag.children()) {
        if (child.name() != "quickview-set") continue;
        if (set_seen) checks.warning(child.origin(), "Duplicate 'quickview-set' tag");
        set_seen = true;
    }
    if (!set_seen) checks.error(_tag.origin(), "Missing 'quickview-set' tag in " + quoted(_tag.name()));
    checks.finish();
}

std::string QuickviewSetRequestView::reference_path() const { return first_reference_path(_tag); }

// ---- parsing -------------------------------------------------------------------------------------

std::unique_ptr<PlovRequestView> parse_plov_request(const std::string &text, const std::string &source_name,
                                                    const std::string &name, const Logger *logger,
                                                    SDL::SDLDocument *document) {
    return parse_request<PlovRequestView>(text, source_name, name, logger, document);
}

std::unique_ptr<QuickviewSetRequestView> parse_quickview_set_request(const std::string &text,
                                                                     const std::string &source_name,
                                                                     const std::string &name, const Logger *logger,
                                                                     SDL::SDLDocument *document) {
    return parse_request<QuickviewSetRequestView>(text, source_name, name, logger, document);
}

} // namespace Vantrel::Engine
