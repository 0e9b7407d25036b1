// The families of DFG tag classes: table families of the grammar framework (tag_class.hpp,
// family_table.hpp) whose kind ranges, keyword lists and member lists are written down as the DFG
// kind tables (dfg_kinds.hpp), with `as<T>()` by range.
//
// A family root declares its kind table, its keyword list (when it has a cast), the list of its
// concrete classes (for `visit`) and its cast table:
//
//     class Node : public DfgFamily<Node> {
//     public:
//         static constexpr std::uint32_t kind_number = NodeKind::node;
//         static constexpr const auto &kind_table = node_kinds;
//         static constexpr const auto &keywords = node_keywords;
//         using Concrete = std::tuple<Input, AddColumns, ...>;
//         static const std::vector<CastRow<Node>> &casts();    // node_casts.cpp
//         using DfgFamily::DfgFamily;
//     };
//     class Operation : public DfgFamily<Operation, Node> { ...kind_number, keywords... };
//
// Every level of the tree gets its range from the kind table and its keyword test, its "expected
// one of" message and its casts from a `FamilyTable` of its own: the rows of its keywords, in the
// order of its keyword list (the levels' message orders are fixed lists, and "internal-window"
// lists its keywords in another order than the levels above it), each taken from the root's cast
// table. `visit` is the framework's, over the root's `Concrete` classes within the level's range.
//
// A concrete member derives from TagClass<Member, Family> (tag_class.hpp) with its
// `kind_number`; one that has subclasses of its own (add-columns, arrange, filter,
// internal-window) derives from TagClassWithSubclasses and lists the keywords of its subtree.
// A new member is a file of its own plus three rows: a cast row, `cast_row<Member>()`, in its
// root's cast table (node_casts.cpp and its sisters), an entry (and forward declaration) in its
// root's `Concrete` list, and its header in dfg_grammar.hpp. Keywords of the lists whose class is
// not written yet pass the keyword tests; casting one is an internal error.
#pragma once

#include "grammars/dfg/dfg_kinds.hpp"
#include "grammars/family_table.hpp"
#include "grammars/tag_class.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Vantrel::Grammars::DFG {

// One keyword of a family and the class that stands for it, made as a view or as an owner.
template <class Root>
using CastRow = typename FamilyTable<Root>::Row;

// The cast row of the concrete class C.
template <class C>
CastRow<typename C::FamilyRoot> cast_row() {
    return built_row<typename C::FamilyRoot, C>();
}

namespace detail {

template <class F, class Base>
struct RootOf {
    using type = typename Base::FamilyRoot;
};
template <class F>
struct RootOf<F, TagBase> {
    using type = F;
};

// The kinds of the family class C (abstract or concrete): its own number through the number of
// its last descendant.
template <class C>
constexpr KindRange kind_range() {
    return KindRange{C::kind_number, C::FamilyRoot::kind_table[C::kind_number].last};
}

// The table of the family class F: one row per keyword of F::keywords, in that order, taken from
// the root's cast table within F's range; a keyword whose class is not written yet has a row
// without casts, whose casts are internal errors.
template <class F>
FamilyTable<typename F::FamilyRoot> level_table() {
    using Root = typename F::FamilyRoot;
    using Table = FamilyTable<Root>;
    constexpr KindRange range = kind_range<F>();
    std::vector<CastRow<Root>> rows;
    for (std::string_view keyword : F::keywords) {
        const CastRow<Root> *found = nullptr;
        for (const CastRow<Root> &row : Root::casts()) {
            if (row.keyword == keyword && range.contains(row.kind)) {
                found = &row;
                break;
            }
        }
        if (found) {
            rows.push_back(*found);
            continue;
        }
        std::uint32_t kind = range.first;
        while (kind <= range.last && Root::kind_table[kind].keyword != keyword) ++kind;
        VANTREL_ASSERT(kind <= range.last);
        rows.push_back(unbuilt_row<Root>(std::string(keyword), kind));
    }
    return Table(std::move(rows), Table::Unbuilt::internal_error);
}

} // namespace detail

// The base of the abstract classes of a DFG family (Node, Operation, Output, WindowBase,
// ExternalWindow, DataInput, ConfigOperation, ColumnDefinition, ...): derived from TagBase for a
// family root, which then holds the kind number, or from the enclosing family class.
template <class F, class Base = TagBase>
class DfgFamily : public TagFamily<F, Base> {
public:
    using FamilyRoot = typename detail::RootOf<F, Base>::type;
    using TagFamily<F, Base>::TagFamily;

    // The range of the class and its descendants, and its name in messages.
    static constexpr KindRange kinds = detail::kind_range<F>();
    static constexpr std::string_view family_name = FamilyRoot::kind_table[F::kind_number].class_name;

    // The keywords of the class (F::keywords) with the classes they make.
    static const FamilyTable<FamilyRoot> &family_table() {
        static const FamilyTable<FamilyRoot> table = detail::level_table<F>();
        return table;
    }

    // The object as T (any class of the family, abstract or concrete) when its kind lies in T's
    // range, else null.
    template <class T>
    const T *as() const {
        static_assert(std::is_base_of_v<FamilyRoot, T>, "as<T>() within the family only");
        return detail::kind_range<T>().contains(this->_kind) ? static_cast<const T *>(this) : nullptr;
    }
    template <class T>
    T *as() {
        static_assert(std::is_base_of_v<FamilyRoot, T>, "as<T>() within the family only");
        return detail::kind_range<T>().contains(this->_kind) ? static_cast<T *>(this) : nullptr;
    }
};

// A concrete DFG class D that has subclasses of its own: its keyword test and casts cover the
// keywords of its subtree (D::keywords, its own first) and make the subclass the name selects.
template <class D, class Base>
class TagClassWithSubclasses : public TagClass<D, Base> {
public:
    using TagClass<D, Base>::TagClass;

    static constexpr KindRange kinds = detail::kind_range<D>();
    static const FamilyTable<typename Base::FamilyRoot> &family_table() {
        static const FamilyTable<typename Base::FamilyRoot> table = detail::level_table<D>();
        return table;
    }

    static bool is_keyword(const std::string &name) { return Grammars::detail::TableCasts<D>::is_keyword(name); }
    static std::unique_ptr<D> from_tag(const SDL::SDLTag &tag) { return Grammars::detail::TableCasts<D>::view(tag); }
    static std::unique_ptr<D> from_tag(SDL::SDLTag &&tag) { return Grammars::detail::TableCasts<D>::own(std::move(tag)); }
};

} // namespace Vantrel::Grammars::DFG

namespace Vantrel::Grammars::detail {

// The classes that the visits of a DFG family serve: its root's `Concrete` list.
template <class F>
    requires requires { typename F::FamilyRoot::Concrete; }
struct FamilyMembers<F> {
    using type = typename F::FamilyRoot::Concrete;
};

} // namespace Vantrel::Grammars::detail
