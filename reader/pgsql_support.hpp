// The pieces of the PostgreSQL input that do not need a server: the connection string with the
// client encoding added, the size of each cursor FETCH, the parameter texts, and the decoding of
// values in the server's binary result format.
#pragma once

#include "reader/sql_reader_options.hpp"

#include "types/date_value.hpp"
#include "types/datetime_value.hpp"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Reader {

// Rows per FETCH of the cursor.
inline constexpr std::uint32_t PGSQL_FETCH_ROWS = 100000;

// The connection string with "client_encoding=UTF8": a URI that begins "postgresql://" gets it as
// a query parameter ("?" or "&"), anything else gets " client_encoding=UTF8".
std::string pgsql_connection_info(const std::string &connect_string);

// The size of the next FETCH after `read` rows; none when the row limit is reached.
std::optional<std::uint32_t> pgsql_fetch_size(std::optional<std::uint32_t> limit_rows, std::uint64_t read);

// The text a parameter is sent as; none for SQL NULL. Numbers keep every digit (doubles as the
// shortest text that reads back as the same double). Dates, periods and datetimes are refused
// ("Cannot bind date parameters", ... at the parameter's origin).
std::optional<std::string> pgsql_parameter_text(const ResolvedParameter &parameter);

// Big-endian fields of the binary format.
inline std::uint16_t pgsql_be16(const char *p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return __builtin_bswap16(v);
}
inline std::uint32_t pgsql_be32(const char *p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}
inline std::uint64_t pgsql_be64(const char *p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}
inline double pgsql_float4(const char *p) {
    const std::uint32_t bits = pgsql_be32(p);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline double pgsql_float8(const char *p) {
    const std::uint64_t bits = pgsql_be64(p);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// A date: days since 2000-01-01. DateTimeParseError "Date value out of range" outside 1400 ..
// 9999 (the server's infinite dates included).
DateValue pgsql_date(std::int32_t days);
// A timestamp: microseconds since 2000-01-01 00:00, finer digits than milliseconds dropped.
// DateTimeParseError "Timestamp value out of range" for one a datetime cannot hold (the server's
// infinite timestamps included).
DateTimeValue pgsql_timestamp(std::int64_t microseconds);

} // namespace Vantrel::Reader
