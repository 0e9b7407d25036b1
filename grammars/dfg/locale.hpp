// "locale": the locale under which the graph runs, in place of the session's.
//
//     locale "en_US"
#pragma once

#include "grammars/dfg/config_operation.hpp"

namespace Vantrel::Grammars::DFG {

class Locale : public TagClass<Locale, ConfigOperation> {
public:
    static inline const std::string keyword = "locale";
    static constexpr std::uint32_t kind_number = ConfigKind::locale;
    // 'name', one string.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().value("name", ValueType::string);
        return grammar;
    }
    using TagClass::TagClass;

    std::string name() const { return _text(0); }

    static std::unique_ptr<Locale> create(Origin origin, const std::string &name) {
        SDL::SDLTag tag = _new_tag(std::move(origin));
        tag.add_value(SDL::SDLValue(Origin(), name));
        return _built(std::move(tag));
    }
};

} // namespace Vantrel::Grammars::DFG
