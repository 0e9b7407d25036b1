// Summaries against SQLite (Python's sqlite3 module) on random tables: GROUP BY ... ORDER BY with
// nulls first, SELECT DISTINCT without summaries, all-null groups, totals; fixed100 sums through
// Python's decimal. And one thread against sixteen, bit for bit.
#include "common/parallelism.hpp"
#include "summarize_test_support.hpp"
#include "tests/types/python_oracle.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>

using namespace Vantrel;
using namespace Vantrel::Genesis;
using namespace Vantrel::Genesis::Testing;

namespace {

struct RandomTable {
    std::shared_ptr<RawTable> table;
    std::vector<std::uint32_t> subset;
    std::string python_rows; // [(di, ds, dd, db, mi, mr, mf, mn), ...]
};

RandomTable random_table(std::uint32_t n, std::uint32_t seed, bool with_python) {
    std::mt19937_64 random(seed);
    auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
    std::vector<std::optional<std::int32_t>> di(n), dd(n), mn(n);
    std::vector<std::optional<std::int32_t>> db(n);
    std::vector<std::optional<std::int64_t>> mi(n), mf(n);
    std::vector<std::optional<double>> mr(n);
    std::vector<std::string> ds(n);
    for (std::uint32_t r = 0; r < n; ++r) {
        if (!chance(8)) di[r] = static_cast<std::int32_t>(random() % 10) - 3;
        if (!chance(8)) ds[r] = "k0" + std::to_string(random() % 8);
        if (!chance(8)) dd[r] = static_cast<std::int32_t>(random() % 21) + 7000;
        if (!chance(8)) db[r] = static_cast<std::int32_t>(random() % 5 * 100);
        if (!chance(10)) mi[r] = static_cast<std::int64_t>(random() % 2001) - 1000;
        if (!chance(10)) mr[r] = static_cast<double>(static_cast<std::int64_t>(random() % 2000001) - 1000000) / 977.0;
        if (!chance(10)) mf[r] = static_cast<std::int64_t>(random() % 200001) - 100000;
        // Never a value where di is 2: that group's sum is null.
        if (di[r] != 2 && !chance(10)) mn[r] = static_cast<std::int32_t>(random() % 50);
    }
    RandomTable t;
    RawColumn cdi = column_of<std::int32_t>("di", int_type(4), di);
    RawColumn cdd = column_of<std::int32_t>("dd", date_type(), dd);
    cdi.update_min_max_properties();
    cdd.update_min_max_properties();
    // db has no recorded bounds: grouping by it arranges the rows.
    RawColumn cdb = column_of<std::int32_t>("db", int_type(4), db);
    RawColumn cds = Table::make_column(Name("ds"), ds, "en_US");
    t.table = table_of({cdi, cds, cdd, cdb, column_of<std::int64_t>("mi", int_type(8), mi), column_of<double>("mr", double_type(), mr),
                        column_of<std::int64_t>("mf", fixed_type(), mf), column_of<std::int32_t>("mn", int_type(4), mn)});
    for (std::uint32_t r = 0; r < n; ++r)
        if (random() % 10 < 8) t.subset.push_back(r);
    std::shuffle(t.subset.begin(), t.subset.end(), random);
    if (!with_python) return t;
    std::ostringstream py;
    py.precision(17);
    auto opt = [&](const auto &v) {
        if (v) py << *v;
        else py << "None";
    };
    py << "[";
    for (std::uint32_t r = 0; r < n; ++r) {
        py << "(";
        opt(di[r]);
        py << ",";
        if (ds[r].empty()) py << "None";
        else py << "'" << ds[r] << "'";
        py << ",";
        opt(dd[r]);
        py << ",";
        opt(db[r]);
        py << ",";
        opt(mi[r]);
        py << ",";
        if (mr[r]) py << "float.fromhex('" << std::hexfloat << *mr[r] << std::defaultfloat << "')";
        else py << "None";
        py << ",";
        opt(mf[r]);
        py << ",";
        opt(mn[r]);
        py << "),\n";
    }
    py << "]";
    t.python_rows = py.str();
    return t;
}

const char *ORACLE = R"PY(
import sqlite3
from decimal import Decimal
rows = ROWS
subset = SUBSET
db = sqlite3.connect(':memory:')
db.execute('create table t (i integer primary key, di, ds, dd, db, mi, mr, mf, mn)')
db.executemany('insert into t values (?,?,?,?,?,?,?,?,?)', [(k,) + r for k, r in enumerate(rows)])
db.execute('create table s (i integer primary key)')
db.executemany('insert into s values (?)', [(k,) for k in subset])
def text(v, kind):
    if v is None: return 'NULL'
    if kind == 'f': return '%.2f' % (Decimal(v) / 100)
    if kind == 'a': return repr(float(Decimal(v) / 100))
    if kind == 'r': return repr(float(v))
    return str(v)
measures = 'count(*), sum(mi), sum(mr), sum(mf), min(mi), max(mr), avg(mi), avg(mf), avg(mr), sum(mn)'
kinds = ['i', 'i', 'r', 'f', 'i', 'r', 'r', 'a', 'r', 'i']
for dims in DIMS:
    d = ', '.join(dims)
    print('== ' + d)
    for r in db.execute('select %s, %s from t join s using (i) group by %s order by %s' % (d, measures, d, d)):
        print('\t'.join(text(v, 'i') for v in r[:len(dims)]) + '\t' + '\t'.join(text(v, k) for v, k in zip(r[len(dims):], kinds)))
    print('== distinct ' + d)
    for r in db.execute('select distinct %s from t join s using (i) order by %s' % (d, d)):
        print('\t'.join(text(v, 'i') for v in r))
print('== totals')
r = db.execute('select %s from t join s using (i)' % measures).fetchone()
print('\t'.join(text(v, k) for v, k in zip(r, kinds)))
)PY";

