#include "engine/base/err_obj.hpp"
#include "engine/base/message_table.hpp"
#include "engine/base/object.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

using namespace Vantrel::Base;

namespace {
std::string substitute(const char *template_text, std::initializer_list<const char *> params) {
    obj_context *c = obj_context_new();
    obj *attrs = obj_context_get_object(c, 0, nullptr);
    if (params.size() > 0) {
        obj_array *a = obj_array_new(static_cast<std::int32_t>(params.size()));
        int i = 0;
        for (const char *p : params) obj_array_set(a, i++, ATTR_STRING, p);
        obj_set_attribute(attrs, "parameters", ATTR_ARRAY, a);
    }
    char *text = nullptr;
    EXPECT_EQ(errobj_substitute(template_text, params.size() > 0 ? attrs : nullptr, 0, &text), 0);
    std::string result = text != nullptr ? text : "<null>";
    std::free(text);
    obj_context_free(c);
    return result;
}
} // namespace

TEST(MessageTable, LookupCoversBothTablesAndTheirGaps) {
    EXPECT_STREQ(errobj_message_text(1000), "Bad type");
    EXPECT_STREQ(errobj_message_text(1001), "Out of memory");
    EXPECT_STREQ(errobj_message_text(1190), "Null regular expression");
    EXPECT_STREQ(errobj_message_text(100001), "Cannot open file $1.  $2");
    EXPECT_STREQ(errobj_message_text(100052), "System error: $1");
    EXPECT_STREQ(errobj_message_text(100099), "$1");
    EXPECT_NE(errobj_message_text(100526), nullptr);
    for (int none : {999, 1131, 1191, 100000, 100376, 100467, 100527, -1, 0, 50000})
        EXPECT_EQ(errobj_message_text(none), nullptr) << none;
    // Texts with line breaks are kept as they are.
    EXPECT_NE(std::strchr(errobj_message_text(1183), '\n'), nullptr);
    EXPECT_STREQ(errobj_message_text(100071), "Test Error: Fields $1\t$2\r\n$3");
    for (int n = 100411; n <= 100416; ++n) EXPECT_NE(std::strchr(errobj_message_text(n), '\n'), nullptr) << n;
}

TEST(MessageTable, EveryPairIsFoundAndNoTextIsEmpty) {
    const message_pair *pairs = message_table_b_pairs();
    std::set<int> seen;
    for (std::size_t i = 0; i < message_table_b_size(); ++i) {
        EXPECT_TRUE(seen.insert(pairs[i].number).second) << pairs[i].number;
        EXPECT_EQ(errobj_message_text(pairs[i].number), pairs[i].text);
        EXPECT_GT(std::strlen(pairs[i].text), 0u);
    }
    EXPECT_EQ(message_table_b_size(), 488u);
}

TEST(Substitution, PlaceholdersDollarsAndMissingParameters) {
    struct Case { const char *template_text; std::initializer_list<const char *> params; const char *expected; };
    const Case cases[] = {
        {"Cannot open file $1.  $2", {"a.txt", "gone"}, "Cannot open file a.txt.  gone"},
        {"$$1 costs $$", {"x"}, "$1 costs $"},
        {"ends in $", {}, "ends in $"},
        {"dropped: $1!", {}, "dropped: !"},
        {"$10", {"one"}, "one0"},
        {"$0 and $x", {"one"}, "0 and x"},
        {"$3", {"a", "b"}, ""},
        {"plain", {}, "plain"},
    };
    for (const auto &c : cases) EXPECT_EQ(substitute(c.template_text, c.params), c.expected) << c.template_text;
}

TEST(Substitution, IndentAndNonStringParameters) {
    obj_context *c = obj_context_new();
    obj *attrs = obj_context_get_object(c, 0, nullptr);
    obj_array *a = obj_array_new(2);
    std::int32_t number = 7;
    obj_array_set(a, 0, ATTR_INT32, &number);
    obj_array_set(a, 1, ATTR_STRING, "two");
    obj_set_attribute(attrs, "parameters", ATTR_ARRAY, a);
    char *text = nullptr;
    ASSERT_EQ(errobj_substitute("<$1|$2>", attrs, 4, &text), 0);
    EXPECT_STREQ(text, "    <|two>");
    std::free(text);
    obj_context_free(c);
}

