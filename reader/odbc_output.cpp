#include "reader/odbc_output.hpp"

#include "reader/odbc_support.hpp"

#include "table/cell_access.hpp"
#include "types/date_value.hpp"
#include "types/datetime_value.hpp"
#include "types/fixed100_value.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Vantrel::Reader {

std::string quote_sql_identifier(const std::string &name) {
    std::string out = "\"";
    for (const char ch : name) {
        if (ch == '"') out += '"';
        out += ch;
    }
    return out + "\"";
}

std::string odbc_insert_statement(const std::string &table, const std::vector<std::string> &columns) {
    std::string text = "INSERT INTO " + quote_sql_identifier(table) + " (";
    std::string marks;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) {
            text += ", ";
            marks += ", ";
        }
        text += quote_sql_identifier(columns[i]);
        marks += "?";
    }
    return text + ") VALUES (" + marks + ")";
}

namespace {

using Table::TypeInterpretation;

// The number of UTF-16 units of a UTF-8 text (malformed bytes count one unit each, as the
// conversion replaces them by one replacement character at most).
std::size_t _utf16_units(std::string_view text) {
    std::size_t units = 0;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b & 0xC0) != 0x80) units += b >= 0xF0 ? 2 : 1;
    }
    return units;
}

// Bytes of text of fixed100 and double values: sign, 19 digits, point, exponent.
constexpr std::size_t NUMBER_TEXT_WIDTH = 32;

// One column's parameter array for one execution.
struct ColumnParameters {
    const Table::RawColumn *column = nullptr;
    TypeInterpretation kind = TypeInterpretation::INTEGER;
    std::vector<std::int64_t> integers;
    std::vector<char> texts;
    std::vector<SQLWCHAR> wide;
    std::size_t wide_width = 0; // units per row, terminator included
    std::vector<unsigned char> bits;
    std::vector<SQL_DATE_STRUCT> dates;
    std::vector<SQL_TIMESTAMP_STRUCT> stamps;
    std::vector<SQLLEN> indicators;
};

std::string _number_text(double value) {
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[NUMBER_TEXT_WIDTH];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    return std::string(buffer, result.ptr);
}

