// The side-table calls and the emission of their requests: sharing of summaries, the names
// of summary columns across tables, nested calls emitted first, the messages of change_dim,
// parent, rank_in and top, rank entries, the two variants of dimcount (its direct count over a
// stored column against the general count), and the evaluation levels of a graph.
#include "annotated_test_support.hpp"

#include "expression_semantics/annotated/side_table_calls.hpp"

#include <random>

namespace annotated_test {
namespace {

RawTable store_table() {
    return make_table({string_column("store", {"s1", "s2", "s1", "s3"}), string_column("region", {"n", "n", "s", "s"}),
                       int64_column("x", {1, 2, 3, 4}), int64_column("y", {5, 6, 7, 8})});
}

// A typing job whose side tables are emitted (dimension columns: none, or the given ones).
struct SideTableJob {
    SideTableJob(Env &env, const RawTable &table, std::optional<std::vector<unsigned>> dimensions = std::nullopt)
        : info(table), baton(env, &info, specs) {
        baton.dimension_columns = std::move(dimensions);
    }
    const AnnotatedExpression &run(const std::vector<std::string> &texts) {
        for (const std::string &t : texts) add_root_expression(baton, 0, Name("_"), parse(t));
        baton.g.type_check(baton);
        baton.g.emit_side_table_specifications(baton);
        return *baton.g.node(baton.g.roots.front());
    }
    const AnnotatedExpression &run(const char *text) { return run(std::vector<std::string>{text}); }

