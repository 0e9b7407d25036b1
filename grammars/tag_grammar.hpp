// The grammar of one tag class, written down as data, and the validation that runs it.
//
// A tag class lists what its tag may carry: the values by position, the attributes by name and
// the child tags by keyword, each with its type and whether it is required, plus any particular
// checks of its own. `TagGrammar::check` then reports every problem in one fixed order, the
// same for every class:
//   1. the base class's checks (run by the caller, see tag_class.hpp);
//   2. the deprecation warning of a deprecated class;
//   3. the values in position order (missing required values, wrong types);
//   4. too many values (generic);
//   5. the attributes in declaration order (missing required ones, wrong types);
//   6. unexpected attributes (generic, warnings);
//   7. the child kinds in declaration order (nested validation, duplicates, missing kinds, the
//      values of value-carrying and flag children);
//   8. unexpected child tags (generic, warnings).
// The generic steps run only when the tag's name is the class's own keyword, and then with the
// values, attributes and children of the class and all its bases. Particular checks run at the
// end of the step they are attached to.
#pragma once

#include "grammars/tag_logger.hpp"
#include "sdl/sdl_tag.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::Grammars {

// The type a grammar expects of a value or an attribute.
enum class ValueType : std::uint8_t {
    any,        // untyped: every type is accepted
    string,
    boolean,
    integer,
    expression,
    number,     // integer, fixed100 or double
};

// How often a child kind may occur.
enum class Occurs : std::uint8_t {
    any,           // no count check
    at_most_once,  // a second and later occurrence: "Duplicate '%s' tag" (warning)
    exactly_once,  // as at_most_once, and none: "Missing '%s' tag in '%s'" (error)
    at_least_once, // none: "Missing '%s' tag in '%s'" (error)
};

// The step a particular check is attached to; it runs after that step's own checks.
enum class Step : std::uint8_t {
    values,     // after step 3
    attributes, // after step 5
    children,   // after step 7
    end,        // after step 8
};

// Whether `value` has the expected type.
bool value_has_type(const SDL::SDLValue &value, ValueType type);

// Reports the type error of the item `name` of the kind `kind` ("value", "attribute" or "tag":
// the message names "'name' value") when `value` does not have the expected type; returns
// whether the type was right. The message is only built when it is reported.
bool check_value_type(const SDL::SDLValue &value, ValueType type, std::string_view name, std::string_view kind,
                      const Origin &origin, const TagLogger &logger);

class TagGrammar {
public:
    // A particular check: reports through the logger and returns false when it reported an
    // error.
    using Check = std::function<bool(const SDL::SDLTag &, const TagLogger &)>;
    // Whether a tag name belongs to a child kind (a class's or a family's `is_keyword`).
    using KeywordTest = bool (*)(const std::string &);
    // Casts a child tag to its class and validates it.
    using ChildValidation = bool (*)(const SDL::SDLTag &, const TagLogger &);

    enum class ValueArity : std::uint8_t { required, optional, list };
    struct ValueRule {
        std::string name;
        ValueType type;
        ValueArity arity;
    };
    struct AttributeRule {
        std::string name;
        ValueType type;
        bool required;
    };
    enum class ChildShape : std::uint8_t {
        tag,   // a tag of a grammar class, validated by its class
        value, // a tag that carries exactly one value and nothing else
        flag,  // a tag that carries nothing
        leading_value, // a tag whose first value is checked; the rest of it is not examined
    };
    struct ChildRule {
        std::string name;        // the kind's name in messages: the keyword, or a family's name
        std::string keyword;     // for value and flag children; empty when `matches` decides
        KeywordTest matches;     // for tag children
        ChildValidation validate; // for tag children
        ChildShape shape;
        ValueType value_type;    // for value and leading-value children
        Occurs occurs;
        bool accepts(const std::string &tag_name) const {
            return matches ? matches(tag_name) : tag_name == keyword;
        }
    };

    TagGrammar() = default;

    // ---- building (each returns the grammar, so that a class writes its grammar as one chain)

    // The class is deprecated: "Tag '%s' is deprecated" (warning) at the tag.
    TagGrammar &deprecated();
    // The next value position: required, with the given type.
    TagGrammar &value(std::string name, ValueType type);
    // The next value position: optional; type-tested only when present.
    TagGrammar &optional_value(std::string name, ValueType type);
    // All values from the next position on, any number, each type-tested; no too-many check.
    TagGrammar &value_list(std::string name, ValueType type);
    // Values after the declared ones are neither examined nor reported.
    TagGrammar &any_further_values();
    TagGrammar &attribute(std::string name, ValueType type);
    TagGrammar &required_attribute(std::string name, ValueType type);
    // A child kind filled by a tag class or a family (see TagClass::child_rule).
    TagGrammar &child(ChildRule rule);
    // A child that carries exactly one value of the given type.
    TagGrammar &value_child(std::string keyword, ValueType type, Occurs occurs = Occurs::at_most_once);
    // A child whose first value (required) must have the given type; further values, attributes
    // and children of it are not examined.
    TagGrammar &leading_value_child(std::string keyword, ValueType type, Occurs occurs = Occurs::any);
    // A child that carries nothing.
    TagGrammar &flag_child(std::string keyword, Occurs occurs = Occurs::at_most_once);
    // A child tag of a class that is not built yet: accepted by name (so neither unexpected nor
    // silently read), each one reported as the error "Tag '%s' is not supported yet"; the count
    // checks of `occurs` apply as for any child.
    TagGrammar &unbuilt_child(std::string keyword, Occurs occurs = Occurs::any);
    // A particular check, run at the end of the given step.
    TagGrammar &check(Step step, Check check);

    // ---- validation

    // Runs steps 2 to 8 of this grammar on `tag`. `chain` lists the grammars of the class and
    // its bases, this one first; the generic steps use all of them and run only when `generic`
    // is set. `valid` is the result so far (of the base classes); returns the new result.
    bool check(const SDL::SDLTag &tag, const TagLogger &logger, bool generic,
               const std::vector<const TagGrammar *> &chain, bool valid) const;

    bool is_deprecated() const { return _deprecated; }
    const std::vector<ValueRule> &values() const { return _values; }
    const std::vector<AttributeRule> &attributes() const { return _attributes; }
    const std::vector<ChildRule> &children() const { return _children; }

private:
    struct ParticularCheck {
        Step step;
        Check check;
    };

    bool _run_particular(Step step, const SDL::SDLTag &tag, const TagLogger &logger) const;
    bool _check_values(const SDL::SDLTag &tag, const TagLogger &logger) const;
    bool _check_attributes(const SDL::SDLTag &tag, const TagLogger &logger) const;
    bool _check_children(const SDL::SDLTag &tag, const TagLogger &logger) const;

    bool _deprecated = false;
    bool _open_values = false; // a value list or any_further_values: no too-many check
    std::vector<ValueRule> _values;
    std::vector<AttributeRule> _attributes;
    std::vector<ChildRule> _children;
    std::vector<ParticularCheck> _checks;
};

} // namespace Vantrel::Grammars
