// Parse -> write -> parse gives the same tree, over a corpus of documents and over random trees.
#include "expressions/expression_parser.hpp"
#include "sdl/sdl_gen.hpp"
#include "sdl/sdl_parser.hpp"

#include "sdl_test_util.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace Vantrel;
using namespace Vantrel::SDL;
using sdl_test::dump;

namespace {

std::string read_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

TEST(SDLRoundTrip, Corpus) {
    std::filesystem::path dir = std::filesystem::path(VANTREL_TEST_DATA_DIR) / "roundtrip";
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        SDLDocument first = parse_sdl_file(in, entry.path().filename().string(), {});
        EXPECT_FALSE(first.tags().empty());
        std::string written = first.to_string();
        SDLDocument second = parse_sdl_string(written, "written.sdl");
        EXPECT_EQ(dump(second), dump(first)) << written;
        // Writing is a fixpoint once the text is in the writer's layout.
        EXPECT_EQ(second.to_string(), written);
        ++files;
    }
    EXPECT_GE(files, 5);
}

TEST(SDLRoundTrip, WriterLayout) {
    std::filesystem::path dir = std::filesystem::path(VANTREL_TEST_DATA_DIR) / "layout";
    SDLDocument document = parse_sdl_string(read_file(dir / "messy.sdl"), "messy.sdl");
    EXPECT_EQ(document.to_string(), read_file(dir / "messy.expected"));
}

TEST(SDLRoundTrip, CorpusNumbersKeepTheirTypes) {
    std::filesystem::path dir = std::filesystem::path(VANTREL_TEST_DATA_DIR) / "roundtrip";
    SDLDocument document = parse_sdl_string(read_file(dir / "numbers.sdl"), "numbers.sdl");
    SDLDocument again = parse_sdl_string(document.to_string(), "again.sdl");
    for (std::size_t t = 0; t < document.tags().size(); ++t) {
        const auto &before = document.tags()[t].values();
        const auto &after = again.tags()[t].values();
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t v = 0; v < before.size(); ++v) EXPECT_EQ(before[v].type(), after[v].type());
    }
    EXPECT_EQ(document.tags()[0].values()[0].type(), SDLValueType::SDL_INTEGER);
    EXPECT_EQ(document.tags()[1].values()[0].type(), SDLValueType::SDL_FIXED100);
    EXPECT_EQ(document.tags()[2].values()[4].type(), SDLValueType::SDL_DOUBLE);
    EXPECT_EQ(document.tags()[2].values()[4].double_value(), 1e20);
    EXPECT_EQ(document.tags()[3].values()[0].double_value(), 5e-324);
}

namespace {

// Random trees built in code, with every value type, escapes, non-ASCII text and comments of the
// four forms: what the writer writes, the parser reads back the same.
class TreeMaker {
public:
    explicit TreeMaker(unsigned seed) : _random(seed) {}

    SDLTag tag(int depth) {
        SDLTag tag(Origin(), _pick(3) == 0 && depth > 0 ? std::string() : _name());
        tag.set_comments(_comments());
        int values = static_cast<int>(_pick(4)) + (tag.name().empty() ? 1 : 0);
        for (int i = 0; i < values; ++i) tag.add_value(_value());
        int attributes = static_cast<int>(_pick(3));
        for (int i = 0; i < attributes; ++i) tag.set_attribute(SDLAttribute(_name(), _value()));
        if (depth < 4) {
            int children = static_cast<int>(_pick(4));
            for (int i = 0; i < children; ++i) tag.add_child(this->tag(depth + 1));
            if (_pick(3) == 0) tag.set_trailing_comments(_comments());
        }
        return tag;
    }

    std::string comments() { return _comments(); }

private:
    std::uint64_t _pick(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(_random); }

    std::string _name() {
        static const char first[] = "abcxyzABZ_";
        static const char rest[] = "abz019_.-";
        std::string name(1, first[_pick(sizeof first - 1)]);
        int length = static_cast<int>(_pick(6));
        for (int i = 0; i < length; ++i) name.push_back(rest[_pick(sizeof rest - 1)]);
        if (name == "true" || name == "false" || name == "null") name += "_";
        return name;
    }

