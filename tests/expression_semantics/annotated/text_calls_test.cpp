// The text call classes on both paths: their values equal those of the run-time functions that
// compiled expressions call (texts outside the Basic Multilingual Plane, nulls), the messages of
// null arguments, the regular expressions, and the memo of values by string id in batches.
#include "calls_test_support.hpp"

#include "expression_semantics/annotated/text_calls.hpp"
#include "expression_semantics/runtime/string_functions.hpp"

#include <functional>

namespace annotated_test {
namespace {

// Texts with one- to four-byte characters; "" is null.
const std::vector<std::string> TEXTS = {"flaw", "lawn", "é", "e", "", "\xF0\x9D\x84\x9E clef", "\xF0\x90\x90\x80 Deseret",
                                        "  padded\t", "hELLO wORLD", "a/b:c?d", "\xCE\xA9mega-1.x_~ \xD9\xA3"};

std::string shown(const char *text) { return text ? text : "<null>"; }
const char *text_or_null(const std::string &t) { return t.empty() ? nullptr : t.c_str(); }
std::string shown(const Value &v) { return v.is_unknown() ? "<unknown>" : v.is_null() ? "<null>" : v.string_value(); }

TEST(TextCallsTwin, TransformsAndLengthsEqualTheRunTimeFunctions) {
    Calls calls(make_table({string_column("t", TEXTS)}));
    const std::vector<Value> upper_values = calls.values("upper(value(\"t\"))");
    const std::vector<Value> lower_values = calls.values("lower(value(\"t\"))");
    const std::vector<Value> capitalized = calls.values("capitalize(value(\"t\"))");
    const std::vector<Value> lengths = calls.values("length(value(\"t\"))");
    const std::vector<Value> filenames = calls.values("map_filename(value(\"t\"))");
    for (std::size_t i = 0; i < TEXTS.size(); ++i) {
        StringAllocations record;
        const char *t = TEXTS[i].c_str();
        EXPECT_EQ(shown(upper_values[i]), shown(upper(&record, t))) << TEXTS[i];
        EXPECT_EQ(shown(lower_values[i]), shown(lower(&record, t))) << TEXTS[i];
        EXPECT_EQ(shown(capitalized[i]), shown(capitalize(&record, t))) << TEXTS[i];
        EXPECT_EQ(shown(filenames[i]), shown(map_filename(&record, t))) << TEXTS[i];
        EXPECT_EQ(lengths[i], Value::integer(string_length(t))) << TEXTS[i];
    }
    EXPECT_EQ(lengths[2], Value::integer(1));
    EXPECT_EQ(lengths[4], Value::integer(0)); // null
    EXPECT_EQ(lengths[5], Value::integer(7));
    EXPECT_EQ(shown(capitalized[8]), "Hello World");
    EXPECT_EQ(shown(lower_values[6]), "\xF0\x90\x90\xA8 deseret");
    EXPECT_EQ(shown(filenames[9]), "a_b_c_d");
    EXPECT_EQ(shown(filenames[5]), "___clef"); // a non-alphanumeric character beyond the BMP: two units
    // Letters and digits of any script and "-", ".", "_", "~" stay.
    EXPECT_EQ(shown(filenames[10]), "\xCE\xA9mega-1.x_~_\xD9\xA3");
}

TEST(TextCallsTwin, DistancesCountUtf16UnitsAlsoAgainstANull) {
    std::vector<std::string> a, b;
    for (const std::string &x : TEXTS)
        for (const std::string &y : TEXTS) {
            a.push_back(x.empty() ? "<null>" : x);
            b.push_back(y.empty() ? "<null>" : y);
        }
    for (std::string &x : a) if (x == "<null>") x.clear();
    for (std::string &y : b) if (y == "<null>") y.clear();
    Calls calls(make_table({string_column("a", a), string_column("b", b)}));
    const std::vector<Value> lev = calls.values("levenshtein(value(\"a\"), value(\"b\"))");
    const std::vector<Value> dam = calls.values("damerau(value(\"a\"), value(\"b\"))");
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].empty() && b[i].empty()) {
            EXPECT_TRUE(lev[i].is_null());
            continue;
        }
        EXPECT_EQ(lev[i], Value::integer(levenshtein(a[i].c_str(), b[i].c_str()))) << a[i] << " / " << b[i];
        EXPECT_EQ(dam[i], Value::integer(damerau(a[i].c_str(), b[i].c_str()))) << a[i] << " / " << b[i];
    }
    Calls literal(one_row());
    EXPECT_EQ(literal.value("levenshtein(\"flaw\", \"lawn\")"), Value::integer(2));
    EXPECT_EQ(literal.value("levenshtein(\"e\", \"é\")"), Value::integer(1));
    EXPECT_EQ(literal.value("damerau(\"ab\", \"ba\")"), Value::integer(1));
    Calls nulls(make_table({string_column("n", {""})}));
    // One unit for é, not its two bytes.
    EXPECT_EQ(nulls.value("damerau(value(\"n\"), \"é\")"), Value::integer(1));
    EXPECT_EQ(nulls.value("levenshtein(\"\xF0\x9D\x84\x9E\", value(\"n\"))"), Value::integer(2));
}

