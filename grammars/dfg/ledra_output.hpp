// "ledra-output": an output node that writes the table reaching it to a Ledra file.
//
//     ledra-output "out/result.ledra" node-id=7 {
//         diagnostic "source" "nightly run"
//         property "Description" "Sales by region"
//         not-if-cache-entries-older-than "data/sales.ledra"
//     }
#pragma once

#include "grammars/dfg/node.hpp"

#include <optional>
#include <vector>

namespace Vantrel::Grammars::DFG {

class Diagnostic;

class LedraOutput : public TagClass<LedraOutput, Output> {
public:
    static inline const std::string keyword = "ledra-output";
    static constexpr std::uint32_t kind_number = NodeKind::ledra_output;
    // 'path'; "diagnostic", "custom-property" and "property" children; the one-value children
    // "not-if-cache-entries-older-than" and "hash-of-existing-ledra".
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The path of the file to write.
    std::string path() const { return _text(0); }
    std::vector<std::unique_ptr<Diagnostic>> diagnostics() const;
    using TagBase::custom_properties;
    using TagBase::properties;
    std::optional<std::string> not_if_cache_entries_older_than() const;
    std::optional<std::string> hash_of_existing_ledra() const;

    // Each inserts the property's released tag right after the last child of its keyword, or at
    // the end; the property must own its tag.
    void add_custom_property(std::unique_ptr<CustomProperty> property);
    void add_property(std::unique_ptr<Property> property);

    static std::unique_ptr<LedraOutput> create(Origin origin, const std::string &path);
};

} // namespace Vantrel::Grammars::DFG
