#include "expression_semantics/utils/filter_state.hpp"

#include "common/vantrel_error.hpp"

#include <algorithm>

namespace Vantrel::ExpressionSemantics::Evaluator {

bool filter_state_less(const Filter &a, const Filter &b) {
    if (!a.first || !b.first) {
        if (a.first || b.first) return !a.first; // unnamed before named
        return a.second.to_string() < b.second.to_string();
    }
    return Name::compare(*a.first, *b.first) < 0;
}

void FilterState::add_filter(Expressions::Expression filter) {
    Filter entry{std::nullopt, std::move(filter)};
    filter_set.insert(entry);
    filters.push_back(std::move(entry));
}

void FilterState::add_named_filter(Name name, Expressions::Expression filter) {
    Filter entry{std::move(name), std::move(filter)};
    if (filter_set.count(entry))
        throw VantrelError(entry.second.origin(), "Duplicate filter name " + quoted(*entry.first));
    filter_set.insert(entry);
    filters.push_back(std::move(entry));
}

void FilterState::remove_named_filter(const Name &name) {
    const Filter key{name, Expressions::Expression()};
    auto [first, last] = filter_set.equal_range(key);
    filter_set.erase(first, last);
    auto listed = std::find_if(filters.begin(), filters.end(),
                               [&name](const Filter &filter) { return filter.first && *filter.first == name; });
    if (listed != filters.end()) filters.erase(listed);
}

} // namespace Vantrel::ExpressionSemantics::Evaluator
