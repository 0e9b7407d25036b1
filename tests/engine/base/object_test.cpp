#include "engine/base/err_obj.hpp"
#include "engine/base/object.hpp"
#include "engine/base/value_conversion.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using namespace Vantrel::Base;

namespace {
struct Context {
    obj_context *c = obj_context_new();
    ~Context() { obj_context_free(c); }
    operator obj_context *() const { return c; }
};
} // namespace

TEST(ObjectContext, LookupByNumberAndNameCreatesOnce) {
    Context c;
    obj *a = obj_context_get_object(c, 0x54595045, "Alpha");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(obj_context_get_object(c, 0x54595045, "ALPHA"), a);
    EXPECT_NE(obj_context_get_object(c, 0x54595046, "Alpha"), a);
    obj *anonymous1 = obj_context_get_object(c, 0, nullptr);
    obj *anonymous2 = obj_context_get_object(c, 0, nullptr);
    EXPECT_NE(anonymous1, anonymous2);
    EXPECT_EQ(c.c->object_count, 4);
    obj_free(anonymous1);
    EXPECT_EQ(c.c->object_count, 3);
    EXPECT_EQ(c.c->visible_count, 3);
}

TEST(Attributes, SetGetReplaceRemove) {
    Context c;
    obj *o = obj_context_get_object(c, 1, "o");
    const std::int32_t n = 42;
    const double d = 2.5;
    ASSERT_EQ(obj_set_attribute(o, "Count", ATTR_INT32, &n), 0);
    ASSERT_EQ(obj_set_attribute(o, "ratio", ATTR_DOUBLE, &d), 0);
    ASSERT_EQ(obj_set_attribute(o, "name", ATTR_STRING, "abcdef"), 0);
    ASSERT_EQ(obj_set_attribute(o, "alias", ATTR_STRING2, "xyz"), 0);
    const std::int64_t big = 1LL << 40;
    ASSERT_EQ(obj_set_attribute(o, "big", VT_INT64, &big), 0);

    EXPECT_EQ(obj_attribute_type(o, "count"), ATTR_INT32);
    EXPECT_EQ(obj_attribute_type(o, "alias"), ATTR_STRING);
    EXPECT_EQ(obj_attribute_type(o, "missing"), 0);
    std::int32_t got = 0;
    EXPECT_EQ(obj_get_int32(o, "COUNT", &got), 0);
    EXPECT_EQ(got, 42);
    double dd = 0;
    EXPECT_EQ(obj_get_attribute(o, "ratio", ATTR_DOUBLE, &dd, sizeof dd, nullptr), 0);
    EXPECT_EQ(dd, 2.5);
    std::int64_t bb = 0;
    EXPECT_EQ(obj_get_attribute(o, "big", VT_INT64, &bb, sizeof bb, nullptr), 0);
    EXPECT_EQ(bb, big);

    // Strings are truncated to the buffer and always terminated.
    char four[4];
    std::int32_t size = 0;
    EXPECT_EQ(obj_get_attribute(o, "name", ATTR_STRING, four, sizeof four, &size), 0);
    EXPECT_STREQ(four, "abc");
    EXPECT_EQ(size, 4);
    EXPECT_EQ(obj_attribute_size(o, "name", ATTR_STRING, &size), 0);
    EXPECT_EQ(size, 7);
    char buf[8];
    EXPECT_EQ(obj_get_attribute(o, "alias", ATTR_STRING, buf, sizeof buf, nullptr), 0);
    EXPECT_STREQ(buf, "xyz");

    // Unsuitable types and buffers are refused with size 0.
    EXPECT_EQ(obj_get_attribute(o, "name", ATTR_INT32, &got, sizeof got, &size), -1);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(obj_attribute_size(o, "count", ATTR_STRING, &size), -1);
    EXPECT_EQ(obj_get_attribute(o, "ratio", ATTR_DOUBLE, &dd, 4, nullptr), -1);
    EXPECT_EQ(obj_get_attribute(o, "name", ATTR_STRING, buf, 0, nullptr), -1);

    // Replacing keeps one record.
    const std::int32_t m = 7;
    ASSERT_EQ(obj_set_attribute(o, "count", ATTR_INT32, &m), 0);
    EXPECT_EQ(obj_get_int32(o, "count", &got), 0);
    EXPECT_EQ(got, 7);
    EXPECT_EQ(o->attribute_count, 5);
    ASSERT_EQ(obj_set_attribute(o, "name", ATTR_STRING, "new"), 0);
    EXPECT_STREQ(obj_get_string(o, "name"), "new");

    EXPECT_EQ(obj_remove_attribute(o, "missing"), 0);
    EXPECT_EQ(o->attribute_count, 5);
    EXPECT_EQ(obj_remove_attribute(o, "ratio"), 0);
    EXPECT_EQ(o->attribute_count, 4);
    EXPECT_EQ(obj_find_attribute(o, "ratio", 0), -1);
    EXPECT_STREQ(obj_get_string(o, "alias"), "xyz");

    EXPECT_EQ(obj_set_attribute(o, "x", ATTR_STRING, nullptr), ERR_BAD_ARGUMENT);
    EXPECT_EQ(obj_set_attribute(o, "x", 99, &n), ERR_BAD_ARGUMENT);
    EXPECT_EQ(obj_set_attribute(o, "x", 0, &n), ERR_BAD_ARGUMENT);
}

