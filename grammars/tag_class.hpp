// Declaring tag classes: the casts, keyword tests, builders' self-check, clone and validation
// order that every tag class of every grammar shares, written once.
//
// A tag class is declared in a few lines:
//
//     class Property : public TagClass<Property> {
//     public:
//         static inline const std::string keyword = "property";
//         static const TagGrammar &grammar();      // values, attributes, children, checks
//         using TagClass::TagClass;
//         std::string name() const { return _text(0); }
//         ...
//     };
//
//     const TagGrammar &Property::grammar() {
//         static const TagGrammar grammar =
//             TagGrammar().value("name", ValueType::string).value("value", ValueType::any);
//         return grammar;
//     }
//
// A family of classes (any tag of a fixed keyword list) derives from TagFamily and lists its
// members, in the order of its casts and messages; each member derives from TagClass<Member,
// Family> and gives its kind number:
//
//     class ParameterValues : public TagFamily<ParameterValues> {
//     public:
//         using Members = std::tuple<ParameterValuesAllValues, ParameterValuesExtended, ...>;
//         static constexpr const char *family_name = "ParameterValues";
//         using TagFamily::TagFamily;
//     };
//     class ParameterValuesAllValues : public TagClass<ParameterValuesAllValues, ParameterValues> {
//     public:
//         static inline const std::string keyword = "all-values";
//         static constexpr std::uint32_t kind_number = 1;
//         using TagClass::TagClass;
//     };
//
// A class derived from another tag class (a deprecated variant of a current form) passes it as
// the second argument; the base's checks then run first, without the generic ones.
//
// A large family whose members are built over time declares its keywords, kinds and casts as a
// table instead (family_table.hpp): its root gives `family_table()` and every level of its tree
// its `kinds`; the keyword tests, messages and casts then come from the table, and `visit`
// serves the members of the level's range.
#pragma once

#include "grammars/family_table.hpp"
#include "grammars/grammar_messages.hpp"
#include "grammars/tag_base.hpp"
#include "grammars/tag_grammar.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace Vantrel::Generic {

// An overload set of callables, for `visit`.
template <class... Callables>
struct overload : Callables... {
    using Callables::operator()...;
};
template <class... Callables>
overload(Callables...) -> overload<Callables...>;

} // namespace Vantrel::Generic

namespace Vantrel::Grammars {

namespace detail {

// Layers made by TagClass and TagFamily, whose checks a derived class runs first.
template <class B>
concept GrammarLayer = requires { B::is_grammar_layer; };

template <class C>
concept HasKindNumber = requires { C::kind_number; };

// Families declared by a table (family_table.hpp).
template <class F>
concept TableFamily = requires {
    F::family_table();
    F::kinds;
};

// The classes a family's `visit` serves: F::Members, a std::tuple (families that keep the list
// under another name specialize this).
template <class F>
struct FamilyMembers {
    using type = typename F::Members;
};

// The keyword test and casts of a class F whose keywords and casts come from a table: a level of a
// table family, or a class with subclasses that declares a table of its own (F::family_table() and
// F::kinds).
template <class F>
struct TableCasts {
    static bool is_keyword(const std::string &name) { return F::family_table().accepts(name, F::kinds); }
    static std::unique_ptr<F> view(const SDL::SDLTag &tag) {
        return F::family_table().template view_cast<F>(tag, F::kinds);
    }
    static std::unique_ptr<F> own(SDL::SDLTag &&tag) {
        return F::family_table().template owning_cast<F>(std::move(tag), F::kinds);
    }
};

// The members of the tuple whose kinds lie in F's range (all of them for other families).
template <class F, class Tuple>
struct MembersOf;
template <class F>
struct MembersOf<F, std::tuple<>> {
    using type = std::tuple<>;
};
template <class F, class Member, class... Rest>
struct MembersOf<F, std::tuple<Member, Rest...>> {
    using rest = typename MembersOf<F, std::tuple<Rest...>>::type;
    template <class T>
    struct prepend;
    template <class... Ts>
    struct prepend<std::tuple<Ts...>> {
        using type = std::tuple<Member, Ts...>;
    };
    static constexpr bool inside = [] {
        if constexpr (TableFamily<F>)
            return F::kinds.contains(Member::kind_number);
        else
            return true;
    }();
    using type = std::conditional_t<inside, typename prepend<rest>::type, rest>;
};

template <class Tuple>
struct MemberList;
template <class... Members>
struct MemberList<std::tuple<Members...>> {
    static bool is_keyword(const std::string &name) { return (Members::is_keyword(name) || ...); }
    static void append_keywords(std::vector<std::string> &out) { (Members::append_keywords(out), ...); }
    template <class F, class Tag>
    static std::unique_ptr<F> cast(Tag &&tag) {
        std::unique_ptr<F> ret;
        // The first member (in list order) that accepts the name makes the object.
        ((!ret && Members::is_keyword(tag.name()) ? (ret = Members::from_tag(std::forward<Tag>(tag)), true) : false) ||
         ...);
        return ret;
    }
};

} // namespace detail

// The base of family classes: the number of the concrete member class, set by each
// constructor of the chain so that the most derived class's number remains.
class KindedTag : public TagBase {
public:
    using TagBase::TagBase;
    std::uint32_t kind() const { return _kind; }

protected:
    std::uint32_t _kind = 0;
};

// The common part of TagClass and TagFamily: the validation chain.
template <class Self, class Base>
class GrammarLayerOf : public Base {
public:
    static constexpr bool is_grammar_layer = true;

