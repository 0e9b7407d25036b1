// Freshness tokens: what a cached result depends on, so that a later request can tell whether it
// is still fresh. A token is the SDL text of one "token" tag:
//
//     token {
//         today 60310                          (-1: the result does not use the current date)
//         files "_lfsf1 \"/p/a.ledra\" 1700000000 -1"
//         local-files
//         stale-after 1700003600               (optional: seconds since 1970-01-01 UTC)
//         glob "/p/data" "*.csv" "/p/data/a.csv" "/p/data/b.csv"
//     }
//
// "today" holds the Modified Julian Day of the local date on which the result was computed
// (modified_julian_day below). The file system's freshness record builds tokens with the
// builders and setters here and reads stored ones back with the owning cast and `validate`; the
// key of a compiled function carries one "token" inside its "ccache" part.
#pragma once

#include "grammars/tag_class.hpp"

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::CacheToken {

// The Modified Julian Day of a date of the proleptic Gregorian calendar (2000-01-01 is 51544):
// the number "today" holds.
std::int64_t modified_julian_day(int year, int month, int day);
// The Modified Julian Day of the local calendar date at the given time.
std::int64_t local_modified_julian_day(std::time_t time);

// "files": one string value per watched file, the SDL text of the file's stamp.
class Files : public TagClass<Files> {
public:
    static inline const std::string keyword = "files";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The values as written, in order.
    std::vector<std::string> string_values() const { return _texts(0); }
    // Appends one file's stamp text.
    void add_file(const std::string &stamp);

    static std::unique_ptr<Files> create(const Origin &origin = Origin());
};

// "local-files": the same for files read through the local file system.
class LocalFiles : public TagClass<LocalFiles> {
public:
    static inline const std::string keyword = "local-files";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::vector<std::string> string_values() const { return _texts(0); }
    void add_file(const std::string &stamp);

    static std::unique_ptr<LocalFiles> create(const Origin &origin = Origin());
};

// "glob": a reference directory, a file-name pattern, and the paths it matched.
class Glob : public TagClass<Glob> {
public:
    static inline const std::string keyword = "glob";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string ref_path() const { return _text(0); }
    std::string glob_text() const { return _text(1); }
    // Values 3 on, in order.
    std::vector<std::string> results() const { return _texts(2); }
    // Appends one matched path.
    void add_result(const std::string &path);

    static std::unique_ptr<Glob> create(const std::string &ref_path, const std::string &glob_text);
};

// "token": the freshness token.
class Token : public TagClass<Token> {
public:
    static inline const std::string keyword = "token";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The day of the first "today" child; InternalError "Invalid tag state" without one.
    std::int64_t today() const;
    // The expiry time of the first "stale-after" child, if any.
    std::optional<std::int64_t> stale_after() const;
    // The first "files" / "local-files" child; InternalError "Invalid tag state" without one.
    std::unique_ptr<Files> files() const { return _required_child<Files>(); }
    std::unique_ptr<LocalFiles> local_files() const { return _required_child<LocalFiles>(); }
    std::vector<std::unique_ptr<Glob>> globs() const { return _children_of<Glob>(); }

    // Replace every "files" (resp. "local-files") child by the given one, where the first stood
    // (at the end when there was none). The object must own its tag (InternalError "sdl not
    // owned") and stays with the caller as a view of the inserted tag.
    void set_files(const std::unique_ptr<Files> &files) { _set_single_child<Files>(files); }
    void set_local_files(const std::unique_ptr<LocalFiles> &local_files) {
        _set_single_child<LocalFiles>(local_files);
    }
    // Replaces the "stale-after" children by one holding the time, where the first stood; with no
    // time only removes.
    void set_stale_after(std::optional<std::int64_t> stale_after);
    // Inserts the glob right after the last "glob" child, or at the end when there is none.
    void add_glob(std::unique_ptr<Glob> glob) { _add_child<Glob>(std::move(glob)); }

    // A token of the given day (-1: no date dependency) with empty "files" and "local-files".
    static std::unique_ptr<Token> create(const std::int64_t &today);
};

} // namespace Vantrel::Grammars::CacheToken
