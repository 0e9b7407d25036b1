// The lookup's entry and driver, the base side (the back maps of the three key shapes) and the
// lookup side (reading the lookup-table keys into the destinations vector).
#include "table/lookup_internals.hpp"

#include "common/env.hpp"
#include "common/logger.hpp"
#include "common/parallelism.hpp"
#include "common/system_services.hpp"

#include <algorithm>
#include <set>
#include <type_traits>

namespace Vantrel::Table {

std::uint8_t make_type_info(const ColumnType &type) {
    std::uint8_t out;
    if (type.is_double()) {
        out = 7;
    } else {
        out = static_cast<std::uint8_t>(((type.code() & ColumnType::WIDTH_MASK) >> 3) + (type.is_signed() ? 0 : 4));
        VANTREL_ASSERT(out != 7);
    }
    VANTREL_ASSERT(out <= 7);
    return out;
}

namespace {

// Output columns of at least this size are backed by huge pages where the system allows.
constexpr std::size_t HUGE_PAGE_MIN_BYTES = std::size_t(8) << 20;

using Flag = std::variant<std::false_type, std::true_type>;
Flag flag(bool value) {
    if (value) return std::true_type{};
    return std::false_type{};
}

// Calls f(rows) with the base working set's row array, or the identity without one.
template <class F>
decltype(auto) with_rows(const WorkingSet *ws, F &&f) {
    if (ws) return f(ws->data());
    return f(TrivialPointer<unsigned int>(nullptr));
}

const void *key_head(const TableBase &table, unsigned column) {
    const void *head = table.column_head(column);
    VANTREL_ASSERT(head || table.row_count() == 0);
    return head;
}

// ---------------------------------------------------------------------------------------------
// Lookup side

// One key of the lookup-side relation: an exact key reads its lookup column; a range key turns
// its two bound columns into an interval of range positions.
struct RelationElement {
    bool range = false;
    DynamicReader begin;
    DynamicReader end;
    const RangeConverterImpl<std::int64_t> *int_converter = nullptr;
    const RangeConverterImpl<double> *double_converter = nullptr;

