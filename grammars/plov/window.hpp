// Windows: the plov operations that make a plov's result table. Both kinds hold window columns
// (window_column.hpp), at most one "plov-filter", at most one deprecated "jump" and window
// operations (window_operation.hpp), in any mix; the order of the columns is the order of the
// result's columns, the operations apply in document order.
//
//     detail-window input="Orders" {          one row per row of the Osprel input "Orders"
//         all-ledra-columns                   ... with every column of its Ledra data
//         column "Margin" `'Revenue - 'Cost`
//         sort {
//             column "Margin"
//         }
//     }
//     window { ... }                          a summary window (summary_window.hpp)
//
// Window is the level of the plov-operation family with kinds 4 to 6.
#pragma once

#include "grammars/plov/column_selection.hpp"
#include "grammars/plov/plov_operation.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Plov {

class WindowColumnBase;
class WindowOperation;
class WindowPlovFilter;

class Window : public TagFamily<Window, PlovOperation> {
public:
    static constexpr std::uint32_t kind_number = PlovOperationKind::window;
    static constexpr KindRange kinds{PlovOperationKind::window, PlovOperationKind::summary_window};
    static constexpr const char *family_name = "Window";
    static const TagGrammar &grammar();
    using TagFamily::TagFamily;

    // Views of the window-column children, in document order.
    std::vector<std::unique_ptr<WindowColumnBase>> window_columns() const;
    // Views of the window-operation children, in document order.
    std::vector<std::unique_ptr<WindowOperation>> window_operations() const;
    // The first "plov-filter" child, or null.
    std::unique_ptr<WindowPlovFilter> window_plov_filter() const;
    // The first "jump" child (the deprecated form), or null.
    std::unique_ptr<JumpDeprecated> window_jump() const;

    // Replace every window-column (or window-operation) child by the released tags of the objects,
    // placed where the first old one stood (at the end when there was none), in order; children
    // of other kinds keep their order. An object that does not own its tag raises InternalError
    // "sdl not owned". The objects are consumed.
    void set_window_columns(std::vector<std::unique_ptr<WindowColumnBase>> columns);
    void set_window_operations(std::vector<std::unique_ptr<WindowOperation>> operations);
    // Inserts the column (operation) right after the last window column (operation), or at the
    // end when there is none.
    void add_window_column(std::unique_ptr<WindowColumnBase> column);
    void add_window_operation(std::unique_ptr<WindowOperation> operation);
    // Replaces every "plov-filter" child by the released tag of `filter`, where the first stood;
    // a null object only removes. The object stays with the caller, emptied.
    void set_window_plov_filter(const std::unique_ptr<WindowPlovFilter> &filter);
    // The same for the deprecated "jump" children.
    void set_window_jump(const std::unique_ptr<JumpDeprecated> &jump);
};

// "detail-window": the rows of one Osprel input, named by "input" (readers take the only input
// when it is absent).
class DetailWindow : public TagClass<DetailWindow, Window> {
public:
    static inline const std::string keyword = "detail-window";
    static constexpr std::uint32_t kind_number = PlovOperationKind::detail_window;
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The "input" attribute, substituted; empty when absent.
    std::optional<std::string> input(const ParameterContext &context) const { return _text_attribute("input", context); }
    // The first "all-ledra-columns" child, or null.
    std::unique_ptr<AllLedraColumns> all_ledra_columns() const { return _first_child<AllLedraColumns>(); }

    // A detail window of the input (of the only input when none is named), without children.
    static std::unique_ptr<DetailWindow> create(const std::optional<std::string> &input = std::nullopt,
                                                const Origin &origin = Origin());
    void set_input(const std::optional<std::string> &input);
    // Adds an "all-ledra-columns" child when there is none (true), or removes them (false).
    void set_all_ledra_columns(bool all);
};

} // namespace Vantrel::Grammars::Plov