const std::vector<std::vector<std::string>> DIMENSION_SETS = {
    {"di"}, {"ds"}, {"dd"}, {"db"}, {"di", "ds"}, {"ds", "dd", "di"}, {"db", "di"}, {"dd", "db", "ds"}};

std::vector<ColumnDefinition> the_summaries() {
    return {summary("n", "count()"),          summary("smi", R"(sum(value("mi")))"),  summary("smr", R"(sum(value("mr")))"),
            summary("smf", R"(sum(value("mf")))"), summary("lo", R"(min(value("mi")))"),  summary("hi", R"(max(value("mr")))"),
            summary("ami", R"(average(value("mi")))"), summary("amf", R"(average(value("mf")))"),
            summary("amr", R"(average(value("mr")))"), summary("smn", R"(sum(value("mn")))")};
}

std::vector<ColumnDefinition> dims_of(const std::vector<std::string> &names) {
    std::vector<ColumnDefinition> dims;
    for (const std::string &n : names) dims.push_back(dimension(n));
    return dims;
}

std::vector<std::string> lines_of(const SummarizeResult &r) {
    std::vector<std::string> lines;
    for (std::uint32_t i = 0; i < r.row_count; ++i) {
        std::string line;
        for (const RawColumn &c : r.dimension_columns) line += (line.empty() ? "" : "\t") + cell_text(c, i);
        for (const RawColumn &c : r.summary_columns) line += "\t" + cell_text(c, i);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> split(const std::string &s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string field;
    while (std::getline(in, field, '\t')) out.push_back(field);
    return out;
}

// Equal texts, or numbers within 1e-12 relative.
void expect_same_lines(const std::vector<std::string> &ours, const std::vector<std::string> &oracle, const std::string &what) {
    ASSERT_EQ(ours.size(), oracle.size()) << what;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const auto a = split(ours[i]), b = split(oracle[i]);
        ASSERT_EQ(a.size(), b.size()) << what << ": " << ours[i] << " / " << oracle[i];
        for (std::size_t f = 0; f < a.size(); ++f) {
            if (a[f] == b[f]) continue;
            char *end_a = nullptr, *end_b = nullptr;
            const double x = std::strtod(a[f].c_str(), &end_a), y = std::strtod(b[f].c_str(), &end_b);
            EXPECT_TRUE(*end_a == 0 && *end_b == 0 && std::fabs(x - y) <= 1e-12 * std::max(1.0, std::fabs(y)))
                << what << " row " << i << " field " << f << ": " << ours[i] << " / " << oracle[i];
        }
    }
}

} // namespace

