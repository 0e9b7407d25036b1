// Order statistics of large cell sets by parallel radix selection: cells are mapped to unsigned
// keys that order like the values, and each pass histograms the next 16 key bits (8 for 1-byte
// keys) of the cells still in the running, in parallel, until the wanted rank is pinned down or
// few enough candidates remain to select among them directly. Results are exact, so they do not
// depend on the number of threads.
#pragma once

#include "table/column_type.hpp"
#include "table/parallel_accumulate.hpp"

#include "common/vantrel_error.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace Vantrel::Table {

// The unsigned key of a cell that orders like the cell: doubles by their IEEE bits with the sign
// folded (minus zero just below plus zero), signed integers with the sign bit flipped.
template <class T>
struct OrderKey {
    using type = std::make_unsigned_t<T>;
    static type of(T v) {
        if constexpr (std::is_signed_v<T>)
            return static_cast<type>(static_cast<type>(v) ^ (type(1) << (sizeof(T) * 8 - 1)));
        else
            return v;
    }
    static T value(type k) {
        if constexpr (std::is_signed_v<T>)
            return static_cast<T>(static_cast<type>(k ^ (type(1) << (sizeof(T) * 8 - 1))));
        else
            return k;
    }
};

template <>
struct OrderKey<double> {
    using type = std::uint64_t;
    static constexpr std::uint64_t SIGN = std::uint64_t(1) << 63;
    static type of(double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        return (bits & SIGN) ? ~bits : bits | SIGN;
    }
    static double value(type k) { return std::bit_cast<double>((k & SIGN) ? k & ~SIGN : ~k); }
};

// How a cell takes part in an order statistic.
enum class CellRole : std::uint8_t { value, skipped, unknown };

// The role of a cell under the flags of its type: null codes are skipped when the type may hold
// them; unknown codes end the statistic when it may hold them; a NaN always ends it (it has no
// place in the order).
template <class T>
CellRole cell_role(T v, bool nullable, bool unknowable) {
    if constexpr (std::is_same_v<T, double>) {
        if (v != v) return CellRole::unknown;
        if (nullable && v == CellSentinels<double>::null) return CellRole::skipped;
        return CellRole::value;
    } else if constexpr (sizeof(T) == 8 && std::is_unsigned_v<T>) {
        return CellRole::value;
    } else {
        if (nullable && v == CellSentinels<T>::null) return CellRole::skipped;
        if (unknowable && v == CellSentinels<T>::error) return CellRole::unknown;
        return CellRole::value;
    }
}

// Selects among the cells values[rows[p]] (values[p] without rows) for p < count.
template <class T>
class RadixSelector {
public:
    using Key = typename OrderKey<T>::type;
    static constexpr unsigned KEY_BITS = sizeof(Key) * 8;
    static constexpr unsigned DIGIT_BITS = KEY_BITS >= 16 ? 16 : 8;
    static constexpr std::size_t DIGITS = std::size_t(1) << DIGIT_BITS;
    // Candidates are gathered and selected directly once no more than this many remain.
    static constexpr std::uint64_t GATHER_LIMIT = 1 << 16;

    RadixSelector(const T *values, const std::uint32_t *rows, std::uint32_t count, bool nullable, bool unknowable,
                  const Env &env)
        : _values(values), _rows(rows), _count(count), _nullable(nullable), _unknowable(unknowable), _env(env) {}

    // The first pass: the histogram of the top digit, the cells skipped, whether any is unknown.
    void scan() {
        struct State {
            std::vector<std::uint32_t> histogram;
            std::uint64_t skipped = 0;
            bool unknown = false;
        };
        parallel_accumulate<RadixSelector, State>(
            *this, _count, _env, [](State &s) { s.histogram.assign(DIGITS, 0); },
            [this](std::uint32_t first, std::uint32_t length, State &s) {
                for (std::uint32_t p = first; p < first + length; ++p) {
                    const T v = _cell(p);
                    const CellRole role = cell_role(v, _nullable, _unknowable);
                    if (role == CellRole::value) [[likely]]
                        ++s.histogram[OrderKey<T>::of(v) >> (KEY_BITS - DIGIT_BITS)];
                    else if (role == CellRole::skipped)
                        ++s.skipped;
                    else
                        s.unknown = true;
                }
            },
            [](RadixSelector &self, std::vector<State> &states) {
                self._histogram.assign(DIGITS, 0);
                for (const State &s : states) {
                    for (std::size_t d = 0; d < DIGITS; ++d) self._histogram[d] += s.histogram[d];
                    self._skipped += s.skipped;
                    self._unknown = self._unknown || s.unknown;
                }
            });
        _scanned = true;
    }

    bool unknown() const { return _unknown; }
    // The number of cells that are values.
    std::uint64_t value_count() const { return _count - _skipped; }