TEST(ErrorObject, SetRecordsFieldsAndParameters) {
    ErrorObject err;
    EXPECT_EQ(errobj_set(err, "decode_arg", 42, ERR_SEVERITY_CRITICAL, 100001, "a.txt", std::string("gone")), 0);
    EXPECT_EQ(err->number, 100001);
    EXPECT_STREQ(err->routine, "decode_arg");
    EXPECT_EQ(err->line, 42);
    EXPECT_EQ(err->severity, ERR_SEVERITY_CRITICAL);
    EXPECT_EQ(err.text(ERRFMT_NO_NUMBER), "Cannot open file a.txt.  gone");
    EXPECT_EQ(err.text(0), "Cannot open file a.txt.  gone [Error Number 100001]");
    EXPECT_EQ(err.text(ERRFMT_ROUTINE), "Cannot open file a.txt.  gone [Error Number 100001] (decode_arg:42)");
    // Without parameters there is no attribute object and "$1" disappears.
    errobj_set(err, "x", 1, ERR_SEVERITY_ERROR, 100052);
    EXPECT_EQ(err->attrs, nullptr);
    EXPECT_EQ(err.text(ERRFMT_NO_NUMBER), "System error: ");
    // A null ends the parameter list.
    errobj_set(err, "x", 1, ERR_SEVERITY_ERROR, 100001, "only", nullptr, "ignored");
    EXPECT_EQ(err.text(ERRFMT_NO_NUMBER), "Cannot open file only.  ");
}

TEST(ErrorObject, NumberDecorationIsSixCharacters) {
    struct Case { int number; const char *expected; };
    const Case cases[] = {{1001, "Out of memory [Error Number 001001]"},
                          {-1, "Unknown error -1 [Error Number -00001]"},
                          {7, "Unknown error 7 [Error Number 000007]"}};
    for (const auto &c : cases) {
        ErrorObject err;
        errobj_set(err, "r", 1, ERR_SEVERITY_ERROR, c.number);
        EXPECT_EQ(err.text(0), c.expected);
    }
}

TEST(ErrorObject, WrapChainsReadOutermostFirst) {
    ErrorObject err;
    errobj_set(err, "transport", 10, ERR_SEVERITY_CRITICAL, 100057);
    errobj_wrap(err, "rpcdl", 20, ERR_SEVERITY_ERROR, 100055, err);
    EXPECT_EQ(err.text(ERRFMT_NO_NUMBER),
              "Could not decode a piece of data received from the other side: "
              "Underlying transport has unexpectedly closed the input channel");
    // Three wraps make three levels, each printed once; only the outermost number shows.
    errobj_wrap(err, "handler", 30, ERR_SEVERITY_ERROR, 100099, err, "while serving the request.");
    EXPECT_EQ(err.text(0),
              "while serving the request. [Error Number 100099]: "
              "Could not decode a piece of data received from the other side: "
              "Underlying transport has unexpectedly closed the input channel");
    EXPECT_EQ(err->number, 100099);
    EXPECT_STREQ(err->routine, "handler");
    EXPECT_EQ(errobj_has_number(err, 100057), 1);
    EXPECT_EQ(errobj_has_number(err, 100055), 1);
    EXPECT_EQ(errobj_has_number(err, 100099), 1);
    EXPECT_EQ(errobj_has_number(err, 1035), 0);
    EXPECT_EQ(errobj_has_number(nullptr, 1035), 0);
}

TEST(ErrorObject, HasNumberFindsUserAbortTwoLevelsDown) {
    ErrorObject err;
    errobj_set(err, "r", 1, ERR_SEVERITY_ERROR, ERR_USER_ABORT);
    errobj_wrap(err, "r", 2, ERR_SEVERITY_ERROR, 100055, err);
    errobj_wrap(err, "r", 3, ERR_SEVERITY_ERROR, 100099, err, "outer");
    EXPECT_EQ(errobj_has_number(err, ERR_USER_ABORT), 1);
}

TEST(ErrorObject, IndentedFormWithRoutinesAndDetails) {
    ErrorObject err;
    errobj_set(err, "inner", 5, ERR_SEVERITY_ERROR, 1053);
    errobj_set_details(err, "line one\nline two  \n\t");
    errobj_wrap(err, "outer", 6, ERR_SEVERITY_CRITICAL, 100054, err);
    EXPECT_EQ(err.text(ERRFMT_INDENTED | ERRFMT_ROUTINE | ERRFMT_DETAILS),
              "Could not encode the requested data for transit [Error Number 100054] (outer:6)\r\n"
              "    Bad argument [Error Number 001053] (inner:5)\n"
              "    Additional details:\n"
              "    line one\n"
              "    line two");
    // The compact form puts the details on one line inside brackets.
    EXPECT_EQ(err.text(ERRFMT_DETAILS),
              "Could not encode the requested data for transit [Error Number 100054]: "
              "Bad argument [line one line two]");
    // 2 | 0x10: this error alone.
    EXPECT_EQ(err.text(ERRFMT_NO_NUMBER | ERRFMT_THIS_ONLY), "Could not encode the requested data for transit");
}

