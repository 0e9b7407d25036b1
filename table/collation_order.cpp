#include "table/collation_order.hpp"

#include "common/collation_keys.hpp"
#include "common/parallelism.hpp"
#include "common/vantrel_error.hpp"

#include <oneapi/tbb/parallel_sort.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

namespace Vantrel::Table {

std::vector<std::uint32_t> collation_order(const std::vector<const char *> &texts, const std::string &locale,
                                           StringOrdering ordering, const Env &env,
                                           const std::vector<const char *> *tie_texts) {
    VANTREL_ASSERT(texts.size() <= 0xFFFFFFFFu);
    const std::vector<const char *> &ties = tie_texts ? *tie_texts : texts;
    VANTREL_ASSERT(ties.size() == texts.size());
    const auto n = static_cast<std::uint32_t>(texts.size());
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    if (n < 2) return order;

    CollationKeys keys = make_coll_keys(
        n, locale, [&](std::uint32_t i) { return texts[i]; }, {}, nullptr, ordering, env);
    struct Buffers {
        std::vector<void *> &blocks;
        ~Buffers() {
            for (void *block : blocks) std::free(block);
        }
    } release{keys.buffers};

    auto before = [&](std::uint32_t x, std::uint32_t y) {
        const int by_key = std::strcmp(reinterpret_cast<const char *>(keys.keys[x]),
                                       reinterpret_cast<const char *>(keys.keys[y]));
        if (by_key != 0) return by_key < 0;
        return std::strcmp(ties[x], ties[y]) < 0;
    };
    if (n < 500 || max_thread_count(env) == 1)
        std::sort(order.begin(), order.end(), before);
    else
        oneapi::tbb::parallel_sort(order.begin(), order.end(), before);
    return order;
}

} // namespace Vantrel::Table
