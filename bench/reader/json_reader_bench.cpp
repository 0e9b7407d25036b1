// Reading about 1 GB of newline-delimited JSON (one object per line: an integer, a text, a number
// with a fraction, a boolean) with the JSON reader into a chunk table, beside a plain simdjson
// on-demand loop over the same file (every field of every document read), in the same run. Bytes
// per second are bytes of the file per second; both check the row count and the sum of the
// integers.
//
// The file is written once into VANTREL_BENCH_DIR (default: the temporary directory) and removed
// at the end; VANTREL_JSON_BENCH_BYTES sets its size.
#include "reader/json_reader.hpp"

#include "chunk_table/integer_chunk_vector.hpp"

#include "table/calendar/calendar_manager.hpp"

#include "common/byte_stream.hpp"

#include <benchmark/benchmark.h>

#include <simdjson.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

using namespace Vantrel;
using namespace Vantrel::Reader;

namespace {

std::uint64_t target_bytes() {
    const char *text = std::getenv("VANTREL_JSON_BENCH_BYTES");
    return text ? std::strtoull(text, nullptr, 10) : std::uint64_t(1) << 30;
}

struct Check {
    std::int64_t rows = 0;
    std::int64_t sum = 0;
    friend bool operator==(const Check &, const Check &) = default;
};

struct BenchFile {
    std::string path;
    std::uint64_t size = 0;
    Check expected;

    BenchFile() {
        const char *dir = std::getenv("VANTREL_BENCH_DIR");
        path = std::string(dir ? dir : std::filesystem::temp_directory_path().string()) + "/vantrel_json_bench_" +
               std::to_string(::getpid()) + ".json";
        std::FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        std::mt19937_64 random(2024);
        std::string block;
        const std::uint64_t target = target_bytes();
        char line[256];
        while (size < target) {
            block.clear();
            for (int r = 0; r < 10000; ++r) {
                const std::int64_t id = static_cast<std::int64_t>(random() % 1000000000);
                const int n = std::snprintf(line, sizeof line,
                                            "{\"id\": %lld, \"name\": \"customer %u\", \"amount\": %u.%02u, \"active\": %s}\n",
                                            static_cast<long long>(id), static_cast<unsigned>(random() % 5000),
                                            static_cast<unsigned>(random() % 100000), static_cast<unsigned>(random() % 100),
                                            random() % 2 ? "true" : "false");
                block.append(line, static_cast<std::size_t>(n));
                expected.rows += 1;
                expected.sum += id;
            }
            std::fwrite(block.data(), 1, block.size(), f);
            size += block.size();
        }
        std::fclose(f);
    }
    ~BenchFile() { std::remove(path.c_str()); }
};

const BenchFile &bench_file() {
    static const BenchFile file;
    return file;
}

// The plain loop: the file into a padded buffer, every field of every document read.
Check plain_simdjson(const BenchFile &file) {
    simdjson::padded_string text = simdjson::padded_string::load(file.path);
    simdjson::ondemand::parser parser;
    simdjson::ondemand::document_stream stream = parser.iterate_many(text, text.size() + 65).value();
    Check check;
    double amounts = 0;
    std::size_t names = 0;
    std::int64_t active = 0;
    for (auto document : stream) {
        for (auto field : document.get_object()) {
            const std::string_view key = field.unescaped_key().value();
            simdjson::ondemand::value value = field.value();
            if (key == "id") check.sum += value.get_int64().value();
            else if (key == "name") names += value.get_string().value().size();
            else if (key == "amount") amounts += value.get_double().value();
            else active += value.get_bool().value() ? 1 : 0;
        }
        ++check.rows;
    }
    benchmark::DoNotOptimize(amounts);
    benchmark::DoNotOptimize(names);
    benchmark::DoNotOptimize(active);
    return check;
}

Check with_reader(const BenchFile &file) {
    Logger logger(Logger::discard_sink);
    Env env(logger);
    Table::Calendar::CalendarManager calendars;
    JsonReader reader(Origin(), file.path, JsonReaderOptions{}, logger, calendars);
    reader.set_single_row_object();
    auto typed = [](ChunkVectorType type) {
        ReaderBaseColumn settings;
        settings.type = type;
        return settings;
    };
    reader.declare_column(Name("id"), Origin(), typed(ChunkVectorType::integer), std::string("id"));
    reader.declare_column(Name("name"), Origin(), typed(ChunkVectorType::string), std::string("name"));
    reader.declare_column(Name("amount"), Origin(), typed(ChunkVectorType::double_), std::string("amount"));
    reader.declare_column(Name("active"), Origin(), typed(ChunkVectorType::boolean), std::string("active"));
    IO::FileSource source(file.path);
    ChunkTable::ChunkTable table = reader.read(source, env, calendars, logger);
    ChunkTable::ChunkTable::Parts parts = std::move(table).take_apart();
    Check check;
    check.rows = parts.column_data[0]->size();
    auto *integers = ChunkTable::chunk_vector_cast<ChunkTable::IntegerChunkVector>(parts.column_data[0].get());
    if (integers) {
        integers->for_all_chunks([&](const void *cells, unsigned n) {
            integers->visit_impl([&](auto &impl) {
                using Cell = typename std::remove_reference_t<decltype(impl)>::packed_value_type::packed_type;
                const Cell *p = static_cast<const Cell *>(cells);
                for (unsigned i = 0; i < n; ++i) check.sum += static_cast<std::int64_t>(p[i]);
            });
            return true;
        });
    }
    return check;
}

void run(benchmark::State &state, Check (*read)(const BenchFile &)) {
    const BenchFile &file = bench_file();
    for (auto _ : state) {
        const Check check = read(file);
        if (!(check == file.expected)) state.SkipWithError("the rows differ");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(file.size * state.iterations()));
}

void BM_PlainSimdjsonOnDemand(benchmark::State &state) { run(state, plain_simdjson); }
void BM_JsonReader(benchmark::State &state) { run(state, with_reader); }

} // namespace

BENCHMARK(BM_PlainSimdjsonOnDemand)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_JsonReader)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
