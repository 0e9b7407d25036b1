#include "reader/similar_values.hpp"

#include "reader/reader_base.hpp"

#include "types/numeric_format.hpp"

#include "common/parallelism.hpp"
#include "common/timer.hpp"

#include <algorithm>
#include <cstring>

namespace Vantrel::Reader {

namespace {

bool significant(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '%' || c == '<' ||
           c == '>' || c >= 0x80;
}

// The larger and the smaller of two texts: bytes compared over the shorter length, then the
// shorter text is the smaller.
std::pair<std::string_view, std::string_view> ordered_pair(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    const int c = std::memcmp(a.data(), b.data(), n);
    const bool a_smaller = c < 0 || (c == 0 && a.size() < b.size());
    return a_smaller ? std::make_pair(b, a) : std::make_pair(a, b);
}

} // namespace

void similarity_key(std::string_view text, std::string &out) {
    out.clear();
    bool pending_blank = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!significant(c)) {
            pending_blank = !out.empty();
            continue;
        }
        if (pending_blank) {
            out += ' ';
            pending_blank = false;
        }
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : ch;
    }
}

SimilarValuesCheck::SimilarValuesCheck(std::uint32_t limit, Logger logger, Name column)
    : _limit(limit), _logger(std::move(logger)), _column(std::move(column)) {}

std::size_t SimilarValuesCheck::reported_pairs() const { return _reported.size(); }

bool SimilarValuesCheck::check_value(std::string &key_buffer, KeyMap &key_map, std::string_view text) {
    similarity_key(text, key_buffer);
    const auto [it, inserted] = key_map.try_emplace(key_buffer, text);
    if (inserted || it->second == text) return true;
    std::lock_guard lock(_mutex);
    if (_limit > 0 && _reported.size() >= _limit) {
        if (!_limit_exceeded) {
            _logger.warning("Warning limit (" + std::to_string(_limit) + ") for suspiciously similar values for column " +
                                quoted(_column) + " was exceeded",
                            "Use the limit-similar-values-warnings tag to change this limit, or add "
                            "disable-similar-values-warnings=true to the column tag to disable the check for this column");
            _limit_exceeded = true;
        }
        return false;
    }
    const auto pair = ordered_pair(it->second, text);
    if (_reported.insert(pair).second)
        _logger.warning("Column " + quoted(_column) + " contains suspiciously similar values " + quote(pair.second) +
                        " and " + quote(pair.first));
    return true;
}

void run_similar_values_check(const Name &column, const std::vector<const ChunkTable::StringChunkVector *> &parts,
                              std::optional<bool> disable_setting, std::uint32_t limit, Env &env) {
    if (limit == 0) return;
    if (disable_setting == true) return;
    if (!disable_setting) {
        const bool too_large = std::any_of(parts.begin(), parts.end(), [](const ChunkTable::StringChunkVector *p) {
            return p->string_count() >= INFERENCE_SIZE_GATE;
        });
        if (too_large) {
            env.logger.info("Skipping similar values check for column " + quoted(column) + ", because " +
                                (parts.size() == 1 ? "it" : "at least one part") + " has " +
                                format_count(INFERENCE_SIZE_GATE) + " or more distinct strings",
                            "To enable the check, add disable-similar-values-warnings=false to the column tag");
            return;
        }
    }
    TimerGuard timer;
    SimilarValuesCheck check(limit, env.logger, column);
    std::vector<SimilarValuesCheck::KeyMap> maps(parts.size());
    std::vector<std::vector<std::string_view>> texts(parts.size());
    TaskList tasks;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        tasks.emplace_back([&, p] {
            texts[p] = parts[p]->strings_by_index();
            std::string key;
            for (std::string_view text : texts[p])
                if (!check.check_value(key, maps[p], text)) break;
        });
    }
    run_in_parallel(tasks, env);
    if (check.reported_pairs() < limit && parts.size() > 1) {
        SimilarValuesCheck::KeyMap across;
        std::string key;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            bool go_on = true;
            for (const auto &entry : maps[p])
                if (!(go_on = check.check_value(key, across, entry.second))) break;
            if (!go_on) break;
        }
    }
    timer.stop("Scanned column " + quoted(column) + " for suspiciously similar values");
}

} // namespace Vantrel::Reader
