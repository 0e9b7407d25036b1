#include "reader/data_gen.hpp"

#include "reader/data_gen_tables.hpp"

#include "types/numeric_format.hpp"

#include "common/timer.hpp"
#include "common/unicode.hpp"
#include "common/vantrel_error.hpp"

#include <boost/random/discrete_distribution.hpp>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/random_device.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <boost/random/uniform_real_distribution.hpp>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <unordered_map>

namespace Vantrel::Reader {

using Table::ColumnType;
using Table::RawColumn;

namespace {

using Engine = boost::random::mt19937;

Engine make_engine(std::int64_t seed) { return Engine(static_cast<std::uint32_t>(static_cast<std::uint64_t>(seed))); }

constexpr std::uint16_t INTEGER_TYPE = 0x3C;
constexpr std::uint16_t FIXED100_TYPE = 0x5C;
constexpr std::uint16_t DOUBLE_TYPE = 0x7C;
constexpr std::uint16_t DATE_TYPE = 0xB4;
constexpr std::uint16_t DATETIME_TYPE = 0x11C;
constexpr std::uint16_t STRING_TYPE = 0x90;

// A flat array of `count` cells of T that the column takes over.
template <class T>
T *new_cells(std::uint32_t count) {
    return reinterpret_cast<T *>(new std::byte[std::size_t(count) * sizeof(T) + (count == 0 ? 1 : 0)]);
}

template <class T>
RawColumn owned_column(std::uint16_t type, std::uint32_t count, T *cells) {
    return RawColumn(Name(), ColumnType(type), count, static_cast<void *>(cells), Table::HeadOwnership::DELETE_HEAD);
}

char *copy_string(const std::string &text) {
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (!copy) throw std::bad_alloc();
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

const char **new_string_array(std::size_t n) {
    auto **array = static_cast<const char **>(std::malloc(std::max<std::size_t>(n, 1) * sizeof(const char *)));
    if (!array) throw std::bad_alloc();
    return array;
}

std::string text_of(const IntegerValue &v) { return v.to_string(); }
std::string text_of(const Fixed100Value &v) { return v.to_string(); }
std::string text_of(const DoubleValue &v) { return v.to_string(); }
std::string text_of(const DateValue &v) { return v.to_string(); }
std::string text_of(const DateTimeValue &v) { return v.to_string(); }

bool less(const IntegerValue &a, const IntegerValue &b) { return a.raw() < b.raw(); }
bool less(const Fixed100Value &a, const Fixed100Value &b) { return a.raw() < b.raw(); }
bool less(const DoubleValue &a, const DoubleValue &b) { return a.raw() < b.raw(); }
bool less(const DateValue &a, const DateValue &b) { return a.raw() < b.raw(); }
bool less(const DateTimeValue &a, const DateTimeValue &b) { return a.raw() < b.raw(); }

} // namespace

template <class T>
void check_range(const T &min, const T &max) {
    if (less(max, min))
        throw VANTREL_INTERNAL_ERROR("Invalid range: minimum (" + text_of(min) + ") is greater than maximum (" +
                                     text_of(max) + ")");
}
template void check_range<IntegerValue>(const IntegerValue &, const IntegerValue &);
template void check_range<Fixed100Value>(const Fixed100Value &, const Fixed100Value &);
template void check_range<DoubleValue>(const DoubleValue &, const DoubleValue &);
template void check_range<DateValue>(const DateValue &, const DateValue &);
template void check_range<DateTimeValue>(const DateTimeValue &, const DateTimeValue &);

Generator::~Generator() = default;

// ---------------------------------------------------------------------------------------------
// DataGen

std::int64_t column_seed(std::int64_t base_seed, const std::string &name) {
    const std::string text = std::to_string(base_seed) + name;
    std::uint64_t h = 5381;
    for (const char c : text) {
        if (c == '\0') break;
        h = (h * 33) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    }
    return static_cast<std::int64_t>(h);
}

DataGen::DataGen() : _data(std::make_shared<DataGenData>()) {}

void DataGen::set_seed(std::int64_t seed) { _data->seed = seed; }

void DataGen::add_column(Name name, std::shared_ptr<Generator> generator, DataGenColumnOptions options) {
    VANTREL_ASSERT(generator.get());
    _data->columns.push_back(ColumnEntry{std::move(name), std::move(generator), std::move(options)});
}

Table::RawTable DataGen::generate(std::uint32_t row_count) const {
    Table::RawTable table;
    std::int64_t base_seed;
    if (_data->seed) {
        base_seed = *_data->seed;
    } else {
        boost::random::random_device device;
        base_seed = static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(device())));
    }
    TimerGuard overall;
    for (const ColumnEntry &entry : _data->columns) {
        TimerGuard timer;
        const std::int64_t seed = entry.options.seed ? *entry.options.seed : column_seed(base_seed, entry.name.text());
        RawColumn column = entry.generator->generate(seed, row_count);
        const bool sparse = column.properties().string_table_may_be_sparse();
        column.properties() = entry.options.properties;
        if (sparse) column.properties().set_string_table_may_be_sparse();
        column.set_name(entry.name);
        column.update_min_max_properties(nullptr);
        table.add_column(std::move(column));
        timer.stop("Generated " + pluralize(row_count, "row") + " values for column \"" + entry.name.text() + "\"");
    }
    overall.stop("Generated " + pluralize(row_count, "row") + " and " +
                 pluralize(static_cast<std::int64_t>(_data->columns.size()), "column") + " of random data");
    return table;
}

