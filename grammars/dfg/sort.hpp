// "sort": an operation that orders the rows of its input by its "column" children, first key
// first; a key whose "reverse" is true orders in reverse. A sort without keys validates.
//
//     sort node-id=7 {
//         column "Region"
//         column "Sales" reverse=true
//     }
#pragma once

#include "grammars/dfg/node.hpp"

#include <optional>
#include <vector>

namespace Vantrel::Grammars::DFG {

class SortColumn : public TagClass<SortColumn> {
public:
    static inline const std::string keyword = "column";
    // 'name', one string; "reverse", a boolean.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string name() const { return _text(0); }
    // The "reverse" attribute; absent means not reversed.
    std::optional<bool> reverse() const { return _boolean_attribute("reverse"); }
    // Sets "reverse" (replacing one there is) or, given nothing, removes it.
    void set_reverse(const std::optional<bool> &reverse);

    static std::unique_ptr<SortColumn> create(Origin origin, const std::string &name);
};

class Sort : public TagClass<Sort, Operation> {
public:
    static inline const std::string keyword = "sort";
    static constexpr std::uint32_t kind_number = NodeKind::sort;
    // Any number of "column" children.
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The keys in order, possibly none.
    std::vector<std::unique_ptr<SortColumn>> columns() const { return _children_of<SortColumn>(); }
    // Puts the key's released tag right after the last "column", or at the end.
    void add_column(std::unique_ptr<SortColumn> column);

    static std::unique_ptr<Sort> create(Origin origin) { return _built(_new_tag(std::move(origin))); }
};

} // namespace Vantrel::Grammars::DFG
