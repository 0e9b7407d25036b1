#include "expression_semantics/catalogue/entries/catalogue_tables.hpp"

namespace Vantrel::ExpressionSemantics::CatalogueTables {

const std::vector<std::string> &interval_words() {
    static const std::vector<std::string> words = {"year", "half", "tertile", "quarter", "month", "week", "day"};
    return words;
}

const std::vector<std::string> &extract_words() {
    static const std::vector<std::string> words = {"year",  "half", "tertile", "quarter",
                                                   "month", "week", "day",     "year_day"};
    return words;
}

const std::vector<std::string> &offset_words() {
    static const std::vector<std::string> words = {"year", "half", "tertile", "quarter", "month",
                                                   "week", "day",  "hour",    "minute",  "second"};
    return words;
}

} // namespace Vantrel::ExpressionSemantics::CatalogueTables