// ---------------------------------------------------------------------------------------------
// Value generators

void IntegerGenerator::set_min(std::int64_t min) { _min = IntegerValue::from_value(min).raw(); }
void IntegerGenerator::set_max(std::int64_t max) { _max = IntegerValue::from_value(max).raw(); }

RawColumn IntegerGenerator::generate(std::int64_t seed, std::uint32_t count) const {
    check_range(IntegerValue::from_raw(_min), IntegerValue::from_raw(_max));
    auto *cells = new_cells<std::int64_t>(count);
    Engine engine = make_engine(seed);
    boost::random::uniform_int_distribution<std::int64_t> draw(_min, _max);
    for (std::uint32_t r = 0; r < count; ++r) cells[r] = draw(engine);
    return owned_column(INTEGER_TYPE, count, cells);
}

void Fixed100Generator::set_min(Fixed100Value min) { _min = min.hundredths(); }
void Fixed100Generator::set_max(Fixed100Value max) { _max = max.hundredths(); }

RawColumn Fixed100Generator::generate(std::int64_t seed, std::uint32_t count) const {
    check_range(Fixed100Value::from_raw(_min), Fixed100Value::from_raw(_max));
    auto *cells = new_cells<std::int64_t>(count);
    Engine engine = make_engine(seed);
    boost::random::uniform_int_distribution<std::int64_t> draw(_min, _max);
    for (std::uint32_t r = 0; r < count; ++r) cells[r] = draw(engine);
    return owned_column(FIXED100_TYPE, count, cells);
}

void DoubleGenerator::set_min(double min) { _min = DoubleValue::from_value(min).raw(); }
void DoubleGenerator::set_max(double max) { _max = DoubleValue::from_value(max).raw(); }

RawColumn DoubleGenerator::generate(std::int64_t seed, std::uint32_t count) const {
    check_range(DoubleValue::from_raw(_min), DoubleValue::from_raw(_max));
    auto *cells = new_cells<double>(count);
    if (_min == _max) {
        for (std::uint32_t r = 0; r < count; ++r) cells[r] = _min;
        return owned_column(DOUBLE_TYPE, count, cells);
    }
    Engine engine = make_engine(seed);
    // Half the bounds keep the width finite for any finite bounds.
    boost::random::uniform_real_distribution<double> draw(_min / 2, _max / 2);
    for (std::uint32_t r = 0; r < count; ++r) cells[r] = 2 * draw(engine);
    return owned_column(DOUBLE_TYPE, count, cells);
}

