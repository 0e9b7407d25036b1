// The summary window and what stands inside it:
//
//     window {
//         dimension "Region" label="Sales region"         one row per combination of dimension values
//         dimension "Month" {
//             date-rollup "Order date" calendar="Gregorian" period-type="month"
//         }
//         column "Revenue"
//         cross {                                         a cross table: a further column per
//             dimension "Year"                            combination of the cross dimensions
//             column "Revenue"                            and cross summary
//         }
//         group "Region" "West" filter=`'Active`          summarises the rows of a group
//         within "Region" {                               operations within groups of equal values
//             sort {
//                 column "Revenue"
//             }
//         }
//         aux-table "Totals" filter=`'Active` {           an auxiliary table beside the main one
//             dimension "Year"
//         }
//         cross-filter `'Revenue > 0`
//         cross-remove "Revenue"
//         totals "Sum"                                    deprecated; nothing runs it
//     }
//
// The six summary-window operations ("aux-table", "cross-filter", "cross-remove", "group",
// "totals", "within") are the SummaryWindowOperation level of the window operations.
#pragma once

#include "grammars/plov/dimension.hpp"
#include "grammars/plov/window.hpp"
#include "grammars/plov/window_column.hpp"
#include "grammars/plov/window_operation.hpp"
#include "grammars/property.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

// "dimension" of a summary window, a cross or a squash: a grouping dimension, a column of that
// name or, with an expression, computed by it.
class SummaryWindowDimension : public TagClass<SummaryWindowDimension> {
public:
    static inline const std::string keyword = "dimension";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    // Value 2, substituted; empty with fewer than two values.
    std::optional<Expressions::Expression> second_value_expression(const ParameterContext &context) const {
        return _optional_expression(1, context);
    }
    std::optional<std::string> label(const ParameterContext &context) const { return _text_attribute("label", context); }
    std::optional<std::string> format(const ParameterContext &context) const {
        return _text_attribute("format", context);
    }
    std::optional<std::string> time_zone(const ParameterContext &context) const {
        return _text_attribute("time-zone", context);
    }
    std::optional<Expressions::Expression> sort_by_expression(const ParameterContext &context) const {
        return _expression_attribute("sort-by", context);
    }
    std::optional<bool> duration() const { return _boolean_attribute("duration"); }
    // The first "date-rollup" child, or null.
    std::unique_ptr<DateRollup> date_rollup() const { return _first_child<DateRollup>(); }
    using TagBase::custom_properties;
    using TagBase::properties;

    // A dimension of that name (the name's value with an empty origin); the tag has the given
    // origin, or an empty one.
    static std::unique_ptr<SummaryWindowDimension> create(const std::string &name);
    static std::unique_ptr<SummaryWindowDimension> create(Origin origin, const std::string &name);
    // Removes every value after the name; then appends the expression, when given, with an
    // empty origin.
    void set_expression(const std::optional<Expressions::Expression> &expression);
    // Replaces the "date-rollup" children (a null object only removes them).
    void set_date_rollup(const std::unique_ptr<DateRollup> &rollup) { _set_single_child<DateRollup>(rollup); }
};

// "group": summarises the rows of one group of a dimension (narrowed by "filter").
class SummaryWindowGroup : public TagClass<SummaryWindowGroup, SummaryWindowOperation> {
public:
    static inline const std::string keyword = "group";
    static constexpr std::uint32_t kind_number = WindowOperationKind::group;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string dimension(const ParameterContext &context) const { return _text(0, context); }
    std::string value(const ParameterContext &context) const { return _text(1, context); }
    std::optional<Expressions::Expression> filter(const ParameterContext &context) const {
        return _expression_attribute("filter", context);
    }

    static std::unique_ptr<SummaryWindowGroup> create(const std::string &dimension, const std::string &value,
                                                      const std::optional<Expressions::Expression> &filter = std::nullopt,
                                                      const Origin &origin = Origin());
};

// "totals": deprecated; always reported so, and run by no execution road.
class SummaryWindowTotalsDeprecated : public TagClass<SummaryWindowTotalsDeprecated, SummaryWindowOperation> {
public:
    static inline const std::string keyword = "totals";
    static constexpr std::uint32_t kind_number = WindowOperationKind::totals;
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

// "within": runs its operations within each group of rows with equal values in its columns.
class SummaryWindowWithin : public TagClass<SummaryWindowWithin, SummaryWindowOperation> {
public:
    static inline const std::string keyword = "within";
    static constexpr std::uint32_t kind_number = WindowOperationKind::within;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // Every value, substituted; "Assertion failed: !ret.empty()" without values.
    std::vector<std::string> columns(const ParameterContext &context) const;
    // Views of the window-operation children, in document order (other children are skipped).
    std::vector<std::unique_ptr<WindowOperation>> window_operations() const { return _children_of<WindowOperation>(); }