// Fills the arrays of rows [first, first + n) and binds them as parameter `number`.
void _fill_and_bind(ColumnParameters &p, std::uint32_t first, std::uint32_t n, SQLUSMALLINT number, const OdbcHandle &stmt) {
    const Table::RawColumn &column = *p.column;
    const Table::ColumnType &type = column.type();
    p.indicators.assign(n, 0);
    SQLRETURN r = SQL_SUCCESS;
    switch (p.kind) {
    case TypeInterpretation::INTEGER: {
        p.integers.assign(n, 0);
        for (std::uint32_t i = 0; i < n; ++i) {
            const IntegerValue v = column.get_integer(first + i);
            if (v.is_null() || v.is_unknown()) p.indicators[i] = SQL_NULL_DATA;
            else p.integers[i] = v.raw();
        }
        r = SQLBindParameter(stmt.handle, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, p.integers.data(),
                             sizeof(std::int64_t), p.indicators.data());
        break;
    }
    case TypeInterpretation::FIXED100:
    case TypeInterpretation::DOUBLE: {
        // Numbers go over as their exact decimal text: hundredths as plain decimals, doubles as
        // the shortest text that reads back as the same double. The server parses them exactly.
        p.texts.assign(std::size_t(n) * NUMBER_TEXT_WIDTH, 0);
        for (std::uint32_t i = 0; i < n; ++i) {
            const void *cell = column.get_ptr(first + i);
            std::string text;
            if (p.kind == TypeInterpretation::FIXED100) {
                const Fixed100Value v = Table::_get_fixed100(type, cell);
                if (v.is_null() || v.is_unknown()) {
                    p.indicators[i] = SQL_NULL_DATA;
                    continue;
                }
                text = v.to_string();
            } else {
                const DoubleValue v = Table::_get_double(type, cell);
                if (v.is_null() || v.is_unknown()) {
                    p.indicators[i] = SQL_NULL_DATA;
                    continue;
                }
                text = _number_text(v.raw());
            }
            std::memcpy(&p.texts[std::size_t(i) * NUMBER_TEXT_WIDTH], text.data(), text.size());
            p.indicators[i] = static_cast<SQLLEN>(text.size());
        }
        if (p.kind == TypeInterpretation::FIXED100)
            r = SQLBindParameter(stmt.handle, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 19, 2, p.texts.data(),
                                 NUMBER_TEXT_WIDTH, p.indicators.data());
        else
            r = SQLBindParameter(stmt.handle, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DOUBLE, 17, 0, p.texts.data(),
                                 NUMBER_TEXT_WIDTH, p.indicators.data());
        break;
    }
    case TypeInterpretation::STRING: {
        std::size_t width = 1;
        for (std::uint32_t i = 0; i < n; ++i) {
            const StringValue v = column.get_string(first + i);
            if (!v.is_null() && !v.is_unknown()) width = std::max(width, _utf16_units(v.raw()) + 1);
        }
        p.wide_width = width;
        p.wide.assign(std::size_t(n) * width, 0);
        for (std::uint32_t i = 0; i < n; ++i) {
            const StringValue v = column.get_string(first + i);
            if (v.is_null() || v.is_unknown()) {
                p.indicators[i] = SQL_NULL_DATA;
                continue;
            }
            const std::u16string units = utf8_to_utf16(v.raw());
            const std::size_t count = std::min(units.size(), width - 1);
            std::memcpy(&p.wide[std::size_t(i) * width], units.data(), count * sizeof(SQLWCHAR));
            p.indicators[i] = static_cast<SQLLEN>(count * sizeof(SQLWCHAR));
        }
        const SQLULEN size = std::max<SQLULEN>(width - 1, 1);
        r = SQLBindParameter(stmt.handle, number, SQL_PARAM_INPUT, SQL_C_WCHAR, size > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                             size, 0, p.wide.data(), static_cast<SQLLEN>(width * sizeof(SQLWCHAR)), p.indicators.data());
        break;
    }
    case TypeInterpretation::BOOLEAN: {
        p.bits.assign(n, 0);
        for (std::uint32_t i = 0; i < n; ++i) {
            const BooleanValue v = column.get_boolean(first + i);
            if (v.is_null() || v.is_unknown()) p.indicators[i] = SQL_NULL_DATA;
            else p.bits[i] = v.raw() ? 1 : 0;
        }
        r = SQLBindParameter(stmt.handle, number, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, p.bits.data(), 1,
                             p.indicators.data());
        break;
    }
    case TypeInterpretation::DATE: {
        p.dates.assign(n, SQL_DATE_STRUCT{});
        for (std::uint32_t i = 0; i < n; ++i) {
            const DateValue v = Table::_get_date(type, column.get_ptr(first + i));
            if (v.is_null() || v.is_unknown()) {
                p.indicators[i] = SQL_NULL_DATA;
                continue;
            }
            const YearMonthDay ymd = v.year_month_day();
            p.dates[i] = SQL_DATE_STRUCT{static_cast<SQLSMALLINT>(ymd.year), static_cast<SQLUSMALLINT>(ymd.month),
                                         static_cast<SQLUSMALLINT>(ymd.day)};
        }
        r = SQLBindParameter(stmt.handle, number, SQL_PARAM_INPUT, SQL_C_TYPE_DATE, SQL_TYPE_DATE, 10, 0, p.dates.data(),
                             sizeof(SQL_DATE_STRUCT), p.indicators.data());
        break;
    }
    case TypeInterpretation::DATETIME: {
        p.stamps.assign(n, SQL_TIMESTAMP_STRUCT{});
        for (std::uint32_t i = 0; i < n; ++i) {
            const DateTimeValue v = Table::_get_datetime(type, column.get_ptr(first + i));
            if (v.is_null() || v.is_unknown()) {
                p.indicators[i] = SQL_NULL_DATA;
                continue;
            }
            const YearMonthDay ymd = v.date_part().year_month_day();
            const TimeValue t = v.time_part();
            p.stamps[i] = SQL_TIMESTAMP_STRUCT{static_cast<SQLSMALLINT>(ymd.year),
                                               static_cast<SQLUSMALLINT>(ymd.month),
                                               static_cast<SQLUSMALLINT>(ymd.day),
                                               static_cast<SQLUSMALLINT>(t.hour()),
                                               static_cast<SQLUSMALLINT>(t.minute()),
                                               static_cast<SQLUSMALLINT>(t.second()),
                                               static_cast<SQLUINTEGER>(t.millisecond()) * 1000000u};
        }
        r = SQLBindParameter(stmt.handle, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                             p.stamps.data(), sizeof(SQL_TIMESTAMP_STRUCT), p.indicators.data());
        break;
    }
    default: VANTREL_ASSERT(false);
    }
    stmt.check(r, "Error binding parameter.");
}

// The most rows from `first` (at most the batch size) whose text values fit the buffer bound;
// at least one row.
std::uint32_t _batch_rows(const std::vector<ColumnParameters> &columns, std::uint32_t first, std::uint32_t rows) {
    const std::uint32_t most = std::min<std::uint32_t>(ODBC_OUTPUT_BATCH_ROWS, rows - first);
    std::vector<std::size_t> widths(columns.size(), 1);
    std::uint64_t fixed_bytes = 0;
    for (const auto &p : columns)
        if (p.kind != TypeInterpretation::STRING) fixed_bytes += NUMBER_TEXT_WIDTH + sizeof(SQLLEN);
    for (std::uint32_t n = 0; n < most; ++n) {
        std::uint64_t row_bytes = fixed_bytes;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c].kind != TypeInterpretation::STRING) continue;
            const StringValue v = columns[c].column->get_string(first + n);
            if (!v.is_null() && !v.is_unknown()) widths[c] = std::max(widths[c], _utf16_units(v.raw()) + 1);
            row_bytes += widths[c] * sizeof(SQLWCHAR) + sizeof(SQLLEN);
        }
        if (n > 0 && row_bytes * (n + 1) > ODBC_OUTPUT_BATCH_BYTES) return n;
    }
    return most;
}

} // namespace

