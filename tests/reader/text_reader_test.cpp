// The delimited-text reader: encoding and delimiter detection, column names, the mapping of
// header fields to columns, problem lines and their limit, the row limit, the filename and
// modified columns, the text properties, reads in pieces equal to the read of one piece (the
// quote-aware cutter included), and the combining of pieces.
#include "reader/compressed_sources.hpp"
#include "reader/text_input_setup.hpp"
#include "reader/text_reader.hpp"
#include "reader/text_splitter.hpp"

#include "tests/reader/reader_base_support.hpp"

#include "chunk_table/integer_chunk_vector.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace {

using namespace Vantrel;
using namespace Vantrel::Reader;
using namespace VantrelTest;
using Vantrel::ChunkTable::ChunkVectorType;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A source that cannot start again, like standard input.
class OnceSource final : public IO::Source {
public:
    explicit OnceSource(std::string bytes) : _bytes(std::move(bytes)) {}
    std::uint64_t try_read(void *buffer, std::uint64_t n) override {
        const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), _bytes.size() - _at);
        std::memcpy(buffer, _bytes.data() + _at, k);
        _at += k;
        return k;
    }
    void skip(std::uint64_t n) override { _at += static_cast<std::size_t>(n); }

private:
    std::string _bytes;
    std::size_t _at = 0;
};

std::vector<std::string> info_lines(const Logger &logger) {
    std::vector<std::string> out;
    for (const auto &entry : logger.entries())
        if (entry.level == LogLevel::INFO) out.push_back(entry.message);
    return out;
}

std::vector<std::string> problem_lines(const Logger &logger) {
    std::vector<std::string> out;
    for (const auto &entry : logger.entries())
        if (entry.level == LogLevel::ERROR || entry.level == LogLevel::WARNING)
            out.push_back(log_level_to_string(entry.level) + ": " + entry.message);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Delimiter and encoding

TEST(TextInputSetup, DelimiterInference) {
    struct Case {
        std::string sample;
        bool quotes;
        char delimiter;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"a,b,c\nd,e,f\ng,h,i\n", true, ',', "Selected delimiter: comma"},
        {"a;b;c;d,e,f,g\na;b;c;d,e\na;b;c;d,e,f,g,h\n", true, ';', "Selected delimiter: \";\""},
        {"\"a,b\";c\n\"d,e\";f\n", true, ';', "Selected delimiter: \";\""},
        {"\"a,b\";c\n\"d,e\";f\n", false, ',', "Selected delimiter: comma"},
        {"\"a\nb\",c;d\n\"e\nf\",g;h\n", true, ',', "Selected delimiter: comma"},
        {"x;y|z|w\n", true, '|', "Selected delimiter: \"|\""},
        {"no line feed, at all", true, '\t', "Using default delimiter: tab"},
        {"a,b;c\nd,e;f\n", true, ',', "Selected delimiter: comma"},
        {"a\tb\nc\td\n", true, '\t', "Selected delimiter: tab"},
        {"a~b\nc~d\n", true, '~', "Selected delimiter: \"~\""},
        {"plain\nwords\n", true, '\t', "Using default delimiter: tab"},
    };
    for (const auto &c : cases) {
        Logger logger = quiet_logger();
        EXPECT_EQ(infer_delimiter(c.sample.data(), c.sample.size(), c.quotes, logger), c.delimiter) << c.sample;
        EXPECT_THAT(info_lines(logger), ElementsAre(c.log)) << c.sample;
    }
    EXPECT_EQ(delimiter_name('|'), "\"|\"");
    EXPECT_EQ(default_delimiters()[0], '\t');
}

TEST(TextInputSetup, DelimiterOfSourcesThatCannotReset) {
    TextReader reader;
    reader.finish_setting_up();
    Logger logger = quiet_logger();
    OnceSource stdin_like("a,b\nc,d\n");
    EXPECT_EQ(reader.choose_delimiter(stdin_like, logger), '\t');
    EXPECT_THAT(info_lines(logger), ElementsAre("Cannot infer delimiter (source is not resettable). Using default."));
    const std::string text = "a,b\nc,d\n";
    IO::MemorySource source(text.data(), text.data() + text.size());
    EXPECT_EQ(reader.choose_delimiter(source, logger), ',');
    char first;
    EXPECT_EQ(source.try_read(&first, 1), 1u);
    EXPECT_EQ(first, 'a') << "the sample is read from a source left at its start";
}