TEST(Attributes, FirstOfTwoCaseVariantsWinsAndTheCacheChecksItsName) {
    Context c;
    obj *o = obj_context_get_object(c, 1, nullptr);
    ASSERT_EQ(obj_set_attribute(o, "a", ATTR_STRING, "first"), 0);
    ASSERT_EQ(obj_set_attribute(o, "b", ATTR_STRING, "second"), 0);
    EXPECT_STREQ(obj_get_string(o, "B"), "second");
    EXPECT_STREQ(obj_get_string(o, "A"), "first");
    EXPECT_STREQ(obj_get_string(o, "b"), "second");
}

TEST(Attributes, ObjectsAndArraysAreTakenOver) {
    Context c;
    obj *holder = obj_context_get_object(c, 1, "holder");
    obj *child = obj_context_get_object(c, 0, nullptr);
    ASSERT_EQ(c.c->object_count, 2);
    ASSERT_EQ(obj_set_attribute(holder, "child", ATTR_OBJECT, child), 0);
    EXPECT_EQ(c.c->object_count, 1); // detached from the table, now owned by the holder
    EXPECT_EQ(obj_get_object(holder, "child"), child);
    // Setting the very same pointer again keeps it alive.
    ASSERT_EQ(obj_set_attribute(holder, "child", ATTR_OBJECT, child), 0);
    ASSERT_EQ(obj_set_attribute(child, "leaf", ATTR_STRING, "v"), 0);
    EXPECT_STREQ(obj_get_string(obj_get_object(holder, "child"), "leaf"), "v");
    EXPECT_EQ(obj_set_attribute(holder, "self", ATTR_OBJECT, holder), ERR_BAD_ARGUMENT);

    obj_array *array = obj_array_new(3);
    ASSERT_EQ(obj_set_attribute(holder, "list", ATTR_ARRAY, array), 0);
    EXPECT_EQ(obj_get_array(holder, "list"), array);
    EXPECT_EQ(obj_set_attribute(holder, "empty", ATTR_ARRAY, nullptr), 0);
    obj_array *got = nullptr;
    EXPECT_EQ(obj_get_attribute(holder, "list", ATTR_ARRAY, &got, sizeof got, nullptr), 0);
    EXPECT_EQ(got, array);

    // An object of another context is copied; a named one is refused.
    Context other;
    obj *foreign = obj_context_get_object(other, 0, nullptr);
    obj_set_attribute(foreign, "k", ATTR_STRING, "copied");
    ASSERT_EQ(obj_set_attribute(holder, "foreign", ATTR_OBJECT, foreign), 0);
    EXPECT_NE(obj_get_object(holder, "foreign"), foreign);
    EXPECT_STREQ(obj_get_string(obj_get_object(holder, "foreign"), "k"), "copied");
    EXPECT_EQ(other.c->object_count, 1);
    obj *named = obj_context_get_object(other, 5, "named");
    EXPECT_EQ(obj_set_attribute(holder, "named", ATTR_OBJECT, named), ERR_BAD_ARGUMENT);
}

