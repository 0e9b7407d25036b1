#include "ofile_test_support.hpp"

#include "engine/objlang/ofile_expr.hpp"
#include "engine/objlang/ofile_writer.hpp"

#include <gtest/gtest.h>

#include <string>

namespace Vantrel::Base {
namespace {

using Testing::Messages;
using Testing::object_at;
using Testing::read_text;
using Testing::write_context;
using Testing::write_object;

const std::string k_header = "version \"1\";\n// Computer generated object language file\n";

TEST(OfileWriter, EmptyContextWithoutCharsetIsTheTwoHeaderLines) {
    Testing::ContextPtr context = Testing::new_context();
    ASSERT_EQ(context->charset, 0);
    EXPECT_EQ(write_context(context.get()), k_header);
    ASSERT_EQ(obj_context_set_utf8(context.get(), 1), 0);
    EXPECT_EQ(write_context(context.get()), k_header + "charset 1208;\n");
}

TEST(OfileWriter, LayoutOfASmallContext) {
    auto r = read_text("Object 'ABCD' \"n\" { a = 5, b = { 1, 2 } };");
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(write_context(r.context.get()), k_header +
                                                  "charset 1208;\n"
                                                  "object 'ABCD' \"n\" {\n"
                                                  "\ta=5,\n"
                                                  "\tb={\n"
                                                  "\t1,\n"
                                                  "\t2\n"
                                                  "\n"
                                                  "\t}\n"
                                                  "};\n");
    auto empty = read_text("Object 'ABCD' \"\" { };");
    EXPECT_EQ(write_object(object_at(empty.context.get(), 0)), "object 'ABCD' \"\" {\n\n};\n");
    EXPECT_EQ(write_object(object_at(empty.context.get(), 0), OWF_NO_FINAL_LINE_FEED), "object 'ABCD' \"\" {\n\n};");
}

TEST(OfileWriter, ValuesByAttributeType) {
    Testing::ContextPtr context = Testing::new_context();
    obj *o = obj_context_get_object(context.get(), 0x00414243, "name \"q\"");
    ASSERT_NE(o, nullptr);
    const std::int32_t seven = -7;
    const double half = 2.5, tiny = 0.000000001;
    ASSERT_EQ(obj_set_attribute(o, "i", ATTR_INT32, &seven), 0);
    ASSERT_EQ(obj_set_attribute(o, "d", ATTR_DOUBLE, &half), 0);
    ASSERT_EQ(obj_set_attribute(o, "t", ATTR_DOUBLE, &tiny), 0);
    ASSERT_EQ(obj_set_attribute(o, "s", ATTR_STRING, "l\nq\"\x01\\x`"), 0);
    ASSERT_EQ(obj_set_attribute(o, "h", ATTR_STRING, "caf\xE9"), 0);
    ASSERT_EQ(obj_set_attribute(o, "p", ATTR_PARAM_STRING, "a`b$c"), 0);
    ASSERT_EQ(obj_set_attribute(o, "o", ATTR_STRING2, "AZ"), 0);
    const std::string raw = write_object(o);
    EXPECT_EQ(raw, "object '0ABC' \"name \\\"q\\\"\" {\n"
                   "\ti=-7,\n"
                   "\td=2.50000000,\n"
                   "\tt=0.00000000,\n"
                   "\ts=\"l\\nq\\\"\\001\\\\x`\",\n"
                   "\th=\"caf\xE9\",\n"
                   "\tp=`a\\`b$c`,\n"
                   "\to=\"\\101\\132\"\n"
                   "};\n");
    // Without flag 16, bytes of 128 and above are escaped.
    EXPECT_NE(write_object(o, 0).find("\th=\"caf\\351\""), std::string::npos);

    // Everything reads back; a string of the second kind comes back as a plain string.
    auto back = read_text(raw);
    ASSERT_EQ(back.result, 0);
    obj *b = object_at(back.context.get(), 0);
    EXPECT_EQ(b->number, 0x30414243); // a zero byte of the type code is written as "0"
    EXPECT_STREQ(b->name, "name \"q\"");
    EXPECT_STREQ(obj_get_string(b, "s"), "l\nq\"\x01\\x`");
    EXPECT_STREQ(obj_get_string(b, "h"), "caf\xE9");
    EXPECT_STREQ(obj_get_string(b, "o"), "AZ");
    EXPECT_EQ(b->attributes[obj_find_attribute(b, "o", 0)].type, ATTR_STRING);
    const obj_attribute &p = b->attributes[obj_find_attribute(b, "p", 0)];
    EXPECT_EQ(p.type, ATTR_PARAM_STRING);
    EXPECT_STREQ(static_cast<const char *>(p.value), "a`b$c");
}

TEST(OfileWriter, TypeCodesReadAsValuesComeBackAsIntegers) {
    auto r = read_text("Object 'ABCD' \"n\" { t = 'TYPE', big = 1.5e0 };");
    ASSERT_EQ(r.result, 1003); // "1.5e0" is no number of the language
    auto ok = read_text("Object 'ABCD' \"n\" { t = 'TYPE' };");
    ASSERT_EQ(ok.result, 0);
    EXPECT_EQ(write_object(object_at(ok.context.get(), 0)), "object 'ABCD' \"n\" {\n\tt=1415139397\n};\n");
}

TEST(OfileWriter, ConditionalObjectsAreWrittenBackWithTheirLines) {
    auto r = read_text("#if a\nObject 'A   ' \"1\" { };\n#else\nObject 'A   ' \"2\" { };\n#endif\n"
                       "#if !b\nObject 'A   ' \"3\" { x = 1, #if c y = 2, #else y = 3 #endif };\n#endif\n"
                       "Object 'A   ' \"4\" { z = { 1, #if (n > 2) 2, 3 #endif } };\n");
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(write_context(r.context.get()), k_header +
                                                  "charset 1208;\n"
                                                  "#if a\n"
                                                  "object 'A   ' \"1\" {\n\n};\n"
                                                  "#else\n"
                                                  "object 'A   ' \"2\" {\n\n};\n"
                                                  "#endif\n"
                                                  "#if !b\n"
                                                  "object 'A   ' \"3\" {\n"
                                                  "\tx=1,\n"
                                                  "#if c\n"
                                                  "\ty=2,\n"
                                                  "#else\n"
                                                  "\ty=3#endif\n"
                                                  "\n};\n"
                                                  "#endif\n"
                                                  "object 'A   ' \"4\" {\n"
                                                  "\tz={\n"
                                                  "\t1,\n"
                                                  "#if (n>2)\n"
                                                  "\t2,\n"
                                                  "\t3\n"
                                                  "#endif\n"
                                                  "\n\t}\n"
                                                  "};\n");
}

// Reading what was written gives the same objects with the same conditions: writing again gives
// the same text.
TEST(OfileWriter, RoundTripKeepsObjectsAndConditions) {
    const std::string source = "version \"1\";\ncharset 37;\n"
                               "#if (mode = \"full\" or !quick and level >= 2)\n"
                               "Object 'PARM' \"p\" { n = 1, list = { \"a\", { 2, 3 }, { k = -1 } } };\n"
                               "#if !inner\n"
                               "Object 'ABCD' \"x\" {\n"
                               "  #if first\n  a = 1, #if second b = 2.25, #else b = `$v` #endif\n  #endif\n"
                               "  nested = { #if deep m = \"\\t\" #endif }, arr = { #if e 1, #else 2 #endif }\n"
                               "};\n"
                               "#endif\n"
                               "#else\n"
                               "Object 'ABCD' \"y\" { 5 };\n"
                               "#endif\n"
                               "Object 'ABCD' \"z\" { };\n";
    Messages messages;
    auto first = read_text(source, &messages, true);
    ASSERT_EQ(first.result, 0) << messages.joined();
    const std::string written = write_context(first.context.get());
    auto second = read_text(written, &messages, true);
    ASSERT_EQ(second.result, 0) << messages.joined() << written;
    EXPECT_EQ(write_context(second.context.get()), written);
    EXPECT_EQ(second.context->charset, 37);
    ASSERT_EQ(second.context->object_count, 4);
    // The nested list keeps the #if that stood right after its brace.
    EXPECT_NE(written.find("\tnested={\n#if deep\n\tm=\"\\t\"#endif\n\n}"), std::string::npos) << written;
    const obj *x = object_at(second.context.get(), 1);
    ASSERT_NE(x->condition, nullptr);
    EXPECT_STREQ(x->condition->dependency, "inner");
    EXPECT_EQ(x->condition->negated, 1);
    ASSERT_NE(x->condition->next, nullptr);
    char *outer = ofile_print_expr(x->condition->next->expression);
    EXPECT_STREQ(outer, "(mode=\"full\" or !quick and level>=2)");
    std::free(outer);
}

TEST(OfileWriter, TransitionsBetweenChains) {
    auto r = read_text("#if a\n#if b\nObject 'A   ' \"1\" { };\n#endif\n#if c\nObject 'A   ' \"2\" { };\n#endif\n#endif\n");
    ASSERT_EQ(r.result, 0);
    const obj_condition *one = object_at(r.context.get(), 0)->condition;
    const obj_condition *two = object_at(r.context.get(), 1)->condition;
    std::string out;
    ofile_write_transition(one, two, Testing::append_to_string, &out, 0);
    EXPECT_EQ(out, "#endif\n#if c\n");
    out.clear();
    ofile_write_transition(nullptr, two, Testing::append_to_string, &out, 0);
    EXPECT_EQ(out, "#if a\n#if c\n");
    out.clear();
    ofile_write_transition(two, nullptr, Testing::append_to_string, &out, 0);
    EXPECT_EQ(out, "#endif\n#endif\n");
    out.clear();
    ofile_write_transition(two, two, Testing::append_to_string, &out, 0);
    EXPECT_EQ(out, "");
}

TEST(OfileWriter, LargeAndSmallDecimalsReadBack) {
    Testing::ContextPtr context = Testing::new_context();
    obj *o = obj_context_get_object(context.get(), 0x41424344, "d");
    const double values[] = {1.7976931348623157e308, -1e300, 123456.125, -0.5};
    const char *names[] = {"max", "neg", "mid", "half"};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(obj_set_attribute(o, names[i], ATTR_DOUBLE, &values[i]), 0);
    Messages messages;
    auto back = read_text(write_object(o), &messages);
    ASSERT_EQ(back.result, 0) << messages.joined();
    for (int i = 0; i < 4; ++i) {
        double d = 0;
        std::int32_t size = 0;
        ASSERT_EQ(obj_get_attribute(object_at(back.context.get(), 0), names[i], ATTR_DOUBLE, &d, sizeof d, &size), 0);
        EXPECT_EQ(d, values[i]) << names[i];
    }
}

TEST(OfileWriter, UnknownAttributeTypesAreProgrammingErrors) {
    Testing::ContextPtr context = Testing::new_context();
    obj *o = obj_context_get_object(context.get(), 0x41424344, "x");
    const std::int64_t wide = 5;
    ASSERT_EQ(obj_set_attribute(o, "w", 12, &wide), 0);
    EXPECT_DEATH(write_object(o), "Unknown attribute type");
}

TEST(OfileWriter, NestingBeyondTheLimitIsRefused) {
    Testing::ContextPtr context = Testing::new_context();
    obj *top = obj_context_get_object(context.get(), 0x41424344, "x");
    obj_array *inner = obj_array_new(0);
    for (int i = 0; i < obj_max_depth + 5; ++i) {
        obj_array *outer = obj_array_new(1);
        ASSERT_EQ(obj_array_set(outer, 0, ATTR_ARRAY, inner), 0);
        inner = outer;
    }
    ASSERT_EQ(obj_set_attribute(top, "deep", ATTR_ARRAY, inner), 0);
    std::string out;
    EXPECT_EQ(ofile_write_object(top, Testing::append_to_string, &out, 0), 1053);
}

} // namespace
} // namespace Vantrel::Base
