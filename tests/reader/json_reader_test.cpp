// The JSON reader: declarations and the key tree, values into columns, records and rows, parent
// values, failures at their line and column, split reads, and Python's json as an oracle.
#include "reader/json_reader.hpp"

#include "tests/reader/reader_base_support.hpp"
#include "tests/reader/table_lines.hpp"

#include "table/calendar/calendar_manager.hpp"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using namespace Vantrel;
using namespace Vantrel::Reader;
using namespace VantrelTest;

namespace {

ReaderBaseColumn typed(ChunkVectorType type) {
    ReaderBaseColumn settings;
    settings.type = type;
    return settings;
}

// A reader under test with its logger.
struct JsonCase {
    Logger logger = quiet_logger();
    Table::Calendar::CalendarManager calendars;
    JsonReaderOptions options;
    std::string path = "input.json";
    std::function<void(JsonReader &)> configure;

    JsonReader make() {
        JsonReader reader(Origin("flow.dfg", 2, 1), path, options, logger, calendars);
        if (configure) configure(reader);
        return reader;
    }

    // "name: cell, cell, ..." per column, or the error with its origin.
    std::vector<std::string> read(const std::string &text) {
        try {
            JsonReader reader = make();
            IO::MemorySource source(text.data(), text.data() + text.size());
            Env env(logger);
            ChunkTable::ChunkTable table = reader.read(source, env, calendars, logger);
            const auto released = release_table(table);
            return table_lines(released);
        } catch (const VantrelError &e) {
            return {"error " + e.full_message()};
        }
    }

    std::string declare_error(const std::function<void(JsonReader &)> &declare) {
        JsonReader reader = make();
        try {
            declare(reader);
        } catch (const VantrelError &e) {
            return e.full_message();
        }
        return "<no error>";
    }
};

using Lines = std::vector<std::string>;

} // namespace

// ---- Declarations and the key tree

TEST(JsonReaderDeclarations, ConflictingPaths) {
    JsonCase c;
    auto declare = [&](std::vector<std::pair<std::string, std::string>> columns) {
        return c.declare_error([&](JsonReader &reader) {
            int line = 10;
            for (const auto &[name, key] : columns) reader.declare_column(Name(name), Origin("flow.dfg", line++, 3), {}, key);
        });
    };
    EXPECT_EQ(declare({{"x", "a.b"}, {"y", "a"}}), "flow.dfg:11:3: Conflicting JSON keys \"a\" and \"a.b\"");
    EXPECT_EQ(declare({{"x", "a"}, {"y", "a.b"}}), "flow.dfg:11:3: Conflicting JSON keys \"a.b\" and \"a\"");
    EXPECT_EQ(declare({{"x", "a.*"}, {"y", "a.b"}}), "flow.dfg:11:3: Conflicting JSON keys \"a.b\" and \"a.*\"");
    EXPECT_EQ(declare({{"x", "a.b"}, {"y", "a.*"}}), "flow.dfg:11:3: Conflicting JSON keys \"a.*\" and \"a.b\"");
    EXPECT_EQ(declare({{"x", "a.b"}, {"y", "a.b"}}), "flow.dfg:11:3: Conflicting JSON keys \"a.b\" and \"a.b\"");
    EXPECT_EQ(declare({{"x", "a.b"}, {"y", "a.'*'"}}), "<no error>");
    EXPECT_EQ(declare({{"p", "items.*.price"}, {"q", "items.*.qty"}}), "<no error>");
    EXPECT_EQ(declare({{"p", "items.*.price"}, {"q", "items.*.qty"}, {"t", "tags.*"}}),
              "flow.dfg:12:3: Cannot retrieve values from two separate arrays (\"items.*.price\" and \"tags.*\")");
    EXPECT_EQ(declare({{"p", "a.*.b.*"}}), "flow.dfg:10:3: Invalid JSON path: Each path can only have one '*' character");
    EXPECT_EQ(declare({{"price", "p"}, {"PRICE", "q"}}), "flow.dfg:11:3: Column \"PRICE\" declared more than once");
    EXPECT_EQ(declare({{"x", "a b"}}), "flow.dfg:10:3: Invalid JSON path: unexpected space in identifier.");
}

