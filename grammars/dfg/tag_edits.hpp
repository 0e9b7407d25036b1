// Reading and changing the children and attributes of DFG tags: the one-value children, flag
// children and attributes that many DFG classes carry, and the placement rules of their setters
// and adders.
//
// Setters replace: they remove every child of their keyword and put the new one where the first
// removed one stood, or at the end when there was none. Adders put their child right after the
// last child of the same kind, or at the end. Everything they add carries the empty origin.
#pragma once

#include "sdl/sdl_tag.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::Grammars::DFG::detail {

// The only value of the first child named `keyword`, which must have the given type; null when
// there is no such child. AssertionFailureError "Assertion failed: child.values().size() == 1"
// when the child holds another number of values, and "Assertion failed: child.values()[i].type()
// == SDL::SDLValueType::SDL_STRING" (or the expected type) when its value has another type.
const SDL::SDLValue *child_value(const SDL::SDLTag &tag, std::string_view keyword, SDL::SDLValueType type);
std::optional<std::string> child_string(const SDL::SDLTag &tag, std::string_view keyword);
std::optional<bool> child_boolean(const SDL::SDLTag &tag, std::string_view keyword);
std::optional<std::int64_t> child_integer(const SDL::SDLTag &tag, std::string_view keyword);
// The string values of every child named `keyword`, children in document order and values in
// order. AssertionFailureError "Assertion failed: !child.values().empty()" for such a child without
// values, "Assertion failed: child.values()[i].type() == SDL::SDLValueType::SDL_STRING" for a value
// that is no string.
std::vector<std::string> child_strings(const SDL::SDLTag &tag, std::string_view keyword);
// The texts of all values of the tag, in order; AssertionFailureError "Assertion failed:
// !ret.empty()" when it has none (and the string assertion of the value for one that is no string).
std::vector<std::string> value_texts(const SDL::SDLTag &tag);
// The string of a child that validation requires: InternalError "Invalid tag state" when the
// tag has no child of that name, the assertions of `child_value` otherwise.
std::string required_child_string(const SDL::SDLTag &tag, std::string_view keyword);

// Whether a child of that name exists.
bool has_child(const SDL::SDLTag &tag, std::string_view keyword);

// Removes every child that `accepts` (a keyword test) or that has the name `keyword`, from the
// last to the first; returns the index of the first removed child, or the number of children
// left when none was removed.
std::size_t remove_children(SDL::SDLTag &tag, bool (*accepts)(const std::string &));
std::size_t remove_children(SDL::SDLTag &tag, std::string_view keyword);

// The index right after the last child that `accepts` (or of the name `keyword`), or the number
// of children when there is none: where an adder inserts.
std::size_t after_last(const SDL::SDLTag &tag, bool (*accepts)(const std::string &));
std::size_t after_last(const SDL::SDLTag &tag, std::string_view keyword);

// Replaces the children `keyword` by one child holding the value, or removes them when there is
// no value.
void set_value_child(SDL::SDLTag &tag, const std::string &keyword, const std::optional<SDL::SDLValue> &value);
// Replaces the flag children `keyword` by one empty child when `present`, else removes them.
void set_flag_child(SDL::SDLTag &tag, const std::string &keyword, bool present);
// Sets the attribute (replacing one of the same name; the new one goes last) or removes it.
void set_attribute(SDL::SDLTag &tag, const std::string &name, const std::optional<SDL::SDLValue> &value);

// The integer of an attribute that validation requires: InternalError "Invalid tag state" when
// the tag lacks it; the value's own assertion when it is no integer.
std::int64_t required_integer_attribute(const SDL::SDLTag &tag, const std::string &name);
// The text of an attribute that validation requires, likewise.
std::string required_string_attribute(const SDL::SDLTag &tag, const std::string &name);

// Appends the released tags of the objects (tag-class objects that own their tags) as children,
// in order, for builders. An object that does not own its tag raises InternalError "sdl not
// owned"; the objects before it are appended by then.
template <class Objects>
void append_released(SDL::SDLTag &tag, Objects &objects) {
    for (auto &object : objects) tag.add_child(object->release());
}

// Puts the released tag of `object` (a tag-class object that owns its tag) right after the last
// child that `accepts`, or at the end: the adders' placement. An object that does not own its tag
// raises InternalError "sdl not owned" and leaves the tag unchanged.
template <class Object>
void add_released(SDL::SDLTag &tag, bool (*accepts)(const std::string &), const Object &object) {
    SDL::SDLTag child = object->release();
    tag.insert_child(after_last(tag, accepts), std::move(child));
}

// Optional values for setters: a string or boolean value with the empty origin.
std::optional<SDL::SDLValue> string_value(const std::optional<std::string> &text);
std::optional<SDL::SDLValue> boolean_value(const std::optional<bool> &flag);
std::optional<SDL::SDLValue> integer_value(const std::optional<std::int64_t> &number);

// Adds a "custom-property" child holding the name and a copy of the value right after the last
// "custom-property" child, or at the end.
void add_custom_property(SDL::SDLTag &tag, const std::string &name, const SDL::SDLValue &value);

} // namespace Vantrel::Grammars::DFG::detail