    std::pair<std::uint32_t, std::uint32_t> position_range(std::uint32_t row) const {
        if (double_converter) return double_converter->position_range(begin.get_double(row), end.get_double(row));
        return int_converter->position_range(begin.get(row), end.get(row));
    }
};

DynamicReader reader_of(const TableBase &table, unsigned column, const std::vector<std::uint32_t> *translation) {
    DynamicReader reader{make_type_info(table.column_type(column)), key_head(table, column), nullptr, 0};
    if (translation) {
        reader.translation = translation->data();
        reader.translation_size = static_cast<std::uint32_t>(translation->size());
    }
    return reader;
}

// Exact keys first (untranslated: the base side already speaks the lookup columns' string
// indexes), then range keys.
std::vector<RelationElement> make_relation(const TableBase &lookup_table, const std::vector<LookupKey> &keys,
                                           const std::vector<LookupRangeKey> &range_keys,
                                           const std::vector<const RangeConverter *> &range_converters) {
    std::vector<RelationElement> elements;
    for (const LookupKey &key : keys) {
        RelationElement element;
        element.begin = reader_of(lookup_table, key.lookup_column, nullptr);
        elements.push_back(element);
    }
    VANTREL_ASSERT(range_keys.size() == range_converters.size());
    for (std::size_t i = 0; i < range_keys.size(); ++i) {
        const RangeConverter *converter = range_converters[i];
        VANTREL_ASSERT(converter);
        RelationElement element;
        element.range = true;
        const auto *strings = dynamic_cast<const StringRangeConverter *>(converter);
        element.begin = reader_of(lookup_table, range_keys[i].lookup_begin_column, strings ? &strings->begin_map() : nullptr);
        element.end = reader_of(lookup_table, range_keys[i].lookup_end_column, strings ? &strings->end_map() : nullptr);
        element.int_converter = dynamic_cast<const RangeConverterImpl<std::int64_t> *>(converter);
        element.double_converter = dynamic_cast<const RangeConverterImpl<double> *>(converter);
        VANTREL_ASSERT(element.int_converter || element.double_converter);
        elements.push_back(element);
    }
    return elements;
}

// Walks the composites of one lookup row: exact slots take the row's value, range slots every
// value present among the initials' keys under the prefix built so far that lies in the row's
// interval, ascending. A composite with an unknown value matches nothing.
template <class Key, class Leaf>
void enumerate_composites(const std::vector<RelationElement> &elements, const std::map<Key, std::uint32_t, key_less> &map,
                          std::uint32_t row, Key &composite, std::size_t j, Leaf &leaf) {
    if (j == elements.size()) {
        leaf(composite);
        return;
    }
    const RelationElement &element = elements[j];
    if (!element.range) {
        const std::int64_t v = element.begin.get(row);
        if (v == KEY_UNKNOWN) return;
        composite[j] = v;
        enumerate_composites(elements, map, row, composite, j + 1, leaf);
        return;
    }
    const auto [a, b] = element.position_range(row);
    if (a >= b) return;
    Key probe = composite;
    probe[j] = a;
    std::fill(probe.begin() + static_cast<std::ptrdiff_t>(j) + 1, probe.end(), KEY_UNKNOWN);
    auto it = map.lower_bound(probe);
    while (it != map.end()) {
        const Key &key = it->first;
        if (!std::equal(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(j), composite.begin())) break;
        const std::int64_t v = key[j];
        if (v >= static_cast<std::int64_t>(b)) break;
        composite[j] = v;
        enumerate_composites(elements, map, row, composite, j + 1, leaf);
        probe[j] = v + 1;
        it = map.lower_bound(probe);
    }
}

template <class Key>
Key make_key(std::size_t k) {
    if constexpr (std::is_same_v<Key, ShortKey>) {
        (void)k;
        return ShortKey{};
    } else {
        return LongKey(k, 0);
    }
}

template <class Key>
Key all_unknown_key(std::size_t k) {
    Key key = make_key<Key>(k);
    std::fill(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(k), KEY_UNKNOWN);
    return key;
}

template <class Map>
struct InitialsAndSuccessorsGen {
    Map initials;
    std::vector<std::uint32_t> successors;
    const std::vector<LookupRangeKey> &range_keys;
    const std::vector<LookupKey> &keys;
    const TableBase &base_table;
    const TableBase &lookup_table;
    const std::uint32_t *lookup_ws_head;
    std::uint32_t lookup_count;
    const std::vector<const RangeConverter *> &range_converters;

