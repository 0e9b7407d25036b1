#include "ofile_test_support.hpp"

#include "engine/objlang/ofile_expr.hpp"
#include "engine/objlang/ofile_params.hpp"
#include "engine/objlang/ofile_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vantrel::Base {
namespace {

using Testing::Messages;
using Testing::object_at;
using Testing::read_text;

std::vector<std::string> names_of(const obj_context *c) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < c->object_count; ++i)
        names.emplace_back(object_at(c, i)->name != nullptr ? object_at(c, i)->name : "");
    return names;
}

// ---- values and the object structure ----

TEST(OfileReader, ObjectWithoutNameOrAttributes) {
    auto r = read_text("Object 'ABCD' \"\" { };");
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.context->object_count, 1);
    const obj *o = object_at(r.context.get(), 0);
    EXPECT_EQ(o->number, 0x41424344);
    EXPECT_EQ(o->name, nullptr);
    EXPECT_EQ(o->attribute_count, 0);
    EXPECT_EQ(r.context->charset, 1208);
    EXPECT_EQ(r.context->changed, 0);
}

TEST(OfileReader, ASingleValueBecomesContents) {
    auto r = read_text("Object 'ABCD' \"x\" { 5 };\nobject 'ABCD' \"y\" { \"a\" \"b\" };");
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.context->object_count, 2);
    obj *x = object_at(r.context.get(), 0);
    ASSERT_EQ(x->attribute_count, 1);
    EXPECT_EQ(Testing::attribute_name(x, 0), "Contents");
    std::int32_t value = 0;
    ASSERT_EQ(obj_get_int32(x, "contents", &value), 0);
    EXPECT_EQ(value, 5);
    EXPECT_STREQ(obj_get_string(object_at(r.context.get(), 1), "Contents"), "ab");
}