TEST(ErrorObject, TrailingPeriodIsDroppedBeforeTheJoin) {
    ErrorObject err;
    errobj_set(err, "r", 1, ERR_SEVERITY_ERROR, 1053);
    errobj_wrap(err, "r", 2, ERR_SEVERITY_ERROR, 100041, err); // "Internal error in multithreading library."
    EXPECT_EQ(err.text(ERRFMT_NO_NUMBER), "Internal error in multithreading library: Bad argument");
}

TEST(ErrorObject, SecondaryErrorFollowsItsOwnParagraph) {
    ErrorObject err, other;
    errobj_set(err, "a", 1, ERR_SEVERITY_ERROR, 1053);
    errobj_set(other, "b", 2, ERR_SEVERITY_ERROR, 100001, "x", "y");
    EXPECT_EQ(errobj_set_secondary(err, other), 0);
    EXPECT_EQ(err.text(ERRFMT_NO_NUMBER),
              "Bad argument\n\nIn addition, while processing the above error, the following error occurred:\n"
              "Cannot open file x.  y");
    // The secondary error is an independent image: changing `other` leaves it alone.
    errobj_set(other, "b", 2, ERR_SEVERITY_ERROR, 1001);
    EXPECT_NE(err.text(ERRFMT_NO_NUMBER).find("Cannot open file x."), std::string::npos);
    EXPECT_EQ(errobj_set_secondary(err, nullptr), 0);
    EXPECT_EQ(err.text(ERRFMT_NO_NUMBER), "Bad argument");
}

TEST(ErrorObject, WrapIntoADistinctTargetCopiesTheSubError) {
    ErrorObject source, target;
    errobj_set(source, "s", 1, ERR_SEVERITY_ERROR, 100057);
    errobj_set(target, "t", 1, ERR_SEVERITY_ERROR, 1001, "stale");
    errobj_wrap(source, "w", 2, ERR_SEVERITY_ERROR, 100044, target);
    EXPECT_EQ(target.text(ERRFMT_NO_NUMBER),
              "Transport error when trying to receive a message: "
              "Underlying transport has unexpectedly closed the input channel");
    EXPECT_EQ(source->number, 100057);
    errobj_free(source); // the target owns its own copy
    EXPECT_EQ(errobj_has_number(target, 100057), 1);
}

TEST(ErrorObject, ExportAndRebuildRoundTrip) {
    ErrorObject err;
    errobj_set(err, "inner", 3, ERR_SEVERITY_WARNING, 100001, "f", "g");
    errobj_wrap(err, "outer", 4, ERR_SEVERITY_INFO, 100055, err);
    errobj_set_details(err, "why");
    obj_context *c = obj_context_new();
    obj *image = nullptr;
    ASSERT_EQ(errobj_to_obj(err, c, 0x45454545, nullptr, &image), 0);
    EXPECT_STREQ(obj_get_string(image, "type"), "info");
    EXPECT_STREQ(obj_get_string(image, "routine"), "outer");
    std::int32_t n = 0;
    EXPECT_EQ(obj_get_int32(image, "error_number", &n), 0);
    EXPECT_EQ(n, 100055);

    ErrorObject rebuilt;
    ASSERT_EQ(obj_to_errobj(image, rebuilt), 0);
    obj_context_free(c); // the rebuilt error is independent of the image
    EXPECT_EQ(rebuilt->number, 100055);
    EXPECT_EQ(rebuilt->severity, ERR_SEVERITY_INFO);
    EXPECT_STREQ(rebuilt->routine, "outer");
    EXPECT_EQ(rebuilt->owns_routine, 1);
    EXPECT_EQ(rebuilt.text(ERRFMT_DETAILS | ERRFMT_ROUTINE), err.text(ERRFMT_DETAILS | ERRFMT_ROUTINE));

    ErrorObject copy;
    ASSERT_EQ(errobj_copy(copy, err), 0);
    errobj_free(err);
    EXPECT_EQ(copy.text(ERRFMT_NO_NUMBER),
              "Could not decode a piece of data received from the other side: Cannot open file f.  g");
}

