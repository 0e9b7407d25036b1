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