TEST(Arrays, ElementsAndIndexChecks) {
    EXPECT_EQ(obj_array_new(-1), nullptr);
    obj_array *a = obj_array_new(3);
    ASSERT_NE(a, nullptr);
    std::int32_t v = -1;
    EXPECT_EQ(obj_array_get(a, 0, ATTR_INT32, &v, sizeof v, nullptr), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(obj_array_set(a, 1, ATTR_STRING, "one"), 0);
    EXPECT_EQ(obj_array_set(a, 1, ATTR_STRING, "uno"), 0);
    const double d = 1.25;
    EXPECT_EQ(obj_array_set(a, 2, ATTR_DOUBLE, &d), 0);
    EXPECT_EQ(obj_array_set(a, 3, ATTR_INT32, &v), ERR_BAD_ARGUMENT);
    EXPECT_EQ(obj_array_set(a, -1, ATTR_INT32, &v), ERR_BAD_ARGUMENT);
    EXPECT_EQ(obj_array_element_type(a, 1), ATTR_STRING);
    EXPECT_EQ(obj_array_element_type(a, 3), -1);
    std::int32_t size = 0;
    EXPECT_EQ(obj_array_element_size(a, 1, &size), 0);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(obj_array_element_size(a, 3, &size), -1);
    char text[8];
    EXPECT_EQ(obj_array_get(a, 1, ATTR_STRING, text, sizeof text, nullptr), 0);
    EXPECT_STREQ(text, "uno");
    EXPECT_EQ(obj_array_get(a, 3, ATTR_STRING, text, sizeof text, nullptr), -1);
    EXPECT_EQ(obj_array_get(a, 1000000, ATTR_STRING, text, sizeof text, nullptr), -1);
    // Hidden elements: a visible list of one element hides the others from every reader.
    std::int32_t visible[] = {2};
    a->visible_elements = visible;
    a->visible_element_count = 1;
    EXPECT_EQ(obj_array_element_type(a, 0), ATTR_DOUBLE);
    EXPECT_EQ(obj_array_element_type(a, 1), -1);
    a->visible_elements = nullptr;
    a->visible_element_count = 3;
    obj_array_free(a);
}

TEST(Copy, DeepCopyIntoAnotherContext) {
    Context source;
    obj *o = obj_context_get_object(source, 7, "orig");
    const std::int32_t n = 5;
    obj_set_attribute(o, "n", ATTR_INT32, &n);
    obj_set_attribute(o, "s", ATTR_STRING2, "text");
    obj_set_attribute(o, "p", ATTR_PARAM_STRING, "$(param)");
    const std::int64_t wide = -(1LL << 50);
    obj_set_attribute(o, "wide", VT_INT64, &wide);
    obj *child = obj_context_get_object(source, 0, nullptr);
    obj_set_attribute(child, "deep", ATTR_STRING, "yes");
    obj_array *list = obj_array_new(2);
    obj_array_set(list, 0, ATTR_STRING, "a");
    obj *element = obj_context_get_object(source, 0, nullptr);
    obj_set_attribute(element, "e", ATTR_INT32, &n);
    obj_array_set(list, 1, ATTR_OBJECT, element);
    obj_set_attribute(child, "list", ATTR_ARRAY, list);
    obj_set_attribute(o, "child", ATTR_OBJECT, child);

    Context target;
    obj *copy = nullptr;
    ASSERT_EQ(obj_copy(o, target, 9, "copy", &copy), 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->number, 9);
    obj_context_free(source.c);
    source.c = nullptr;
    std::int32_t got = 0;
    EXPECT_EQ(obj_get_int32(copy, "n", &got), 0);
    EXPECT_EQ(got, 5);
    EXPECT_EQ(obj_attribute_type(copy, "s"), ATTR_STRING);
    EXPECT_EQ(copy->attributes[obj_find_attribute(copy, "s", 0)].type, ATTR_STRING); // plain string now
    EXPECT_STREQ(obj_get_string(copy, "p"), "$(param)"); // a parameter string becomes its text
    std::int64_t wide_copy = 0;
    EXPECT_EQ(obj_get_attribute(copy, "wide", VT_INT64, &wide_copy, sizeof wide_copy, nullptr), 0);
    EXPECT_EQ(wide_copy, -(1LL << 50));
    obj *copied_child = obj_get_object(copy, "child");
    ASSERT_NE(copied_child, nullptr);
    EXPECT_EQ(copied_child->context, target.c);
    EXPECT_STREQ(obj_get_string(copied_child, "deep"), "yes");
    obj_array *copied_list = obj_get_array(copied_child, "list");
    ASSERT_NE(copied_list, nullptr);
    EXPECT_STREQ(obj_array_get_string(copied_list, 0), "a");
    obj *copied_element = nullptr;
    ASSERT_EQ(obj_array_get(copied_list, 1, ATTR_OBJECT, &copied_element, sizeof copied_element, nullptr), 0);
    EXPECT_EQ(obj_get_int32(copied_element, "e", &got), 0);
    EXPECT_EQ(target.c->object_count, 1); // nested copies are held, not listed
}

TEST(Copy, NestingBeyondTheLimitIsRefusedNotOverflowed) {
    Context c;
    obj *top = obj_context_get_object(c, 0, nullptr);
    obj *current = top;
    for (int i = 0; i < obj_max_depth + 20; ++i) {
        obj *next = obj_context_get_object(c, 0, nullptr);
        obj_set_attribute(current, "next", ATTR_OBJECT, next);
        current = next;
    }
    Context target;
    obj *copy = nullptr;
    EXPECT_EQ(obj_copy(top, target, 0, nullptr, &copy), ERR_BAD_ARGUMENT);
}

TEST(Context, Utf8Flag) {
    Context c;
    EXPECT_EQ(obj_context_is_utf8(c), 0);
    EXPECT_EQ(obj_context_set_utf8(c, 1), 0);
    EXPECT_EQ(obj_context_is_utf8(c), 1);
    EXPECT_EQ(obj_context_set_utf8(c, 2), ERR_BAD_ARGUMENT);
    EXPECT_EQ(obj_context_set_utf8(c, 0), 0);
    EXPECT_EQ(obj_context_is_utf8(c), 0);
}

TEST(Context, UnresolvedConditionsWithoutAResolverGiveNoObject) {
    Context c;
    c.c->flags = 1;
    EXPECT_EQ(obj_context_get_object(c, 0, nullptr), nullptr);
    static const obj_parameter_hooks hooks{[](obj_context *ctx) {
                                               ctx->flags |= 2;
                                               return 0;
                                           },
                                           nullptr, nullptr, nullptr};
    obj_set_parameter_hooks(&hooks);
    EXPECT_NE(obj_context_get_object(c, 0, nullptr), nullptr);
    obj_set_parameter_hooks(nullptr);
}

TEST(Context, VisibleObjectListIsKeptInStep) {
    Context c;
    obj *a = obj_context_get_object(c, 1, "a");
    obj *b = obj_context_get_object(c, 2, "b");
    obj *hidden = obj_context_get_object(c, 3, "hidden");
    // Only a and b are visible, in reverse order.
    auto *list = static_cast<std::int32_t *>(std::malloc(2 * sizeof(std::int32_t)));
    list[0] = 1;
    list[1] = 0;
    c.c->visible_objects = list;
    c.c->visible_count = 2;
    EXPECT_NE(obj_context_get_object(c, 3, "hidden"), hidden); // hidden objects are not found
    EXPECT_EQ(c.c->visible_count, 3);
    EXPECT_EQ(obj_context_get_object(c, 2, "b"), b);
    obj_free(a);
    EXPECT_EQ(c.c->visible_count, 2);
    EXPECT_EQ(obj_context_get_object(c, 2, "b"), b);
    std::free(list);
}
