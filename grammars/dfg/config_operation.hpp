// The configuration tags of a DFG script: graph-wide settings beside the nodes and edges of its
// "dfg" root ("calendar", "default-calendar", "locale").
//
//     dfg {
//         calendar "Fiscal" type="fiscal" { ... }
//         default-calendar "Fiscal"
//         locale "en_US"
//         ...
//     }
//
// The kind numbers and keywords are in dfg_kinds.hpp; the class of each keyword in the cast table
// of config_casts.cpp.
#pragma once

#include "grammars/dfg/dfg_family.hpp"

#include <tuple>

namespace Vantrel::Grammars::DFG {

class CalendarConfig;
class DefaultCalendarOperation;
class Locale;

class ConfigOperation : public DfgFamily<ConfigOperation> {
public:
    static constexpr std::uint32_t kind_number = ConfigKind::config_operation;
    static constexpr const auto &kind_table = config_kinds;
    static constexpr const auto &keywords = config_keywords;
    using Concrete = std::tuple<CalendarConfig, DefaultCalendarOperation, Locale>;
    static const std::vector<CastRow<ConfigOperation>> &casts();
    using DfgFamily::DfgFamily;
};

} // namespace Vantrel::Grammars::DFG
