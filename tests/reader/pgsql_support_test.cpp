#include "reader/pgsql_support.hpp"

#include "types/datetime_errors.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vantrel;
using namespace Vantrel::Reader;

TEST(PgsqlSupport, ConnectionStringsGetTheClientEncoding) {
    struct Case {
        const char *given, *sent;
    };
    for (const Case c : {Case{"host=db dbname=sales", "host=db dbname=sales client_encoding=UTF8"},
                         Case{"postgresql://db/sales", "postgresql://db/sales?client_encoding=UTF8"},
                         Case{"postgresql://db/sales?sslmode=require", "postgresql://db/sales?sslmode=require&client_encoding=UTF8"},
                         Case{"POSTGRESQL://db/sales", "POSTGRESQL://db/sales client_encoding=UTF8"},
                         Case{"postgres://db/sales", "postgres://db/sales client_encoding=UTF8"},
                         Case{"", " client_encoding=UTF8"}})
        EXPECT_EQ(pgsql_connection_info(c.given), c.sent) << c.given;
}

TEST(PgsqlSupport, FetchSizes) {
    auto sizes = [](std::optional<std::uint32_t> limit, std::vector<std::uint32_t> rows_per_fetch) {
        std::vector<std::uint32_t> asked;
        std::uint64_t read = 0;
        for (std::size_t i = 0;; ++i) {
            const auto size = pgsql_fetch_size(limit, read);
            if (!size) break;
            asked.push_back(*size);
            const std::uint32_t got = i < rows_per_fetch.size() ? std::min(rows_per_fetch[i], *size) : 0;
            read += got;
            if (got < PGSQL_FETCH_ROWS) break;
        }
        return asked;
    };
    EXPECT_EQ(sizes(std::nullopt, {99999}), (std::vector<std::uint32_t>{100000}));
    EXPECT_EQ(sizes(std::nullopt, {100000, 0}), (std::vector<std::uint32_t>{100000, 100000}));
    EXPECT_EQ(sizes(250000u, {100000, 100000, 100000, 100000}), (std::vector<std::uint32_t>{100000, 100000, 50000}));
    EXPECT_EQ(sizes(0u, {}), (std::vector<std::uint32_t>{}));
    EXPECT_EQ(pgsql_fetch_size(250000u, 250000), std::nullopt);
}

TEST(PgsqlSupport, ParameterTexts) {
    auto text = [](SDL::SDLValue value) { return pgsql_parameter_text(ResolvedParameter{Origin(), std::move(value)}); };
    EXPECT_EQ(text(SDL::SDLValue(Origin())), std::nullopt);
    EXPECT_EQ(text(SDL::SDLValue(Origin(), true)), "TRUE");
    EXPECT_EQ(text(SDL::SDLValue(Origin(), std::int64_t(-42))), "-42");
    EXPECT_EQ(text(SDL::SDLValue(Origin(), Fixed100Value::from_hundredths(123450))), "1234.5");
    EXPECT_EQ(text(SDL::SDLValue(Origin(), 2.5)), "2.5");
    EXPECT_EQ(text(SDL::SDLValue(Origin(), 0.1234567890123)), "0.1234567890123");
    EXPECT_EQ(text(SDL::SDLValue(Origin(), std::string("O'Brien"))), "O'Brien");

    auto evaluated = [](EvaluatedValue::Kind kind, std::int64_t integer, double real = 0, bool is_null = false) {
        EvaluatedValue v;
        v.kind = kind;
        v.integer = integer;
        v.real = real;
        v.is_null = is_null;
        return pgsql_parameter_text(ResolvedParameter{Origin("p", 1, 2), v});
    };
    EXPECT_EQ(evaluated(EvaluatedValue::Kind::INTEGER, 5000000000), "5000000000");
    EXPECT_EQ(evaluated(EvaluatedValue::Kind::FIXED100, 5), "0.05");
    EXPECT_EQ(evaluated(EvaluatedValue::Kind::DOUBLE, 0, 1e-7), "1e-07");
    EXPECT_EQ(evaluated(EvaluatedValue::Kind::BOOLEAN, 0), "FALSE");
    EXPECT_EQ(evaluated(EvaluatedValue::Kind::STRING, 0, 0, true), "");
    EXPECT_EQ(evaluated(EvaluatedValue::Kind::INTEGER, 0, 0, true), std::nullopt);
    for (const auto &[kind, message] : std::vector<std::pair<EvaluatedValue::Kind, std::string>>{
             {EvaluatedValue::Kind::DATE, "Cannot bind date parameters"},
             {EvaluatedValue::Kind::PERIOD, "Cannot bind period parameters"},
             {EvaluatedValue::Kind::DATETIME, "Cannot bind datetime parameters"}}) {
        try {
            evaluated(kind, 0);
            FAIL();
        } catch (const VantrelError &e) {
            EXPECT_EQ(e.what(), message);
            EXPECT_EQ(e.origin(), Origin("p", 1, 2));
        }
    }
}

TEST(PgsqlSupport, BinaryValues) {
    const char int2[] = {'\xff', '\xff'};
    EXPECT_EQ(static_cast<std::int16_t>(pgsql_be16(int2)), -1);
    const char int4[] = {'\x80', 0, 0, 0};
    EXPECT_EQ(static_cast<std::int32_t>(pgsql_be32(int4)), -2147483648);
    const char float4[] = {'\x3f', '\xc0', 0, 0};
    EXPECT_EQ(pgsql_float4(float4), 1.5);
    const char float8[] = {'\x3f', '\xb9', '\x99', '\x99', '\x99', '\x99', '\x99', '\x9a'};
    EXPECT_EQ(pgsql_float8(float8), 0.1);

    EXPECT_EQ(pgsql_date(-1).to_string(), "1999/12/31");
    EXPECT_EQ(pgsql_date(0).to_string(), "2000/01/01");
    EXPECT_THROW(pgsql_date(std::numeric_limits<std::int32_t>::max()), DateTimeParseError);
    EXPECT_THROW(pgsql_date(-219146), DateTimeParseError);

    EXPECT_EQ(pgsql_timestamp(1).to_string(), "2000/01/01 00:00:00");
    EXPECT_EQ(pgsql_timestamp(-1).to_string(), "1999/12/31 23:59:59");
    EXPECT_EQ(pgsql_timestamp(std::int64_t(86400) * 1000000 + 1500).time_part().ms_since_midnight(), 1u);
    EXPECT_THROW(pgsql_timestamp(std::numeric_limits<std::int64_t>::max()), DateTimeParseError);
    EXPECT_THROW(pgsql_timestamp(std::numeric_limits<std::int64_t>::min()), DateTimeParseError);
    // The first microsecond of the year 10000.
    EXPECT_THROW(pgsql_timestamp((std::int64_t(DateValue::max_days) + 1) * 86400 * 1000000), DateTimeParseError);
}