TEST(JsonReaderDeclarations, DropWarnings) {
    JsonCase c;
    c.configure = [](JsonReader &reader) {
        reader.declare_column(Name("a"), Origin("flow.dfg", 1, 1), {}, std::string("a"));
        reader.declare_column(Name("b"), Origin("flow.dfg", 2, 1), {}, std::string("n.b"));
        reader.drop_key("a", Origin("flow.dfg", 3, 1));
        reader.drop_key("n", Origin("flow.dfg", 4, 1));
        reader.drop_key("x", Origin("flow.dfg", 5, 1));
        reader.drop_key("x", Origin("flow.dfg", 6, 1));
        reader.drop_key("x", Origin("flow.dfg", 6, 1));
        reader.drop_id_column(Origin("flow.dfg", 7, 1));
        reader.drop_id_column(Origin("flow.dfg", 8, 1));
        reader.declare_id_column(Name("id"), Origin("flow.dfg", 9, 1), {});
    };
    c.make();
    std::vector<std::string> lines;
    for (const auto &entry : c.logger.entries()) lines.push_back(entry.message + " | " + entry.details);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "flow.dfg:3:1: Key \"a\" was both declared and dropped | See flow.dfg:1:1",
                         "flow.dfg:4:1: Key \"n\" was used in a JSON path and then dropped | See flow.dfg:2:1",
                         "flow.dfg:6:1: Key \"x\" dropped more than once | See flow.dfg:5:1",
                         "flow.dfg:6:1: Key \"x\" dropped more than once | ",
                         "flow.dfg:8:1: ID column dropped more than once | See flow.dfg:7:1",
                         "flow.dfg:9:1: ID column was both dropped and declared | See flow.dfg:8:1",
                     }));

    JsonCase d;
    d.configure = [](JsonReader &reader) {
        reader.declare_id_column(Name("id"), Origin("flow.dfg", 1, 1), {});
        reader.drop_id_column(Origin("flow.dfg", 2, 1));
    };
    d.make();
    ASSERT_EQ(d.logger.entries().size(), 1u);
    EXPECT_EQ(d.logger.entries()[0].message, "flow.dfg:2:1: ID column was both declared and dropped");
}

TEST(JsonReaderDeclarations, ColumnWithoutKeyTakesTheFirstSpellingMet) {
    JsonCase c;
    c.configure = [](JsonReader &reader) {
        reader.declare_column(Name("Amount"), Origin(), typed(ChunkVectorType::integer));
        reader.include_other_columns(Origin(), {});
    };
    // "amount" and "Amount" are not covered by it, and their names clash with it: ignored.
    EXPECT_EQ(c.read(R"([{"AMOUNT": 1}, {"amount": 2, "Amount": 3}, {"AMOUNT": 4}])"), (Lines{"Amount: 1 <null> 4"}));
    EXPECT_EQ(log_lines(c.logger), (std::vector<std::string>{
                                       "WARNING: Ignoring key \"amount\" because its name matches the existing column \"Amount\"",
                                       "WARNING: Ignoring key \"Amount\" because its name matches the existing column \"Amount\""}));
}

// ---- Values into columns

TEST(JsonReaderValues, WildcardRowsRepeatTheOtherValues) {
    JsonCase c;
    c.configure = [](JsonReader &reader) {
        reader.set_single_row_object();
        reader.declare_column(Name("order"), Origin(), typed(ChunkVectorType::integer), std::string("order"));
        reader.declare_column(Name("sku"), Origin(), {}, std::string("items.*.sku"));
        reader.declare_column(Name("qty"), Origin(), typed(ChunkVectorType::integer), std::string("items.*.qty"));
    };
    EXPECT_EQ(c.read(R"({"order": 7, "items": [{"sku": "a", "qty": 1}, {"sku": "b"}]})"
                     "\n"
                     R"({"order": 8, "items": []} {"order": 9} {"order": 10, "items": null} {"order": 11, "items": 5})"),
              (Lines{"order: 7 7 8 9 10 11", "sku: a b <null> <null> <null> <null>", "qty: 1 <null> <null> <null> <null> <null>"}));
}