    explicit GrammarLayerOf(const SDL::SDLTag &tag) : Base(tag) { _set_kind(); }
    GrammarLayerOf(SDL::SDLTag tag, TagBase::TakeOwnership own) : Base(std::move(tag), own) { _set_kind(); }

    // The grammar of a class that declares none: no values, attributes or children.
    static const TagGrammar &grammar() {
        static const TagGrammar empty;
        return empty;
    }
    // The grammars of the class and its bases, the class's first.
    static const std::vector<const TagGrammar *> &grammar_chain() {
        static const std::vector<const TagGrammar *> chain = [] {
            std::vector<const TagGrammar *> ret{&Self::grammar()};
            if constexpr (detail::GrammarLayer<Base>) {
                const std::vector<const TagGrammar *> &base = Base::grammar_chain();
                ret.insert(ret.end(), base.begin(), base.end());
            }
            return ret;
        }();
        return chain;
    }

    // The checks of this class after those of its bases; the generic ones when `generic`.
    bool validate_layer(const TagLogger &logger, bool generic) const {
        bool valid = true;
        if constexpr (detail::GrammarLayer<Base>) valid = Base::validate_layer(logger, false);
        return Self::grammar().check(this->sdl(), logger, generic, grammar_chain(), valid);
    }

private:
    void _set_kind() {
        if constexpr (detail::HasKindNumber<Self>) this->_kind = Self::kind_number;
    }
};

// A concrete tag class D with one keyword (D::keyword), derived from TagBase, a family or
// another tag class.
template <class D, class Base = TagBase>
class TagClass : public GrammarLayerOf<D, Base> {
public:
    using GrammarLayerOf<D, Base>::GrammarLayerOf;

    static bool is_keyword(const std::string &name) { return name == D::keyword; }
    static void append_keywords(std::vector<std::string> &out) { out.push_back(D::keyword); }

    // View cast: SDLError "Invalid tag '%s', expected '%s'" unless the name is the keyword.
    static std::unique_ptr<D> from_tag(const SDL::SDLTag &tag) { return cast_exact(tag); }
    // Owning cast: the tag is moved in and the object owns it.
    static std::unique_ptr<D> from_tag(SDL::SDLTag &&tag) { return cast_exact(std::move(tag)); }

    // The single-keyword casts under a name that classes which are also the base of a small
    // family (and so have a `from_tag` of their own) do not hide; family tables use them.
    static std::unique_ptr<D> cast_exact(const SDL::SDLTag &tag) {
        _check_name(tag);
        return std::make_unique<D>(tag);
    }
    static std::unique_ptr<D> cast_exact(SDL::SDLTag &&tag) {
        _check_name(tag);
        return std::make_unique<D>(std::move(tag), TagBase::TakeOwnership{});
    }

    // The owning deep copy.
    std::unique_ptr<D> clone() const { return std::unique_ptr<D>(static_cast<D *>(do_new().release())); }
    std::unique_ptr<TagBase> do_new() const override {
        return std::make_unique<D>(SDL::SDLTag(this->sdl()), TagBase::TakeOwnership{});
    }

    bool try_validate(const TagLogger &logger) const override {
        return this->validate_layer(logger, this->sdl().name() == D::keyword);
    }

    // The grammar entry of a child kind that this class fills, named after its keyword.
    static TagGrammar::ChildRule child_rule(Occurs occurs = Occurs::any) {
        return TagGrammar::ChildRule{D::keyword,         std::string(),
                                     &D::is_keyword,     &_validate_child,
                                     TagGrammar::ChildShape::tag, ValueType::any,
                                     occurs};
    }

    // The builder of every class: a new tag of the keyword holding the values, the attributes
    // and the children, in order, which the class must accept (AssertionFailureError otherwise).
    // A child is an object of a tag class, whose tag is moved in (it must own its tag:
    // InternalError "sdl not owned" otherwise), or a plain SDLTag (for children that have no class
    // of their own). Classes whose content has a natural typed form offer a `create` of their
    // own beside it.
    template <class... Children>
    static std::unique_ptr<D> build(std::vector<SDL::SDLValue> values = {},
                                    std::vector<SDL::SDLAttribute> attributes = {}, Children &&...children) {
        SDL::SDLTag tag = _new_tag();
        for (SDL::SDLValue &value : values) tag.add_value(std::move(value));
        for (SDL::SDLAttribute &attribute : attributes) tag.set_attribute(std::move(attribute));
        (tag.add_child(_child_tag(std::forward<Children>(children))), ...);
        return _built(std::move(tag));
    }

protected:
    // A new tag named by the keyword, for builders.
    static SDL::SDLTag _new_tag(Origin origin = Origin()) { return SDL::SDLTag(std::move(origin), D::keyword); }
    // The builders' result: an owning object over the finished tag, which its own class must
    // accept (AssertionFailureError otherwise).
    static std::unique_ptr<D> _built(SDL::SDLTag tag) {
        auto ret = std::make_unique<D>(std::move(tag), TagBase::TakeOwnership{});
        VANTREL_ASSERT(ret->try_validate(Vantrel::Grammars::TagLogger(nullptr, nullptr)));
        return ret;
    }

private:
    template <class C>
    static SDL::SDLTag _child_tag(std::unique_ptr<C> &&child) {
        return child->release();
    }
    static SDL::SDLTag _child_tag(SDL::SDLTag &&child) { return std::move(child); }

