#include "common/simple_table.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using namespace Vantrel;

namespace {

struct Line {
    std::uint32_t number;
    std::vector<std::string> fields;
    friend bool operator==(const Line &, const Line &) = default;
};

struct Seen {
    int header_calls = 0;
    std::vector<std::string> header;
    std::vector<Line> lines;
};

Seen read_text(const std::string &text) {
    Seen seen;
    std::istringstream stream(text);
    read_simple_table(
        stream, "props.txt",
        [&](const std::vector<Name> &header) {
            ++seen.header_calls;
            EXPECT_TRUE(seen.lines.empty());
            for (const auto &name : header) seen.header.push_back(name.text());
        },
        [&](std::uint32_t line, const std::vector<Name> &header, std::vector<std::string> &fields) {
            EXPECT_EQ(header.size(), fields.size());
            seen.lines.push_back({line, std::move(fields)});
        });
    return seen;
}

std::string error_of(const std::string &text) {
    try {
        read_text(text);
    } catch (const VantrelError &e) {
        return e.full_message();
    }
    return "";
}

// Hands out its text, then fails as a broken device does.
class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(std::string text) : _text(std::move(text)) { setg(_text.data(), _text.data(), _text.data() + _text.size()); }

protected:
    int_type underflow() override { throw std::ios_base::failure("device gone"); }

private:
    std::string _text;
};

} // namespace

TEST(SimpleTable, EmptyStreamCallsNothing) {
    Seen seen = read_text("");
    EXPECT_EQ(seen.header_calls, 0);
    EXPECT_TRUE(seen.lines.empty());
}

TEST(SimpleTable, HeaderOnly) {
    for (const char *text : {"name\tregion", "name\tregion\n", "name\tregion\r\n"}) {
        Seen seen = read_text(text);
        EXPECT_EQ(seen.header_calls, 1);
        EXPECT_EQ(seen.header, (std::vector<std::string>{"name", "region"}));
        EXPECT_TRUE(seen.lines.empty());
    }
}

TEST(SimpleTable, EmptyLinesAreSkippedButCounted) {
    Seen seen = read_text("name\tregion\na\tx\n\nb\ty");
    EXPECT_EQ(seen.lines, (std::vector<Line>{{2, {"a", "x"}}, {4, {"b", "y"}}}));
    // A line holding only a carriage return is empty too.
    seen = read_text("name\tregion\r\n\r\nb\ty\r\n");
    EXPECT_EQ(seen.lines, (std::vector<Line>{{3, {"b", "y"}}}));
}

TEST(SimpleTable, FieldsAreWhateverLiesBetweenTabs) {
    Seen seen = read_text("a\tb\tc\n\t\t\nx\"y\t 1 \tz\rw\n");
    EXPECT_EQ(seen.lines, (std::vector<Line>{{2, {"", "", ""}}, {3, {"x\"y", " 1 ", "z\rw"}}}));
}

TEST(SimpleTable, FieldCountsMustMatchTheHeader) {
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"name\tregion\na\t\t\n", "props.txt:2: Too many fields on this line"},
        {"name\tregion\na\tx\n\nb\n", "props.txt:4: Not enough fields on this line"},
        {"name\tregion\r\na\tx\tz\r\n", "props.txt:2: Too many fields on this line"},
    };
    for (const auto &c : cases) EXPECT_EQ(error_of(c.text), c.message) << c.text;
}

TEST(SimpleTable, StreamErrors) {
    std::istringstream failed("a\n");
    failed.setstate(std::ios_base::failbit);
    try {
        read_simple_table(failed, "t.txt", {}, [](std::uint32_t, const std::vector<Name> &, std::vector<std::string> &) {});
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_EQ(e.full_message(), "t.txt: Cannot read file");
        EXPECT_EQ(e.origin(), Origin("t.txt", 0, 0));
    }

    FailingBuffer buffer("h\n1\n");
    std::istream broken(&buffer);
    int body_calls = 0;
    try {
        read_simple_table(broken, "t.txt", {}, [&](std::uint32_t, const std::vector<Name> &, std::vector<std::string> &) {
            ++body_calls;
        });
        FAIL();
    } catch (const VantrelError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("Error reading file: device gone", 0), 0u) << e.what();
        EXPECT_EQ(e.origin(), Origin("t.txt", 0, 0));
    }
    EXPECT_EQ(body_calls, 1);
}

TEST(SimpleTable, BodyCallbackIsRequired) {
    std::istringstream stream("a\n");
    EXPECT_THROW(read_simple_table(stream, "t.txt", {}, {}), AssertionFailureError);
}

TEST(SimpleTable, CallbackErrorsPassThrough) {
    std::istringstream stream("a\n1\n");
    EXPECT_THROW(read_simple_table(stream, "t.txt", {},
                                   [](std::uint32_t, const std::vector<Name> &, std::vector<std::string> &) {
                                       throw std::logic_error("mine");
                                   }),
                 std::logic_error);
}

TEST(SimpleTable, FindColumnIgnoresAsciiCase) {
    const std::vector<Name> header = {Name("Name"), Name("Region"), Name("REGION"), Name("Straße")};
    EXPECT_EQ(find_column(header, Name("region")), std::optional<std::size_t>(1));
    EXPECT_EQ(find_column(header, Name("NAME")), std::optional<std::size_t>(0));
    EXPECT_EQ(find_column(header, Name("STRAßE")), std::optional<std::size_t>(3));
    EXPECT_EQ(find_column(header, Name("city")), std::nullopt);
}
