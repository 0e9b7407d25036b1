// The reader base: the one object through which every reader writes what it reads. A reader makes
// one per source (per piece when a source is read in pieces), declares, drops and maps columns,
// hands it one value at a time by column id, and finally asks for the finished chunk table, or
// releases the columns of each piece so that `combine` can bring the pieces of a column to one
// type, check their contents and infer dates, periods and amounts in text columns.
#pragma once

#include "chunk_table/chunk_table.hpp"
#include "chunk_table/dynamic_chunk_vector.hpp"
#include "chunk_table/typed_chunk_vector.hpp"

#include "table/calendar/calendar_manager.hpp"
#include "table/column_properties.hpp"
#include "table/column_type.hpp"
#include "table/table_properties.hpp"

#include "types/boolean_value.hpp"
#include "types/date_value.hpp"
#include "types/datetime_value.hpp"
#include "types/double_value.hpp"
#include "types/fixed100_value.hpp"
#include "types/integer_value.hpp"

#include "common/env.hpp"
#include "common/logger.hpp"
#include "common/name.hpp"
#include "common/vantrel_error.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace Vantrel::Reader {

using ChunkTable::ChunkVectorType;
using Table::Calendar::CalendarManager;

// The column id of a source column that is not read: every value operation ignores it.
inline constexpr std::uint64_t NO_COLUMN = 4294967295u;

// "boolean", "integer", "fixed100", "double", "string", "date", "period", "datetime";
// InternalError "ReaderBase describe_column_type" for any other value.
std::string describe_column_type(ChunkVectorType type);

// The text between two double quotes, without escaping.
inline std::string quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

// "See " and the earlier origin's text when the two origins print differently, else empty.
std::string see_origin(const Origin &here, const Origin &earlier);

// The given locale name when present and not empty, else the process's default locale name
// ("en_US_POSIX" given as "en_US").
std::string locale_or_default(std::optional<std::string> locale);

// The settings of one column.
struct ReaderBaseColumn {
    // Present: values are converted to this type on intake. Absent: the type is inferred when
    // the column's pieces are combined.
    std::optional<ChunkVectorType> type;
    // The format of texts of booleans, dates, datetimes and periods.
    std::optional<std::string> input_format;
    // The time zone datetime texts are written in; parsed datetimes are converted from it.
    std::optional<std::string> input_time_zone;
    // The first year of the hundred years two-digit years fall in; 1900 when absent.
    std::optional<std::int32_t> start_year;
    // The period calendar of a period column.
    Table::PeriodCalendarPtr calendar;
    Table::ColumnProperties properties;
    // Texts (compared byte for byte after trimming) that read as null.
    std::vector<std::string> null_texts;
    bool unique = false;
    std::optional<bool> disable_similar_values_warnings;
    std::optional<bool> disable_date_range_warnings;
};

struct ReaderBaseOptions {
    // The locale whose collation orders the strings of the columns.
    std::optional<std::string> locale;
    // Byte-like ordering (the third string ordering) for columns whose "Natural Sort" is not
    // "True", when the locale is exactly "en_US".
    bool byte_order_for_en_us = false;
    // The context of value messages in place of "In column " and the quoted name.
    std::function<std::string(const Name &)> column_context_function;
    // The combining step converts untyped text columns whose texts are datetimes.
    bool convert_datetimes = false;
    // Leading and trailing white space is removed from every text before intake.
    bool trim = true;
    // The most suspiciously similar pairs reported per column.
    std::uint32_t similar_values_limit = 20;
    // Untyped columns warn when they keep more than 1000 non-canonical numbers.
    bool warn_non_canonical_numbers = true;
    // Chunk-cache memory of the whole reader base, shared equally by its columns; 0 keeps every
    // chunk in memory (no cache).
    std::uint64_t cache_memory = 0;
    std::string cache_directory;
    // Bytes per chunk of the cache; 0 is the storage's default of 1 MiB.
    std::uint64_t cache_chunk_size = 0;
};

class ReaderBase {
public:
    // One column taken out of a reader base.
    struct ReleasedColumn {
        Name name;
        std::variant<std::unique_ptr<ChunkTable::TypedChunkVector>, std::unique_ptr<ChunkTable::DynamicChunkVector>> data;
        Table::ColumnProperties column_properties;
    };
    struct ReleasedColumns {
        Table::TableProperties table_properties;
        std::vector<ReleasedColumn> columns;
    };
    // One column combined from its pieces: one typed vector per piece, all of one type.
    struct FinalColumnBits {
        Name name;
        std::vector<std::unique_ptr<ChunkTable::TypedChunkVector>> bits;
        Table::ColumnProperties column_properties;
    };
    using TypeOverrides = std::unordered_map<std::uint64_t, Table::TypeInterpretation>;