TEST(JsonReaderValues, PositionsAndWildcardsOverArraysAndObjects) {
    JsonCase first;
    first.configure = [](JsonReader &reader) { reader.declare_column(Name("t"), Origin(), {}, std::string("tags.0")); };
    EXPECT_EQ(first.read(R"([{"tags": ["x", "y", "z"]}, {"tags": []}])"), (Lines{"t: x <null>"}));

    JsonCase star;
    star.configure = [](JsonReader &reader) { reader.declare_column(Name("v"), Origin(), {}, std::string("items.*")); };
    EXPECT_EQ(star.read(R"([{"items": ["a", "b", "c"]}, {"items": {"k": "m", "l": "n"}}, {"items": []}, {"items": 3}])"),
              (Lines{"v: a b c m n <null> <null>"}));
}

TEST(JsonReaderValues, ContainersAndNumbersOutOfRangeGiveErrorCells) {
    JsonCase c;
    c.configure = [](JsonReader &reader) {
        reader.declare_column(Name("n"), Origin(), typed(ChunkVectorType::integer), std::string("n"));
        reader.declare_column(Name("d"), Origin(), typed(ChunkVectorType::double_), std::string("d"));
    };
    EXPECT_EQ(c.read(R"([{"n": [1], "d": {"x": 1}}, {"n": -9223372036854775807, "d": 1e400},
                         {"n": -9223372036854775806, "d": 1.5}, {"n": 9223372036854775808, "d": -1e999},
                         {"n": 123456789012345678901, "d": 2}, {"n": -9223372036854775808}])"),
              (Lines{"n: <error> <error> -9223372036854775806 <error> <error> <error>",
                     "d: <error> <error> d:1.5 <error> d:2 <null>"}));
    EXPECT_EQ(log_lines(c.logger), (std::vector<std::string>{
                                       "ERROR: In column \"n\": Cannot use array value",
                                       "ERROR: In column \"d\": Cannot use object value",
                                       "ERROR: In column \"n\": Value is out of range for integer type: -9223372036854775807",
                                       "ERROR: In column \"d\": Value is out of range for double type: 1e400",
                                       "ERROR: In column \"n\": Value is out of range for integer type: 9223372036854775808",
                                       "ERROR: In column \"d\": Value is out of range for double type: -1e999",
                                       "ERROR: In column \"n\": Value is out of range for integer type: 123456789012345678901",
                                       "ERROR: In column \"n\": Value is out of range for integer type: -9223372036854775808",
                                   }));
}

TEST(JsonReaderValues, MalformedNumbersEndTheRead) {
    JsonCase c;
    EXPECT_EQ(c.read("[{\"a\": 012}]"), (Lines{"error input.json:1:3: Problem while parsing a number at field \"a\""}));
}

TEST(JsonReaderValues, OtherColumns) {
    JsonCase none_declared;
    EXPECT_EQ(none_declared.read(R"([{"a": 1, "n": {"x": 1}, "b": null}, {"a": 2, "n": 5, "b": "x"}])"),
              (Lines{"a: 1 2", "b: <null> x"}));

    JsonCase declared;
    declared.configure = [](JsonReader &reader) {
        reader.declare_column(Name("a"), Origin(), {}, std::string("a"));
        reader.declare_column(Name("deep"), Origin(), {}, std::string("n.y"));
    };
    EXPECT_EQ(declared.read(R"([{"a": 1, "n": {"x": 1, "y": 2}, "other": 3}])"), (Lines{"a: 1", "deep: 2"}));

    JsonCase included;
    included.configure = [](JsonReader &reader) {
        reader.declare_column(Name("a"), Origin(), {}, std::string("a"));
        reader.declare_column(Name("B"), Origin(), {}, std::string("x"));
        reader.include_other_columns(Origin(), {});
    };
    EXPECT_EQ(included.read(R"J([{"a": 1, "other": 3, "b": 4, "Größe (cm)": 170}, {"a": 2, "other": 5, "x": 6}])J"),
              (Lines{"a: 1 2", "B: <null> 6", "other: 3 5", "Größe (cm): 170 <null>"}));
    EXPECT_TRUE(log_contains(included.logger, "Ignoring key \"b\" because its name matches the existing column \"B\""));
}