void odbc_write(ExpressionSemantics::Env &env, const Origin &origin, SqlConnectOptions connect_options,
                const std::vector<const Table::RawColumn *> &columns, const std::string &table,
                const std::optional<std::string> &exec_before) {
    // Everything that can be refused is refused before connecting.
    const std::uint32_t rows = columns.empty() ? 0 : columns.front()->row_count();
    std::vector<ColumnParameters> parameters;
    std::vector<std::string> names;
    for (const Table::RawColumn *column : columns) {
        const TypeInterpretation kind = column->type().interpretation();
        if (kind == TypeInterpretation::PERIOD)
            throw VantrelError(origin, "Column \"" + column->name().text() + "\"" +
                                           " is of type period and ODBC output doesn't support that");
        switch (kind) {
        case TypeInterpretation::INTEGER: case TypeInterpretation::FIXED100: case TypeInterpretation::DOUBLE:
        case TypeInterpretation::STRING: case TypeInterpretation::BOOLEAN: case TypeInterpretation::DATE:
        case TypeInterpretation::DATETIME:
            break;
        default: VANTREL_ASSERT(false);
        }
        if (rows > 0) Table::_column_check_index(rows - 1, column->row_count());
        ColumnParameters p;
        p.column = column;
        p.kind = kind;
        parameters.push_back(std::move(p));
        names.push_back(column->name().text());
    }
    if (std::holds_alternative<SqlConnectOptions::connect_file_t>(connect_options.connect))
        throw VantrelError("This build cannot use ODBC connect files");

    const OdbcHandle environment = odbc_environment();
    OdbcConnection connection = odbc_connect(environment, connect_options);
    const SQLHDBC dbc = connection.handle.handle;

    // One transaction for the whole output when the driver has transactions.
    SQLUSMALLINT capable = SQL_TC_NONE;
    connection.handle.check(SQLGetInfo(dbc, SQL_TXN_CAPABLE, &capable, sizeof capable, nullptr), "Error getting driver info");
    bool transaction = false;
    if (capable != SQL_TC_NONE) {
        connection.handle.check(
            SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER),
            "Error starting a transaction");
        transaction = true;
    }
    try {
        if (exec_before) {
            const OdbcHandle statement(SQL_HANDLE_STMT, dbc);
            auto text = to_sqlwchar(*exec_before);
            const SQLRETURN r = SQLExecDirectW(statement.handle, text.data(), SQL_NTS);
            if (!odbc_succeeded(r) && r != SQL_NO_DATA) statement.check(r, "Error executing exec-before statement");
        }
        if (!columns.empty() && rows > 0) {
            const OdbcHandle statement(SQL_HANDLE_STMT, dbc);
            auto text = to_sqlwchar(odbc_insert_statement(table, names));
            statement.check(SQLPrepareW(statement.handle, text.data(), SQL_NTS), "Error preparing INSERT statement");
            std::vector<SQLUSMALLINT> status(ODBC_OUTPUT_BATCH_ROWS, SQL_PARAM_SUCCESS);
            SQLULEN processed = 0;
            statement.check(SQLSetStmtAttr(statement.handle, SQL_ATTR_PARAM_BIND_TYPE,
                                           reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0),
                            "Error setting up query.");
            statement.check(SQLSetStmtAttr(statement.handle, SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0),
                            "Error setting up query.");
            statement.check(SQLSetStmtAttr(statement.handle, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0),
                            "Error setting up query.");
            for (std::uint32_t first = 0; first < rows;) {
                const std::uint32_t n = _batch_rows(parameters, first, rows);
                statement.check(SQLSetStmtAttr(statement.handle, SQL_ATTR_PARAMSET_SIZE,
                                               reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(n)), 0),
                                "Error setting up query.");
                for (std::size_t c = 0; c < parameters.size(); ++c)
                    _fill_and_bind(parameters[c], first, n, static_cast<SQLUSMALLINT>(c + 1), statement);
                std::fill(status.begin(), status.end(), SQL_PARAM_SUCCESS);
                const SQLRETURN r = SQLExecute(statement.handle);
                statement.check(r, "Error executing INSERT statement");
                for (std::uint32_t i = 0; i < n; ++i)
                    if (status[i] == SQL_PARAM_ERROR)
                        throw OdbcError::from_diagnostics(SQL_HANDLE_STMT, statement.handle,
                                                          "Error executing INSERT statement (row " +
                                                              std::to_string(first + i + 1) + ")");
                env.logger.debug("Inserted rows " + std::to_string(first + 1) + " to " + std::to_string(first + n));
                first += n;
            }
        }
        if (transaction)
            connection.handle.check(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), "Error committing transaction");
    } catch (...) {
        if (transaction) SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        throw;
    }
}

} // namespace Vantrel::Reader
