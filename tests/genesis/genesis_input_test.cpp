// GenesisInput: the handle over one shared, immutable input; its top set handed out read-only.
#include "genesis_test_support.hpp"

using namespace genesis_test;

TEST(GenesisInput, FromATableAlone) {
    const GenesisInput empty = input_of(make_table({}));
    EXPECT_EQ(empty.top_set().index(), 1u);
    EXPECT_EQ(empty.top_set().row_count(), 0u);
    EXPECT_EQ(empty.name().text(), "");
    EXPECT_TRUE(empty.freshness().empty());
    // The row count is read once, at construction.
    const GenesisInput three = input_of(make_table({int64_column("x", {1, 2, 3})}));
    EXPECT_EQ(three.top_set().row_count(), 3u);
}

TEST(GenesisInput, CopiesShareOneDataObject) {
    FileSystem::Freshness freshness;
    freshness.today = 60310;
    auto table = std::make_shared<const RawTable>(make_table({int64_column("x", {1, 2, 3, 4})}));
    const GenesisInput input(Name("Sales"), table, freshness, WorkingSetContainer(working_set({3, 1})));
    const GenesisInput copy = input;
    EXPECT_EQ(&copy.name(), &input.name());
    EXPECT_EQ(&copy.table(), table.get());
    EXPECT_EQ(&copy.freshness(), &input.freshness());
    EXPECT_EQ(copy.name().text(), "Sales");
    EXPECT_EQ(copy.freshness().today, 60310);
    EXPECT_FALSE(copy.freshness().empty());
}

TEST(GenesisInput, TopSetIsSharedReadOnly) {
    auto table = std::make_shared<const RawTable>(make_table({int64_column("x", {1, 2, 3, 4})}));
    const GenesisInput input(Name("In"), table, FileSystem::Freshness(), WorkingSetContainer(working_set({3, 1, 2})));
    WorkingSetContainer a = input.top_set();
    const WorkingSetContainer b = input.top_set();
    ASSERT_EQ(a.index(), 2u);
    EXPECT_EQ(&a.working_set(), &b.working_set());
    // Narrowing a private copy leaves the input's rows alone.
    a.make_unique();
    Table::WorkingSet &mine = a.to_unique_working_set(*quiet_env());
    mine[0] = 0;
    EXPECT_EQ(rows_of(input.top_set()), (std::vector<std::uint32_t>{3, 1, 2}));
    EXPECT_EQ(rows_of(a), (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(GenesisInput, Refusals) {
    EXPECT_EQ(message_of<AssertionFailureError>([] { GenesisInput(std::shared_ptr<const RawTable>()); }),
              "[internal error] Assertion failed: table != nullptr");
    EXPECT_EQ(message_of<AssertionFailureError>(
                  [] { GenesisInput(Name("x"), nullptr, FileSystem::Freshness(), WorkingSetContainer(0u)); }),
              "[internal error] Assertion failed: table != nullptr");
    GenesisInput input = input_of(make_table({int64_column("x", {1})}));
    const GenesisInput taken = std::move(input);
    EXPECT_EQ(taken.top_set().row_count(), 1u);
    for (const std::function<void()> &use :
         std::vector<std::function<void()>>{[&] { (void)input.name(); }, [&] { (void)input.table(); },
                                            [&] { (void)input.top_set(); }, [&] { (void)input.freshness(); }})
        EXPECT_EQ(message_of<AssertionFailureError>(use), "[internal error] Assertion failed: _data");
}

// The freshness of a result built from several inputs: everything either record depends on.
TEST(Freshness, MergeKeepsEveryDependencyOfBoth) {
    using FileSystem::Freshness;
    using FileSystem::GlobResult;
    const auto stamp = std::make_shared<const SDL::SDLTag>();
    const auto other_stamp = std::make_shared<const SDL::SDLTag>();
    struct Case {
        std::int64_t today_a, today_b, today;
        std::optional<std::int64_t> stale_a, stale_b, stale;
    };
    const std::vector<Case> cases = {
        {-1, -1, -1, std::nullopt, std::nullopt, std::nullopt},
        {-1, 60310, 60310, std::nullopt, 100, 100},
        {60320, -1, 60320, 50, std::nullopt, 50},
        {60320, 60310, 60310, 50, 100, 50},
        {60300, 60310, 60300, 200, 100, 100},
    };
    for (const Case &c : cases) {
        Freshness a, b;
        a.today = c.today_a;
        b.today = c.today_b;
        a.stale_after = c.stale_a;
        b.stale_after = c.stale_b;
        a.watched_files = {{"/p/a.ledra", stamp}, {"/p/both.ledra", stamp}};
        b.watched_files = {{"/p/b.ledra", other_stamp}, {"/p/both.ledra", other_stamp}};
        b.local_files = {{"/tmp/l.csv", other_stamp}};
        a.glob_results = {GlobResult{"/p", "*.csv", {"x.csv"}}};
        b.glob_results = {GlobResult{"/p", "*.csv", {"x.csv"}}, GlobResult{"/p", "*.txt", {}}};
        a.merge(b);
        EXPECT_EQ(a.today, c.today);
        EXPECT_EQ(a.stale_after, c.stale);
        ASSERT_EQ(a.watched_files.size(), 3u);
        EXPECT_EQ(a.watched_files.at("/p/both.ledra"), stamp);
        EXPECT_EQ(a.watched_files.at("/p/b.ledra"), other_stamp);
        EXPECT_EQ(a.local_files.size(), 1u);
        EXPECT_EQ(a.glob_results.size(), 2u);
    }
    Freshness empty;
    empty.merge(Freshness());
    EXPECT_TRUE(empty.empty());
}
