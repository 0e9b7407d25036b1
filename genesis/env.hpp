// The request environment of the window and genesis layer: the base environment plus the
// request's file system, path, caller, calendars, collation object, the choice between the
// interpreter and compiled code, and the compiled-code cache. The simplifier is added by the
// semantic layer's environment (expression_semantics/env.hpp), which the genesis operations take.
#pragma once

#include "common/env.hpp"
#include "common/unicode.hpp"
#include "table/calendar/calendar_manager.hpp"
#include "table/table_base.hpp"
#include "types/datetime_value.hpp"

#include <memory>
#include <optional>
#include <string>

namespace Vantrel::FileSystem {
class LocalFileSystem;
}
namespace Vantrel::Engine {
class CompiledCodeCache;
}

namespace Vantrel::Genesis {

struct Env : public Vantrel::Env {
    // The collation object starts as the natural-ordering collator of the default locale.
    Env(Logger logger_, FileSystem::LocalFileSystem *file_system_, std::string path_, const void *caller_);
    // A fresh logger, no limits, no forced sort method and no locale source; the same locale,
    // file system, path, caller, calendar manager and collation object.
    Env(const Env &other);

    // The current collation object.
    std::shared_ptr<const icu::Collator> collator() const;
    // Makes the locale (and its natural-ordering collator) the request's; clears the source.
    void set_locale(std::string name);
    // Adopts the table's locale; VantrelError when another locale is already in use.
    void use_locale(const Table::TableBase &table, const std::string &source);

    // The request's local date and time, taken at construction.
    DateTimeValue now;
    // Not owned.
    FileSystem::LocalFileSystem *file_system = nullptr;
    std::optional<std::string> path;
    // Passed through unchanged for the layers above.
    const void *caller = nullptr;
    // The request's calendars: a manager with the standard calendars, shared by copies.
    std::shared_ptr<Table::Calendar::CalendarManager> calendar_manager;
    // Filters and calc columns (and summaries, and the data-flow steps) are interpreted rather than
    // compiled. Copies keep the setting.
    bool use_interpreter = false;
    // The process-wide cache of compiled functions (not owned); none: compile without caching.
    Engine::CompiledCodeCache *compiled_code_cache = nullptr;

private:
    std::shared_ptr<const icu::Collator> _collator;
};

} // namespace Vantrel::Genesis
