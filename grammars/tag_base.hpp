// The common base of the typed views of SDL tags, one class per tag kind of each grammar.
//
// Tag classes are declared with the TagClass and TagFamily templates of tag_class.hpp, which
// supply the casts, the keyword test, the builders' self-check, `clone` and the validation order;
// this base holds the tag and the owned flag and offers the accessor helpers that the classes'
// one-line accessors call.
#pragma once

#include "grammars/sdl_error.hpp"
#include "grammars/tag_logger.hpp"
#include "sdl/sdl_tag.hpp"

#include <boost/noncopyable.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars {

class ParameterContext;
class Property;
class CustomProperty;
class ParameterDeclaration;
class ParameterProvision;

class TagBase : private boost::noncopyable {
public:
    // Marks the constructor for a tag that the new object owns alone (builders and do_new).
    struct TakeOwnership {};

    // Views a tag: shares its data, does not own it.
    explicit TagBase(const SDL::SDLTag &tag);
    // Holds a tag nobody else refers to and may hand it out once with `release`.
    TagBase(SDL::SDLTag tag, TakeOwnership);
    virtual ~TagBase();

    // Whether the tag is valid; problems go to the logger's warning and error callbacks.
    virtual bool try_validate(const TagLogger &logger) const = 0;
    // A new object of the same class holding a deep copy of the tag, owned.
    virtual std::unique_ptr<TagBase> do_new() const = 0;

    // The owning deep copy, typed as the class of the object it is called through (tag classes
    // declare their own `clone` returning their class).
    std::unique_ptr<TagBase> clone() const { return do_new(); }

    // Hands the owned tag on (a handle to the same data) and clears the owned flag; throws
    // InternalError "sdl not owned" when the object does not own its tag (any more).
    SDL::SDLTag release();

    // The tag as SDL text, comments kept.
    std::string to_string() const;

    // Validates with the given warning callback (may be empty); the first error is thrown as an
    // SDLError with its origin and message.
    void validate(const TagLogger::Callback &warning) const;

    // The viewed tag. Copy it with SDLTag(sdl().data()) to share it: SDLTag's copy is deep.
    const SDL::SDLTag &sdl() const { return _tag; }
    const SDL::SDLTag &tag() const { return _tag; }
    bool owned() const { return _owned; }

protected:
    // The tag, for setters: changes reach every view of it.
    SDL::SDLTag &_mutable_tag() { return _tag; }

    // ---- value accessors (by position, counting from 0)

    // The value at `index`; AssertionFailureError "Assertion failed: sdl().values().size() > <index>"
    // when the tag has too few values.
    const SDL::SDLValue &_value(std::size_t index) const;
    // The value at `index`, or null when the tag has too few values.
    const SDL::SDLValue *_optional_value(std::size_t index) const;
    std::string _text(std::size_t index) const;
    std::string _text(std::size_t index, const ParameterContext &context) const;
    std::optional<std::string> _optional_text(std::size_t index) const;
    std::optional<std::string> _optional_text(std::size_t index, const ParameterContext &context) const;
    std::optional<Expressions::Expression> _optional_expression(std::size_t index,
                                                                const ParameterContext &context) const;
    // The text of the value at `index` as a path: substituted, taken from `directory` when
    // relative, and refused with VantrelError at the value when it leaves the project `root`
    // (apply_path of safe_substitution.hpp).
    std::filesystem::path _path(std::size_t index, const ParameterContext &context, const std::filesystem::path &root,
                                const std::filesystem::path &directory) const;
    std::optional<std::filesystem::path> _optional_path(std::size_t index, const ParameterContext &context,
                                                        const std::filesystem::path &root,
                                                        const std::filesystem::path &directory) const;
    // The texts of all values from `from` on as paths, each as `_path` gives it.
    std::vector<std::filesystem::path> _paths(std::size_t from, const ParameterContext &context,
                                              const std::filesystem::path &root,
                                              const std::filesystem::path &directory) const;
    // The text of the attribute as a path, as `_path` gives it (refused at the attribute's value);
    // empty when the attribute is absent.
    std::optional<std::filesystem::path> _attribute_path(const std::string &name, const ParameterContext &context,
                                                         const std::filesystem::path &root,
                                                         const std::filesystem::path &directory) const;
    // The value at `index` through the value form of the context's `apply`.
    SDL::SDLValue _substituted_value(std::size_t index, const ParameterContext &context) const;
    // The texts of all values from `from` on, as written / substituted each at its own origin.
    std::vector<std::string> _texts(std::size_t from) const;
    std::vector<std::string> _texts(std::size_t from, const ParameterContext &context) const;
    // All values from `from` on through the value form of the context's `apply`.
    std::vector<SDL::SDLValue> _substituted_values(std::size_t from, const ParameterContext &context) const;

    // ---- attribute accessors (the first attribute of that exact name)

    std::optional<std::string> _text_attribute(const std::string &name) const;
    std::optional<std::string> _text_attribute(const std::string &name, const ParameterContext &context) const;
    std::optional<bool> _boolean_attribute(const std::string &name) const;
    std::optional<std::int64_t> _integer_attribute(const std::string &name) const;
    // A number attribute (integer, fixed100 or double) as a double (SDLValue::to_double).
    std::optional<double> _number_attribute(const std::string &name) const;
    std::optional<Expressions::Expression> _expression_attribute(const std::string &name,
                                                                 const ParameterContext &context) const;
    // An attribute the grammar requires, as written; InternalError "Invalid tag state" when the
    // tag (never validated) lacks it.
    std::string _required_text_attribute(const std::string &name) const;
    std::string _required_text_attribute(const std::string &name, const ParameterContext &context) const;
    std::int64_t _required_integer_attribute(const std::string &name) const;
    bool _required_boolean_attribute(const std::string &name) const;

