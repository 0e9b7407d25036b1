// The ODBC input: one query through the driver manager's wide-character API, its result columns
// typed from the declarations or their SQL types, every value read with SQLGetData (so that no
// text is cut at a buffer's size) and added through the reader base. A process-wide lock keeps
// ODBC work to one reader at a time; it is released before the table is finished, so it is never
// held across the parallel work of finishing.
#include "reader/odbc_reader.hpp"
#include "reader/sql_reader.hpp"

#include "common/timer.hpp"
#include "common/unicode.hpp"

#include "types/datetime_errors.hpp"
#include "types/fixed100_value.hpp"
#include "types/numeric_format.hpp"

#include <unicode/ucnv.h>

#include <boost/numeric/conversion/cast.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace Vantrel::Reader {

namespace {

std::mutex odbc_mutex;

template <class T>
void _store(OdbcParameterBinding &binding, T value) {
    binding.buffer.resize(sizeof(T));
    std::memcpy(binding.buffer.data(), &value, sizeof(T));
    binding.buffer_length = sizeof(T);
}

void _store_text(OdbcParameterBinding &binding, const std::string &text) {
    const std::vector<SQLWCHAR> wide = to_sqlwchar(text);
    binding.c_type = SQL_C_WCHAR;
    binding.buffer.resize(wide.size() * sizeof(SQLWCHAR));
    std::memcpy(binding.buffer.data(), wide.data(), binding.buffer.size());
    binding.buffer_length = static_cast<SQLLEN>((wide.size() - 1) * sizeof(SQLWCHAR));
}

void _store_integer(OdbcParameterBinding &binding, std::int64_t value) {
    if (value >= -2147483648LL && value <= 2147483646LL) {
        binding.c_type = SQL_C_LONG;
        _store<std::int32_t>(binding, static_cast<std::int32_t>(value));
    } else if (value >= 2147483647LL && value <= 4294967294LL) {
        binding.c_type = SQL_C_ULONG;
        _store<std::uint32_t>(binding, static_cast<std::uint32_t>(value));
    } else {
        binding.c_type = SQL_C_SBIGINT;
        _store<std::int64_t>(binding, value);
    }
}

} // namespace

ChunkVectorType odbc_column_type(SQLSMALLINT data_type, SQLSMALLINT decimal_digits) {
    switch (data_type) {
    case SQL_BIT: return ChunkVectorType::boolean;
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_INTEGER:
    case SQL_SMALLINT: return ChunkVectorType::integer;
    case SQL_DECIMAL: return decimal_digits < 3 ? ChunkVectorType::fixed100 : ChunkVectorType::double_;
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE: return ChunkVectorType::double_;
    case 9: // the date type of ODBC 2
    case SQL_TYPE_DATE: return ChunkVectorType::date;
    case 11: // the timestamp type of ODBC 2
    case SQL_TYPE_TIMESTAMP: return ChunkVectorType::datetime;
    default: return ChunkVectorType::string;
    }
}

