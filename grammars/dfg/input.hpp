// "input": the node through which a table enters the graph. It wraps one data input, which says
// where the table comes from.
//
//     input node-id=0 {
//         ledra-input "data/sales.ledra"
//     }
//     input node-id=1 {
//         tunnel-input "tunnel/orders"
//         original-reference-path "orders/2024"
//     }
#pragma once

#include "grammars/dfg/node.hpp"

#include <optional>
#include <string>

namespace Vantrel::Grammars::DFG {

class DataInput;

class Input : public TagClass<Input, Node> {
public:
    static inline const std::string keyword = "input";
    static constexpr std::uint32_t kind_number = NodeKind::input;
    // One data input ("data-input" in messages) and one "original-reference-path" at most.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // A view of the first data-input child, or null.
    std::unique_ptr<DataInput> data_input() const;
    std::optional<std::string> original_reference_path() const;

    // Replaces every data-input child by the input's released tag, where the first stood; a null
    // input only removes. The input must own its tag.
    void set_data_input(std::unique_ptr<DataInput> input);
    void set_original_reference_path(const std::optional<std::string> &path);

    // An empty "input" node; the data input and "node-id" are set afterwards.
    static std::unique_ptr<Input> create();
    static std::unique_ptr<Input> create(Origin origin);
};

} // namespace Vantrel::Grammars::DFG
