// Build requests: how the engine makes one detail table from raw data inputs.
//
//     build-request {
//         reference-path "plans/sales.osprel"
//         limit-rows 1000
//         cache-directory "cache/sales"
//         pass-parameter "region" "North"
//         build {
//             take-parameter "region"
//             text-input "data/$(region).csv"
//             filter `Amount > 0`
//             locale "en_US"
//             output "tables/sales.ledra" name="sales"
//             calendar "Fiscal" { ... }
//             layout-data {
//                 node name="input" position="10,20"
//             }
//         }
//     }
//
// Osprel loading makes them (one per data input it builds into a detail table) and the
// detail-table builder reads them; their text reaches disk only inside cache keys. The output
// path and the cache directory reach readers resolved inside the project (resolved_path,
// resolved_cache_directory): a request cannot send a build's files out of the project.
// `Output::path` and `CacheDirectory::cache_directory` give the text as written (parameters
// substituted), not a path for opening: they serve only to test whether the text is empty, which
// the resolved forms refuse.
#pragma once

#include "grammars/parameter_declaration.hpp"
#include "grammars/parameter_provision.hpp"
#include "grammars/plov/calendar.hpp"
#include "grammars/plov/input.hpp"
#include "grammars/plov/input_operation.hpp"
#include "grammars/plov/osprel_defaults.hpp"
#include "grammars/property.hpp"
#include "grammars/tag_class.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantrel::Grammars::Build {

// "cache-directory": where the build's readers keep their caches.
class CacheDirectory : public TagClass<CacheDirectory> {
public:
    static inline const std::string keyword = "cache-directory";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The text as written, with parameter references substituted: NOT for opening (it may name
    // any place). The builder only tests it for emptiness; readers get resolved_cache_directory.
    std::string cache_directory(const ParameterContext &context) const { return _text(0, context); }
    // The only form of the directory to hand to readers: substituted, taken from the project
    // `root` when relative, refused (VantrelError at the value) when it leaves the root or is
    // empty.
    std::filesystem::path resolved_cache_directory(const ParameterContext &context,
                                                   const std::filesystem::path &root) const {
        return _path(0, context, root, root);
    }
};

// "description" and "extract-time": carried with the request, read by nothing in the engine.
class Description : public TagClass<Description> {
public:
    static inline const std::string keyword = "description";
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

class ExtractTime : public TagClass<ExtractTime> {
public:
    static inline const std::string keyword = "extract-time";
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

// "node" of "layout-data": a name and a position.
class LayoutNode : public TagClass<LayoutNode> {
public:
    static inline const std::string keyword = "node";
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

// "layout-data": a flat list of nodes.
class LayoutData : public TagClass<LayoutData> {
public:
    static inline const std::string keyword = "layout-data";
    static const TagGrammar &grammar();
    using TagClass::TagClass;
};

// "limit-rows": the row limit of every input of the build.
class LimitRows : public TagClass<LimitRows> {
public:
    static inline const std::string keyword = "limit-rows";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::int64_t limit_rows() const { return _value(0).integer_value(); }
};

// "locale": the locale the build reads its inputs in.
class Locale : public TagClass<Locale> {
public:
    static inline const std::string keyword = "locale";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string locale(const ParameterContext &context) const { return _text(0, context); }

    static std::unique_ptr<Locale> create(const std::string &locale);
};

// "output": the path of the detail table the build writes, with an optional name.
class Output : public TagClass<Output> {
public:
    static inline const std::string keyword = "output";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The text as written, with parameter references substituted: NOT for opening (it may name
    // any place). Osprel loading only tests it for emptiness; writers get resolved_path.
    std::string path(const ParameterContext &context) const { return _text(0, context); }
    // The only form of the path to write to: substituted, taken from `directory` when relative,
    // refused (VantrelError at the value) when it leaves the project `root` or is empty.
    std::filesystem::path resolved_path(const ParameterContext &context, const std::filesystem::path &root,
                                        const std::filesystem::path &directory) const {
        return _path(0, context, root, directory);
    }

    static std::unique_ptr<Output> create(const std::string &path);
};

// "build": the data inputs, their operations, the output and the settings of one detail table.
class Build : public TagClass<Build> {
public:
    static inline const std::string keyword = "build";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The data inputs in document order; AssertionFailureError "Assertion failed: !ret.empty()"
    // when there is none.
    std::vector<std::unique_ptr<Plov::DataInput>> inputs() const;
    std::vector<std::unique_ptr<Plov::InputOperation>> input_operations() const {
        return _children_of<Plov::InputOperation>();
    }
    // The first "locale" child, or null.
    std::unique_ptr<Locale> locale() const { return _first_child<Locale>(); }
    // The first "output" child; InternalError "Invalid tag state" without one.
    std::unique_ptr<Output> output() const { return _required_child<Output>(); }
    std::vector<std::unique_ptr<Plov::ConfigOperation>> calendars() const {
        return _children_of<Plov::ConfigOperation>();
    }
    std::unique_ptr<Plov::DefaultCalendarOperation> default_calendar() const {
        return _first_child<Plov::DefaultCalendarOperation>();
    }
    using TagBase::custom_properties;
    using TagBase::parameter_declarations;
    using TagBase::properties;
    using TagBase::set_custom_properties;
    using TagBase::set_properties;

    // Replaces every "locale" child by the given one, where the first stood (at the end when
    // there was none); null only removes. The old children are removed first: a locale that does
    // not own its tag then raises InternalError "sdl not owned". The object stays with the caller
    // as a view of the inserted tag.
    void set_locale(const std::unique_ptr<Locale> &locale) { _set_single_child<Locale>(locale); }

    // A build at `origin` of the inputs (in order, taken over; at least one) and the output
    // (taken over; the object stays with the caller as a view).
    static std::unique_ptr<Build> create(Origin origin, std::vector<std::unique_ptr<Plov::DataInput>> inputs,
                                         std::unique_ptr<Output> &&output);
};

// "build-request": one build, its row limit, cache directory and reference path, and the
// parameters passed to it.
class BuildRequest : public TagClass<BuildRequest> {
public:
    static inline const std::string keyword = "build-request";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    // The first "build" child; InternalError "Invalid tag state" without one.
    std::unique_ptr<Build> build() const { return _required_child<Build>(); }
    std::unique_ptr<LimitRows> limit_rows() const { return _first_child<LimitRows>(); }
    std::unique_ptr<CacheDirectory> cache_directory() const { return _first_child<CacheDirectory>(); }
    using TagBase::parameter_provisions;
    using TagBase::set_pass_parameters;

    // Replaces every "reference-path" child by one holding the text, where the first stood (at
    // the end when there was none); no text only removes.
    void set_reference_path(const std::optional<std::string> &reference_path);

    // A request at `origin` holding the build (taken over).
    static std::unique_ptr<BuildRequest> create(Origin origin, std::unique_ptr<Build> &&build);
};

} // namespace Vantrel::Grammars::Build
