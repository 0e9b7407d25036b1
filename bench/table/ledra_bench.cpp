// Ledra files of ten million rows and ten columns: writing (through the file sink, synced and
// renamed into place), opening (mapping and framing only) and reading every cell, each in MB/s of
// the file, beside `cp` of the same file in the same run; and BLAKE3 in GB/s, with and without
// its eight-chunk AVX2 path. The files lie in a scratch directory of the run that is removed when
// the program ends.
#include "table/detail_table.hpp"
#include "table/ledra_writer.hpp"

#include "common/blake3.hpp"
#include "common/env.hpp"
#include "common/file_sink.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Table;

namespace {

// Ten million rows; VANTREL_BENCH_ROWS sets another count (a test runs the program small).
std::uint32_t row_count() {
    static const std::uint32_t rows = [] {
        const char *text = std::getenv("VANTREL_BENCH_ROWS");
        return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 10'000'000u;
    }();
    return rows;
}

// The run's own directory under the temporary directory, removed with all it holds when the
// program ends (each file is some 480 MB at the full row count).
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ledra_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        _path = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    ScratchDirectory(const ScratchDirectory &) = delete;
    ScratchDirectory &operator=(const ScratchDirectory &) = delete;
    const std::string &path() const { return _path; }

private:
    std::string _path;
};

std::string scratch(const std::string &name) {
    static const ScratchDirectory dir;
    return dir.path() + "/" + name;
}

// A scratch file that only one benchmark uses, removed when that benchmark is done.
class ScratchFile {
public:
    explicit ScratchFile(const std::string &name) : _path(scratch(name)) {}
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(_path, ignored);
    }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    const std::string &path() const { return _path; }

private:
    std::string _path;
};

// Ten columns: integers of 1, 2, 4 and 8 bytes, fixed100, two doubles, a date, a boolean and a
// string column over a thousand texts.
struct Source {
    std::vector<ColumnType> types;
    std::vector<std::string> names;
    std::vector<std::vector<std::uint8_t>> cells;
    RawStringTable strings;
    TableProperties properties;

    Source() {
        using TI = TypeInterpretation;
        using TW = TypeWidth;
        const auto S = TypeSignedness::SIGNED, U = TypeSignedness::UNSIGNED;
        std::vector<std::string> texts;
        for (int i = 0; i < 1000; ++i) texts.push_back("Customer " + std::to_string(100000 + i));
        strings = RawStringTable(texts, "en_US");
        types = {ColumnType(TI::INTEGER, TW::ONE_BYTE, S),   ColumnType(TI::INTEGER, TW::TWO_BYTES, U),
                 ColumnType(TI::INTEGER, TW::FOUR_BYTES, S), ColumnType(TI::INTEGER, TW::EIGHT_BYTES, S),
                 ColumnType(TI::FIXED100, TW::EIGHT_BYTES, S), ColumnType(TI::DOUBLE, TW::EIGHT_BYTES, S),
                 ColumnType(TI::DOUBLE, TW::EIGHT_BYTES, S), ColumnType::date_column(4, S),
                 ColumnType(TI::BOOLEAN, TW::ONE_BYTE, U),    ColumnType::string_column(4)};
        std::mt19937_64 random(11);
        for (std::size_t c = 0; c < types.size(); ++c) {
            names.push_back("column" + std::to_string(c));
            std::vector<std::uint8_t> column(std::size_t(row_count()) * types[c].width());
            if (types[c].is_string()) {
                auto *p = reinterpret_cast<std::uint32_t *>(column.data());
                for (std::uint32_t r = 0; r < row_count(); ++r) p[r] = static_cast<std::uint32_t>(random() % 1000);
            } else if (types[c].is_double()) {
                auto *p = reinterpret_cast<double *>(column.data());
                for (std::uint32_t r = 0; r < row_count(); ++r) p[r] = static_cast<double>(random() % 100000) / 7.0;
            } else if (types[c].is_boolean()) {
                for (auto &b : column) b = static_cast<std::uint8_t>(random() & 1);
            } else {
                // Small values: no cell is a sentinel of its width.
                for (std::size_t i = 0; i < column.size(); i += types[c].width()) {
                    const std::uint64_t v = random() % 100;
                    std::memcpy(column.data() + i, &v, types[c].width());
                }
            }
            cells.push_back(std::move(column));
        }
        properties.set_locale("en_US");
    }

    std::uint64_t bytes() const {
        std::uint64_t total = 0;
        for (const auto &c : cells) total += c.size();
        return total;
    }

