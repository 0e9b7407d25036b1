// Reading a numeric CSV of about 2 GB (ten columns: five integers, five numbers with two
// decimals) into chunk-table columns with the text reader, on one thread and on sixteen (the
// file cut into sixteen pieces at record ends), beside a plain single-thread splitter (memchr for
// the line and field ends, std::from_chars for the values into std::vectors) in the same run.
// Bytes per second are bytes of the file read per second. Every run checks its column sums
// against the splitter's, so the reads on one and on sixteen threads give the same result.
//
// The file is written once into VANTREL_BENCH_DIR (default: the temporary directory) and removed
// at the end; VANTREL_READER_BENCH_BYTES sets its size.
#include "reader/text_reader.hpp"

#include "chunk_table/fixed100_chunk_vector.hpp"
#include "chunk_table/integer_chunk_vector.hpp"

#include "table/calendar/calendar_manager.hpp"

#include "common/env.hpp"
#include "common/mapped_file.hpp"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Vantrel;
using namespace Vantrel::Reader;

namespace {

constexpr int COLUMNS = 10;

std::uint64_t target_bytes() {
    const char *text = std::getenv("VANTREL_READER_BENCH_BYTES");
    return text ? std::strtoull(text, nullptr, 10) : std::uint64_t(2) << 30;
}

std::string bench_path() {
    const char *dir = std::getenv("VANTREL_BENCH_DIR");
    const std::string base = dir ? dir : std::filesystem::temp_directory_path().string();
    return base + "/vantrel_reader_bench_" + std::to_string(::getpid()) + ".csv";
}

// The expected sums of each column (integers as written, decimals in hundredths).
struct Sums {
    std::int64_t values[COLUMNS] = {};
    friend bool operator==(const Sums &, const Sums &) = default;
};

struct BenchFile {
    std::string path;
    MappedFile mapped;
    std::uint64_t rows = 0;

    BenchFile() {
        path = bench_path();
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        std::string header = "a0";
        for (int c = 1; c < COLUMNS; ++c) header += ",a" + std::to_string(c);
        header += "\n";
        std::fwrite(header.data(), 1, header.size(), f);
        std::mt19937_64 random(2024);
        std::vector<char> block;
        block.reserve(1 << 24);
        std::uint64_t written = header.size();
        const std::uint64_t target = target_bytes();
        char buffer[32];
        while (written < target) {
            block.clear();
            for (int r = 0; r < 100000; ++r) {
                for (int c = 0; c < COLUMNS; ++c) {
                    const std::uint64_t x = random();
                    char *end;
                    if (c < 5) {
                        end = std::to_chars(buffer, buffer + sizeof(buffer), static_cast<std::int64_t>(x % 200000) - 50000).ptr;
                    } else {
                        // Two decimals, the last never 0: canonical texts, as a writer of numbers gives.
                        end = std::to_chars(buffer, buffer + sizeof(buffer), x % 100000).ptr;
                        *end++ = '.';
                        *end++ = static_cast<char>('0' + (x >> 20) % 10);
                        *end++ = static_cast<char>('1' + (x >> 24) % 9);
                    }
                    block.insert(block.end(), buffer, end);
                    block.push_back(c + 1 < COLUMNS ? ',' : '\n');
                }
            }
            std::fwrite(block.data(), 1, block.size(), f);
            written += block.size();
            rows += 100000;
        }
        std::fclose(f);
        mapped = MappedFile(path, MappedFile::READ_ONLY);
    }
    ~BenchFile() { std::filesystem::remove(path); }
    const char *data() const { return reinterpret_cast<const char *>(mapped.const_data()); }
    std::uint64_t size() const { return mapped.size(); }
};

BenchFile &bench_file() {
    static BenchFile file;
    return file;
}

// Hundredths of a decimal text with two decimals, or of an integer text.
std::int64_t hundredths(const char *begin, const char *end) {
    std::int64_t whole = 0;
    const char *dot = static_cast<const char *>(std::memchr(begin, '.', static_cast<std::size_t>(end - begin)));
    std::from_chars(begin, dot ? dot : end, whole);
    std::int64_t cents = 0;
    if (dot) std::from_chars(dot + 1, end, cents);
    return whole * 100 + (whole < 0 ? -cents : cents);
}

// The plain splitter: one pass, memchr for line ends, field ends found in the line.
Sums plain_split(const BenchFile &file, std::vector<std::vector<std::int64_t>> &columns) {
    Sums sums;
    const char *p = file.data();
    const char *end = p + file.size();
    p = static_cast<const char *>(std::memchr(p, '\n', file.size())) + 1; // the header
    for (auto &column : columns) {
        column.clear();
        column.reserve(file.rows);
    }
    while (p < end) {
        const char *line_end = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!line_end) line_end = end;
        for (int c = 0; c < COLUMNS; ++c) {
            const char *field_end = c + 1 < COLUMNS
                                        ? static_cast<const char *>(std::memchr(p, ',', static_cast<std::size_t>(line_end - p)))
                                        : line_end;
            std::int64_t value;
            if (c < 5)
                std::from_chars(p, field_end, value);
            else
                value = hundredths(p, field_end);
            columns[c].push_back(value);
            sums.values[c] += value;
            p = field_end + 1;
        }
        p = line_end + 1;
    }
    return sums;
}

