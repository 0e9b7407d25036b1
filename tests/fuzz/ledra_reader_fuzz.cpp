// Fuzz target of the Ledra readers. The first byte chooses the reader: even, the rest is a Ledra
// file opened as a detail table (through a file of this process's own); odd, the rest is a
// string-table block of a result stream. Any input is refused with an exception or read in
// full (every cell's text, every string, the diagnostics) without a crash, an over-read or a
// leak.
#include "table/detail_table.hpp"
#include "table/string_table_stream.hpp"

#include "common/byte_stream.hpp"
#include "common/input_stream.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

using namespace Vantrel;
using namespace Vantrel::Table;

const std::string &scratch_file() {
    static const std::string path = "/tmp/ledra_reader_fuzz_" + std::to_string(::getpid()) + ".ledra";
    return path;
}

void read_ledra(const std::uint8_t *data, std::size_t size) {
    const std::string &path = scratch_file();
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    try {
        DetailTable table(path, nullptr, Logger(Logger::discard_sink));
        for (const RawColumn &column : table.columns()) {
            try {
                for (std::uint32_t r = 0; r < column.row_count(); ++r) (void)column.get_display_string(r, "en_US");
                if (column.type().is_string())
                    for (std::uint32_t i = 0; i < column.string_table().string_count(); ++i)
                        (void)column.string_table().get(i);
            } catch (const std::exception &) {
            }
        }
        (void)table.diagnostics();
    } catch (const std::exception &) {
    }
}

void read_string_table(const std::uint8_t *data, std::size_t size) {
    IO::MemorySource source(data, data + size);
    IO::InputStream stream(source, IO::Format::LOCAL);
    try {
        const StringTable table = binread_string_table_v2(stream, "en_US");
        // A sparse table's count reaches its highest index: walk only the strings it holds.
        std::size_t bytes = 0;
        table.for_each_string([&](const char *string, const char *, std::uint32_t) {
            if (string) bytes += std::strlen(string);
        });
        if (bytes > size) std::abort();
    } catch (const std::exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0)
        read_ledra(data + 1, size - 1);
    else
        read_string_table(data + 1, size - 1);
    return 0;
}
