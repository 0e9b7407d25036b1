#include "table/working_set.hpp"

#include "common/vantrel_error.hpp"

#include <boost/numeric/conversion/converter_policies.hpp>
#include <gtest/gtest.h>

using namespace Vantrel;
using namespace Vantrel::Table;

TEST(WorkingSet, DefaultAndSharedEmptySet) {
    for (const WorkingSet *set : {&empty_working_set, static_cast<const WorkingSet *>(nullptr)}) {
        WorkingSet fresh;
        const WorkingSet &s = set ? *set : fresh;
        EXPECT_EQ(s.size(), 0u);
        EXPECT_EQ(s.capacity(), 1024u);
        EXPECT_TRUE(s.ascending());
        EXPECT_TRUE(s.owns_slab());
        EXPECT_NE(s.data(), nullptr);
    }
}

TEST(WorkingSet, SizedAndCopiedConstruction) {
    WorkingSet zero(std::uint64_t(0));
    EXPECT_EQ(zero.size(), 0u);
    EXPECT_EQ(zero.capacity(), 1u);
    EXPECT_FALSE(zero.ascending());
    const std::uint32_t rows[] = {7, 3, 9};
    WorkingSet copy(3, rows);
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_EQ(copy.capacity(), 3u);
    EXPECT_EQ(copy[0], 7u);
    EXPECT_EQ(copy[2], 9u);
    EXPECT_FALSE(copy.ascending());
    EXPECT_THROW(WorkingSet(std::uint64_t(1) << 32), boost::numeric::positive_overflow);
}

TEST(WorkingSet, GrowthByAppending) {
    WorkingSet set(std::uint64_t(0));
    set.push_back(5); // fits the one entry
    EXPECT_EQ(set.capacity(), 1u);
    set.push_back(6); // at least 16
    EXPECT_EQ(set.capacity(), 16u);
    for (std::uint32_t i = 0; i < 15; ++i) set.push_back(i);
    EXPECT_EQ(set.size(), 17u);
    EXPECT_EQ(set.capacity(), 32u); // doubled
    EXPECT_EQ(set[0], 5u);
    EXPECT_EQ(set[16], 14u);
}

TEST(WorkingSet, MoveLeavesAnEmptySlablessSet) {
    WorkingSet a;
    a.push_back(1);
    a.push_back(2);
    a.set_ascending(false);
    WorkingSet b(std::move(a));
    EXPECT_EQ(b.size(), 2u);
    EXPECT_FALSE(b.ascending());
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_TRUE(a.ascending());
    a.push_back(4); // a moved-from set can be appended to again
    EXPECT_EQ(a.capacity(), 16u);
    WorkingSet c;
    c = std::move(b);
    EXPECT_EQ(c[1], 2u);
    EXPECT_EQ(b.capacity(), 0u);
    c = std::move(c);
    EXPECT_EQ(c.size(), 2u);
}

TEST(WorkingSet, ReserveSetsExactCapacityAndChecksTheInvariant) {
    WorkingSet set;
    set.reserve(0);
    EXPECT_EQ(set.capacity(), 1u);
    for (std::uint32_t i = 0; i < 3; ++i) set.push_back(i);
    set.reserve(3);
    EXPECT_EQ(set.capacity(), 3u);
    EXPECT_THROW(set.reserve(std::uint64_t(1) << 32), boost::numeric::positive_overflow);
    try {
        set.reserve(2);
        FAIL() << "no error";
    } catch (const AssertionFailureError &e) {
        EXPECT_STREQ(e.what(), "[internal error] Assertion failed: _slab_length <= _slab_allocated");
    }
}

#include "tests/table/table_test_support.hpp"

#include "common/env.hpp"

#include <boost/numeric/conversion/converter_policies.hpp>

#include <functional>
#include <variant>

using table_test::internal_message;
using table_test::timer_names;

TEST(WorkingSet, GrowthDoublesFromTheLength) {
    struct Case { std::uint32_t length; std::uint32_t grown; };
    const Case cases[] = {{8, 16}, {9, 18}, {1, 16}, {3, 16}, {1000, 2000}};
    for (const Case &c : cases) {
        WorkingSet set{std::uint64_t(c.length)};
        for (std::uint32_t i = 0; i < c.length; ++i) set[i] = i;
        set.push_back(77);
        EXPECT_EQ(set.capacity(), c.grown) << c.length;
        EXPECT_EQ(set.size(), c.length + 1);
        EXPECT_EQ(set[c.length], 77u);
        if (c.length) {
            EXPECT_EQ(set[c.length - 1], c.length - 1);
        }
    }
}

