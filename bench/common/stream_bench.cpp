// Throughput of the stream encodings, writing and reading 32-bit values one at a time and as
// arrays, beside memcpy of the same bytes in the same run. Each benchmark reports "MB/s"
// (10^6 bytes of payload per second).
#include "common/file_sink.hpp"
#include "common/input_stream.hpp"
#include "common/output_stream.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Vantrel::IO;

namespace {

constexpr std::size_t VALUES = std::size_t(4) << 20; // 16 MiB of payload
constexpr std::size_t BYTES = VALUES * sizeof(std::uint32_t);
constexpr std::size_t VALUES_PER_BLOCK = 16384;

const std::vector<std::uint32_t> &payload() {
    static const std::vector<std::uint32_t> values = [] {
        std::vector<std::uint32_t> v(VALUES);
        for (std::size_t i = 0; i < VALUES; ++i) v[i] = static_cast<std::uint32_t>(i * 2654435761u);
        return v;
    }();
    return values;
}

void report(benchmark::State &state, std::size_t bytes_per_iteration) {
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(bytes_per_iteration) * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}

// An in-memory sink that can seek, so that the encoders are measured without the file system.
// Its room is allocated once, large enough for every benchmark's output.
class MemorySink final : public Sink {
public:
    void write(const void *bytes, std::uint64_t n) override {
        std::memcpy(_bytes.get() + _position, bytes, n);
        _position += n;
        if (_position > _size) _size = _position;
    }
    void pwrite(const void *bytes, std::uint64_t n, std::uint64_t offset) override {
        std::memcpy(_bytes.get() + offset, bytes, n);
        if (offset + n > _size) _size = offset + n;
    }
    bool can_seek() const override { return true; }
    std::uint64_t position() override { return _position; }
    void set_position(std::uint64_t offset) override { _position = offset; }
    void clear() { _size = _position = 0; }
    std::string bytes() const { return std::string(_bytes.get(), _size); }
    const char *data() const { return _bytes.get(); }

private:
    std::unique_ptr<char[]> _bytes{new char[2 * BYTES]};
    std::uint64_t _size = 0;
    std::uint64_t _position = 0;
};

// The payload as values one at a time, in blocks of VALUES_PER_BLOCK.
void write_values(OutputStream &out) {
    const auto &values = payload();
    for (std::size_t start = 0; start < VALUES; start += VALUES_PER_BLOCK) {
        out.begin_block(DEFAULT_PACKET_SIZE);
        for (std::size_t i = start; i < start + VALUES_PER_BLOCK; ++i) binwrite(out, values[i]);
        out.end_block();
    }
}

std::string encoded(Format format) {
    MemorySink sink;
    {
        OutputStream out(sink, format);
        write_values(out);
    }
    return sink.bytes();
}

void BM_Memcpy(benchmark::State &state) {
    const auto &values = payload();
    std::vector<std::uint32_t> copy(VALUES);
    for (auto _ : state) {
        std::memcpy(copy.data(), values.data(), BYTES);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    report(state, BYTES);
}

void BM_WriteValues(benchmark::State &state) {
    const Format format = static_cast<Format>(state.range(0));
    MemorySink sink;
    for (auto _ : state) {
        sink.clear();
        OutputStream out(sink, format);
        write_values(out);
        benchmark::DoNotOptimize(sink.data());
    }
    report(state, BYTES);
}

void BM_WriteArray(benchmark::State &state) {
    const Format format = static_cast<Format>(state.range(0));
    MemorySink sink;
    for (auto _ : state) {
        sink.clear();
        OutputStream out(sink, format);
        out.begin_block(DEFAULT_PACKET_SIZE);
        out.write(payload().data(), sizeof(std::uint32_t), VALUES);
        out.end_block();
        benchmark::DoNotOptimize(sink.data());
    }
    report(state, BYTES);
}

// Through a file sink into a real file (page cache), committed each time.
void BM_WriteValuesToFile(benchmark::State &state) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("bench_streams_" + std::to_string(::getpid()) + ".bin")).string();
    for (auto _ : state) {
        FileSink sink(path);
        OutputStream out(sink, Format::LOCAL);
        write_values(out);
        sink.commit();
    }
    std::filesystem::remove(path);
    report(state, BYTES);
}

void BM_ReadValues(benchmark::State &state) {
    const Format format = static_cast<Format>(state.range(0));
    const std::string bytes = encoded(format);
    for (auto _ : state) {
        MemorySource source(bytes.data(), bytes.data() + bytes.size());
        InputStream in(source, format);
        std::uint32_t sum = 0;
        for (std::size_t start = 0; start < VALUES; start += VALUES_PER_BLOCK) {
            in.begin_block();
            for (std::size_t i = 0; i < VALUES_PER_BLOCK; ++i) sum += binread<std::uint32_t>(in);
            in.end_block();
        }
        benchmark::DoNotOptimize(sum);
    }
    report(state, BYTES);
}

void BM_ReadArray(benchmark::State &state) {
    const Format format = static_cast<Format>(state.range(0));
    MemorySink sink;
    {
        OutputStream out(sink, format);
        out.begin_block(DEFAULT_PACKET_SIZE);
        out.write(payload().data(), sizeof(std::uint32_t), VALUES);
        out.end_block();
    }
    const std::string bytes = sink.bytes();
    std::vector<std::uint32_t> values(VALUES);
    for (auto _ : state) {
        MemorySource source(bytes.data(), bytes.data() + bytes.size());
        InputStream in(source, format);
        in.begin_block();
        in.read(values.data(), sizeof(std::uint32_t), VALUES);
        in.end_block();
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
    }
    report(state, BYTES);
}

void format_args(benchmark::internal::Benchmark *b) {
    b->ArgName("remote")->Arg(static_cast<int>(Format::LOCAL))->Arg(static_cast<int>(Format::REMOTE));
}

} // namespace

BENCHMARK(BM_Memcpy);
BENCHMARK(BM_WriteValues)->Apply(format_args);
BENCHMARK(BM_WriteArray)->Apply(format_args);
BENCHMARK(BM_WriteValuesToFile);
BENCHMARK(BM_ReadValues)->Apply(format_args);
BENCHMARK(BM_ReadArray)->Apply(format_args);