TEST(JsonReaderValues, IdColumn) {
    JsonCase implicit;
    EXPECT_EQ(implicit.read(R"({"k1": {"v": 1}, "k2": {"v": 2}, "k3": 5})"), (Lines{"ID: k1 k2 k3", "v: 1 2 <null>"}));

    JsonCase declared;
    declared.configure = [](JsonReader &reader) {
        reader.declare_id_column(Name("key"), Origin(), typed(ChunkVectorType::integer));
        reader.declare_column(Name("v"), Origin(), {}, std::string("v.*"));
    };
    EXPECT_EQ(declared.read(R"({"10": {"v": [1, 2, 3]}, "20": {"v": "x"}})"), (Lines{"key: 10 10 10 20", "v: 1 2 3 <null>"}));

    JsonCase named_id;
    named_id.configure = [](JsonReader &reader) {
        reader.declare_column(Name("Id"), Origin(), {}, std::string("v"));
        reader.include_other_columns(Origin(), {});
    };
    EXPECT_EQ(named_id.read(R"({"k1": {"v": 1}})"), (Lines{"Id: 1"}));

    JsonCase no_other;
    no_other.configure = [](JsonReader &reader) { reader.declare_column(Name("v"), Origin(), {}, std::string("v")); };
    EXPECT_EQ(no_other.read(R"({"k1": {"v": 1}})"), (Lines{"v: 1"}));
}

TEST(JsonReaderValues, ParentValues) {
    auto with_parent = [](std::string parent, std::string text) {
        JsonCase c;
        c.options.parent = std::move(parent);
        return c.read(text);
    };
    EXPECT_EQ(with_parent("data.rows", R"({"data": {"meta": 1, "rows": [{"a": 1}, {"a": 2}]}})"), (Lines{"a: 1 2"}));
    EXPECT_EQ(with_parent("data.1", R"({"data": [[{"a": 1}], [{"a": 2}]]})"), (Lines{"a: 2"}));
    EXPECT_EQ(with_parent("data.5", "{\"data\": [[], []]}"),
              (Lines{"error input.json:1:10: Cannot find parent value: index 5 not found in array"}));
    EXPECT_EQ(with_parent("data.x", "{\"data\": [[], []]}"),
              (Lines{"error input.json:1:10: Cannot find parent value: invalid key \"x\" for array, expected an integer"}));
    EXPECT_EQ(with_parent("data.rows", "{\"data\": {\"other\": 1}}"),
              (Lines{"error input.json:1:10: Cannot find parent value: \"rows\" not found in object"}));
    EXPECT_EQ(with_parent("data", "{\"data\": \"text\"}"),
              (Lines{"error input.json:1:10: Error getting parent value: \"data\" is not an array or object"}));
    EXPECT_EQ(with_parent("data.*", "{\"data\": []}"), (Lines{"error flow.dfg:2:1: * is not allowed in parent value"}));
    EXPECT_EQ(with_parent("", "5"), (Lines{"error input.json: JSON document root is not an object or array"}));
}

// ---- Records and rows