TEST(TextCallsTwin, PairsOfTextsEqualTheRunTimeFunctions) {
    // Every ordered pair of the texts (nulls and characters beyond the BMP included) through the
    // two-argument text calls and their run-time functions; two null texts alone are the all-null
    // rule's, and a null delimiter or pad is the call's own logged rule (tested below).
    std::vector<std::string> a, b;
    for (const std::string &x : TEXTS)
        for (const std::string &y : TEXTS) {
            a.push_back(x);
            b.push_back(y);
        }
    Calls calls(make_table({string_column("a", a), string_column("b", b)}));
    using Twin = std::function<std::string(StringAllocations *, const char *, const char *)>;
    auto number = [](std::int32_t n) { return std::to_string(n); };
    struct Case {
        std::string text;
        Twin twin;
        bool texts_alone = true; // the call has no argument but the two texts
        bool second_null_is_logged = false;
    };
    const std::vector<Case> cases = {
        {"index(value(\"a\"), value(\"b\"))", [&](StringAllocations *, const char *x, const char *y) { return number(index_of(x, y)); }},
        {"rindex(value(\"a\"), value(\"b\"))", [&](StringAllocations *, const char *x, const char *y) { return number(rindex_of(x, y)); }},
        {"token_count(value(\"a\"), value(\"b\"))",
         [&](StringAllocations *, const char *x, const char *y) { return number(token_count(x, y)); }, true, true},
        {"ltrim(value(\"a\"), value(\"b\"))", [](StringAllocations *r, const char *x, const char *y) { return shown(ltrim(r, x, y)); }},
        {"rtrim(value(\"a\"), value(\"b\"))", [](StringAllocations *r, const char *x, const char *y) { return shown(rtrim(r, x, y)); }},
        {"trim(value(\"a\"), value(\"b\"))", [](StringAllocations *r, const char *x, const char *y) { return shown(trim(r, x, y)); }},
        {"replace(value(\"a\"), value(\"b\"), \"\xF0\x9D\x84\x9E\")",
         [](StringAllocations *r, const char *x, const char *y) { return shown(replace(r, x, y, "\xF0\x9D\x84\x9E")); }, false},
        {"translate(value(\"a\"), value(\"b\"), \"x\xC3\xA9\")",
         [](StringAllocations *r, const char *x, const char *y) { return shown(translate(r, x, y, "x\xC3\xA9")); }, false},
        {"lpad(value(\"a\"), 9, value(\"b\"))",
         [](StringAllocations *r, const char *x, const char *y) { return shown(lpad(r, x, 9, y)); }, false, true},
    };
    for (const Case &c : cases) {
        const std::vector<Value> v = calls.values(c.text);
        for (std::size_t i = 0; i < a.size(); ++i) {
            const bool all_null = a[i].empty() && b[i].empty() && c.texts_alone;
            if (all_null || (b[i].empty() && c.second_null_is_logged)) {
                EXPECT_TRUE(all_null ? v[i].is_null() : v[i].is_unknown()) << c.text << " of \"" << a[i] << "\"";
                continue;
            }
            StringAllocations record;
            const std::string got = v[i].interpretation() == TypeInterpretation::INTEGER && !v[i].is_special()
                                        ? std::to_string(v[i].integer_value())
                                        : shown(v[i]);
            EXPECT_EQ(got, c.twin(&record, text_or_null(a[i]), text_or_null(b[i])))
                << c.text << " of \"" << a[i] << "\", \"" << b[i] << "\"";
        }
    }
}