    Table::TableInfoForCalcCompiler info;
    std::vector<SideTableSpecification> specs;
    AnnotationBaton baton;
};

std::string names_of(const std::vector<ColumnDefinition> &columns) {
    std::string out;
    for (const ColumnDefinition &c : columns) {
        out += (out.empty() ? "" : ",") + c.name().text();
        if (c.expression()) out += "=" + c.expression()->to_string();
    }
    return out;
}

// "[grouping] <- {dependencies} ws<n> window[...] filter(...): E0=..., E1=..."
std::string describe(const SideTableSpecification &spec) {
    std::string out = spec.grouping_columns ? "[" + names_of(*spec.grouping_columns) + "]" : "(no grouping)";
    if (!spec.dependencies.empty()) {
        out += " <- {";
        for (std::uint64_t d : spec.dependencies) out += std::to_string(d) + ";";
        out += "}";
    }
    out += " ws" + std::to_string(static_cast<int>(spec.working_set_behavior));
    if (spec.window_columns) out += " window[" + names_of(*spec.window_columns) + "]";
    if (spec.filter) out += " filter(" + spec.filter->to_string() + ")";
    out += ":";
    for (const SideTableColumn &c : spec.columns) {
        out += " " + side_table_column_name(c).text();
        if (const auto *d = std::get_if<ColumnDefinition>(&c); d && d->expression()) out += "=" + d->expression()->to_string();
        if (const auto *r = std::get_if<RankColumnEntry>(&c)) {
            out += "=rank(" + std::to_string(r->summary_index) + ";";
            for (auto p : r->positions) out += std::to_string(p) + ";";
            out += ")";
        }
    }
    return out;
}

const AnnotatedSideTableCall &side_table_call(const AnnotatedExpression &node) {
    return dynamic_cast<const AnnotatedSideTableCall &>(node);
}

TEST(SideTables, DimensionSummariesShareTheirFirstStage) {
    const RawTable table = store_table();
    auto env = quiet_env();
    SideTableJob job(*env, table, std::vector<unsigned>{1});
    job.run({"dimaverage(sum(value(\"x\")), \"store\")", "dimmax(sum(value(\"x\")), \"store\")"});
    ASSERT_EQ(job.specs.size(), 2u);
    EXPECT_EQ(describe(job.specs[0]), "[region,store] ws0: E0=sum(value(\"x\"))");
    EXPECT_EQ(describe(job.specs[1]),
              "[region] <- {0;} ws2 window[region]: E1=average(value(\"E0\")) E2=max(value(\"E0\"))");
    const auto &average = side_table_call(*job.baton.g.node(job.baton.g.roots[0]));
    const auto &maximum = side_table_call(*job.baton.g.node(job.baton.g.roots[1]));
    EXPECT_EQ(average.side_table_idx(), 1u);
    EXPECT_EQ(average.summary_idx_in_side_table(), 0u);
    EXPECT_EQ(maximum.summary_idx_in_side_table(), 1u);
    // The window columns come first in the reshaped table.
    EXPECT_EQ(maximum.column_idx_in_side_table(), 2u);
    EXPECT_EQ(average.type().interpretation(), TypeInterpretation::DOUBLE);
    EXPECT_EQ(maximum.type().interpretation(), TypeInterpretation::INTEGER);
    EXPECT_TRUE(maximum.type().is_nullable() && maximum.type().is_unknowable());
}

TEST(SideTables, DimensionSummaryTypingAndSlopes) {
    const RawTable table = store_table();
    auto env = quiet_env();
    {
        SideTableJob job(*env, table, std::vector<unsigned>{});
        EXPECT_NE(message_of<TypeError>([&] { job.run("dimsum(max(value(\"store\")), \"region\")"); })
                      .find("Can't sum a string argument."),
                  std::string::npos);
    }
    {
        // Without grouping arguments the first stage carries info() of the window's columns.
        SideTableJob job(*env, table, std::vector<unsigned>{1});
        job.run("dimsum(sum(value(\"x\")))");
        ASSERT_EQ(job.specs.size(), 2u);
        EXPECT_EQ(describe(job.specs[0]), "(no grouping) ws0: E0=sum(value(\"x\")) region=info(value(\"region\"))");
        EXPECT_EQ(describe(job.specs[1]), "[region] <- {0;} ws2 window[region]: E2=sum(value(\"E0\"))");
    }
    {
        // The same expression for y and x: one first-stage summary used twice.
        SideTableJob job(*env, table, std::vector<unsigned>{});
        job.run("dimslope(sum(value(\"x\")), sum(value(\"x\")), \"store\")");
        ASSERT_EQ(job.specs.size(), 2u);
        EXPECT_EQ(describe(job.specs[0]), "[store] ws0: E0=sum(value(\"x\"))");
        EXPECT_EQ(describe(job.specs[1]), "[] <- {0;} ws2 window[]: E1=slope(value(\"E0\"), value(\"E0\"))");
    }
}

// dimsum of a boolean or a date is refused like a string; dimmax of a period keeps its calendar.
TEST(SideTables, DimensionSummaryArgumentTypes) {
    auto env = quiet_env();
    const auto months = env->calendar_manager->default_calendar().period_calendar(Table::Calendar::PeriodElement::YEAR_MONTH);
    const ColumnType period(ColumnType::period_column(4, TypeSignedness::SIGNED).with_nulls().code(), months);
    const RawTable table = make_table({string_column("store", {"s1", "s2", "s1"}), int64_column("x", {1, 2, 3}),
                                       date_column("d", {10, 20, 30}), cell_column<std::int32_t>("p", period, {5, 6, 7})});
    for (const char *text : {"dimsum(max(value(\"d\")), \"store\")", "dimsum(sum(value(\"x\")) > 1, \"store\")"}) {
        SideTableJob job(*env, table, std::vector<unsigned>{});
        EXPECT_NE(message_of<TypeError>([&] { job.run(text); }).find("Can't sum a string argument."), std::string::npos)
            << text;
    }
    SideTableJob job(*env, table, std::vector<unsigned>{});
    const AnnotatedExpression &maximum = job.run("dimmax(max(value(\"p\")), \"store\")");
    EXPECT_EQ(maximum.interpretation(), TypeInterpretation::PERIOD);
    EXPECT_EQ(maximum.type().period_calendar(), months);
}

// parent() over a side-table call reads that call's value through any() over the parent working
// set; top() over a squash adds no table of its own.
TEST(SideTables, ParentOfASideTableCallAndTopOfASquash) {
    const RawTable table = store_table();
    auto env = quiet_env();
    SideTableJob parent(*env, table, std::vector<unsigned>{1});
    parent.run("parent(dimsum(sum(value(\"x\")), \"store\"))");
    SideTableJob dimsum(*env, table, std::vector<unsigned>{1});
    dimsum.run("dimsum(sum(value(\"x\")), \"store\")");
    ASSERT_EQ(parent.specs.size(), dimsum.specs.size() + 1);
    const SideTableSpecification &outer = parent.specs.back();
    EXPECT_EQ(outer.working_set_behavior, WorkingSetBehavior::TOP);
    ASSERT_EQ(outer.columns.size(), 1u);
    const auto *read = std::get_if<ColumnDefinition>(&outer.columns.front());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->expression()->to_string().rfind("any(", 0), 0u) << read->expression()->to_string();