TEST(SummarizeOracle, GroupByDistinctAndTotalsMatchSqlite) {
    for (const std::uint32_t seed : {11u, 12u}) {
        const RandomTable t = random_table(3000, seed, true);
        std::string script = ORACLE;
        std::ostringstream subset, dims;
        subset << "[";
        for (std::uint32_t r : t.subset) subset << r << ",";
        subset << "]";
        dims << "[";
        for (const auto &set : DIMENSION_SETS) {
            dims << "[";
            for (const auto &d : set) dims << "'" << d << "',";
            dims << "],";
        }
        dims << "]";
        script.replace(script.find("ROWS"), 4, t.python_rows);
        script.replace(script.find("SUBSET"), 6, subset.str());
        script.replace(script.find("DIMS"), 4, dims.str());
        VantrelTest::PythonOracle oracle(script);
        ASSERT_TRUE(oracle.stream());
        std::map<std::string, std::vector<std::string>> sections;
        std::string section;
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, oracle.stream())) {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n') line.pop_back();
            if (line.rfind("== ", 0) == 0) section = line.substr(3);
            else sections[section].push_back(line);
        }
        ASSERT_EQ(oracle.finish(), 0);

        auto env = test_env();
        const auto summaries = the_summaries();
        for (const auto &set : DIMENSION_SETS) {
            std::string name;
            for (const auto &d : set) name += (name.empty() ? "" : ", ") + d;
            const auto dims_ = dims_of(set);
            ASSERT_FALSE(sections[name].empty()) << name;
            // By the indexed way (or arranged, for db), with breaks asked for (always arranged), and
            // through the interpreter.
            for (const bool breaks : {false, true}) {
                const SummarizeResult r = summarize({input_of(t.table, t.subset)}, 0, WorkingSetBehavior::CURRENT, dims_,
                                                    summaries, breaks, false, false, false, env);
                expect_same_lines(lines_of(r), sections[name], name + (breaks ? " with breaks" : ""));
            }
            env.use_interpreter = true;
            const SummarizeResult interpreted = summarize({input_of(t.table, t.subset)}, 0, WorkingSetBehavior::CURRENT,
                                                          dims_, summaries, false, false, false, false, env);
            env.use_interpreter = false;
            expect_same_lines(lines_of(interpreted), sections[name], name + " interpreted");
            const SummarizeResult distinct = summarize({input_of(t.table, t.subset)}, 0, WorkingSetBehavior::CURRENT, dims_,
                                                       {}, false, false, false, false, env);
            expect_same_lines(lines_of(distinct), sections["distinct " + name], "distinct " + name);
        }
        const SummarizeResult totals = summarize({input_of(t.table, t.subset)}, 0, WorkingSetBehavior::CURRENT,
                                                 dims_of({"di"}), summaries, false, false, true, false, env);
        std::string line;
        for (const RawColumn &c : totals.total_columns) line += (line.empty() ? "" : "\t") + cell_text(c, 0);
        expect_same_lines({line}, sections["totals"], "totals");
        env.use_interpreter = true;
        const SummarizeResult interpreted_totals = summarize({input_of(t.table, t.subset)}, 0, WorkingSetBehavior::CURRENT,
                                                             dims_of({"di"}), summaries, false, false, true, false, env);
        env.use_interpreter = false;
        line.clear();
        for (const RawColumn &c : interpreted_totals.total_columns) line += (line.empty() ? "" : "\t") + cell_text(c, 0);
        expect_same_lines({line}, sections["totals"], "interpreted totals");
    }
}