TEST(TextInputSetup, EncodingDetection) {
    struct Case {
        std::string bytes;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"plain,ascii\ntext,only\n", "cp-1252"},
        {"caf\xC3\xA9,na\xC3\xAFve,\xE2\x82\xAC 5\nd\xC3\xA9j\xC3\xA0 vu,\xC3\xBC\xC3\xB6\xC3\xA4\n", "UTF-8"},
    };
    for (const auto &c : cases) {
        IO::MemorySource source(c.bytes.data(), c.bytes.data() + c.bytes.size());
        Logger logger = quiet_logger();
        EXPECT_EQ(detect_encoding(source, &logger), c.name);
        EXPECT_THAT(info_lines(logger), ElementsAre("No encoding specified, but the input looks like " + c.name));
        EXPECT_EQ(source.position(), 0u);
    }
    OnceSource once("abc");
    EXPECT_EQ(detect_encoding(once, nullptr), "");
    EXPECT_TRUE(is_ascii_encoding_name("US-ASCII"));
    EXPECT_TRUE(is_ascii_encoding_name("ANSI_X3.4-1968"));
    EXPECT_FALSE(is_ascii_encoding_name("us-ascii"));
}

// ---------------------------------------------------------------------------------------------
// Set-up and column names

TEST(TextReader, SettersOnlyWhileSettingUp) {
    TextReader reader;
    reader.set_trim(false);
    reader.finish_setting_up();
    reader.finish_setting_up();
    try {
        reader.set_trim(true);
        FAIL();
    } catch (const InternalError &e) {
        EXPECT_STREQ(e.what(), "[internal error] Cannot modify TextReader while it is working.");
    }
    EXPECT_THROW(reader.set_locale("de_DE"), InternalError);
}

std::set<std::string> names_of(TextReader &reader, const std::string &text) {
    IO::MemorySource source(text.data(), text.data() + text.size());
    Logger logger = quiet_logger();
    std::set<std::string> out;
    const std::optional<std::set<Name>> names = reader.read_column_names(source, "names.csv", logger);
    for (const Name &name : *names) out.insert(name.text());
    return out;
}

TEST(TextReader, ColumnNames) {
    {
        TextReader reader;
        EXPECT_EQ(names_of(reader, "a,b,a\n1,2,3\n"), (std::set<std::string>{"a", "b"}));
    }
    {
        TextReader reader;
        reader.set_headers(false);
        reader.add_input_column(Name("x"));
        reader.add_input_column(Name("y"));
        EXPECT_EQ(names_of(reader, "1,2,3,4\n"), (std::set<std::string>{"x", "y", "Column 3", "Column 4"}));
    }
    {
        TextReader reader;
        reader.set_headers(false);
        EXPECT_EQ(names_of(reader, "1,2,3,4\n"), (std::set<std::string>{"Column 1", "Column 2", "Column 3", "Column 4"}));
        reader.add_dropped_column(Name("COLUMN 2"));
        EXPECT_EQ(names_of(reader, "1,2,3,4\n"), (std::set<std::string>{"Column 1", "Column 3", "Column 4"}));
    }
    {
        TextReader reader;
        reader.add_dropped_column(Name("AMOUNT"));
        EXPECT_EQ(names_of(reader, "amount,price\n"), (std::set<std::string>{"price"}));
    }
    for (bool headers : {true, false}) {
        TextReader reader;
        reader.set_headers(headers);
        try {
            names_of(reader, "");
            FAIL();
        } catch (const VantrelError &e) {
            EXPECT_EQ(e.full_message(), headers ? "names.csv:1: Could not read column headers: file is empty"
                                                : "names.csv:1: Could not read first row: file is empty");
        }
    }
    TextReader reader;
    reader.set_headers(false);
    OnceSource stdin_like("1\t2\n");
    Logger logger = quiet_logger();
    try {
        reader.read_column_names(stdin_like, "stdin", logger);
        FAIL();
    } catch (const InternalError &e) {
        EXPECT_STREQ(e.what(), "[internal error] cannot reset this source - try specifying column names");
    }
}

