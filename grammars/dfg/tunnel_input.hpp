// "tunnel-input": a data input whose table comes from another file that the engine runs through
// a tunnel, with parameters passed to it.
//
//     input node-id=0 {
//         tunnel-input "reports/orders.plov" {
//             pass-parameter "year" "2024"
//             column "Region"
//             stale-after 600
//         }
//     }
#pragma once

#include "grammars/dfg/data_input.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::DFG {

class InputColumn;

class TunnelInput : public TagClass<TunnelInput, NonPluginDataInput> {
public:
    static inline const std::string keyword = "tunnel-input";
    static constexpr std::uint32_t kind_number = DataInputKind::tunnel;
    // 'path' (a string); "trim" (a boolean); "pass-parameter" and "column" children, at most one
    // "include-other-columns" and the one-value child "stale-after" (an integer).
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The file that the tunnel runs.
    std::string path() const { return _text(0); }
    // Views of every "column" child, in order (possibly none).
    std::vector<std::unique_ptr<InputColumn>> columns() const;
    // The value of the first "stale-after" child, or nothing.
    std::optional<std::int64_t> stale_after() const;
    using TagBase::parameter_provisions;
    using TagBase::set_pass_parameters;

    // Puts the column's released tag right after the last "column", or at the end.
    void add_column(std::unique_ptr<InputColumn> column);
    // Replaces the "stale-after" children by one holding the seconds (where the first stood, at the
    // end when there was none) or, given nothing, only removes them.
    void set_stale_after(const std::optional<std::int64_t> &seconds);

    // A "tunnel-input" tag at the origin holding the path.
    static std::unique_ptr<TunnelInput> create(Origin origin, const std::string &path);
};

} // namespace Vantrel::Grammars::DFG
