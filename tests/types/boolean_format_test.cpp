#include "types/boolean_format.hpp"

#include "common/vantrel_error.hpp"

#include <gtest/gtest.h>

#include <thread>

using namespace Vantrel;

namespace {
struct Texts { const char *t, *f, *n, *u; };
} // namespace

TEST(BooleanFormat, Sections) {
    struct Case { const char *format; Texts texts; };
    const Case cases[] = {
        {"", {"True", "False", "", "<unknown>"}},
        {"True", {"True", "False", "", "<unknown>"}},
        {"True;False", {"True", "False", "", "<unknown>"}},
        {"Yes;No", {"Yes", "No", "", "<unknown>"}},
        {"Yes", {"Yes", "", "", "<unknown>"}},
        {"1;0;;?", {"1", "0", "", "?"}},
        {"Y;N;\"\";n/a", {"Y", "N", "", "n/a"}},
        {";No", {"True", "No", "", "<unknown>"}},
        {"\"\";x", {"", "x", "", "<unknown>"}},
        {"a\\;b;c", {"a\\;b", "c", "", "<unknown>"}},
        {"on;off;none;err", {"on", "off", "none", "err"}},
    };
    for (const auto &c : cases) {
        const BooleanFormat format(c.format);
        EXPECT_EQ(format.format(BooleanValue::from_bool(true)), c.texts.t) << c.format;
        EXPECT_EQ(format.format(BooleanValue::from_bool(false)), c.texts.f) << c.format;
        EXPECT_EQ(format.format(BooleanValue::null()), c.texts.n) << c.format;
        EXPECT_EQ(format.format(BooleanValue::unknown()), c.texts.u) << c.format;
    }
    EXPECT_EQ(BooleanFormat("Yes;No").format(BooleanValue::from_raw(7)), "Yes");
}

TEST(BooleanFormat, TooManySections) {
    try {
        BooleanFormat("a;b;c;d;e");
        FAIL() << "no exception";
    } catch (const VantrelError &e) {
        EXPECT_STREQ(e.what(), "Too many semicolons in format string a;b;c;d;e");
    }
    // The failed format is not cached: it fails again.
    EXPECT_THROW(BooleanFormat("a;b;c;d;e"), VantrelError);
    EXPECT_NO_THROW(BooleanFormat("a;b;c;d\\;e"));
}

TEST(BooleanFormat, ParseDefault) {
    const BooleanFormat format("");
    struct Case { const char *text; BooleanValue::raw_t raw; };
    const Case cases[] = {
        {"TRUE", 1}, {"true", 1}, {"True", 1}, {"fAlSe", 0}, {"", 255}, {"<UNKNOWN>", 254}, {"<unknown>", 254},
    };
    for (const auto &c : cases) EXPECT_EQ(format.parse(c.text).raw(), c.raw) << c.text;
    for (const char *bad : {" true", "yes", "tru", "truee", "1", "\xc3\xa9"}) {
        try {
            format.parse(bad);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const BooleanParseError &e) {
            EXPECT_STREQ(e.what(), "String does not match the specified boolean format");
        }
    }
    static_assert(!std::is_base_of_v<VantrelError, BooleanParseError>);
}

TEST(BooleanFormat, ParseOrderAndEmptyTexts) {
    // An empty false text reads the empty input as false, not null.
    EXPECT_EQ(BooleanFormat("Yes").parse("").raw(), 0);
    EXPECT_EQ(BooleanFormat("Yes").parse("YES").raw(), 1);
    // Texts that differ only in case: the first one wins.
    EXPECT_EQ(BooleanFormat("x;X").parse("X").raw(), 1);
    EXPECT_EQ(BooleanFormat("1;0;;?").parse("?").raw(), 254);
    EXPECT_EQ(BooleanFormat("1;0;;?").parse("").raw(), 255);
    // Bytes other than ASCII letters must be equal.
    EXPECT_THROW(BooleanFormat("a;b").parse("\xc1"), BooleanParseError);
}

TEST(BooleanFormat, NonAsciiTexts) {
    // "ja;nein;leer;unbekannt" is ASCII; "wahr" with an umlaut text is not.
    const BooleanFormat ascii("ja;nein");
    EXPECT_TRUE(ascii.data().all_ascii);
    const BooleanFormat umlaut("w\xc3\xa4hr;falsch");
    EXPECT_FALSE(umlaut.data().all_ascii);
    EXPECT_EQ(umlaut.parse("W\xc3\xa4HR").raw(), 1);
    EXPECT_EQ(umlaut.parse("FALSCH").raw(), 0);
    EXPECT_THROW(umlaut.parse("WAHR"), BooleanParseError);
    // German sharp s upper-cases to "SS", which is ASCII.
    EXPECT_TRUE(BooleanFormat("gro\xc3\x9f").data().all_ascii);
}

TEST(BooleanFormat, PerThreadCache) {
    const BooleanFormat a("Oui;Non"), b("Oui;Non");
    EXPECT_EQ(&a.data(), &b.data()); // one data object per thread and format
    const BooleanFormatData *other = nullptr;
    std::thread([&] { other = &BooleanFormat("Oui;Non").data(); }).join();
    EXPECT_NE(other, &a.data());
}

TEST(BooleanFormat, DefaultTextOfValues) {
    const BooleanFormat empty("");
    for (BooleanValue::raw_t raw : {0, 1, 7, 254, 255})
        EXPECT_EQ(BooleanValue::from_raw(raw).to_string(), empty.format(BooleanValue::from_raw(raw)));
}
