#include "reader/sql_reader.hpp"

#include "reader/sqlite_query.hpp"

namespace Vantrel::Reader {

ReaderBaseOptions sql_reader_base_options(const SqlReaderOptions &options) {
    ReaderBaseOptions out;
    out.locale = options.locale;
    out.trim = options.trim.value_or(true);
    out.byte_order_for_en_us = false;
    out.convert_datetimes = false;
    out.similar_values_limit = 20;
    out.warn_non_canonical_numbers = true;
    out.cache_memory = 0;
    out.cache_chunk_size = 0;
    return out;
}

SqlQueryText sql_query_text(ExpressionSemantics::Env &env, const SqlReaderOptions &options) {
    if (const auto *file = std::get_if<SqlReaderOptions::query_path_t>(&options.query))
        return SqlQueryText{read_query_file(env, file->path), {}};
    const auto &query = std::get<SqlReaderOptions::query_t>(options.query);
    ResolvedQuery resolved = resolve_query(env, query.query, query.parameters);
    return SqlQueryText{std::move(resolved.text), std::move(resolved.parameters)};
}

// ---- The frame

namespace {

Table::Calendar::CalendarManager &_calendars(ExpressionSemantics::Env &env) {
    VANTREL_ASSERT(env.calendar_manager);
    return *env.calendar_manager;
}

} // namespace

SqlReader::SqlReaderData::SqlReaderData(ExpressionSemantics::Env &env, ReaderBaseOptions base_options)
    : ReaderBase("sql", std::move(base_options), env.logger, _calendars(env)) {}

SqlReader::SqlReaderData::~SqlReaderData() = default;

void SqlReader::SqlReaderData::set_column_type(const Name &name, ChunkVectorType type) {
    if (type == ChunkVectorType::period) throw VANTREL_INTERNAL_ERROR("Period column with no calendar");
    column_types[name] = type;
}

void SqlReader::SqlReaderData::set_column_type(const Name &name, ChunkVectorType type, const std::string &format) {
    if (type != ChunkVectorType::boolean && type != ChunkVectorType::date)
        throw VANTREL_INTERNAL_ERROR("This set_column_type function is for date and boolean columns only");
    column_types[name] = type;
    column_formats[name] = format;
}

void SqlReader::SqlReaderData::set_column_type(const Name &name, ChunkVectorType type,
                                               const Table::PeriodCalendarPtr &calendar) {
    if (type != ChunkVectorType::period) throw VANTREL_INTERNAL_ERROR("This set_column_type function is for period columns only");
    if (!calendar) throw VANTREL_INTERNAL_ERROR("null calendar");
    column_types[name] = type;
    column_calendars[name] = calendar;
}

void SqlReader::SqlReaderData::set_column_type(const Name &name, ChunkVectorType type,
                                               const Table::PeriodCalendarPtr &calendar, const std::string &format) {
    if (type != ChunkVectorType::period) throw VANTREL_INTERNAL_ERROR("This set_column_type function is for period columns only");
    if (!calendar) throw VANTREL_INTERNAL_ERROR("null calendar");
    column_types[name] = type;
    column_formats[name] = format;
    column_calendars[name] = calendar;
}

void SqlReader::SqlReaderData::disable_similar_values_warnings(const Name &name, bool disable) {
    similar_values_warnings_disabled.emplace(name, disable);
}

void SqlReader::SqlReaderData::disable_date_range_warnings(const Name &name, bool disable) {
    date_range_warnings_disabled.emplace(name, disable);
}

void SqlReader::SqlReaderData::set_include_other_columns(IncludeOtherColumns settings) {
    include_other_columns = std::move(settings);
}

ReaderBaseColumn SqlReader::SqlReaderData::column_settings_for(const Name &name,
                                                                std::optional<ChunkVectorType> default_type) const {
    ReaderBaseColumn settings;
    if (const auto found = column_types.find(name); found != column_types.end()) settings.type = found->second;
    else if (include_other_columns && include_other_columns->type) settings.type = include_other_columns->type;
    else settings.type = default_type;
    if (const auto found = column_formats.find(name); found != column_formats.end()) settings.input_format = found->second;
    if (const auto found = column_properties.find(name); found != column_properties.end()) settings.properties = found->second;
    if (const auto found = similar_values_warnings_disabled.find(name); found != similar_values_warnings_disabled.end())
        settings.disable_similar_values_warnings = found->second;
    if (const auto found = date_range_warnings_disabled.find(name); found != date_range_warnings_disabled.end())
        settings.disable_date_range_warnings = found->second;
    return settings;
}

void SqlReader::SqlReaderData::warn_repeated_column(const Name &name, const Name &earlier) const {
    logger().warning("Ignoring input column " + quote(name.text()) + ": its name matches the earlier column " +
                     quote(earlier.text()));
}

// ---- SQLite

namespace {

class SqliteReaderData final : public SqlReader::SqlReaderData {
public:
    SqliteReaderData(ExpressionSemantics::Env &env, SqlReaderOptions options_)
        : SqlReaderData(env, sql_reader_base_options(options_)), options(std::move(options_)) {
        locale = options.locale ? *options.locale : env.locale();
        SqlQueryText query = sql_query_text(env, options);
        query_text = unescape_query_quotes(std::move(query.text));
        if (std::holds_alternative<SqlConnectOptions::dsn_t>(options.connect_options.connect))
            throw VantrelError("sqlite-input does not support a DSN");
        if (std::holds_alternative<SqlConnectOptions::connect_file_t>(options.connect_options.connect))
            throw VantrelError("sqlite-input does not support a connect file");
        const auto &database = std::get<SqlConnectOptions::connect_string_t>(options.connect_options.connect).connect_string;
        statement = std::make_unique<SqliteQuery>(database, query_text);
        if (std::holds_alternative<SqlReaderOptions::query_t>(options.query)) {
            query_parameters = std::move(query.parameters);
            statement->bind(query_parameters);
        }
    }

    std::optional<std::vector<Name>> read_column_names() override { return statement->column_names(); }

    ChunkTable::ChunkTable read(Logger &) override { return statement->read(locale, options.limit_rows); }

    SqlReaderOptions options;
    std::string locale;
    std::unique_ptr<SqliteQuery> statement;
};

} // namespace

SqlReader make_sqlite_reader(ExpressionSemantics::Env &env, SqlReaderOptions options) {
    return SqlReader(std::make_shared<SqliteReaderData>(env, std::move(options)));
}

} // namespace Vantrel::Reader
