// "multi-arrange": an arrange over several inputs (an even number, two or more) that also carries
// the summary column definitions whose columns the arrangement needs.
//
//     multi-arrange node-id=6 {
//         dimension "Region"
//         column "Sales" `sum(Sales)`
//         for-aux
//     }
#pragma once

#include "grammars/dfg/arrange.hpp"
#include "grammars/dfg/summaries.hpp"

#include <vector>

namespace Vantrel::Grammars::DFG {

class MultiArrange : public TagClass<MultiArrange, Arrange> {
public:
    static inline const std::string keyword = "multi-arrange";
    static constexpr std::uint32_t kind_number = NodeKind::multi_arrange;
    // "column" children (summary column definitions), any number, beside those of "arrange".
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().child(SummaryColumnSpec::child_rule());
        return grammar;
    }
    using TagClass::TagClass;

    // The "column" children, possibly none.
    std::vector<std::unique_ptr<SummaryColumnSpec>> columns() const { return _children_of<SummaryColumnSpec>(); }
    // Replaces the "column" children by the definitions' released tags, where the first stood.
    void set_columns(std::vector<std::unique_ptr<SummaryColumnSpec>> columns) { _set_children(std::move(columns)); }

    static std::unique_ptr<MultiArrange> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

} // namespace Vantrel::Grammars::DFG
