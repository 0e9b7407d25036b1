// Flag tags that widen a column list to all columns without naming them:
//
//     detail-window {
//         all-ledra-columns                  all Ledra columns in the window
//     }
//     squash {
//         all-other-columns {                every column the squash does not name otherwise
//             all-columns-are-dimensions     ... each as a dimension
//         }
//     }
#pragma once

#include "grammars/tag_class.hpp"

#include <string>

namespace Vantrel::Grammars::Plov {

// Its presence is its meaning.
class AllLedraColumns : public TagClass<AllLedraColumns> {
public:
    static inline const std::string keyword = "all-ledra-columns";
    using TagClass::TagClass;
};

class AllOtherColumns : public TagClass<AllOtherColumns> {
public:
    static inline const std::string keyword = "all-other-columns";
    static const TagGrammar &grammar() {
        static const TagGrammar grammar = TagGrammar().flag_child("all-columns-are-dimensions");
        return grammar;
    }
    using TagClass::TagClass;

    // Whether any child is named "all-columns-are-dimensions", whatever it carries.
    bool all_columns_are_dimensions() const { return _has_child("all-columns-are-dimensions"); }
};

} // namespace Vantrel::Grammars::Plov
