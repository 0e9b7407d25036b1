// Runs work on a thread with a small stack: code that recursed once per level of a deep
// structure (a tree of 100,000 levels) would overflow it and crash the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <pthread.h>

namespace VantrelTest {

inline void on_small_stack(const std::function<void()> &work, std::size_t stack_bytes = 256 * 1024) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_bytes);
    auto run = [](void *argument) -> void * {
        (*static_cast<const std::function<void()> *>(argument))();
        return nullptr;
    };
    pthread_t thread;
    const int rc = pthread_create(&thread, &attributes, run, const_cast<std::function<void()> *>(&work));
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(rc, 0);
    pthread_join(thread, nullptr);
}

} // namespace VantrelTest
