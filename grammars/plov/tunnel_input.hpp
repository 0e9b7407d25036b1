// "tunnel-input": the rows of another file of the project, obtained through the engine's tunnel
// service, which gets the parameters that the "pass-parameter" children provide (one without a
// value passes on the request's own value).
//
//     tunnel-input "shared/regions.plov" name="Regions" limit-rows=1000 {
//         pass-parameter "year" "2024"
//         column "Region" type="string"
//         include-other-columns
//         stale-after 3600
//     }
#pragma once

#include "grammars/parameter_provision.hpp"
#include "grammars/plov/input.hpp"
#include "grammars/plov/input_column.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

class TunnelInput : public TagClass<TunnelInput, NonPluginDataInput> {
public:
    static inline const std::string keyword = "tunnel-input";
    static constexpr std::uint32_t kind_number = InputKind::tunnel_input;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The first value, substituted: a file pattern of the project matching one file.
    std::string path(const ParameterContext &context) const { return _text(0, context); }
    // The pattern for finding the file: substituted, relative paths taken from `directory`,
    // refused (VantrelError at the value) when it leaves the project `root`.
    std::filesystem::path resolved_path(const ParameterContext &context, const std::filesystem::path &root,
                                        const std::filesystem::path &directory) const {
        return _path(0, context, root, directory);
    }
    std::optional<bool> trim() const { return _boolean_attribute("trim"); }
    using TagBase::parameter_provisions;
    std::vector<std::unique_ptr<InputColumn>> input_columns() const { return _children_of<InputColumn>(); }
    std::unique_ptr<IncludeOtherColumns> include_other_columns() const { return _first_child<IncludeOtherColumns>(); }
    // The first "stale-after" child's integer (seconds), not substituted; empty without one.
    std::optional<std::int64_t> stale_after() const { return _optional_child_integer("stale-after"); }

    static std::unique_ptr<TunnelInput> create(const std::string &path, const Origin &origin = Origin());
    // Each inserts after the last child of its kind (at the end when there is none).
    void add_pass_parameter(std::unique_ptr<ParameterProvision> provision) {
        _add_child<ParameterProvision>(std::move(provision));
    }
    void add_input_column(std::unique_ptr<InputColumn> column) { _add_child<InputColumn>(std::move(column)); }
    void set_stale_after(std::optional<std::int64_t> seconds);
};

} // namespace Vantrel::Grammars::Plov