TEST(WorkingSet, GrowthPastTwoToThe31RowsDoesNotWrap) {
    // Doubling in 32 bits would give 0 (or a smaller slab) from 2^31 rows on.
    EXPECT_EQ(WorkingSet::grown_capacity(0x7FFFFFFFu), 0xFFFFFFFEu);
    EXPECT_EQ(WorkingSet::grown_capacity(0x80000000u), 0xFFFFFFFFu);
    EXPECT_EQ(WorkingSet::grown_capacity(0xFFFFFFFEu), 0xFFFFFFFFu);
    EXPECT_THROW(WorkingSet::grown_capacity(0xFFFFFFFFu), boost::numeric::positive_overflow);
}

TEST(WorkingSet, RefusedShrinkLeavesTheSetIntact) {
    WorkingSet set;
    for (std::uint32_t i = 0; i < 5; ++i) set.push_back(10 + i);
    EXPECT_EQ(internal_message([&] { set.reserve(2); }), "Assertion failed: _slab_length <= _slab_allocated");
    EXPECT_EQ(set.capacity(), 1024u);
    EXPECT_EQ(set.size(), 5u);
    EXPECT_EQ(set[4], 14u);
    set.push_back(15); // still usable
    EXPECT_EQ(set[5], 15u);
}

TEST(WorkingSet, Generate) {
    WorkingSet three = WorkingSet::generate(5, [](WorkingSet &ws, std::uint32_t &ri) {
        for (std::uint32_t r : {9u, 4u, 7u}) ws[ri++] = r;
    });
    EXPECT_EQ(three.size(), 3u);
    EXPECT_EQ(three.capacity(), 3u);
    EXPECT_EQ(three[0], 9u);
    EXPECT_EQ(three[2], 7u);
    EXPECT_FALSE(three.ascending());
    WorkingSet none = WorkingSet::generate(5, [](WorkingSet &, std::uint32_t &) {});
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.capacity(), 1u);
    EXPECT_EQ(internal_message([] { WorkingSet::generate(5, [](WorkingSet &, std::uint32_t &ri) { ri = 6; }); }),
              "Assertion failed: ri <= initial_length");
    EXPECT_THROW(WorkingSet::generate(5, WorkingSet::FillFunction()), std::bad_function_call);
}

TEST(WorkingSet, IdentityInlineAndInParallel) {
    for (std::optional<std::uint64_t> limit : {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(1)}) {
        Env env;
        env.max_threads = limit;
        for (std::uint32_t n : {0u, 7u, 2500001u}) {
            const WorkingSet set = WorkingSet::identity(n, env);
            ASSERT_EQ(set.size(), n);
            EXPECT_TRUE(set.ascending());
            bool all = true;
            for (std::uint32_t i = 0; i < n; ++i) all = all && set[i] == i;
            EXPECT_TRUE(all) << n;
        }
    }
}

TEST(WorkingSet, ToBitset) {
    Env env;
    const std::uint32_t rows[] = {5, 2, 5};
    const WorkingSet set(3, rows);
    const auto bits = set.to_bitset(env, 8);
    EXPECT_EQ(bits.size(), 8u);
    EXPECT_EQ(bits.count(), 2u);
    EXPECT_TRUE(bits.test(2));
    EXPECT_TRUE(bits.test(5));
    // Large enough to be split into parts: every third row of three million.
    WorkingSet big = WorkingSet::generate(1000000, [](WorkingSet &ws, std::uint32_t &ri) {
        for (std::uint32_t r = 0; r < 3000000; r += 3) ws[ri++] = r;
    });
    const auto many = big.to_bitset(env, 3000000);
    EXPECT_EQ(many.count(), 1000000u);
    EXPECT_TRUE(many.test(2999997));
    EXPECT_FALSE(many.test(2999998));
    // A row outside the bit count is refused rather than written past the bits.
    const std::uint32_t outside[] = {1, 9};
    EXPECT_EQ(internal_message([&] { WorkingSet(2, outside).to_bitset(env, 8); }), "Assertion failed: slab[p] < bit_count");
}

