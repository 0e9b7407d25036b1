// Three small tags that name one thing by a single string value:
//
//     sort {
//         column "Amount" reverse=true       a column the input's rows are sorted by
//     }
//     ledra-input "a.ledra" {
//         prefix "A_"                        put in front of the input's column names
//     }
//     calc "Margin" `'Revenue - 'Cost` {
//         related-to "Revenue" relationship="base"
//     }
#pragma once

#include "grammars/tag_class.hpp"

#include <optional>
#include <string>

namespace Vantrel::Grammars::Plov {

// "column" of an input "sort": one column to sort by; ascending unless "reverse" is true.
class SortColumn : public TagClass<SortColumn> {
public:
    static inline const std::string keyword = "column";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }
    std::optional<bool> reverse() const { return _boolean_attribute("reverse"); }

    static std::unique_ptr<SortColumn> create(const std::string &name, std::optional<bool> reverse = std::nullopt,
                                              const Origin &origin = Origin());
};

// "prefix" of a data input: the text put in front of the input's column names.
class PrefixColumn : public TagClass<PrefixColumn> {
public:
    static inline const std::string keyword = "prefix";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string prefix(const ParameterContext &context) const { return _text(0, context); }

    static std::unique_ptr<PrefixColumn> create(const std::string &prefix, const Origin &origin = Origin());
};

// "related-to" of a calc: the related name, and the kind of relation in the required attribute
// "relationship" (read by the Osprel loader from the tag itself).
class RelatedTo : public TagClass<RelatedTo> {
public:
    static inline const std::string keyword = "related-to";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name(const ParameterContext &context) const { return _text(0, context); }

    static std::unique_ptr<RelatedTo> create(const std::string &name, const std::string &relationship,
                                             const Origin &origin = Origin());
};

} // namespace Vantrel::Grammars::Plov
