#include "grammars/dfg/arrange.hpp"

#include "grammars/dfg/date_rollup.hpp"
#include "grammars/dfg/tag_edits.hpp"

namespace Vantrel::Grammars::DFG {

const TagGrammar &ArrangeDimension::grammar() {
    static const TagGrammar grammar = TagGrammar().child(DateRollup::child_rule(Occurs::at_most_once));
    return grammar;
}

std::unique_ptr<DateRollup> ArrangeDimension::date_rollup() const { return _first_child<DateRollup>(); }

void ArrangeDimension::set_date_rollup(const std::unique_ptr<DateRollup> &rollup) { _set_single_child(rollup); }

std::unique_ptr<ArrangeDimension> ArrangeDimension::create(const std::string &name) { return create(Origin(), name); }

std::unique_ptr<ArrangeDimension> ArrangeDimension::create(Origin origin, const std::string &name) {
    SDL::SDLTag tag = _new_tag(std::move(origin));
    _init(tag, name);
    return _built(std::move(tag));
}

const TagGrammar &Arrange::grammar() {
    static const TagGrammar grammar =
        TagGrammar().child(ArrangeDimension::child_rule()).flag_child("for-aux");
    return grammar;
}

bool Arrange::for_aux() const { return detail::has_child(sdl(), "for-aux"); }

void Arrange::set_dimensions(std::vector<std::unique_ptr<ArrangeDimension>> dimensions) {
    _set_children(std::move(dimensions));
}

void Arrange::add_dimension(const std::string &name) {
    std::unique_ptr<ArrangeDimension> dimension = ArrangeDimension::create(name);
    _mutable_tag().insert_child(detail::after_last(sdl(), &ArrangeDimension::is_keyword), dimension->release());
}

void Arrange::set_for_aux(bool for_aux) { detail::set_flag_child(_mutable_tag(), "for-aux", for_aux); }

std::unique_ptr<Arrange> Arrange::create() { return _built(_new_tag()); }

std::unique_ptr<Arrange> Arrange::create(Origin origin) { return _built(_new_tag(std::move(origin))); }

} // namespace Vantrel::Grammars::DFG
