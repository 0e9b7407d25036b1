// "date-rollup": inside an arrange dimension, the dimension is the period into which a date
// column of the input falls.
//
//     dimension "Month" {
//         date-rollup source-name="OrderDate" calendar="Fiscal" period-type="year-month"
//     }
#pragma once

#include "grammars/tag_class.hpp"

namespace Vantrel::Grammars::DFG {

class DateRollup : public TagClass<DateRollup> {
public:
    static inline const std::string keyword = "date-rollup";
    // "source-name", "calendar" and "period-type", three required strings.
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar()
                                              .required_attribute("source-name", ValueType::string)
                                              .required_attribute("calendar", ValueType::string)
                                              .required_attribute("period-type", ValueType::string);
        return grammar;
    }
    using TagClass::TagClass;

    // The input column whose dates are rolled up.
    std::string source_name() const { return _required_text_attribute("source-name"); }
    std::string calendar() const { return _required_text_attribute("calendar"); }
    std::string period_type() const { return _required_text_attribute("period-type"); }

    static std::unique_ptr<DateRollup> create(Origin origin, const std::string &source_name,
                                              const std::string &calendar, const std::string &period_type) {
        SDL::SDLTag tag = _new_tag(std::move(origin));
        tag.set_attribute(SDL::SDLAttribute("source-name", SDL::SDLValue(Origin(), source_name)));
        tag.set_attribute(SDL::SDLAttribute("calendar", SDL::SDLValue(Origin(), calendar)));
        tag.set_attribute(SDL::SDLAttribute("period-type", SDL::SDLValue(Origin(), period_type)));
        return _built(std::move(tag));
    }
};

} // namespace Vantrel::Grammars::DFG
