// The Osprel: what a compute plan is made of (inputs and their operations, calendars, calcs,
// dimensions and loops, calc sets, properties, parameters, dimension categories, default
// summaries), as the root of an Osprel file (OsprelFile) or inline in a plov (InlineOsprel).
//
//     osprel {
//         ledra-input "sales.ledra"
//         calendar "Gregorian"
//         calc "Margin" `Revenue - Cost`
//         dimension "Region"
//     }
//
// Validation reports the content in the order of its steps (all inputs, then the Osprel input
// operations, the calendars, ...), not in document order.
#pragma once

#include "grammars/parameter_declaration.hpp"
#include "grammars/parameter_provision.hpp"
#include "grammars/plov/calc.hpp"
#include "grammars/plov/calendar.hpp"
#include "grammars/plov/column_operation.hpp"
#include "grammars/plov/input.hpp"
#include "grammars/plov/osprel_defaults.hpp"
#include "grammars/property.hpp"

#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::Plov {

namespace OsprelKind {
inline constexpr std::uint32_t osprel = 0; // abstract
inline constexpr std::uint32_t osprel_file = 1;
inline constexpr std::uint32_t inline_osprel = 2;
} // namespace OsprelKind

class OsprelFile;
class InlineOsprel;

// The content rules and accessors both forms share. The two forms have the same keyword: the
// place of the tag decides the class (a file's root, or a child of a plov, jump, metadata input
// or quickview set).
class Osprel : public TagFamily<Osprel> {
public:
    using Members = std::tuple<OsprelFile, InlineOsprel>;
    static constexpr std::uint32_t kind_number = OsprelKind::osprel;
    static constexpr const char *family_name = "Osprel";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    std::vector<std::unique_ptr<Input>> inputs() const { return _children_of<Input>(); }
    std::vector<std::unique_ptr<OsprelInputOperation>> osprel_input_operations() const {
        return _children_of<OsprelInputOperation>();
    }
    std::vector<std::unique_ptr<ConfigOperation>> calendars() const { return _children_of<ConfigOperation>(); }
    std::unique_ptr<DefaultCalendarOperation> default_calendar() const {
        return _first_child<DefaultCalendarOperation>();
    }
    std::vector<std::unique_ptr<ColumnOperation>> column_operations() const { return _children_of<ColumnOperation>(); }
    std::vector<std::unique_ptr<CalcSet>> calc_sets() const { return _children_of<CalcSet>(); }
    using TagBase::custom_properties;
    using TagBase::properties;

    // Each inserts the released tag right after the last child of its kind, or at the end when
    // there is none; the object must own its tag (InternalError "sdl not owned").
    void add_input(std::unique_ptr<Input> input) { _add_child<Input>(std::move(input)); }
    void add_osprel_input_operation(std::unique_ptr<OsprelInputOperation> operation) {
        _add_child<OsprelInputOperation>(std::move(operation));
    }
    void add_calendar(std::unique_ptr<ConfigOperation> calendar) { _add_child<ConfigOperation>(std::move(calendar)); }
    void add_column_operation(std::unique_ptr<ColumnOperation> operation) {
        _add_child<ColumnOperation>(std::move(operation));
    }
    void add_calc_set(std::unique_ptr<CalcSet> calc_set) { _add_child<CalcSet>(std::move(calc_set)); }
    // Replaces the "default-calendar" children (a null object only removes them).
    void set_default_calendar(const std::unique_ptr<DefaultCalendarOperation> &calendar) {
        _set_single_child<DefaultCalendarOperation>(calendar);
    }
    // The same for "dimension-categories" and "default-summaries".
    void set_dimension_categories(const std::unique_ptr<DimensionCategories> &categories) {
        _set_single_child<DimensionCategories>(categories);
    }
    void set_default_summaries(const std::unique_ptr<DefaultSummaries> &summaries) {
        _set_single_child<DefaultSummaries>(summaries);
    }
};

// The root of an Osprel file; it may also declare parameters ("take-parameter").
class OsprelFile : public TagClass<OsprelFile, Osprel> {
public:
    static inline const std::string keyword = "osprel";
    static constexpr std::uint32_t kind_number = OsprelKind::osprel_file;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    using TagBase::parameter_declarations;
};

// The Osprel inside a plov. An optional value names an Osprel file the plan builds on, and
// "pass-parameter" children hand parameters to it.
class InlineOsprel : public TagClass<InlineOsprel, Osprel> {
public:
    static inline const std::string keyword = "osprel";
    static constexpr std::uint32_t kind_number = OsprelKind::inline_osprel;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Value 1, substituted; empty when there is none.
    std::optional<std::string> path(const ParameterContext &context) const { return _optional_text(0, context); }
    // The path for opening the file: substituted, relative paths taken from `directory`, refused
    // when it leaves the project `root`; empty when there is none.
    std::optional<std::filesystem::path> resolved_path(const ParameterContext &context, const std::filesystem::path &root,
                                                       const std::filesystem::path &directory) const {
        return _optional_path(0, context, root, directory);
    }
    using TagBase::parameter_provisions;
    using TagBase::set_pass_parameters;

    // An empty "osprel" tag.
    static std::unique_ptr<InlineOsprel> create(const Origin &origin = Origin());
    // Removes every value, then sets the path as the only one when given.
    void set_path(const std::optional<std::string> &path);
};

} // namespace Vantrel::Grammars::Plov