TEST(TextCallsTwin, OneTextCallsEqualTheRunTimeFunctions) {
    Calls calls(make_table({string_column("t", TEXTS)}));
    using Twin = std::function<const char *(StringAllocations *, const char *)>;
    // A call of the text alone is null for the null text (the all-null rule); with further
    // arguments the run-time function decides.
    struct Case {
        std::string text;
        Twin twin;
        bool text_alone = false;
    };
    const std::vector<Case> cases = {
        {"reverse(value(\"t\"))", [](StringAllocations *r, const char *t) { return reverse(r, t); }, true},
        {"soundex(value(\"t\"))", [](StringAllocations *r, const char *t) { return soundex(r, t); }, true},
        {"trim(value(\"t\"))", [](StringAllocations *r, const char *t) { return trim(r, t, nullptr); }, true},
        {"dmetaphone_alt(value(\"t\"))", [](StringAllocations *r, const char *t) { return dmetaphone_alternate(r, t); }, true},
        {"substr(value(\"t\"), 2, 3)", [](StringAllocations *r, const char *t) { return substr(r, t, 2, 3); }},
        {"substr(value(\"t\"), 3)", [](StringAllocations *r, const char *t) { return substr(r, t, 3, -1); }},
        {"rpad(value(\"t\"), 8, \"\xF0\x90\x90\x80\")", [](StringAllocations *r, const char *t) { return rpad(r, t, 8, "\xF0\x90\x90\x80"); }},
        {"scan(value(\"t\"), -1)", [](StringAllocations *r, const char *t) { return scan(nullptr, r, t, -1, nullptr, nullptr); }},
    };
    for (const Case &c : cases) {
        const std::vector<Value> v = calls.values(c.text);
        for (std::size_t i = 0; i < TEXTS.size(); ++i) {
            StringAllocations record;
            if (TEXTS[i].empty() && c.text_alone) {
                EXPECT_TRUE(v[i].is_null()) << c.text;
                continue;
            }
            EXPECT_EQ(shown(v[i]), shown(c.twin(&record, text_or_null(TEXTS[i])))) << c.text << " of \"" << TEXTS[i] << "\"";
        }
    }
}

TEST(CharacterCodeCalls, AsciiAndChr) {
    Calls calls(one_row());
    EXPECT_EQ(calls.value("ascii(\"é\")"), Value::integer(-61));
    EXPECT_EQ(calls.value("ascii(\"A\")"), Value::integer(65));
    EXPECT_EQ(calls.value("chr(65)"), Value::string("A"));
    EXPECT_EQ(calls.value("chr(128)"), Value::string("\xE2\x82\xAC"));
    EXPECT_EQ(calls.value("chr(129)"), Value::string("\xC2\x81"));
    EXPECT_EQ(calls.value("chr(153)"), Value::string("\xE2\x84\xA2"));
    // As the run-time function: 0 is the null string; codes beyond a byte have no character.
    EXPECT_TRUE(calls.value("chr(0)").is_null());
    EXPECT_TRUE(calls.value("chr(321)").is_unknown());
    EXPECT_TRUE(calls.value("chr(256)").is_unknown());
    EXPECT_TRUE(calls.value("chr(-1)").is_unknown());
    StringAllocations record;
    EXPECT_EQ(chr(&record, 0), nullptr);
    EXPECT_TRUE(calls.type("chr(65)").is_unknowable());
}