    struct ReaderBaseData;

    ReaderBase(std::string source_name, ReaderBaseOptions options, Logger logger, CalendarManager &calendar_manager);
    virtual ~ReaderBase();
    ReaderBase(const ReaderBase &) = delete;
    ReaderBase &operator=(const ReaderBase &) = delete;

    // ---- Columns

    // The id of the new column; of the column already declared under the name (with a warning);
    // NO_COLUMN for a dropped name (with a warning). VantrelError "Empty column name not allowed".
    std::uint64_t declare_column(const Name &name, const Origin &origin, ReaderBaseColumn settings);
    // The source column of that name is not read.
    void drop_column(const Name &name, const Origin &origin);
    // Source columns that were not declared are read, with these settings.
    void include_other_columns(const Origin &origin, ReaderBaseColumn settings);
    // The id of the column the source column of this name feeds, adding a column on demand;
    // NO_COLUMN when it is not read.
    std::uint64_t source_column(const Name &name);
    // The ids for a source that lists its column names up front, in order. VantrelError
    // "Column "<name>" not found in source" for a declared column the list does not name.
    std::vector<std::uint64_t> map_source_columns(const std::vector<std::string> &names);
    // Whether any column (a dropped one too, not a constant one) has the name.
    bool has_column(const Name &name) const;
    // Whether source columns that were not declared are read: other columns are included, or no
    // column has been declared yet.
    bool reads_undeclared_columns() const;

    // ---- Values

    // Parses the text by the column's type; a view without data is a null.
    void add_string(std::uint64_t colid, std::string_view text);
    void add_boolean(std::uint64_t colid, BooleanValue value, std::string_view raw_text = {});
    void add_integer(std::uint64_t colid, IntegerValue value, std::string_view raw_text = {});
    void add_fixed100(std::uint64_t colid, Fixed100Value value, std::string_view raw_text = {});
    void add_double(std::uint64_t colid, DoubleValue value, std::string_view raw_text = {});
    void add_date(std::uint64_t colid, DateValue value, std::string_view raw_text = {});
    void add_datetime(std::uint64_t colid, DateTimeValue value, std::string_view raw_text = {});
    void add_null(std::uint64_t colid);
    void add_error(std::uint64_t colid);
    // Ends a record: columns that received no value get a null.
    void end_record();
    // Columns holding the value in every row (the rows there are when they are added).
    std::uint64_t add_constant_string_column(const Name &name, const Origin &origin, const std::string &value);
    std::uint64_t add_constant_datetime_column(const Name &name, const Origin &origin, DateTimeValue value);

    // ---- Finishing

    // Takes the storage out of every column (dropped ones included, empty), then the constant
    // columns; the table properties hold the locale.
    ReleasedColumns release_columns();
    // The table of a source read in one piece: every column combined alone, dropped columns left
    // out; the overrides give columns (by id) their type.
    ChunkTable::ChunkTable finish_table(const TypeOverrides *type_overrides = nullptr);
    // Settles one type for a column over its pieces (one per reader base of a source read in
    // pieces), checks its contents, infers the types of text columns and returns each piece as a
    // typed vector of that type.
    static FinalColumnBits combine(const std::vector<const ReaderBase *> &readers, const Name &name,
                                   std::vector<ReleasedColumn> parts, Env &env, CalendarManager &calendar_manager);

    // ---- Queries

    const std::string &source_name() const;
    const ReaderBaseOptions &options() const;
    // The resolved locale.
    const std::string &locale() const;
    const Logger &logger() const;
    // Records ended so far.
    std::uint32_t row_count() const;
    // Columns (constant ones not counted).
    std::uint64_t column_count() const;
    // The name and settings of a column ("Assertion failed: colid < columns_data.size()").
    const Name &column_name(std::uint64_t colid) const;
    const ReaderBaseColumn &column_settings(std::uint64_t colid) const;
    // The common number of cells of the live columns.
    std::uint32_t final_row_count() const;

protected:
    std::shared_ptr<ReaderBaseData> _data;
};

} // namespace Vantrel::Reader