    SideTableJob squash(*env, table, std::vector<unsigned>{1});
    squash.run("squash(sum(value(\"x\")), \"store\")");
    SideTableJob top(*env, table, std::vector<unsigned>{1});
    top.run("top(squash(sum(value(\"x\")), \"store\"))");
    // The squash's own table, now over the top working set.
    ASSERT_EQ(top.specs.size(), 1u);
    ASSERT_EQ(squash.specs.size(), 1u);
    EXPECT_EQ(describe(squash.specs[0]), "[region,store] ws0 window[region]: E0=sum(value(\"x\"))");
    EXPECT_EQ(describe(top.specs[0]), "[region,store] ws2 window[region]: E0=sum(value(\"x\"))");
}

// Summary column names count the columns of every request so far: E0, E1, ... across
// tables. A nested side-table call is emitted before the call around it, whose table is computed
// from the nested one's.
TEST(SideTables, NestedCallsComeFirstAndNamesCountAcrossTables) {
    const RawTable table = store_table();
    auto env = quiet_env();
    SideTableJob job(*env, table, std::vector<unsigned>{});
    job.run("dimsum(squash(sum(value(\"x\")), \"region\", \"store\"), \"region\")");
    ASSERT_EQ(job.specs.size(), 3u);
    EXPECT_EQ(describe(job.specs[0]), "[region,store] ws0: E0=sum(value(\"x\"))");
    EXPECT_EQ(job.specs[1].dependencies, std::set<std::uint64_t>{0});
    EXPECT_EQ(describe(job.specs[2]), "[] <- {1;} ws2 window[]: E2=sum(value(\"E1\"))");
    // A side-table call read by the call around it is not emitted again.
    SideTableJob parent(*env, table, std::vector<unsigned>{1});
    parent.run("parent(sum(value(\"x\"))) + parent(sum(value(\"x\")))");
    ASSERT_EQ(parent.specs.size(), 1u);
    EXPECT_EQ(describe(parent.specs[0]), "[] ws1 window[region]: E0=sum(value(\"x\"))");
}

TEST(SideTables, ParentAndTop) {
    const RawTable table = store_table();
    auto env = quiet_env();
    {
        SideTableJob job(*env, table, std::vector<unsigned>{0});
        EXPECT_NE(message_of<TypeError>([&] { job.run("parent(value(\"x\") + 1)"); })
                      .find("The argument to parent() must involve a summary"),
                  std::string::npos);
    }
    {
        // A summary with a filter of its own passes the filter on (the rebuilt summary keeps it too).
        SideTableJob job(*env, table, std::vector<unsigned>{0});
        job.run("parent(filter(sum(value(\"x\")), value(\"y\") > 5))");
        ASSERT_EQ(job.specs.size(), 1u);
        EXPECT_EQ(describe(job.specs[0]),
                  "[] ws1 window[store] filter(value(\"y\") > 5): E0=filter(sum(value(\"x\")), value(\"y\") > 5)");
    }
    {
        // top() of a summary: the top working set without grouping; of a row expression an error;
        // outside a summary job it is its argument.
        SideTableJob job(*env, table, std::vector<unsigned>{0});
        const auto &top = dynamic_cast<const AnnotatedTopCall &>(job.run("top(sum(value(\"x\")))"));
        EXPECT_FALSE(top.pass_through());
        ASSERT_EQ(job.specs.size(), 1u);
        EXPECT_EQ(describe(job.specs[0]), "[] ws2 window[store]: E0=sum(value(\"x\"))");
        SideTableJob row(*env, table, std::vector<unsigned>{0});
        EXPECT_NE(message_of<TypeError>([&] { row.run("top(value(\"x\"))"); })
                      .find("The argument to top() must involve a summary"),
                  std::string::npos);
        SideTableJob plain(*env, table);
        const auto &through = dynamic_cast<const AnnotatedTopCall &>(plain.run("top(value(\"x\"))"));
        EXPECT_TRUE(through.pass_through());
        EXPECT_FALSE(through.uses_side_table());
        EXPECT_TRUE(plain.specs.empty());
        SideTableJob constant(*env, table, std::vector<unsigned>{0});
        const auto &ready = dynamic_cast<const AnnotatedTopCall &>(constant.run("top(3)"));
        EXPECT_TRUE(ready.argument_is_ready());
        EXPECT_TRUE(constant.specs.empty());
    }
}

// argmax reads an entry it adds to the side table of squash_right(dimmax(...)): the dimension value
// of a row whose per-value summary equals the extreme.
TEST(SideTables, ArgmaxAndArgmin) {
    const RawTable table = store_table();
    auto env = quiet_env();
    SideTableJob job(*env, table, std::vector<unsigned>{1});
    const auto &call = side_table_call(job.run("argmax(sum(value(\"x\")), \"store\")"));
    ASSERT_EQ(job.specs.size(), 2u);
    EXPECT_EQ(describe(job.specs[0]), "[region,store] ws1: E0=sum(value(\"x\"))");
    EXPECT_EQ(describe(job.specs[1]), "[region] <- {0;} ws2: E1=max(value(\"E0\")) "
                                      "E2=filter(any(value(\"store\")), value(\"E0\") = max(value(\"E0\")))");
    EXPECT_EQ(call.side_table_idx(), 1u);
    EXPECT_EQ(call.summary_idx_in_side_table(), 1u);
    EXPECT_EQ(call.column_idx_in_side_table(), 2u);
    EXPECT_EQ(call.type().interpretation(), TypeInterpretation::STRING);
    SideTableJob minimum(*env, table, std::vector<unsigned>{1});
    minimum.run("argmin(sum(value(\"y\")), \"store\")");
    EXPECT_EQ(describe(minimum.specs.at(1)), "[region] <- {0;} ws2: E1=min(value(\"E0\")) "
                                             "E2=filter(any(value(\"store\")), value(\"E0\") = min(value(\"E0\")))");
    SideTableJob unknown(*env, table, std::vector<unsigned>{1});
    EXPECT_NE(message_of<TypeError>([&] { unknown.run("argmax(sum(value(\"x\")), \"shop\")"); })
                  .find("Can't find column \"shop\""),
              std::string::npos);
}

TEST(SideTables, ChangeDim) {
    const RawTable table = store_table();
    auto env = quiet_env();
    {
        SideTableJob job(*env, table, std::vector<unsigned>{1, 0});
        job.run("change_dim(\"REGION\", \"All\", sum(value(\"x\")))");
        ASSERT_EQ(job.specs.size(), 1u);
        EXPECT_EQ(describe(job.specs[0]), "[region=\"All\",store] ws1 window[region,store]: E0=sum(value(\"x\"))");
    }
    {
        SideTableJob job(*env, table, std::vector<unsigned>{0});
        EXPECT_EQ(message_of([&] { job.run("change_dim(\"Region\", \"All\", sum(value(\"x\")))"); }),
                  "No dimension \"Region\" found");
    }
    {
        SideTableJob job(*env, table, std::vector<unsigned>{0});
        EXPECT_EQ(message_of([&] { job.run("change_dim(value(\"store\"), \"All\", sum(value(\"x\")))"); }),
                  "The first argument to change_dim() must be the name of a dimension to swap out");
    }
}

TEST(SideTables, RankEntriesAndRankIn) {
    const RawTable table = store_table();
    auto env = quiet_env();
    SideTableJob job(*env, table, std::vector<unsigned>{0, 1});
    job.run({"rank(sum(value(\"x\")), \"region\")", "rank(sum(value(\"x\")), \"region\")",
             "rank(sum(value(\"x\")), \"y\")"});
    ASSERT_EQ(job.specs.size(), 1u);
    const auto &columns = job.specs[0].columns;
    ASSERT_EQ(columns.size(), 3u);
    // Equal ranks share one entry; a ranking column outside the window's has no position.
    const auto &by_region = std::get<RankColumnEntry>(columns[1]);
    EXPECT_EQ(by_region.positions, std::vector<std::uint32_t>{1});
    EXPECT_EQ(by_region.summary_index, 0u);
    EXPECT_TRUE(std::get<RankColumnEntry>(columns[2]).positions.empty());
    EXPECT_EQ(by_region.name.text().rfind("__kx_r_", 0), 0u);
    const auto &first = side_table_call(*job.baton.g.node(job.baton.g.roots[0]));
    EXPECT_EQ(first.summary_idx_in_side_table(), 1u);
    EXPECT_EQ(first.column_idx_in_side_table(), 3u);
    // Each emission takes a new number.
    const std::string a = next_rank_column_name(), b = next_rank_column_name();
    EXPECT_NE(a, b);

    SideTableJob missing(*env, table, std::vector<unsigned>{0});
    EXPECT_NE(message_of<TypeError>([&] { missing.run("rank(sum(value(\"x\")), \"nowhere\")"); }).find("Can't find column "),
              std::string::npos);
    SideTableJob outside(*env, table);
    EXPECT_NE(message_of<TypeError>([&] { outside.run("rank_in(\"store\", \"x\")"); }).find("rank_in() only works in summaries"),
              std::string::npos);
    SideTableJob in(*env, table, std::vector<unsigned>{1});
    in.run("rank_in(\"store\", \"x\")");
    ASSERT_EQ(in.specs.size(), 1u);
    EXPECT_EQ(names_of(*in.specs[0].grouping_columns), "region,x,store");
}

TEST(SideTables, SquashRightAndTheSquashes) {
    const RawTable table = store_table();
    auto env = quiet_env();
    {
        SideTableJob job(*env, table, std::vector<unsigned>{1, 0});
        job.run("squash_right(sum(value(\"x\")))");
        EXPECT_EQ(describe(job.specs.at(0)), "[region] ws1 window[region,store]: E0=sum(value(\"x\"))");
        SideTableJob all(*env, table, std::vector<unsigned>{1, 0});
        all.run("squash_right(sum(value(\"x\")), 5)");
        EXPECT_EQ(describe(all.specs.at(0)), "[] ws1 window[region,store]: E0=sum(value(\"x\"))");
        SideTableJob bad(*env, table, std::vector<unsigned>{1, 0});
        EXPECT_EQ(message_of([&] { bad.run("squash_right(sum(value(\"x\")), value(\"x\"))"); }),
                  "The number of dimensions to squash off must be an integer literal");
    }
    {
        // squash with no grouping handed down uses the window's columns.
        SideTableJob job(*env, table, std::vector<unsigned>{1});
        job.run("squash(sum(value(\"x\")), \"store\")");
        EXPECT_EQ(describe(job.specs.at(0)), "[region,store] ws0 window[region]: E0=sum(value(\"x\"))");
    }
    {
        SideTableJob job(*env, table, std::vector<unsigned>{1});
        job.run("_squashcount(\"store\", true)");
        ASSERT_EQ(job.specs.size(), 2u);
        EXPECT_EQ(describe(job.specs[0]), "[store] ws0: E0=1");
        // The counted dimension is no window column: dropped.
        EXPECT_EQ(describe(job.specs[1]), "[] ws2 window[region]: E1=sum(value(\"E0\"))");
        SideTableJob computed(*env, table, std::vector<unsigned>{1});
        const auto &count = dynamic_cast<const AnnotatedInternalSquashcountCall &>(
            computed.run("_squashcount(value(\"store\") + \"!\", value(\"x\") > 1)"));
        EXPECT_EQ(count.dimensions().front().name().text(), "__dim0");
        EXPECT_EQ(describe(computed.specs[0]), "[__dim0=value(\"store\") + \"!\"] ws0: E0=if(value(\"x\") > 1, 1, 0)");
        SideTableJob nested(*env, table, std::vector<unsigned>{1});
        EXPECT_EQ(message_of([&] { nested.run("parent(_squashcount(\"store\", true))"); }),
                  "_squashcount() does not work under other squashes");
        SideTableJob extreme(*env, table, std::vector<unsigned>{1});
        const AnnotatedExpression &m = extreme.run("_squashmin(value(\"x\"))");
        EXPECT_TRUE(m.type().is_nullable());
        EXPECT_EQ(describe(extreme.specs.at(0)), "[] ws0 window[region]: E0=_squashmin(value(\"x\"))");
    }
}

// ---- dimcount ----

RawTable bounded_table(const std::vector<std::int32_t> &cells, std::optional<std::pair<int, int>> bounds) {
    RawColumn column = cell_column(
        "k", type_of(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED, true, true), cells);
    if (bounds) {
        column.properties().system()[Table::ColumnProperties::MIN_VALUE_PROPERTY] = std::to_string(bounds->first);
        column.properties().system()[Table::ColumnProperties::MAX_VALUE_PROPERTY] = std::to_string(bounds->second);
    }
    std::vector<std::int32_t> plain(cells.size(), 0);
    return make_table({std::move(column),
                       cell_column("z", type_of(TypeInterpretation::INTEGER, TypeWidth::FOUR_BYTES, TypeSignedness::SIGNED),
                                   plain)});
}

Value count_of(Env &env, const RawTable &table, const std::string &text) {
    Job job(env, &table);
    const AnnotatedExpression &root = job.prepare(text);
    InterpreterColumnContext context(env, table, job.baton->g);
    context.first_position = 0;
    context.position_count = static_cast<std::int32_t>(table.row_count());
    return root.evaluate(context);
}

TEST(SideTables, DimcountDirectCountOverAStoredColumnEqualsTheGeneralCount) {
    auto env = quiet_env();
    const std::int32_t N = Encoding::I32_NULL, E = Encoding::I32_ERROR;
    struct Case {
        std::vector<std::int32_t> cells;
        std::optional<std::pair<int, int>> bounds;
        std::optional<std::int64_t> expected; // none: unknown
    };
    const Case cases[] = {
        {{1, N, 1, 2}, std::make_pair(0, 10), 3},
        {{1, N, 1, 2}, std::nullopt, 3},
        {{5, 6, E, 5}, std::make_pair(0, 10), std::nullopt},
        // A cell outside the declared range: the general count answers, nothing is read outside
        // the bitset.
        {{1, 2, 40, 1000000}, std::make_pair(0, 10), 4},
        {{-3, 7}, std::make_pair(7, -3), 2},
        // The largest range of the bitset, and one beyond it.
        {{0, 16777216, 0}, std::make_pair(0, 16777216), 2},
        {{0, 16777217, 0}, std::make_pair(0, 16777217), 2},
    };
    for (const Case &c : cases) {
        const RawTable table = bounded_table(c.cells, c.bounds);
        for (const char *text : {"dimcount(\"k\")", "dimcount(value(\"k\"))", "dimcount(value(\"k\") + 0)"}) {
            const Value v = count_of(*env, table, text);
            if (c.expected) {
                EXPECT_EQ(v, Value::integer(*c.expected)) << text;
            } else {
                EXPECT_TRUE(v.is_unknown()) << text;
            }
        }
    }
    // Randomised: the direct count and the general count agree, with a working set and a filter.
    std::mt19937 random(3);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::int32_t> cells(200);
        for (auto &c : cells) c = random() % 10 == 0 ? N : static_cast<std::int32_t>(random() % 50) - 20;
        const RawTable table = bounded_table(cells, std::make_pair(-20, 29));
        std::vector<std::uint32_t> rows;
        for (std::uint32_t r = 0; r < cells.size(); ++r)
            if (random() % 3) rows.push_back(r);
        const Table::WorkingSet ws(rows.size(), rows.data());
        auto counted = [&](const char *text) {
            Job job(*env, &table);
            const AnnotatedExpression &root = job.prepare(text);
            InterpreterColumnContext context(*env, table, job.baton->g);
            context.working_set = &ws;
            context.first_position = 0;
            context.position_count = static_cast<std::int32_t>(ws.size());
            return root.evaluate(context);
        };
        EXPECT_EQ(counted("dimcount(\"k\")"), counted("dimcount(value(\"k\") * 1)"));
        EXPECT_EQ(counted("filter(dimcount(\"k\"), value(\"k\") > 0)"),
                  counted("filter(dimcount(value(\"k\") * 1), value(\"k\") > 0)"));
    }
}