TEST(OfileReader, ValuesOfEveryKind) {
    const char *text = "Object 'ABCD' \"v\" {\n"
                       "  i = -7, t = 'TYPE', d = 2.5, s = \"x\\ty\", p = `$n`,\n"
                       "  nested = { y = 1, z = { 2 } },\n"
                       "  list = { 1, \"two\", 3.5, { 4 }, { k = 5 }, },\n"
                       "  empty = {},\n"
                       "  Object = 1, and = 2, OR = 3,\n"
                       "};";
    auto r = read_text(text);
    ASSERT_EQ(r.result, 0);
    obj *o = object_at(r.context.get(), 0);
    std::int32_t i = 0;
    ASSERT_EQ(obj_get_int32(o, "i", &i), 0);
    EXPECT_EQ(i, -7);
    ASSERT_EQ(obj_get_int32(o, "t", &i), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(i), 0x54595045u);
    double d = 0;
    std::int32_t size = 0;
    ASSERT_EQ(obj_get_attribute(o, "d", ATTR_DOUBLE, &d, sizeof d, &size), 0);
    EXPECT_EQ(d, 2.5);
    EXPECT_STREQ(obj_get_string(o, "s"), "x\ty");
    EXPECT_EQ(o->attributes[obj_find_attribute(o, "p", 0)].type, ATTR_PARAM_STRING);
    EXPECT_STREQ(static_cast<const char *>(o->attributes[obj_find_attribute(o, "p", 0)].value), "$n");
    EXPECT_NE(r.context->flags & 1u, 0u); // a parameter string makes the context conditional

    obj *nested = obj_get_object(o, "nested");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->number, 0x3F3F3F3F);
    EXPECT_EQ(nested->name, nullptr);
    ASSERT_EQ(obj_get_int32(nested, "y", &i), 0);
    EXPECT_EQ(i, 1);
    obj_array *z = obj_get_array(nested, "z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->element_count, 1);

    obj_array *list = obj_get_array(o, "list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->element_count, 5);
    EXPECT_EQ(list->elements[0].type, ATTR_INT32);
    EXPECT_EQ(list->elements[1].type, ATTR_STRING);
    EXPECT_EQ(list->elements[2].type, ATTR_DOUBLE);
    EXPECT_EQ(list->elements[3].type, ATTR_ARRAY);
    EXPECT_EQ(list->elements[4].type, ATTR_OBJECT);
    EXPECT_EQ(list->context, r.context.get());
    obj_array *empty = obj_get_array(o, "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->element_count, 0);

    // Keywords that may name attributes keep their spelling.
    for (const char *name : {"Object", "and", "OR"}) {
        const std::int32_t at = obj_find_attribute(o, name, 0);
        ASSERT_GE(at, 0) << name;
        EXPECT_EQ(Testing::attribute_name(o, at), name);
    }
    EXPECT_EQ(o->attributes[0].line, 2);
    EXPECT_EQ(o->attributes[obj_find_attribute(o, "empty", 0)].line, 5);
}

TEST(OfileReader, AttributeNamesShareOneSpellingPerContext) {
    auto r = read_text("Object 'A   ' \"1\" { Size = 1 };\nObject 'A   ' \"2\" { SIZE = 2, size = 3 };");
    ASSERT_EQ(r.result, 0);
    const obj *second = object_at(r.context.get(), 1);
    EXPECT_EQ(Testing::attribute_name(second, 0), "Size");
    EXPECT_EQ(Testing::attribute_name(second, 1), "Size");
    EXPECT_EQ(second->attributes[0].name_offset, object_at(r.context.get(), 0)->attributes[0].name_offset);
}

TEST(OfileReader, HeaderAndCharset) {
    Messages messages;
    auto empty = read_text("", &messages, true);
    EXPECT_EQ(empty.result, 1002);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Object language file header not found"});
    auto no_header = read_text("", nullptr, false);
    EXPECT_EQ(no_header.result, 0);
    EXPECT_EQ(no_header.context->object_count, 0);

    auto charset = read_text("version \"1\";\ncharset 37;\nObject 'ABCD' \"x\" { };", nullptr, true);
    EXPECT_EQ(charset.result, 0);
    EXPECT_EQ(charset.context->charset, 37);
    auto plain = read_text("Version \"anything\";\nObject 'ABCD' \"x\" { };", nullptr, true);
    EXPECT_EQ(plain.result, 0);
    EXPECT_EQ(plain.context->charset, 1208);

    // "Version" and "Charset" between objects are read and ignored.
    auto between = read_text("Object 'A   ' \"1\" { };\nVersion \"2\";\nCharset 5;\nVersion Charset\nObject 'B   ' \"2\" { };");
    EXPECT_EQ(between.result, 0);
    EXPECT_EQ(names_of(between.context.get()), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(between.context->charset, 1208);
}

TEST(OfileReader, ConditionChainsAreKeptWithWhatTheyGovern) {
    auto r = read_text("#if dep\n"
                       "Object 'A   ' \"in\" { a = 1, #if (x = 3) b = 2, #else b = 3 #endif };\n"
                       "#else\n"
                       "Object 'A   ' \"out\" { list = { 1, #if !y 2 #endif } };\n"
                       "#endif\n"
                       "Object 'A   ' \"after\" { };");
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.context->object_count, 3);
    const obj *in = object_at(r.context.get(), 0);
    const obj *out = object_at(r.context.get(), 1);
    ASSERT_NE(in->condition, nullptr);
    EXPECT_STREQ(in->condition->dependency, "dep");
    EXPECT_EQ(in->condition->negated, 0);
    EXPECT_EQ(in->condition->line, 1);
    EXPECT_EQ(in->condition->next, nullptr);
    EXPECT_EQ(in->object_flags & 1, 1);
    // The attributes: a under dep; b under (x = 3) inside dep; the second b under its inverse.
    EXPECT_EQ(in->attributes[0].condition, in->condition);
    const obj_condition *b2 = in->attributes[1].condition;
    const obj_condition *b3 = in->attributes[2].condition;
    ASSERT_NE(b2, nullptr);
    ASSERT_NE(b3, nullptr);
    EXPECT_NE(b2->expression, nullptr);
    EXPECT_EQ(b2->expression, b3->expression);
    EXPECT_EQ(b2->negated, 0);
    EXPECT_EQ(b3->negated, 1);
    EXPECT_EQ(b2->next, in->condition);
    EXPECT_EQ(b3->next, in->condition);
    // #else at the top level: a copy with the negation inverted and the line of the #else.
    ASSERT_NE(out->condition, nullptr);
    EXPECT_STREQ(out->condition->dependency, "dep");
    EXPECT_EQ(out->condition->negated, 1);
    EXPECT_EQ(out->condition->line, 3);
    obj_array *list = obj_get_array(const_cast<obj *>(out), "list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->array_flags & 1, 1);
    EXPECT_EQ(list->elements[0].condition, out->condition);
    ASSERT_NE(list->elements[1].condition, nullptr);
    EXPECT_STREQ(list->elements[1].condition->dependency, "y");
    EXPECT_EQ(list->elements[1].condition->negated, 1);
    EXPECT_EQ(object_at(r.context.get(), 2)->condition, nullptr);
    EXPECT_NE(r.context->flags & 1u, 0u);
}

// ---- recovery ----

struct RecoveryCase {
    std::string text;
    int result;
    std::vector<std::string> messages;
    std::vector<std::string> kept;
};

TEST(OfileReader, RecoversFromEachSyntaxErrorAndReportsItOnce) {
    const std::string deep = "Object 'A   ' \"deep\" { x = " + std::string(250, '{') + std::string(250, '}') + " };\n";
    std::string many_ifs;
    for (int i = 0; i < ofile_max_open_conditions + 1; ++i) many_ifs += "#if a\n";
    const std::vector<RecoveryCase> cases = {
        {"Object 'AAAA' \"one\" { a = 1 };\nObject 'BBBB' \"two\" { a = ,\n b = 2 };\nObject 'CCCC' \"three\" { c = 3 };",
         1003,
         {"Syntax error on line 2.  Expecting attribute value"},
         {"one", "three"}},
        {"Object 'AAAA' \"one\" { };\nstray\nObject 'BBBB' \"two\" { };",
         1003,
         {"Unknown keyword \"stray\" on line 2.  Skipping until next object"},
         {"one", "two"}},
        {"#endif\nObject 'AAAA' \"one\" { };",
         1003,
         {"#endif encountered without correspond #if on line 1.  Skipping until next object"},
         {"one"}},
        {"#else x\nObject 'AAAA' \"one\" { };",
         1003,
         {"#else encountered without correspond #if on line 1.  Skipping until next object"},
         {"one"}},
        {"Object 'AAAA' \"one\" { #if x a = 1 };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Unclosed #if within attribute list of object on line 1"},
         {"two"}},
        {"Object 'AAAA' \"one\" { x = { #if x 1 } };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Unclosed #if within array of object on line 1"},
         {"two"}},
        {"Object 'PARM' \"p\" { a = `x` };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Parsing error on line 1.  Parameter found in PARM object"},
         {"two"}},
        {"Object 'PARM' \"p\" { `x` };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Parsing error on line 1.  Parameter found in PARM object"},
         {"two"}},
        {"Object 'PARM' \"p\" { #if x a = 1 #endif };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Unexpected #if inside PARM object on line 1"},
         {"two"}},
        {"Object 'PARM' \"p\" { a = 1, #endif };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Unexpected #endif inside PARM object on line 1"},
         {"two"}},
        {"Object 'PARM' \"p\" { a = { 1, #if x 2 #endif } };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Unexpected #if inside PARM object on line 1"},
         {"two"}},
        // A missing semicolon is only a warning.
        {"Object 'AAAA' \"one\" { }\nObject 'BBBB' \"two\" { };", 0, {"Warning.  Missing semi-colon on line 2."}, {"one", "two"}},
        {"Object 'AAAA' { };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Syntax error on line 1.  Expecting string after object type"},
         {"two"}},
        {"Object \"x\" { };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Syntax error on line 1.  Expecting object name after \"Object\""},
         {"two"}},
        {"Object 'AAAA' \"one\" a = 1 };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Syntax error on line 1.  Expecting \"{\" after object name"},
         {"two"}},
        {"Object 'AAAA' \"one\" { a 1 };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Syntax error on line 1.  Expecting equals"},
         {"two"}},
        {"Object 'AAAA' \"one\" { a = 1 b = 2 };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Syntax error on line 1.  Expecting comma"},
         {"two"}},
        // `#if` after a value needs a comma first.
        {"Object 'AAAA' \"one\" { a = 1 #if dep b = 2 #endif };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Syntax error on line 1.  Expecting comma"},
         {"two"}},
        {"Object 'AAAA' \"one\" { Charset = 1 };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Syntax error on line 1."},
         {"two"}},
        {"Object 'AAAA' \"one\" { a = 1, Charset = 1 };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Syntax error on line 1.  Expecting attribute name"},
         {"two"}},
        {"Object 'AAAA' \"one\" { x = { 1, 2 3 } };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Syntax error on line 1.  Expecting comma"},
         {"two"}},
        {"Object 'AAAA' \"one\" { x = { 1, = } };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Syntax error on line 1.  Expecting value"},
         {"two"}},
        {"Object 'AAAA' \"one\" { 5 6 };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Syntax error on line 1.  Missing \"}\"."},
         {"two"}},
        {"Object 'AAAA' \"one\" { #else };\nObject 'BBBB' \"two\" { };", 1003, {"Syntax error on line 1."}, {"two"}},
        {"Object 'AAAA' \"one\" {", 1003, {"Syntax error on line 1.  Unexpected end of object"}, {}},
        // A lexical error is reported by the lexer only.
        {"Object 'AAAA' \"one\" { a = 1 @ };\nObject 'BBBB' \"two\" { };",
         1003,
         {"Syntax character:  Unrecognized character @ (0x40) on line 1"},
         {"two"}},
        {"#if (a or 5\n;\nObject 'AAAA' \"one\" { };",
         1003,
         {"Syntax error on line 2.  Missing right parenthesis in dependency expression"},
         {"one"}},
        {"#if 5\nObject 'AAAA' \"one\" { };",
         1003,
         {"Syntax error on line 1.  Expected dependency name or left parenthesis"},
         {"one"}},
        // An #endif at another depth than its #if: the top-level condition survives the failed
        // object and is closed by the final #endif.
        {"#if x\nObject 'AAAA' \"one\" { a = 1,\n#endif\n b = 2 };\n#endif\nObject 'BBBB' \"two\" { };",
         1003,
         {"#endif encountered at a different object depth than corresponding #if on line 3"},
         {"two"}},
        {deep + "Object 'BBBB' \"two\" { };", 1003, {"Syntax error on line 1.  Objects nested too deeply."}, {"two"}},
        {many_ifs + "Object 'BBBB' \"two\" { };",
         1003,
         {"Syntax error on line " + std::to_string(ofile_max_open_conditions + 1) + ".  #if lines nested too deeply."},
         {"two"}},
    };
    for (const RecoveryCase &c : cases) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{1999}}) {
            SCOPED_TRACE(c.text.substr(0, 120) + " / piece " + std::to_string(piece));
            Messages messages;
            auto r = read_text(c.text, &messages, false, piece);
            EXPECT_EQ(r.result, c.result);
            EXPECT_EQ(messages.texts, c.messages);
            EXPECT_EQ(names_of(r.context.get()), c.kept);
        }
    }
}