    template <class HasLookupWS, class SingleStringKey, class HasRangeKeys>
    BackMapResult operator()(HasLookupWS, SingleStringKey, HasRangeKeys) {
        constexpr bool numeric = std::is_same_v<Map, NumericInitials>;
        constexpr bool single_string = std::is_same_v<Map, StringInitials>;
        // Shapes that the key checks exclude: one key whose base and lookup columns differ in
        // being strings, and range keys on a single-key map.
        if constexpr (SingleStringKey::value != single_string || ((numeric || single_string) && HasRangeKeys::value)) {
            unreachable();
        } else {
            return _read<HasLookupWS::value, HasRangeKeys::value>();
        }
    }

private:
    template <bool HasLookupWS, bool HasRangeKeys>
    BackMapResult _read() {
        ScopedLabelTimer timer("Read lookup table keys.");
        WorkingSet destinations;
        destinations.reserve(std::uint64_t(lookup_count) + 1);
        VANTREL_ASSERT(base_table.row_count() <= MAX_LOOKUP_BASE_ROWS);
        if constexpr (HasLookupWS) VANTREL_ASSERT(lookup_ws_head);
        using LookupRows = std::conditional_t<HasLookupWS, const std::uint32_t *, TrivialPointer<unsigned int>>;
        const LookupRows rows(lookup_ws_head);

        auto append = [&](std::uint32_t entry) {
            destinations.push_back(entry);
            destinations.assert_structural_invariants();
        };

        if constexpr (std::is_same_v<Map, NumericInitials>) {
            const std::optional<std::uint32_t> unknown = initials.find(KEY_UNKNOWN);
            append(unknown ? *unknown : NO_DESTINATION);
            const DynamicReader reader = reader_of(lookup_table, keys.front().lookup_column, nullptr);
            for (std::uint32_t i = 0; i < lookup_count; ++i) {
                const std::int64_t code = reader.get(rows[i]);
                std::optional<std::uint32_t> found;
                if (code != KEY_UNKNOWN) found = initials.find(code);
                append(found ? *found : NO_DESTINATION);
            }
        } else if constexpr (std::is_same_v<Map, StringInitials>) {
            const std::optional<std::uint32_t> unknown = initials.find(0);
            append(unknown ? *unknown : NO_DESTINATION);
            // The lookup key column's string indexes translated into the base column's.
            const LookupKey &key = keys.front();
            VANTREL_ASSERT(keys.size() == 1);
            VANTREL_ASSERT(range_keys.empty());
            VANTREL_ASSERT(lookup_table.column_type(key.lookup_column).is_string());
            VANTREL_ASSERT(range_converters.empty());
            const std::vector<std::uint32_t> translation =
                make_dense_string_map(lookup_table.string_table(key.lookup_column), base_table.string_table(key.base_column));
            const DynamicReader reader = reader_of(lookup_table, key.lookup_column, nullptr);
            for (std::uint32_t i = 0; i < lookup_count; ++i) {
                const std::int64_t code = reader.get(rows[i]);
                std::optional<std::uint32_t> found;
                if (code == KEY_NULL) {
                    found = initials.find(1);
                } else if (code != KEY_UNKNOWN && static_cast<std::uint64_t>(code) < translation.size() &&
                           translation[static_cast<std::size_t>(code)] != NO_POSITION) {
                    found = initials.find(std::uint64_t(translation[static_cast<std::size_t>(code)]) + 2);
                }
                append(found ? *found : NO_DESTINATION);
            }
        } else {
            using Key = typename Map::key_type;
            const std::vector<RelationElement> elements = make_relation(lookup_table, keys, range_keys, range_converters);
            const std::size_t k = elements.size();
            // No composite of zero keys holds an unknown value.
            std::optional<std::uint32_t> unknown;
            if (k > 0) unknown = initials.find(all_unknown_key<Key>(k));
            append(unknown ? *unknown : NO_DESTINATION);
            bool found = false;
            auto leaf = [&](const Key &composite) {
                if (k > 0 && composite[0] == KEY_UNKNOWN) return;
                const std::optional<std::uint32_t> position = initials.find(composite);
                if (!position) return;
                if constexpr (HasRangeKeys)
                    append(found ? ~*position : *position);
                else
                    append(*position);
                found = true;
            };
            Key composite = make_key<Key>(k);
            for (std::uint32_t i = 0; i < lookup_count; ++i) {
                found = false;
                enumerate_composites(elements, initials.map, rows[i], composite, 0, leaf);
                if (!found) append(NO_DESTINATION);
            }
        }

        using Destinations = decltype(BackMapResult::destinations);
        if constexpr (HasRangeKeys)
            return BackMapResult{std::move(successors), Destinations(std::in_place_index<0>, std::move(destinations))};
        else
            return BackMapResult{std::move(successors), Destinations(std::in_place_index<1>, std::move(destinations))};
    }
};

struct LookupSide {
    const std::vector<LookupKey> &keys;
    const std::vector<LookupRangeKey> &range_keys;
    const TableBase &base_table;
    const TableBase &lookup_table;
    const WorkingSet *lookup_ws;
    const std::vector<const RangeConverter *> &range_converters;

