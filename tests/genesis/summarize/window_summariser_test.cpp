// Windows on the summariser: the base table printed for the DEBUG log (the window keeps its
// columns afterwards), and the window of one dimension's values where a filter holds.
#include "genesis/plov_window_table.hpp"
#include "genesis/summarize/window_summariser.hpp"

#include "summarize_test_support.hpp"

#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Genesis;
using namespace Vantrel::Genesis::Testing;

namespace {

std::shared_ptr<const WindowServices> summariser_services() {
    auto services = std::make_shared<WindowServices>();
    use_summariser(*services);
    return services;
}

std::shared_ptr<RawTable> sales() {
    Table::TableProperties properties;
    properties.set_locale("en_US");
    // Recorded bounds, as a table read from a file has them.
    RawColumn a = column_of<std::int32_t>("A", int_type(4), {2, 1, 2, 7});
    a.update_min_max_properties();
    return std::make_shared<RawTable>(
        std::move(properties),
        std::vector<RawColumn>{std::move(a), column_of<std::int64_t>("x", int_type(8), {10, 20, 30, std::nullopt})});
}

std::vector<std::string> window_texts(const Table::TableBase &window, unsigned column) {
    std::vector<std::string> out;
    for (unsigned r = 0; r < window.row_count(); ++r) out.push_back(cell_text(window.column_copy(column), r));
    return out;
}

TEST(WindowSummariser, BaseTableIsPrintedAtDebugLevelAndKept) {
    auto entries = std::make_shared<std::vector<LogEntry>>();
    ExpressionSemantics::Env env(Logger([entries](const Logger &, const LogEntry &e) { entries->push_back(e); }),
                                 nullptr, std::string(), nullptr);
    env.logger.set_level(LogLevel::DEBUG);
    PlovWindowTable window({GenesisInput(sales())}, {}, {dimension("A")}, {summary("total", R"(sum(value("x")))")},
                           {}, {}, true, std::nullopt, false, env, summariser_services());
    EXPECT_EQ(window_texts(window, 0), (std::vector<std::string>{"1", "2", "7"}));
    EXPECT_EQ(window_texts(window, 1), (std::vector<std::string>{"20", "40", "NULL"}));
    const auto printed = std::find_if(entries->begin(), entries->end(), [](const LogEntry &e) {
        return e.message.find("PLOV WINDOW BASE TABLE") != std::string::npos ||
               e.details.find("PLOV WINDOW BASE TABLE") != std::string::npos;
    });
    ASSERT_NE(printed, entries->end());
    const std::string text = printed->message + "\n" + printed->details;
    EXPECT_NE(text.find("total"), std::string::npos) << text;
    EXPECT_NE(text.find("40"), std::string::npos) << text;
}

TEST(WindowSummariser, OneDimensionWhereTheFilterHolds) {
    auto env = test_env();
    struct Case {
        std::string filter;
        std::vector<std::string> values;
    };
    for (const Case &c : std::vector<Case>{{R"(value("x") > 15)", {"1", "2"}},
                                           {R"(value("x") = 10)", {"2"}},
                                           {"true", {"1", "2", "7"}},
                                           {R"(value("x") > 99)", {}}}) {
        SCOPED_TRACE(c.filter);
        PlovWindowTable window(GenesisInput(sales()), {Expressions::parse_expression(c.filter)}, Name("A"), env,
                               summariser_services());
        EXPECT_EQ(window.column_count(), 1u);
        EXPECT_EQ(window_texts(window, 0), c.values);
    }
}

} // namespace