TEST(Blake2Call, IsTheBase64OfBlake2b512) {
    const std::vector<std::string> texts = {"abc", "é", "\xF0\x9D\x84\x9E"};
    Calls calls(make_table({string_column("t", texts)}));
    const std::vector<Value> v = calls.values("blake2(value(\"t\"))");
    const std::vector<std::string> expected = oracle("annotated/calls_oracle.py", "blake2 abc é \xF0\x9D\x84\x9E");
    ASSERT_EQ(expected.size(), 3u);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(v[i].string_value(), expected[i]);
        EXPECT_EQ(v[i].string_value().size(), 88u);
        EXPECT_EQ(v[i].string_value().substr(86), "==");
    }
}

TEST(PaddingAndTrimCalls, EdgeCasesAndMessages) {
    Calls calls(make_table({int64_column("n", {NUL}), string_column("s", {""}), string_column("w", {" \t\nab "})}));
    EXPECT_EQ(calls.value("lpad(\"ab\", 7, \"xyz\")"), Value::string("yzxyzab"));
    EXPECT_EQ(calls.value("lpad(\"ab\", 1)"), Value::string("ab"));
    EXPECT_TRUE(calls.value("lpad(\"ab\", -1)").is_unknown());
    EXPECT_TRUE(calls.value("rpad(\"ab\", 3000000000)").is_unknown());
    EXPECT_TRUE(calls.log().empty());
    EXPECT_TRUE(calls.value("lpad(\"ab\", value(\"n\"))").is_unknown());
    EXPECT_TRUE(calls.value("rpad(\"ab\", 4, value(\"s\"))").is_unknown());
    const std::vector<std::string> log = calls.log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(contains(log[0], "lpad() got a null pad length"));
    EXPECT_TRUE(contains(log[1], "rpad() got a null padding string"));
    EXPECT_EQ(calls.value("ltrim(value(\"w\"))"), Value::string("ab "));
    EXPECT_EQ(calls.value("ltrim(\"abcab\", \"ab\")"), Value::string("cab"));
    EXPECT_TRUE(calls.value("trim(\"   \")").is_null());
    EXPECT_EQ(calls.value("substr(\"hello\", 2, 3)"), Value::string("ell"));
    EXPECT_TRUE(calls.value("substr(\"hello\", value(\"n\"))").is_unknown());
    EXPECT_TRUE(contains(calls.log().at(0), "substr() got a null position"));
    EXPECT_EQ(calls.value("scan(\"a b c\", 2)"), Value::string("b"));
    EXPECT_TRUE(calls.value("scan(\"a b c\", value(\"n\"))").is_unknown());
    EXPECT_TRUE(contains(calls.log().at(0), "scan() got a null token number"));
    EXPECT_EQ(calls.value("token_count(value(\"s\"), \" \")"), Value::integer(0));
    EXPECT_TRUE(calls.value("token_count(\"a b\", value(\"s\"))").is_unknown());
    EXPECT_TRUE(contains(calls.log().at(0), "token_count() got a null string to scan for"));
    EXPECT_TRUE(calls.value("replace(\"abc\", \"\", \"x\")").is_null());
    EXPECT_TRUE(calls.value("soundex(\"\")").is_null());
}

TEST(PositionCalls, IndexAndRindex) {
    Calls calls(make_table({string_column("s", {""})}));
    EXPECT_EQ(calls.value("index(\"abc\", \"abc\")"), Value::integer(1));
    EXPECT_EQ(calls.value("index(\"abc\", \"x\")"), Value::integer(0));
    EXPECT_EQ(calls.value("rindex(\"abcabc\", \"bc\")"), Value::integer(5));
    EXPECT_EQ(calls.value("index(\"\xF0\x9D\x84\x9Ex\", \"x\")"), Value::integer(3));
    EXPECT_EQ(calls.value("index(value(\"s\"), \"a\")"), Value::integer(0));
    EXPECT_EQ(calls.value("rindex(value(\"s\"), \"a\")"), Value::integer(0));
    EXPECT_TRUE(calls.value("rindex(value(\"s\"), value(\"s\"))").is_null());
}

