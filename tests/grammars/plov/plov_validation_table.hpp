// The validation suite of the plov tag classes as tables: SDL text in, the ordered (severity,
// message, origin) reports and the result out. A cast that refuses the tag is one error row: the
// SDLError's message at its origin. Every row is also run with a silent logger (same result,
// nothing reported) and through the throwing `validate` (the warnings before the first error,
// then that error as an SDLError): grammar_test::expect_validation.
#pragma once

#include "plov_test_util.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace plov_test {

using Cast = std::function<std::unique_ptr<TagBase>(const SDLTag &)>;

template <class C>
Cast as() {
    return [](const SDLTag &tag) -> std::unique_ptr<TagBase> { return C::from_tag(tag); };
}

// The owning cast, over a copy of the tag.
template <class C>
Cast owned() {
    return [](const SDLTag &tag) -> std::unique_ptr<TagBase> { return C::from_tag(SDLTag(tag)); };
}

struct Case {
    const char *title;
    Cast cast;
    const char *text;
    bool valid;
    std::vector<Report> reports;
};

// Parses the case's text (one tag), casts it and checks the reports.
inline void expect_case(const Case &c) {
    SCOPED_TRACE(c.title);
    SDLDocument document = parse(c.text);
    ASSERT_EQ(document.tags().size(), 1u);
    std::unique_ptr<TagBase> object;
    try {
        object = c.cast(document.tags()[0]);
    } catch (const SDLError &e) {
        EXPECT_FALSE(c.valid);
        EXPECT_EQ((std::vector<Report>{{'E', e.what(), e.origin().to_string()}}), c.reports);
        return;
    }
    grammar_test::expect_validation(*object, c.valid, c.reports);
}

} // namespace plov_test
