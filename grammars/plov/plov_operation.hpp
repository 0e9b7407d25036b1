// Plov operations: the ordered steps of a plov after its Osprel ("filter", "jump",
// "detail-window", "window"). The family is declared whole here, with its kind numbers; the
// keyword table (plov_operation.cpp) lists every keyword and the classes fill their rows as they
// are built. "filter" is defined here:
//
//     filter `Region = "North"`
#pragma once

#include "grammars/tag_class.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

namespace Vantrel::Grammars::Plov {

// The kind numbers of the plov operations, in pre-order over their class tree: a jump has a
// kind 2 or 3, a window 4 to 6.
namespace PlovOperationKind {
inline constexpr std::uint32_t plov_operation = 0; // abstract
inline constexpr std::uint32_t filter = 1;
inline constexpr std::uint32_t jump = 2;
inline constexpr std::uint32_t jump_deprecated = 3;
inline constexpr std::uint32_t window = 4; // abstract
inline constexpr std::uint32_t detail_window = 5;
inline constexpr std::uint32_t summary_window = 6;
} // namespace PlovOperationKind

class PlovFilter;
class Jump;
class JumpDeprecated;
class DetailWindow;
class SummaryWindow;

class PlovOperation : public TagFamily<PlovOperation> {
public:
    static constexpr std::uint32_t kind_number = PlovOperationKind::plov_operation;
    static constexpr KindRange kinds{PlovOperationKind::plov_operation, PlovOperationKind::summary_window};
    static constexpr const char *family_name = "PlovOperation";
    // The concrete classes that `visit` serves (complete where `visit` is called: include
    // grammars/plov/plov_grammar.hpp).
    using Members = std::tuple<PlovFilter, Jump, JumpDeprecated, DetailWindow, SummaryWindow>;
    static const FamilyTable<PlovOperation> &family_table();
    using TagFamily::TagFamily;
};

// "filter": the row filter of a plov, one expression.
class PlovFilter : public TagClass<PlovFilter, PlovOperation> {
public:
    static inline const std::string keyword = "filter";
    static constexpr std::uint32_t kind_number = PlovOperationKind::filter;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The expression with the request's parameters substituted.
    Expressions::Expression expression(const ParameterContext &context) const;

    static std::unique_ptr<PlovFilter> create(const Expressions::Expression &expression, const Origin &origin = Origin());
};

} // namespace Vantrel::Grammars::Plov