OdbcParameterBinding odbc_parameter_binding(const ResolvedParameter &parameter,
                                            const std::optional<OdbcDescribedParameter> &described) {
    OdbcParameterBinding binding;
    const SDL::SDLValue *literal = std::get_if<SDL::SDLValue>(&parameter.value);
    const EvaluatedValue *evaluated = std::get_if<EvaluatedValue>(&parameter.value);
    using Kind = EvaluatedValue::Kind;

    if (!described) {
        // Without a description, every value goes over as its text.
        std::string text;
        if (literal) text = literal->type() == SDL::SDLValueType::SDL_STRING ? literal->string_value() : literal->to_string();
        else text = evaluated->to_string();
        _store_text(binding, text);
        binding.sql_type = SQL_LONGVARCHAR;
        binding.column_size = 1024;
        binding.buffer_length = static_cast<SQLLEN>(binding.buffer.size() - sizeof(SQLWCHAR));
        return binding;
    }
    binding.sql_type = described->data_type;
    binding.column_size = described->size;

    const bool is_null = literal ? literal->type() == SDL::SDLValueType::SDL_NULL : (evaluated->is_null && evaluated->kind != Kind::STRING);
    if (is_null) {
        if (described->nullable == SQL_NO_NULLS)
            throw VantrelError(parameter.origin, "Cannot bind a null to a non-nullable field.");
        binding.c_type = SQL_C_CHAR;
        binding.column_size = 0;
        binding.indicator = SQL_NULL_DATA;
        binding.pass_indicator = true;
        return binding;
    }
    if (literal) {
        switch (literal->type()) {
        case SDL::SDLValueType::SDL_BOOLEAN: throw VantrelError(parameter.origin, "Cannot bind boolean parameters");
        case SDL::SDLValueType::SDL_INTEGER: _store_integer(binding, literal->integer_value()); return binding;
        case SDL::SDLValueType::SDL_FIXED100:
            binding.c_type = SQL_C_DOUBLE;
            _store<double>(binding, static_cast<double>(literal->fixed100_value().hundredths()) / 100.0);
            return binding;
        case SDL::SDLValueType::SDL_DOUBLE:
            binding.c_type = SQL_C_DOUBLE;
            _store<double>(binding, literal->double_value());
            return binding;
        case SDL::SDLValueType::SDL_STRING: _store_text(binding, literal->string_value()); return binding;
        default: unreachable();
        }
    }
    switch (evaluated->kind) {
    case Kind::BOOLEAN: throw VantrelError(parameter.origin, "Cannot bind boolean parameters");
    case Kind::INTEGER: _store_integer(binding, evaluated->integer); return binding;
    case Kind::FIXED100:
    case Kind::DOUBLE:
        binding.c_type = SQL_C_DOUBLE;
        _store<double>(binding, evaluated->as_double());
        return binding;
    case Kind::STRING: _store_text(binding, evaluated->is_null ? std::string() : evaluated->text); return binding;
    case Kind::DATE: throw VantrelError(parameter.origin, "Cannot bind date parameters");
    case Kind::PERIOD: throw VantrelError(parameter.origin, "Cannot bind period parameters");
    case Kind::DATETIME: throw VantrelError(parameter.origin, "Cannot bind datetime parameters");
    default: throw VantrelError(parameter.origin, "Cannot bind a parameter without a value");
    }
}