TEST(JsonReaderRecords, KindsOfParents) {
    JsonCase c;
    EXPECT_EQ(c.read("[]"), (Lines{}));
    EXPECT_EQ(c.read(""), (Lines{}));
    EXPECT_EQ(c.read(" \n\t "), (Lines{}));
    EXPECT_EQ(c.read("\xEF\xBB\xBF[{\"a\": 1}]"), (Lines{"a: 1"}));
    // Scalars as records: one row each, no values (the filename column shows the rows).
    JsonCase scalars;
    scalars.configure = [](JsonReader &reader) {
        reader.declare_column(Name("a"), Origin(), {}, std::string("a"));
        reader.set_filename_column(Name("file"));
    };
    EXPECT_EQ(scalars.read("[1, \"x\", null]"), (Lines{"a: <null> <null> <null>", "file: input.json input.json input.json"}));
    // Array records: positions as keys, other columns named Column 1, Column 2, ...
    JsonCase arrays;
    arrays.configure = [](JsonReader &reader) {
        reader.declare_column(Name("first"), Origin(), {}, std::string("0"));
        reader.include_other_columns(Origin(), {});
    };
    EXPECT_EQ(arrays.read("[[1, 2, 3], [4, 5]]"), (Lines{"first: 1 4", "Column 2: 2 5", "Column 3: 3 <null>"}));
    // A top-level key "*" is looked up as the escaped star.
    JsonCase star;
    star.configure = [](JsonReader &reader) { reader.declare_column(Name("s"), Origin(), {}, std::string("'*'.v")); };
    EXPECT_EQ(star.read(R"([{"*": {"v": 1}}])"), (Lines{"s: 1"}));
}

TEST(JsonReaderRecords, SingleRowObjectsAndSeveralDocuments) {
    JsonCase single;
    single.configure = [](JsonReader &reader) { reader.set_single_row_object(); };
    EXPECT_EQ(single.read("{\"a\": 1, \"b\": 2}\n{\"a\": 3}"), (Lines{"a: 1 3", "b: 2 <null>"}));
    EXPECT_EQ(single.read("{\"a\": 1}\n[{\"a\": 3}]"),
              (Lines{"error input.json:2:1: Found an object-typed parent in is-single-object."}));

    JsonCase lines;
    EXPECT_EQ(lines.read("{\"x\": {\"a\": 1}}\n{\"y\": {\"a\": 2}}[{\"a\": 3}]"), (Lines{"ID: x y <null>", "a: 1 2 3"}));
}

TEST(JsonReaderRecords, RowLimit) {
    JsonCase c;
    c.options.limit_rows = 5;
    std::string ten = "[";
    for (int i = 0; i < 10; ++i) ten += std::string(i ? "," : "") + "{\"a\": " + std::to_string(i) + "}";
    ten += "]";
    EXPECT_EQ(c.read(ten + "\n" + ten), (Lines{"a: 0 1 2 3 4"}));
    // A record that expands to several rows may carry the count past the limit.
    JsonCase wide;
    wide.options.limit_rows = 2;
    wide.configure = [](JsonReader &reader) { reader.declare_column(Name("v"), Origin(), {}, std::string("v.*")); };
    EXPECT_EQ(wide.read(R"([{"v": [1, 2, 3]}, {"v": [4]}])"), (Lines{"v: 1 2 3"}));
    // The limit reached in the first document: a malformed second one is never read.
    EXPECT_EQ(c.read(ten + "\n[{,,]"), (Lines{"a: 0 1 2 3 4"}));
}