TEST(ErrorObject, FarSideTextIsUsedForNumbersWithoutALocalText) {
    obj_context *c = obj_context_new();
    obj *image = obj_context_get_object(c, 0, nullptr);
    const std::int32_t number = 777777;
    obj_set_attribute(image, "error_number", ATTR_INT32, &number);
    obj_set_attribute(image, "string", ATTR_STRING, "Remote failure: $1");
    obj_array *params = obj_array_new(1);
    obj_array_set(params, 0, ATTR_STRING, "disk full");
    obj_set_attribute(image, "parameters", ATTR_ARRAY, params);
    char *text = nullptr;
    ASSERT_EQ(obj_error_text(image, 0, 0, &text), 0);
    EXPECT_STREQ(text, "Remote failure: disk full [Error Number 777777]");
    std::free(text);
    // And it survives another export.
    ErrorObject err;
    ASSERT_EQ(obj_to_errobj(image, err), 0);
    obj *again = nullptr;
    ASSERT_EQ(errobj_to_obj(err, c, 0, nullptr, &again), 0);
    EXPECT_STREQ(obj_get_string(again, "string"), "Remote failure: $1");
    obj_context_free(c);
}

TEST(ErrorObject, MalformedImagesAreRefusedCleanly) {
    ErrorObject err;
    EXPECT_EQ(obj_to_errobj(nullptr, err), ERR_BAD_ARGUMENT);
    EXPECT_EQ(err->number, ERR_BAD_ARGUMENT);
    EXPECT_EQ(obj_to_errobj(nullptr, nullptr), ERR_BAD_ARGUMENT);
    obj_context *c = obj_context_new();
    obj *image = obj_context_get_object(c, 0, nullptr);
    obj_set_attribute(image, "type", ATTR_STRING, "a type name far longer than twenty characters");
    EXPECT_EQ(obj_to_errobj(image, err), ERR_CANNOT_PARSE_ERROR); // no error_number
    EXPECT_EQ(err.text(ERRFMT_NO_NUMBER), "Cannot parse error return.");
    // A sub-error that is not an error image prints the fallback text.
    const std::int32_t number = 1053;
    obj_set_attribute(image, "error_number", ATTR_INT32, &number);
    obj *bogus = obj_context_get_object(c, 0, nullptr);
    obj_set_attribute(bogus, "nothing", ATTR_STRING, "here");
    obj_set_attribute(image, "suberror", ATTR_OBJECT, bogus);
    char *text = nullptr;
    ASSERT_EQ(obj_error_text(image, ERRFMT_NO_NUMBER, 0, &text), 0);
    EXPECT_STREQ(text, "Bad argument: Unable to get dependent error");
    std::free(text);
    obj_context_free(c);
}

TEST(ErrorObject, BorrowedContextIsNotFreedWithTheError) {
    obj_context *c = obj_context_new();
    {
        ErrorObject err(c);
        errobj_set(err, "r", 1, ERR_SEVERITY_ERROR, 100001, "a", "b");
        EXPECT_EQ(err->context, c);
        EXPECT_EQ(c->object_count, 1);
    }
    EXPECT_EQ(c->object_count, 0); // its attribute object went with it, the context stays
    obj_context_free(c);
}

TEST(ErrorObject, SystemErrorCarriesTheErrnoText) {
    ErrorObject err;
    errno = ENOENT;
    errobj_set_system_error(err, "open", 9);
    EXPECT_EQ(err->number, ERR_SYSTEM);
    EXPECT_EQ(err.text(ERRFMT_NO_NUMBER), "System error: E2: No such file or directory");
}

TEST(ErrorObject, ReuseAfterFreeAndClear) {
    err_obj err;
    errobj_init(&err, nullptr);
    errobj_set(&err, "r", 1, ERR_SEVERITY_ERROR, 100001, "a", "b");
    errobj_wrap(&err, "r", 2, ERR_SEVERITY_ERROR, 100055, &err);
    errobj_free(&err);
    EXPECT_EQ(err.attrs, nullptr);
    EXPECT_EQ(err.context, nullptr);
    EXPECT_EQ(err.number, 100055); // number, line and severity stay
    errobj_set(&err, "r", 3, ERR_SEVERITY_ERROR, 1001);
    EXPECT_EQ(errobj_text(&err, ERRFMT_NO_NUMBER), "Out of memory");
    errobj_clear_fields(&err);
    EXPECT_EQ(err.number, 0);
    EXPECT_EQ(err.routine, nullptr);
    errobj_free(&err);
    EXPECT_EQ(errobj_text(nullptr, 0), "");
}

TEST(FatalHandlers, StoredPerContextRecord) {
    fatal_handlers *slot = nullptr;
    set_fatal_text_handler(&slot, [](const char *) {});
    set_fatal_abort_handler(&slot, [] {});
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(slot->text, nullptr);
    EXPECT_NE(slot->abort, nullptr);
    set_fatal_text_handler(nullptr, nullptr); // ignored
    fatal_handlers_free(&slot);
    EXPECT_EQ(slot, nullptr);
}
