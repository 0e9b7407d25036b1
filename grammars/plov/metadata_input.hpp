// Inputs whose rows do not come from a source of their own:
//
//     metadata type="dimensions" {          a description of a compute plan: an inline Osprel,
//         osprel "plans/sales.osprel"       or one input taken as the only input of one
//     }
//     multilevel {                          the several inputs of an Osprel with more than one
//         ledra-input "a.ledra"
//         ledra-input "b.ledra"
//     }
//     plugin-input "plugins/feed"           an input of a plug-in (accepted, read by no reader)
#pragma once

#include "grammars/plov/input.hpp"
#include "grammars/plov/osprel.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

class MetadataInput : public TagClass<MetadataInput, NonPluginDataInput> {
public:
    static inline const std::string keyword = "metadata";
    static constexpr std::uint32_t kind_number = InputKind::metadata_input;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Which description the input delivers, substituted; empty when absent.
    std::optional<std::string> type(const ParameterContext &context) const { return _text_attribute("type", context); }
    std::vector<std::unique_ptr<Input>> inputs() const { return _children_of<Input>(); }
    std::vector<std::unique_ptr<InlineOsprel>> osprels() const { return _children_of<InlineOsprel>(); }

    static std::unique_ptr<MetadataInput> create(const Origin &origin = Origin());
    void set_type(const std::optional<std::string> &type);
    void add_input(std::unique_ptr<Input> input) { _add_child<Input>(std::move(input)); }
    void add_osprel(std::unique_ptr<InlineOsprel> osprel) { _add_child<InlineOsprel>(std::move(osprel)); }
};

class MultilevelInput : public TagClass<MultilevelInput, Input> {
public:
    static inline const std::string keyword = "multilevel";
    static constexpr std::uint32_t kind_number = InputKind::multilevel_input;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::unique_ptr<Input>> inputs() const { return _children_of<Input>(); }

    static std::unique_ptr<MultilevelInput> create(const Origin &origin = Origin());
    void add_input(std::unique_ptr<Input> input) { _add_child<Input>(std::move(input)); }
};

class PluginInput : public TagClass<PluginInput, DataInput> {
public:
    static inline const std::string keyword = "plugin-input";
    static constexpr std::uint32_t kind_number = InputKind::plugin_input;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string path(const ParameterContext &context) const { return _text(0, context); }
};

} // namespace Vantrel::Grammars::Plov
