// "external": an operation that hands its inputs to programs outside the engine and reads their
// result back. Its inputs are written as Ledra files into the working directory, the commands run
// there one after the other, and the output file they leave is the node's table.
//
//     external node-id=4 {
//         commands "score-customers --in customers.ledra --out scored.ledra"
//         paths-for-tokens "models/score.bin"
//         working-dir "work/scoring"
//         input-ledras "customers"
//         output "scored"
//         columns "Customer" "Score"
//         stale-after 86400
//     }
//
// "commands", "paths-for-tokens", "input-ledras" and "columns" may repeat; their values join into
// one list in document order. Only the first value of each child is type-checked. Nothing builds
// these tags: they come from scripts users write.
#pragma once

#include "grammars/dfg/node.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::DFG {

class External : public TagClass<External, Operation> {
public:
    static inline const std::string keyword = "external";
    static constexpr std::uint32_t kind_number = NodeKind::external;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The string values of every child of the name, in document order. AssertionFailureError
    // "Assertion failed: !child.values().empty()" for such a child without values and the
    // SDL_STRING assertion for a value that is no string; `commands` and `paths_for_tokens` also
    // "Assertion failed: !ret.empty()" when the list is empty.
    std::vector<std::string> commands() const;
    std::vector<std::string> paths_for_tokens() const;
    std::vector<std::string> input_ledras() const;
    std::vector<std::string> columns() const;
    // The value of the first child of the name; InternalError "Invalid tag state" when the required
    // "working-dir" or "output" is missing.
    std::string working_dir() const;
    std::string output() const;
    std::optional<std::string> project_name() const;
    std::optional<std::string> dataroot() const;
    std::optional<std::int64_t> stale_after() const;
};

} // namespace Vantrel::Grammars::DFG
