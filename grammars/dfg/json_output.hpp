// "json-output": an output node that writes the table reaching it to a JSON file.
//
//     json-output "out/orders.json" node-id=9 {
//         only-if-different true
//     }
#pragma once

#include "grammars/dfg/node.hpp"

#include <optional>
#include <string>

namespace Vantrel::Grammars::DFG {

class JsonOutput : public TagClass<JsonOutput, Output> {
public:
    static inline const std::string keyword = "json-output";
    static constexpr std::uint32_t kind_number = NodeKind::json_output;
    // 'path' (a string); the one-value child "only-if-different" (a boolean).
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The path of the file to write.
    std::string path() const { return _text(0); }
    // Whether to leave a file of the same content alone; nothing when the child is absent.
    std::optional<bool> only_if_different() const;
    // Replaces the "only-if-different" children by one holding the flag (where the first stood, at
    // the end when there was none) or, given nothing, only removes them.
    void set_only_if_different(const std::optional<bool> &only);

    static std::unique_ptr<JsonOutput> create(Origin origin, const std::string &path);
};

} // namespace Vantrel::Grammars::DFG
