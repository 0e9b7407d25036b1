// The text lexer: the field and record rules as a table of cases, line numbers, byte-order marks,
// decoding through ICU (with Python's codecs as the oracle), the plain-ASCII path and where it
// must not be taken, the field size limit, and Python's csv module as the oracle of generated
// files.
#include "reader/text_lexer.hpp"

#include "tests/reader/reader_test_support.hpp"

#include "common/vantrel_error.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <random>

namespace {

using namespace Vantrel;
using namespace Vantrel::Reader;
using namespace VantrelTest;

TextLexerOptions csv_options(char delimiter = ',', bool quoting = true, std::string encoding = "UTF-8") {
    TextLexerOptions options;
    options.encoding = std::move(encoding);
    options.delimiter = delimiter;
    options.quoting = quoting;
    return options;
}

struct FieldCase {
    const char *name;
    std::string input;
    char delimiter;
    bool quoting;
    Records expected;
};

void PrintTo(const FieldCase &c, std::ostream *out) { *out << c.name; }

class LexerFieldCases : public ::testing::TestWithParam<FieldCase> {};

TEST_P(LexerFieldCases, CutsFieldsAndRecords) {
    const FieldCase &c = GetParam();
    const LexResult result = lex_all(c.input, csv_options(c.delimiter, c.quoting));
    EXPECT_EQ(result.records, c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LexerFieldCases,
    ::testing::Values(
        FieldCase{"two fields and a final line end", "a\tb\n", '\t', true, {{"a", "b"}}},
        FieldCase{"no final line end", "a,b\nc,d", ',', true, {{"a", "b"}, {"c", "d"}}},
        FieldCase{"delimiter before the line end", "a,\n", ',', true, {{"a", ""}}},
        FieldCase{"quoted delimiter and line ends", "\"a,b\",\"c\r\nd\"\ne\n", ',', true, {{"a,b", "c\nd"}, {"e"}}},
        FieldCase{"lone CR inside quotes", "\"x\ry\"\n", ',', true, {{"x\ny"}}},
        FieldCase{"doubled quote", "\"a\"\"b\",c\n", ',', true, {{"a\"b", "c"}}},
        FieldCase{"blanks around a quoted field vanish", "  \"a\"  ,b\n", ',', true, {{"a", "b"}}},
        FieldCase{"closing quote, blanks and text stay", "\"a\"  x\",b\n", ',', true, {{"a\"  x", "b"}}},
        FieldCase{"lone quote inside a quoted field", "\"a\"b\",c\n", ',', true, {{"a\"b", "c"}}},
        FieldCase{"quote inside an unquoted field", "a\"b,c\n", ',', true, {{"a\"b", "c"}}},
        FieldCase{"quotes off", "\"a,b\"\n", ',', false, {{"\"a", "b\""}}},
        FieldCase{"blanks around unquoted text stay", " a , b \n", ',', true, {{" a ", " b "}}},
        FieldCase{"blank delimiter", "a b  c\n", ' ', true, {{"a", "b", "", "c"}}},
        FieldCase{"CR, LF and CR LF each end a record", "a\rb\nc\r\nd", ',', true, {{"a"}, {"b"}, {"c"}, {"d"}}},
        FieldCase{"LF then CR ends two records", "a\n\rb\n", ',', true, {{"a"}, {""}, {"b"}}},
        FieldCase{"empty quoted field", "\"\",x\n\"\"\n", ',', true, {{"", "x"}, {""}}},
        FieldCase{"NUL bytes stay in the text", std::string("a\0b,c\n", 6), ',', true,
                  {{std::string("a\0b", 3), "c"}}}),
    [](const auto &info) {
        std::string name = info.param.name;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(TextLexer, EmptySourceGivesOneEmptyFinalField) {
    const std::string empty;
    IO::MemorySource source(empty.data(), empty.data());
    TextLexer lexer(source, "empty.csv", csv_options(), quiet_logger());
    ASSERT_TRUE(lexer.next_field());
    EXPECT_EQ(lexer.text(), "");
    EXPECT_TRUE(lexer.end_of_record);
    EXPECT_TRUE(lexer.end_of_input);
    EXPECT_FALSE(lexer.next_field());
    EXPECT_FALSE(lexer.next_field());
}

TEST(TextLexer, FinalLineEndIsFollowedByAnEmptyFieldThatEndsTheInput) {
    const std::string text = "a\tb\n";
    IO::MemorySource source(text.data(), text.data() + text.size());
    TextLexer lexer(source, "t.tsv", csv_options('\t'), quiet_logger());
    ASSERT_TRUE(lexer.next_field());
    EXPECT_EQ(lexer.text(), "a");
    EXPECT_FALSE(lexer.end_of_record);
    ASSERT_TRUE(lexer.next_field());
    EXPECT_EQ(lexer.text(), "b");
    EXPECT_TRUE(lexer.end_of_record);
    EXPECT_FALSE(lexer.end_of_input);
    ASSERT_TRUE(lexer.next_field());
    EXPECT_EQ(lexer.text(), "");
    EXPECT_TRUE(lexer.end_of_record && lexer.end_of_input);
    EXPECT_FALSE(lexer.next_field());
    EXPECT_EQ(lexer.line(), 2);
}

TEST(TextLexer, LineNumbersCountLineEndsInsideQuotes) {
    const LexResult result = lex_all("a,\"x\ny\r\nz\"\nb,c\r\nd\n", csv_options());
    ASSERT_EQ(result.records.size(), 3u);
    EXPECT_EQ(result.records[0][1], "x\ny\nz");
    EXPECT_EQ(result.record_lines, (std::vector<std::int32_t>{1, 4, 5}));
}

TEST(TextLexer, UnterminatedQuoteRunsToTheEndAndIsReportedAtItsFirstLine) {
    const LexResult result = lex_all("a,b\nc,\"d\ne\nf\n", csv_options());
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(result.records[1], (std::vector<std::string>{"c", "d\ne\nf\n"}));
    ASSERT_EQ(result.log.size(), 1u);
    EXPECT_EQ(result.log[0], "ERROR: input.csv:2: Quoted field is not closed before the end of the input - check "
                             "for a missing end quote");
}

TEST(TextLexer, FieldSizeLimitAtItsBoundary) {
    for (bool quote : {false, true}) {
        TextLexerOptions options = csv_options();
        options.field_size_limit = 10;
        const std::string fits = quote ? "x\n\"12345678\"\n" : "x\n12345678\n";
        EXPECT_EQ(lex_all(fits, options).records.back()[0], "12345678");
        const std::string too_long = quote ? "x\n  \"123456789\"\n" : "x\n  123456789\n";
        IO::MemorySource source(too_long.data(), too_long.data() + too_long.size());
        TextLexer lexer(source, "big.csv", options, quiet_logger());
        ASSERT_TRUE(lexer.next_field());
        try {
            lexer.next_field();
            FAIL() << "no error";
        } catch (const VantrelError &e) {
            EXPECT_EQ(e.full_message(), quote ? "big.csv:2:1: Quoted field too large - check for missing end quote"
                                              : "big.csv:2:1: Field too large");
        }
    }
    EXPECT_EQ(TextLexerOptions().field_size_limit, std::size_t(1073741824));
}

TEST(TextLexer, UnterminatedQuoteBeyondTheLimitFailsBeforeReadingEverything) {
    TextLexerOptions options = csv_options();
    options.field_size_limit = 1000;
    std::string text = "\"" + std::string(5 << 20, 'x');
    IO::MemorySource source(text.data(), text.data() + text.size());
    TextLexer lexer(source, "q.csv", options, quiet_logger());
    EXPECT_THROW(lexer.next_field(), VantrelError);
    EXPECT_LT(lexer.field.size(), 2000u);
}

struct BomCase {
    const char *encoding;
    std::string bytes;
    Records expected;
};

TEST(TextLexer, ByteOrderMarksAreSkipped) {
    const std::vector<BomCase> cases = {
        {"UTF-8", "\xEF\xBB\xBF" "a,b\n", {{"a", "b"}}},
        {"UTF-8", "\xEF\xBB\xBF", {}},
        {"UTF-16BE", std::string("\xFE\xFF\0a\0,\0b", 8), {{"a", "b"}}},
        {"UTF-16LE", std::string("\xFF\xFE" "a\0,\0b\0", 8), {{"a", "b"}}},
        {"UTF-16", std::string("\xFF\xFE" "a\0", 4), {{"a"}}},
        {"UTF-16", std::string("\xFE\xFF\0a", 4), {{"a"}}},
        {"UTF-16LE", std::string("\xFF\xFE", 2), {}},
        // Not a mark for another encoding.
        {"ISO-8859-1", "\xEF\xBB\xBF" "a\n", {{"\xC3\xAF\xC2\xBB\xC2\xBF" "a"}}},
    };
    for (const auto &c : cases) EXPECT_EQ(lex_all(c.bytes, csv_options(',', true, c.encoding)).records, c.expected) << c.encoding;
}

// A source that hands out at most `step` bytes per read, to place block ends where a test wants.
class SteppedSource final : public IO::Source {
public:
    SteppedSource(std::string bytes, std::size_t step) : _bytes(std::move(bytes)), _step(step) {}
    std::uint64_t try_read(void *buffer, std::uint64_t n) override {
        const std::size_t k = std::min<std::size_t>({static_cast<std::size_t>(n), _step, _bytes.size() - _at});
        std::memcpy(buffer, _bytes.data() + _at, k);
        _at += k;
        return k;
    }
    void skip(std::uint64_t n) override { _at += static_cast<std::size_t>(n); }

private:
    std::string _bytes;
    std::size_t _step;
    std::size_t _at = 0;
};

Records lex_stepped(const std::string &bytes, std::size_t step, const std::string &encoding,
                    std::vector<std::string> *log = nullptr) {
    SteppedSource source(bytes, step);
    Logger logger = quiet_logger();
    TextLexer lexer(source, "s.csv", csv_options(',', true, encoding), logger);
    Records records(1);
    while (lexer.next_field()) {
        records.back().emplace_back(lexer.text());
        if (lexer.end_of_record && !lexer.end_of_input) records.emplace_back();
    }
    if (log) *log = log_lines(logger);
    return records;
}

TEST(TextLexer, PlainAsciiBlocksOfAStatefulEncodingStillGoThroughTheConverter) {
    // ISO-2022-JP writes Japanese text with 7-bit bytes and escape sequences: read in place they
    // would be garbage.
    const std::string bytes = "\x1b$B$3$s\x1b(B,x\n";
    EXPECT_FALSE(is_ascii_compatible_encoding("ISO-2022-JP"));
    EXPECT_EQ(lex_stepped(bytes, 1 << 20, "ISO-2022-JP"), (Records{{"\xE3\x81\x93\xE3\x82\x93", "x"}, {""}}));
    // UTF-16LE: the bytes "AA" are the character U+4141.
    EXPECT_EQ(lex_stepped("AAAA", 1 << 20, "UTF-16LE"), (Records{{"\xE4\x85\x81\xE4\x85\x81"}}));
}

TEST(TextLexer, PendingPartialCharacterIsNotSkippedByThePlainAsciiPath) {
    // The first block ends with the lead byte of a two-byte character; the next block is plain
    // ASCII. The held byte is decoded (as a bad sequence) before the ASCII text, not dropped.
    std::vector<std::string> log;
    EXPECT_EQ(lex_stepped("ab\xC3" "cd\n", 3, "UTF-8", &log), (Records{{"ab\xEF\xBF\xBD" "cd"}, {""}}));
    EXPECT_EQ(log.size(), 1u);
    // A character split across two blocks is decoded whole.
    EXPECT_EQ(lex_stepped("ab\xC3\xA9" "cd\n", 3, "UTF-8"), (Records{{"ab\xC3\xA9" "cd"}, {""}}));
}

TEST(TextLexer, TruncatedCharacterAtTheEndIsADecodingError) {
    std::vector<std::string> log;
    EXPECT_EQ(lex_stepped("a,b\xE2\x82", 1 << 20, "UTF-8", &log), (Records{{"a", "b\xEF\xBF\xBD"}}));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "ERROR: s.csv:1: Character decoding error: The specified encoding \"UTF-8\" may not be correct.");
}

TEST(TextLexer, InvalidUtf8GivesOneErrorPerLine) {
    const LexResult result = lex_all("ok\nbad \xFF and \xFE\ngood\n\xC0\xC1\n", csv_options());
    EXPECT_EQ(result.records, (Records{{"ok"}, {"bad \xEF\xBF\xBD and \xEF\xBF\xBD"}, {"good"}, {"\xEF\xBF\xBD\xEF\xBF\xBD"}}));
    EXPECT_EQ(result.log,
              (std::vector<std::string>{
                  "ERROR: input.csv:2: Character decoding error: The specified encoding \"UTF-8\" may not be correct.",
                  "ERROR: input.csv:4: Character decoding error: The specified encoding \"UTF-8\" may not be correct."}));
}

TEST(TextLexer, DecodingErrorsGoToTheProblemSinkWhenOneIsGiven) {
    const std::string bytes = "a\n\xFF\n";
    IO::MemorySource source(bytes.data(), bytes.data() + bytes.size());
    Logger logger = quiet_logger();
    std::vector<std::pair<std::uint32_t, std::string>> problems;
    TextLexer lexer(source, "p.csv", TextLexerOptions{}, logger,
                    [&](LogLevel level, std::uint32_t line, const std::string &text) {
                        EXPECT_EQ(level, LogLevel::ERROR);
                        problems.emplace_back(line, text);
                    });
    while (lexer.next_field()) {
    }
    EXPECT_TRUE(logger.entries().empty());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].first, 2u);
    EXPECT_EQ(problems[0].second, "Character decoding error: You may need to specify an encoding");
}

TEST(TextLexer, UnknownEncodingIsRefused) {
    const std::string empty;
    IO::MemorySource source(empty.data(), empty.data());
    try {
        TextLexer lexer(source, "x", csv_options(',', true, "no-such-encoding"), quiet_logger());
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("Cannot handle encoding 'no-such-encoding': ICU error "));
    }
}

