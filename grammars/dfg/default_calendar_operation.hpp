// "default-calendar": the calendar that is the default while the graph runs.
//
//     default-calendar "Fiscal"
#pragma once

#include "grammars/dfg/config_operation.hpp"

namespace Vantrel::Grammars::DFG {

class DefaultCalendarOperation : public TagClass<DefaultCalendarOperation, ConfigOperation> {
public:
    static inline const std::string keyword = "default-calendar";
    static constexpr std::uint32_t kind_number = ConfigKind::default_calendar;
    // 'default-calendar-name', one string.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value("default-calendar-name", ValueType::string);
        return grammar;
    }
    using TagClass::TagClass;

    std::string default_calendar_name() const { return _text(0); }

    static std::unique_ptr<DefaultCalendarOperation> create(Origin origin, const std::string &name) {
        SDL::SDLTag tag = _new_tag(std::move(origin));
        tag.add_value(SDL::SDLValue(Origin(), name));
        return _built(std::move(tag));
    }
};

} // namespace Vantrel::Grammars::DFG
