#include "ofile_test_support.hpp"

#include "engine/base/input_source.hpp"
#include "engine/base/text_utils.hpp"
#include "engine/objlang/ofile_params.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Vantrel::Base {
namespace {

using Testing::Messages;
using Testing::object_at;
using Testing::read_text;

namespace fs = std::filesystem;

std::vector<std::string> visible_names(obj_context *c) {
    std::vector<std::string> names;
    for (std::int32_t v = 0; v < c->visible_count; ++v) {
        const std::int32_t i = c->visible_objects != nullptr ? c->visible_objects[v] : v;
        names.emplace_back(object_at(c, i)->name);
    }
    return names;
}

// ---- visibility ----

TEST(OfileResolve, AContextWithoutConditionsIsNeverResolved) {
    auto r = read_text("Object 'A   ' \"1\" { };\nObject 'A   ' \"2\" { };");
    ASSERT_EQ(r.context->flags, 0u);
    EXPECT_NE(obj_context_get_object(r.context.get(), 0x41202020, "2"), nullptr);
    EXPECT_EQ(r.context->flags, 0u);
    EXPECT_EQ(r.context->visible_objects, nullptr);
    EXPECT_EQ(visible_names(r.context.get()), (std::vector<std::string>{"1", "2"}));
}

TEST(OfileResolve, MissingDependenciesHideAndWarnOnce) {
    auto r = read_text("#if x\nObject 'A   ' \"1\" { };\n#else\nObject 'A   ' \"2\" { };\n#endif\n");
    ASSERT_EQ(r.result, 0);
    Messages messages;
    ofile_set_message_sink(r.context.get(), &messages.sink);
    // The lookup resolves first: the object under #if x is hidden, so "1" is not found and a
    // new object is made; "2" is visible.
    ASSERT_NE(obj_context_get_object(r.context.get(), 0x41202020, "2"), nullptr);
    EXPECT_EQ(r.context->object_count, 2);
    EXPECT_EQ(visible_names(r.context.get()), std::vector<std::string>{"2"});
    EXPECT_EQ(messages.texts, (std::vector<std::string>{
                                  "Warning: dependency x on line 1 not found in object file parameters",
                                  "Warning: dependency x on line 3 not found in object file parameters"}));
    messages.texts.clear();
    ASSERT_EQ(ofile_resolve(r.context.get()), 0);
    EXPECT_TRUE(messages.texts.empty());
}

TEST(OfileResolve, AttributesElementsAndNestedListsFollowTheirConditions) {
    auto r = read_text("#if shown\n"
                       "Object 'A   ' \"hidden\" { inner = { #if on k = 1, #else k = 2 #endif } };\n"
                       "#endif\n"
                       "Object 'A   ' \"o\" {\n"
                       "  #if on\n  size = 1,\n  #else\n  size = 2,\n  #endif\n"
                       "  list = { 1, #if !on 2, #endif 3 }\n"
                       "};\n");
    ASSERT_EQ(r.result, 0) << Testing::write_context(r.context.get());
    const std::int32_t no = 0, yes = 1;
    ASSERT_EQ(ofile_add_parameter(r.context.get(), "shown", OPARAM_BOOLEAN, &no, nullptr), 0);
    ASSERT_EQ(ofile_add_parameter(r.context.get(), "on", OPARAM_BOOLEAN, &yes, nullptr), 0);
    obj *o = obj_context_get_object(r.context.get(), 0x41202020, "o");
    ASSERT_EQ(o, object_at(r.context.get(), 1));
    EXPECT_EQ(visible_names(r.context.get()), std::vector<std::string>{"o"});
    std::int32_t size = 0;
    ASSERT_EQ(obj_get_int32(o, "size", &size), 0);
    EXPECT_EQ(size, 1);
    EXPECT_EQ(o->visible_attribute_count, 2);
    obj_array *list = obj_get_array(o, "list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->visible_element_count, 2);
    std::int32_t element = 0, got = 0;
    ASSERT_EQ(obj_array_get(list, 1, ATTR_INT32, &element, sizeof element, &got), 0);
    EXPECT_EQ(element, 3);
    EXPECT_EQ(obj_array_get(list, 2, ATTR_INT32, &element, sizeof element, &got), -1);
    // A hidden object's attributes are resolved too; everything in it carries its chain.
    obj *inner = obj_get_object(object_at(r.context.get(), 0), "inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->object_flags & 2, 2);
    EXPECT_EQ(inner->visible_attribute_count, 0);
    EXPECT_EQ(obj_get_int32(inner, "k", &size), -1);

    // A context resolves again after a parameter is added; of two parameters of one name the
    // first is the one used.
    ASSERT_EQ(ofile_add_parameter(r.context.get(), "ON", OPARAM_BOOLEAN, &no, nullptr), 0);
    EXPECT_EQ(obj_context_get_object(r.context.get(), 0x41202020, "o"), o);
    ASSERT_EQ(obj_get_int32(o, "size", &size), 0);
    EXPECT_EQ(size, 1); // the first parameter of a name wins
}

TEST(OfileResolve, AFailedResolutionLeavesTheContextUnresolved) {
    auto r = read_text("#if (n = 1)\nObject 'A   ' \"1\" { };\n#endif\n");
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(ofile_resolve(r.context.get()), 1165);
    EXPECT_EQ(r.context->flags & 2u, 0u);
    EXPECT_EQ(obj_context_get_object(r.context.get(), 0x41202020, "1"), nullptr);
    const std::int32_t one = 1;
    ASSERT_EQ(ofile_add_parameter(r.context.get(), "n", OPARAM_INTEGER, &one, nullptr), 0);
    EXPECT_EQ(obj_context_get_object(r.context.get(), 0x41202020, "1"), object_at(r.context.get(), 0));
    EXPECT_NE(r.context->flags & 2u, 0u);
}

// ---- parameter strings ----

class OfileParameters : public ::testing::Test {
protected:
    void SetUp() override {
        const std::int32_t seven = 7, yes = 1;
        const double half = 2.5;
        ASSERT_EQ(ofile_add_parameter(context.get(), "n", OPARAM_STRING, "abc", nullptr), 0);
        ASSERT_EQ(ofile_add_parameter(context.get(), "b", OPARAM_BOOLEAN, &yes, nullptr), 0);
        ASSERT_EQ(ofile_add_parameter(context.get(), "i", OPARAM_INTEGER, &seven, nullptr), 0);
        ASSERT_EQ(ofile_add_parameter(context.get(), "d", OPARAM_DECIMAL, &half, nullptr), 0);
        ASSERT_EQ(ofile_add_parameter(context.get(), "list", OPARAM_ARRAY, "list.txt", nullptr), 0);
    }
    std::string expand(const char *text, int *rc) {
        char *out = nullptr;
        *rc = ofile_expand_params(context.get(), text, &out);
        std::string result = out != nullptr ? out : "<none>";
        std::free(out);
        return result;
    }
    Testing::ContextPtr context = Testing::new_context();
};

TEST_F(OfileParameters, Expansion) {
    const std::vector<std::tuple<const char *, int, std::string>> cases = {
        {"a$n-b", 0, "aabc-b"}, {"a$(n)b", 0, "aabcb"}, {"5$$", 0, "5$"},   {"$(n", 0, "$(n"},
        {"x$()y", 0, "x$()y"},  {"end$", 0, "end$"},    {"#$i", 0, "#7"},   {"$N$I", 0, "abc7"},
        {"$d", 0, "2.5"},       {"plain", 0, "plain"},  {"$m", 1162, ""},   {"$b", 1162, ""},
        {"$list", 1166, ""},    {"$ x", 1162, ""},      {"$(n)$(m)", 1162, ""},
    };
    for (const auto &[text, result, expected] : cases) {
        SCOPED_TRACE(text);
        int rc = -1;
        const std::string out = expand(text, &rc);
        EXPECT_EQ(rc, result);
        if (result == 0) {
            EXPECT_EQ(out, expected);
        }
    }
    char *out = nullptr;
    EXPECT_EQ(ofile_expand_params(nullptr, "x", &out), 1162);
}

TEST_F(OfileParameters, LoneReferencesAndTheirTypes) {
    const std::vector<std::tuple<const char *, int, int>> cases = {
        {"$n", 0, OPARAM_STRING}, {"$(i)", 0, OPARAM_INTEGER}, {"$list", 0, OPARAM_ARRAY}, {"$B", 0, OPARAM_BOOLEAN},
        {"abc", 1073, 8},         {"$$", 1073, 8},             {"$n x", 1073, 8},         {"$(n)x", 1073, 8},
        {"$()", 1073, 8},         {"$", 1073, 8},              {"$(n", 1002, 0},          {"$missing", 1162, 0},
    };
    for (const auto &[text, ref_result, type] : cases) {
        SCOPED_TRACE(text);
        ofile_parameter *p = nullptr;
        EXPECT_EQ(ofile_param_ref(context.get(), text, &p), ref_result);
        EXPECT_EQ(ofile_param_type(context.get(), text), type);
    }
    ofile_parameter *p = nullptr;
    EXPECT_EQ(ofile_param_ref(nullptr, "$n", &p), 1162);
}

TEST_F(OfileParameters, AttributeReadsGoThroughTheParameters) {
    ASSERT_EQ(obj_read_text(context.get(), nullptr,
                            "Object 'A   ' \"o\" { s = `[$n]`, i = `$i`, l = `$list`, bad = `$nope` };"),
              0);
    obj *o = obj_context_get_object(context.get(), 0x41202020, "o");
    ASSERT_NE(o, nullptr);
    char text[32];
    std::int32_t size = 0;
    ASSERT_EQ(obj_get_attribute(o, "s", ATTR_STRING, text, sizeof text, &size), 0);
    EXPECT_STREQ(text, "[abc]");
    EXPECT_EQ(obj_attribute_type(o, "i"), ATTR_INT32);
    std::int32_t i = 0;
    ASSERT_EQ(obj_get_attribute(o, "i", ATTR_INT32, &i, sizeof i, &size), 0);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(obj_attribute_type(o, "l"), ATTR_ARRAY);
    EXPECT_EQ(obj_get_attribute(o, "bad", ATTR_STRING, text, sizeof text, &size), -1);
}

// ---- list files ----

class OfileListFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ofile-lists-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::create_directory(root / "lists");
        write(root / "lists" / "three.txt", "a\n\nb\n");
        write(root / "lists" / "crlf.txt", "x\r\ny");
        write(root / "secret.txt", "outside\n");
        fs::create_symlink(root / "secret.txt", root / "lists" / "link.txt");
        ASSERT_EQ(ofile_set_list_directory(context.get(), (root / "lists").c_str()), 0);
    }
    void TearDown() override { fs::remove_all(root); }
    static void write(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
    std::vector<std::string> strings(const obj_array *a) {
        std::vector<std::string> out;
        for (std::int32_t k = 0; k < a->element_count; ++k) out.emplace_back(obj_array_get_string(a, k));
        return out;
    }
    fs::path root;
    Testing::ContextPtr context = Testing::new_context();
};

TEST_F(OfileListFiles, OneStringPerLine) {
    obj_array *a = nullptr;
    ASSERT_EQ(ofile_read_list_file("three.txt", context.get(), &a), 0);
    EXPECT_EQ(strings(a), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(a->elements[1].type, ATTR_STRING);
    ASSERT_EQ(ofile_read_list_file("crlf.txt", context.get(), &a), 0);
    EXPECT_EQ(strings(a), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(ofile_read_list_file("none.txt", context.get(), &a), 1006);
}

TEST_F(OfileListFiles, FilesOutsideTheListDirectoryAreRefused) {
    obj_array *a = nullptr;
    const std::vector<std::string> outside = {"../secret.txt", (root / "secret.txt").string(), "link.txt",
                                              "lists/../../secret.txt", ""};
    for (const std::string &name : outside) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ofile_read_list_file(name.c_str(), context.get(), &a), 1006);
    }
    // Without a list directory no file is opened by name at all.
    Testing::ContextPtr bare = Testing::new_context();
    EXPECT_EQ(ofile_read_list_file((root / "lists" / "three.txt").c_str(), bare.get(), &a), 1006);
}

TEST_F(OfileListFiles, AnArrayParameterReadsItsFileOnce) {
    ASSERT_EQ(ofile_add_parameter(context.get(), "l", OPARAM_ARRAY, "three.txt", nullptr), 0);
    ASSERT_EQ(ofile_add_parameter(context.get(), "gone", OPARAM_ARRAY, "../secret.txt", nullptr), 0);
    ASSERT_EQ(ofile_add_parameter(context.get(), "none", OPARAM_ARRAY, nullptr, nullptr), 0);
    ASSERT_EQ(ofile_add_parameter(context.get(), "s", OPARAM_STRING, "three.txt", nullptr), 0);
    obj_array *a = nullptr;
    ASSERT_EQ(ofile_param_list(context.get(), "$l", &a), 0);
    EXPECT_EQ(strings(a), (std::vector<std::string>{"a", "", "b"}));
    write(root / "lists" / "three.txt", "changed\n");
    obj_array *again = nullptr;
    ASSERT_EQ(ofile_param_list(context.get(), "$(l)", &again), 0);
    EXPECT_EQ(again, a);
    EXPECT_EQ(ofile_param_list(context.get(), "$gone", &a), 1182);
    EXPECT_EQ(ofile_param_list(context.get(), "$gone", &a), 1181); // not tried again
    EXPECT_EQ(ofile_param_list(context.get(), "$none", &a), 1181);
    EXPECT_EQ(ofile_param_list(context.get(), "$missing", &a), 1162);
    EXPECT_EQ(ofile_param_list(context.get(), "l", &a), 1166);
    // A string parameter's text is never opened as a list file.
    EXPECT_EQ(ofile_param_list(context.get(), "$s", &a), 1166);

    // Read as an attribute: the caller receives a copy of its own.
    ASSERT_EQ(obj_read_text(context.get(), nullptr, "Object 'A   ' \"o\" { l = `$l` };"), 0);
    obj *o = obj_context_get_object(context.get(), 0x41202020, "o");
    obj_array *copy = nullptr;
    std::int32_t size = 0;
    ASSERT_EQ(obj_get_attribute(o, "l", ATTR_ARRAY, &copy, sizeof copy, &size), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a);
    EXPECT_EQ(strings(copy), (std::vector<std::string>{"a", "", "b"}));
    obj_array_free(copy);
}

TEST_F(OfileListFiles, TheProgramsOpenerIsUsedWhenInstalled) {
    struct Opened {
        std::vector<std::string> names;
    } opened;
    ofile_list_file_opener opener{[](void *user, const char *name, input_source **out) {
                                      static_cast<Opened *>(user)->names.emplace_back(name);
                                      *out = source_from_text(copy_string("one\ntwo\n"));
                                      return *out != nullptr ? 0 : 1;
                                  },
                                  &opened};
    ofile_set_list_file_opener(context.get(), &opener);
    obj_array *a = nullptr;
    ASSERT_EQ(ofile_read_list_file("virtual", context.get(), &a), 0);
    EXPECT_EQ(strings(a), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(opened.names, std::vector<std::string>{"virtual"});
}

// ---- the environment ----

TEST(OfileEnvironment, OnlyAllowedVariablesSupplyValues) {
    ::setenv("OFILE_TEST_ALLOWED", "from environment", 1);
    ::setenv("OFILE_TEST_OTHER", "must not be read", 1);
    ::setenv("OFILE_TEST_NUMBER", "12x", 1);
    ::setenv("OFILE_TEST_FLAG", "FALSE", 1);
    Testing::ContextPtr context = Testing::new_context();
    const std::int32_t five = 5, yes = 1;
    ASSERT_EQ(ofile_add_parameter(context.get(), "a", OPARAM_STRING, "default", "OFILE_TEST_ALLOWED"), 0);
    ASSERT_EQ(ofile_add_parameter(context.get(), "o", OPARAM_STRING, "default", "OFILE_TEST_OTHER"), 0);
    ASSERT_EQ(ofile_add_parameter(context.get(), "n", OPARAM_INTEGER, &five, "OFILE_TEST_NUMBER"), 0);
    ASSERT_EQ(ofile_add_parameter(context.get(), "f", OPARAM_BOOLEAN, &yes, "OFILE_TEST_FLAG"), 0);
    for (const char *v : {"OFILE_TEST_ALLOWED", "OFILE_TEST_NUMBER", "OFILE_TEST_FLAG"})
        ASSERT_EQ(ofile_allow_environment(context.get(), v), 0);
    ASSERT_EQ(ofile_resolve(context.get()), 0);
    char *out = nullptr;
    ASSERT_EQ(ofile_expand_params(context.get(), "$a|$o|$n", &out), 0);
    EXPECT_STREQ(out, "from environment|default|5"); // "12x" is no integer: the default stays
    std::free(out);
    EXPECT_EQ(ofile_find_parameter(context.get(), "f", 1)->value.i32, 0);
    // Booleans are read again at every resolution; taken values are not.
    ::setenv("OFILE_TEST_FLAG", "yes", 1);
    ::setenv("OFILE_TEST_ALLOWED", "changed", 1);
    ::setenv("OFILE_TEST_NUMBER", " 42", 1);
    ASSERT_EQ(ofile_resolve(context.get()), 0);
    EXPECT_EQ(ofile_find_parameter(context.get(), "f", 1)->value.i32, 1);
    EXPECT_STREQ(ofile_find_parameter(context.get(), "a", 1)->string_value, "from environment");
    EXPECT_EQ(ofile_find_parameter(context.get(), "n", 1)->value.i32, 42);
    for (const char *v : {"OFILE_TEST_ALLOWED", "OFILE_TEST_OTHER", "OFILE_TEST_NUMBER", "OFILE_TEST_FLAG"})
        ::unsetenv(v);
}

// What arrives as text (from a file or a peer) never defines parameters: PARM objects stay plain
// objects, and parameter strings name nothing.
TEST(OfileEnvironment, TextNeverSuppliesParameters) {
    ::setenv("OFILE_TEST_HOME", "/home/secret", 1);
    auto r = read_text("Object 'PARM' \"p\" { OFILE_TEST_HOME = \"x\", n = 1 };\n"
                       "Object 'A   ' \"o\" { h = `$OFILE_TEST_HOME`, n = `$(n)` };");
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.context->parameters, nullptr);
    obj *o = obj_context_get_object(r.context.get(), 0x41202020, "o");
    ASSERT_NE(o, nullptr);
    char text[64];
    std::int32_t size = 0;
    EXPECT_EQ(obj_get_attribute(o, "h", ATTR_STRING, text, sizeof text, &size), -1);
    EXPECT_EQ(obj_get_attribute(o, "n", ATTR_STRING, text, sizeof text, &size), -1);
    ::unsetenv("OFILE_TEST_HOME");
}

} // namespace
} // namespace Vantrel::Base
