// Cutting a delimited text held in memory into pieces that can be read in parallel: each cut
// falls right after a line feed that ends a record, never inside a quoted field, so every piece
// after the first begins at the start of a record. The quote state at each cut is found by a
// parallel scan that follows the lexer's own quoting rules; text in an encoding where line feeds
// and quotes cannot be seen in the raw bytes is not cut.
#pragma once

#include "reader/text_reader_input.hpp"

#include "common/byte_stream.hpp"
#include "common/env.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Reader {

struct TextPiece {
    std::uint64_t offset;
    std::uint64_t size;
    friend bool operator==(const TextPiece &, const TextPiece &) = default;
};

// At most max_pieces pieces of about equal size covering the text in order; one piece for text
// in an encoding whose ASCII bytes may belong to longer characters, and for text with no record
// end to cut at.
std::vector<TextPiece> cut_text_pieces(const char *data, std::uint64_t size, unsigned max_pieces, char delimiter,
                                       bool quoting, const std::string &encoding, const Env &env);

// One piece of text in memory as an input of the text reader.
class MemoryTextReaderInput final : public TextReaderInput {
public:
    MemoryTextReaderInput(const char *data, std::uint64_t size, std::string description,
                          std::optional<std::int64_t> modification_time = std::nullopt);
    std::string description() const override { return _description; }
    std::optional<std::int64_t> modification_time() const override { return _modification_time; }
    IO::Source &source() override { return _source; }

private:
    IO::MemorySource _source;
    std::string _description;
    std::optional<std::int64_t> _modification_time;
};

} // namespace Vantrel::Reader