    static void _check_name(const SDL::SDLTag &tag) {
        if (tag.name() != D::keyword)
            throw SDLError(tag.origin(), Messages::fill(Messages::invalid_tag, {tag.name(), D::keyword}));
    }
    // Validates the child as the class that D's cast makes of it (a class whose casts accept
    // several keywords makes the subclass of the child's keyword).
    static bool _validate_child(const SDL::SDLTag &tag, const TagLogger &logger) {
        return D::from_tag(tag)->try_validate(logger);
    }
};

// A family base F: any tag of its members' keywords (F::Members, a std::tuple of the member
// classes in cast order). Derived from TagBase (then it holds the kind number) or from an
// enclosing family.
template <class F, class Base = TagBase>
class TagFamily : public GrammarLayerOf<F, std::conditional_t<std::is_same_v<Base, TagBase>, KindedTag, Base>> {
    using Layer = GrammarLayerOf<F, std::conditional_t<std::is_same_v<Base, TagBase>, KindedTag, Base>>;

public:
    using Layer::Layer;

    static bool is_keyword(const std::string &name) {
        if constexpr (detail::TableFamily<F>)
            return detail::TableCasts<F>::is_keyword(name);
        else
            return detail::MemberList<typename F::Members>::is_keyword(name);
    }
    static void append_keywords(std::vector<std::string> &out) {
        if constexpr (detail::TableFamily<F>) {
            for (std::string &keyword : F::family_table().keywords(F::kinds)) out.push_back(std::move(keyword));
        } else {
            detail::MemberList<typename F::Members>::append_keywords(out);
        }
    }
    static std::vector<std::string> keywords() {
        std::vector<std::string> ret;
        append_keywords(ret);
        return ret;
    }
    // "Invalid tag '<name>', expected one of: 'a', 'b', 'c'" with the members' keywords.
    static std::string invalid_tag_message(const std::string &name) {
        if constexpr (detail::TableFamily<F>)
            return F::family_table().invalid_tag_message(name, F::kinds, false);
        else
            return Messages::invalid_family_tag_message(name, keywords());
    }

    // View cast to the first member that accepts the name.
    static std::unique_ptr<F> from_tag(const SDL::SDLTag &tag) {
        if constexpr (detail::TableFamily<F>) {
            return detail::TableCasts<F>::view(tag);
        } else {
            std::unique_ptr<F> ret = detail::MemberList<typename F::Members>::template cast<F>(tag);
            if (!ret) throw SDLError(tag.origin(), invalid_tag_message(tag.name()));
            return ret;
        }
    }
    // Owning cast.
    static std::unique_ptr<F> from_tag(SDL::SDLTag &&tag) {
        if constexpr (detail::TableFamily<F>) {
            return detail::TableCasts<F>::own(std::move(tag));
        } else {
            if (!is_keyword(tag.name())) throw SDLError(tag.origin(), invalid_tag_message(tag.name()));
            return detail::MemberList<typename F::Members>::template cast<F>(std::move(tag));
        }
    }

    std::unique_ptr<F> clone() const { return std::unique_ptr<F>(static_cast<F *>(this->do_new().release())); }

    // Calls the callable of `visitor` that takes the concrete member class of this object;
    // InternalError "<family> _kind" when the kind number matches no member.
    template <class Visitor>
    decltype(auto) visit(Visitor &&visitor) const {
        using Served = typename detail::MembersOf<F, typename detail::FamilyMembers<F>::type>::type;
        return _visit(visitor, static_cast<Served *>(nullptr));
    }

    // The grammar entry of a child kind that any member fills, with the kind's own name.
    static TagGrammar::ChildRule child_rule(std::string name, Occurs occurs = Occurs::any) {
        return TagGrammar::ChildRule{std::move(name), std::string(), &F::is_keyword, &_validate_child,
                                     TagGrammar::ChildShape::tag, ValueType::any, occurs};
    }

private:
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
            throw VANTREL_INTERNAL_ERROR(std::string(F::family_name) + " _kind");
        }
    }
    static bool _validate_child(const SDL::SDLTag &tag, const TagLogger &logger) {
        if constexpr (detail::TableFamily<F>)
            return F::family_table().validate(tag, logger, F::kinds);
        else
            return F::from_tag(tag)->try_validate(logger);
    }
};

} // namespace Vantrel::Grammars
