// The ODBC output against the scratch PostgreSQL server through the PostgreSQL ODBC driver.
#include "reader/odbc_output.hpp"
#include "reader/odbc_support.hpp"

#include "tests/reader/pg_test_server.hpp"
#include "tests/reader/raw_columns.hpp"

#include "common/logger.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Reader;
using namespace VantrelTest;

namespace {

struct OutputEnv {
    Logger logger{Logger::discard_sink};
    ExpressionSemantics::Env env{logger, nullptr, "", nullptr};
    OutputEnv() { logger.set_level(LogLevel::DEBUG); }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto &entry : logger.entries()) out.push_back(entry.message);
        return out;
    }
};

SqlConnectOptions connect_string(const std::string &text) {
    SqlConnectOptions options;
    options.connect = SqlConnectOptions::connect_string_t{text};
    return options;
}

std::string error_of(const std::function<void()> &action) {
    try {
        action();
    } catch (const VantrelError &e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace

TEST(OdbcOutput, StatementTextQuotesIdentifiers) {
    EXPECT_EQ(odbc_insert_statement("orders", {"id", "name"}), "INSERT INTO \"orders\" (\"id\", \"name\") VALUES (?, ?)");
    EXPECT_EQ(quote_sql_identifier("a\"); DROP TABLE t; --"), "\"a\"\"); DROP TABLE t; --\"");
    EXPECT_EQ(quote_sql_identifier("it's"), "\"it's\"");
}

TEST(OdbcOutput, RefusesConnectFilesAndPeriodColumnsBeforeConnecting) {
    OutputEnv e;
    SqlConnectOptions file;
    file.connect = SqlConnectOptions::connect_file_t{"/etc/some.connect"};
    EXPECT_EQ(error_of([&] { odbc_write(e.env, Origin("flow.dfg", 3, 1), file, {}, "t", std::nullopt); }),
              "This build cannot use ODBC connect files");

    Table::RawColumn period(Name("month"), Table::ColumnType::period_column(4, Table::TypeSignedness::SIGNED), 1);
    try {
        odbc_write(e.env, Origin("flow.dfg", 3, 1), connect_string("Driver={No Such Driver}"), {&period}, "t", std::nullopt);
        FAIL() << "no error";
    } catch (const VantrelError &error) {
        EXPECT_EQ(std::string(error.what()), "Column \"month\" is of type period and ODBC output doesn't support that");
        EXPECT_EQ(error.origin(), Origin("flow.dfg", 3, 1));
    }
}

TEST(OdbcOutput, WritesRowsInBatchesOfOneThousand) {
    VANTREL_NEED_PG(server);
    server.exec("DROP TABLE IF EXISTS batches; CREATE TABLE batches (id bigint NOT NULL, label text)");
    std::vector<std::optional<std::int64_t>> ids;
    std::vector<std::optional<std::string>> labels;
    for (int i = 0; i < 2500; ++i) {
        ids.push_back(i);
        labels.push_back(i % 7 == 0 ? std::nullopt : std::optional<std::string>("row " + std::to_string(i)));
    }
    const auto id = integer_column("id", ids);
    const auto label = string_column("label", labels);
    OutputEnv e;
    odbc_write(e.env, Origin(), connect_string(server.odbc_connect_string()), {&id, &label}, "batches", std::nullopt);
    std::vector<std::string> inserted;
    for (const auto &message : e.messages())
        if (message.rfind("Inserted rows", 0) == 0) inserted.push_back(message);
    EXPECT_EQ(inserted, (std::vector<std::string>{"Inserted rows 1 to 1000", "Inserted rows 1001 to 2000",
                                                  "Inserted rows 2001 to 2500"}));
    EXPECT_EQ(server.query("SELECT count(*), count(label), sum(id) FROM batches"),
              (std::vector<std::string>{"2500|2142|3123750"}));
    EXPECT_EQ(server.query("SELECT label FROM batches WHERE id IN (0, 1, 2498) ORDER BY id"),
              (std::vector<std::string>{"<null>", "row 1", "row 2498"}));
}

TEST(OdbcOutput, ValuesLandExactly) {
    VANTREL_NEED_PG(server);
    const std::string weird = "a\"); DROP TABLE t; --";
    server.exec("DROP TABLE IF EXISTS exact; CREATE TABLE t (x int); CREATE TABLE exact (\"a\"\"); DROP TABLE t; --\" text, "
                "amount numeric(20,2), ratio double precision, flag boolean, day date, stamp timestamp, n bigint)");
    const auto a = string_column(weird, {"O'Brien", "Łódź ☃ \"quoted\"", std::string(40000, 'x'), std::nullopt});
    const auto amount = fixed100_column("amount", {1250, -5, 9223372036854775LL, std::nullopt});
    const auto ratio = double_column("ratio", {0.1234567, 0.1, 1e300, std::nullopt});
    const auto flag = boolean_column("flag", {true, false, true, std::nullopt});
    const auto day = date_column("day", {DateValue::from_ymd_for_parse(2023, 3, 15), DateValue::from_ymd_for_parse(1400, 1, 1),
                                         DateValue::from_ymd_for_parse(9999, 12, 31), std::nullopt});
    const auto stamp = datetime_column("stamp", {DateTimeValue::from_parts(2020, 1, 1, 10, 0, 5),
                                                 DateTimeValue::from_unix_seconds(0),
                                                 DateTimeValue::from_parts(1999, 12, 31, 23, 59, 59), std::nullopt});
    const auto n = integer_column("n", {std::numeric_limits<std::int64_t>::max(), -9223372036854775806LL, 0, std::nullopt});
    OutputEnv e;
    odbc_write(e.env, Origin(), connect_string(server.odbc_connect_string()), {&a, &amount, &ratio, &flag, &day, &stamp, &n},
               "exact", std::nullopt);
    EXPECT_EQ(server.query("SELECT count(*) FROM t"), (std::vector<std::string>{"0"})); // t is still there
    EXPECT_EQ(server.query("SELECT \"a\"\"); DROP TABLE t; --\", amount, ratio, flag, day, stamp, n FROM exact "
                           "WHERE length(\"a\"\"); DROP TABLE t; --\") < 100 OR \"a\"\"); DROP TABLE t; --\" IS NULL ORDER BY amount NULLS LAST"),
              (std::vector<std::string>{"Łódź ☃ \"quoted\"|-0.05|0.1|f|1400-01-01|1970-01-01 00:00:00|-9223372036854775806",
                                        "O'Brien|12.50|0.1234567|t|2023-03-15|2020-01-01 10:00:05|9223372036854775807",
                                        "<null>|<null>|<null>|<null>|<null>|<null>|<null>"}));
    EXPECT_EQ(server.query("SELECT length(\"a\"\"); DROP TABLE t; --\"), amount, ratio = 1e300, day, stamp FROM exact WHERE n = 0"),
              (std::vector<std::string>{"40000|92233720368547.75|t|9999-12-31|1999-12-31 23:59:59"}));
}

TEST(OdbcOutput, ExecBeforeAndAFailureLeaveNothingHalfWritten) {
    VANTREL_NEED_PG(server);
    server.exec("DROP TABLE IF EXISTS atomic; CREATE TABLE atomic (id bigint PRIMARY KEY); INSERT INTO atomic VALUES (-1)");
    std::vector<std::optional<std::int64_t>> ids;
    for (int i = 0; i < 2500; ++i) ids.push_back(i == 1700 ? 5 : i); // a duplicate key in the second batch
    const auto id = integer_column("id", ids);
    OutputEnv e;
    const std::string message = error_of([&] {
        odbc_write(e.env, Origin(), connect_string(server.odbc_connect_string()), {&id}, "atomic",
                   std::string("DELETE FROM atomic"));
    });
    EXPECT_NE(message.find("23505"), std::string::npos) << message;
    // The exec-before statement and the first batch were rolled back with the rest.
    EXPECT_EQ(server.query("SELECT id FROM atomic"), (std::vector<std::string>{"-1"}));

    // No columns: only the exec-before statement and the commit.
    odbc_write(e.env, Origin(), connect_string(server.odbc_connect_string()), {}, "atomic", std::string("DELETE FROM atomic"));
    EXPECT_EQ(server.query("SELECT count(*) FROM atomic"), (std::vector<std::string>{"0"}));

    // A failing exec-before statement names what failed.
    try {
        odbc_write(e.env, Origin(), connect_string(server.odbc_connect_string()), {&id}, "atomic",
                   std::string("DELETE FROM no_such_table"));
        FAIL() << "no error";
    } catch (const OdbcError &error) {
        EXPECT_EQ(error.sqlstate(), "42P01");
        EXPECT_EQ(error.context(), (std::vector<std::string>{"Error executing exec-before statement"}));
    }
}

TEST(OdbcOutput, ShortColumnIsRefused) {
    const auto a = integer_column("a", {1, 2, 3});
    const auto b = integer_column("b", {1});
    OutputEnv e;
    EXPECT_EQ(error_of([&] { odbc_write(e.env, Origin(), connect_string("Driver={x}"), {&a, &b}, "t", std::nullopt); }),
              "[internal error] row index out of bounds");
}
