#include "engine/base/err_obj.hpp"
#include "engine/base/input_source.hpp"
#include "engine/base/line_reader.hpp"
#include "engine/base/text_utils.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Vantrel::Base;

namespace {

// A source over bytes in memory that hands them out in reads of at most `chunk` bytes, so that
// line ends fall on every possible buffer boundary.
struct ChunkedSource {
    input_source base;
    std::string data;
    std::size_t position = 0;
    std::size_t chunk;
};

std::int64_t chunked_read(input_source *s, void *buffer, std::int64_t capacity) {
    auto *c = reinterpret_cast<ChunkedSource *>(s);
    if (c->position >= c->data.size()) return -1;
    const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(capacity), c->chunk, c->data.size() - c->position});
    std::memcpy(buffer, c->data.data() + c->position, n);
    c->position += n;
    return static_cast<std::int64_t>(n);
}
int chunked_rewind(input_source *s) {
    reinterpret_cast<ChunkedSource *>(s)->position = 0;
    return 0;
}
int chunked_release(input_source *s) {
    delete reinterpret_cast<ChunkedSource *>(s);
    return 0;
}
const source_ops chunked_ops{chunked_rewind, chunked_read, nullptr, chunked_release, nullptr, chunked_release};

input_source *chunked(std::string data, std::size_t chunk = 1 << 20) {
    auto *c = new ChunkedSource{{&chunked_ops}, std::move(data), 0, chunk};
    return &c->base;
}

// Every line the reader gives until it stops, and the code it stopped with.
std::vector<std::string> read_all(input_source *reader, int *last = nullptr) {
    std::vector<std::string> lines;
    for (;;) {
        char *line = nullptr;
        std::int64_t length = 0;
        ErrorObject err;
        const int rc = source_read_line(reader, &line, &length, err);
        if (rc != 0) {
            if (last != nullptr) *last = rc;
            break;
        }
        EXPECT_EQ(std::strlen(line), static_cast<std::size_t>(length));
        lines.emplace_back(line, static_cast<std::size_t>(length));
    }
    return lines;
}

std::vector<std::string> lines_of(const std::string &data, std::size_t chunk = 1 << 20, std::int64_t size = 512) {
    input_source *reader = line_reader_new(chunked(data, chunk), size);
    int last = 0;
    auto lines = read_all(reader, &last);
    EXPECT_EQ(last, ERR_END_OF_FILE);
    source_close(reader);
    return lines;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(LineReader, LineEndingsOfEveryKind) {
    struct Case { std::string data; Lines expected; };
    const Case cases[] = {
        {"a\nb\n", {"a\n", "b\n"}},
        {"a\r\nb\r\n", {"a\n", "b\n"}},
        {"a\rb\r", {"a\n", "b\n"}},
        {"a\nlast", {"a\n", "last"}},
        {"a\n\nb", {"a\n", "\n", "b"}},
        {"a\r\n\r\nb", {"a\n", "\n", "b"}},
        {"a\n\x1a", {"a\n"}},
        {"a\r\n\x1a", {"a\n"}},
        {"\x1a", {}},
        {"a\n\x1a\x1a", {"a\n", "\x1a\x1a"}},
        {"", {}},
        {std::string("x\0y\n", 4), {"x y\n"}},
    };
    for (const auto &c : cases) EXPECT_EQ(lines_of(c.data), c.expected) << c.data;
}

TEST(LineReader, LineEndsOnEveryBufferBoundary) {
    // The same text through reads of every small size must give the same lines.
    std::string text;
    Lines expected;
    for (int i = 0; i < 300; ++i) {
        // Never empty: an empty line after a lone CR would read as one CR LF.
        const std::string body(static_cast<std::size_t>(1 + i * 7 % 61), static_cast<char>('a' + i % 26));
        const char *ends[] = {"\n", "\r\n", "\r"};
        text += body + ends[i % 3];
        expected.push_back(body + "\n");
    }
    for (std::size_t chunk : {1u, 2u, 3u, 7u, 509u, 511u, 512u, 513u, 4096u})
        EXPECT_EQ(lines_of(text, chunk, 512), expected) << "chunk " << chunk;
}

TEST(LineReader, LongLinesGrowTheBuffer) {
    const std::string line(20000, 'L');
    input_source *reader = line_reader_new(chunked(line + "\nshort\n"), 10240);
    EXPECT_EQ(line_reader_capacity(reader), 10240);
    const Lines lines = read_all(reader);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], line + "\n");
    EXPECT_EQ(lines[1], "short\n");
    EXPECT_EQ(line_reader_capacity(reader), 40960);
    source_close(reader);
}

