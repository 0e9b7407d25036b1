// SDL parse throughput (MB/s) on a large generated document, beside the lexer alone over the same
// bytes (the floor of the parser's cost), the chunked stream reader and the writer.
#include "sdl/sdl_parser.hpp"

#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <string>

using namespace Vantrel;
using namespace Vantrel::SDL;

namespace {

// About `bytes` of request-like SDL: comments, named and anonymous tags, strings with escapes and
// non-ASCII text, the three number forms, attributes, nested blocks and expression literals.
std::string make_document(std::size_t bytes, bool with_expressions) {
    std::mt19937 random(42);
    std::string text;
    int block = 0;
    while (text.size() < bytes) {
        text += "# block " + std::to_string(block) + "\n";
        text += "table \"sales_" + std::to_string(block) + "\" version=3 cache=true {\n";
        text += "  source \"data/sales.ledra\" format=\"ledra\" rows=" + std::to_string(random() % 1000000) + "\n";
        for (int i = 0; i < 20; ++i) {
            text += "  column \"c" + std::to_string(i) + "\" type=\"integer\" width=" + std::to_string(random() % 100) +
                    " scale=" + std::to_string(random() % 100) + "." + std::to_string(random() % 10) +
                    " weight=0." + std::to_string(100000 + random() % 900000) + "\n";
        }
        if (with_expressions) {
            text += "  calc \"margin\" `revenue() - cost() * (1 - discount() / 100)`\n";
            text += "  filter `region() = \"North\" and year() >= 2020 or f(x(), 2.5, \"\\`q\\`\")`\n";
        }
        text += "  labels \"Zürich\" \"tab\\there\" \"quote\\\"d\" \"line\\nbreak\" -42 17 0.05 true null\n";
        text += "  /* grouping */\n";
        text += "  group {\n";
        for (int i = 0; i < 5; ++i) {
            text += "    member " + std::to_string(i) + " \"name " + std::to_string(random()) + "\" active=false\n";
        }
        text += "  }\n";
        text += "}\n\n";
        ++block;
    }
    return text;
}

const std::string &document(bool with_expressions) {
    static const std::string plain = make_document(8 << 20, false);
    static const std::string expressions = make_document(8 << 20, true);
    return with_expressions ? expressions : plain;
}

void BM_SdlLexOnly(benchmark::State &state) {
    const std::string &text = document(state.range(0) != 0);
    for (auto _ : state) {
        SDLLexer lexer(text, "bench.sdl", nullptr);
        std::size_t tokens = 0;
        while (lexer.next_token()->type() != TOKEN_EOF) ++tokens;
        benchmark::DoNotOptimize(tokens);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SdlParseString(benchmark::State &state) {
    const std::string &text = document(state.range(0) != 0);
    for (auto _ : state) {
        SDLDocument parsed = parse_sdl_string(text, "bench.sdl");
        benchmark::DoNotOptimize(parsed.tags().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The same parse with the document freed outside the timing: the share of building the tree.
void BM_SdlParseStringWithoutFree(benchmark::State &state) {
    const std::string &text = document(state.range(0) != 0);
    for (auto _ : state) {
        SDLDocument parsed = parse_sdl_string(text, "bench.sdl");
        benchmark::DoNotOptimize(parsed.tags().data());
        state.PauseTiming();
        { SDLDocument gone = std::move(parsed); }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SdlParseStream(benchmark::State &state) {
    const std::string &text = document(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        std::istringstream in(text);
        state.ResumeTiming();
        SDLDocument parsed = parse_sdl_file(in, "bench.sdl", {});
        benchmark::DoNotOptimize(parsed.tags().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_SdlWrite(benchmark::State &state) {
    SDLDocument parsed = parse_sdl_string(document(state.range(0) != 0), "bench.sdl");
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string written = parsed.to_string();
        bytes = written.size();
        benchmark::DoNotOptimize(written.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

} // namespace

// Argument: 0 without expression literals, 1 with them (the expression parser's share).
BENCHMARK(BM_SdlLexOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlParseString)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlParseStringWithoutFree)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlParseStream)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlWrite)->Arg(0)->Unit(benchmark::kMillisecond);
