// The scratch PostgreSQL server the SQL reader tests use.
#include "tests/reader/pg_test_server.hpp"

#include <gtest/gtest.h>

TEST(PgTestServer, StartsAndRunsStatements) {
    VANTREL_NEED_PG(server);
    server.exec("CREATE TABLE harness_check (a int, b text); INSERT INTO harness_check VALUES (1, 'x'), (2, NULL)");
    EXPECT_EQ(server.query("SELECT a, b FROM harness_check ORDER BY a"), (std::vector<std::string>{"1|x", "2|<null>"}));
    EXPECT_THROW(server.exec("SELECT * FROM no_such_table"), std::runtime_error);
    EXPECT_EQ(server.query("SHOW integer_datetimes"), (std::vector<std::string>{"on"}));
}
