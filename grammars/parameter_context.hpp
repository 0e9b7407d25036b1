// The parameters of one document (a plov, an Osprel file, a flow file, a quickview set) bound to
// the values its caller passes, and their substitution into texts, expressions, values and tags.
//
// A context is built once from the document's "take-parameter" declarations and the caller's
// "pass-parameter" provisions, then read: `apply` replaces "$(name)" references in texts and
// rewrites the calls param, param_contains, param_match and user_property_contains in
// expressions. Every problem is reported: with an error callback, the callback receives the
// origin and the message and the offending reference or call stays as it was; without one, the
// first problem throws VantrelError.
#pragma once

#include "common/logger.hpp"
#include "common/name.hpp"
#include "common/user_properties.hpp"
#include "common/vantrel_error.hpp"
#include "expressions/expression.hpp"
#include "sdl/sdl_tag.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vantrel::Grammars {

class ParameterDeclaration;
class ParameterProvision;

// The form of a binding's values; the number is written into key texts.
enum class ParameterValueType : std::uint32_t {
    user = 0,     // single texts (every binding not made from a typed provision)
    string = 1,   // single texts, from "values-extended" type="string"
    date = 2,     // pairs
    period = 3,   // triples
    datetime = 4, // pairs
};

// "user", "string", "date", "period", "datetime", indexed by the type's number.
extern const std::array<std::string, 5> parameter_type_words;
// The word of a type; InternalError "parameter type" outside 0-4.
const std::string &parameter_type_word(ParameterValueType type);

// The values bound to one parameter.
struct ParameterBinding {
    // Any number of values, all values or null are allowed.
    bool selection = false;
    ParameterValueType type = ParameterValueType::user;
    // The values (the first item of each tuple), in order; absent means all values.
    std::optional<std::vector<std::string>> values = std::vector<std::string>();
    // Types date, period and datetime: the second item of each value (absent element: null).
    std::optional<std::vector<std::optional<std::string>>> second_items;
    // Type period: the third item of each value.
    std::optional<std::vector<std::optional<std::string>>> third_items;
    // Null is one of the values.
    bool null = false;

    friend bool operator==(const ParameterBinding &, const ParameterBinding &) = default;
};

enum class ParameterContextKind : std::uint32_t {
    parameters = 0, // the ordinary context: param, param_contains and param_match
    access = 1,     // access-rule filters: user_property_contains
};

// One "$(name)" reference in a text: [begin, end) is the whole reference, the name lies between.
struct ParameterReference {
    std::size_t begin;
    std::size_t end;
    std::string_view name;
};

class ParameterContext {
public:
    using ErrorCallback = std::function<void(const Origin &, const std::string &)>;
    using Declarations = std::vector<std::unique_ptr<ParameterDeclaration>>;
    using Provisions = std::vector<std::unique_ptr<ParameterProvision>>;

    // An empty context: kind parameters, no bindings, no logger.
    ParameterContext();
    // Binds the declared parameters of a document to the provisions of its caller (see
    // parameter_context_construction.cpp). `origin` (may be null) names the place that runs the
    // document; `parent` holds bindings the document may not change; `passing` is the context of
    // the place that holds the provisions, for provisions without values and for references in
    // provided values; `provisions` may be null (none). Throws VantrelError at the first problem.
    ParameterContext(const Origin *origin, const ParameterContext &parent, const ParameterContext &passing,
                     const Declarations &declarations, const Provisions *provisions,
                     const UserProperties &user_properties, Logger &logger);
    // As above with an empty parent context.
    ParameterContext(const Origin *origin, const ParameterContext &passing, const Declarations &declarations,
                     const Provisions *provisions, const UserProperties &user_properties, Logger &logger);
    // As above with empty parent and passing contexts: a top-level request.
    ParameterContext(const Origin *origin, const Declarations &declarations, const Provisions *provisions,
                     const UserProperties &user_properties, Logger &logger);

    // The context in which access-rule filters are rewritten: no bindings, the user's properties.
    static ParameterContext for_access(const UserProperties &user_properties);

    // ---- substitution

    // Replaces every "$(name)" reference of the text, left to right, by the parameter's single
    // value (the empty text for a binding with null). Text without "$(" comes back unchanged.
    std::string apply(const Origin &origin, const std::string &text, const ErrorCallback &on_error = {}) const;
    // Rewrites the parameter functions bottom-up; the input itself when nothing changed.
    Expressions::Expression apply(const Expressions::Expression &expression, const ErrorCallback &on_error = {}) const;
    // A string value with its text substituted, an expression value rewritten, others copied;
    // the value's own origin is kept.
    SDL::SDLValue apply(const SDL::SDLValue &value, const ErrorCallback &on_error = {}) const;
    // A deep copy of the tag with every value and attribute value substituted.
    SDL::SDLTag apply(const SDL::SDLTag &tag, const ErrorCallback &on_error = {}) const;

    // The references of a text, left to right, as "$(name)" substitution finds them: "$(", one
    // or more characters other than ")", then ")"; "$()" and an unclosed "$(" are no references.
    static std::vector<ParameterReference> references(std::string_view text);
    // The text that replaces a reference to `name` found at `origin`, or nothing after a report:
    // an undeclared name, a selection, or a binding without a value to substitute.
    std::optional<std::string> reference_value(const std::string &name, const Origin &origin,
                                               const ErrorCallback &on_error) const;

    // ---- inspection

    // True when the name is declared; otherwise logs, once per name, that a provided parameter
    // was used without a declaration, and returns false. AssertionFailureError "Assertion
    // failed: _logger" in a context without a logger.
    bool ensure_declared(const Name &name, const Origin &origin) const;
    // The bindings as one text for cache keys: different bindings always give different texts
    // (see the .cpp for the encoding).
    std::string key_text() const;
    // The user properties that defaults read, as text for cache keys.
    std::string to_string() const;
    // Binds `name` to the single value `value` and declares it.
    void set_value(const Name &name, const std::string &value);
    // One "pass-parameter" tag per binding that a nested request can receive, in name order.
    Provisions to_provisions() const;

    ParameterContextKind kind() const { return _kind; }
    const std::unordered_map<Name, ParameterBinding> &parameters() const { return _parameters; }
    const ParameterBinding *find(const Name &name) const;
    const UserProperties &referenced_properties() const { return _referenced_properties; }
    const std::vector<Name> &declared() const { return _declared; }
    const std::vector<Name> &warned_undeclared() const { return _warned_undeclared; }

private:
    void _report(const ErrorCallback &on_error, const Origin &origin, const std::string &message) const;
    std::optional<Expressions::Expression> _rewrite(const Expressions::Expression &expression,
                                                    const ErrorCallback &on_error) const;
    std::optional<Expressions::Expression> _rewrite_call(const Expressions::FunctionCall &call,
                                                         const ErrorCallback &on_error) const;
    void _construct(const Origin *origin, const ParameterContext &parent, const ParameterContext &passing,
                    const Declarations &declarations, const Provisions *provisions,
                    const UserProperties &user_properties);

    ParameterContextKind _kind = ParameterContextKind::parameters;
    std::unordered_map<Name, ParameterBinding> _parameters;
    UserProperties _referenced_properties;
    // The names of the properties that defaults read, in name order (for `to_string`).
    std::set<Name> _referenced_names;
    std::vector<Name> _declared;
    mutable std::vector<Name> _warned_undeclared;
    // A handle to the request's log (copies of a Logger share one log); absent in an empty context.
    std::optional<Logger> _logger;
};

} // namespace Vantrel::Grammars
