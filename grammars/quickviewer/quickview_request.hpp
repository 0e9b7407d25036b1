// Quickview set requests: a set of value pickers (quickviews) and the selection commands to
// apply to them.
//
//     quickview-set-request {
//         reference-path "reports/sales"
//         pass-parameter "year" "2024"
//         quickview-set dependency="sequential" {
//             take-parameter "year"
//             osprel {
//                 ledra-input "sales.ledra"
//             }
//             dimension-quickview "Region" label="Sales region" {
//                 dimension "Region"
//                 sort {
//                     column "Region"
//                 }
//                 alias "Area"
//                 keep keep-unknown=false {
//                     value "North"
//                 }
//                 default-values "North"
//             }
//             list-quickview "Size" single-selection=true {
//                 values "S" "M" "L"
//                 default-first-value
//             }
//         }
//         values "Region" force=true {
//             untyped "South"
//         }
//     }
//
// "values" is the list of a list quickview inside "list-quickview" and the values command
// (quickview_command.hpp) directly under the request.
#pragma once

#include "grammars/parameter_declaration.hpp"
#include "grammars/parameter_provision.hpp"
#include "grammars/plov/osprel.hpp"
#include "grammars/plov/window_operation.hpp"
#include "grammars/quickviewer/quickview_command.hpp"
#include "grammars/tag_class.hpp"

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::Quickviewer {

// "values" inside a list quickview: the values it offers, as text.
class ListValues : public TagClass<ListValues> {
public:
    static inline const std::string keyword = "values";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::string> values() const { return _texts(0); }
    std::vector<std::string> values(const ParameterContext &context) const { return _texts(0, context); }
};

// "alias": another name of a quickview.
class Alias : public TagClass<Alias> {
public:
    static inline const std::string keyword = "alias";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string alias(const ParameterContext &context) const { return _text(0, context); }
};

// "value" of a population limit.
class PopulationValue : public TagClass<PopulationValue> {
public:
    static inline const std::string keyword = "value";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string value() const { return _text(0); }
};

class KeepPopulation;
class RemovePopulation;

// "keep" and "remove": the values a dimension quickview offers, limited to (or without) the
// listed ones.
class LimitPopulation : public TagFamily<LimitPopulation> {
public:
    using Members = std::tuple<KeepPopulation, RemovePopulation>;
    static constexpr const char *family_name = "LimitPopulation";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    std::optional<bool> keep_unknown() const { return _boolean_attribute("keep-unknown"); }
    std::vector<std::unique_ptr<PopulationValue>> population_values() const { return _children_of<PopulationValue>(); }
};

class KeepPopulation : public TagClass<KeepPopulation, LimitPopulation> {
public:
    static inline const std::string keyword = "keep";
    static constexpr std::uint32_t kind_number = 1;
    using TagClass::TagClass;
};

class RemovePopulation : public TagClass<RemovePopulation, LimitPopulation> {
public:
    static inline const std::string keyword = "remove";
    static constexpr std::uint32_t kind_number = 2;
    using TagClass::TagClass;
};

class DimensionQuickview;
class ListQuickview;

// Any quickview: its name, label, selection flags, aliases and default selections.
class Quickview : public TagFamily<Quickview> {
public:
    using Members = std::tuple<DimensionQuickview, ListQuickview>;
    static constexpr const char *family_name = "Quickview";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    std::string name() const { return _text(0); }
    std::string name(const ParameterContext &context) const { return _text(0, context); }
    std::optional<std::string> label() const { return _text_attribute("label"); }
    std::optional<bool> all_values() const { return _boolean_attribute("all-values"); }
    std::optional<bool> single_selection() const { return _boolean_attribute("single-selection"); }
    std::vector<std::unique_ptr<Alias>> aliases() const { return _children_of<Alias>(); }
    std::vector<std::unique_ptr<DefaultSelection>> default_selections() const {
        return _children_of<DefaultSelection>();
    }
};

// "dimension-quickview": the values of one dimension of the set's data.
class DimensionQuickview : public TagClass<DimensionQuickview, Quickview> {
public:
    static inline const std::string keyword = "dimension-quickview";
    static constexpr std::uint32_t kind_number = 1;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The dimension's name, substituted; empty when the quickview names none (it then uses its
    // own name).
    std::optional<std::string> dimension(const ParameterContext &context) const {
        return _optional_child_text("dimension", context);
    }
    // The first "sort" child, or null.
    std::unique_ptr<Plov::WindowSort> sort() const { return _first_child<Plov::WindowSort>(); }
    std::vector<std::unique_ptr<LimitPopulation>> population_limits() const { return _children_of<LimitPopulation>(); }
};

// "list-quickview": a fixed list of values.
class ListQuickview : public TagClass<ListQuickview, Quickview> {
public:
    static inline const std::string keyword = "list-quickview";
    static constexpr std::uint32_t kind_number = 2;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::unique_ptr<ListValues> list_values() const { return _first_child<ListValues>(); }
};

// "quickview-set": the quickviews, the data they draw on and the parameters they take.
class QuickviewSet : public TagClass<QuickviewSet> {
public:
    static inline const std::string keyword = "quickview-set";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::optional<std::string> dependency() const { return _text_attribute("dependency"); }
    using TagBase::parameter_declarations;
    std::unique_ptr<Plov::InlineOsprel> osprel() const { return _first_child<Plov::InlineOsprel>(); }
    std::vector<std::unique_ptr<Quickview>> quickviews() const { return _children_of<Quickview>(); }
};

// "quickview-set-request": the root of a request.
class QuickviewSetRequest : public TagClass<QuickviewSetRequest> {
public:
    static inline const std::string keyword = "quickview-set-request";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The first "reference-path" child's text, not substituted; InternalError "Invalid tag
    // state" without one.
    std::string reference_path() const;
    using TagBase::parameter_provisions;
    // The first "quickview-set" child; InternalError "Invalid tag state" without one.
    std::unique_ptr<QuickviewSet> quickview_set() const { return _required_child<QuickviewSet>(); }
    // The selection commands in document order.
    std::vector<std::unique_ptr<Command>> commands() const { return _children_of<Command>(); }
};

} // namespace Vantrel::Grammars::Quickviewer
