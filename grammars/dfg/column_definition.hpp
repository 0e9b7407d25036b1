// The column definitions of DFG operations: the tags that name one output column of an operation
// (the columns of add-columns, the dimensions of arrange, the columns of summaries and windows,
// ...) and describe how it is presented and treated downstream.
//
//     column "Share" `Sales / total(Sales)` {
//         label "Share of sales"
//         format "0.0%"
//         suggested-dimension false
//         masked
//         custom-property "owner" "finance"
//     }
//
// The first value is the column's name; the children below may stand in any order among the
// derived tag's own children, each of the one-value ones and "masked" at most once (a second one
// is a warning and the first counts). Several classes share the keyword "column", so the family
// has no cast: each class casts its own tags.
#pragma once

#include "grammars/dfg/dfg_family.hpp"

#include <optional>
#include <string>
#include <tuple>

namespace Vantrel::Grammars::DFG {

class AddColumnSpec;
class ArrangeDimension;
class SummaryColumnSpec;
class WindowColumn;
class BreakFirstColumn;
class BreakIndexColumn;
class BreakLastColumn;
class BreakLevelColumn;
class ChopOutputColumn;
class ExpandOutputColumn;
class JoinColumn;
class JoinLeftColumn;
class JoinRightColumn;
class LookupColumn;
class RotateDimensionColumn;
class RotateValueColumn;
class SetPropertiesColumnSpec;

class ColumnDefinition : public DfgFamily<ColumnDefinition> {
public:
    static constexpr std::uint32_t kind_number = ColumnKind::column_definition;
    static constexpr const auto &kind_table = column_kinds;
    // The concrete column classes, for `visit` (any order).
    using Concrete = std::tuple<AddColumnSpec, ArrangeDimension, SummaryColumnSpec, WindowColumn,
                                BreakFirstColumn, BreakIndexColumn, BreakLastColumn, BreakLevelColumn,
                                ChopOutputColumn, ExpandOutputColumn, JoinColumn, JoinLeftColumn, JoinRightColumn,
                                LookupColumn, RotateDimensionColumn, RotateValueColumn, SetPropertiesColumnSpec>;
    // The class of each column keyword within each kind range, for the casts of the column
    // classes that have subclasses (column_casts.cpp).
    static const std::vector<CastRow<ColumnDefinition>> &casts();

    // 'name' (a string) and the presentation children.
    static const TagGrammar &grammar();
    using DfgFamily::DfgFamily;

    // The first value: the column's name.
    std::string name() const { return _text(0); }

    std::optional<std::string> label() const;
    std::optional<std::string> format() const;
    std::optional<std::string> required_dimension() const;
    std::optional<bool> suggested_dimension() const;
    std::optional<std::string> sort_by() const;
    std::optional<bool> natural_sort() const;
    std::optional<bool> duration() const;
    std::optional<std::string> summary_type() const;
    std::optional<std::string> time_zone() const;
    bool masked() const;
    using TagBase::custom_properties;
    using TagBase::properties;

    // Each replaces the children of its keyword by one holding the value (where the first stood),
    // or only removes them when given nothing.
    void set_label(const std::optional<std::string> &label);
    void set_format(const std::optional<std::string> &format);
    void set_required_dimension(const std::optional<std::string> &dimension);
    void set_suggested_dimension(const std::optional<bool> &suggested);
    void set_sort_by(const std::optional<std::string> &column);
    void set_natural_sort(const std::optional<bool> &natural);
    void set_duration(const std::optional<bool> &duration);
    void set_summary_type(const std::optional<std::string> &type);
    void set_time_zone(const std::optional<std::string> &zone);
    void set_masked(const bool &masked);
    // Adds a "custom-property" child right after the last one, or at the end.
    void add_custom_property(const std::string &name, const SDL::SDLValue &value);

protected:
    // The first step of every column builder: the name as the first value.
    static void _init(SDL::SDLTag &tag, const std::string &name);
};

// The base of a column class D (of the family class Base) whose builders take nothing but the
// column's name: the tag named by D's keyword, holding the name.
template <class D, class Base = ColumnDefinition>
class NamedColumn : public TagClass<D, Base> {
public:
    using TagClass<D, Base>::TagClass;

    static std::unique_ptr<D> create(const std::string &name) { return create(Origin(), name); }
    static std::unique_ptr<D> create(Origin origin, const std::string &name) {
        SDL::SDLTag tag = TagClass<D, Base>::_new_tag(std::move(origin));
        ColumnDefinition::_init(tag, name);
        return TagClass<D, Base>::_built(std::move(tag));
    }
};

} // namespace Vantrel::Grammars::DFG
