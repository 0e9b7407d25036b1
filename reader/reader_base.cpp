// The reader base: construction, columns (declaring, dropping, other columns, mapping a source's
// names), constant columns and finishing a table.
#include "reader/reader_base_data.hpp"

#include "chunk_table/datetime_chunk_vector.hpp"
#include "chunk_table/date_chunk_vector.hpp"
#include "chunk_table/string_chunk_vector.hpp"

#include "types/datetime_parser.hpp"
#include "types/numeric_format.hpp"

#include "common/unicode.hpp"

#include <limits>
#include <unordered_set>

namespace Vantrel::Reader {

using namespace Vantrel::ChunkTable;

namespace {

constexpr std::uint64_t MAX_COLUMNS = 4294967294u;
constexpr std::uint32_t MAX_RECORDS = 4294967293u;

} // namespace

std::string describe_column_type(ChunkVectorType type) {
    switch (type) {
    case ChunkVectorType::boolean: return "boolean";
    case ChunkVectorType::integer: return "integer";
    case ChunkVectorType::fixed100: return "fixed100";
    case ChunkVectorType::double_: return "double";
    case ChunkVectorType::string: return "string";
    case ChunkVectorType::date: return "date";
    case ChunkVectorType::period: return "period";
    case ChunkVectorType::datetime: return "datetime";
    }
    throw VANTREL_INTERNAL_ERROR("ReaderBase describe_column_type");
}

std::string see_origin(const Origin &here, const Origin &earlier) {
    const std::string earlier_text = earlier.to_string();
    return here.to_string() == earlier_text ? std::string() : "See " + earlier_text;
}

std::string locale_or_default(std::optional<std::string> locale) {
    if (locale && !locale->empty()) return std::move(*locale);
    return default_locale_name();
}

// ---------------------------------------------------------------------------------------------
// Column data

ReaderBaseColumnData::ReaderBaseColumnData(Name name_, std::uint64_t colid_, Origin origin_, ReaderBaseColumn settings_)
    : name(std::move(name_)), colid(colid_), origin(std::move(origin_)), settings(std::move(settings_)) {
    if (!settings.type) return;
    const ChunkVectorType type = *settings.type;
    if (static_cast<unsigned>(type) > 7) throw VANTREL_INTERNAL_ERROR("ReaderBaseColumnData settings.type");
    const std::string format = settings.input_format.value_or("");
    const std::int32_t start_year = settings.start_year.value_or(1900);
    auto format_error = [&](const char *kind, const std::string &shown, const VantrelError &e) {
        return VantrelError(std::string("Invalid ") + kind + " format string " + quote(shown) + " for column " +
                            quoted(name) + ": " + e.what());
    };
    switch (type) {
    case ChunkVectorType::boolean:
        try {
            parser = BooleanFormat(format);
        } catch (const VantrelError &e) {
            throw format_error("boolean", format, e);
        }
        break;
    case ChunkVectorType::date:
        try {
            DateParser date_parser(format, start_year);
            date_parser.check_format();
            parser = std::move(date_parser);
        } catch (const VantrelError &e) {
            throw format_error("date", format, e);
        }
        break;
    case ChunkVectorType::datetime:
        try {
            DateTimeParser datetime_parser(format, nullptr, start_year);
            datetime_parser.check_format();
            parser = std::move(datetime_parser);
        } catch (const VantrelError &e) {
            throw format_error("datetime", format, e);
        }
        break;
    case ChunkVectorType::period:
        if (!settings.calendar) throw VANTREL_INTERNAL_ERROR("period column with no calendar");
        period_format = settings.input_format ? *settings.input_format : settings.calendar->format();
        try {
            settings.calendar->check_format(period_format.c_str());
        } catch (const VantrelError &e) {
            throw format_error("period", period_format, e);
        }
        break;
    case ChunkVectorType::integer:
    case ChunkVectorType::fixed100:
    case ChunkVectorType::double_:
    case ChunkVectorType::string:
        if (settings.input_format) throw VANTREL_INTERNAL_ERROR("input format not supported for this type");
        break;
    }
}

std::uint32_t ReaderBaseColumnData::size() const {
    if (typed) return typed->size();
    if (untyped) return untyped->size();
    return 0;
}

// ---------------------------------------------------------------------------------------------
// ReaderBaseData

ReaderBase::ReaderBaseData::ReaderBaseData(std::string source_name_, ReaderBaseOptions options_, Logger logger_,
                                           CalendarManager &manager)
    : source_name(std::move(source_name_)), options(std::move(options_)), locale(locale_or_default(options.locale)),
      logger(std::move(logger_)), calendar_manager(manager) {}

void ReaderBase::ReaderBaseData::check_column_limit(std::uint64_t count) {
    if (count >= MAX_COLUMNS)
        throw VantrelError("Too many columns: Vantrel can only handle up to " +
                           pluralize(static_cast<std::int64_t>(MAX_COLUMNS), "column"));
}

StringOrdering ReaderBase::ReaderBaseData::string_ordering(const ReaderBaseColumn &settings) const {
    const std::string *natural = settings.properties.system().find(Table::ColumnProperties::NATURAL_SORT_PROPERTY);
    if (!natural || *natural == "True") return StringOrdering::natural;
    if (options.byte_order_for_en_us && locale == "en_US") return StringOrdering::case_insensitive;
    return StringOrdering::lexical;
}

std::uint64_t ReaderBase::ReaderBaseData::add_column(const Name &name, const Origin &origin, ReaderBaseColumn settings) {
    check_column_limit(columns_data.size());
    const std::uint64_t colid = columns_data.size();
    ReaderBaseColumnData column(name, colid, origin, std::move(settings));
    const StringOrdering ordering = string_ordering(column.settings);

    // The cache memory is shared equally: every earlier column gets the new share.
    const std::uint64_t share = options.cache_memory / (columns_data.size() + 1);
    if (options.cache_memory != 0) {
        for (ReaderBaseColumnData &other : columns_data) {
            if (other.dropped) continue;
            VANTREL_ASSERT(other.typed || other.untyped);
            if (other.typed)
                other.typed->set_memory_budget(share);
            else
                other.untyped->set_memory_budget(share);
        }
    }
    ChunkVectorCacheSettings cache;
    cache.cache_directory = options.cache_directory;
    cache.chunk_bytes = options.cache_chunk_size;
    cache.memory_budget = share;

    if (column.settings.type) {
        if (*column.settings.type == ChunkVectorType::period)
            column.typed = std::make_unique<PeriodChunkVector>(column.settings.calendar);
        else
            column.typed = TypedChunkVector::generate(*column.settings.type, locale, ordering, column.settings.unique);
        if (options.cache_memory != 0) column.typed->setup_cache(cache);
    } else {
        column.untyped = std::make_unique<DynamicChunkVector>(locale, ordering, column.settings.unique,
                                                              options.warn_non_canonical_numbers);
        if (options.cache_memory != 0) column.untyped->setup_cache(cache);
    }
    for (std::uint32_t r = 0; r < row_count; ++r) {
        if (column.typed)
            column.typed->add_null();
        else
            column.untyped->add_null();
    }
    column.warn = [this, colid](const std::string &message, const std::string &details) {
        logger.warning(column_context(get_column(colid)) + ": " + message, details);
    };
    name_to_column[name] = colid;
    columns_data.push_back(std::move(column));
    return colid;
}

ReaderBaseColumnData &ReaderBase::ReaderBaseData::get_column(std::uint64_t colid) {
    VANTREL_ASSERT(colid < columns_data.size());
    return columns_data[colid];
}

const ReaderBaseColumnData &ReaderBase::ReaderBaseData::get_column(std::uint64_t colid) const {
    VANTREL_ASSERT(colid < columns_data.size());
    return columns_data[colid];
}

ReaderBaseColumnData *ReaderBase::ReaderBaseData::find_column(const Name &name) {
    const auto found = name_to_column.find(name);
    if (found == name_to_column.end()) return nullptr;
    ReaderBaseColumnData &column = columns_data[found->second];
    return column.dropped ? nullptr : &column;
}

std::string ReaderBase::ReaderBaseData::column_context(const ReaderBaseColumnData &column) const {
    if (options.column_context_function) return options.column_context_function(column.name);
    return "In column " + quoted(column.name);
}

void ReaderBase::ReaderBaseData::value_error(const ReaderBaseColumnData &column, const std::string &text) const {
    logger.error(column_context(column) + ": " + text);
}

std::uint32_t ReaderBase::ReaderBaseData::final_row_count() const {
    bool first = true;
    std::uint32_t size = 0;
    for (const ReaderBaseColumnData &column : columns_data) {
        if (column.dropped) continue;
        if (first) {
            size = column.size();
            first = false;
        } else {
            VANTREL_ASSERT(column.size() == size);
        }
    }
    return size;
}

std::uint64_t ReaderBase::ReaderBaseData::add_constant_column(const Name &name, const Origin &origin,
                                                              std::unique_ptr<TypedChunkVector> data) {
    const std::uint64_t colid = columns_data.size() + constant_columns.size();
    check_column_limit(colid);
    constant_columns.push_back(ConstantColumn{name, colid, origin, std::move(data)});
    return colid;
}

// ---------------------------------------------------------------------------------------------
// ReaderBase: columns

ReaderBase::ReaderBase(std::string source_name, ReaderBaseOptions options, Logger logger,
                       CalendarManager &calendar_manager)
    : _data(std::make_shared<ReaderBaseData>(std::move(source_name), std::move(options), std::move(logger),
                                             calendar_manager)) {}

ReaderBase::~ReaderBase() = default;

std::uint64_t ReaderBase::declare_column(const Name &name, const Origin &origin, ReaderBaseColumn settings) {
    ReaderBaseData &d = *_data;
    if (name.text().empty()) throw VantrelError(origin, "Empty column name not allowed");
    if (ReaderBaseColumnData *existing = d.find_column(name)) {
        d.logger.warning(origin.to_string() + ": Column " + quoted(name) + " declared more than once",
                         see_origin(origin, existing->origin));
        return existing->colid;
    }
    if (const auto dropped = d.dropped_names.find(name); dropped != d.dropped_names.end()) {
        d.logger.warning(origin.to_string() + ": Column " + quoted(name) + " was both declared and dropped",
                         see_origin(origin, dropped->second));
        return NO_COLUMN;
    }
    const std::uint64_t colid = d.add_column(name, origin, std::move(settings));
    d.no_declarations = false;
    return colid;
}

void ReaderBase::drop_column(const Name &name, const Origin &origin) {
    ReaderBaseData &d = *_data;
    if (ReaderBaseColumnData *column = d.find_column(name)) {
        d.dropped_names[name] = origin;
        column->dropped = true;
        column->typed.reset();
        column->untyped.reset();
        return;
    }
    if (const auto dropped = d.dropped_names.find(name); dropped != d.dropped_names.end()) {
        d.logger.warning(origin.to_string() + ": Column " + quoted(name) + " dropped more than once",
                         see_origin(origin, dropped->second));
        return;
    }
    d.dropped_names.emplace(name, origin);
}

void ReaderBase::include_other_columns(const Origin &origin, ReaderBaseColumn settings) {
    _data->other_columns = std::make_pair(origin, std::move(settings));
}

std::uint64_t ReaderBase::source_column(const Name &name) {
    ReaderBaseData &d = *_data;
    if (name.text().empty()) return NO_COLUMN;
    if (ReaderBaseColumnData *column = d.find_column(name)) return column->colid;
    if (d.other_columns || d.no_declarations) {
        if (d.dropped_names.count(name)) return NO_COLUMN;
        if (d.other_columns) return d.add_column(name, d.other_columns->first, d.other_columns->second);
        return d.add_column(name, Origin(), ReaderBaseColumn());
    }
    return NO_COLUMN;
}

std::vector<std::uint64_t> ReaderBase::map_source_columns(const std::vector<std::string> &names) {
    ReaderBaseData &d = *_data;
    std::unordered_set<Name> seen;
    std::unordered_set<std::uint64_t> colids_seen;
    std::vector<std::uint64_t> ids;
    ids.reserve(names.size());
    for (const std::string &text : names) {
        Name name(text);
        if (seen.insert(name).second) {
            const std::uint64_t colid = source_column(name);
            ids.push_back(colid);
            if (colid != NO_COLUMN) {
                VANTREL_ASSERT(!colids_seen.count(colid));
                colids_seen.insert(colid);
            }
        } else {
            d.logger.warning(d.source_name + ": Ignoring input column " + quoted(name) +
                             " which has the same name as an earlier column");
            ids.push_back(NO_COLUMN);
        }
    }
    for (const ReaderBaseColumnData &column : d.columns_data)
        if (!column.dropped && !colids_seen.count(column.colid))
            throw VantrelError(column.origin, "Column " + quoted(column.name) + " not found in source");
    return ids;
}

bool ReaderBase::has_column(const Name &name) const {
    for (const ReaderBaseColumnData &column : _data->columns_data)
        if (column.name == name) return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Records and constant columns

void ReaderBase::end_record() {
    ReaderBaseData &d = *_data;
    if (d.row_count == MAX_RECORDS)
        throw VantrelError("Too many records: this version of vantrel can only handle up to " +
                           pluralize(static_cast<std::int64_t>(MAX_RECORDS), "row"));
    ++d.row_count;
    for (ReaderBaseColumnData &column : d.columns_data) {
        if (column.dropped) continue;
        if (column.size() < d.row_count) {
            if (column.typed)
                column.typed->add_null();
            else
                column.untyped->add_null();
        }
    }
}

std::uint64_t ReaderBase::add_constant_string_column(const Name &name, const Origin &origin, const std::string &value) {
    VANTREL_ASSERT(value.size() < std::numeric_limits<std::uint32_t>::max());
    ReaderBaseData &d = *_data;
    ReaderBaseData::check_column_limit(d.columns_data.size() + d.constant_columns.size());
    const std::uint32_t n = d.final_row_count();
    auto strings = std::make_unique<StringChunkVector>(d.locale, StringOrdering::natural, false);
    for (std::uint32_t r = 0; r < n; ++r) strings->add(value);
    return d.add_constant_column(name, origin, std::move(strings));
}

std::uint64_t ReaderBase::add_constant_datetime_column(const Name &name, const Origin &origin, DateTimeValue value) {
    ReaderBaseData &d = *_data;
    ReaderBaseData::check_column_limit(d.columns_data.size() + d.constant_columns.size());
    const std::uint32_t n = d.final_row_count();
    auto datetimes = std::make_unique<DateTimeChunkVector>();
    for (std::uint32_t r = 0; r < n; ++r) datetimes->add(value);
    return d.add_constant_column(name, origin, std::move(datetimes));
}

// ---------------------------------------------------------------------------------------------
// Finishing

ReaderBase::ReleasedColumns ReaderBase::release_columns() {
    ReaderBaseData &d = *_data;
    ReleasedColumns released;
    released.table_properties.set_locale(d.locale);
    released.columns.reserve(d.columns_data.size() + d.constant_columns.size());
    for (ReaderBaseColumnData &column : d.columns_data) {
        ReleasedColumn out;
        out.name = column.name;
        if (column.typed)
            out.data = std::move(column.typed);
        else
            out.data = std::move(column.untyped);
        out.column_properties = column.settings.properties;
        released.columns.push_back(std::move(out));
    }
    for (ConstantColumn &constant : d.constant_columns) {
        ReleasedColumn out;
        out.name = constant.name;
        out.data = std::move(constant.data);
        released.columns.push_back(std::move(out));
    }
    return released;
}

namespace {

ChunkVectorType chunk_type_of(Table::TypeInterpretation interpretation) {
    using Table::TypeInterpretation;
    switch (interpretation) {
    case TypeInterpretation::INTEGER: return ChunkVectorType::integer;
    case TypeInterpretation::FIXED100: return ChunkVectorType::fixed100;
    case TypeInterpretation::DOUBLE: return ChunkVectorType::double_;
    case TypeInterpretation::STRING: return ChunkVectorType::string;
    case TypeInterpretation::DATE: return ChunkVectorType::date;
    case TypeInterpretation::PERIOD: return ChunkVectorType::period;
    case TypeInterpretation::BOOLEAN: return ChunkVectorType::boolean;
    case TypeInterpretation::DATETIME: return ChunkVectorType::datetime;
    }
    VANTREL_ASSERT(false);
    unreachable();
}

} // namespace

Vantrel::ChunkTable::ChunkTable ReaderBase::finish_table(const TypeOverrides *type_overrides) {
    ReaderBaseData &d = *_data;
    ReleasedColumns released = release_columns();
    Env env(d.logger);
    std::vector<Name> names;
    std::vector<std::unique_ptr<TypedChunkVector>> vectors;
    std::vector<Table::ColumnProperties> properties;
    for (ReleasedColumn &column : released.columns) {
        if (const auto found = d.name_to_column.find(column.name); found != d.name_to_column.end()) {
            ReaderBaseColumnData &data = d.columns_data[found->second];
            if (data.dropped) continue;
            if (type_overrides) {
                if (const auto o = type_overrides->find(found->second); o != type_overrides->end())
                    data.settings.type = chunk_type_of(o->second);
            }
        }
        const Name name = column.name;
        std::vector<ReleasedColumn> parts;
        parts.push_back(std::move(column));
        FinalColumnBits fc = combine({this}, name, std::move(parts), env, d.calendar_manager);
        VANTREL_ASSERT(fc.bits.size() == 1);
        names.push_back(std::move(fc.name));
        properties.push_back(std::move(fc.column_properties));
        vectors.push_back(std::move(fc.bits[0]));
    }
    return Vantrel::ChunkTable::ChunkTable(std::move(released.table_properties), std::move(names), std::move(vectors),
                                  std::move(properties));
}

// ---------------------------------------------------------------------------------------------
// Queries

bool ReaderBase::reads_undeclared_columns() const { return _data->other_columns.has_value() || _data->no_declarations; }

const std::string &ReaderBase::source_name() const { return _data->source_name; }
const ReaderBaseOptions &ReaderBase::options() const { return _data->options; }
const std::string &ReaderBase::locale() const { return _data->locale; }
const Logger &ReaderBase::logger() const { return _data->logger; }
std::uint32_t ReaderBase::row_count() const { return _data->row_count; }
std::uint64_t ReaderBase::column_count() const { return _data->columns_data.size(); }
const Name &ReaderBase::column_name(std::uint64_t colid) const { return _data->get_column(colid).name; }
const ReaderBaseColumn &ReaderBase::column_settings(std::uint64_t colid) const {
    return _data->get_column(colid).settings;
}
std::uint32_t ReaderBase::final_row_count() const { return _data->final_row_count(); }

} // namespace Vantrel::Reader
