// "expand": an operation that turns every row of its input into one row per value of the range
// between the row's start and end values; the new column takes the start column's place and the
// end column is dropped.
//
//     expand node-id=2 {
//         start-column "FirstYear"
//         end-column "LastYear"
//         output-column "Year" { label "Year" }
//     }
#pragma once

#include "grammars/dfg/column_definition.hpp"
#include "grammars/dfg/node.hpp"

namespace Vantrel::Grammars::DFG {

// The column an expand writes the range's values to.
class ExpandOutputColumn : public NamedColumn<ExpandOutputColumn> {
public:
    static inline const std::string keyword = "output-column";
    static constexpr std::uint32_t kind_number = ColumnKind::expand_output;
    using NamedColumn::NamedColumn;
};

class Expand : public TagClass<Expand, Operation> {
public:
    static inline const std::string keyword = "expand";
    static constexpr std::uint32_t kind_number = NodeKind::expand;
    // Exactly one each of "start-column" and "end-column" (one string) and "output-column".
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The texts of the first "start-column" and "end-column" children; InternalError "Invalid tag
    // state" when the child is missing.
    std::string start_column() const;
    std::string end_column() const;
    // A view of the first "output-column" child; InternalError "Invalid tag state" when there is
    // none.
    std::unique_ptr<ExpandOutputColumn> output_column() const { return _required_child<ExpandOutputColumn>(); }

    // The children "start-column" and "end-column" (at the tag's origin), then the output
    // column's released tag.
    static std::unique_ptr<Expand> create(Origin origin, const std::string &start, const std::string &end,
                                          std::unique_ptr<ExpandOutputColumn> output);
};

} // namespace Vantrel::Grammars::DFG