    std::string _text() {
        static const char *pieces[] = {"a", "Z", " ", "\t", "\n", "\r", "\"", "\\", "`", "#", "//", "{", "}",
                                       "=", "\xc3\xa9", "\xe6\x9d\xb1", "\xf0\x9f\x99\x82", "''", "\"\"\""};
        std::string text;
        int length = static_cast<int>(_pick(8));
        for (int i = 0; i < length; ++i) text += pieces[_pick(std::size(pieces))];
        return text;
    }

    SDLValue _value() {
        switch (_pick(8)) {
        case 0: return SDLValue(Origin());
        case 1: return SDLValue(_pick(2) == 0);
        case 2: {
            std::int64_t v = static_cast<std::int64_t>(_random());
            if (v < -9223372036854775806) v = 0;
            return SDLValue(Origin(), _pick(2) ? v : v % 1000);
        }
        case 3: {
            std::int64_t v = static_cast<std::int64_t>(_random());
            if (v < -9223372036854775806) v = 1;
            return SDLValue(Origin(), Fixed100Value::from_hundredths(_pick(2) ? v : v % 100000));
        }
        case 4: {
            double v;
            do v = std::bit_cast<double>(_random());
            while (!std::isfinite(v));
            static const double plain[] = {0.0, -0.0, 1.0, 0.5, 0.01, 1e20, 123.456};
            return SDLValue(Origin(), _pick(2) ? v : plain[_pick(std::size(plain))]);
        }
        case 5:
        case 6: return SDLValue(Origin(), _text());
        default: {
            static const char *expressions[] = {"1 + 2 * 3", "a() - (b() - c())", "f(x(), \"`q`\", 'm)",
                                                "not x() and y() or z()", "-1.5 / .25", "\"tab\\there\\n\"",
                                                "\n  sum(x())\n  // note\n  + 1\n", "\"\xc3\xa9\" = name()"};
            const char *text = expressions[_pick(std::size(expressions))];
            return SDLValue(Origin(), Expressions::parse_expression(text), text);
        }
        }
    }

    std::string _comments() {
        std::string out;
        int lines = static_cast<int>(_pick(4)) - 1;
        for (int i = 0; i < lines; ++i) {
            switch (_pick(5)) {
            case 0: out += "#" + _comment_text() + "\n"; break;
            case 1: out += "//" + _comment_text() + "\n"; break;
            case 2: out += "--" + _comment_text() + "\n"; break;
            case 3: out += "/*" + _comment_text() + "*/\n"; break;
            default: out += "\n"; break;
            }
        }
        return out;
    }

    std::string _comment_text() {
        static const char *pieces[] = {" note", " x = 1", " {", "}", " \xc3\xa9", "\t", "#", "*", "/"};
        std::string text;
        int length = static_cast<int>(_pick(4));
        for (int i = 0; i < length; ++i) text += pieces[_pick(std::size(pieces))];
        // Keep block comments closed where they are meant to close.
        std::size_t end;
        while ((end = text.find("*/")) != std::string::npos) text.erase(end, 2);
        if (!text.empty() && text.back() == '*') text.pop_back();
        return text;
    }

    std::mt19937_64 _random;
};

} // namespace

TEST(SDLRoundTrip, RandomTrees) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        TreeMaker maker(seed);
        std::string written;
        std::string expected;
        for (int i = 0; i < 3; ++i) {
            SDLTag tag = maker.tag(0);
            written += tag.to_string(0, false);
            expected += dump(tag);
        }
        std::string trailing = maker.comments();
        written += trailing;
        expected += "end[" + sdl_test::hex_bytes(trailing) + "]\n";
        SDLDocument document = parse_sdl_string(written, "random.sdl");
        ASSERT_EQ(dump(document), expected) << "seed " << seed << "\n" << written;
        EXPECT_EQ(document.to_string(), written) << "seed " << seed;
    }
}
