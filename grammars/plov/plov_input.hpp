// "plov-input": the result of another plov as an input: a plov written inline as a "plov" child,
// or a stored plov request named by the value; "pass-parameter" children pass values to it.
//
//     plov-input name="top" {
//         plov { ... }
//         pass-parameter "region" "North"
//     }
#pragma once

#include "grammars/parameter_provision.hpp"
#include "grammars/plov/input.hpp"
#include "grammars/plov/plov_request.hpp"

#include <optional>
#include <string>

namespace Vantrel::Grammars::Plov {

class PlovInput : public TagClass<PlovInput, NonPluginDataInput> {
public:
    static inline const std::string keyword = "plov-input";
    static constexpr std::uint32_t kind_number = InputKind::plov_input;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The first value, substituted; empty when there is none.
    std::optional<std::string> path(const ParameterContext &context) const { return _optional_text(0, context); }
    // The path (or pattern) for finding the file: substituted, relative paths taken from
    // `directory`, refused when it leaves the project `root`; empty when there is none.
    std::optional<std::filesystem::path> resolved_path(const ParameterContext &context, const std::filesystem::path &root,
                                                       const std::filesystem::path &directory) const {
        return _optional_path(0, context, root, directory);
    }
    // The first "plov" child, or null.
    std::unique_ptr<Plov> plov() const { return _first_child<Plov>(); }
    using TagBase::parameter_provisions;

    static std::unique_ptr<PlovInput> create(const Origin &origin = Origin());
    void set_plov(const std::unique_ptr<Plov> &plov) { _set_single_child<Plov>(plov); }
};

} // namespace Vantrel::Grammars::Plov