namespace {

bool same_cells(const RawColumn &a, const RawColumn &b) {
    return a.type() == b.type() && a.row_count() == b.row_count() &&
           std::memcmp(a.head(), b.head(), std::size_t(a.row_count()) * a.type().width()) == 0;
}

} // namespace

// Double sums add fixed row blocks in block order: one thread and sixteen give the same bits, on
// the indexed way, by breaks and in the totals.
TEST(SummarizeOracle, OneThreadEqualsSixteenBitForBit) {
    Vantrel::detail::override_core_count(16);
    const RandomTable t = random_table(1'300'000, 5, false);
    auto many = test_env();
    auto one = test_env();
    one.max_threads = 1;
    const auto summaries = the_summaries();
    for (const auto &set : std::vector<std::vector<std::string>>{{}, {"di"}, {"ds", "dd"}, {"db"}}) {
        for (const bool breaks : {false, true}) {
            const SummarizeResult a = summarize({input_of(t.table, t.subset)}, 0, WorkingSetBehavior::CURRENT, dims_of(set),
                                                summaries, breaks, false, !breaks, false, one);
            const SummarizeResult b = summarize({input_of(t.table, t.subset)}, 0, WorkingSetBehavior::CURRENT, dims_of(set),
                                                summaries, breaks, false, !breaks, false, many);
            ASSERT_EQ(a.row_count, b.row_count);
            for (std::size_t c = 0; c < a.summary_columns.size(); ++c)
                EXPECT_TRUE(same_cells(a.summary_columns[c], b.summary_columns[c])) << c;
            for (std::size_t c = 0; c < a.total_columns.size(); ++c)
                EXPECT_TRUE(same_cells(a.total_columns[c], b.total_columns[c])) << c;
            for (std::size_t c = 0; c < a.dimension_columns.size(); ++c)
                EXPECT_TRUE(same_cells(a.dimension_columns[c], b.dimension_columns[c])) << c;
        }
    }
    Vantrel::detail::clear_core_count_override();
}

// One dimension and one summed column take the single-pass way; it agrees with the arranged way
// and gives the same bits on one thread and sixteen.
TEST(SummarizeOracle, SinglePassSumsAgreeWithArranging) {
    Vantrel::detail::override_core_count(16);
    const RandomTable t = random_table(1'100'000, 9, false);
    auto many = test_env();
    auto one = test_env();
    one.max_threads = 1;
    for (const char *key : {"di", "ds", "dd"})
        for (const char *text : {R"(sum(value("mi")))", R"(sum(value("mr")))", R"(average(value("mf")))", R"(sum(value("mn")))"})
            for (const bool with_count : {true, false}) {
            std::vector<ColumnDefinition> sums{summary("s", text)};
            if (with_count) sums.push_back(summary("n", "count()"));
            const SummarizeResult single = summarize({input_of(t.table, t.subset)}, 0, WorkingSetBehavior::CURRENT,
                                                     dims_of({key}), sums, false, false, false, false, many);
            const SummarizeResult single_one = summarize({input_of(t.table, t.subset)}, 0, WorkingSetBehavior::CURRENT,
                                                         dims_of({key}), sums, false, false, false, false, one);
            const SummarizeResult arranged = summarize({input_of(t.table, t.subset)}, 0, WorkingSetBehavior::CURRENT,
                                                       dims_of({key}), sums, true, false, false, false, many);
            expect_same_lines(lines_of(single), lines_of(arranged), std::string(key) + " " + text);
            for (std::size_t c = 0; c < single.summary_columns.size(); ++c)
                EXPECT_TRUE(same_cells(single.summary_columns[c], single_one.summary_columns[c])) << key << " " << text;
            }
    Vantrel::detail::clear_core_count_override();
}