// ---------------------------------------------------------------------------------------------
// Sequential reads

struct Read {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> cells;
    std::vector<Table::ColumnType> types;
    Table::TableProperties properties;
    std::vector<Table::ColumnProperties> column_properties;
    std::unordered_set<std::string> first_line;
    Logger logger = quiet_logger();
};

Read read_text(const std::string &text, const std::function<void(TextReader &)> &setup = {},
               IO::Source *source = nullptr, std::optional<std::int64_t> mtime = std::nullopt) {
    TextReader reader;
    if (setup) setup(reader);
    reader.finish_setting_up();
    IO::MemorySource memory(text.data(), text.data() + text.size());
    SourceTextReaderInput input(source ? *source : memory, "input.csv", mtime);
    Read r;
    Env env(r.logger);
    Table::Calendar::CalendarManager calendars;
    TextReader::ReadResult result = reader.read(input, env, calendars, r.logger);
    r.first_line = result.first_line_texts;
    r.properties = result.table.table_properties();
    for (unsigned c = 0; c < result.table.column_count(); ++c) {
        r.names.push_back(result.table.column_name(c).text());
        r.column_properties.push_back(result.table.column_properties(c));
    }
    auto raw = release_table(result.table);
    for (const auto &column : raw.columns) {
        r.cells.push_back(column_texts(column));
        r.types.push_back(column.type());
    }
    return r;
}

