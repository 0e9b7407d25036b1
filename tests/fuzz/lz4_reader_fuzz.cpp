// Fuzz target of the LZ4 block-stream reader (the result cache's entry files): any input is read
// to its end or refused with "Malformed lz4 input stream", without a crash, an over-read or a
// leak.
#include "table/lz4_stream_buf.hpp"

#include "common/vantrel_error.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    std::istringstream source(std::string(reinterpret_cast<const char *>(data), size));
    Vantrel::LZ4InputStreamBuf buffer(&source);
    try {
        char piece[4096];
        std::uint64_t total = 0;
        for (;;) {
            const std::streamsize n = buffer.sgetn(piece, sizeof piece);
            if (n <= 0) break;
            total += static_cast<std::uint64_t>(n);
        }
        // The buffer's count of decompressed bytes is what was read.
        if (buffer.pubseekoff(0, std::ios_base::cur, std::ios_base::out) != static_cast<std::streamoff>(total))
            std::abort();
    } catch (const Vantrel::VantrelError &e) {
        if (std::strcmp(e.what(), "Malformed lz4 input stream") != 0) std::abort();
    }
    return 0;
}
