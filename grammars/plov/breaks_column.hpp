// The output columns a "breaks" input operation can add, one tag each, carrying the new
// column's name and display settings:
//
//     breaks {
//         column "Region"
//         first "Is first" suggested-dimension=false    1 on the first row of each group
//         last "Is last"                                1 on the last row of each group
//         index "Position" format="0"                   the row's position in its group, from 1
//         level "Level"                                 leading break columns equal to the previous row's
//     }
//
// There is no cast over the four keywords: the parent picks each class by keyword.
#pragma once

#include "grammars/tag_class.hpp"

#include <optional>
#include <string>
#include <tuple>

namespace Vantrel::Grammars::Plov {

class BreaksColumnFirst;
class BreaksColumnIndex;
class BreaksColumnLast;
class BreaksColumnLevel;

class BreaksColumn : public TagFamily<BreaksColumn> {
public:
    using Members = std::tuple<BreaksColumnFirst, BreaksColumnIndex, BreaksColumnLast, BreaksColumnLevel>;
    static constexpr std::uint32_t kind_number = 0;
    static constexpr const char *family_name = "BreaksColumn";
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar()
                                              .value("name", ValueType::string)
                                              .attribute("suggested-dimension", ValueType::boolean)
                                              .attribute("label", ValueType::string)
                                              .attribute("format", ValueType::string);
        return grammar;
    }
    using TagFamily::TagFamily;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    std::optional<bool> suggested_dimension() const { return _boolean_attribute("suggested-dimension"); }
    std::optional<std::string> label(const ParameterContext &context) const { return _text_attribute("label", context); }
    std::optional<std::string> format(const ParameterContext &context) const {
        return _text_attribute("format", context);
    }
};

class BreaksColumnFirst : public TagClass<BreaksColumnFirst, BreaksColumn> {
public:
    static inline const std::string keyword = "first";
    static constexpr std::uint32_t kind_number = 1;
    using TagClass::TagClass;
};

class BreaksColumnIndex : public TagClass<BreaksColumnIndex, BreaksColumn> {
public:
    static inline const std::string keyword = "index";
    static constexpr std::uint32_t kind_number = 2;
    using TagClass::TagClass;
};

class BreaksColumnLast : public TagClass<BreaksColumnLast, BreaksColumn> {
public:
    static inline const std::string keyword = "last";
    static constexpr std::uint32_t kind_number = 3;
    using TagClass::TagClass;
};

class BreaksColumnLevel : public TagClass<BreaksColumnLevel, BreaksColumn> {
public:
    static inline const std::string keyword = "level";
    static constexpr std::uint32_t kind_number = 4;
    using TagClass::TagClass;
};

} // namespace Vantrel::Grammars::Plov