    // ---- accessors of children that carry one value

    // The first child with that keyword, or null.
    const SDL::SDLTag *_find_child(const std::string &keyword) const;
    // The value of a required child: InternalError "Invalid tag state" when there is none,
    // AssertionFailureError "Assertion failed: child.values().size() == 1" unless it has one value.
    const SDL::SDLValue &_child_value(const std::string &keyword) const;
    const SDL::SDLValue *_optional_child_value(const std::string &keyword) const;
    std::string _child_text(const std::string &keyword) const;
    std::string _child_text(const std::string &keyword, const ParameterContext &context) const;
    std::optional<std::string> _optional_child_text(const std::string &keyword) const;
    std::optional<std::string> _optional_child_text(const std::string &keyword, const ParameterContext &context) const;
    std::optional<bool> _optional_child_boolean(const std::string &keyword) const;
    // The integer of the first child with that keyword, or empty without one; AssertionFailureError
    // "Assertion failed: child.values()[i].type() == SDL::SDLValueType::SDL_INTEGER" when its one
    // value is no integer.
    std::optional<std::int64_t> _optional_child_integer(const std::string &keyword) const;
    // Whether a flag child with that keyword is present.
    bool _has_child(const std::string &keyword) const { return _find_child(keyword) != nullptr; }

    // ---- editing values and attributes (setters of owned objects; views share the change)

    // Replaces all values by the given ones, in order.
    void _set_values(std::vector<SDL::SDLValue> values);
    // Sets the attribute (replacing one of the same name, the new one at the end) or, with no
    // value, removes it.
    void _set_attribute(const std::string &name, std::optional<SDL::SDLValue> value);
    // Replaces every child with that keyword by one child carrying the single value, placed where
    // the first old one stood (at the end when there was none); with no value only removes.
    void _set_value_child(const std::string &keyword, std::optional<SDL::SDLValue> value);

    // ---- child tags as grammar objects (C is a tag class or a family, see tag_class.hpp)

    // A view of the first child that C accepts, or null.
    template <class C>
    std::unique_ptr<C> _first_child() const {
        for (const SDL::SDLTag &child : _tag.children())
            if (C::is_keyword(child.name())) return C::from_tag(child);
        return nullptr;
    }
    // A view of the first child that C accepts, which the grammar requires: InternalError
    // "Invalid tag state" when there is none.
    template <class C>
    std::unique_ptr<C> _required_child() const {
        std::unique_ptr<C> ret = _first_child<C>();
        if (!ret) throw VANTREL_INTERNAL_ERROR("Invalid tag state");
        return ret;
    }
    // Views of every child that C accepts, in document order.
    template <class C>
    std::vector<std::unique_ptr<C>> _children_of() const {
        std::vector<std::unique_ptr<C>> ret;
        for (const SDL::SDLTag &child : _tag.children())
            if (C::is_keyword(child.name())) ret.push_back(C::from_tag(child));
        return ret;
    }
    // Replaces every child that C accepts by the released tags of `objects`, placed where the
    // first old one stood (at the end when there was none), in the given order. An object that
    // does not own its tag raises InternalError "sdl not owned"; the old children are gone and
    // the objects before it are in place by then. The objects are consumed.
    template <class C>
    void _set_children(std::vector<std::unique_ptr<C>> objects) {
        std::size_t position = _remove_children(&C::is_keyword);
        for (std::unique_ptr<C> &object : objects) _tag.insert_child(position++, object->release());
    }
    // Replaces every child that C accepts by the released tag of `object`, placed where the
    // first old one stood (at the end when there was none); a null object only removes. The
    // object stays with the caller as a view of the inserted tag.
    template <class C>
    void _set_single_child(const std::unique_ptr<C> &object) {
        std::size_t position = _remove_children(&C::is_keyword);
        if (object) _tag.insert_child(position, object->release());
    }
    // Inserts the released tag of `object` right after the last child that C accepts, or at the
    // end when there is none; an object that does not own its tag raises InternalError "sdl not
    // owned". The object is consumed.
    template <class C>
    void _add_child(std::unique_ptr<C> object) {
        std::size_t position = _tag.children().size();
        for (std::size_t i = _tag.children().size(); i-- > 0;) {
            if (C::is_keyword(_tag.children()[i].name())) {
                position = i + 1;
                break;
            }
        }
        _tag.insert_child(position, object->release());
    }
    // Removes every child whose name the test accepts, last to first; returns the index of the
    // first removed child, or the number of children left when none was removed.
    std::size_t _remove_children(bool (*accepts)(const std::string &));

    // ---- child lists that many grammars share (classes that have them make them public)

    std::vector<std::unique_ptr<Property>> properties() const;
    std::vector<std::unique_ptr<CustomProperty>> custom_properties() const;
    void set_properties(std::vector<std::unique_ptr<Property>> properties);
    void set_custom_properties(std::vector<std::unique_ptr<CustomProperty>> properties);
    std::vector<std::unique_ptr<ParameterDeclaration>> parameter_declarations() const;
    std::vector<std::unique_ptr<ParameterProvision>> parameter_provisions() const;
    void set_pass_parameters(std::vector<std::unique_ptr<ParameterProvision>> provisions);

private:
    SDL::SDLTag _tag;
    bool _owned;
};

} // namespace Vantrel::Grammars
