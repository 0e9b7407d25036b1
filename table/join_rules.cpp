#include "table/join_rules.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel::Table {

JoinType parse_join_type(const std::string &text) {
    if (text == "left outer" || text == "left-outer") return JoinType::LeftOuter;
    if (text == "right outer" || text == "right-outer") return JoinType::RightOuter;
    if (text == "inner") return JoinType::Inner;
    if (text == "outer") return JoinType::Outer;
    throw VantrelError("Invalid join type: " + text);
}

LookupSummary parse_lookup_summary(const std::string &text) {
    if (text == "first") return LookupSummary::first;
    if (text == "last" || text == "any") return LookupSummary::last;
    if (text == "strict") return LookupSummary::strict;
    throw VantrelError(LOOKUP_SUMMARY_MESSAGE);
}

} // namespace Vantrel::Table
