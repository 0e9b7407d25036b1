// The similar-values check of text columns: distinct texts of a column that become equal once
// letter case, punctuation and spacing are ignored ("New York", "new-york") are reported in pairs
// as warnings, up to a limit. The data is never changed.
#pragma once

#include "chunk_table/string_chunk_vector.hpp"

#include "common/env.hpp"
#include "common/logger.hpp"
#include "common/name.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vantrel::Reader {

// Parts with this many distinct strings or more are too large for the period and date inference
// and, unless the column asks for it, for the similar-values check.
inline constexpr std::uint32_t INFERENCE_SIZE_GATE = 182500;

// The key of a text: ASCII letters and digits, '%', '<', '>' and bytes from 0x80 up are kept
// (letters lower-cased); every run of other bytes between kept ones becomes one blank; leading
// and trailing runs vanish.
void similarity_key(std::string_view text, std::string &out);

class SimilarValuesCheck {
public:
    using KeyMap = std::unordered_map<std::string, std::string_view>;

    SimilarValuesCheck(std::uint32_t limit, Logger logger, Name column);

    // Checks one text against the map; false once the limit is reached (stop feeding texts).
    bool check_value(std::string &key_buffer, KeyMap &key_map, std::string_view text);
    std::size_t reported_pairs() const;

private:
    std::mutex _mutex;
    std::uint32_t _limit;
    std::set<std::pair<std::string_view, std::string_view>> _reported;
    bool _limit_exceeded = false;
    Logger _logger;
    Name _column;
};

// The check of a text column over its parts (step 9 of combining): decides whether to run, scans
// every part in parallel, then compares across parts.
void run_similar_values_check(const Name &column, const std::vector<const ChunkTable::StringChunkVector *> &parts,
                              std::optional<bool> disable_setting, std::uint32_t limit, Env &env);

} // namespace Vantrel::Reader
