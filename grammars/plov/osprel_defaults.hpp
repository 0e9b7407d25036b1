// The default calendar of an Osprel and two presentation lists:
//
//     default-calendar "Fiscal"
//     default-summaries {
//         column "Revenue" {
//             column "Cost"
//         }
//     }
//     dimension-categories {
//         dimension-category "Geography" {
//             dimension "Region"
//             dimension "City"
//         }
//     }
#pragma once

#include "grammars/tag_class.hpp"

#include <string>

namespace Vantrel::Grammars::Plov {

// "default-calendar": the name of the Osprel's default calendar.
class DefaultCalendarOperation : public TagClass<DefaultCalendarOperation> {
public:
    static inline const std::string keyword = "default-calendar";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string default_calendar_name(const ParameterContext &context) const { return _text(0, context); }
    static std::unique_ptr<DefaultCalendarOperation> create(const std::string &name, const Origin &origin = Origin());
};

// "column" inside "default-summaries": a column name with further column names as "column"
// children (each checked for a leading string value).
class DefaultSummary : public TagClass<DefaultSummary> {
public:
    static inline const std::string keyword = "column";
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

class DefaultSummaries : public TagClass<DefaultSummaries> {
public:
    static inline const std::string keyword = "default-summaries";
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

// "dimension-category": a category name with its dimensions as "dimension" children (each
// checked for a leading string value).
class DimensionCategory : public TagClass<DimensionCategory> {
public:
    static inline const std::string keyword = "dimension-category";
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

class DimensionCategories : public TagClass<DimensionCategories> {
public:
    static inline const std::string keyword = "dimension-categories";
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

} // namespace Vantrel::Grammars::Plov