    static std::unique_ptr<SummaryWindowWithin> create(const std::vector<std::string> &columns,
                                                       const Origin &origin = Origin());
    // Inserts the operation after the last window operation (at the end when there is none).
    void add_window_operation(std::unique_ptr<WindowOperation> operation) {
        _add_child<WindowOperation>(std::move(operation));
    }
};

// "dimension" of an aux-table: the name of a dimension it summarises by.
class SummaryWindowAuxTableDimension : public TagClass<SummaryWindowAuxTableDimension> {
public:
    static inline const std::string keyword = "dimension";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string dimension(const ParameterContext &context) const { return _text(0, context); }

    static std::unique_ptr<SummaryWindowAuxTableDimension> create(const std::string &dimension,
                                                                  const Origin &origin = Origin());
};

// "aux-table": an auxiliary table of the window, summarised by its dimensions (none: one row)
// over the rows its filter keeps.
class SummaryWindowAuxTable : public TagClass<SummaryWindowAuxTable, SummaryWindowOperation> {
public:
    static inline const std::string keyword = "aux-table";
    static constexpr std::uint32_t kind_number = WindowOperationKind::aux_table;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    std::optional<Expressions::Expression> filter(const ParameterContext &context) const {
        return _expression_attribute("filter", context);
    }
    // The "filter" attribute as written; empty when absent.
    std::optional<Expressions::Expression> raw_filter() const;
    std::vector<std::unique_ptr<SummaryWindowAuxTableDimension>> dimensions() const {
        return _children_of<SummaryWindowAuxTableDimension>();
    }

    static std::unique_ptr<SummaryWindowAuxTable> create(const std::string &name,
                                                         const std::optional<Expressions::Expression> &filter = std::nullopt,
                                                         const Origin &origin = Origin());
    // Inserts a dimension after the last one (at the end when there is none).
    void add_dimension(std::unique_ptr<SummaryWindowAuxTableDimension> dimension) {
        _add_child<SummaryWindowAuxTableDimension>(std::move(dimension));
    }
};

// "cross-filter" and "cross-remove": accepted and checked; no execution road runs them.
class SummaryWindowCrossFilter : public TagClass<SummaryWindowCrossFilter, SummaryWindowOperation> {
public:
    static inline const std::string keyword = "cross-filter";
    static constexpr std::uint32_t kind_number = WindowOperationKind::cross_filter;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    static std::unique_ptr<SummaryWindowCrossFilter> create(const Expressions::Expression &expression,
                                                            const Origin &origin = Origin());
};

class SummaryWindowCrossRemove : public TagClass<SummaryWindowCrossRemove, SummaryWindowOperation> {
public:
    static inline const std::string keyword = "cross-remove";
    static constexpr std::uint32_t kind_number = WindowOperationKind::cross_remove;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    static std::unique_ptr<SummaryWindowCrossRemove> create(const std::string &calc_name,
                                                            const Origin &origin = Origin());
};

// "cross": the dimensions (at least one) and columns of a cross table.
class SummaryWindowCross : public TagClass<SummaryWindowCross> {
public:
    static inline const std::string keyword = "cross";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The "dimension" children in document order; "Assertion failed: !ret.empty()" without any.
    std::vector<std::unique_ptr<SummaryWindowDimension>> dimensions() const;
    std::vector<std::unique_ptr<WindowColumnBase>> window_columns() const { return _children_of<WindowColumnBase>(); }

    // A cross over the dimension (which must own its tag).
    static std::unique_ptr<SummaryWindowCross> create(std::unique_ptr<SummaryWindowDimension> dimension,
                                                      const Origin &origin = Origin());
    // Each inserts after the last child of its kind (at the end when there is none).
    void add_dimension(std::unique_ptr<SummaryWindowDimension> dimension) {
        _add_child<SummaryWindowDimension>(std::move(dimension));
    }
    void add_window_column(std::unique_ptr<WindowColumnBase> column) { _add_child<WindowColumnBase>(std::move(column)); }
};

// "window": the summary window.
class SummaryWindow : public TagClass<SummaryWindow, Window> {
public:
    static inline const std::string keyword = "window";
    static constexpr std::uint32_t kind_number = PlovOperationKind::summary_window;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The first "cross" child, or null.
    std::unique_ptr<SummaryWindowCross> summary_window_cross() const { return _first_child<SummaryWindowCross>(); }
    // The "dimension" children in document order.
    std::vector<std::unique_ptr<SummaryWindowDimension>> summary_window_dimensions() const {
        return _children_of<SummaryWindowDimension>();
    }

    // An empty window at the origin.
    static std::unique_ptr<SummaryWindow> create(Origin origin = Origin());
    // Inserts a dimension of that name (SummaryWindowDimension::create) right after the last
    // "dimension" child, or at the end when there is none.
    void add_dimension(const std::string &name);
    // The same for a dimension built by the caller (which must own its tag).
    void add_dimension(std::unique_ptr<SummaryWindowDimension> dimension) {
        _add_child<SummaryWindowDimension>(std::move(dimension));
    }
    // Replaces the "cross" children by the released tag of `cross`, where the first stood (a null
    // object only removes them).
    void set_cross(const std::unique_ptr<SummaryWindowCross> &cross) { _set_single_child<SummaryWindowCross>(cross); }
};

} // namespace Vantrel::Grammars::Plov
