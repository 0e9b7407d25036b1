// Window operations: what a window does to its result table after its columns are computed, in
// document order; and the plov filter, the condition on the rows that enter a window.
//
//     window {
//         dimension "Region"
//         column "Revenue"
//         plov-filter `'Year = 2024`                rows entering the window
//         add "Share" `'Revenue / total('Revenue)` label="Share"
//         replace "Revenue" `round('Revenue, 2)`
//         filter `'Revenue > 0`                     rows kept
//         lookup {                                  columns of another input, by key
//             ledra-input "targets.ledra"
//             key "Region" "Region"
//             column "Target"
//         }
//         remove "Revenue"
//         rename "Share" "Revenue share"
//         sort {
//             column "Revenue share" reverse=true
//         }
//     }
//
// The family is declared whole here, with its kind numbers and its levels: WindowOperation (all
// thirteen operations), SummaryWindowOperation (the six that only make sense on a summary
// window: summary_window.hpp) and WindowAdd ("add" and "replace"). The keyword table
// (window_operation_family.cpp) lists the keywords in the order of the family's messages.
#pragma once

#include "grammars/plov/column.hpp"
#include "grammars/plov/input.hpp"
#include "grammars/plov/join_key.hpp"
#include "grammars/plov/lookup_key.hpp"
#include "grammars/property.hpp"
#include "grammars/tag_class.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::Grammars::Plov {

// The kind numbers of the window operations, in pre-order over their class tree: a
// summary-window operation has a kind from 2 to 7, an "add" 8 or 9.
namespace WindowOperationKind {
inline constexpr std::uint32_t window_operation = 0;         // abstract
inline constexpr std::uint32_t summary_window_operation = 1; // abstract
inline constexpr std::uint32_t aux_table = 2;
inline constexpr std::uint32_t cross_filter = 3;
inline constexpr std::uint32_t cross_remove = 4;
inline constexpr std::uint32_t group = 5;
inline constexpr std::uint32_t totals = 6;
inline constexpr std::uint32_t within = 7;
inline constexpr std::uint32_t add = 8;
inline constexpr std::uint32_t replace = 9;
inline constexpr std::uint32_t filter = 10;
inline constexpr std::uint32_t lookup = 11;
inline constexpr std::uint32_t remove = 12;
inline constexpr std::uint32_t rename = 13;
inline constexpr std::uint32_t sort = 14;
} // namespace WindowOperationKind

class SummaryWindowAuxTable;
class SummaryWindowCrossFilter;
class SummaryWindowCrossRemove;
class SummaryWindowGroup;
class SummaryWindowTotalsDeprecated;
class SummaryWindowWithin;
class WindowAdd;
class WindowReplace;
class WindowFilter;
class WindowLookup;
class WindowRemove;
class WindowRename;
class WindowSort;

class WindowOperation : public TagFamily<WindowOperation> {
public:
    static constexpr std::uint32_t kind_number = WindowOperationKind::window_operation;
    static constexpr KindRange kinds{WindowOperationKind::window_operation, WindowOperationKind::sort};
    static constexpr const char *family_name = "WindowOperation";
    // The concrete classes that `visit` serves (complete where `visit` is called: include
    // grammars/plov/plov_grammar.hpp).
    using Members = std::tuple<SummaryWindowAuxTable, SummaryWindowCrossFilter, SummaryWindowCrossRemove,
                               SummaryWindowGroup, SummaryWindowTotalsDeprecated, SummaryWindowWithin, WindowAdd,
                               WindowReplace, WindowFilter, WindowLookup, WindowRemove, WindowRename, WindowSort>;
    static const FamilyTable<WindowOperation> &family_table();
    using TagFamily::TagFamily;
};

// The operations of summary windows: "aux-table", "cross-filter", "cross-remove", "group",
// "totals" and "within" (summary_window.hpp).
class SummaryWindowOperation : public TagFamily<SummaryWindowOperation, WindowOperation> {
public:
    static constexpr std::uint32_t kind_number = WindowOperationKind::summary_window_operation;
    static constexpr KindRange kinds{WindowOperationKind::summary_window_operation, WindowOperationKind::within};
    static constexpr const char *family_name = "SummaryWindowOperation";
    using TagFamily::TagFamily;
};

// "add": a new column computed by an expression; the base of "replace", which recomputes an
// existing one. Its casts accept both keywords.
class WindowAdd : public TagClass<WindowAdd, WindowOperation> {
public:
    static inline const std::string keyword = "add";
    static constexpr std::uint32_t kind_number = WindowOperationKind::add;
    static constexpr KindRange kinds{WindowOperationKind::add, WindowOperationKind::replace};
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // True for "add" and "replace".
    static bool is_keyword(const std::string &name) { return WindowOperation::family_table().accepts(name, kinds); }
    // "add" gives a WindowAdd, "replace" a WindowReplace; another name raises "Invalid tag '%s',
    // expected one of: 'add', 'replace'".
    static std::unique_ptr<WindowAdd> from_tag(const SDL::SDLTag &tag) {
        return WindowOperation::family_table().view_cast<WindowAdd>(tag, kinds);
    }
    static std::unique_ptr<WindowAdd> from_tag(SDL::SDLTag &&tag) {
        return WindowOperation::family_table().owning_cast<WindowAdd>(std::move(tag), kinds);
    }

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    // Value 2, substituted; "Assertion failed: sdl().values().size() > 1" without it.
    Expressions::Expression expression(const ParameterContext &context) const;
    std::optional<std::string> label(const ParameterContext &context) const { return _text_attribute("label", context); }
    std::optional<std::string> format(const ParameterContext &context) const {
        return _text_attribute("format", context);
    }
    std::optional<std::string> time_zone(const ParameterContext &context) const {
        return _text_attribute("time-zone", context);
    }
    std::optional<bool> duration() const { return _boolean_attribute("duration"); }
    std::optional<bool> always_sum_total() const { return _boolean_attribute("always-sum-total"); }
    using TagBase::custom_properties;
    using TagBase::properties;
    using TagBase::set_custom_properties;
    using TagBase::set_properties;

