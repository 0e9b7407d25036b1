#include "common/user_properties.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Vantrel;

namespace {

std::string message_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const VantrelError &e) {
        return e.full_message();
    }
    return "";
}

} // namespace

TEST(UserPropertyValues, NoneSomeAndAll) {
    UserPropertyValues none;
    EXPECT_FALSE(none.all_values());
    EXPECT_TRUE(none.values().empty());
    EXPECT_NO_THROW(none.check_error());

    UserPropertyValues some(std::set<std::string>{"north", "east"});
    EXPECT_FALSE(some.all_values());
    EXPECT_EQ(some.values(), (std::set<std::string>{"east", "north"}));

    UserPropertyValues all = UserPropertyValues::all();
    EXPECT_TRUE(all.all_values());
    EXPECT_EQ(message_of([&] { all.values(); }), "[internal error] cannot enumerate all values");
}

TEST(UserPropertyValues, StoredErrorSurfacesOnEveryUse) {
    UserPropertyValues failed = UserPropertyValues::failed(VantrelError(Origin("users.sdl", 4, 2), "no such group"));
    const std::string expected = "users.sdl:4:2: no such group";
    EXPECT_EQ(message_of([&] { failed.check_error(); }), expected);
    EXPECT_EQ(message_of([&] { failed.all_values(); }), expected);
    EXPECT_EQ(message_of([&] { failed.values(); }), expected);
    // Copies share the stored error and raise the same.
    UserPropertyValues copy = failed;
    EXPECT_EQ(message_of([&] { copy.values(); }), expected);
}

TEST(UserProperties, LookupByNameInAnyAsciiCase) {
    UserProperties properties;
    EXPECT_FALSE(properties.contains(Name("Region")));
    properties.set(Name("Region"), UserPropertyValues(std::set<std::string>{"north"}));
    EXPECT_TRUE(properties.contains(Name("REGION")));
    EXPECT_EQ(properties.get(Name("region")).values(), std::set<std::string>{"north"});
    // A name that was never set gives the shared "no values", not all values.
    const UserPropertyValues &missing = properties.get(Name("city"));
    EXPECT_FALSE(missing.all_values());
    EXPECT_TRUE(missing.values().empty());
    EXPECT_EQ(&missing, &properties.get(Name("country")));
}

TEST(UserProperties, ReferencesFollowLaterSets) {
    UserProperties properties;
    properties.set(Name("r"), UserPropertyValues(std::set<std::string>{"a"}));
    const UserPropertyValues &seen = properties.get(Name("R"));
    properties.set(Name("R"), UserPropertyValues::all());
    EXPECT_TRUE(seen.all_values());
}

TEST(UserProperties, ComputedOnceOnFirstUse) {
    int calls = 0;
    UserProperties properties([&] {
        ++calls;
        UserProperties::Map map;
        map.emplace(Name("group"), UserPropertyValues(std::set<std::string>{"staff"}));
        return map;
    });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(properties.contains(Name("GROUP")));
    EXPECT_EQ(properties.get(Name("group")).values(), std::set<std::string>{"staff"});
    properties.set(Name("other"), UserPropertyValues());
    EXPECT_EQ(calls, 1);
}

TEST(UserProperties, FailedComputationIsTriedAgain) {
    int calls = 0;
    UserProperties properties([&]() -> UserProperties::Map {
        if (++calls == 1) throw std::runtime_error("directory unavailable");
        return {{Name("g"), UserPropertyValues::all()}};
    });
    EXPECT_THROW(properties.contains(Name("g")), std::runtime_error);
    EXPECT_TRUE(properties.get(Name("g")).all_values());
    EXPECT_EQ(calls, 2);
}

TEST(UserProperties, CopiesAreIndependent) {
    UserProperties original;
    original.set(Name("a"), UserPropertyValues::all());
    UserProperties copy = original;
    copy.set(Name("b"), UserPropertyValues());
    EXPECT_FALSE(original.contains(Name("b")));
    UserProperties assigned;
    assigned = copy;
    EXPECT_TRUE(assigned.contains(Name("a")));
    EXPECT_TRUE(assigned.contains(Name("b")));

    // A copy of a collection that still holds its function computes on its own first use.
    int calls = 0;
    UserProperties lazy([&] {
        ++calls;
        return UserProperties::Map{{Name("x"), UserPropertyValues()}};
    });
    UserProperties lazy_copy = lazy;
    EXPECT_TRUE(lazy_copy.contains(Name("x")));
    EXPECT_TRUE(lazy.contains(Name("x")));
    EXPECT_EQ(calls, 2);
}

TEST(UserProperties, ThreadsOfARequestShareOneComputation) {
    std::atomic<int> calls = 0;
    UserProperties properties([&] {
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return UserProperties::Map{{Name("g"), UserPropertyValues(std::set<std::string>{"x"})}};
    });
    std::vector<std::thread> threads;
    std::atomic<int> found = 0;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            if (properties.get(Name("G")).values().count("x")) ++found;
        });
    for (auto &t : threads) t.join();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(found, 8);
}
