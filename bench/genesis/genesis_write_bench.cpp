// Writing a genesis table of ten million rows and six columns as a detail file: on the fast path
// (all rows in order) and after a filter that keeps every other row, beside the raw table writer
// writing the same columns in the same run. Rates are of the cell bytes written.
#include "genesis/genesis_table.hpp"

#include "table/detail_table.hpp"
#include "table/raw_table.hpp"

#include "common/env.hpp"
#include "common/file_sink.hpp"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

// Ten million rows; VANTREL_BENCH_ROWS sets another count.
std::uint32_t row_count() {
    static const std::uint32_t rows = [] {
        const char *text = std::getenv("VANTREL_BENCH_ROWS");
        return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 10'000'000u;
    }();
    return rows;
}

// The directory of the file: VANTREL_BENCH_DIR, else memory-backed /dev/shm where there is one
// (so that the disk's share of the time does not drown the writers' own), else the temporary
// directory.
std::filesystem::path target_directory() {
    if (const char *dir = std::getenv("VANTREL_BENCH_DIR")) return dir;
    std::error_code ignored;
    if (std::filesystem::is_directory("/dev/shm", ignored)) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// The one file every benchmark writes (each write replaces it), removed when the program ends.
struct Target {
    std::string path = (target_directory() /
                        ("genesis_write_bench_" + std::to_string(::getpid()) + ".ledra"))
                           .string();
    ~Target() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

const std::string &target() {
    static const Target t;
    return t.path;
}

// Six columns: integers of 1, 4 and 8 bytes, a double, a date and a string column over a
// thousand texts; and the filter's rows, every other row.
struct Source {
    std::vector<RawColumn> columns;
    std::shared_ptr<const WorkingSet> every_other_row;
    std::uint64_t row_bytes = 0;

    Source() {
        using TI = TypeInterpretation;
        using TW = TypeWidth;
        const auto S = TypeSignedness::SIGNED;
        const std::uint32_t n = row_count();
        std::vector<std::string> texts;
        for (int i = 0; i < 1000; ++i) texts.push_back("Customer " + std::to_string(100000 + i));
        const StringTable strings{RawStringTable(texts, "en_US")};
        const ColumnType types[] = {ColumnType(TI::INTEGER, TW::ONE_BYTE, S), ColumnType(TI::INTEGER, TW::FOUR_BYTES, S),
                                    ColumnType(TI::INTEGER, TW::EIGHT_BYTES, S),
                                    ColumnType(TI::DOUBLE, TW::EIGHT_BYTES, S), ColumnType::date_column(4, S),
                                    ColumnType::string_column(4)};
        std::mt19937_64 random(17);
        for (std::size_t c = 0; c < std::size(types); ++c) {
            const ColumnType &type = types[c];
            RawColumn column(Name("column" + std::to_string(c)), type, n);
            if (type.is_string()) column.set_string_table(strings);
            auto *cells = static_cast<std::uint8_t *>(column.writable_head());
            for (std::uint32_t r = 0; r < n; ++r) {
                if (type.is_double()) {
                    const double v = static_cast<double>(random() % 100000) / 7.0;
                    std::memcpy(cells + std::size_t(r) * 8, &v, 8);
                } else {
                    // Small values: no cell is a sentinel of its width or past the string table.
                    const std::uint64_t v = random() % (type.is_string() ? 1000 : 100);
                    std::memcpy(cells + std::size_t(r) * type.width(), &v, type.width());
                }
            }
            row_bytes += type.width();
            columns.push_back(std::move(column));
        }
        WorkingSet rows;
        for (std::uint32_t r = 0; r < n; r += 2) rows.push_back(r);
        every_other_row = std::make_shared<const WorkingSet>(std::move(rows));
    }

    // A raw table sharing the columns' cells and string tables.
    RawTable table() const {
        TableProperties properties;
        properties.set_locale("en_US");
        return RawTable(std::move(properties), columns);
    }
};

const Source &source() {
    static const Source s;
    return s;
}

Env &environment() {
    static Env env(Logger(Logger::discard_sink));
    return env;
}

void BM_RawTableWriteDetail(benchmark::State &state) {
    const Source &s = source();
    for (auto _ : state) {
        IO::FileSink sink(target());
        write_detail(s.table(), sink, environment(), target(), {}, true, false, std::nullopt, {});
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.row_bytes * row_count()));
}

void BM_GenesisWriteDetailFastPath(benchmark::State &state) {
    const Source &s = source();
    for (auto _ : state) {
        Genesis::GenesisTable table{s.table()};
        IO::FileSink sink(target());
        table.write_detail(sink, environment(), target(), {}, true, false, std::nullopt, {});
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.row_bytes * row_count()));
}

void BM_GenesisWriteDetailFiltered(benchmark::State &state) {
    const Source &s = source();
    for (auto _ : state) {
        Genesis::GenesisTable table{s.table(), WorkingSetContainer(s.every_other_row)};
        IO::FileSink sink(target());
        table.write_detail(sink, environment(), target(), {}, true, false, std::nullopt, {});
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * s.row_bytes * s.every_other_row->size()));
}

} // namespace

BENCHMARK(BM_RawTableWriteDetail)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_GenesisWriteDetailFastPath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_GenesisWriteDetailFiltered)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
