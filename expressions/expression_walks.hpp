// Generic walks over expression trees: a breadth-first visit that the visitor steers, and a
// transform that offers every node to a callback and rebuilds the tree above its replacements.
#pragma once

#include "expressions/expression.hpp"

#include <functional>
#include <optional>

namespace Vantrel::Expressions {

// The answer of a breadth-first visitor; other walks of the system give the values the same
// meaning.
enum class BfsHowToProceed {
    CONTINUE = 0,      // visit the node's children later
    SKIP_CHILDREN = 1, // leave out this node's children, carry on with the others
    STOP = 2,          // end the walk at once
};

// Visits every node level by level, a parent before its children, siblings left to right. The
// visitor receives references to the expressions held inside the tree (the root is `root`).
void bfs(const Expression &root, const std::function<BfsHowToProceed(const Expression &)> &visitor);

using TransformCallback = std::function<std::optional<Expression>(const Expression &)>;

// Offers every node to the callback, breadth first, parents before children, each as it stood
// before any replacement below it. A returned value replaces the node; with `repeat` it is
// offered again until the callback returns nothing, and then its children are walked; without,
// it is final. Returns the rebuilt tree when anything was replaced, else nothing. Operation and
// call nodes that were walked into are rebuilt; leaves and replacements are shared.
std::optional<Expression> transform(const Expression &expression, const TransformCallback &callback, bool repeat);

// transform without repetition, or the given expression itself when nothing changed.
Expression transformed(const Expression &expression, const TransformCallback &callback);

// Offers every node to the callback bottom up: a node's children first, left to right, then the
// node itself, rebuilt over the replacements of its children when any was replaced. A returned
// value replaces the node as offered. Returns the rebuilt tree when anything was replaced, else
// nothing; unchanged subtrees are shared. Trees of any depth are walked without recursion.
std::optional<Expression> rewrite_bottom_up(const Expression &expression, const TransformCallback &callback);

} // namespace Vantrel::Expressions
