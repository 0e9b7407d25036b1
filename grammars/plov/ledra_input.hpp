// Data inputs that read Ledra files, and the input that combines others:
//
//     ledra-input "sales/2023.ledra" "sales/2024.ledra" name="sales" {
//         filename-column "Source"
//     }
//     input "old.ledra"                    (the older keyword, accepted with a warning)
//     consolidate name="all" {
//         ledra-input "a.ledra"
//         ledra-input "b.ledra"
//     }
#pragma once

#include "grammars/plov/file_column_options.hpp"
#include "grammars/plov/input.hpp"

#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// "ledra-input": the paths of Ledra files as values (any number), or a "file-list".
// Also the base of the deprecated "input" keyword: its casts accept both keywords.
class LedraInput : public TagClass<LedraInput, NonPluginDataInput> {
public:
    static inline const std::string keyword = "ledra-input";
    static constexpr std::uint32_t kind_number = InputKind::ledra_input;
    static constexpr KindRange kinds{InputKind::ledra_input, InputKind::ledra_input_deprecated};
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // True for "ledra-input" and "input".
    static bool is_keyword(const std::string &name) { return Input::family_table().accepts(name, kinds); }
    // View cast: "ledra-input" gives a LedraInput, "input" a LedraInputDeprecated; another name
    // raises "Invalid tag '%s', expected one of: 'ledra-input', 'input'".
    static std::unique_ptr<LedraInput> from_tag(const SDL::SDLTag &tag) {
        return Input::family_table().view_cast<LedraInput>(tag, kinds);
    }
    // Owning cast: the same choice; another name raises "Invalid tag '%s', expected 'ledra-input'".
    static std::unique_ptr<LedraInput> from_tag(SDL::SDLTag &&tag);

    // The values, each substituted.
    std::vector<std::string> paths(const ParameterContext &context) const { return _texts(0, context); }
    std::optional<std::string> file_list(const ParameterContext &context) const {
        return _text_attribute("file-list", context);
    }
    std::unique_ptr<FilenameColumn> filename_column() const { return _first_child<FilenameColumn>(); }
    std::unique_ptr<ModifiedColumn> modified_column() const { return _first_child<ModifiedColumn>(); }

    // A "ledra-input" over the given paths (none is allowed).
    static std::unique_ptr<LedraInput> create(const std::vector<std::string> &paths, const Origin &origin = Origin());
    void set_file_list(const std::optional<std::string> &file_list);
};

// "input": the older keyword of "ledra-input", same content; warns "Tag 'input' is deprecated".
class LedraInputDeprecated : public TagClass<LedraInputDeprecated, LedraInput> {
public:
    static inline const std::string keyword = "input";
    static constexpr std::uint32_t kind_number = InputKind::ledra_input_deprecated;
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

// "consolidate": further data inputs (any number, nested consolidates included) combined into
// one input.
class ConsolidateInput : public TagClass<ConsolidateInput, NonPluginDataInput> {
public:
    static inline const std::string keyword = "consolidate";
    static constexpr std::uint32_t kind_number = InputKind::consolidate_input;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::unique_ptr<DataInput>> inputs() const { return _children_of<DataInput>(); }
    void add_input(std::unique_ptr<DataInput> input) { _add_child<DataInput>(std::move(input)); }

    static std::unique_ptr<ConsolidateInput> create(const Origin &origin = Origin());
};

} // namespace Vantrel::Grammars::Plov