TEST(WorkingSetContainer, RowCountAlternative) {
    WorkingSetContainer zero(std::uint32_t(0));
    EXPECT_TRUE(zero.has_value());
    EXPECT_TRUE(zero.empty());
    EXPECT_EQ(zero.row_count(), 0u);
    EXPECT_EQ(zero.maybe_readonly_working_set(), &empty_working_set);
    EXPECT_FALSE(zero.holds_nonzero_count());
    WorkingSetContainer seven(std::uint32_t(7));
    EXPECT_EQ(seven.maybe_readonly_working_set(), nullptr);
    EXPECT_EQ(seven.row(3), 3u);
    EXPECT_TRUE(seven.holds_nonzero_count());
    EXPECT_EQ(internal_message([&] { seven.working_set(); }), "Unreachable");
    WorkingSet &rows = seven.to_mutable_working_set();
    EXPECT_EQ(seven.index(), 3u);
    EXPECT_EQ(rows.size(), 7u);
    EXPECT_THROW(seven.to_mutable_working_set(), std::bad_variant_access);
    Env env;
    EXPECT_THROW(seven.to_working_set(env), std::bad_variant_access);
    WorkingSetContainer five(std::uint32_t(5));
    WorkingSet &identity = five.to_unique_working_set(env);
    EXPECT_EQ(five.index(), 3u);
    EXPECT_EQ(identity[4], 4u);
    EXPECT_TRUE(identity.ascending());
}

TEST(WorkingSetContainer, SharingAndMakeUnique) {
    const std::uint32_t rows[] = {4, 1, 3};
    WorkingSetContainer owner{WorkingSet(3, rows)};
    EXPECT_EQ(owner.index(), 3u);
    WorkingSetContainer shared = owner.shared_copy();
    EXPECT_EQ(shared.index(), 2u);
    EXPECT_EQ(&shared.working_set(), &owner.working_set());
    const auto names = timer_names([&] { shared.make_unique(); });
    EXPECT_EQ(names, std::vector<std::string>{"Copied working set of size 3"});
    EXPECT_EQ(shared.index(), 3u);
    EXPECT_NE(&shared.working_set(), &owner.working_set());
    Env env;
    shared.to_unique_working_set(env)[0] = 99;
    EXPECT_EQ(owner.row(0), 4u); // the first container's rows are untouched
    EXPECT_EQ(shared.row(0), 99u);
    // make_unique copies only a read-only share; a mutable holder keeps changing in place.
    const WorkingSet *before = &owner.working_set();
    owner.make_unique();
    EXPECT_EQ(&owner.working_set(), before);

    WorkingSetContainer moved(std::move(owner));
    EXPECT_FALSE(owner.has_value());
    EXPECT_TRUE(moved.has_value());
    EXPECT_EQ(internal_message([&] { owner.row_count(); }), "Unreachable");
    EXPECT_EQ(internal_message([&] { owner.maybe_readonly_working_set(); }), "Unreachable");
    WorkingSetContainer assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(moved.has_value());
    EXPECT_EQ(assigned.row_count(), 3u);
}

TEST(WorkingSetBreaks, ConstructionAndValidation) {
    const WorkingSetBreaks none;
    EXPECT_EQ(none.boundary_count(), 1u);
    EXPECT_EQ(none.break_count(), 0u);
    const WorkingSetBreaks each = WorkingSetBreaks::each_row(3);
    EXPECT_EQ(each.data(), (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(each.break_count(), 3u);
    EXPECT_EQ(each[2], 2u);
    EXPECT_EQ(internal_message([] { WorkingSetBreaks(std::vector<std::uint32_t>{}); }),
              "Assertion failed: data.size() >= 1");

    struct Case { std::vector<std::uint32_t> breaks; std::uint32_t size; const char *message; };
    const Case cases[] = {
        {{0, 0, 0}, 0, "Assertion failed: working_set_size != 0 || _data.size() <= 2"},
        {{0}, 0, ""},
        {{0, 0}, 0, ""},
        {{0, 4}, 4, ""},
        {{1, 4}, 4, "Assertion failed: _data.front() == 0"},
        {{0, 3}, 4, "Assertion failed: _data.back() == working_set_size"},
        {{0, 3, 2, 4}, 4, ""}, // boundaries need not ascend
    };
    for (const Case &c : cases)
        EXPECT_EQ(internal_message([&] { WorkingSetBreaks(c.breaks).validate(c.size); }), c.message);
}