TEST(TextLexer, EncodingNames) {
    EXPECT_EQ(iana_encoding_name("utf8"), "UTF-8");
    EXPECT_EQ(iana_encoding_name("latin1"), "ISO_8859-1:1987");
    EXPECT_EQ(iana_encoding_name("cp-1252"), "windows-1252");
    EXPECT_EQ(iana_encoding_name("no-such-encoding"), "???");
    EXPECT_TRUE(is_ascii_compatible_encoding("UTF-8"));
    EXPECT_TRUE(is_ascii_compatible_encoding("windows-1252"));
    EXPECT_TRUE(is_ascii_compatible_encoding("EUC-JP"));
    EXPECT_TRUE(is_ascii_compatible_encoding("GBK"));
    // ICU's Shift_JIS writes 0x5C and 0x7E as yen sign and overline.
    EXPECT_FALSE(is_ascii_compatible_encoding("Shift_JIS"));
    EXPECT_FALSE(is_ascii_compatible_encoding("UTF-16"));
    EXPECT_FALSE(is_ascii_compatible_encoding("UTF-7"));
    EXPECT_FALSE(is_ascii_compatible_encoding("ibm-037"));
    EXPECT_FALSE(is_ascii_compatible_encoding("no-such-encoding"));
    EXPECT_TRUE(is_ascii_transparent_encoding("UTF-8"));
    EXPECT_TRUE(is_ascii_transparent_encoding("ISO-8859-1"));
    EXPECT_TRUE(is_ascii_transparent_encoding("windows-1252"));
    EXPECT_FALSE(is_ascii_transparent_encoding("GBK"));
    EXPECT_FALSE(is_ascii_transparent_encoding("UTF-16LE"));
}

