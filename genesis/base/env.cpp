#include "genesis/env.hpp"

namespace Vantrel::Genesis {

Env::Env(Logger logger_, FileSystem::LocalFileSystem *file_system_, std::string path_, const void *caller_)
    : Vantrel::Env(std::move(logger_)), now(DateTimeValue::now_local()), file_system(file_system_), path(std::move(path_)), caller(caller_),
      calendar_manager(std::make_shared<Table::Calendar::CalendarManager>()),
      _collator(get_collator(std::string(), StringOrdering::natural)) {}

Env::Env(const Env &other)
    : Vantrel::Env(other), now(other.now), file_system(other.file_system), path(other.path), caller(other.caller),
      calendar_manager(other.calendar_manager), use_interpreter(other.use_interpreter),
      compiled_code_cache(other.compiled_code_cache), _collator(other.collator()) {}

std::shared_ptr<const icu::Collator> Env::collator() const {
    std::lock_guard lock(mutex);
    return _collator;
}

void Env::set_locale(std::string name) {
    name = normalize_locale_name(std::move(name));
    std::lock_guard lock(mutex);
    if (_locale && *_locale == name) return;
    std::shared_ptr<const icu::Collator> collator = get_collator(name, StringOrdering::natural);
    _locale = std::move(name);
    _locale_source.clear();
    _collator = std::move(collator);
}

void Env::use_locale(const Table::TableBase &table, const std::string &source) {
    const std::string name = normalize_locale_name(table.table_properties().locale());
    std::lock_guard lock(mutex);
    if (_locale && *_locale == name) return;
    if (_locale)
        throw VantrelError("Cannot use two locales at once: '" + *_locale + "' (from " + _locale_source + ") and '" +
                           name + "' (from " + source + ")");
    // The collator is looked up before anything changes, so a failure leaves the environment as it was.
    std::shared_ptr<const icu::Collator> collator = get_collator(name, StringOrdering::natural);
    _locale = name;
    _locale_source = source;
    _collator = std::move(collator);
}

} // namespace Vantrel::Genesis