TEST(JsonReaderRecords, FailuresAtTheirPosition) {
    JsonCase c;
    // The position of the record that failed.
    EXPECT_EQ(c.read("[{\"a\": 1},\n {\"a\": 2},\n  {\"a\" 3}]"), (Lines{"error input.json:3:3: Invalid JSON syntax"}));
    // Columns count ASCII bytes only (a tab is one column); bytes of other characters add none.
    EXPECT_EQ(c.read("[{\"a\": 1},\n{\"é\": 2},\n\t {\"a\" 3}]"), (Lines{"error input.json:3:3: Invalid JSON syntax"}));
    EXPECT_EQ(c.read("[1,\n2,\n\"é\", {\"a\" 3}]"), (Lines{"error input.json:3:5: Invalid JSON syntax"}));
    // The error context names the field and the record.
    JsonCase typed_price;
    typed_price.configure = [](JsonReader &reader) {
        reader.declare_column(Name("price"), Origin(), typed(ChunkVectorType::integer), std::string("price"));
    };
    EXPECT_EQ(typed_price.read("{\"item7\": {\"price\": tru}}"),
              (Lines{"error input.json:1:12: The JSON element does not have the requested type. at field \"price\" in object \"item7\""}));
    // Truncated text, invalid UTF-8 and deep nesting give clean errors.
    EXPECT_EQ(c.read("[{\"a\": 1}, {\"a\": 2"), (Lines{"error input.json:1:1: Invalid JSON syntax: the input ends inside a document"}));
    EXPECT_EQ(c.read("{\"a\": 1}\n{\"a\": \"abc"), (Lines{"error input.json:2:1: Invalid JSON syntax: the input ends inside a document"}));
    EXPECT_EQ(c.read("[{\"a\": \"\xff\"}]"), (Lines{"error input.json: The input is not valid UTF-8"}));
    // Deep nesting is skipped where no path leads, and read no deeper than the paths go.
    const std::string deep = "[{\"a\": " + std::string(100000, '[') + std::string(100000, ']') + ", \"b\": 1}]";
    EXPECT_EQ(c.read(deep), (Lines{"b: 1"}));
    JsonCase declared_deep;
    declared_deep.configure = [](JsonReader &reader) { reader.declare_column(Name("a"), Origin(), {}, std::string("a.0.0.0")); };
    EXPECT_EQ(declared_deep.read(deep), (Lines{"a: <error>"}));
    const std::string unbalanced = "[{\"a\": " + std::string(100000, '[') + "}]";
    ASSERT_EQ(c.read(unbalanced).size(), 1u);
    EXPECT_EQ(c.read(unbalanced)[0].substr(0, 6), "error ");
}

TEST(JsonReaderRecords, FilenameAndModifiedColumns) {
    JsonCase c;
    c.configure = [](JsonReader &reader) {
        reader.set_filename_column(Name("file"));
        reader.set_modified_column(Name("when"), std::int64_t(86400));
    };
    EXPECT_EQ(c.read("[{\"a\": 1}, {\"a\": 2}]"),
              (Lines{"a: 1 2", "file: input.json input.json", "when: 1970/01/02 00:00:00 1970/01/02 00:00:00"}));
}

// ---- Split reads

TEST(JsonReaderSplit, CombiningPartsOfOneColumn) {
    JsonCase c;
    std::vector<JsonReader> readers;
    std::vector<std::string> texts = {"[{\"x\": 1}]", "[{\"X\": 2.5}]", "[{\"x\": \"text\"}]"};
    std::vector<ReadSplitResult> results;
    for (const auto &text : texts) {
        readers.push_back(c.make());
        IO::MemorySource source(text.data(), text.data() + text.size());
        results.push_back(readers.back().read_split(source));
    }
    std::vector<ReadSplitResultColumn> bits;
    for (auto &result : results) bits.push_back(std::move(result.columns[0]));
    Env env(c.logger);
    CombinedSplitResultColumn combined = readers[0].combine_read_split_result_column(std::move(bits), env, c.calendars);
    EXPECT_EQ(combined.name.text(), "x");
    ASSERT_EQ(combined.chunk_vectors.size(), 3u);
    for (const auto &vector : combined.chunk_vectors) EXPECT_EQ(vector->type(), ChunkVectorType::string);
    EXPECT_THROW(readers[0].combine_read_split_result_column({}, env, c.calendars), AssertionFailureError);
}

