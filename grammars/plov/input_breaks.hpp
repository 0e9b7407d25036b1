// "breaks" marks the group boundaries of the rows by key columns and adds break columns;
// "chop" cuts the values of a string column at a delimiter.
//
//     breaks {
//         column "Region"
//         first "Is first"
//         index "Position"
//     }
//     chop "Tags" delimiter="comma" trim=true quotes=false {
//         output "Tag"
//     }
#pragma once

#include "grammars/plov/breaks_column.hpp"
#include "grammars/plov/input_operation.hpp"
#include "grammars/plov/join_key.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

class InputBreaks : public TagClass<InputBreaks, OsprelInputOperation> {
public:
    static inline const std::string keyword = "breaks";
    static constexpr std::uint32_t kind_number = InputOperationKind::breaks;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The key columns; "Assertion failed: !ret.empty()" when there is none.
    std::vector<std::unique_ptr<KeepColumn>> columns() const;
    std::unique_ptr<BreaksColumnFirst> first() const { return _first_child<BreaksColumnFirst>(); }
    std::unique_ptr<BreaksColumnLast> last() const { return _first_child<BreaksColumnLast>(); }
    std::unique_ptr<BreaksColumnIndex> index() const { return _first_child<BreaksColumnIndex>(); }
    std::unique_ptr<BreaksColumnLevel> level() const { return _first_child<BreaksColumnLevel>(); }
};

class InputChop : public TagClass<InputChop, OsprelInputOperation> {
public:
    static inline const std::string keyword = "chop";
    static constexpr std::uint32_t kind_number = InputOperationKind::chop;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string input(const ParameterContext &context) const { return _text(0, context); }
    std::optional<std::string> delimiter(const ParameterContext &context) const {
        return _text_attribute("delimiter", context);
    }
    std::optional<bool> quotes() const { return _boolean_attribute("quotes"); }
    // The first "output" child's value, substituted; empty without one.
    std::optional<std::string> output(const ParameterContext &context) const {
        return _optional_child_text("output", context);
    }
};

} // namespace Vantrel::Grammars::Plov
