#include "grammars/datagen_generators.hpp"

#include "common/vantrel_error.hpp"

namespace Vantrel::Grammars {

WordLengthRange word_length_range(const Origin &origin, std::optional<std::int64_t> length,
                                  std::optional<std::int64_t> min, std::optional<std::int64_t> max) {
    constexpr std::int64_t shortest = 3;
    constexpr std::int64_t longest = 100;
    if (length && min) throw VantrelError(origin, "Cannot use both \"length\" and \"min-length\" in a word generator");
    if (length && max) throw VantrelError(origin, "Cannot use both \"length\" and \"max-length\" in a word generator");
    if (min && max && *max < *min)
        throw VantrelError(origin, "Invalid input: max-length (" + std::to_string(*max) + ") is less than min-length (" +
                                       std::to_string(*min) + ")");
    WordLengthRange range{shortest, 10};
    if (length) {
        if (*length < shortest)
            throw VantrelError(origin, "Invalid input: length (" + std::to_string(*length) + ") is less than 3");
        if (*length > longest)
            throw VantrelError(origin, "Invalid input: length (" + std::to_string(*length) + ") is greater than 100");
        return WordLengthRange{*length, *length};
    }
    if (min) {
        if (*min < shortest)
            throw VantrelError(origin, "Invalid input: min-length (" + std::to_string(*min) + ") is less than 3");
        range.min = *min;
    }
    if (max) {
        if (*max > longest)
            throw VantrelError(origin, "Invalid input: max-length (" + std::to_string(*max) + ") is greater than 100");
        range.max = *max;
    }
    return range;
}

} // namespace Vantrel::Grammars