TEST(JsonReaderSplit, FilesReadInParallelGiveTheOneThreadTable) {
    // Eight files with overlapping keys, values of several kinds and a wildcard level.
    std::mt19937 random(7);
    std::vector<std::string> files;
    for (int f = 0; f < 8; ++f) {
        std::string text;
        for (int r = 0; r < 500; ++r) {
            text += "{\"id\": " + std::to_string(f * 1000 + r) + ", \"name\": \"n" + std::to_string(random() % 50) + "\"";
            if (random() % 3) text += ", \"amount\": " + std::to_string(random() % 10000) + "." + std::to_string(random() % 100);
            if (f % 2) text += ", \"flag\": " + std::string(random() % 2 ? "true" : "false");
            text += ", \"parts\": [" + std::to_string(random() % 5) + ", " + std::to_string(random() % 5) + "]}\n";
        }
        files.push_back(text);
    }
    auto read_all = [&](bool parallel) {
        JsonCase c;
        c.configure = [](JsonReader &reader) {
            reader.set_single_row_object();
            reader.declare_column(Name("part"), Origin(), typed(ChunkVectorType::integer), std::string("parts.*"));
            reader.include_other_columns(Origin(), {});
        };
        std::vector<JsonReader> readers;
        for (std::size_t f = 0; f < files.size(); ++f) readers.push_back(c.make());
        std::vector<ReadSplitResult> results(files.size());
        auto read_one = [&](std::size_t f) {
            IO::MemorySource source(files[f].data(), files[f].data() + files[f].size());
            results[f] = readers[f].read_split(source);
        };
        if (parallel) {
            std::vector<std::thread> threads;
            for (std::size_t f = 0; f < files.size(); ++f) threads.emplace_back(read_one, f);
            for (auto &thread : threads) thread.join();
        } else {
            for (std::size_t f = 0; f < files.size(); ++f) read_one(f);
        }
        // Columns by name over all parts; a part without the column contributes nulls.
        std::vector<std::string> names;
        for (const auto &result : results)
            for (const auto &column : result.columns)
                if (std::find(names.begin(), names.end(), column.name.text()) == names.end()) names.push_back(column.name.text());
        Env env(c.logger);
        std::vector<std::string> out;
        for (const auto &name : names) {
            std::vector<ReadSplitResultColumn> bits;
            for (auto &result : results)
                for (auto &column : result.columns)
                    if (column.name.text() == name) bits.push_back(std::move(column));
            CombinedSplitResultColumn combined = readers[0].combine_read_split_result_column(std::move(bits), env, c.calendars);
            std::string line = name + ":";
            for (auto &vector : combined.chunk_vectors) {
                std::vector<std::unique_ptr<ChunkTable::TypedChunkVector>> one;
                one.push_back(std::move(vector));
                Table::TableProperties properties;
                properties.set_locale("en_US");
                ChunkTable::ChunkTable table(std::move(properties), {Name(name)}, std::move(one), {Table::ColumnProperties()});
                const auto released = release_table(table);
                for (const auto &cell : column_texts(released.columns[0])) line += " " + cell;
                line += " |";
            }
            out.push_back(line);
        }
        return out;
    };
    const auto one_thread = read_all(false);
    EXPECT_EQ(one_thread.size(), 5u);
    EXPECT_EQ(read_all(true), one_thread);
}

// ---- Python's json as the oracle