const Sums &expected_sums() {
    static const Sums sums = [] {
        std::vector<std::vector<std::int64_t>> columns(COLUMNS);
        return plain_split(bench_file(), columns);
    }();
    return sums;
}

// The text reader on `threads` threads: the file cut into that many pieces, read in parallel,
// each column combined; the sums of the combined columns.
struct Phases {
    double cut = 0, parse = 0, combine = 0;
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Sums read_with_text_reader(const BenchFile &file, unsigned threads, std::size_t &pieces_read, Phases &phases) {
    auto start = std::chrono::steady_clock::now();
    TextReader reader;
    reader.set_encoding("UTF-8");
    reader.set_delimiter(',');
    reader.finish_setting_up();
    Logger logger(Logger::discard_sink);
    Env env(logger);
    env.max_threads = threads;
    Table::Calendar::CalendarManager calendars;
    const std::vector<TextPiece> pieces = reader.cut_pieces(file.data(), file.size(), threads, env);
    pieces_read = pieces.size();
    phases.cut += seconds_since(start);
    start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<MemoryTextReaderInput>> inputs;
    std::vector<TextReaderInput *> pointers;
    for (const TextPiece &piece : pieces) {
        inputs.push_back(std::make_unique<MemoryTextReaderInput>(file.data() + piece.offset, piece.size, "bench.csv"));
        pointers.push_back(inputs.back().get());
    }
    ReadSplitResult split = reader.read_split(pointers, true, env, calendars, logger);
    phases.parse += seconds_since(start);
    start = std::chrono::steady_clock::now();
    Sums sums;
    int c = 0;
    for (ReadSplitResultColumn &column : split.columns) {
        std::vector<ReadSplitResultColumn> one;
        one.push_back(std::move(column));
        CombinedSplitResultColumn combined = reader.combine_read_split_result_column(std::move(one), env, calendars);
        for (auto &vector : combined.chunk_vectors) {
            ChunkTable::IntegerChunkVector *integers = ChunkTable::chunk_vector_cast<ChunkTable::IntegerChunkVector>(vector.get());
            if (auto *fixed = ChunkTable::chunk_vector_cast<ChunkTable::Fixed100ChunkVector>(vector.get()))
                integers = &fixed->data();
            if (!integers) continue;
            integers->for_all_chunks([&](const void *cells, unsigned n) {
                integers->visit_impl([&](auto &impl) {
                    using Cell = typename std::remove_reference_t<decltype(impl)>::packed_value_type::packed_type;
                    const Cell *p = static_cast<const Cell *>(cells);
                    for (unsigned i = 0; i < n; ++i) sums.values[c] += static_cast<std::int64_t>(p[i]);
                });
                return true;
            });
        }
        ++c;
    }
    phases.combine += seconds_since(start);
    return sums;
}

void BM_PlainSplitterOneThread(benchmark::State &state) {
    const BenchFile &file = bench_file();
    std::vector<std::vector<std::int64_t>> columns(COLUMNS);
    for (auto _ : state) {
        const Sums sums = plain_split(file, columns);
        if (!(sums == expected_sums())) state.SkipWithError("sums differ");
        benchmark::DoNotOptimize(columns.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(file.size() * state.iterations()));
    state.counters["rows"] = static_cast<double>(file.rows);
}

void BM_TextReaderIntoChunkTables(benchmark::State &state) {
    const BenchFile &file = bench_file();
    const auto threads = static_cast<unsigned>(state.range(0));
    const Sums &expected = expected_sums();
    std::size_t pieces = 0;
    Phases phases;
    for (auto _ : state) {
        const Sums sums = read_with_text_reader(file, threads, pieces, phases);
        if (!(sums == expected)) state.SkipWithError("the read differs from the plain splitter's values");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(file.size() * state.iterations()));
    state.counters["pieces"] = static_cast<double>(pieces);
    // Seconds per read spent cutting, reading the pieces and combining the columns.
    const double n = static_cast<double>(state.iterations());
    state.counters["cut_s"] = phases.cut / n;
    state.counters["parse_s"] = phases.parse / n;
    state.counters["combine_s"] = phases.combine / n;
}

} // namespace

BENCHMARK(BM_PlainSplitterOneThread)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_TextReaderIntoChunkTables)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