TEST(OfileReader, ConditionsOfAFailedObjectAreDroppedAndTopLevelOnesSurvive) {
    Messages messages;
    auto r = read_text("#if top\n"
                       "Object 'AAAA' \"bad\" { #if inner a = 1, b = };\n"
                       "Object 'BBBB' \"good\" { c = 1 };\n"
                       "#endif\n"
                       "Object 'CCCC' \"last\" { };",
                       &messages);
    EXPECT_EQ(r.result, 1003);
    ASSERT_EQ(names_of(r.context.get()), (std::vector<std::string>{"good", "last"}));
    const obj *good = object_at(r.context.get(), 0);
    ASSERT_NE(good->condition, nullptr);
    EXPECT_STREQ(good->condition->dependency, "top");
    EXPECT_EQ(good->condition->next, nullptr);
    EXPECT_EQ(good->attributes[0].condition, good->condition);
    EXPECT_EQ(object_at(r.context.get(), 1)->condition, nullptr);
}

TEST(OfileReader, MaximumItems) {
    auto r = read_text("Object 'A   ' \"1\" { };\nObject 'B   ' \"2\" { };", nullptr, false, 1999, 1);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(names_of(r.context.get()), std::vector<std::string>{"1"});
}

// One object written for the wire, then the next argument's bytes: reading one object stops
// exactly at the object's end, so that what follows decodes correctly.
TEST(OfileReader, OneObjectFromAByteStreamStopsAtItsEnd) {
    auto source = read_text("Object 'EEEE' \"error\" {\n"
                            "  error_number = 1003, text = \"tab\\there \\\"quoted\\\"\",\n"
                            "  parameters = { \"a\", \"b\" }, nested = { x = 1.5 }, last = \"s\" \"t\"\n"
                            "};");
    ASSERT_EQ(source.result, 0);
    for (const std::string &written :
         {Testing::write_object(object_at(source.context.get(), 0), OWF_NO_FINAL_LINE_FEED | OWF_RAW_HIGH_BYTES),
          std::string("object 'EEEE' \"e\" { 5 };"), std::string("object 'EEEE' \"e\" { s = \"x\" };")}) {
        SCOPED_TRACE(written);
        struct Stream {
            std::string bytes;
            std::size_t at = 0;
        } stream{written + "\"next argument\"\n"};
        ofile_byte_source bytes;
        ofile_byte_source_init(
            &bytes,
            [](void *user, char *out) {
                auto *s = static_cast<Stream *>(user);
                if (s->at >= s->bytes.size()) return 0;
                *out = s->bytes[s->at++];
                return 1;
            },
            &stream);
        Testing::ContextPtr context = Testing::new_context();
        Messages messages;
        EXPECT_EQ(ofile_read(&bytes.base, &messages.sink, context.get(), 0, 1), 0) << messages.joined();
        EXPECT_TRUE(messages.texts.empty()) << messages.joined();
        ASSERT_EQ(context->object_count, 1);
        EXPECT_EQ(stream.at, written.size());
    }
}

