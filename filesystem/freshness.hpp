// The freshness record of a computed result: what it depends on that can change outside the
// request (files read through the request's file system, local files, the wildcard patterns and
// what they matched, the current date, an explicit expiry). Copies share their stamps.
//
// Only the record and its merging live here so far: genesis inputs carry it, results built from
// several inputs merge theirs, and the compiled-code cache keys on it. Stamping files, staleness
// tests and tokens come with the file system.
#pragma once

#include "sdl/sdl_tag.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace Vantrel::FileSystem {

// One wildcard pattern and the paths it matched, in the order the file system listed them.
struct GlobResult {
    std::string ref_path;
    std::string glob_text;
    std::vector<std::string> results;

    friend bool operator<(const GlobResult &a, const GlobResult &b) {
        return std::tie(a.ref_path, a.glob_text, a.results) < std::tie(b.ref_path, b.glob_text, b.results);
    }
    friend bool operator==(const GlobResult &a, const GlobResult &b) {
        return std::tie(a.ref_path, a.glob_text, a.results) == std::tie(b.ref_path, b.glob_text, b.results);
    }
};

using Stamp = std::shared_ptr<const SDL::SDLTag>;

struct Freshness {
    // Files read through the request's file system, by path (byte-wise order).
    std::map<std::string, Stamp> watched_files;
    // Modified Julian Day of the date the result was computed on; -1: no date dependency.
    std::int64_t today = -1;
    // Files read directly from the local disk, by path.
    std::map<std::string, Stamp> local_files;
    // Seconds since 1970-01-01 UTC after which the result is stale.
    std::optional<std::int64_t> stale_after;
    std::set<GlobResult> glob_results;

    // A record without any dependency: always fresh, and no compiled-code cache key can be made
    // from it.
    bool empty() const {
        return watched_files.empty() && today == -1 && local_files.empty() && !stale_after && glob_results.empty();
    }

    // Makes this record depend on everything the other one depends on: the earlier date dependency
    // (none only when neither has one), the watched files, local files and glob results of both (a
    // path both watch keeps this record's stamp), and the earlier explicit expiry.
    void merge(const Freshness &other) {
        for (const auto &[path, stamp] : other.watched_files) watched_files.emplace(path, stamp);
        if (other.today != -1 && (today == -1 || other.today < today)) today = other.today;
        for (const auto &[path, stamp] : other.local_files) local_files.emplace(path, stamp);
        if (other.stale_after && (!stale_after || *other.stale_after < *stale_after)) stale_after = other.stale_after;
        glob_results.insert(other.glob_results.begin(), other.glob_results.end());
    }
};

} // namespace Vantrel::FileSystem
