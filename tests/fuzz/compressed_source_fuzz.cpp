// Fuzz target of the decompressing and archive sources. The first byte chooses the kind (gzip,
// zstd, xz, bzip2, or an archive read through libarchive); the rest is written to a file of this
// process's own and read to its end under small decompression bounds. Every input is read or
// refused with a VantrelError naming the file, never a crash, an over-read or a leak.
#include "reader/compressed_sources.hpp"
#include "reader/libarchive_source.hpp"

#include "common/vantrel_error.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vantrel;
using namespace Vantrel::Reader;

const char *const SUFFIXES[] = {".gz", ".zst", ".xz", ".bz2", ".tar"};

std::uint64_t drain(IO::Source &source) {
    std::vector<char> buffer(65536);
    std::uint64_t total = 0;
    for (;;) {
        const std::uint64_t n = source.try_read(buffer.data(), buffer.size());
        total += n;
        if (n < buffer.size()) return total;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned kind = data[0] % 5;
    const std::string path = "/tmp/compressed_source_fuzz_" + std::to_string(::getpid()) + SUFFIXES[kind];
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size > 1 && std::fwrite(data + 1, 1, size - 1, f) != size - 1) std::abort();
    std::fclose(f);

    DecompressionLimits limits;
    limits.max_output_bytes = 8 << 20;
    limits.max_ratio = 64;
    limits.xz_memory_limit = 32 << 20;
    try {
        if (kind < 4) {
            std::unique_ptr<IO::Source> source = open_file_source(path, limits);
            const std::uint64_t first = drain(*source);
            source->reset();
            if (drain(*source) != first) std::abort();
        } else {
            LibArchiveFile archive(path, limits);
            int members = 0;
            while (archive.next_file() && members++ < 64) {
                LibArchiveSource source(archive);
                drain(source);
            }
        }
    } catch (const VantrelError &e) {
        if (e.origin().source != path && e.full_message().find("[internal error]") == std::string::npos) {
            std::fprintf(stderr, "error without the file: %s\n", e.full_message().c_str());
            std::abort();
        }
    }
    std::remove(path.c_str());
    return 0;
}