TEST(RegularExpressionCalls, ConfluxerDialectAndItsFaultsMended) {
    Calls calls(make_table({string_column("p", {""}), boolean_column("b", {Encoding::BOOL_NULL})}));
    EXPECT_EQ(calls.value("confluxer_regexp(\"xa+by\", \"a+b\")"), Value::boolean(true));
    EXPECT_EQ(calls.value("confluxer_regexp(\"aab\", \"a+b\")"), Value::boolean(false));
    EXPECT_EQ(calls.value("regexp(\"aab\", \"a+b\")"), Value::boolean(true));
    EXPECT_EQ(calls.value("regexp(\"abc\", \"b\")"), Value::boolean(true));
    EXPECT_TRUE(calls.log().empty());
    // No pattern: no answer (unknown), never true.
    EXPECT_TRUE(calls.value("confluxer_regexp(\"abc\", value(\"p\"))").is_unknown());
    EXPECT_TRUE(calls.value("regexp(\"abc\", value(\"p\"))").is_unknown());
    EXPECT_TRUE(calls.log().empty());
    // A pattern that does not compile: unknown, and the log says why.
    EXPECT_TRUE(calls.value("confluxer_regexp(\"abc\", \"[\")").is_unknown());
    EXPECT_TRUE(calls.value("regexp(\"abc\", \"(\")").is_unknown());
    EXPECT_TRUE(calls.value("confluxer_regexp_value(\"abc\", \"[\")").is_unknown());
    std::vector<std::string> log = calls.log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(contains(log[0], "Invalid regular expression"));
    // A null case flag matches case-sensitively, and the warning says so.
    EXPECT_EQ(calls.value("confluxer_regexp(\"ABC\", \"abc\", value(\"b\"))"), Value::boolean(false));
    EXPECT_EQ(calls.value("confluxer_regexp(\"ABC\", \"abc\", true)"), Value::boolean(true));
    log = calls.log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(contains(log[0], "confluxer_regexp() got a null case insensitivity argument. Using the default of case sensitive."));
    EXPECT_EQ(calls.value("regexp_subst(\"a1b2\", \"[0-9]\", \"#\")"), Value::string("a#b#"));
    EXPECT_EQ(calls.value("regexp_subst(\"a1b2\", \"(\", \"#\")"), Value::string("a1b2"));
    EXPECT_EQ(calls.value("confluxer_regexp_value(\"x(ab)y\", \"(ab)\")"), Value::string("(ab)"));
    // Typing: a pattern that cannot be null gives a non-nullable boolean.
    EXPECT_FALSE(calls.type("regexp(\"abc\", \"b\")").is_nullable());
    EXPECT_TRUE(calls.type("regexp(\"abc\", value(\"p\"))").is_unknowable());
}

TEST(DmetaphoneCalls, CodesAndComparison) {
    Calls calls(make_table({string_column("s", {""})}));
    EXPECT_TRUE(calls.value("dmetaphone(value(\"s\"), value(\"s\"))").is_null());
    // Two empty texts are two nulls: the all-null rule answers before the comparison.
    EXPECT_TRUE(calls.value("dmetaphone(\"\", \"\")").is_null());
    EXPECT_EQ(dmetaphone_match("", ""), BOOLEAN_TRUE);
    EXPECT_EQ(calls.value("dmetaphone(\"\", \"x\")"), Value::boolean(false));
    StringAllocations record;
    EXPECT_EQ(shown(calls.value("dmetaphone(\"Thompson\")")), shown(dmetaphone_primary(&record, "Thompson")));
    EXPECT_EQ(shown(calls.value("dmetaphone_alt(\"Thompson\")")), shown(dmetaphone_alternate(&record, "Thompson")));
}

