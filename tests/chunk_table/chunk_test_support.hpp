// Helpers shared by the tests of chunked column storage.
#pragma once

#include "chunk_table/typed_chunk_vector.hpp"

#include "common/vantrel_error.hpp"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace chunk_test {

// The message of the exception of type E that f raises; "" when it raises none. Internal errors
// lose their "[internal error] " prefix.
template <class E = Vantrel::VantrelError>
std::string message_of(const std::function<void()> &f) {
    try {
        f();
    } catch (const E &e) {
        std::string message = e.what();
        const std::string prefix = "[internal error] ";
        if (message.compare(0, prefix.size(), prefix) == 0) message.erase(0, prefix.size());
        return message;
    }
    return "";
}

// The chunks a sink receives: their sizes and all bytes in order.
struct Released {
    std::vector<unsigned> sizes;
    std::string bytes;

    Vantrel::ChunkTable::ChunkSink sink() {
        return [this](void *cells, unsigned size) {
            sizes.push_back(size);
            bytes.append(static_cast<const char *>(cells), size);
        };
    }
    template <class T>
    std::vector<T> cells() const {
        std::vector<T> out(bytes.size() / sizeof(T));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
        return out;
    }
};

template <class T>
std::vector<T> release_cells(Vantrel::ChunkTable::TypedChunkVector &vector) {
    Released released;
    vector.release_raw(released.sink());
    return released.cells<T>();
}

// A fresh, empty directory under the system's temporary directory, removed at the end.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::random_device random;
        _path = std::filesystem::temp_directory_path() / ("chunk-test-" + std::to_string(random()) + "-" +
                                                           std::to_string(random()));
        std::filesystem::create_directories(_path);
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    const std::filesystem::path &path() const { return _path; }
    std::string string() const { return _path.string(); }
    // The names of the files in the directory.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(_path)) names.push_back(entry.path().filename());
        return names;
    }

private:
    std::filesystem::path _path;
};

} // namespace chunk_test