DateGenerator::DateGenerator()
    : _min(DateValue::from_raw(0)), _max(DateValue::from_raw(days_from_civil_2000(2020, 12, 31))) {}
void DateGenerator::set_min(DateValue min) { _min = DateValue::from_raw(min.days_2000()); }
void DateGenerator::set_max(DateValue max) { _max = DateValue::from_raw(max.days_2000()); }

RawColumn DateGenerator::generate(std::int64_t seed, std::uint32_t count) const {
    check_range(_min, _max);
    auto *cells = new_cells<std::int32_t>(count);
    Engine engine = make_engine(seed);
    boost::random::uniform_int_distribution<std::int32_t> draw(_min.raw(), _max.raw());
    for (std::uint32_t r = 0; r < count; ++r) cells[r] = draw(engine);
    return owned_column(DATE_TYPE, count, cells);
}

DateTimeGenerator::DateTimeGenerator()
    : _min(DateTimeValue::combine(DateValue::from_raw(0), TimeValue::from_raw(0))),
      _max(DateTimeValue::combine(DateValue::from_raw(days_from_civil_2000(2020, 12, 31)),
                                  TimeValue::from_raw((11 * 3600 + 59 * 60 + 59) * 1000u))) {}
void DateTimeGenerator::set_min(DateTimeValue min) {
    (void)min.ptime();
    _min = min;
}
void DateTimeGenerator::set_max(DateTimeValue max) {
    (void)max.ptime();
    _max = max;
}

RawColumn DateTimeGenerator::generate(std::int64_t seed, std::uint32_t count) const {
    check_range(_min, _max);
    auto *cells = new_cells<std::int64_t>(count);
    const boost::posix_time::ptime low = _min.ptime();
    const std::int64_t span = (_max.ptime() - low).total_microseconds();
    Engine engine = make_engine(seed);
    boost::random::uniform_int_distribution<std::int64_t> draw(0, span / 1000);
    for (std::uint32_t r = 0; r < count; ++r) {
        const boost::posix_time::ptime at = low + boost::posix_time::milliseconds(draw(engine));
        cells[r] = DateTimeValue::combine(DateValue::from_date(at.date()), TimeValue::from_time(at.time_of_day())).raw();
    }
    return owned_column(DATETIME_TYPE, count, cells);
}

SequenceGenerator::SequenceGenerator() {
    _min = 1;
    _max = std::numeric_limits<std::int64_t>::max();
}

RawColumn SequenceGenerator::generate(std::int64_t, std::uint32_t count) const {
    check_range(IntegerValue::from_raw(_min), IntegerValue::from_raw(_max));
    auto *cells = new_cells<std::int64_t>(count);
    std::int64_t value = _min;
    for (std::uint32_t r = 0; r < count; ++r) {
        cells[r] = value;
        value = value == _max ? _min : value + 1;
    }
    return owned_column(INTEGER_TYPE, count, cells);
}

StringGenerator::StringGenerator(std::vector<std::string> strings) : _strings(std::move(strings)) {
    VANTREL_ASSERT(!_strings.empty());
}

namespace {

struct CollateLess {
    const icu::Collator *collator;
    bool operator()(const std::string &a, const std::string &b) const {
        return Table::compare_strings(StringOrdering::natural, collator, a, b) < 0;
    }
};

} // namespace

