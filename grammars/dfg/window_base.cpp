#include "grammars/dfg/window_base.hpp"

#include "grammars/dfg/tag_edits.hpp"
#include "grammars/dfg/window_column.hpp"

namespace Vantrel::Grammars::DFG {

using SDL::SDLAttribute;
using SDL::SDLTag;
using SDL::SDLValue;

std::vector<std::unique_ptr<WindowColumn>> WindowBase::columns() const { return _children_of<WindowColumn>(); }

bool WindowBase::other_columns() const { return detail::has_child(sdl(), "other-columns"); }

void WindowBase::set_columns(std::vector<std::unique_ptr<WindowColumn>> columns) {
    _set_children(std::move(columns));
}

void WindowBase::add_column(const std::string &name) {
    std::unique_ptr<WindowColumn> column = WindowColumn::create(name);
    _mutable_tag().insert_child(detail::after_last(sdl(), &WindowColumn::is_keyword), column->release());
}

void WindowBase::set_other_columns(bool other_columns) {
    detail::set_flag_child(_mutable_tag(), "other-columns", other_columns);
}

const TagGrammar &ExternalWindow::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .required_attribute("id", ValueType::integer)
                                          .child(WindowColumn::child_rule())
                                          .flag_child("other-columns");
    return grammar;
}

std::int64_t ExternalWindow::id() const { return detail::required_integer_attribute(sdl(), "id"); }

void ExternalWindow::set_id(std::int64_t id) { _mutable_tag().set_attribute(SDLAttribute("id", SDLValue(Origin(), id))); }

void ExternalWindow::_init(SDLTag &tag, std::int64_t id) {
    tag.set_attribute(SDLAttribute(tag.origin(), "id", SDLValue(Origin(), id)));
}

std::unique_ptr<DetailWindow> DetailWindow::create(std::int64_t id) { return create(Origin(), id); }

std::unique_ptr<DetailWindow> DetailWindow::create(Origin origin, std::int64_t id) {
    SDLTag tag = _new_tag(std::move(origin));
    _init(tag, id);
    return _built(std::move(tag));
}

const TagGrammar &InternalWindow::grammar() {
    static const TagGrammar grammar = TagGrammar()
                                          .flag_child("clear-arrangeinfo")
                                          .child(WindowColumn::child_rule())
                                          .flag_child("other-columns");
    return grammar;
}

bool InternalWindow::clear_arrangeinfo() const { return detail::has_child(sdl(), "clear-arrangeinfo"); }

void InternalWindow::set_clear_arrangeinfo(bool clear) {
    detail::set_flag_child(_mutable_tag(), "clear-arrangeinfo", clear);
}

std::unique_ptr<InternalWindow> InternalWindow::create() { return _built(_new_tag()); }

std::unique_ptr<InternalWindow> InternalWindow::create(Origin origin) { return _built(_new_tag(std::move(origin))); }

} // namespace Vantrel::Grammars::DFG