    // With the file's own hash as the existing hash the temporary file is written in full but
    // neither synced nor put in place.
    void write(const std::string &path, Env &env, const std::optional<std::string> &existing_hash = std::nullopt) const {
        std::vector<ColumnToWrite> columns;
        for (std::size_t c = 0; c < types.size(); ++c) {
            ColumnToWrite column;
            column.name = Name(names[c]);
            column.type = types[c];
            if (types[c].is_string()) column.string_table = &strings;
            const auto *data = &cells[c];
            column.write_cells = [data](BytesWriters &out) { out.write_bytes(data->size(), data->data()); };
            columns.push_back(std::move(column));
        }
        IO::FileSink sink(path);
        write_detail_helper(row_count(), path, columns, properties, {}, false, false, existing_hash, sink, env, {}, env.logger);
    }
};

const Source &source() {
    static const Source s;
    return s;
}

// The file the read and copy benchmarks use, written once.
const std::string &written_file() {
    static const std::string path = [] {
        const std::string p = scratch("read.ledra");
        Env env(Logger(Logger::discard_sink));
        source().write(p, env);
        return p;
    }();
    return path;
}

void set_file_rate(benchmark::State &state, std::uint64_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(state.iterations() * bytes) / 1e6,
                                                benchmark::Counter::kIsRate);
}

void BM_WriteLedra(benchmark::State &state) {
    const Source &s = source();
    const ScratchFile file("write.ledra");
    Env env(Logger(Logger::discard_sink));
    for (auto _ : state) s.write(file.path(), env);
    set_file_rate(state, std::filesystem::file_size(file.path()));
}
BENCHMARK(BM_WriteLedra)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Everything but the sync and the rename: an unchanged file is left in place.
void BM_WriteLedraWithoutCommit(benchmark::State &state) {
    const Source &s = source();
    const std::string &path = written_file();
    std::string hash;
    {
        DetailTable table(path, nullptr, Logger(Logger::discard_sink));
        hash = table.diagnostics().at(Name("hash"));
    }
    Env env(Logger(Logger::discard_sink));
    for (auto _ : state) s.write(path, env, hash);
    set_file_rate(state, std::filesystem::file_size(path));
}
BENCHMARK(BM_WriteLedraWithoutCommit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The baselines: cp of the same file, without and with a sync of the copy.
void BM_CopyFileWithCp(benchmark::State &state) {
    const std::string &from = written_file();
    const ScratchFile copy("copy.ledra");
    const std::string &to = copy.path();
    const std::string command = "cp " + from + " " + to + (state.range(0) ? " && sync " + to : std::string());
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    set_file_rate(state, std::filesystem::file_size(from));
    state.SetLabel(state.range(0) ? "cp and sync" : "cp");
}
BENCHMARK(BM_CopyFileWithCp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Opening maps the file and walks the framing: no cell is touched.
void BM_OpenLedra(benchmark::State &state) {
    const std::string &path = written_file();
    for (auto _ : state) {
        DetailTable table(path, nullptr, Logger(Logger::discard_sink));
        benchmark::DoNotOptimize(table.column(0).head());
    }
    set_file_rate(state, std::filesystem::file_size(path));
}
BENCHMARK(BM_OpenLedra)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Opening and reading every cell (a sum per column over the mapped cells).
void BM_ReadLedra(benchmark::State &state) {
    const std::string &path = written_file();
    for (auto _ : state) {
        DetailTable table(path, nullptr, Logger(Logger::discard_sink));
        std::uint64_t sum = 0;
        for (const RawColumn &column : table.columns()) {
            const auto *p = static_cast<const std::uint8_t *>(column.head());
            const std::size_t n = std::size_t(column.row_count()) * column.width();
            std::uint64_t word;
            std::size_t i = 0;
            for (; i + 8 <= n; i += 8) {
                std::memcpy(&word, p + i, 8);
                sum += word;
            }
            for (; i < n; ++i) sum += p[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    set_file_rate(state, std::filesystem::file_size(path));
}
BENCHMARK(BM_ReadLedra)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Blake3(benchmark::State &state) {
    Vantrel::detail::blake3_allow_simd(state.range(1) != 0);
    std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)));
    std::mt19937 random(5);
    for (auto &b : data) b = static_cast<std::uint8_t>(random());
    for (auto _ : state) benchmark::DoNotOptimize(blake3(data.data(), data.size()));
    Vantrel::detail::blake3_allow_simd(true);
    state.counters["GB/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * data.size()) / 1e9, benchmark::Counter::kIsRate);
    state.SetLabel(state.range(1) ? "AVX2 where available" : "portable");
}
BENCHMARK(BM_Blake3)->Args({64 << 20, 1})->Args({64 << 20, 0})->Args({4096, 1})->Unit(benchmark::kMillisecond);

// memcpy of the same 64 MiB, a ceiling for any pass over memory.
void BM_MemcpyBaseline(benchmark::State &state) {
    std::vector<std::uint8_t> from(64 << 20, 1), to(64 << 20);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.counters["GB/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * from.size()) / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMillisecond);

} // namespace
