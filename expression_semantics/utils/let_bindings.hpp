// Let bindings: the names that a calc gives to intermediate values.
//
// A binding is written _let("name", value, body); inside the body and inside later values
// _letref("name") stands for the bound value. The semantic passes peel the outer chain of _let
// calls into an ordered `LetBindings` set plus the body (strip_let_bindings), process the values
// and the body apart, and put the expression together again (LetBindings::resolve), or follow
// the references into the set while walking the body (bfs_through_bindings).
#pragma once

#include "common/name.hpp"
#include "expressions/expression.hpp"
#include "expressions/expression_walks.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Vantrel::ExpressionSemantics {

// An ordered list of (name, value) bindings, unique by the name's key; the text as first written
// is kept. A plain value type: copies share the (immutable) expressions.
class LetBindings {
public:
    using Binding = std::pair<Name, Expressions::Expression>;

    // Adds the binding at the end. A name that is bound already: a value that is a reference
    // to the name itself (calc or _letref of the same name) changes nothing, an equivalent value
    // changes nothing, and a provisional value (a calc or _letref call) is replaced in place;
    // any other value raises "Inconsistent redeclaration of binding "<name>"" at its origin.
    // A _let call as value is an assertion failure.
    void bind(const Name &name, const Expressions::Expression &value);
    // The bound value; "Unknown binding "<name>"" at the origin for a name that is not bound.
    const Expressions::Expression &get(const Origin &origin, const Name &name) const;
    // The bound value, or null.
    const Expressions::Expression *find(const Name &name) const;
    // Removes the binding; "Unknown binding "<name>"" at the origin when there is none.
    void remove(const Origin &origin, const Name &name);
    // bind for every binding of the other set, in its order.
    void bind_all(const LetBindings &other);
    // Every binding of the other set, in its order: a bound name gets the new value in place
    // (unchecked), any other is added with bind.
    LetBindings &override_with(const LetBindings &other);
    // Reorders the bindings so that each follows the bindings its value refers to; a cycle is
    // the assertion failure "reordered_bindings.size() > before" and leaves the order as it was.
    void make_sanely_ordered();
    // Whether the two expressions mean the same under the bindings: equal texts, or equal
    // after following references into their bound values.
    bool equivalent(const Expressions::Expression &a, const Expressions::Expression &b) const;

    // The expression made self-contained again: a top-level reference (chain) replaced by its
    // value, then wrapped in the bindings, the first outermost; bindings to literals or
    // references are put in at their references instead. The given set is not changed.
    static Expressions::Expression resolve(const Expressions::Expression &expression, const LetBindings &bindings);

    const std::vector<Binding> &bindings() const { return _bindings; }
    std::size_t size() const { return _bindings.size(); }
    bool empty() const { return _bindings.empty(); }

private:
    std::vector<Binding>::iterator _find(const Name &name);
    std::vector<Binding>::const_iterator _find(const Name &name) const;

    std::vector<Binding> _bindings;
};

// The outer chain of _let calls peeled into bindings, and the body. "First argument to _let()
// must be a string" at a first argument that is no string literal.
std::pair<LetBindings, Expressions::Expression> strip_let_bindings(const Expressions::Expression &expression);

// The expression wrapped in only the bindings it needs, directly or through other bindings;
// an expression that refers to no binding comes back unchanged.
Expressions::Expression close_over_bindings(const Expressions::Expression &expression, const LetBindings &bindings);

// The bindings the expression needs, directly or through other bindings, in the order of the
// set; a referenced name that the set does not bind is passed over.
LetBindings needed_bindings(const Expressions::Expression &expression, const LetBindings &bindings);

// The names that the expression refers to by _letref and that neither the local bindings nor a
// _let inside the expression binds, in the names' collation order. "This must be a literal
// string." at the first argument of such a _let that is no string literal.
std::set<Name> free_letref_names(const Expressions::Expression &expression, const LetBindings &local);

// Breadth-first walk that goes on from a reference into its bound value; every place (the root,
// an operand or argument slot, a bound value) is visited once. "Unknown binding" at a reference
// whose name is not bound, when the walk continues into it.
void bfs_through_bindings(const Expressions::Expression &root, const LetBindings &bindings,
                          const std::function<Expressions::BfsHowToProceed(const Expressions::Expression &)> &visitor);

// The name of a reference: a _letref call with exactly one argument, a string literal. Null for
// every other expression.
const char *letref_name(const Expressions::Expression &expression);

// The value a reference stands for (get at the reference's origin); nothing for an expression
// that is no reference.
std::optional<Expressions::Expression> letref_target(const Expressions::Expression &expression,
                                                     const LetBindings &bindings);

} // namespace Vantrel::ExpressionSemantics
