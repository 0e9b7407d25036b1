// Inputs of an Osprel: the tags that supply its rows. The family is declared whole here, with
// its kind numbers and its three levels:
//
//   Input               every input tag: the data inputs, "osprel-input" and "multilevel";
//   DataInput           every input that reads data, with what all of them accept: the attributes
//                       "name" and "limit-rows", "property" and "custom-property" children, the
//                       input operations and at most one "prefix";
//   NonPluginDataInput  every data input but "plugin-input".
//
// The keyword table (input_family.cpp) lists every input keyword; the input classes fill their
// rows as they are built.
#pragma once

#include "grammars/plov/input_operation.hpp"
#include "grammars/plov/sort_column.hpp"
#include "grammars/property.hpp"
#include "grammars/tag_class.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::Plov {

// The kind numbers of the input family, in pre-order over its class tree: a data input has a
// kind from 2 to 20, a non-plug-in data input from 3 to 19, an SQL input from 13 to 15, a text
// input from 16 to 18.
namespace InputKind {
inline constexpr std::uint32_t input = 0; // abstract
inline constexpr std::uint32_t osprel_input = 1;
inline constexpr std::uint32_t data_input = 2;            // abstract
inline constexpr std::uint32_t non_plugin_data_input = 3; // abstract
inline constexpr std::uint32_t ledra_input = 4;
inline constexpr std::uint32_t ledra_input_deprecated = 5;
inline constexpr std::uint32_t consolidate_input = 6;
inline constexpr std::uint32_t datagen_input = 7;
inline constexpr std::uint32_t plov_input = 8;
inline constexpr std::uint32_t excel_input = 9;
inline constexpr std::uint32_t flow_input = 10;
inline constexpr std::uint32_t json_input = 11;
inline constexpr std::uint32_t metadata_input = 12;
inline constexpr std::uint32_t sql_input = 13; // abstract
inline constexpr std::uint32_t odbc_input = 14;
inline constexpr std::uint32_t pgsql_input = 15;
inline constexpr std::uint32_t text_input_base = 16; // abstract
inline constexpr std::uint32_t text_input = 17;
inline constexpr std::uint32_t text_input_inline = 18;
inline constexpr std::uint32_t tunnel_input = 19;
inline constexpr std::uint32_t plugin_input = 20;
inline constexpr std::uint32_t multilevel_input = 21;
} // namespace InputKind

class OsprelInput;
class LedraInput;
class LedraInputDeprecated;
class ConsolidateInput;
class DatagenInput;
class PlovInput;
class ExcelInput;
class FlowInput;
class JsonInput;
class MetadataInput;
class OdbcInput;
class PgsqlInput;
class PluginInput;
class MultilevelInput;
class TextInput;
class TextInputInline;
class TunnelInput;

class Input : public TagFamily<Input> {
public:
    static constexpr std::uint32_t kind_number = InputKind::input;
    static constexpr KindRange kinds{InputKind::input, InputKind::multilevel_input};
    static constexpr const char *family_name = "Input";
    // The concrete classes that `visit` serves (complete where `visit` is called: include
    // grammars/plov/plov_grammar.hpp).
    using Members = std::tuple<OsprelInput, LedraInput, LedraInputDeprecated, ConsolidateInput, DatagenInput, PlovInput,
                               ExcelInput, FlowInput, JsonInput, MetadataInput, OdbcInput, PgsqlInput, TextInput,
                               TextInputInline, TunnelInput, PluginInput, MultilevelInput>;
    static const FamilyTable<Input> &family_table();
    using TagFamily::TagFamily;
};

class DataInput : public TagFamily<DataInput, Input> {
public:
    static constexpr std::uint32_t kind_number = InputKind::data_input;
    static constexpr KindRange kinds{InputKind::data_input, InputKind::plugin_input};
    static constexpr const char *family_name = "DataInput";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    // The "name" attribute, substituted.
    std::optional<std::string> name(const ParameterContext &context) const { return _text_attribute("name", context); }
    std::optional<std::int64_t> limit_rows() const { return _integer_attribute("limit-rows"); }
    using TagBase::custom_properties;
    using TagBase::properties;
    using TagBase::set_custom_properties;
    using TagBase::set_properties;

    // Views of the input-operation children, in document order.
    std::vector<std::unique_ptr<InputOperation>> input_operations() const { return _children_of<InputOperation>(); }
    // Replaces the operation children by the released tags of `operations`, placed where the
    // first old one stood (at the end when there was none), in the given order.
    void set_input_operations(std::vector<std::unique_ptr<InputOperation>> operations) {
        _set_children<InputOperation>(std::move(operations));
    }
    // Inserts the operation right after the last operation child (at the end when there is none).
    void add_input_operation(std::unique_ptr<InputOperation> operation) {
        _add_child<InputOperation>(std::move(operation));
    }
    // The first "prefix" child, or null.
    std::unique_ptr<PrefixColumn> prefix_column() const { return _first_child<PrefixColumn>(); }
    // Replaces the "prefix" children by the released tag of `prefix` (a null object only removes).
    void set_prefix_column(const std::unique_ptr<PrefixColumn> &prefix) { _set_single_child<PrefixColumn>(prefix); }

    // A copy of the input's tag for the readers that take it whole (the data-flow translator),
    // with the request's parameters substituted throughout: in an SQL input the texts of "query"
    // and "connect-string" by apply_sql, its "connect-file" and "query-path" as paths; the paths
    // of a text input (its values, "file-list", "dict-file"), the "dict-file" of a list input and
    // the path of a tunnel input as paths, by apply_path (relative ones taken from `directory`,
    // refused outside the project `root`); everything else by the context's `apply`. Inputs
    // nested in the input (under a join or lookup) are copied the same way. Substitution errors
    // and refused paths are thrown as VantrelError at the value concerned.
    SDL::SDLTag substituted_tag(const ParameterContext &context, const std::filesystem::path &root,
                                const std::filesystem::path &directory) const;

    // Sets (or with no value removes) the "name" and "limit-rows" attributes.
    void set_name(const std::optional<std::string> &name);
    void set_limit_rows(std::optional<std::int64_t> limit_rows);
};

class NonPluginDataInput : public TagFamily<NonPluginDataInput, DataInput> {
public:
    static constexpr std::uint32_t kind_number = InputKind::non_plugin_data_input;
    static constexpr KindRange kinds{InputKind::non_plugin_data_input, InputKind::tunnel_input};
    static constexpr const char *family_name = "NonPluginDataInput";
    using TagFamily::TagFamily;
};

} // namespace Vantrel::Grammars::Plov
