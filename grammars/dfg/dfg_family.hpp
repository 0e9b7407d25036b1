// The families of DFG tag classes: kind ranges, keyword tests from fixed lists, casts through the
// family root's cast table, `as<T>()` and `visit`.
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
// A concrete member derives from TagClass<Member, Family> (tag_class.hpp) with its
// `kind_number`; one that has subclasses of its own (add-columns, arrange, filter,
// internal-window) derives from TagClassWithSubclasses and lists the keywords of its subtree.
// A new member is a file of its own plus three rows: a cast row, `cast_row<Member>()`, in its
// root's cast table (node_casts.cpp and its sisters), an entry (and forward declaration) in its
// root's `Concrete` list, and its header in dfg_grammar.hpp. Keywords of the lists whose class is
// not written yet pass the keyword tests; casting one is an internal error.
#pragma once

#include "grammars/dfg/dfg_kinds.hpp"
#include "grammars/tag_class.hpp"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Vantrel::Grammars::DFG {

// One keyword of a family and the class that stands for it, made as a view or as an owner.
template <class Root>
struct CastRow {
    std::string_view keyword;
    std::uint32_t kind;
    std::unique_ptr<Root> (*view)(const SDL::SDLTag &);
    std::unique_ptr<Root> (*own)(SDL::SDLTag &&);
};

namespace detail {

// Whether `name` is one of `keywords`, compared in list order, exactly.
bool keyword_in(std::span<const std::string_view> keywords, std::string_view name);
// "Invalid tag '<name>', expected one of: 'a', 'b', ..." with the keywords in list order.
std::string invalid_family_message(std::string_view name, std::span<const std::string_view> keywords);
// InternalError "No tag class for 'name' yet": a keyword of a family list whose class is not
// part of the program.
[[noreturn]] void throw_no_class(std::string_view name);

template <class F, class Base>
struct RootOf {
    using type = typename Base::FamilyRoot;
};
template <class F>
struct RootOf<F, TagBase> {
    using type = F;
};

// The classes of a std::tuple whose kind numbers lie in [first, last], in list order.
template <std::uint32_t first, std::uint32_t last, class Tuple>
struct KindFilter;
template <std::uint32_t first, std::uint32_t last>
struct KindFilter<first, last, std::tuple<>> {
    using type = std::tuple<>;
};
template <std::uint32_t first, std::uint32_t last, class Head, class... Tail>
struct KindFilter<first, last, std::tuple<Head, Tail...>> {
    using rest = typename KindFilter<first, last, std::tuple<Tail...>>::type;
    template <class... Rest>
    static std::tuple<Head, Rest...> prepend(std::tuple<Rest...> *);
    using type = std::conditional_t<(first <= Head::kind_number && Head::kind_number <= last),
                                    decltype(prepend(static_cast<rest *>(nullptr))), rest>;
};

} // namespace detail

// The number of the last descendant of the family class C.
template <class C>
constexpr std::uint32_t kind_last() {
    return C::FamilyRoot::kind_table[C::kind_number].last;
}

// The cast row of the concrete class C.
template <class C>
CastRow<typename C::FamilyRoot> cast_row() {
    using Root = typename C::FamilyRoot;
    return CastRow<Root>{C::keyword, C::kind_number,
                         [](const SDL::SDLTag &tag) -> std::unique_ptr<Root> { return std::make_unique<C>(tag); },
                         [](SDL::SDLTag &&tag) -> std::unique_ptr<Root> {
                             return std::make_unique<C>(std::move(tag), TagBase::TakeOwnership{});
                         }};
}

// The row of the root's cast table for the tag's name within the kind range of the family class
// F. The name must be one of F::keywords (SDLError with the family message otherwise);
// InternalError when the keyword's class has not been written yet.
template <class F>
const CastRow<typename F::FamilyRoot> &family_cast_row(const SDL::SDLTag &tag) {
    using Root = typename F::FamilyRoot;
    if (!detail::keyword_in(F::keywords, tag.name()))
        throw SDLError(tag.origin(), detail::invalid_family_message(tag.name(), F::keywords));
    for (const CastRow<Root> &row : Root::casts())
        if (row.keyword == tag.name() && row.kind >= F::kind_number && row.kind <= kind_last<F>()) return row;
    detail::throw_no_class(tag.name());
}

// The view cast of a tag to the family class F: an object of the class the name selects.
template <class F>
std::unique_ptr<F> cast_in_family(const SDL::SDLTag &tag) {
    return std::unique_ptr<F>(static_cast<F *>(family_cast_row<F>(tag).view(tag).release()));
}
// The owning cast: the tag is moved in.
template <class F>
std::unique_ptr<F> cast_in_family(SDL::SDLTag &&tag) {
    return std::unique_ptr<F>(static_cast<F *>(family_cast_row<F>(tag).own(std::move(tag)).release()));
}

