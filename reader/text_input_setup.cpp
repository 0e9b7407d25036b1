#include "reader/text_input_setup.hpp"

#include "reader/text_lexer.hpp"

#include <uchardet/uchardet.h>

#include <memory>
#include <vector>

namespace Vantrel::Reader {

const std::array<char, 6> &default_delimiters() {
    static const std::array<char, 6> delimiters = {'\t', ',', ';', '|', '~', '&'};
    return delimiters;
}

std::string delimiter_name(char c) {
    if (c == '\t') return "tab";
    if (c == ',') return "comma";
    return std::string("\"") + c + "\"";
}

bool is_ascii_encoding_name(const std::string &name) { return name == "US-ASCII" || name == "ANSI_X3.4-1968"; }

namespace {

struct DetectorDeleter {
    void operator()(uchardet_t detector) const { uchardet_delete(detector); }
};

} // namespace

std::string detect_encoding(IO::Source &source, Logger *logger) {
    if (!source.can_reset()) return {};
    std::vector<char> sample(SAMPLE_BYTES);
    const std::uint64_t n = source.try_read(sample.data(), sample.size());
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, DetectorDeleter> detector(uchardet_new());
    std::string name;
    if (detector && uchardet_handle_data(detector.get(), sample.data(), static_cast<std::size_t>(n)) == 0) {
        uchardet_data_end(detector.get());
        const char *found = uchardet_get_charset(detector.get());
        name = found ? found : "";
    }
    // The detector has no confidence figure: the input only ever "looks like" its finding.
    if (name == "ASCII" || name == "US-ASCII") name = "cp-1252";
    // A name the converters do not know would only fail later: the default converter reads instead.
    if (!name.empty() && iana_encoding_name(name) == "???") name.clear();
    if (logger) logger->info("No encoding specified, but the input looks like " + name);
    source.reset();
    return name;
}

char infer_delimiter(const char *data, std::size_t size, bool quotes, Logger &logger) {
    const auto &candidates = default_delimiters();
    constexpr std::size_t K = 6;
    double mean[K] = {};
    double deviation[K] = {};
    std::size_t lines = 0;
    std::size_t start = 0;
    while (lines < MAX_SAMPLE_LINES) {
        // The line: up to the next line feed outside double quotes.
        bool inside = false;
        std::size_t end = start;
        for (; end < size; ++end) {
            if (quotes && data[end] == '"') inside = !inside;
            if (data[end] == '\n' && !inside) break;
        }
        if (end >= size) break;
        ++lines;
        for (std::size_t k = 0; k < K; ++k) {
            std::size_t count = 0;
            bool in_quotes = false;
            for (std::size_t i = start; i < end; ++i) {
                if (quotes && data[i] == '"') in_quotes = !in_quotes;
                if (data[i] == candidates[k] && !in_quotes) ++count;
            }
            const double c = static_cast<double>(count);
            const double d = c - mean[k];
            mean[k] += d / static_cast<double>(lines);
            deviation[k] += (c - mean[k]) * d;
        }
        start = end + 1;
    }
    int chosen = -1;
    if (lines > 1) {
        for (std::size_t k = 0; k < K; ++k)
            if (mean[k] >= 1.0 && (chosen < 0 || deviation[k] < deviation[chosen])) chosen = static_cast<int>(k);
    } else {
        for (std::size_t k = 0; k < K; ++k)
            if (mean[k] > 0 && (chosen < 0 || mean[k] > mean[chosen])) chosen = static_cast<int>(k);
    }
    if (chosen >= 0) {
        logger.info("Selected delimiter: " + delimiter_name(candidates[chosen]));
        return candidates[chosen];
    }
    if (mean[1] > mean[0]) {
        logger.info("Selected delimiter: " + delimiter_name(','));
        return ',';
    }
    logger.info("Using default delimiter: " + delimiter_name('\t'));
    return '\t';
}

} // namespace Vantrel::Reader
