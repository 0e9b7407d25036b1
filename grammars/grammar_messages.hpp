// The message patterns of grammar validation and casts, and the filling of their "%s" slots.
//
// Every grammar reports with these patterns so that the texts users see are the same in every
// tag class; tests compare them byte for byte.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Vantrel::Grammars::Messages {

inline constexpr std::string_view invalid_tag = "Invalid tag '%s', expected '%s'";
inline constexpr std::string_view invalid_family_tag = "Invalid tag '%s', expected one of: ";
inline constexpr std::string_view deprecated_tag = "Tag '%s' is deprecated";
inline constexpr std::string_view not_enough_values = "Not enough values for '%s'";
inline constexpr std::string_view too_many_values = "Too many values for '%s'";
inline constexpr std::string_view expected_string = "Invalid type for %s, expected string but got %s";
inline constexpr std::string_view expected_boolean = "Invalid type for %s, expected boolean but got %s";
inline constexpr std::string_view expected_integer = "Invalid type for %s, expected integer but got %s";
inline constexpr std::string_view expected_expression = "Invalid type for %s, expected expression but got %s";
inline constexpr std::string_view expected_number = "Invalid type for %s, expected a number but got %s";
inline constexpr std::string_view missing_attribute = "Missing '%s' attribute for '%s'";
inline constexpr std::string_view unexpected_attribute = "Unexpected attribute '%s' for '%s'";
inline constexpr std::string_view duplicate_tag = "Duplicate '%s' tag";
inline constexpr std::string_view missing_tag = "Missing '%s' tag in '%s'";
inline constexpr std::string_view child_not_enough_values = "Not enough values for '%s' tag";
inline constexpr std::string_view child_too_many_values = "Too many values for '%s' tag";
inline constexpr std::string_view child_too_many_children = "Too many children for '%s' tag";
inline constexpr std::string_view unexpected_tag = "Unexpected tag '%s' for '%s'";
// A keyword of a family or child kind whose class is not built yet (family_table.hpp).
inline constexpr std::string_view unbuilt_tag = "Tag '%s' is not supported yet";

// "Invalid tag '<name>', expected one of: 'a', 'b', 'c'" with the given keywords.
std::string invalid_family_tag_message(std::string_view name, const std::vector<std::string> &keywords);

// The pattern with each "%s" replaced by the next argument, in order. A pattern with more
// slots than arguments keeps the extra slots as written; surplus arguments are ignored.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> arguments);

} // namespace Vantrel::Grammars::Messages
