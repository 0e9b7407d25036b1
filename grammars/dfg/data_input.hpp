// The data inputs of a DFG script: the tag inside an "input" node that says where the node's
// table comes from and how to read it.
//
//     input node-id=0 {
//         ledra-input "sales.ledra" name="sales" limit-rows=1000 {
//             prefix "s_"
//         }
//     }
//
// Every data input may carry the attributes "name" (a string) and "limit-rows" (an integer) and
// one "prefix" child. `DataInput` is the family root; `NonPluginDataInput` covers every input but
// "plugin-input"; `SqlInput` the three SQL inputs and `TextInputBase` the two text inputs. The
// kind numbers and keyword lists are in dfg_kinds.hpp; the class of each keyword in the cast table
// of data_input_casts.cpp.
#pragma once

#include "grammars/dfg/dfg_family.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

namespace Vantrel::Grammars::DFG {

class LedraInput;
class PrefixColumn;

class DataInput : public DfgFamily<DataInput> {
public:
    static constexpr std::uint32_t kind_number = DataInputKind::data_input;
    static constexpr const auto &kind_table = data_input_kinds;
    static constexpr const auto &keywords = data_input_keywords;
    // The concrete data-input classes, for `visit` (in kind order).
    using Concrete = std::tuple<LedraInput>;
    // The class of each data-input keyword (data_input_casts.cpp).
    static const std::vector<CastRow<DataInput>> &casts();

    // The shared items: "name", "limit-rows" and one "prefix" child.
    static const TagGrammar &grammar();
    using DfgFamily::DfgFamily;

    // The "name" attribute, or nothing.
    std::optional<std::string> name() const { return _text_attribute("name"); }
    // The "limit-rows" attribute, or nothing.
    std::optional<std::int64_t> limit_rows() const { return _integer_attribute("limit-rows"); }
    // A view of the first "prefix" child, or null.
    std::unique_ptr<PrefixColumn> prefix() const;

    // Sets "limit-rows" (the new attribute goes last) or, given nothing, removes it.
    void set_limit_rows(const std::optional<std::int64_t> &limit);
    // Replaces the "prefix" children by the prefix's released tag, where the first stood (at the
    // end when there was none); a null prefix only removes. The prefix must own its tag; it stays
    // with the caller as a view of the inserted child.
    void set_prefix(const std::unique_ptr<PrefixColumn> &prefix);
};

// Every data input but "plugin-input".
class NonPluginDataInput : public DfgFamily<NonPluginDataInput, DataInput> {
public:
    static constexpr std::uint32_t kind_number = DataInputKind::non_plugin;
    static constexpr const auto &keywords = non_plugin_data_input_keywords;
    using DfgFamily::DfgFamily;
};

// "odbc-input", "pgsql-input" and "sqlite-input".
class SqlInput : public DfgFamily<SqlInput, NonPluginDataInput> {
public:
    static constexpr std::uint32_t kind_number = DataInputKind::sql;
    static constexpr const auto &keywords = sql_input_keywords;
    using DfgFamily::DfgFamily;
};

// "text-input" and "list-input".
class TextInputBase : public DfgFamily<TextInputBase, NonPluginDataInput> {
public:
    static constexpr std::uint32_t kind_number = DataInputKind::text_base;
    static constexpr const auto &keywords = text_input_keywords;
    using DfgFamily::DfgFamily;
};

} // namespace Vantrel::Grammars::DFG
