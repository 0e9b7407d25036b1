// From a Ledra file to the wire: a table written as a Ledra file and read back is summarised by
// one dimension into a summary window through the summariser, the window is written as a wired
// window table (version 3), and what tests/table/wwt_golden.py decodes from that stream equals
// SQLite's GROUP BY over the same rows.
#include "genesis/plov_window_table.hpp"
#include "genesis/summarize/window_summariser.hpp"

#include "summarize_test_support.hpp"
#include "table/detail_table.hpp"
#include "table/window_table_send.hpp"
#include "tests/common/stream_test_support.hpp"
#include "tests/types/python_oracle.hpp"

#include "common/file_sink.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

using namespace Vantrel;
using namespace Vantrel::Genesis;
using namespace Vantrel::Genesis::Testing;

namespace {

const std::string SCRIPT_DIR = std::string(VANTREL_SOURCE_DIR) + "/tests/table";

struct Rows {
    std::vector<std::string> region;
    std::vector<std::optional<std::int64_t>> x;
};

// Regions "r00" .. "r11"; x null one time in ten and always in region "r07" (its sum is null).
Rows random_rows(std::uint32_t n, std::uint32_t seed) {
    std::mt19937 random(seed);
    Rows rows;
    for (std::uint32_t r = 0; r < n; ++r) {
        const unsigned k = random() % 12;
        rows.region.push_back((k < 10 ? "r0" : "r1") + std::to_string(k % 10));
        const bool null = k == 7 || random() % 10 == 0;
        rows.x.push_back(null ? std::nullopt : std::optional<std::int64_t>(std::int64_t(random() % 20001) - 10000));
    }
    return rows;
}

void write_ledra(const Rows &rows, const std::string &path) {
    Table::TableProperties properties;
    properties.set_locale("en_US");
    RawTable table(std::move(properties), {Table::make_column(Name("Region"), rows.region, "en_US"),
                                           column_of<std::int64_t>("X", int_type(8), rows.x)});
    Vantrel::Env env{Logger(Logger::discard_sink)};
    IO::FileSink sink(path);
    Table::write_detail(std::move(table), sink, env, path, {}, false, false, std::nullopt, {});
}

// Lines "W|<region>|<sum>|<count>" decoded from the stream, then "S|..." from SQLite.
std::pair<std::vector<std::string>, std::vector<std::string>> decoded_and_expected(const Rows &rows,
                                                                                     const std::string &stream_path) {
    std::ostringstream script;
    script << "import json, sqlite3, sys\nsys.path.insert(0, '" << SCRIPT_DIR << "')\nimport wwt_golden\n"
           << "region=[";
    for (const std::string &r : rows.region) script << "'" << r << "',";
    script << "]\nx=[";
    for (const auto &v : rows.x) script << (v ? std::to_string(*v) : "None") << ",";
    script << "]\n"
           << "text = lambda v: 'NULL' if v is None else str(v)\n"
           << "window = wwt_golden.decode(open('" << stream_path << "', 'rb').read())\n"
           << "assert window['dimensions'] == 1 and len(window['columns']) == 3, window\n"
           << "print('N|' + '|'.join(c['name'] for c in window['columns']))\n"
           << "for row in zip(*(c['cells'] for c in window['columns'])):\n"
           << "  print('W|' + '|'.join(text(v) for v in row))\n"
           << "db = sqlite3.connect(':memory:')\n"
           << "db.execute('create table t(region text, x int)')\n"
           << "db.executemany('insert into t values(?, ?)', zip(region, x))\n"
           << "for row in db.execute('select region, sum(x), count(*) from t group by region order by region'):\n"
           << "  print('S|' + '|'.join(text(v) for v in row))\n";
    VantrelTest::PythonOracle oracle(script.str());
    std::pair<std::vector<std::string>, std::vector<std::string>> out;
    if (!oracle.stream()) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, oracle.stream())) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (text.rfind("N|", 0) == 0) {
            EXPECT_EQ(text, "N|Region|total|n");
        } else if (text.rfind("W|", 0) == 0) {
            out.first.push_back(text.substr(2));
        } else if (text.rfind("S|", 0) == 0) {
            out.second.push_back(text.substr(2));
        } else {
            ADD_FAILURE() << text;
        }
    }
    EXPECT_EQ(oracle.finish(), 0);
    return out;
}

TEST(LedraSummaryWindow, TheDecodedStreamEqualsSqlitesGroupBy) {
    const std::string ledra = stream_test::scratch_path("summary_window_input.ledra");
    const std::string wire = stream_test::scratch_path("summary_window_v3.bin");
    for (std::uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        const Rows rows = random_rows(5000 * seed, seed);
        write_ledra(rows, ledra);

        auto input = std::make_shared<const Table::DetailTable>(ledra, nullptr, Logger(Logger::discard_sink));
        auto services = std::make_shared<WindowServices>();
        use_summariser(*services);
        auto env = test_env();
        PlovWindowTable window({GenesisInput(input)}, {}, {dimension("Region")},
                               {summary("total", R"(sum(value("X")))"), summary("n", "count()")}, {}, {}, false,
                               std::nullopt, false, env, services);
        {
            std::ofstream out(wire, std::ios::binary);
            out << stream_test::encode(IO::Format::REMOTE,
                                      [&](IO::OutputStream &stream) { Table::binwrite(window, stream, 3); });
        }
        const auto [decoded, expected] = decoded_and_expected(rows, wire);
        ASSERT_EQ(expected.size(), 12u);
        EXPECT_EQ(decoded, expected);
    }
}

} // namespace