TEST(LineReader, OverlongLinesAreRefused) {
    const std::string huge(line_reader_max_line + 1, 'x');
    // A line whose end is found: refused, then reading goes on after it.
    input_source *reader = line_reader_new(chunked(huge + "\nnext\n"), 4096);
    char *line = nullptr;
    std::int64_t length = 0;
    ErrorObject err;
    EXPECT_EQ(source_read_line(reader, &line, &length, err), ERR_LINE_TOO_LONG);
    EXPECT_EQ(err.text(ERRFMT_NO_NUMBER), "Input line exceeds 1000000 characters");
    EXPECT_EQ(source_read_line(reader, &line, &length, err), 0);
    EXPECT_STREQ(line, "next\n");
    source_close(reader);
    // A line without an end, longer than the limit and the buffer can hold.
    input_source *endless = line_reader_new(chunked(std::string(3000000, 'y')), 512);
    EXPECT_EQ(source_read_line(endless, &line, &length, err), ERR_LINE_TOO_LONG);
    source_close(endless);
    // Exactly at the limit is fine.
    const std::string limit(line_reader_max_line, 'z');
    input_source *ok = line_reader_new(chunked(limit + "\n"), 512);
    ASSERT_EQ(source_read_line(ok, &line, &length, err), 0);
    EXPECT_EQ(length, line_reader_max_line + 1);
    source_close(ok);
}

TEST(LineReader, TerminatorAndCrLfModes) {
    input_source *terminated = line_reader_new_ex(chunked("a;b\n;c"), 512, ';', false);
    EXPECT_EQ(read_all(terminated), (Lines{"a", "b\n", "c"}));
    source_close(terminated);
    input_source *crlf = line_reader_new_ex(chunked("a\nb\r\nc\r\n"), 512, 0, true);
    EXPECT_EQ(read_all(crlf), (Lines{"a\nb\n", "c\n"}));
    source_close(crlf);
}

TEST(LineReader, RewindAtEndAndRawRead) {
    input_source *reader = line_reader_new(chunked("one\ntwo\n"), 512);
    EXPECT_EQ(source_at_end(reader), 0);
    EXPECT_EQ(read_all(reader), (Lines{"one\n", "two\n"}));
    EXPECT_EQ(source_at_end(reader), 1);
    source_rewind(reader);
    EXPECT_EQ(read_all(reader), (Lines{"one\n", "two\n"}));
    source_close(reader);

    input_source *z = line_reader_new(chunked("x\n\x1a"), 512);
    read_all(z);
    EXPECT_EQ(source_at_end(z), 1);
    source_close(z);

    // at_end looks past a buffer that was read to its end.
    std::string two_buffers(512, 'a');
    two_buffers[510] = '\n';
    two_buffers += "tail\n";
    input_source *r = line_reader_new(chunked(two_buffers), 512);
    char *line = nullptr;
    std::int64_t length = 0;
    ASSERT_EQ(source_read_line(r, &line, &length, nullptr), 0);
    EXPECT_EQ(source_at_end(r), 0);
    source_close(r);
}