TEST(TextLexer, LongFieldsAcrossManyBlocks) {
    std::string big(3 * 1048576 + 17, 'x');
    for (std::size_t i = 0; i < big.size(); i += 1000) big[i] = 'y';
    const std::string text = "\"" + big + "\",\xC3\xA9\n" + big + "\n";
    const LexResult result = lex_all(text, csv_options());
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_EQ(result.records[0][0], big);
    EXPECT_EQ(result.records[0][1], "\xC3\xA9");
    EXPECT_EQ(result.records[1][0], big);
}

// Python's codecs decode the same bytes to the same text, block ends and all.
TEST(TextLexer, DecodesLikePythonCodecs) {
    if (python3().empty()) GTEST_SKIP() << "PYTHON3 not set";
    ScratchDir dir;
    const std::string script = R"PY(
import random, sys, json
out = sys.argv[1]
rng = random.Random(7)
alphabet = [chr(c) for c in range(0x20, 0x7f) if chr(c) not in ',"'] + list("äöüßéèçñÆØÅ€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ¡¢£¤¥¦§¨©ª«¬®¯°±²³´µ¶·¸¹º»¼½¾¿")
wide = alphabet + list("日本語テキスト中文한국어") + ["\U0001F600"]
cases = []
for enc, with_bom, chars in [("cp1252", False, alphabet), ("latin-1", False, None), ("utf-16-le", True, wide),
                             ("utf-16-be", True, wide), ("utf-8", True, wide)]:
    if chars is None:
        chars = [chr(c) for c in range(0x20, 0x100) if chr(c) not in ',"\x7f']
    rows = [[''.join(rng.choice(chars) for _ in range(rng.randint(0, 30))) for _ in range(rng.randint(1, 5))]
            for _ in range(300)]
    text = ''.join(','.join(r) + '\n' for r in rows)
    data = text.encode(enc)
    if with_bom:
        data = {"utf-16-le": b"\xff\xfe", "utf-16-be": b"\xfe\xff", "utf-8": b"\xef\xbb\xbf"}[enc] + data
    path = out + "/" + enc + ".txt"
    open(path, "wb").write(data)
    # The oracle: Python decodes the bytes.
    decoded = data.decode({"utf-8": "utf-8-sig"}.get(enc, enc))
    if decoded.startswith("\ufeff"):
        decoded = decoded[1:]
    cases.append({"encoding": enc, "path": path, "rows": [line.split(',') for line in decoded.split('\n')[:-1]]})
print(json.dumps(cases))
)PY";
    const auto cases = nlohmann::json::parse(run_python(dir, script, shell_quote(dir.path())));
    ASSERT_EQ(cases.size(), 5u);
    for (const auto &c : cases) {
        const std::string encoding = c["encoding"].get<std::string>();
        const std::string bytes = read_file(c["path"].get<std::string>());
        Records expected;
        for (const auto &row : c["rows"]) expected.push_back(row.get<std::vector<std::string>>());
        // Whole, and in blocks of 4093 bytes so that characters straddle block ends.
        const std::string icu_name = encoding == "latin-1" ? "ISO-8859-1" : encoding;
        LexResult whole = lex_all(bytes, csv_options(',', true, icu_name));
        EXPECT_EQ(whole.records, expected) << encoding;
        EXPECT_TRUE(whole.log.empty()) << encoding;
        Records stepped = lex_stepped(bytes, 4093, icu_name);
        stepped.pop_back(); // the empty field after the final line end
        EXPECT_EQ(stepped, expected) << encoding;
    }
}

