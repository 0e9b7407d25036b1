// The filters in force while expressions are added to the expression graph.
#pragma once

#include "common/name.hpp"
#include "expressions/expression.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace Vantrel::ExpressionSemantics::Evaluator {

// A filter: its name (named filters only) and its condition.
using Filter = std::pair<std::optional<Name>, Expressions::Expression>;

// The order of the filter set: unnamed filters first, by the bytes of their printed
// expressions; named filters by the names' collation. Equal filters are duplicates.
bool filter_state_less(const Filter &a, const Filter &b);

struct FilterOrder {
    bool operator()(const Filter &a, const Filter &b) const { return filter_state_less(a, b); }
};

struct FilterState {
    // Decides duplicates.
    std::set<Filter, FilterOrder> filter_set;
    // In the order of adding; an unnamed filter is listed again when the set already holds it.
    std::vector<Filter> filters;

    // An unnamed filter.
    void add_filter(Expressions::Expression filter);
    // "Duplicate filter name "<name>"" at the filter's origin when a filter of that name is in
    // force; nothing changes then.
    void add_named_filter(Name name, Expressions::Expression filter);
    // Removes the filter of that name from the set, and the first listed filter of that name; a
    // name not in force changes nothing.
    void remove_named_filter(const Name &name);
};

} // namespace Vantrel::ExpressionSemantics::Evaluator