TEST(TimeTextCalls, TimevalueAndFormat) {
    Calls calls(make_table({datetime_column("dt", {datetime(2024, 1, 2, 1, 2, 3)}), string_column("s", {""})}));
    EXPECT_EQ(calls.value("timevalue(value(\"dt\"))"), Value::integer(3723));
    EXPECT_EQ(calls.value("timevalue(\"01:02:03\")"), Value::integer(3723));
    EXPECT_TRUE(calls.value("timevalue(value(\"s\"), \"HH:MM:SS\")").is_unknown());
    EXPECT_EQ(calls.value("time_string(value(\"dt\"))"), Value::string("01:02:03"));
    EXPECT_EQ(calls.value("format_timevalue(3723)"), Value::string("01:02:03"));
    EXPECT_EQ(calls.value("string(12)"), Value::string("12"));
}

TEST(TextCalls, NumbersOutOfRangeAreUnknownWithoutAMessage) {
    Calls calls(one_row());
    for (const char *text : {"scan(\"a b\", 2147483648)", "scan(\"a b\", -2147483647)", "substr(\"hello\", -1)",
                             "substr(\"hello\", 1, -1)", "rpad(\"ab\", -1)", "lpad(\"ab\", 3000000000)"})
        EXPECT_TRUE(calls.value(text).is_unknown()) << text;
    EXPECT_TRUE(calls.log().empty());
    EXPECT_EQ(calls.value("scan(\"a b\", -2147483646)"), Value::null_of(TypeInterpretation::STRING));
}

TEST(TimeTextCalls, MillisecondsAndNulls) {
    Calls calls(make_table({datetime_column("dt", {datetime(2024, 1, 2, 1, 2, 3) + 999}), int64_column("n", {NUL})}));
    EXPECT_EQ(calls.value("timevalue(value(\"dt\"))"), Value::integer(3723));
    EXPECT_EQ(calls.value("timevalue(\"01:02:03\", \"whatever\")"), Value::integer(3723));
    EXPECT_TRUE(calls.value("format_timevalue(value(\"n\"), \"HH:MM:SS\")").is_unknown());
}

TEST(StringAggCall, DistinctTextsOfTheGroup) {
    Calls calls(make_table({string_column("s", {"b", "a", "", "b", "c"}), string_column("e", {"x", "<error>", "y", "y", "y"})}));
    EXPECT_EQ(calls.value("string_agg(value(\"s\"), \"+\")"), Value::string("a+b+c"));
    EXPECT_TRUE(calls.value("string_agg(value(\"e\"))").is_unknown());
    EXPECT_TRUE(calls.type("string_agg(value(\"s\"))").is_nullable());
}

TEST(RegularExpressionCalls, ANullTextIsSearchedAsTheEmptyText) {
    Calls calls(make_table({string_column("t", {"", "ab"})}));
    for (const char *name : {"regexp", "confluxer_regexp"}) {
        const std::vector<Value> anything = calls.values(std::string(name) + "(value(\"t\"), \"x*\")");
        EXPECT_EQ(anything[0], Value::boolean(true)) << name;
        EXPECT_EQ(anything[1], Value::boolean(true)) << name;
        const std::vector<Value> letter = calls.values(std::string(name) + "(value(\"t\"), \"a\")");
        EXPECT_EQ(letter[0], Value::boolean(false)) << name;
        EXPECT_EQ(letter[1], Value::boolean(true)) << name;
    }
    EXPECT_TRUE(calls.log().empty());
}

TEST(StringCall, NullsAndStringArguments) {
    Calls calls(make_table({string_column("s", {"x", ""}), int64_column("n", {NUL, 4})}));
    const std::vector<Value> numbers = calls.values("string(value(\"n\"))");
    EXPECT_TRUE(numbers[0].is_null());
    EXPECT_EQ(numbers[1], Value::string("4"));
    // A string argument passes unchanged, typing included.
    EXPECT_EQ(calls.type("string(value(\"s\"))"), calls.type("value(\"s\")"));
    const std::vector<Value> texts = calls.values("string(value(\"s\"))");
    EXPECT_EQ(texts[0], Value::string("x"));
    EXPECT_TRUE(texts[1].is_null());
}

