// Fuzz target of the delimited-text lexer and reader. The first byte chooses the encoding, the
// delimiter and quoting; the rest is the input. The lexer cuts it to the end, then the text reader
// reads it whole (header line, problem lines, typed columns and their inference) and, when it can
// be cut, in pieces; every failure is a VantrelError, never a crash, an over-read or a leak, and
// the pieces give the read of one piece.
#include "reader/text_lexer.hpp"
#include "reader/text_reader.hpp"

#include "chunk_table/chunk_table.hpp"

#include "common/byte_stream.hpp"
#include "common/env.hpp"
#include "common/logger.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace Vantrel;
using namespace Vantrel::Reader;

const char *const ENCODINGS[] = {"UTF-8", "windows-1252", "UTF-16LE", "UTF-16", "ISO-2022-JP", "Shift_JIS", "GB18030", ""};
const char DELIMITERS[] = {',', '\t', ';', ' ', '|', '"', '\n', 'a'};

std::string read_text(const std::string &text, const TextLexerOptions &options, unsigned pieces, Env &env,
                      Table::Calendar::CalendarManager &calendars) {
    TextReader reader;
    reader.set_encoding(options.encoding.empty() ? "UTF-8" : options.encoding);
    reader.set_delimiter(options.delimiter);
    reader.set_quotes(options.quoting);
    reader.finish_setting_up();
    std::vector<TextPiece> cut = reader.cut_pieces(text.data(), text.size(), pieces, env);
    std::vector<std::unique_ptr<MemoryTextReaderInput>> inputs;
    std::vector<TextReaderInput *> pointers;
    for (const TextPiece &piece : cut) {
        inputs.push_back(std::make_unique<MemoryTextReaderInput>(text.data() + piece.offset, piece.size, "fuzz.csv"));
        pointers.push_back(inputs.back().get());
    }
    ReadSplitResult split = reader.read_split(pointers, true, env, calendars, env.logger);
    std::string shape;
    for (ReadSplitResultColumn &column : split.columns) {
        std::vector<ReadSplitResultColumn> one;
        one.push_back(std::move(column));
        CombinedSplitResultColumn combined = reader.combine_read_split_result_column(std::move(one), env, calendars);
        shape += combined.name.text() + ":" + std::to_string(static_cast<int>(combined.chunk_vectors[0]->type()));
        std::uint64_t rows = 0;
        for (const auto &vector : combined.chunk_vectors) rows += vector->size();
        shape += ":" + std::to_string(rows) + ";";
    }
    return shape;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    TextLexerOptions options;
    options.encoding = ENCODINGS[choice & 7];
    options.delimiter = DELIMITERS[(choice >> 3) & 7];
    options.quoting = (choice & 0x40) == 0;
    options.field_size_limit = 4096;

    Logger logger(Logger::discard_sink);
    try {
        IO::MemorySource source(text.data(), text.data() + text.size());
        TextLexer lexer(source, "fuzz.csv", options, logger);
        std::size_t fields = 0;
        while (lexer.next_field()) {
            if (lexer.text().size() + 1 >= options.field_size_limit) std::abort();
            if (++fields > text.size() + 2) std::abort();
        }
        if (!lexer.end_of_input) std::abort();
    } catch (const VantrelError &) {
    }

    Env env(logger);
    Table::Calendar::CalendarManager calendars;
    std::string whole;
    try {
        whole = read_text(text, options, 1, env, calendars);
    } catch (const VantrelError &) {
        return 0;
    }
    try {
        const std::string split = read_text(text, options, 4, env, calendars);
        if (split != whole) {
            std::fprintf(stderr, "pieces differ:\n%s\n%s\n", whole.c_str(), split.c_str());
            std::abort();
        }
    } catch (const VantrelError &) {
        std::abort();
    }
    return 0;
}
