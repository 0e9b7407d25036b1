// Input operations: the child tags of an input that transform its table before it is used
// (filter rows, add, replace, copy, rename or remove columns, sort, join, look up, break, chop,
// expand, rotate, squash). This header declares the family whole: its kind numbers, its two
// levels and the keyword table (input_operation.cpp) that the operation classes join as they are
// built.
#pragma once

#include "grammars/tag_class.hpp"

#include <cstdint>
#include <string>
#include <tuple>

namespace Vantrel::Grammars::Plov {

// The kind numbers of the input operations, in pre-order over their class tree: the nine
// operations an Osprel also takes directly (2 to 10, alphabetical), then "add" with its
// subclass "replace", then the rest (alphabetical).
namespace InputOperationKind {
inline constexpr std::uint32_t input_operation = 0; // abstract
inline constexpr std::uint32_t osprel_input_operation = 1; // abstract
inline constexpr std::uint32_t breaks = 2;
inline constexpr std::uint32_t chop = 3;
inline constexpr std::uint32_t expand = 4;
inline constexpr std::uint32_t filter = 5;
inline constexpr std::uint32_t keep = 6;
inline constexpr std::uint32_t lookup = 7;
inline constexpr std::uint32_t remove = 8;
inline constexpr std::uint32_t rotate = 9;
inline constexpr std::uint32_t squash = 10;
inline constexpr std::uint32_t add = 11;
inline constexpr std::uint32_t replace = 12;
inline constexpr std::uint32_t copy = 13;
inline constexpr std::uint32_t join = 14;
inline constexpr std::uint32_t rename = 15;
inline constexpr std::uint32_t sort = 16;
} // namespace InputOperationKind

class InputBreaks;
class InputChop;
class InputExpand;
class InputFilter;
class InputKeep;
class InputLookup;
class InputRemove;
class InputRotate;
class InputSquash;
class InputAdd;
class InputReplace;
class InputCopy;
class InputJoin;
class InputRename;
class InputSort;

// Any input operation. Every operation accepts the optional string attribute "name".
class InputOperation : public TagFamily<InputOperation> {
public:
    static constexpr std::uint32_t kind_number = InputOperationKind::input_operation;
    static constexpr KindRange kinds{InputOperationKind::input_operation, InputOperationKind::sort};
    static constexpr const char *family_name = "InputOperation";
    // The concrete classes that `visit` serves (complete where `visit` is called: include
    // grammars/plov/plov_grammar.hpp).
    using Members = std::tuple<InputBreaks, InputChop, InputExpand, InputFilter, InputKeep, InputLookup, InputRemove,
                               InputRotate, InputSquash, InputAdd, InputReplace, InputCopy, InputJoin, InputRename,
                               InputSort>;
    static const FamilyTable<InputOperation> &family_table();
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;
};

// The nine operations an Osprel also takes as direct children.
class OsprelInputOperation : public TagFamily<OsprelInputOperation, InputOperation> {
public:
    static constexpr std::uint32_t kind_number = InputOperationKind::osprel_input_operation;
    static constexpr KindRange kinds{InputOperationKind::osprel_input_operation, InputOperationKind::squash};
    static constexpr const char *family_name = "OsprelInputOperation";
    using TagFamily::TagFamily;
};

} // namespace Vantrel::Grammars::Plov