RawColumn StringGenerator::generate(std::int64_t seed, std::uint32_t count) const {
    const auto collator = get_collator("", StringOrdering::natural);
    std::set<std::string, CollateLess> distinct(_strings.begin(), _strings.end(), CollateLess{collator.get()});
    const std::size_t size = distinct.size();
    if (size > std::numeric_limits<Table::StringIndex>::max())
        throw_assertion_failure("size <= std::numeric_limits<StringIndex>::max()", __FILE__, __LINE__, __PRETTY_FUNCTION__);
    const char **strings = new_string_array(size);
    std::size_t i = 0;
    try {
        for (const std::string &text : distinct) strings[i++] = copy_string(text);
    } catch (...) {
        for (std::size_t k = 0; k < i; ++k) std::free(const_cast<char *>(strings[k]));
        std::free(strings);
        throw;
    }
    return make_random_string_column(strings, static_cast<std::uint32_t>(size), Table::StringOwnership::Owned, seed, count);
}

RawColumn make_random_string_column(const char **strings, std::uint32_t n, Table::StringOwnership ownership,
                                    std::int64_t seed, std::uint32_t count) {
    // The table owns the strings from here, whatever happens next.
    Table::StringTable table(Table::RawStringTable("", n, ownership, StringOrdering::natural, strings, nullptr));
    auto *cells = new_cells<std::uint32_t>(count);
    Engine engine = make_engine(seed);
    boost::random::uniform_int_distribution<std::uint32_t> draw(0, n - 1);
    for (std::uint32_t r = 0; r < count; ++r) cells[r] = draw(engine);
    RawColumn column = owned_column(STRING_TYPE, count, cells);
    column.set_string_table(std::move(table));
    column.properties().set_string_table_may_be_sparse();
    return column;
}

// ---------------------------------------------------------------------------------------------
// Built-in lists, names and words

RawColumn StaticStringGenerator::generate(std::int64_t seed, std::uint32_t count) const {
    const char **strings = new_string_array(_count);
    for (std::uint32_t i = 0; i < _count; ++i) strings[i] = _strings[i];
    return make_random_string_column(strings, _count, Table::StringOwnership::Borrowed, seed, count);
}

FirstNameGenerator::FirstNameGenerator() : StaticStringGenerator(first_names, 1928) {}
LastNameGenerator::LastNameGenerator() : StaticStringGenerator(last_names, 1000) {}
CityGenerator::CityGenerator() : StaticStringGenerator(city_names, 555) {}
StateGenerator::StateGenerator() : StaticStringGenerator(state_codes, 50) {}

DynamicStringColumnGen::DynamicStringColumnGen()
    : _collator(get_collator("", StringOrdering::natural)), _string_map(Less{_collator.get()}) {}

bool DynamicStringColumnGen::Less::operator()(const std::string &a, const std::string &b) const {
    return Table::compare_strings(StringOrdering::natural, collator, a, b) < 0;
}

void DynamicStringColumnGen::add(const std::string &text) {
    if (_string_map.size() >= string_limit)
        throw_assertion_failure("_string_map.size() < std::numeric_limits<StringIndex>::max() - 1", __FILE__, __LINE__,
                                __PRETTY_FUNCTION__);
    const auto [it, inserted] = _string_map.emplace(text, static_cast<Table::StringIndex>(_string_map.size()));
    _indices.push_back(it->second);
}

RawColumn DynamicStringColumnGen::make_column() {
    const std::size_t n = _string_map.size();
    std::vector<Table::StringIndex> rank_of(n);
    const char **strings = new_string_array(n);
    std::size_t rank = 0;
    try {
        for (const auto &[text, first_seen] : _string_map) {
            rank_of[first_seen] = static_cast<Table::StringIndex>(rank);
            strings[rank++] = copy_string(text);
        }
    } catch (...) {
        for (std::size_t k = 0; k < rank; ++k) std::free(const_cast<char *>(strings[k]));
        std::free(strings);
        throw;
    }
    Table::StringTable table(Table::RawStringTable("", static_cast<std::uint32_t>(n), Table::StringOwnership::Owned,
                                                   StringOrdering::natural, strings, nullptr));
    const auto count = static_cast<std::uint32_t>(_indices.size());
    auto *cells = new_cells<std::uint32_t>(count);
    for (std::uint32_t r = 0; r < count; ++r) cells[r] = rank_of[_indices[r]];
    RawColumn column = owned_column(STRING_TYPE, count, cells);
    column.set_string_table(std::move(table));
    column.properties().set_string_table_may_be_sparse();
    return column;
}