TEST(JsonReaderOracle, RandomDocumentsFlattenLikePython) {
    if (python3().empty()) GTEST_SKIP() << "PYTHON3 is not set (run under ctest)";
    ScratchDir dir;
    // Random records: integers, doubles, strings with escapes and non-ASCII text, booleans, nulls
    // and nested objects; the oracle flattens each record's top-level scalars and "inner.v".
    const std::string script = R"PY(
import json, random, sys
random.seed(int(sys.argv[1]))
alphabet = ['a', 'b', ' ', '"', '\\', '\n', '\u00e9', '\u2603', '\U0001F600', '/', '\t']
def text():
    return ''.join(random.choice(alphabet) for _ in range(random.randint(1, 8)))
records = []
for r in range(300):
    rec = {}
    if random.random() < 0.9: rec['i'] = random.randint(-10**15, 10**15)
    if random.random() < 0.9: rec['d'] = random.uniform(-1e6, 1e6)
    if random.random() < 0.9: rec['s'] = text()
    if random.random() < 0.5: rec['b'] = random.random() < 0.5
    if random.random() < 0.2: rec['i'] = None
    if random.random() < 0.7: rec['inner'] = {'v': random.randint(0, 99), 'w': text()}
    records.append(rec)
with open(sys.argv[2], 'w', encoding='utf-8') as f:
    for rec in records:
        f.write(json.dumps(rec, ensure_ascii=random.random() < 0.5) + '\n')
with open(sys.argv[2], encoding='utf-8') as f:
    rows = [json.loads(line) for line in f]
def cell(v, kind):
    if v is None: return '<null>'
    if kind == 'd': return 'd:' + format(float(v), '.17g')
    if kind == 'b': return 'true' if v else 'false'
    return str(v)
for name, kind in [('i', 'i'), ('d', 'd'), ('s', 's'), ('b', 'b')]:
    print(json.dumps([cell(row.get(name), kind) for row in rows]))
print(json.dumps([cell(row.get('inner', {}).get('v'), 'i') for row in rows]))
)PY";
    for (const int seed : {1, 2, 3}) {
        const std::string path = dir.file("records.json");
        const std::string oracle = run_python(dir, script, std::to_string(seed) + " " + shell_quote(path));
        JsonCase c;
        c.configure = [](JsonReader &reader) {
            reader.set_single_row_object();
            reader.declare_column(Name("i"), Origin(), typed(ChunkVectorType::integer), std::string("i"));
            reader.declare_column(Name("d"), Origin(), typed(ChunkVectorType::double_), std::string("d"));
            reader.declare_column(Name("s"), Origin(), typed(ChunkVectorType::string), std::string("s"));
            reader.declare_column(Name("b"), Origin(), typed(ChunkVectorType::boolean), std::string("b"));
            reader.declare_column(Name("v"), Origin(), typed(ChunkVectorType::integer), std::string("inner.v"));
        };
        c.options.trim = false;
        JsonReader reader = c.make();
        IO::FileSource source(path);
        Env env(c.logger);
        ChunkTable::ChunkTable table = reader.read(source, env, c.calendars, c.logger);
        const auto released = release_table(table);
        std::string ours;
        for (const auto &column : released.columns) {
            std::string line = "[";
            bool first = true;
            for (const auto &cell : column_texts(column)) {
                // The oracle's json.dumps form of each cell text.
                std::string quoted = "\"";
                for (const unsigned char ch : cell) {
                    if (ch == '"' || ch == '\\') {
                        quoted += '\\';
                        quoted += static_cast<char>(ch);
                    } else if (ch == '\n') {
                        quoted += "\\n";
                    } else if (ch == '\t') {
                        quoted += "\\t";
                    } else {
                        quoted += static_cast<char>(ch);
                    }
                }
                line += std::string(first ? "" : ", ") + quoted + "\"";
                first = false;
            }
            ours += line + "]\n";
        }
        // Python escapes non-ASCII characters in its own output; compare after decoding both.
        const std::string compare = run_python(dir, R"PY(
import json, sys
a = [json.loads(l) for l in open(sys.argv[1], encoding='utf-8') if l.strip()]
b = [json.loads(l) for l in open(sys.argv[2], encoding='utf-8') if l.strip()]
if a == b:
    print('same')
else:
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            k = next(k for k in range(min(len(x), len(y))) if x[k] != y[k]) if len(x) == len(y) else -1
            print('different column', i, 'row', k, repr(x[k] if k >= 0 else len(x)), repr(y[k] if k >= 0 else len(y)))
            break
    else:
        print('different number of columns', len(a), len(b))
)PY",
                                               shell_quote(dir.write("oracle.txt", oracle)) + " " + shell_quote(dir.write("ours.txt", ours)));
        EXPECT_EQ(compare, "same\n") << "seed " << seed;
    }
}