// The base of the abstract classes of a DFG family (Node, Operation, Output, WindowBase,
// ExternalWindow, DataInput, ConfigOperation, ColumnDefinition, ...): derived from TagBase for a
// family root, which then holds the kind number, or from the enclosing family class.
template <class F, class Base = TagBase>
class DfgFamily : public GrammarLayerOf<F, std::conditional_t<std::is_same_v<Base, TagBase>, KindedTag, Base>> {
    using Layer = GrammarLayerOf<F, std::conditional_t<std::is_same_v<Base, TagBase>, KindedTag, Base>>;

public:
    using FamilyRoot = typename detail::RootOf<F, Base>::type;
    using Layer::Layer;

    // Whether `name` is a keyword of the family class (F::keywords).
    static bool is_keyword(const std::string &name) { return detail::keyword_in(F::keywords, name); }
    // View cast to the class that the keyword names.
    static std::unique_ptr<F> from_tag(const SDL::SDLTag &tag) { return cast_in_family<F>(tag); }
    // Owning cast: the tag is moved in and the object owns it.
    static std::unique_ptr<F> from_tag(SDL::SDLTag &&tag) { return cast_in_family<F>(std::move(tag)); }

    std::unique_ptr<F> clone() const { return std::unique_ptr<F>(static_cast<F *>(this->do_new().release())); }

    // The object as T (any class of the family, abstract or concrete) when its kind lies in T's
    // range, else null.
    template <class T>
    const T *as() const {
        static_assert(std::is_base_of_v<FamilyRoot, T>, "as<T>() within the family only");
        return _in_range<T>() ? static_cast<const T *>(this) : nullptr;
    }
    template <class T>
    T *as() {
        static_assert(std::is_base_of_v<FamilyRoot, T>, "as<T>() within the family only");
        return _in_range<T>() ? static_cast<T *>(this) : nullptr;
    }

    // Calls the callable of `visitor` (an overload set, see Generic::overload) that takes the
    // concrete class of the object, among the concrete classes of F's range; InternalError
    // "<class> _kind" when the kind is an abstract class's. The concrete classes must be complete
    // where `visit` is used (include grammars/dfg/dfg_grammar.hpp).
    template <class Visitor>
    decltype(auto) visit(Visitor &&visitor) const {
        using Members =
            typename detail::KindFilter<F::kind_number, kind_last<F>(), typename FamilyRoot::Concrete>::type;
        return _visit(visitor, static_cast<Members *>(nullptr));
    }

    // The grammar entry of a child kind that any class of the family fills, named `name` in
    // messages.
    static TagGrammar::ChildRule child_rule(std::string name, Occurs occurs = Occurs::any) {
        return TagGrammar::ChildRule{std::move(name), std::string(), &F::is_keyword, &_validate_child,
                                     TagGrammar::ChildShape::tag, ValueType::any, occurs};
    }

private:
    template <class T>
    bool _in_range() const {
        constexpr std::uint32_t first = T::kind_number;
        constexpr std::uint32_t last = FamilyRoot::kind_table[T::kind_number].last;
        return this->_kind >= first && this->_kind <= last;
    }
    template <class Visitor, class... Members>
    decltype(auto) _visit(Visitor &visitor, std::tuple<Members...> *) const {
        return _visit_in<Visitor, Members...>(visitor);
    }
    template <class Visitor, class Member, class... Rest>
    decltype(auto) _visit_in(Visitor &visitor) const {
        if (this->_kind == Member::kind_number) return visitor(static_cast<const Member &>(*this));
        if constexpr (sizeof...(Rest) > 0) {
            return _visit_in<Visitor, Rest...>(visitor);
        } else {
            throw VANTREL_INTERNAL_ERROR(std::string(FamilyRoot::kind_table[F::kind_number].class_name) + " _kind");
        }
    }
    static bool _validate_child(const SDL::SDLTag &tag, const TagLogger &logger) {
        return F::from_tag(tag)->try_validate(logger);
    }
};

// A concrete DFG class D that has subclasses of its own: its keyword test and casts cover the
// keywords of its subtree (D::keywords, its own first) and make the subclass the name selects.
template <class D, class Base>
class TagClassWithSubclasses : public TagClass<D, Base> {
public:
    using TagClass<D, Base>::TagClass;

    static bool is_keyword(const std::string &name) { return detail::keyword_in(D::keywords, name); }
    static std::unique_ptr<D> from_tag(const SDL::SDLTag &tag) { return cast_in_family<D>(tag); }
    static std::unique_ptr<D> from_tag(SDL::SDLTag &&tag) { return cast_in_family<D>(std::move(tag)); }
};

} // namespace Vantrel::Grammars::DFG