RawColumn NameGenerator::generate(std::int64_t seed, std::uint32_t count) const {
    DynamicStringColumnGen collector;
    Engine engine = make_engine(seed);
    boost::random::uniform_int_distribution<std::uint32_t> first(0, 1927);
    boost::random::uniform_int_distribution<std::uint32_t> last(0, 999);
    for (std::uint32_t r = 0; r < count; ++r) {
        const std::uint32_t i = first(engine);
        const std::uint32_t j = last(engine);
        collector.add(std::string(first_names[i]) + " " + last_names[j]);
    }
    return collector.make_column();
}

WordGenerator::WordGenerator() {
    _min = 3;
    _max = 10;
}

namespace {

using LetterDistribution = boost::random::discrete_distribution<int, double>;

// A letter for the pair from a table (through the cache), or a vowel when the table lacks the pair.
char choose_letter(const std::string &pair, const LetterWeightMap &table,
                   std::unordered_map<std::string, LetterDistribution> &cache, Engine &engine) {
    static const char vowels[] = "aeiou";
    auto cached = cache.find(pair);
    if (cached == cache.end()) {
        const auto found = table.find(pair);
        if (found == table.end()) {
            boost::random::uniform_int_distribution<int> vowel(0, 4);
            return vowels[vowel(engine)];
        }
        cached = cache.emplace(pair, LetterDistribution(found->second.begin(), found->second.end())).first;
    }
    return static_cast<char>('a' + cached->second(engine));
}

} // namespace

RawColumn WordGenerator::generate(std::int64_t seed, std::uint32_t count) const {
    check_range(IntegerValue::from_raw(_min), IntegerValue::from_raw(_max));
    DynamicStringColumnGen collector;
    Engine engine = make_engine(seed);
    LetterDistribution start(word_start_weights, word_start_weights + 285);
    std::unordered_map<std::string, LetterDistribution> next_cache;
    std::unordered_map<std::string, LetterDistribution> last_cache;
    const LetterWeightMap &next = word_next_letter_weights();
    const LetterWeightMap &last = word_last_letter_weights();
    boost::random::uniform_int_distribution<std::int64_t> length(_min, _max);
    std::string word;
    for (std::uint32_t r = 0; r < count; ++r) {
        const std::int64_t n = length(engine);
        word.clear();
        if (n == 1) {
            boost::random::uniform_int_distribution<int> letter(0, 25);
            word += static_cast<char>('a' + letter(engine));
        } else if (n >= 2) {
            word = word_start_bigrams[start(engine)];
            for (std::int64_t k = 0; k < n - 3; ++k)
                word += choose_letter(word.substr(word.size() - 2), next, next_cache, engine);
            // A drawn length of 2 (which callers never allow) keeps the start pair alone.
            if (n >= 3) word += choose_letter(word.substr(word.size() - 2), last, last_cache, engine);
        }
        collector.add(word);
    }
    return collector.make_column();
}

// ---------------------------------------------------------------------------------------------
// The letter-pair maps

namespace {

LetterWeightMap build_map(const LetterPairWeights *table, std::size_t n) {
    LetterWeightMap map;
    for (std::size_t i = 0; i < n; ++i) map.emplace(table[i].pair, table[i].weights);
    return map;
}

// Built when the program starts, never changed.
const LetterWeightMap NEXT_LETTER_MAP = build_map(word_next_letter_table, 561);
const LetterWeightMap LAST_LETTER_MAP = build_map(word_last_letter_table, 392);

} // namespace

const LetterWeightMap &word_next_letter_weights() { return NEXT_LETTER_MAP; }
const LetterWeightMap &word_last_letter_weights() { return LAST_LETTER_MAP; }

} // namespace Vantrel::Reader