namespace {

enum class OdbcEncodingMode : std::int32_t { wide = 0, narrow = 1, converted = 2 };

struct ConverterCloser {
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Exact hundredths of a decimal text ("-12.345" rounds half away from zero to -1235); none for
// other text.
std::optional<std::int64_t> _hundredths(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    if (text.find_first_of("eE") != std::string_view::npos) {
        const std::string copy(text);
        char *end = nullptr;
        const double value = std::strtod(copy.c_str(), &end);
        if (end != copy.c_str() + copy.size() || !std::isfinite(value) || std::fabs(value * 100) >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(std::round(value * 100));
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    __int128 value = 0;
    int decimals = -1;
    int round_digit = -1;
    for (const char ch : text) {
        if (ch == '.') {
            if (decimals >= 0) return std::nullopt;
            decimals = 0;
            continue;
        }
        if (ch < '0' || ch > '9') return std::nullopt;
        if (decimals >= 2) {
            if (round_digit < 0) round_digit = ch - '0';
            continue;
        }
        value = value * 10 + (ch - '0');
        if (decimals >= 0) ++decimals;
        if (value > (__int128(1) << 70)) return std::nullopt;
    }
    for (int d = std::max(decimals, 0); d < 2; ++d) value *= 10;
    if (round_digit >= 5) value += 1;
    if (negative) value = -value;
    if (value <= Fixed100Value::null_raw || value > std::numeric_limits<std::int64_t>::max()) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

class OdbcReaderData final : public SqlReader::SqlReaderData {
public:
    OdbcReaderData(ExpressionSemantics::Env &env, SqlReaderOptions options_)
        : SqlReaderData(env, sql_reader_base_options(options_)), options(std::move(options_)) {
        std::lock_guard<std::mutex> lock(odbc_mutex);
        environment.emplace(odbc_environment());
        SqlQueryText query = sql_query_text(env, options);
        query_text = std::move(query.text);
        query_parameters = std::move(query.parameters);

        if (options.encoding) {
            std::string upper = *options.encoding;
            for (char &ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (upper == "UTF-8" || upper == "ASCII") {
                encoding_mode = OdbcEncodingMode::narrow;
            } else {
                encoding_mode = OdbcEncodingMode::converted;
                UErrorCode status = U_ZERO_ERROR;
                converter.reset(ucnv_open(options.encoding->c_str(), &status));
                if (U_FAILURE(status) || !converter) {
                    char message[512];
                    std::snprintf(message, sizeof message, "Cannot handle encoding '%s': ICU error %d", options.encoding->c_str(),
                                  static_cast<int>(status));
                    throw VantrelError(message);
                }
            }
        }

        {
            TimerGuard timer;
            connection.emplace(odbc_connect(*environment, options.connect_options));
            timer.stop("Connected to database");
        }
        if (logger().debug_enabled()) {
            logger().debug("Database: " + connection->get_info(SQL_DBMS_NAME) + " version " + connection->get_info(SQL_DBMS_VER));
            logger().debug("Driver: " + connection->get_info(SQL_DRIVER_NAME) + " version " + connection->get_info(SQL_DRIVER_VER));
        }
        statement.emplace(SQL_HANDLE_STMT, connection->handle.handle);
        std::vector<SQLWCHAR> text = to_sqlwchar(query_text);
        boost::numeric_cast<std::int32_t>(text.size() - 1);
        statement->check(SQLPrepareW(statement->handle, text.data(), static_cast<SQLINTEGER>(text.size() - 1)),
                         "Error preparing query");

        std::vector<OdbcParameterBinding> bindings;
        bindings.reserve(query_parameters.size());
        for (std::size_t i = 0; i < query_parameters.size(); ++i) {
            const auto number = static_cast<SQLUSMALLINT>(i + 1);
            OdbcDescribedParameter described;
            const bool ok = odbc_succeeded(SQLDescribeParam(statement->handle, number, &described.data_type, &described.size,
                                                            &described.decimal_digits, &described.nullable));
            bindings.push_back(odbc_parameter_binding(query_parameters[i], ok ? std::optional(described) : std::nullopt));
            OdbcParameterBinding &b = bindings.back();
            statement->check(SQLBindParameter(statement->handle, number, SQL_PARAM_INPUT, b.c_type, b.sql_type, b.column_size,
                                              0, b.buffer.empty() ? nullptr : b.buffer.data(), b.buffer_length,
                                              b.pass_indicator ? &b.indicator : nullptr),
                             "Error binding parameter.");
        }
        statement->check(SQLSetStmtAttr(statement->handle, SQL_ATTR_ROWS_FETCHED_PTR, &rows_fetched, 0), "Error setting up query.");
        TimerGuard timer;
        const SQLRETURN executed = SQLExecute(statement->handle);
        if (!odbc_succeeded(executed) && executed != SQL_NO_DATA) statement->check(executed, "Error executing query.");
        timer.stop("Executed query");
    }

    ~OdbcReaderData() override {
        converter.reset();
        statement.reset();
        connection.reset();
        environment.reset();
    }

    std::optional<std::vector<Name>> read_column_names() override {
        std::lock_guard<std::mutex> lock(odbc_mutex);
        std::vector<Name> names;
        for (const Description &column : describe()) names.push_back(column.name);
        return names;
    }

    ChunkTable::ChunkTable read(Logger &logger) override;

private:
    struct Description {
        Name name;
        SQLSMALLINT data_type = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
    };

    std::vector<Description> describe() {
        SQLSMALLINT count = 0;
        statement->check(SQLNumResultCols(statement->handle, &count), "Error getting columns");
        SQLUSMALLINT max_length = 0;
        connection->handle.check(SQLGetInfo(connection->handle.handle, SQL_MAX_COLUMN_NAME_LEN, &max_length, sizeof max_length, nullptr),
                                 "Error getting driver info");
        if (max_length == 0) max_length = 128;
        std::vector<Description> out;
        std::vector<SQLWCHAR> buffer(static_cast<std::size_t>(max_length) + 1);
        for (SQLUSMALLINT j = 1; j <= count; ++j) {
            Description d;
            SQLSMALLINT length = 0, nullable = 0;
            statement->check(SQLDescribeColW(statement->handle, j, buffer.data(), static_cast<SQLSMALLINT>(buffer.size()), &length,
                                             &d.data_type, &d.size, &d.digits, &nullable),
                             "Error getting column names");
            d.name = Name(from_sqlwchar(buffer.data(), std::min<std::size_t>(std::max<SQLSMALLINT>(length, 0), max_length)));
            out.push_back(std::move(d));
        }
        return out;
    }

    // The whole text of a string value of column j, UTF-8; none for NULL.
    std::optional<std::string> get_text(SQLUSMALLINT j, bool first_row) {
        const bool wide = encoding_mode == OdbcEncodingMode::wide;
        const SQLSMALLINT c_type = wide ? SQL_C_WCHAR : SQL_C_CHAR;
        const std::size_t unit = wide ? sizeof(SQLWCHAR) : 1;
        std::string bytes;
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN r = SQLGetData(statement->handle, j, c_type, text_buffer.data(), static_cast<SQLLEN>(text_buffer.size()),
                                           &indicator);
            if (r == SQL_NO_DATA) break;
            if (!odbc_succeeded(r)) {
                OdbcError error = OdbcError::from_diagnostics(SQL_HANDLE_STMT, statement->handle, "Error reading query results");
                if (first_row && wide && error.sqlstate() == "07006")
                    throw VantrelError("The ODBC driver rejected binding string columns as Unicode. Please either use a Unicode "
                                       "ODBC driver or specify an encoding attribute on the odbc-input");
                throw error;
            }
            if (indicator == SQL_NULL_DATA) return std::nullopt;
            // A part that did not fit fills the buffer but its terminator; the last part is whole.
            std::size_t got = text_buffer.size() - unit;
            if (indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) <= got) got = static_cast<std::size_t>(indicator);
            bytes.append(reinterpret_cast<const char *>(text_buffer.data()), got);
            if (r == SQL_SUCCESS) break;
        }
        if (wide) {
            std::string text = from_sqlwchar(reinterpret_cast<const SQLWCHAR *>(bytes.data()), bytes.size() / unit);
            while (!text.empty() && text.back() == '\0') text.pop_back();
            return text;
        }
        while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
        if (encoding_mode == OdbcEncodingMode::narrow) return bytes;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_reset(converter.get());
        const std::int32_t units = ucnv_toUChars(converter.get(), nullptr, 0, bytes.data(), static_cast<std::int32_t>(bytes.size()), &status);
        std::u16string decoded(static_cast<std::size_t>(units), u'\0');
        status = U_ZERO_ERROR;
        ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(decoded.data()), units + 1, bytes.data(),
                      static_cast<std::int32_t>(bytes.size()), &status);
        return utf16_to_utf8(decoded);
    }

    SqlReaderOptions options;
    std::optional<OdbcHandle> environment;
    std::optional<OdbcConnection> connection;
    std::optional<OdbcHandle> statement;
    SQLULEN rows_fetched = 0;
    OdbcEncodingMode encoding_mode = OdbcEncodingMode::wide;
    ConverterPtr converter;
    std::vector<unsigned char> text_buffer = std::vector<unsigned char>(65536 + 4);
};

ChunkTable::ChunkTable OdbcReaderData::read(Logger &logger) {
    {
        std::lock_guard<std::mutex> lock(odbc_mutex);
        TimerGuard metadata_timer;
        const std::vector<Description> described = describe();
        // Result column -> reader-base column (none for a repeated name) and the column's type.
        std::vector<std::optional<std::uint64_t>> column_of(described.size());
        std::vector<ChunkVectorType> types;
        std::vector<Name> names;
        std::unordered_map<Name, std::size_t> seen;
        for (std::size_t j = 0; j < described.size(); ++j) {
            const Name &name = described[j].name;
            if (const auto found = seen.find(name); found != seen.end()) {
                warn_repeated_column(name, names[found->second]);
                continue;
            }
            if (logger.debug_enabled())
                logger.debug("Column " + quote(name.text()) + ": SQL type " + std::to_string(described[j].data_type) + ", size " +
                             std::to_string(described[j].size) + ", decimal digits " + std::to_string(described[j].digits));
            ReaderBaseColumn settings = column_settings_for(name, odbc_column_type(described[j].data_type, described[j].digits));
            if (*settings.type == ChunkVectorType::period) throw VantrelError("Unexpected type for column " + quote(name.text()));
            seen.emplace(name, names.size());
            column_of[j] = names.size();
            types.push_back(*settings.type);
            names.push_back(name);
            declare_column(name, Origin(), std::move(settings));
        }
        metadata_timer.stop("Read metadata");
        TimerGuard data_timer;
        logger.info("Reading data...");

        SQLUSMALLINT row_status[1] = {0};
        statement->check(SQLSetStmtAttr(statement->handle, SQL_ATTR_ROW_STATUS_PTR, row_status, 0), "Error binding row status");
        SQLLEN expected = 0;
        statement->check(SQLRowCount(statement->handle, &expected), "Error getting total row count");
        if (options.limit_rows && expected > static_cast<SQLLEN>(*options.limit_rows)) expected = static_cast<SQLLEN>(*options.limit_rows);

        std::uint64_t rows_read = 0;
        while (!options.limit_rows || rows_read < *options.limit_rows) {
            const SQLRETURN r = SQLFetchScroll(statement->handle, SQL_FETCH_NEXT, 0);
            if (r == SQL_NO_DATA) break;
            statement->check(r, "Error reading query results");
            for (std::size_t j = 0; j < described.size(); ++j) {
                if (!column_of[j]) continue;
                const std::uint64_t c = *column_of[j];
                const auto number = static_cast<SQLUSMALLINT>(j + 1);
                SQLLEN indicator = 0;
                auto get = [&](SQLSMALLINT c_type, void *target, SQLLEN size) {
                    statement->check(SQLGetData(statement->handle, number, c_type, target, size, &indicator),
                                     "Error reading query results");
                    return indicator != SQL_NULL_DATA;
                };
                switch (types[c]) {
                case ChunkVectorType::boolean: {
                    unsigned char bit = 0;
                    if (get(SQL_C_BIT, &bit, 1)) add_boolean(c, BooleanValue::from_bool(bit != 0));
                    else add_null(c);
                    break;
                }
                case ChunkVectorType::integer: {
                    std::int64_t value = 0;
                    if (!get(SQL_C_SBIGINT, &value, sizeof value)) add_null(c);
                    else if (value == IntegerValue::null_raw || value == IntegerValue::unknown_raw) add_error(c);
                    else add_integer(c, IntegerValue::from_raw(value));
                    break;
                }
                case ChunkVectorType::fixed100: {
                    // Decimal texts give exact hundredths (a double would lose digits of large
                    // amounts).
                    char text[128] = {0};
                    if (!get(SQL_C_CHAR, text, sizeof text - 1)) {
                        add_null(c);
                        break;
                    }
                    if (const auto hundredths = _hundredths(text)) {
                        add_fixed100(c, Fixed100Value::from_raw(*hundredths));
                    } else {
                        logger.error("In column " + quote(names[c].text()) + ": Value is out of range for fixed100 type: " + text);
                        add_error(c);
                    }
                    break;
                }
                case ChunkVectorType::double_: {
                    double value = 0;
                    if (get(SQL_C_DOUBLE, &value, sizeof value)) add_double(c, DoubleValue::from_raw(value));
                    else add_null(c);
                    break;
                }
                case ChunkVectorType::date: {
                    SQL_DATE_STRUCT date{};
                    if (!get(SQL_C_TYPE_DATE, &date, sizeof date)) {
                        add_null(c);
                        break;
                    }
                    try {
                        add_date(c, DateValue::from_ymd_for_parse(date.year, date.month, date.day));
                    } catch (const DateTimeParseError &e) {
                        logger.warning("Invalid date in column " + quote(names[c].text()) + ": " + std::to_string(date.year) + "/" +
                                       std::to_string(date.month) + "/" + std::to_string(date.day) + ": " + e.what());
                        add_error(c);
                    }
                    break;
                }
                case ChunkVectorType::datetime: {
                    SQL_TIMESTAMP_STRUCT stamp{};
                    if (!get(SQL_C_TYPE_TIMESTAMP, &stamp, sizeof stamp)) {
                        add_null(c);
                        break;
                    }
                    try {
                        add_datetime(c, DateTimeValue::from_parts(stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute,
                                                                  stamp.second));
                    } catch (const DateTimeParseError &e) {
                        logger.warning("Invalid datetime in column " + quote(names[c].text()) + ": " + std::to_string(stamp.year) +
                                       "/" + std::to_string(stamp.month) + "/" + std::to_string(stamp.day) + " " +
                                       std::to_string(stamp.hour) + ":" + std::to_string(stamp.minute) + ":" +
                                       std::to_string(stamp.second) + ": " + e.what());
                        add_error(c);
                    }
                    break;
                }
                default: {
                    const std::optional<std::string> text = get_text(number, rows_read == 0);
                    if (text) add_string(c, *text);
                    else add_null(c);
                    break;
                }
                }
            }
            end_record();
            rows_read += std::max<SQLULEN>(rows_fetched, 1);
            if (rows_read > 4294967295u) boost::numeric_cast<std::uint32_t>(rows_read);
            if (logger.progress_due()) {
                const std::string count = pluralize(static_cast<std::int64_t>(rows_read), "line");
                if (expected < 1) logger.info("  (" + count + ")");
                else logger.info("  " + std::to_string(rows_read * 100 / static_cast<std::uint64_t>(expected)) + "% (" + count + ")");
            }
        }
        data_timer.stop("Read data");
    }
    // Finishing runs work in parallel: the ODBC lock is not held here.
    return finish_table();
}

} // namespace

SqlReader make_odbc_reader(ExpressionSemantics::Env &env, SqlReaderOptions options) {
    return SqlReader(std::make_shared<OdbcReaderData>(env, std::move(options)));
}

} // namespace Vantrel::Reader
