// Helpers shared by the tests of the table core.
#pragma once

#include "common/input_stream.hpp"
#include "common/output_stream.hpp"
#include "common/vantrel_error.hpp"

#include "tests/common/stream_test_support.hpp"

#include <functional>
#include <string>

namespace table_test {

using stream_test::encode;
using stream_test::hex;
using stream_test::Memory;
using stream_test::message_of;
using stream_test::unhex;

// The message of the AssertionFailureError or InternalError that f raises, without the
// "[internal error] " prefix; "" when it raises none.
inline std::string internal_message(const std::function<void()> &f) {
    std::string message = message_of<Vantrel::InternalError>(f);
    const std::string prefix = "[internal error] ";
    if (message.compare(0, prefix.size(), prefix) == 0) message.erase(0, prefix.size());
    return message;
}

// Reads the bytes through a local stream over heap memory of exactly their size.
template <class F>
auto decode(const std::string &bytes, F &&read) {
    Memory memory(bytes);
    auto source = memory.source();
    Vantrel::IO::InputStream stream(source, Vantrel::IO::Format::LOCAL);
    return read(stream);
}

} // namespace table_test

#include "common/timer.hpp"

#include <vector>

namespace table_test {

// The names of the timers stopped while f runs on this thread (in start order).
inline std::vector<std::string> timer_names(const std::function<void()> &f) {
    Vantrel::TimerGuard outer;
    auto container = Vantrel::get_or_create_active_container();
    const std::size_t before = container->size();
    f();
    std::vector<std::string> names;
    for (std::size_t id = before; id < container->size(); ++id) {
        const Vantrel::TimerInfo info = container->info(id);
        if (info.stopped()) names.push_back(info.name);
    }
    return names;
}

} // namespace table_test

#include "table/string_table.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace table_test {

// An owned raw table of the strings (in the given order), of any ordering, with optional keys.
inline Vantrel::Table::RawStringTable raw_table(const std::vector<std::string> &strings,
                                                Vantrel::StringOrdering ordering = Vantrel::StringOrdering::natural,
                                                const std::string &locale = "en_US",
                                                const std::vector<std::string> *keys = nullptr) {
    const auto n = static_cast<std::uint32_t>(strings.size());
    auto **array = static_cast<const char **>(std::malloc(std::max<std::size_t>(n, 1) * sizeof(char *)));
    const char **key_array = nullptr;
    if (keys) key_array = static_cast<const char **>(std::malloc(std::max<std::size_t>(n, 1) * sizeof(char *)));
    for (std::uint32_t i = 0; i < n; ++i) {
        array[i] = ::strdup(strings[i].c_str());
        if (keys) key_array[i] = ::strdup((*keys)[i].c_str());
    }
    return Vantrel::Table::RawStringTable(locale, n, Vantrel::Table::StringOwnership::Owned, ordering, array, key_array);
}

} // namespace table_test
