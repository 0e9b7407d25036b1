#include "engine/freshness_check.hpp"

#include "sdl/sdl_parser.hpp"

#include <ctime>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace Vantrel::Engine {

namespace {

const char *const unparsable = "Unable to parse freshness token";

struct Stamp {
    std::string path;
    std::int64_t modified;
    std::int64_t access_modified;
};

struct Token {
    std::int64_t today = -1;
    std::vector<std::optional<Stamp>> files; // nothing: a stamp of a form this test cannot judge
    std::optional<std::int64_t> stale_after;
    std::size_t glob_count = 0;
};

std::int64_t modification_time(const std::string &path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return -1;
    return static_cast<std::int64_t>(status.st_mtim.tv_sec);
}

bool all_strings(const SDL::SDLTag &tag) {
    for (const SDL::SDLValue &value : tag.values())
        if (value.type() != SDL::SDLValueType::SDL_STRING) return false;
    return true;
}

bool one_integer(const SDL::SDLTag &tag) {
    return tag.values().size() == 1 && tag.values()[0].type() == SDL::SDLValueType::SDL_INTEGER;
}

// A stamp text holds exactly one tag; an `_lfsf1` tag with a string and two integers is a local
// stamp, any other tag one this test cannot judge.
std::optional<Stamp> read_stamp(const std::string &text, bool &ok) {
    SDL::SDLDocument document = SDL::parse_sdl_string(text, "freshness token");
    if (document.tags().size() != 1) {
        ok = false;
        return std::nullopt;
    }
    const SDL::SDLTag &tag = document.tags().front();
    const auto &values = tag.values();
    if (tag.name() != "_lfsf1" || values.size() != 3) return std::nullopt;
    if (values[0].type() != SDL::SDLValueType::SDL_STRING || values[1].type() != SDL::SDLValueType::SDL_INTEGER ||
        values[2].type() != SDL::SDLValueType::SDL_INTEGER) {
        ok = false;
        return std::nullopt;
    }
    return Stamp{values[0].string_value(), values[1].integer_value(), values[2].integer_value()};
}

std::optional<Token> read_token(const std::string &text) {
    SDL::SDLDocument document = SDL::parse_sdl_string(text, "freshness token");
    if (document.tags().empty() || document.tags().front().name() != "token") return std::nullopt;
    const SDL::SDLTag &root = document.tags().front();
    Token token;
    bool today_seen = false, files_seen = false, local_files_seen = false, ok = true;
    for (const SDL::SDLTag &child : root.children()) {
        const std::string &name = child.name();
        if (name == "today") {
            if (!one_integer(child)) return std::nullopt;
            if (!today_seen) token.today = child.values()[0].integer_value();
            today_seen = true;
        } else if (name == "files" || name == "local-files") {
            if (!all_strings(child)) return std::nullopt;
            (name == "files" ? files_seen : local_files_seen) = true;
            for (const SDL::SDLValue &value : child.values()) {
                token.files.push_back(read_stamp(value.string_value(), ok));
                if (!ok) return std::nullopt;
            }
        } else if (name == "stale-after") {
            if (!one_integer(child)) return std::nullopt;
            token.stale_after = child.values()[0].integer_value();
        } else if (name == "glob") {
            if (child.values().size() < 2 || !all_strings(child)) return std::nullopt;
            ++token.glob_count;
        }
    }
    if (!today_seen || !files_seen || !local_files_seen) return std::nullopt;
    return token;
}

void set_reason(std::string *reason, const std::string &text) {
    if (reason != nullptr) *reason = text;
}

// "removed" when the file is gone, "created" when it was missing, else "modified".
std::string change_word(std::int64_t recorded, std::int64_t current) {
    if (current == -1) return "removed: ";
    if (recorded == -1) return "created: ";
    return "modified: ";
}

bool stamp_is_current(const Stamp &stamp, std::string *reason) {
    const std::int64_t modified = modification_time(stamp.path);
    if (modified != stamp.modified) {
        set_reason(reason, "File " + change_word(stamp.modified, modified) + stamp.path);
        return false;
    }
    const std::string access_path = stamp.path + ".access";
    const std::int64_t access_modified = modification_time(access_path);
    if (access_modified != stamp.access_modified) {
        set_reason(reason, "Access file " + change_word(stamp.access_modified, access_modified) + access_path);
        return false;
    }
    return true;
}

} // namespace

std::int64_t day_number(int year, int month, int day) {
    // Julian Day Number of a Gregorian date, then shifted to the Modified Julian Day.
    const std::int64_t a = (14 - month) / 12;
    const std::int64_t y = year + 4800 - a;
    const std::int64_t m = month + 12 * a - 3;
    const std::int64_t jdn = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    return jdn - 2400001;
}

std::int64_t current_day_number() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr)
        throw std::runtime_error("could not convert calendar time to local time");
    return day_number(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

bool check_freshness_token(const std::string &text, std::string *reason) {
    std::optional<Token> token;
    try {
        token = read_token(text);
    } catch (const std::exception &) {
        token.reset();
    }
    if (!token) {
        set_reason(reason, unparsable);
        return false;
    }
    if (token->stale_after && static_cast<std::int64_t>(std::time(nullptr)) > *token->stale_after) {
        set_reason(reason, "Stale by explicit timeout, for example using `odbc-input`s `stale-after` tag.");
        return false;
    }
    if (token->today != -1 && token->today != current_day_number()) {
        set_reason(reason, "Use of the 'today' function and the date has changed");
        return false;
    }
    for (const std::optional<Stamp> &stamp : token->files) {
        if (!stamp) {
            set_reason(reason, unparsable);
            return false;
        }
        if (!stamp_is_current(*stamp, reason)) return false;
    }
    if (token->glob_count > 0) {
        set_reason(reason, "Wildcard results are not re-checked by this engine");
        return false;
    }
    return true;
}

} // namespace Vantrel::Engine