TEST(OfileReader, ReadingIntoAResolvedContextKeepsItsVisibleListWhole) {
    auto r = read_text("#if shown\nObject 'A   ' \"1\" { };\n#else\nObject 'A   ' \"2\" { };\n#endif\n");
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(ofile_resolve(r.context.get()), 0);
    ASSERT_EQ(r.context->visible_count, 1);
    EXPECT_STREQ(object_at(r.context.get(), r.context->visible_objects[0])->name, "2");

    ASSERT_EQ(obj_read_text(r.context.get(), nullptr, "Object 'A   ' \"3\" { };"), 0);
    ASSERT_EQ(r.context->object_count, 3);
    ASSERT_EQ(r.context->visible_count, 2);
    EXPECT_EQ(r.context->visible_objects[1], 2);
    // The next lookup resolves again and sees the new object.
    obj *third = obj_context_get_object(r.context.get(), 0x41202020, "3");
    EXPECT_EQ(third, object_at(r.context.get(), 2));
    EXPECT_EQ(r.context->object_count, 3);
    EXPECT_EQ(r.context->visible_count, 2);
}

TEST(OfileReader, ReadOperationsOfTheObjectModel) {
    obj_context *context = nullptr;
    Messages messages;
    EXPECT_EQ(obj_read_text_new("Object 'A   ' \"x\" { };", &messages.sink, &context), 1002);
    EXPECT_EQ(context, nullptr);
    EXPECT_EQ(obj_read_text_new("version \"1\"; Object 'A   ' \"x\" { a = };", &messages.sink, &context), 1003);
    EXPECT_EQ(context, nullptr);
    ASSERT_EQ(obj_read_text_new("version \"1\"; Object 'A   ' \"x\" { a = 1 };", &messages.sink, &context), 0);
    Testing::ContextPtr owned(context);
    EXPECT_EQ(context->object_count, 1);
    EXPECT_EQ(obj_read_text_new("", nullptr, nullptr), 1053);
    EXPECT_EQ(obj_read_text(nullptr, nullptr, ""), 1053);

    struct Chunks {
        std::vector<std::string> parts{"Object 'B   ' \"y\" ", "{ b = 2 };", " Object 'C   ' \"z\" { };"};
        std::size_t next = 0;
    } chunks;
    ASSERT_EQ(obj_read_stream(
                  context, nullptr,
                  [](void *user, char *buffer, int capacity) {
                      auto *c = static_cast<Chunks *>(user);
                      if (c->next >= c->parts.size()) return 0;
                      const std::string &part = c->parts[c->next++];
                      std::snprintf(buffer, static_cast<std::size_t>(capacity), "%s", part.c_str());
                      return static_cast<int>(part.size());
                  },
                  &chunks, 1),
              0);
    EXPECT_EQ(names_of(context), (std::vector<std::string>{"x", "y"}));
}

} // namespace
} // namespace Vantrel::Base
