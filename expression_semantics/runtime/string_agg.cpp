#include "expression_semantics/runtime/string_agg.hpp"

#include "common/collation_keys.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

namespace Vantrel::ExpressionSemantics {

namespace {

constexpr const char *TOO_LONG = "string_agg() would produce a string longer than 10 megabytes";

} // namespace

StringAggAccumulator *string_agg_new() { return new StringAggAccumulator(); }

std::int8_t string_agg_add(const Logger *logger, StringAggAccumulator *accumulator, const char *text) {
    const std::string_view value(text);
    if (accumulator->texts.contains(value)) return 1;
    accumulator->texts.emplace(value);
    accumulator->total_length += value.size();
    if (accumulator->total_length <= STRING_AGG_LIMIT) return 1;
    if (logger) logger->error(TOO_LONG, {});
    return 0;
}

void string_agg_merge(StringAggAccumulator *target, StringAggAccumulator *source) {
    target->texts.insert(source->texts.begin(), source->texts.end());
    delete source;
    target->total_length = 0;
    for (const std::string &text : target->texts) target->total_length += text.size();
}

const char *string_agg_finish(const Env *env, StringAggAccumulator *accumulator, StringAllocations *record,
                              const char *delimiter, const char *final_delimiter, std::int8_t with_null_entry) {
    // A null delimiter is one left out by the caller and takes the default; a given empty delimiter
    // stays empty (the texts are joined with nothing between), so null and empty differ here.
    const std::string_view between = delimiter ? std::string_view(delimiter) : std::string_view(", ");
    const std::string_view before_last = final_delimiter ? std::string_view(final_delimiter) : between;
    const auto &texts = accumulator->texts;
    if (texts.empty()) return nullptr;
    if (texts.size() == 1) return listed_copy(record, *texts.begin());
    if (accumulator->total_length > STRING_AGG_LIMIT) {
        if (env) env->logger.error(TOO_LONG, {});
        return UNKNOWN_STRING;
    }
    std::vector<std::string_view> items;
    items.reserve(texts.size() + 1);
    if (with_null_entry) items.emplace_back();
    for (const std::string &text : texts) items.emplace_back(text);

    // The order of the locale's collator, through its sort keys (compared as bytes, they order
    // texts as the collator does); texts the collator finds equal are ordered by their bytes.
    const std::string locale = env ? env->locale() : std::string();
    static const Vantrel::Env default_env{Logger(Logger::Sink())};
    CollationKeys keys = make_coll_keys(
        static_cast<std::uint32_t>(items.size()), locale,
        [&](std::uint32_t i) { return items[i].data() ? items[i].data() : ""; }, nullptr, nullptr,
        StringOrdering::natural, env ? *env : default_env);
    std::vector<std::uint32_t> order(items.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int by_key = std::strcmp(reinterpret_cast<const char *>(keys.keys[a]),
                                       reinterpret_cast<const char *>(keys.keys[b]));
        return by_key != 0 ? by_key < 0 : items[a] < items[b];
    });
    for (void *buffer : keys.buffers) std::free(buffer);

    std::size_t size = 0;
    for (std::string_view item : items) size += item.size();
    size += (items.size() - 2) * between.size() + before_last.size();
    std::string joined;
    joined.reserve(size);
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0) joined += k + 1 == order.size() ? before_last : between;
        joined += items[order[k]];
    }
    return listed_copy(record, joined);
}

void string_agg_free(StringAggAccumulator *accumulator) { delete accumulator; }

} // namespace Vantrel::ExpressionSemantics