TEST(SideTables, DimcountVariantsAndMessages) {
    auto env = quiet_env();
    const RawTable table = store_table();
    EXPECT_EQ(count_of(*env, table, "dimcount(\"store\")"), Value::integer(3));
    EXPECT_EQ(count_of(*env, table, "dimcount(value(\"store\"))"), Value::integer(3));
    // A literal that names no column: the constant 1.
    const AnnotatedExpression *fixed = nullptr;
    Job job(*env, &table);
    fixed = &job.prepare("dimcount(\"nothing\")");
    EXPECT_TRUE(fixed->has_preevaluated_value());
    EXPECT_EQ(fixed->preevaluated_value(), Value::integer(1));
    // No rows: 0.
    const RawTable empty = make_table({int64_column("x", {})});
    EXPECT_EQ(count_of(*env, empty, "dimcount(value(\"x\"))"), Value::integer(0));
    const RawTable doubles = make_table({double_column("d", {1.0})});
    Job d(*env, &doubles);
    EXPECT_NE(message_of<TypeError>([&] { d.prepare("dimcount(value(\"d\"))"); }).find("dimcount() does not work on doubles"),
              std::string::npos);
    // With a boolean predicate: always through a side table.
    SideTableJob side(*env, table, std::vector<unsigned>{1});
    const AnnotatedExpression &root = side.run("dimcount(\"store\", value(\"x\") > 1)");
    EXPECT_TRUE(root.uses_side_table());
    ASSERT_EQ(side.specs.size(), 2u);
    EXPECT_EQ(describe(side.specs[0]), "[region,store] ws1: E0=if(value(\"x\") > 1, 1, 0)");
    EXPECT_EQ(describe(side.specs[1]), "[region] <- {0;} ws2: E1=sum(value(\"E0\"))");
    // Strings: null and "" are one value.
    const RawTable texts = make_table({string_column("s", {"a", "", "a", "b"})});
    EXPECT_EQ(count_of(*env, texts, "dimcount(value(\"s\") + \"\")"), Value::integer(3));
    EXPECT_EQ(checked_add(std::numeric_limits<std::int64_t>::max(), 1), Encoding::I64_ERROR);
    EXPECT_EQ(checked_subtract(0, std::numeric_limits<std::int64_t>::min()), Encoding::I64_ERROR);
    EXPECT_EQ(checked_multiply(0, std::numeric_limits<std::int64_t>::min()), 0);
    EXPECT_EQ(checked_multiply(-4, 5), -20);
    EXPECT_EQ(checked_multiply(std::int64_t{1} << 32, std::int64_t{1} << 31), Encoding::I64_ERROR);
}

