// "osprel-input": the result of another Osprel as an input. Its value is the path of that
// Osprel's file; "pass-parameter" children give values to the parameters it takes; input
// operations may follow.
//
//     osprel-input "plans/base.osprel" {
//         pass-parameter "region" "North"
//     }
#pragma once

#include "grammars/parameter_provision.hpp"
#include "grammars/plov/input.hpp"

#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

class OsprelInput : public TagClass<OsprelInput, Input> {
public:
    static inline const std::string keyword = "osprel-input";
    static constexpr std::uint32_t kind_number = InputKind::osprel_input;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The path as written with its parameters substituted.
    std::string path(const ParameterContext &context) const { return _text(0, context); }
    // The path for opening the file: substituted, relative paths taken from `directory`, refused
    // when it leaves the project `root`.
    std::filesystem::path resolved_path(const ParameterContext &context, const std::filesystem::path &root,
                                        const std::filesystem::path &directory) const {
        return _path(0, context, root, directory);
    }
    std::string raw_path() const { return _text(0); }
    using TagBase::parameter_provisions;
    std::vector<std::unique_ptr<InputOperation>> input_operations() const { return _children_of<InputOperation>(); }

    static std::unique_ptr<OsprelInput> create(const std::string &path, const Origin &origin = Origin());
    void add_pass_parameter(std::unique_ptr<ParameterProvision> provision) {
        _add_child<ParameterProvision>(std::move(provision));
    }
};

} // namespace Vantrel::Grammars::Plov