TEST(LineReader, ArbitraryBytesNeverCrash) {
    // Random bytes, rich in line ends, zeros and Ctrl-Z, in random read sizes and buffer sizes;
    // every line is terminated where its length says and nothing runs past the buffer.
    std::mt19937 rng(2024);
    const char alphabet[] = {'\n', '\r', '\0', 26, 'a', 'b', ';', ' '};
    for (int round = 0; round < 300; ++round) {
        std::string data(rng() % 3000, ' ');
        for (char &c : data) c = alphabet[rng() % sizeof alphabet];
        const std::size_t chunk = 1 + rng() % 700;
        const int mode = static_cast<int>(rng() % 3);
        input_source *reader = line_reader_new_ex(chunked(data, chunk), 1 + rng() % 1500, mode == 1 ? ';' : 0, mode == 2);
        std::size_t total = 0;
        for (int guard = 0; guard < 10000; ++guard) {
            char *line = nullptr;
            std::int64_t length = 0;
            const int rc = source_read_line(reader, &line, &length, nullptr);
            if (rc != 0) {
                EXPECT_EQ(rc, ERR_END_OF_FILE);
                break;
            }
            ASSERT_EQ(std::strlen(line), static_cast<std::size_t>(length));
            total += static_cast<std::size_t>(length);
        }
        EXPECT_LE(total, data.size());
        source_close(reader);
    }
}

TEST(Sources, TextInMemory) {
    input_source *s = source_from_text(copy_string("first\nsecond\nthird"));
    char *line = nullptr;
    std::int64_t length = 0;
    ASSERT_EQ(source_read_line(s, &line, &length, nullptr), 0);
    EXPECT_STREQ(line, "first\n");
    ASSERT_EQ(source_read_line(s, &line, &length, nullptr), 0);
    EXPECT_STREQ(line, "second\n");
    char raw[4];
    EXPECT_EQ(source_read(s, raw, sizeof raw), 3);
    EXPECT_STREQ(raw, "thi");
    EXPECT_EQ(source_at_end(s), 0);
    ASSERT_EQ(source_read_line(s, &line, &length, nullptr), 0);
    EXPECT_STREQ(line, "rd");
    EXPECT_EQ(source_at_end(s), 1);
    EXPECT_EQ(source_read_line(s, &line, &length, nullptr), ERR_END_OF_FILE);
    source_rewind(s);
    ASSERT_EQ(source_read_line(s, &line, &length, nullptr), 0);
    EXPECT_STREQ(line, "first\n");
    source_close(s);

    // A line reader over a text fills its buffer to the last byte.
    std::string many;
    Lines expected;
    for (int i = 0; i < 200; ++i) {
        expected.push_back("line " + std::to_string(i) + "\n");
        many += expected.back();
    }
    input_source *reader = line_reader_new(source_from_text(copy_string(many.c_str())), 512);
    EXPECT_EQ(read_all(reader), expected);
    source_close(reader);
}

TEST(Sources, FileObservedAndLookahead) {
    const std::string path = testing::TempDir() + "source_file.txt";
    {
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fputs("alpha\r\nbeta\n", f);
        std::fclose(f);
    }
    std::string seen;
    input_source *observed = source_observe(source_from_file(std::fopen(path.c_str(), "rb")),
                                            [](const char *data, std::int64_t n, void *user) {
                                                static_cast<std::string *>(user)->append(data, static_cast<std::size_t>(n));
                                            },
                                            &seen);
    input_source *reader = line_reader_new(observed, 512);
    EXPECT_EQ(read_all(reader), (Lines{"alpha\n", "beta\n"}));
    EXPECT_EQ(seen, "alpha\r\nbeta\n");
    source_close(reader);

    input_source *file = source_from_file(std::fopen(path.c_str(), "rb"));
    char *line = nullptr;
    std::int64_t length = 0;
    ASSERT_EQ(source_read_line(file, &line, &length, nullptr), 0);
    EXPECT_STREQ(line, "alpha\r\n");
    source_close(file);

    input_source *look = source_lookahead(chunked("0123456789abcdefghijklmnopqrstuvwxyz", 4));
    char buf[64] = {};
    EXPECT_EQ(source_read(look, buf, 10), 4);
    EXPECT_EQ(source_read(look, buf + 4, 10), 4);
    source_rewind(look);
    std::string again;
    for (;;) {
        const std::int64_t n = source_read(look, buf, sizeof buf);
        if (n <= 0) break;
        again.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(again, "0123456789abcdefghijklmnopqrstuvwxyz");
    source_close(look);
}