// Generated files (doubled quotes, delimiters and line ends inside quotes, empty fields, with and
// without a final line end) read as Python's csv module reads them; CR LF inside a quoted field
// reads as LF here.
TEST(TextLexer, RecordsEqualPythonCsvOnGeneratedFiles) {
    if (python3().empty()) GTEST_SKIP() << "PYTHON3 not set";
    ScratchDir dir;
    const std::string script = R"PY(
import csv, io, json, random, sys
out = sys.argv[1]
rng = random.Random(11)
pieces = ['a', 'b', 'xyz', ' ', '"', '""', '\r\n', '\n', 'é', '12.5', '-3', '', 'q"r']
cases = []
for k in range(40):
    delimiter = rng.choice([',', ';', '\t', '|'])
    rows = []
    for _ in range(rng.randint(1, 60)):
        row = [''.join(rng.choice(pieces + [delimiter]) for _ in range(rng.randint(0, 4))) for _ in range(rng.randint(1, 6))]
        if len(row) == 1 and row[0] == '':
            row.append('x')
        rows.append(row)
    buffer = io.StringIO()
    writer = csv.writer(buffer, delimiter=delimiter, quoting=rng.choice([csv.QUOTE_MINIMAL, csv.QUOTE_ALL]),
                        lineterminator=rng.choice(['\r\n', '\n']))
    writer.writerows(rows)
    text = buffer.getvalue()
    if rng.random() < 0.5:
        text = text[:-len(writer.dialect.lineterminator)]
    path = "%s/case%d.csv" % (out, k)
    open(path, "w", newline='', encoding='utf-8').write(text)
    parsed = list(csv.reader(io.StringIO(text, newline=''), delimiter=delimiter))
    parsed = [[f.replace('\r\n', '\n').replace('\r', '\n') for f in r] for r in parsed]
    cases.append({"path": path, "delimiter": delimiter, "rows": parsed})
print(json.dumps(cases))
)PY";
    const auto cases = nlohmann::json::parse(run_python(dir, script, shell_quote(dir.path())));
    ASSERT_EQ(cases.size(), 40u);
    for (const auto &c : cases) {
        Records expected;
        for (const auto &row : c["rows"]) expected.push_back(row.get<std::vector<std::string>>());
        const std::string bytes = read_file(c["path"].get<std::string>());
        const LexResult result = lex_all(bytes, csv_options(c["delimiter"].get<std::string>()[0]));
        EXPECT_EQ(result.records, expected) << c["path"];
        EXPECT_TRUE(result.log.empty());
    }
}

} // namespace
