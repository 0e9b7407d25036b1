#include "reader/text_splitter.hpp"

#include "reader/text_lexer.hpp"

#include "common/parallelism.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace Vantrel::Reader {

TextReaderInput::~TextReaderInput() = default;
std::optional<std::int64_t> TextReaderInput::modification_time() const { return std::nullopt; }
std::optional<double> TextReaderInput::progress() const { return std::nullopt; }

SourceTextReaderInput::SourceTextReaderInput(IO::Source &source, std::string description,
                                             std::optional<std::int64_t> modification_time)
    : _source(source), _description(std::move(description)), _modification_time(modification_time) {}

MemoryTextReaderInput::MemoryTextReaderInput(const char *data, std::uint64_t size, std::string description,
                                             std::optional<std::int64_t> modification_time)
    : _source(data, data + size), _description(std::move(description)), _modification_time(modification_time) {}

namespace {

// The lexer's quoting rules as a state machine over raw bytes. Only where a field starts (after a
// delimiter or a line end, blanks allowed) does a quote open a quoted field; inside it a quote
// followed by the delimiter, a line end or blanks and then one of those closes it, a doubled
// quote stands for one quote, and any other quote is data.
enum State : std::uint8_t { START, UNQUOTED, AFTER_CR, QUOTED, QUOTE_SEEN, QUOTE_BLANKS, STATES };
enum Class : std::uint8_t { DELIMITER, CR, LF, QUOTE, BLANK, OTHER, CLASSES };

struct Machine {
    std::array<std::uint8_t, 256> byte_class{};
    std::array<std::array<std::uint8_t, CLASSES>, STATES> next{};

    Machine(char delimiter, bool quoting) {
        byte_class.fill(OTHER);
        byte_class[' '] = BLANK;
        if (quoting) byte_class['"'] = QUOTE;
        byte_class['\r'] = CR;
        byte_class['\n'] = LF;
        byte_class[static_cast<unsigned char>(delimiter)] = DELIMITER;
        const std::array<std::uint8_t, CLASSES> start = {START, AFTER_CR, START, QUOTED, START, UNQUOTED};
        next[START] = start;
        next[UNQUOTED] = {START, AFTER_CR, START, UNQUOTED, UNQUOTED, UNQUOTED};
        next[AFTER_CR] = start;
        next[QUOTED] = {QUOTED, QUOTED, QUOTED, QUOTE_SEEN, QUOTED, QUOTED};
        next[QUOTE_SEEN] = {START, AFTER_CR, START, QUOTED, QUOTE_BLANKS, QUOTED};
        next[QUOTE_BLANKS] = {START, AFTER_CR, START, QUOTE_SEEN, QUOTE_BLANKS, QUOTED};
    }

    // A line feed read in this state ends a record.
    static bool ends_record(std::uint8_t state) { return state != QUOTED; }

    // The state after the bytes, from each possible state at their start.
    std::array<std::uint8_t, STATES> run_all(const unsigned char *p, const unsigned char *end) const {
        // The tracks that are still distinct; they merge as the states meet.
        std::array<std::uint8_t, STATES> track_of{};
        std::array<std::uint8_t, STATES> tracks{};
        std::size_t n = STATES;
        for (std::uint8_t s = 0; s < STATES; ++s) track_of[s] = tracks[s] = s;
        while (p < end) {
            const unsigned char *stop = std::min(end, p + 256);
            for (std::size_t t = 0; t < n; ++t) {
                std::uint8_t state = tracks[t];
                for (const unsigned char *q = p; q < stop; ++q) state = next[state][byte_class[*q]];
                tracks[t] = state;
            }
            p = stop;
            if (n > 1) {
                std::array<std::uint8_t, STATES> merged{};
                std::array<std::uint8_t, STATES> remap{};
                std::size_t m = 0;
                for (std::size_t t = 0; t < n; ++t) {
                    std::size_t k = 0;
                    while (k < m && merged[k] != tracks[t]) ++k;
                    if (k == m) merged[m++] = tracks[t];
                    remap[t] = static_cast<std::uint8_t>(k);
                }
                for (std::uint8_t s = 0; s < STATES; ++s) track_of[s] = remap[track_of[s]];
                tracks = merged;
                n = m;
            }
        }
        std::array<std::uint8_t, STATES> out{};
        for (std::uint8_t s = 0; s < STATES; ++s) out[s] = tracks[track_of[s]];
        return out;
    }

    // The offset just after the first line feed at or after `from` that ends a record, starting in
    // `state`; `end` when there is none.
    std::uint64_t next_cut(const unsigned char *data, std::uint64_t from, std::uint64_t end, std::uint8_t state) const {
        for (std::uint64_t i = from; i < end; ++i) {
            const std::uint8_t c = byte_class[data[i]];
            if (c == LF && ends_record(state)) return i + 1;
            state = next[state][c];
        }
        return end;
    }
};

} // namespace

std::vector<TextPiece> cut_text_pieces(const char *data, std::uint64_t size, unsigned max_pieces, char delimiter,
                                       bool quoting, const std::string &encoding, const Env &env) {
    std::vector<TextPiece> pieces;
    if (size == 0) return {TextPiece{0, 0}};
    // The delimiter must not be a character the quoting rules or line ends already use.
    if (max_pieces <= 1 || !is_ascii_transparent_encoding(encoding) || delimiter == '\n' || delimiter == '\r' ||
        (quoting && delimiter == '"'))
        return {TextPiece{0, size}};
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    // A UTF-8 byte-order mark is no part of the first field.
    const std::uint64_t begin = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
    const Machine machine(delimiter, quoting);

    std::vector<std::uint64_t> chunk_start(max_pieces + 1);
    for (unsigned k = 0; k <= max_pieces; ++k) chunk_start[k] = begin + (size - begin) * k / max_pieces;

    // Per chunk, in parallel: whether it holds a quote and, where quotes occur, its state map.
    std::vector<char> has_quote(max_pieces, 0);
    TaskList scan;
    for (unsigned k = 0; k < max_pieces; ++k)
        scan.emplace_back([&, k] {
            has_quote[k] = quoting && std::memchr(data + chunk_start[k], '"', chunk_start[k + 1] - chunk_start[k]) != nullptr;
        });
    run_in_parallel(scan, env);
    const bool any_quote = std::find(has_quote.begin(), has_quote.end(), 1) != has_quote.end();

    std::vector<std::uint8_t> state_at(max_pieces, START);
    if (any_quote) {
        std::vector<std::array<std::uint8_t, STATES>> maps(max_pieces);
        TaskList fsm;
        for (unsigned k = 0; k + 1 < max_pieces; ++k)
            fsm.emplace_back([&, k] { maps[k] = machine.run_all(bytes + chunk_start[k], bytes + chunk_start[k + 1]); });
        run_in_parallel(fsm, env);
        for (unsigned k = 1; k < max_pieces; ++k) state_at[k] = maps[k - 1][state_at[k - 1]];
    }

    std::vector<std::uint64_t> cuts(max_pieces, size);
    TaskList find;
    for (unsigned k = 1; k < max_pieces; ++k)
        find.emplace_back([&, k] { cuts[k] = machine.next_cut(bytes, chunk_start[k], size, state_at[k]); });
    run_in_parallel(find, env);

    std::uint64_t at = 0;
    for (unsigned k = 1; k < max_pieces; ++k) {
        if (cuts[k] <= at || cuts[k] >= size) continue;
        pieces.push_back(TextPiece{at, cuts[k] - at});
        at = cuts[k];
    }
    pieces.push_back(TextPiece{at, size - at});
    return pieces;
}

} // namespace Vantrel::Reader
