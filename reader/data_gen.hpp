// The generated-data input: a table of a requested number of rows whose columns are filled by
// generators (uniform numbers, dates, picks from string lists, made-up words and names). The
// output is a deterministic function of the seed, the row count, the column names and the
// generators' parameters: a seeded input reproduces the same table bit for bit.
#pragma once

#include "table/column_properties.hpp"
#include "table/raw_column.hpp"
#include "table/raw_table.hpp"
#include "table/string_table.hpp"

#include "types/date_value.hpp"
#include "types/datetime_value.hpp"
#include "types/double_value.hpp"
#include "types/fixed100_value.hpp"
#include "types/integer_value.hpp"

#include "common/name.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Reader {

// Every generator draws from a 32-bit Mersenne Twister seeded with the low 32 bits of its seed.
class Generator {
public:
    virtual ~Generator();
    // `count` rows of the generator's column type, no null or error cells, an empty name, cells
    // owned by the column. Depends only on the parameters, the low 32 bits of the seed and count.
    virtual Table::RawColumn generate(std::int64_t seed, std::uint32_t count) const = 0;
};

struct DataGenColumnOptions {
    // The column's own seed, in place of one derived from the input's seed and the column name.
    std::optional<std::int64_t> seed;
    Table::ColumnProperties properties;
};

class DataGen {
public:
    struct ColumnEntry {
        Name name;
        std::shared_ptr<Generator> generator;
        DataGenColumnOptions options;
    };
    struct DataGenData {
        std::optional<std::int64_t> seed;
        std::vector<ColumnEntry> columns;
    };

    DataGen();
    void set_seed(std::int64_t seed);
    // "Assertion failed: generator.get()" for a null generator.
    void add_column(Name name, std::shared_ptr<Generator> generator, DataGenColumnOptions options);
    // The table; without a seed, each call draws a new base seed from the system.
    Table::RawTable generate(std::uint32_t row_count) const;

private:
    std::shared_ptr<DataGenData> _data;
};

// The seed of a column without its own seed: djb2 with exclusive-or over the base seed in decimal
// followed by the column name, each byte taken as a signed value.
std::int64_t column_seed(std::int64_t base_seed, const std::string &name);

// InternalError "Invalid range: minimum (<min>) is greater than maximum (<max>)" when max < min.
template <class T>
void check_range(const T &min, const T &max);

// ---- Value generators

class IntegerGenerator : public Generator {
public:
    void set_min(std::int64_t min);
    void set_max(std::int64_t max);
    std::int64_t min() const { return _min; }
    std::int64_t max() const { return _max; }
    Table::RawColumn generate(std::int64_t seed, std::uint32_t count) const override;

protected:
    std::int64_t _min = 0;
    std::int64_t _max = 100;
};

class Fixed100Generator final : public Generator {
public:
    void set_min(Fixed100Value min);
    void set_max(Fixed100Value max);
    Table::RawColumn generate(std::int64_t seed, std::uint32_t count) const override;

private:
    std::int64_t _min = 0;
    std::int64_t _max = 10000;
};

class DoubleGenerator final : public Generator {
public:
    void set_min(double min);
    void set_max(double max);
    Table::RawColumn generate(std::int64_t seed, std::uint32_t count) const override;

private:
    double _min = 0.0;
    double _max = 100.0;
};

class DateGenerator final : public Generator {
public:
    DateGenerator();
    void set_min(DateValue min);
    void set_max(DateValue max);
    Table::RawColumn generate(std::int64_t seed, std::uint32_t count) const override;

private:
    DateValue _min;
    DateValue _max;
};

class DateTimeGenerator final : public Generator {
public:
    DateTimeGenerator();
    void set_min(DateTimeValue min);
    void set_max(DateTimeValue max);
    Table::RawColumn generate(std::int64_t seed, std::uint32_t count) const override;

private:
    DateTimeValue _min;
    DateTimeValue _max;
};

// min, min + 1, ... max, then min again; no random draws.
class SequenceGenerator final : public IntegerGenerator {
public:
    SequenceGenerator();
    Table::RawColumn generate(std::int64_t seed, std::uint32_t count) const override;
};

// Picks from a list: every distinct string equally likely; the table holds each once, in collation order.
class StringGenerator final : public Generator {
public:
    explicit StringGenerator(std::vector<std::string> strings);
    Table::RawColumn generate(std::int64_t seed, std::uint32_t count) const override;

private:
    std::vector<std::string> _strings;
};

// A string column of n strings (a malloc'ed array whose ownership the string table takes: every
// string too with Owned, only the array with Borrowed), each row a uniform pick.
Table::RawColumn make_random_string_column(const char **strings, std::uint32_t n, Table::StringOwnership ownership,
                                           std::int64_t seed, std::uint32_t count);

// ---- Word and name generators

class StaticStringGenerator : public Generator {
public:
    StaticStringGenerator(const char *const *strings, std::uint32_t count) : _strings(strings), _count(count) {}
    Table::RawColumn generate(std::int64_t seed, std::uint32_t count) const override;

private:
    const char *const *_strings;
    std::uint32_t _count;
};

class FirstNameGenerator final : public StaticStringGenerator {
public:
    FirstNameGenerator();
};
class LastNameGenerator final : public StaticStringGenerator {
public:
    LastNameGenerator();
};
class CityGenerator final : public StaticStringGenerator {
public:
    CityGenerator();
};
class StateGenerator final : public StaticStringGenerator {
public:
    StateGenerator();
};

// Full names: a given name, a blank and a family name.
class NameGenerator final : public Generator {
public:
    Table::RawColumn generate(std::int64_t seed, std::uint32_t count) const override;
};

// Pronounceable made-up lower-case words of a drawn length, built letter by letter from
// letter-pair statistics.
class WordGenerator final : public IntegerGenerator {
public:
    WordGenerator();
    Table::RawColumn generate(std::int64_t seed, std::uint32_t count) const override;
};

// Collects generated strings, one per row, into a string column with each distinct string once,
// in collation order.
class DynamicStringColumnGen {
public:
    DynamicStringColumnGen();
    void add(const std::string &text);
    Table::RawColumn make_column();

    // Fails "Assertion failed: _string_map.size() < std::numeric_limits<StringIndex>::max() - 1"
    // once this many distinct strings are held; tests lower it.
    std::uint64_t string_limit = 4294967294u;

private:
    struct Less {
        const icu::Collator *collator;
        bool operator()(const std::string &a, const std::string &b) const;
    };
    std::shared_ptr<const icu::Collator> _collator;
    std::map<std::string, Table::StringIndex, Less> _string_map;
    std::vector<Table::StringIndex> _indices;
};

} // namespace Vantrel::Reader
