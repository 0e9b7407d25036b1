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
// "plugin-input"; `SqlInput` (sql_input.hpp) the three SQL inputs and `TextInputBase`
// (text_input.hpp) the two text inputs. The kind numbers and keyword lists are in dfg_kinds.hpp;
// the class of each keyword in the cast table of data_input_casts.cpp.
//
// Several inputs shape the set of columns they deliver with the same children (column_set.hpp):
// "include-other-columns", "drop-column" and the warning switches "similar-values-warning" and
// "date-range-warning". Which input accepts which of them is each input's own grammar; the readers
// and setters of these children live here, once.
#pragma once

#include "grammars/dfg/dfg_family.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::DFG {

class LedraInput;
class DatagenInput;
class ExcelInput;
class JsonInput;
class OdbcInput;
class PgsqlInput;
class SqliteInput;
class TextInput;
class TextInputInline;
class TunnelInput;
class PluginInput;
class PrefixColumn;
class DropColumn;
class IncludeOtherColumns;

class DataInput : public DfgFamily<DataInput> {
public:
    static constexpr std::uint32_t kind_number = DataInputKind::data_input;
    static constexpr const auto &kind_table = data_input_kinds;
    static constexpr const auto &keywords = data_input_keywords;
    // The concrete data-input classes, for `visit` (in kind order).
    using Concrete = std::tuple<LedraInput, DatagenInput, ExcelInput, JsonInput, OdbcInput, PgsqlInput, SqliteInput,
                                TextInput, TextInputInline, TunnelInput, PluginInput>;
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

    // Views of every "drop-column" child, in order (possibly none).
    std::vector<std::unique_ptr<DropColumn>> drop_columns() const;
    // A view of the first "include-other-columns" child, or null.
    std::unique_ptr<IncludeOtherColumns> include_other_columns() const;

    // Each replaces the children of its keyword by one holding the boolean (where the first stood,
    // at the end when there was none) or, given nothing, only removes them.
    void set_similar_values_warning(const std::optional<bool> &warn);
    void set_date_range_warning(const std::optional<bool> &warn);

protected:
    // The value of the first "similar-values-warning" / "date-range-warning" child, or nothing; the
    // inputs that accept these children make them public. AssertionFailureError unless the child
    // holds exactly one boolean.
    std::optional<bool> similar_values_warning() const;
    std::optional<bool> date_range_warning() const;
};

// Every data input but "plugin-input".
class NonPluginDataInput : public DfgFamily<NonPluginDataInput, DataInput> {
public:
    static constexpr std::uint32_t kind_number = DataInputKind::non_plugin;
    static constexpr const auto &keywords = non_plugin_data_input_keywords;
    using DfgFamily::DfgFamily;

    // Replaces the "include-other-columns" children by the released tag of `include` (where the
    // first stood, at the end when there was none); null only removes. InternalError "sdl not
    // owned" when `include` does not own its tag (the old children are gone by then).
    void set_include_other_columns(std::unique_ptr<IncludeOtherColumns> include);
};

} // namespace Vantrel::Grammars::DFG