// ---- evaluation levels ----

TEST(SideTables, ScheduleCutsTheGraphAtSummaries) {
    const RawTable table = store_table();
    auto env = quiet_env();
    {
        Job job(*env, &table);
        const AnnotatedExpression &root = job.prepare("value(\"x\") + 1", false);
        const auto levels = job.baton->g.schedule({root.vertex()});
        ASSERT_EQ(levels.size(), 1u);
        EXPECT_EQ(levels[0], std::vector<Vertex>{root.vertex()});
    }
    {
        Job job(*env, &table);
        const AnnotatedExpression &root = job.prepare("sum(value(\"x\")) + 1", false);
        const auto levels = job.baton->g.schedule({root.vertex()});
        ASSERT_EQ(levels.size(), 2u);
        EXPECT_EQ(levels[0], std::vector<Vertex>{root.vertex()});
        ASSERT_EQ(levels[1].size(), 1u);
        EXPECT_EQ(job.baton->g.node(levels[1][0])->expression().to_string(), "sum(value(\"x\"))");
    }
    {
        // A summary reached directly and through another summary stays in the deeper level only.
        Job job(*env, &table);
        const AnnotatedExpression &root = job.prepare("sum(value(\"x\") * max(value(\"y\"))) + max(value(\"y\"))", false);
        const auto levels = job.baton->g.schedule({root.vertex()});
        ASSERT_EQ(levels.size(), 3u);
        ASSERT_EQ(levels[1].size(), 1u);
        EXPECT_EQ(job.baton->g.node(levels[1][0])->expression().to_string(), "sum(value(\"x\") * max(value(\"y\")))");
        ASSERT_EQ(levels[2].size(), 1u);
        EXPECT_EQ(job.baton->g.node(levels[2][0])->expression().to_string(), "max(value(\"y\"))");
    }
}

} // namespace
} // namespace annotated_test
