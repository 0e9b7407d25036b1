// The ODBC input's parameter binding, apart from a driver so that it can be tested alone: how one
// query parameter is handed to SQLBindParameter.
#pragma once

#include "reader/odbc_support.hpp"

#include "chunk_table/chunk_table.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Reader {

using ChunkTable::ChunkVectorType;

// The column type of an undeclared result column by its SQL type: bits as booleans, integer types
// as integers, DECIMAL with fewer than 3 decimal digits as fixed100 and with more (and the
// floating-point types) as doubles, dates, timestamps; every other type (NUMERIC and the time
// types included) as strings.
ChunkVectorType odbc_column_type(SQLSMALLINT data_type, SQLSMALLINT decimal_digits);

// What SQLDescribeParam told about a parameter (none when it failed).
struct OdbcDescribedParameter {
    SQLSMALLINT data_type = 0;
    SQLULEN size = 0;
    SQLSMALLINT decimal_digits = 0;
    SQLSMALLINT nullable = SQL_NULLABLE_UNKNOWN;
};

// One bound parameter: the C type, SQL type and column size given to SQLBindParameter, its own
// buffer and its length/indicator. The buffer must stay in place until the query has run.
struct OdbcParameterBinding {
    SQLSMALLINT c_type = SQL_C_CHAR;
    SQLSMALLINT sql_type = SQL_VARCHAR;
    SQLULEN column_size = 0;
    std::vector<unsigned char> buffer;
    SQLLEN buffer_length = 0;
    SQLLEN indicator = 0;
    // Whether the length/indicator is passed (null: the driver reads text up to its terminator).
    bool pass_indicator = false;
};

// The binding of a parameter by its value and its description: integers as 32-bit signed,
// 32-bit unsigned or 64-bit values by their range, numbers as doubles, texts as UTF-16; SQL NULL
// for a null, unless the parameter is described as not nullable ("Cannot bind a null to a
// non-nullable field."). Booleans, dates, periods and datetimes are refused at the parameter's
// origin. Without a description the value goes over as its text.
OdbcParameterBinding odbc_parameter_binding(const ResolvedParameter &parameter,
                                            const std::optional<OdbcDescribedParameter> &described);

} // namespace Vantrel::Reader