TEST(TextReader, HeaderColumnsInOrder) {
    const Read r = read_text("a,b,c\n1,x,2.5\n2,y,3\n");
    EXPECT_EQ(r.names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(r.first_line, (std::unordered_set<std::string>{"a", "b", "c"}));
    EXPECT_EQ(r.cells, (std::vector<std::vector<std::string>>{{"1", "2"}, {"x", "y"}, {"f:250", "f:300"}}));
    EXPECT_EQ(*r.properties.system().find(Name("_text_delimiter")), ",");
    EXPECT_EQ(*r.properties.system().find(Name("_text_encoding")), "cp-1252");
    EXPECT_TRUE(r.properties.system().has(Table::TableProperties::LOCALE_PROPERTY));
    EXPECT_THAT(info_lines(r.logger), Contains("Reading input.csv..."));
    EXPECT_THAT(info_lines(r.logger), Contains("  100% (3 lines)"));
}

TEST(TextReader, TabSeparatedAsciiProperties) {
    const Read r = read_text("a\tb\n1\t2\n");
    EXPECT_EQ(*r.properties.system().find(Name("_text_encoding")), "cp-1252");
    EXPECT_EQ(*r.properties.system().find(Name("_text_delimiter")), "\t");
}

TEST(TextReader, DeclaredAndOtherColumns) {
    auto declare = [](bool include_others) {
        return [include_others](TextReader &reader) {
            reader.add_declared_column(Name("c"));
            reader.add_declared_column(Name("a"));
            ReaderBaseColumn integer;
            integer.type = ChunkVectorType::integer;
            reader.set_column_settings(Name("A"), integer);
            if (include_others) reader.set_include_other_columns();
        };
    };
    const Read without = read_text("a,b,c\n1,2,3\n", declare(false));
    EXPECT_EQ(without.names, (std::vector<std::string>{"c", "a"}));
    EXPECT_TRUE(without.types[1].is_integer());
    EXPECT_TRUE(problem_lines(without.logger).empty());
    const Read with = read_text("a,b,c\n1,2,3\n", declare(true));
    EXPECT_EQ(with.names, (std::vector<std::string>{"c", "a", "b"}));
}

TEST(TextReader, RepeatedHeaderNames) {
    const Read r = read_text("x,X,y\n1,2,3\n");
    EXPECT_EQ(r.names, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(r.cells, (std::vector<std::vector<std::string>>{{"1"}, {"3"}}));
    EXPECT_THAT(problem_lines(r.logger),
                ElementsAre("WARNING: Ignoring input column 2 \"X\" which has the same name as an earlier column"));
}

TEST(TextReader, HeaderlessInputs) {
    const Read r = read_text("1,2,3\n4,5,6", [](TextReader &reader) { reader.set_headers(false); });
    EXPECT_EQ(r.names, (std::vector<std::string>{"Column 1", "Column 2", "Column 3"}));
    EXPECT_EQ(r.cells[0], (std::vector<std::string>{"1", "4"}));
    EXPECT_EQ(r.first_line, (std::unordered_set<std::string>{"1", "2", "3"}));

    OnceSource stdin_like("1,2\n3,4\n");
    const Read named = read_text("", [](TextReader &reader) {
        reader.set_headers(false);
        reader.set_delimiter(',');
        reader.add_input_column(Name("p"));
        reader.add_input_column(Name("q"));
    }, &stdin_like);
    EXPECT_EQ(named.names, (std::vector<std::string>{"p", "q"}));
    EXPECT_EQ(named.cells, (std::vector<std::vector<std::string>>{{"1", "3"}, {"2", "4"}}));

    OnceSource unnamed("1,2\n");
    EXPECT_THROW(read_text("", [](TextReader &reader) { reader.set_headers(false); }, &unnamed), InternalError);
}

TEST(TextReader, ProblemLines) {
    const Read r = read_text("a,b,c\n1,2,3\n\n1,2\n\"\"\n1,2,3,4\n7,8,9");
    EXPECT_EQ(r.cells, (std::vector<std::vector<std::string>>{{"1", "1", "1", "7"}, {"2", "2", "2", "8"},
                                                                {"3", "<null>", "3", "9"}}));
    EXPECT_EQ(problem_lines(r.logger), (std::vector<std::string>{
                                           "WARNING: input.csv:3: Empty line",
                                           "ERROR: input.csv:4: Not enough fields: expected 3, got 2",
                                           "WARNING: input.csv:5: Empty line",
                                           "WARNING: input.csv:6: Too many fields: expected 3, got 4",
                                       }));
}

TEST(TextReader, LineWarningsLimit) {
    std::string text = "a,b,c\n";
    for (int i = 0; i < 5; ++i) text += "1,2,3,4\n";
    text += "1\n";
    const std::string summary = "WARNING: Warning limit (2) for problematic lines was exceeded";
    const Read two = read_text(text, [](TextReader &reader) { reader.set_line_warnings_limit(2); });
    EXPECT_EQ(problem_lines(two.logger), (std::vector<std::string>{
                                             "WARNING: input.csv:2: Too many fields: expected 3, got 4",
                                             "WARNING: input.csv:3: Too many fields: expected 3, got 4",
                                             "ERROR: input.csv:7: Not enough fields: expected 3, got 1",
                                             summary,
                                         }));
    EXPECT_EQ(two.logger.entries()[two.logger.entries().size() - 2].details, "");
    const Read five = read_text(text, [](TextReader &reader) { reader.set_line_warnings_limit(5); });
    EXPECT_EQ(problem_lines(five.logger).size(), 6u) << "all five warnings and the error, and no summary";
    const Read zero = read_text("a\n1\n", [](TextReader &reader) { reader.set_line_warnings_limit(0); });
    EXPECT_TRUE(problem_lines(zero.logger).empty()) << "no summary when nothing was left out";
    const Read negative = read_text(text, [](TextReader &reader) { reader.set_line_warnings_limit(-1); });
    EXPECT_EQ(problem_lines(negative.logger), (std::vector<std::string>{"ERROR: input.csv:7: Not enough fields: expected 3, got 1"}));
}

TEST(TextReader, RowLimit) {
    std::string text = "n\n";
    for (int i = 1; i <= 30; ++i) text += std::to_string(i) + (i % 3 == 0 ? "\n\n" : "\n");
    const Read r = read_text(text, [](TextReader &reader) { reader.set_row_limit(10); });
    EXPECT_EQ(r.cells[0].size(), 10u);
    EXPECT_EQ(r.cells[0].back(), "10");
}

TEST(TextReader, FilenameAndModifiedColumns) {
    const Read r = read_text("a\n1\n2\n", [](TextReader &reader) {
        reader.set_filename_column(Name("file"));
        reader.set_modified_column(Name("when"));
    }, nullptr, 86400);
    EXPECT_EQ(r.names, (std::vector<std::string>{"a", "file", "when"}));
    EXPECT_EQ(r.cells[1], (std::vector<std::string>{"input.csv", "input.csv"}));
    EXPECT_EQ(r.cells[2], (std::vector<std::string>{"1970/01/02 00:00:00", "1970/01/02 00:00:00"}));
    const Read no_time = read_text("a\n1\n", [](TextReader &reader) { reader.set_modified_column(Name("when")); });
    EXPECT_EQ(no_time.cells[1], (std::vector<std::string>{"<null>"}));
    for (const char *name : {"A", "a"}) {
        try {
            read_text("a\n1\n", [name](TextReader &reader) { reader.set_filename_column(Name(name)); });
            FAIL();
        } catch (const VantrelError &e) {
            EXPECT_EQ(e.full_message(),
                      "input.csv: This text-input has a column with the same name as the requested filename-column");
        }
    }
    EXPECT_THROW(read_text("a\n1\n", [](TextReader &reader) { reader.set_modified_column(Name("A")); }), VantrelError);
}

TEST(TextReader, EncodingSetting) {
    const Read utf8 = read_text("a\n\xC3\xA9\n", [](TextReader &reader) { reader.set_encoding("utf8"); });
    EXPECT_THAT(info_lines(utf8.logger), Contains("Using encoding UTF-8"));
    EXPECT_EQ(utf8.cells[0], (std::vector<std::string>{"\xC3\xA9"}));
    try {
        read_text("a\n1\n", [](TextReader &reader) { reader.set_encoding("no-such-encoding"); });
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_THAT(e.what(), HasSubstr("Cannot handle encoding 'no-such-encoding'"));
    }
}

TEST(TextReader, RefusedSetups) {
    EXPECT_THROW(read_text("a\n", [](TextReader &reader) { reader.set_fixed_width(true); }), InternalError);
    EXPECT_THROW(read_text("a\n", [](TextReader &reader) { reader.add_column_width(3); }), InternalError);
    EXPECT_THROW(read_text("a\n", [](TextReader &reader) { reader.add_input_column(Name("x")); }), InternalError);
    try {
        read_text("");
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_EQ(e.full_message(), "input.csv:1: Could not read column headers: file is empty");
    }
    TextReader still_setting_up;
    Logger logger = quiet_logger();
    Env env(logger);
    Table::Calendar::CalendarManager calendars;
    const std::string text = "a\n";
    MemoryTextReaderInput input(text.data(), text.size(), "x");
    EXPECT_THROW(still_setting_up.read_split({&input}, false, env, calendars, logger), AssertionFailureError);
    still_setting_up.finish_setting_up();
    EXPECT_THROW(still_setting_up.read_split({}, false, env, calendars, logger), AssertionFailureError);
}

// ---------------------------------------------------------------------------------------------
// Reads in pieces

struct SplitRead {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> cells;
    std::vector<ChunkVectorType> types;
    std::vector<Table::ColumnProperties> column_properties;
    Table::TableProperties properties;
    std::vector<std::string> problems;
    std::size_t pieces = 0;
};

SplitRead read_in_pieces(const std::string &text, unsigned pieces, const std::function<void(TextReader &)> &setup = {}) {
    TextReader reader;
    if (setup) setup(reader);
    reader.finish_setting_up();
    Logger logger = quiet_logger();
    Env env(logger);
    Table::Calendar::CalendarManager calendars;
    const std::vector<TextPiece> cut = reader.cut_pieces(text.data(), text.size(), pieces, env);
    std::vector<std::unique_ptr<MemoryTextReaderInput>> inputs;
    std::vector<TextReaderInput *> pointers;
    for (const TextPiece &piece : cut) {
        inputs.push_back(std::make_unique<MemoryTextReaderInput>(text.data() + piece.offset, piece.size, "big.csv"));
        pointers.push_back(inputs.back().get());
    }
    ReadSplitResult split = reader.read_split(pointers, true, env, calendars, logger);
    SplitRead r;
    r.pieces = cut.size();
    r.properties = split.properties;
    for (ReadSplitResultColumn &column : split.columns) {
        std::vector<ReadSplitResultColumn> one;
        one.push_back(std::move(column));
        CombinedSplitResultColumn combined = reader.combine_read_split_result_column(std::move(one), env, calendars);
        EXPECT_EQ(combined.chunk_vectors.size(), cut.size());
        r.names.push_back(combined.name.text());
        r.column_properties.push_back(combined.properties);
        r.types.push_back(combined.chunk_vectors[0]->type());
        std::vector<std::string> cells;
        for (auto &vector : combined.chunk_vectors) {
            EXPECT_EQ(vector->type(), r.types.back());
            std::vector<std::unique_ptr<ChunkTable::TypedChunkVector>> v;
            v.push_back(std::move(vector));
            Table::TableProperties tp;
            tp.set_locale("en_US");
            ChunkTable::ChunkTable table(tp, {Name("x")}, std::move(v), {Table::ColumnProperties()});
            auto raw = release_table(table);
            for (auto &cell : column_texts(raw.columns[0])) cells.push_back(cell);
        }
        r.cells.push_back(std::move(cells));
    }
    for (const auto &entry : logger.entries())
        // Which similar pairs a column reports depends on how its texts fall into pieces; every
        // other problem must be the same.
        if ((entry.level == LogLevel::ERROR || entry.level == LogLevel::WARNING) &&
            entry.message.find("suspiciously similar") == std::string::npos)
            r.problems.push_back(log_level_to_string(entry.level) + ": " + entry.message);
    return r;
}

void expect_same_read(const SplitRead &a, const SplitRead &b, const std::string &what) {
    EXPECT_EQ(a.names, b.names) << what;
    EXPECT_EQ(a.cells, b.cells) << what;
    EXPECT_EQ(a.types, b.types) << what;
    EXPECT_EQ(a.column_properties, b.column_properties) << what;
    EXPECT_TRUE(Table::NameStringMap::compare(a.properties.system(), b.properties.system()) == 0) << what;
    EXPECT_EQ(a.problems, b.problems) << what;
}

std::string generated_text(unsigned seed, std::size_t rows, bool with_problems) {
    std::mt19937 random(seed);
    std::string text = "id,amount,price,name,when,note\n";
    for (std::size_t i = 0; i < rows; ++i) {
        text += std::to_string(i) + ",";
        text += std::to_string(static_cast<int>(random() % 20000) - 10000) + ",";
        text += std::to_string(random() % 1000) + "." + std::to_string(random() % 100) + ",";
        text += "name" + std::to_string(random() % 50) + ",";
        text += "2021-" + std::to_string(random() % 12 + 1) + "-" + std::to_string(random() % 28 + 1) + ",";
        const unsigned kind = random() % 10;
        if (kind == 0)
            text += "\"quoted, with\ncomma and \"\"line\"\"\"";
        else if (kind == 1)
            text += "\"x\r\ny\"";
        else
            text += "n" + std::to_string(random() % 7);
        if (with_problems) {
            const unsigned problem = random() % 97;
            if (problem == 0) text += ",extra";
            if (problem == 1) text += "\n";
        }
        text += random() % 3 == 0 ? "\r\n" : "\n";
        if (with_problems && random() % 211 == 0) text += "1,2\n";
    }
    return text;
}

TEST(TextReaderSplit, PiecesGiveTheReadOfOnePiece) {
    for (bool problems : {false, true}) {
        const std::string text = generated_text(problems ? 3 : 2, 20000, problems);
        const SplitRead one = read_in_pieces(text, 1);
        EXPECT_EQ(one.pieces, 1u);
        EXPECT_EQ(one.types, (std::vector<ChunkVectorType>{ChunkVectorType::integer, ChunkVectorType::integer,
                                                           ChunkVectorType::fixed100, ChunkVectorType::string,
                                                           ChunkVectorType::date, ChunkVectorType::string}));
        for (unsigned pieces : {4u, 16u}) {
            const SplitRead split = read_in_pieces(text, pieces);
            EXPECT_EQ(split.pieces, pieces);
            expect_same_read(one, split, std::to_string(pieces) + " pieces");
        }
        if (problems) {
            EXPECT_FALSE(one.problems.empty());
            const SplitRead limited_one = read_in_pieces(text, 1, [](TextReader &r) { r.set_line_warnings_limit(3); });
            const SplitRead limited = read_in_pieces(text, 16, [](TextReader &r) { r.set_line_warnings_limit(3); });
            expect_same_read(limited_one, limited, "line warnings limit 3");
        }
    }
}

TEST(TextReaderSplit, ProblemLinesCarryWholeInputLineNumbers) {
    std::string text = "a,b\n";
    for (int i = 2; i <= 4000; ++i) text += i == 3300 ? "1\n" : (i == 2500 ? "1,2,3\n" : "1,2\n");
    const SplitRead split = read_in_pieces(text, 4);
    ASSERT_EQ(split.pieces, 4u);
    EXPECT_EQ(split.problems, (std::vector<std::string>{"WARNING: big.csv:2500: Too many fields: expected 2, got 3",
                                                        "ERROR: big.csv:3300: Not enough fields: expected 2, got 1"}));
}

TEST(TextReaderSplit, ColumnPartsSettleOnOneType) {
    std::string text = "v\n";
    for (int i = 0; i < 4000; ++i) text += std::to_string(i) + "\n";
    text += "0.125\n";
    const SplitRead split = read_in_pieces(text, 4);
    ASSERT_EQ(split.pieces, 4u);
    EXPECT_EQ(split.types[0], ChunkVectorType::double_);
    EXPECT_EQ(split.cells[0].back(), "d:0.125");
    EXPECT_EQ(split.cells[0][1], "d:1");
}

TEST(TextReaderSplit, CombiningChecksTheEntries) {
    TextReader reader;
    reader.finish_setting_up();
    Logger logger = quiet_logger();
    Env env(logger);
    Table::Calendar::CalendarManager calendars;
    EXPECT_THROW(reader.combine_read_split_result_column({}, env, calendars), AssertionFailureError);
    std::vector<ReadSplitResultColumn> bits(2);
    bits[0].name = Name("Amount");
    bits[1].name = Name("Price");
    EXPECT_THROW(reader.combine_read_split_result_column(std::move(bits), env, calendars), AssertionFailureError);
}

// Texts with quotes everywhere (well-formed and not): pieces are cut only where a read of one
// piece has a record end, so cutting never changes what is read.
TEST(TextReaderSplit, CutterFollowsTheQuotingRules) {
    std::mt19937 random(5);
    const std::vector<std::string> atoms = {"a", "bb", " ", "\"", "\"\"", ",", "\n", "\r\n", "\r", "x\"y", "\" ,", "\"  z"};
    for (int round = 0; round < 60; ++round) {
        std::string text = "h1,h2,h3\n";
        const int n = 200 + static_cast<int>(random() % 2000);
        for (int i = 0; i < n; ++i) text += atoms[random() % atoms.size()];
        text += "\n";
        const SplitRead one = read_in_pieces(text, 1);
        for (unsigned pieces : {4u, 16u}) {
            const SplitRead split = read_in_pieces(text, pieces);
            expect_same_read(one, split, "round " + std::to_string(round));
        }
    }
}

TEST(TextReaderSplit, CutPositions) {
    Logger logger = quiet_logger();
    Env env(logger);
    const std::string text = "a,b\n\"1\n2\n3\",x\n4,y\n5,z\n";
    // Cuts fall after record ends only: never after the line feeds inside the quoted field.
    const auto pieces = cut_text_pieces(text.data(), text.size(), 8, ',', true, "UTF-8", env);
    std::uint64_t at = 0;
    for (const TextPiece &piece : pieces) {
        EXPECT_EQ(piece.offset, at);
        at += piece.size;
        const std::uint64_t end = piece.offset + piece.size;
        EXPECT_TRUE(end == 4 || end == 14 || end == 18 || end == text.size()) << end;
    }
    EXPECT_EQ(at, text.size());
    // With quoting off, every line feed ends a record.
    const auto unquoted = cut_text_pieces(text.data(), text.size(), 8, ',', false, "UTF-8", env);
    EXPECT_GT(unquoted.size(), pieces.size());
    // Encodings whose line feeds cannot be seen in the bytes are not cut.
    EXPECT_EQ(cut_text_pieces(text.data(), text.size(), 8, ',', true, "UTF-16LE", env).size(), 1u);
    // Nor those whose second bytes may look like ASCII punctuation.
    EXPECT_EQ(cut_text_pieces(text.data(), text.size(), 8, ',', true, "GBK", env).size(), 1u);
    EXPECT_GT(cut_text_pieces(text.data(), text.size(), 8, ',', true, "windows-1252", env).size(), 1u);
    EXPECT_EQ(cut_text_pieces(text.data(), text.size(), 8, '"', true, "UTF-8", env).size(), 1u);
    EXPECT_EQ(cut_text_pieces(text.data(), text.size(), 1, ',', true, "UTF-8", env).size(), 1u);
    EXPECT_EQ(cut_text_pieces(text.data(), 0, 4, ',', true, "UTF-8", env), (std::vector<TextPiece>{{0, 0}}));
}

TEST(TextReaderSplit, ByteOrderMarkAndAQuoteRightAfterIt) {
    std::string text = "\xEF\xBB\xBF\"a\nb\",c\n";
    for (int i = 0; i < 300; ++i) text += "\"q" + std::to_string(i) + "\n\",z\n";
    const SplitRead one = read_in_pieces(text, 1, [](TextReader &r) { r.set_encoding("UTF-8"); });
    const SplitRead split = read_in_pieces(text, 16, [](TextReader &r) { r.set_encoding("UTF-8"); });
    EXPECT_GT(split.pieces, 1u);
    EXPECT_EQ(one.names, (std::vector<std::string>{"a\nb", "c"}));
    expect_same_read(one, split, "with a byte-order mark");
}

} // namespace

namespace {

// Compressed files read through their sources give the plain file's table; a damaged one stops
// the read with an error naming the file.
TEST(TextReaderSources, CompressedFilesReadLikeThePlainFile) {
    ScratchDir dir;
    std::string text = "id,name,amount\n";
    for (int i = 0; i < 50000; ++i) text += std::to_string(i) + ",n" + std::to_string(i % 97) + "," + std::to_string(i % 1000) + ".25\n";
    const std::string plain = dir.write("data.csv", text);
    const Read expected = read_text(text);
    for (const std::string &tool : {std::string("gzip"), std::string("zstd -q"), std::string("xz"), std::string("bzip2")}) {
        const std::string suffix = tool == "gzip" ? ".gz" : tool == "xz" ? ".xz" : tool == "bzip2" ? ".bz2" : ".zst";
        const std::string packed = plain + suffix;
        run_command(tool + " -c " + shell_quote(plain) + " > " + shell_quote(packed));
        auto source = open_file_source(packed);
        const Read r = read_text("", {}, source.get());
        EXPECT_EQ(r.cells, expected.cells) << tool;
        EXPECT_EQ(r.names, expected.names) << tool;
        const std::string bytes = read_file(packed);
        const std::string cut = dir.write("cut" + suffix, bytes.substr(0, bytes.size() / 2));
        try {
            auto damaged = open_file_source(cut);
            read_text("", {}, damaged.get());
            ADD_FAILURE() << "no error for " << cut;
        } catch (const VantrelError &e) {
            EXPECT_THAT(e.full_message(), ::testing::StartsWith(cut + ": ")) << tool;
        }
    }
}

} // namespace