    static std::unique_ptr<WindowAdd> create(const std::string &name, const Expressions::Expression &expression,
                                             const Origin &origin = Origin());
    void set_label(const std::optional<std::string> &label);
    void set_format(const std::optional<std::string> &format);

protected:
    // The tag an add builder makes: the keyword, the column name, the expression.
    static SDL::SDLTag _add_tag(const std::string &keyword, const std::string &name,
                                const Expressions::Expression &expression, const Origin &origin);
};

class WindowReplace : public TagClass<WindowReplace, WindowAdd> {
public:
    static inline const std::string keyword = "replace";
    static constexpr std::uint32_t kind_number = WindowOperationKind::replace;
    using TagClass::TagClass;

    static std::unique_ptr<WindowReplace> create(const std::string &name, const Expressions::Expression &expression,
                                                 const Origin &origin = Origin());
};

// "filter": keeps the rows for which the expression holds.
class WindowFilter : public TagClass<WindowFilter, WindowOperation> {
public:
    static inline const std::string keyword = "filter";
    static constexpr std::uint32_t kind_number = WindowOperationKind::filter;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    Expressions::Expression expression(const ParameterContext &context) const;

    // A filter over the expression, with an empty origin.
    static std::unique_ptr<WindowFilter> create(const Expressions::Expression &expression);
};

// "plov-filter": the condition on the rows that enter a window (no window operation: it acts
// before the window's table exists).
class WindowPlovFilter : public TagClass<WindowPlovFilter> {
public:
    static inline const std::string keyword = "plov-filter";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    Expressions::Expression expression(const ParameterContext &context) const;

    static std::unique_ptr<WindowPlovFilter> create(const Expressions::Expression &expression,
                                                    const Origin &origin = Origin());
};

// "lookup": brings columns of another input (its one data-input child) into the window, matching
// rows by its keys.
class WindowLookup : public TagClass<WindowLookup, WindowOperation> {
public:
    static inline const std::string keyword = "lookup";
    static constexpr std::uint32_t kind_number = WindowOperationKind::lookup;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The first data-input child; InternalError "Invalid tag state" when there is none.
    std::unique_ptr<DataInput> input() const;
    std::vector<std::unique_ptr<LookupKey>> lookup_keys() const { return _children_of<LookupKey>(); }
    std::vector<std::unique_ptr<LookupRangeKey>> lookup_range_keys() const { return _children_of<LookupRangeKey>(); }
    std::vector<std::unique_ptr<WindowLookupColumn>> window_lookup_columns() const {
        return _children_of<WindowLookupColumn>();
    }
    std::unique_ptr<LookupResolveDuplicates> lookup_resolve_duplicates() const {
        return _first_child<LookupResolveDuplicates>();
    }

    // A lookup into the input (which must own its tag).
    static std::unique_ptr<WindowLookup> create(std::unique_ptr<DataInput> input, const Origin &origin = Origin());
    void add_lookup_key(std::unique_ptr<LookupKey> key) { _add_child<LookupKey>(std::move(key)); }
    void add_lookup_range_key(std::unique_ptr<LookupRangeKey> key) { _add_child<LookupRangeKey>(std::move(key)); }
    void add_window_lookup_column(std::unique_ptr<WindowLookupColumn> column) {
        _add_child<WindowLookupColumn>(std::move(column));
    }
    // Replaces the "resolve-duplicates" children (a null object only removes them).
    void set_lookup_resolve_duplicates(const std::unique_ptr<LookupResolveDuplicates> &resolve) {
        _set_single_child<LookupResolveDuplicates>(resolve);
    }
};

// "remove": drops a column.
class WindowRemove : public TagClass<WindowRemove, WindowOperation> {
public:
    static inline const std::string keyword = "remove";
    static constexpr std::uint32_t kind_number = WindowOperationKind::remove;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }

    static std::unique_ptr<WindowRemove> create(const std::string &name, const Origin &origin = Origin());
};

// "rename": gives a column a new name.
class WindowRename : public TagClass<WindowRename, WindowOperation> {
public:
    static inline const std::string keyword = "rename";
    static constexpr std::uint32_t kind_number = WindowOperationKind::rename;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string old_name(const ParameterContext &context) const { return _text(0, context); }
    std::string new_name(const ParameterContext &context) const { return _text(1, context); }

    static std::unique_ptr<WindowRename> create(const std::string &old_name, const std::string &new_name,
                                                const Origin &origin = Origin());
};

// "sort": orders the rows by its "column" children, in order.
class WindowSort : public TagClass<WindowSort, WindowOperation> {
public:
    static inline const std::string keyword = "sort";
    static constexpr std::uint32_t kind_number = WindowOperationKind::sort;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::unique_ptr<Column>> columns() const { return _children_of<Column>(); }

    // A sort without columns.
    static std::unique_ptr<WindowSort> create(const Origin &origin = Origin());
    // Inserts a sort column after the last one (at the end when there is none).
    void add_column(std::unique_ptr<Column> column) { _add_child<Column>(std::move(column)); }
};

} // namespace Vantrel::Grammars::Plov
