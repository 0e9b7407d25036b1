// "chop": an operation that cuts the text of one input column into pieces at a delimiter and
// gives the pieces as a new column, described by the required "output" child.
//
//     chop "Tags" delimiter="tab" trim=false {
//         output "Tag" { label "One tag" }
//     }
//
// Absent attributes mean: "delimiter" ",", "trim" true, "quotes" true.
#pragma once

#include "grammars/dfg/column_definition.hpp"
#include "grammars/dfg/node.hpp"

#include <optional>

namespace Vantrel::Grammars::DFG {

// The column a chop writes its pieces to: a column definition named "output".
class ChopOutputColumn : public NamedColumn<ChopOutputColumn> {
public:
    static inline const std::string keyword = "output";
    static constexpr std::uint32_t kind_number = ColumnKind::chop_output;
    using NamedColumn::NamedColumn;
};

class Chop : public TagClass<Chop, Operation> {
public:
    static inline const std::string keyword = "chop";
    static constexpr std::uint32_t kind_number = NodeKind::chop;
    // 'input', a string; "delimiter" (string), "trim" and "quotes" (booleans); exactly one
    // "output" child.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The name of the column to cut.
    std::string input() const { return _text(0); }
    // A view of the first "output" child; InternalError "Invalid tag state" when there is none.
    std::unique_ptr<ChopOutputColumn> output() const { return _required_child<ChopOutputColumn>(); }

    // Set the attribute (replacing one of the same name) or, given nothing, remove it.
    void set_delimiter(const std::optional<std::string> &delimiter);
    void set_trim(const std::optional<bool> &trim);

    // The input column's name as the only value and the output column's released tag as the
    // only child.
    static std::unique_ptr<Chop> create(Origin origin, const std::string &input,
                                        std::unique_ptr<ChopOutputColumn> &&output);
};

} // namespace Vantrel::Grammars::DFG