    // The keys at rank lo and, when wanted, lo + 1 (0-based among the values, ascending);
    // lo + 1 must be below value_count() when wanted.
    std::pair<Key, Key> select(std::uint64_t lo, bool want_upper) {
        if (!_scanned) scan();
        std::uint64_t rank = lo;
        Key prefix = 0;
        unsigned bits = 0;
        for (;;) {
            std::size_t digit = 0;
            while (digit < DIGITS && rank >= _histogram[digit]) rank -= _histogram[digit++];
            VANTREL_ASSERT(digit < DIGITS);
            const std::uint64_t candidates = _histogram[digit];
            prefix = static_cast<Key>((bits ? static_cast<Key>(prefix << DIGIT_BITS) : Key(0)) | digit);
            bits += DIGIT_BITS;
            if (bits == KEY_BITS) {
                // Every candidate is this one key.
                const Key key = prefix;
                if (!want_upper) return {key, key};
                return {key, rank + 1 < candidates ? key : _smallest_above(key)};
            }
            if (candidates <= GATHER_LIMIT) {
                std::vector<Key> keys = _gather(prefix, bits);
                auto nth = keys.begin() + static_cast<std::ptrdiff_t>(rank);
                std::nth_element(keys.begin(), nth, keys.end());
                const Key key = *nth;
                if (!want_upper) return {key, key};
                if (nth + 1 != keys.end()) return {key, *std::min_element(nth + 1, keys.end())};
                return {key, _smallest_above(_range_last(prefix, bits))};
            }
            _histogram = _digit_histogram(prefix, bits);
        }
    }

private:
    T _cell(std::uint32_t p) const {
        T v;
        std::memcpy(&v, _values + (_rows ? _rows[p] : p), sizeof v);
        return v;
    }
    // The key of a cell that is a value, else false.
    bool _key(std::uint32_t p, Key &key) const {
        const T v = _cell(p);
        if (cell_role(v, _nullable, _unknowable) != CellRole::value) return false;
        key = OrderKey<T>::of(v);
        return true;
    }
    static Key _top(Key key, unsigned bits) { return static_cast<Key>(key >> (KEY_BITS - bits)); }
    static Key _range_last(Key prefix, unsigned bits) {
        const Key low = static_cast<Key>(std::numeric_limits<Key>::max() >> bits);
        return static_cast<Key>(static_cast<Key>(prefix << (KEY_BITS - bits)) | low);
    }

    std::vector<std::uint32_t> _digit_histogram(Key prefix, unsigned bits) const {
        std::vector<std::uint32_t> result;
        parallel_accumulate<std::vector<std::uint32_t>, std::vector<std::uint32_t>>(
            result, _count, _env, [](std::vector<std::uint32_t> &h) { h.assign(DIGITS, 0); },
            [&](std::uint32_t first, std::uint32_t length, std::vector<std::uint32_t> &h) {
                const unsigned shift = KEY_BITS - bits - DIGIT_BITS;
                for (std::uint32_t p = first; p < first + length; ++p) {
                    Key key;
                    if (_key(p, key) && _top(key, bits) == prefix) ++h[(key >> shift) & (DIGITS - 1)];
                }
            },
            [](std::vector<std::uint32_t> &out, std::vector<std::vector<std::uint32_t>> &states) {
                out = std::move(states[0]);
                for (std::size_t s = 1; s < states.size(); ++s)
                    for (std::size_t d = 0; d < DIGITS; ++d) out[d] += states[s][d];
            });
        return result;
    }

    std::vector<Key> _gather(Key prefix, unsigned bits) const {
        std::vector<Key> result;
        parallel_accumulate<std::vector<Key>, std::vector<Key>>(
            result, _count, _env, [](std::vector<Key> &) {},
            [&](std::uint32_t first, std::uint32_t length, std::vector<Key> &keys) {
                for (std::uint32_t p = first; p < first + length; ++p) {
                    Key key;
                    if (_key(p, key) && _top(key, bits) == prefix) keys.push_back(key);
                }
            },
            [](std::vector<Key> &out, std::vector<std::vector<Key>> &states) {
                for (const auto &keys : states) out.insert(out.end(), keys.begin(), keys.end());
            });
        return result;
    }

    // The smallest key of a value above the bound (one exists: the caller knows a higher rank).
    Key _smallest_above(Key bound) const {
        Key result = std::numeric_limits<Key>::max();
        parallel_accumulate<Key, Key>(
            result, _count, _env, [](Key &k) { k = std::numeric_limits<Key>::max(); },
            [&](std::uint32_t first, std::uint32_t length, Key &best) {
                for (std::uint32_t p = first; p < first + length; ++p) {
                    Key key;
                    if (_key(p, key) && key > bound && key < best) best = key;
                }
            },
            [](Key &out, std::vector<Key> &states) {
                for (Key k : states) out = std::min(out, k);
            });
        return result;
    }

    const T *_values;
    const std::uint32_t *_rows;
    std::uint32_t _count;
    bool _nullable;
    bool _unknowable;
    const Env &_env;
    bool _scanned = false;
    std::vector<std::uint32_t> _histogram;
    std::uint64_t _skipped = 0;
    bool _unknown = false;
};

} // namespace Vantrel::Table