    template <class Map>
    BackMapResult operator()(Inverse<Map> inverse) const {
        InitialsAndSuccessorsGen<Map> generator{std::move(inverse.initials),
                                                std::move(inverse.successors),
                                                range_keys,
                                                keys,
                                                base_table,
                                                lookup_table,
                                                lookup_ws ? lookup_ws->data() : nullptr,
                                                lookup_ws ? lookup_ws->size() : lookup_table.row_count(),
                                                range_converters};
        const bool single_string_key = range_keys.empty() && keys.size() == 1 &&
                                       lookup_table.column_type(keys.front().lookup_column).is_string();
        return std::visit(generator, flag(lookup_ws != nullptr), flag(single_string_key), flag(!range_keys.empty()));
    }
};

// ---------------------------------------------------------------------------------------------
// Base side

// The base key reader of the several-keys path: a cell read as a key code, then (range keys) its
// range position.
struct BaseKeyReader {
    DynamicReader reader;
    const RangeConverterImpl<std::int64_t> *int_converter = nullptr;
    const RangeConverterImpl<double> *double_converter = nullptr;

    std::int64_t get(std::uint32_t row) const {
        if (double_converter) return double_converter->convert(reader.get_double(row));
        const std::int64_t v = reader.get(row);
        return int_converter ? int_converter->convert(v) : v;
    }
};

template <class Key, class Rows>
Inverse<CompositeInitials<Key>> composite_inverse(const std::vector<BaseKeyReader> &readers, const WorkingSet *base_ws,
                                                  std::uint32_t n, const Rows &rows) {
    const std::size_t k = readers.size();
    return build_inverse(CompositeInitials<Key>{}, n, rows, [&](std::uint32_t row) {
        Key key = make_key<Key>(k);
        for (std::size_t j = 0; j < k; ++j) {
            const std::int64_t v = readers[j].get(row);
            if (v == KEY_UNKNOWN) return all_unknown_key<Key>(k);
            key[j] = v;
        }
        return key;
    });
}

BackMapResult make_and_forward_multi_key_back_map(const LookupSide &forward, const WorkingSet *base_ws,
                                                  const TableBase &base_table, const std::vector<LookupKey> &keys,
                                                  const std::vector<LookupRangeKey> &range_keys,
                                                  const std::vector<const RangeConverter *> &range_converters) {
    ScopedLabelTimer timer("Build map onto base table.");
    const std::uint32_t n = base_ws ? base_ws->size() : base_table.row_count();
    auto build = [&](auto key_form) {
        using Key = typename decltype(key_form)::type;
        std::vector<std::vector<std::uint32_t>> translations;
        std::vector<BaseKeyReader> readers;
        translations.reserve(keys.size());
        for (const LookupKey &key : keys) {
            BaseKeyReader reader;
            if (base_table.column_type(key.base_column).is_string()) {
                translations.push_back(make_dense_string_map(base_table.string_table(key.base_column),
                                                             forward.lookup_table.string_table(key.lookup_column)));
                reader.reader = reader_of(base_table, key.base_column, &translations.back());
            } else {
                reader.reader = reader_of(base_table, key.base_column, nullptr);
            }
            readers.push_back(reader);
        }
        VANTREL_ASSERT(range_keys.size() == range_converters.size());
        for (std::size_t i = 0; i < range_keys.size(); ++i) {
            const RangeConverter *converter = range_converters[i];
            VANTREL_ASSERT(converter);
            BaseKeyReader reader;
            reader.reader = reader_of(base_table, range_keys[i].base_column, nullptr);
            reader.reader.translation = converter->base_translation();
            reader.reader.translation_size = converter->base_translation_size();
            reader.int_converter = dynamic_cast<const RangeConverterImpl<std::int64_t> *>(converter);
            reader.double_converter = dynamic_cast<const RangeConverterImpl<double> *>(converter);
            readers.push_back(reader);
        }
        return with_rows(base_ws, [&](const auto &rows) { return composite_inverse<Key>(readers, base_ws, n, rows); });
        // The readers and translations end here, before the lookup side runs.
    };
    if (keys.size() + range_keys.size() <= 8) return forward(build(std::type_identity<ShortKey>{}));
    return forward(build(std::type_identity<LongKey>{}));
}

Inverse<StringInitials> inverse_single_string(const ColumnType &c_type, const void *head, const WorkingSet *base_ws,
                                              std::uint32_t n, std::uint32_t string_count) {
    VANTREL_ASSERT(!c_type.is_signed());
    if (c_type.width() == 8) throw InternalError("Bad value!");
    StringInitials initials(std::size_t(string_count) + 3);
    return dispatch_string_cells(c_type, "Bad value!", [&]<class Cell>(std::type_identity<Cell>) {
        return with_rows(base_ws, [&](const auto &rows) {
            return build_inverse(std::move(initials), n, rows,
                                 [&](std::uint32_t row) { return string_slot(load_cell<Cell>(head, row)); });
        });
    });
}

BackMapResult build_back_map(const TableBase &base_table, const WorkingSet *base_ws, const TableBase &lookup_table,
                             const WorkingSet *lookup_ws, const std::vector<LookupKey> &keys,
                             const std::vector<LookupRangeKey> &range_keys,
                             const std::vector<const RangeConverter *> &range_converters) {
    const LookupSide forward{keys, range_keys, base_table, lookup_table, lookup_ws, range_converters};
    const std::uint32_t n = base_ws ? base_ws->size() : base_table.row_count();
    if (keys.size() == 1 && range_keys.empty()) {
        const unsigned column = keys.front().base_column;
        const ColumnType type = base_table.column_type(column);
        const void *head = key_head(base_table, column);
        if (!type.is_string()) return forward(inverse_single_numeric(type, head, base_ws, n));
        return forward(inverse_single_string(type, head, base_ws, n, base_table.string_table(column).string_count()));
    }
    return make_and_forward_multi_key_back_map(forward, base_ws, base_table, keys, range_keys, range_converters);
}

// ---------------------------------------------------------------------------------------------
// Driver

void check_exact_keys(const TableBase &base_table, const TableBase &lookup_table, const std::vector<LookupKey> &keys,
                      const Origin &origin) {
    for (const LookupKey &key : keys) {
        const ColumnType base_type = base_table.column_type(key.base_column);
        const ColumnType lookup_type = lookup_table.column_type(key.lookup_column);
        // The two sides would read double cells differently (bit patterns against values):
        // exact matching of doubles is refused rather than matching at random.
        for (auto [table, column, type] : {std::tuple(&base_table, key.base_column, base_type),
                                           std::tuple(&lookup_table, key.lookup_column, lookup_type)})
            if (type.is_double())
                throw VantrelError(origin, "Exact lookup key column " + quoted(table->column_name(column)) +
                                               " cannot be a double column");
        if (base_type.is_string() != lookup_type.is_string())
            throw VantrelError(origin, "Key column " + quoted(base_table.column_name(key.base_column)) +
                                           " in the base table has type " + base_type.describe_interpretation() +
                                           " but " + quoted(lookup_table.column_name(key.lookup_column)) +
                                           " in the lookup table has type " + lookup_type.describe_interpretation() +
                                           ".");
    }
}

std::vector<std::unique_ptr<RangeConverter>> make_range_converters(const TableBase &base_table,
                                                                   const TableBase &lookup_table,
                                                                   const WorkingSet *lookup_ws,
                                                                   const std::vector<LookupRangeKey> &range_keys,
                                                                   const Origin &origin) {
    std::vector<std::unique_ptr<RangeConverter>> converters;
    for (const LookupRangeKey &rkey : range_keys) {
        VANTREL_ASSERT(base_table.column_type(rkey.base_column).interpretation() ==
                       lookup_table.column_type(rkey.lookup_begin_column).interpretation());
        VANTREL_ASSERT(base_table.column_type(rkey.base_column).interpretation() ==
                       lookup_table.column_type(rkey.lookup_end_column).interpretation());
        const ColumnType type = base_table.column_type(rkey.base_column);
        try {
            if (type.is_double())
                converters.push_back(std::make_unique<RangeConverterImpl<double>>(lookup_table, lookup_ws, rkey));
            else if (type.is_string())
                converters.push_back(std::make_unique<StringRangeConverter>(base_table, lookup_table, rkey));
            else
                converters.push_back(std::make_unique<RangeConverterImpl<std::int64_t>>(lookup_table, lookup_ws, rkey));
        } catch (const InternalError &) {
            throw;
        } catch (const VantrelError &e) {
            throw VantrelError(origin, e.what(), e);
        }
    }
    return converters;
}

std::vector<RawColumn> prepare_output_columns(const TableBase &base_table, const TableBase &lookup_table,
                                              const std::vector<LookupKey> &keys,
                                              const std::vector<unsigned int> &value_columns, bool fill_null,
                                              const Env *env) {
    ScopedLabelTimer timer("Prepare output columns.");
    std::vector<RawColumn> outputs(value_columns.size());
    TaskList tasks;
    tasks.reserve(value_columns.size());
    for (std::size_t i = 0; i < value_columns.size(); ++i) {
        tasks.push_back([&, i] {
            const unsigned c = value_columns[i];
            RawColumn column(lookup_table.column_name(c), lookup_table.column_type(c), base_table.row_count(),
                             lookup_table.string_table(c));
            const ColumnProperties &source = lookup_table.column_properties(c);
            column.properties() = ColumnProperties::inheritable_copy(source);
            // Required dimensions that name a key's lookup column become that key's base column;
            // those naming a looked-up column stay; the others are dropped.
            std::set<std::string> dimensions;
            for (const std::string &d : source.required_dimensions()) {
                const Name dimension(d);
                for (const LookupKey &key : keys)
                    if (lookup_table.column_name(key.lookup_column) == dimension)
                        dimensions.insert(base_table.column_name(key.base_column).text());
                for (unsigned v : value_columns)
                    if (lookup_table.column_name(v) == dimension) dimensions.insert(d);
            }
            column.properties().set_required_dimensions(dimensions);
            // Large columns are written in full right away: whole huge pages make their first
            // touch (and later release) far cheaper.
            const std::size_t bytes = std::size_t(column.row_count()) * column.type().width();
            if (bytes >= HUGE_PAGE_MIN_BYTES) advise_huge_pages(column.writable_head(), bytes);
            if (fill_null)
                column.fill_with_null();
            else if (column.row_count())
                column.set_has_nulls();
            if (column.type().is_string()) column.properties().set_string_table_may_be_sparse();
            outputs[i] = std::move(column);
        });
    }
    if (env) {
        run_in_parallel(tasks, *env);
    } else {
        for (Task &task : tasks) task();
    }
    return outputs;
}

void fill_sparse_columns(std::vector<RawColumn> &outputs, const WorkingSet *base_ws,
                         const std::vector<std::uint32_t> &successors, const Env *env) {
    ScopedLabelTimer timer("Fill sparse columns.");
    std::vector<RawColumn *> order;
    for (RawColumn &column : outputs) order.push_back(&column);
    std::stable_sort(order.begin(), order.end(),
                     [](const RawColumn *a, const RawColumn *b) { return a->type().width() > b->type().width(); });
    TaskList tasks;
    for (RawColumn *column : order) tasks.push_back([=, &successors] { fill_sparse_column_task(*column, base_ws, successors); });
    if (env) {
        run_in_parallel(tasks, *env);
    } else {
        for (Task &task : tasks) task();
    }
}

} // namespace

Inverse<NumericInitials> inverse_single_numeric(const ColumnType &type, const void *head, const WorkingSet *base_ws,
                                                std::uint32_t n) {
    NumericInitials initials(std::max<std::size_t>(n, 262144));
    if (type.width() != 1 && type.width() != 2 && type.width() != 4 && type.width() != 8)
        throw InternalError("Bad value!");
    const bool replace = type.is_nullable() || type.is_unknowable();
    return dispatch_integer_cells(type, "Bad value!", [&]<class Cell>(std::type_identity<Cell>) {
        return dispatch_bool(replace, [&](auto replace_sentinels) {
            return with_rows(base_ws, [&](const auto &rows) {
                return build_inverse(std::move(initials), n, rows, [&](std::uint32_t row) -> std::int64_t {
                    const Cell cell = load_cell<Cell>(head, row);
                    if constexpr (decltype(replace_sentinels)::value) return widen_key(cell);
                    return static_cast<std::int64_t>(cell);
                });
            });
        });
    });
}

std::vector<RawColumn> lookup(const TableBase &base_table, const WorkingSet *base_ws, const TableBase &lookup_table,
                              const WorkingSet *lookup_ws, LookupSummary summary, std::vector<LookupKey> keys,
                              std::vector<LookupRangeKey> range_keys, std::vector<unsigned int> value_columns,
                              Origin origin, const Logger *logger, const Env *env) {
    return detail::lookup_by_road(detail::LookupRoad::automatic, base_table, base_ws, lookup_table, lookup_ws, summary,
                                  std::move(keys), std::move(range_keys), std::move(value_columns), std::move(origin),
                                  logger, env);
}

std::vector<RawColumn> detail::lookup_by_road(LookupRoad road, const TableBase &base_table, const WorkingSet *base_ws,
                                              const TableBase &lookup_table, const WorkingSet *lookup_ws,
                                              LookupSummary summary, std::vector<LookupKey> keys,
                                              std::vector<LookupRangeKey> range_keys,
                                              std::vector<unsigned int> value_columns, Origin origin, const Logger *logger,
                                              const Env *env) {
    ScopedLabelTimer timer("Perform lookup.");
    // "cross" resolves no duplicates: refused with the parser's own message before anything runs.
    if (summary == LookupSummary::cross) throw VantrelError(origin, LOOKUP_SUMMARY_MESSAGE);
    if (value_columns.empty()) return {};
    if (summary == LookupSummary::default_last) summary = LookupSummary::last;
    if (summary == LookupSummary::default_strict) summary = LookupSummary::strict;
    if (summary != LookupSummary::first && summary != LookupSummary::last && summary != LookupSummary::strict)
        throw InternalError("Bad value!");
    check_exact_keys(base_table, lookup_table, keys, origin);
    if (base_table.row_count() > MAX_LOOKUP_BASE_ROWS)
        throw VantrelError("Too many rows in base table for lookup. Max supported is " +
                           std::to_string(MAX_LOOKUP_BASE_ROWS));

    const std::vector<std::unique_ptr<RangeConverter>> converters =
        make_range_converters(base_table, lookup_table, lookup_ws, range_keys, origin);
    std::vector<const RangeConverter *> range_converters;
    for (const auto &converter : converters) range_converters.push_back(converter.get());

    // Unique lookup keys need no grouping of the base keys: each base row finds its one lookup
    // row directly, in parallel over the base rows.
    if (road == LookupRoad::automatic && keys.size() == 1 && range_keys.empty()) {
        if (auto unique = find_unique_lookup_keys(base_table, lookup_table, lookup_ws, keys.front())) {
            std::vector<RawColumn> outputs =
                prepare_output_columns(base_table, lookup_table, keys, value_columns, base_ws != nullptr, env);
            write_unique_key_lookup(**unique, base_table, base_ws, lookup_table, lookup_ws, value_columns, outputs, env);
            return outputs;
        }
    }

    BackMapResult back_map =
        build_back_map(base_table, base_ws, lookup_table, lookup_ws, keys, range_keys, range_converters);
    std::vector<RawColumn> outputs = prepare_output_columns(base_table, lookup_table, keys, value_columns, true, env);
    std::visit(
        [&](const auto &reader) {
            reader.sparsely_populate(base_ws, lookup_table, lookup_ws, value_columns, outputs, summary,
                                     base_table.row_count(), origin, logger, env);
        },
        back_map.destinations);
    fill_sparse_columns(outputs, base_ws, back_map.successors, env);
    return outputs;
}

} // namespace Vantrel::Table