TEST(DmetaphoneCalls, AnEmptyCodeIsNull) {
    Calls calls(make_table({string_column("s", {"123", "Smith"})}));
    StringAllocations record;
    ASSERT_EQ(dmetaphone_primary(&record, "123"), nullptr);
    const std::vector<Value> codes = calls.values("dmetaphone(value(\"s\"))");
    EXPECT_TRUE(codes[0].is_null());
    EXPECT_EQ(shown(codes[1]), shown(dmetaphone_primary(&record, "Smith")));
}

// upper() that counts its computations.
class CountingUpperCall : public AnnotatedUpperCall {
public:
    using AnnotatedUpperCall::AnnotatedUpperCall;
    Value combine_impl(InterpreterCombinerContext &context, const std::vector<Value> &values) const override {
        ++computed;
        return AnnotatedUpperCall::combine_impl(context, values);
    }
    static inline int computed = 0;
};

TEST(TextMemo, BatchesComputeOncePerDistinctStringId) {
    std::vector<std::string> texts;
    const std::vector<std::string> distinct = {"alpha", "beta", "", "\xF0\x90\x90\xA8x", "<error>"};
    for (int i = 0; i < 5000; ++i) texts.push_back(distinct[static_cast<std::size_t>(i * 7 % 5)]);
    Calls calls(make_table({string_column("s", texts)}));
    Testing::ScopedCallFactory counting(*builtin_function_id("upper"), &make_annotated_call<CountingUpperCall>);
    Job job(*calls.env, &calls.table);
    const AnnotatedExpression &root = job.prepare("upper(value(\"s\"))");
    calls.env->max_threads = 1;
    CountingUpperCall::computed = 0;
    const std::vector<Value> batched = evaluate_all(*calls.env, calls.table, root, RowPath::VECTORISED);
    // Three texts reach the function; the null and the error ids are settled by the argument rule.
    EXPECT_EQ(CountingUpperCall::computed, 3);
    CountingUpperCall::computed = 0;
    const std::vector<Value> rows = evaluate_all(*calls.env, calls.table, root, RowPath::ROW_BY_ROW);
    EXPECT_EQ(CountingUpperCall::computed, 3000);
    EXPECT_TRUE(same_values(batched, rows));
    EXPECT_TRUE(batched[1].is_null());
    EXPECT_TRUE(batched[2].is_unknown());
    EXPECT_EQ(batched[3], Value::string("BETA"));
    EXPECT_EQ(batched[4], Value::string("\xF0\x90\x90\x80X"));
    // Over a working set in another order, on all threads: the same values row for row.
    std::vector<std::uint32_t> reversed(texts.size());
    for (std::uint32_t i = 0; i < reversed.size(); ++i) reversed[i] = static_cast<std::uint32_t>(reversed.size() - 1 - i);
    const Table::WorkingSet working_set(reversed.size(), reversed.data());
    calls.env->max_threads = std::nullopt;
    const std::vector<Value> backwards = evaluate_all(*calls.env, calls.table, root, RowPath::VECTORISED, &working_set);
    for (std::size_t i = 0; i < reversed.size(); ++i) ASSERT_TRUE(same_value(backwards[i], rows[reversed[i]]));
}

TEST(TextMemo, ValuesThatLogAreComputedOnEveryRowSoTheLogMatchesTheRowPath) {
    // rpad with a constant null pad logs on every row that reaches it.
    Calls calls(make_table({string_column("s", {"a", "b", "a", "a", "", "b"}), string_column("n", {"", "", "", "", "", ""})}));
    calls.values("rpad(value(\"s\"), 3, _null_for(\"x\"))");
    EXPECT_EQ(calls.log().size(), 6u);
    calls.values("lpad(value(\"s\"), 3, \"-\")");
    EXPECT_TRUE(calls.log().empty());
}

} // namespace
} // namespace annotated_test
