#include "grammars/plov/window.hpp"

#include "grammars/plov/jump.hpp"
#include "grammars/plov/window_column.hpp"
#include "grammars/plov/window_operation.hpp"
#include "grammars/tag_values.hpp"

namespace Vantrel::Grammars::Plov {

using SDL::SDLTag;

// The checks both window kinds run first: every window column, every plov filter (one
// expected), every deprecated jump (one expected) and every window operation. The window's own
// values, attributes and other children are the window kind's to check.
const TagGrammar &Window::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .child(WindowColumnBase::child_rule("window column"))
                                          .child(WindowPlovFilter::child_rule(Occurs::at_most_once))
                                          .child(JumpDeprecated::child_rule(Occurs::at_most_once))
                                          .child(WindowOperation::child_rule("window operation"));
    return grammar;
}

std::vector<std::unique_ptr<WindowColumnBase>> Window::window_columns() const {
    return _children_of<WindowColumnBase>();
}

std::vector<std::unique_ptr<WindowOperation>> Window::window_operations() const {
    return _children_of<WindowOperation>();
}

std::unique_ptr<WindowPlovFilter> Window::window_plov_filter() const { return _first_child<WindowPlovFilter>(); }

std::unique_ptr<JumpDeprecated> Window::window_jump() const { return _first_child<JumpDeprecated>(); }

void Window::set_window_columns(std::vector<std::unique_ptr<WindowColumnBase>> columns) {
    _set_children<WindowColumnBase>(std::move(columns));
}

void Window::set_window_operations(std::vector<std::unique_ptr<WindowOperation>> operations) {
    _set_children<WindowOperation>(std::move(operations));
}

void Window::add_window_column(std::unique_ptr<WindowColumnBase> column) {
    _add_child<WindowColumnBase>(std::move(column));
}

void Window::add_window_operation(std::unique_ptr<WindowOperation> operation) {
    _add_child<WindowOperation>(std::move(operation));
}

void Window::set_window_plov_filter(const std::unique_ptr<WindowPlovFilter> &filter) {
    _set_single_child<WindowPlovFilter>(filter);
}

void Window::set_window_jump(const std::unique_ptr<JumpDeprecated> &jump) { _set_single_child<JumpDeprecated>(jump); }

const TagGrammar &DetailWindow::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .attribute("input", ValueType::string)
                                          .child(AllLedraColumns::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<DetailWindow> DetailWindow::create(const std::optional<std::string> &input, const Origin &origin) {
    SDLTag tag = _new_tag(origin);
    if (input) tag.set_attribute(SDL::SDLAttribute("input", text_value(*input)));
    return _built(std::move(tag));
}

void DetailWindow::set_input(const std::optional<std::string> &input) { _set_attribute("input", optional_value(input)); }

void DetailWindow::set_all_ledra_columns(bool all) {
    if (!all) {
        _remove_children(&AllLedraColumns::is_keyword);
        return;
    }
    if (!all_ledra_columns()) _add_child<AllLedraColumns>(AllLedraColumns::build());
}

} // namespace Vantrel::Grammars::Plov
