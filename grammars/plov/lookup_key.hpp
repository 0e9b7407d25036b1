// How a lookup finds its rows, and where a dimension reads its groups:
//
//     lookup {
//         ledra-input "rates.ledra"
//         key "Currency" "Code"                      base column, lookup column
//         range-key "Date" "Valid from" "Valid to"   base column, range begin and end columns
//         resolve-duplicates "first"                 which of several matching rows wins
//         keys-are-required-dimensions               the key columns become required dimensions
//     }
//     dimension "Region" {
//         groups-from-file "groups/regions.txt"
//     }
//
// The window lookups use the same "key", "range-key" and "resolve-duplicates" classes.
#pragma once

#include "grammars/tag_class.hpp"

#include <filesystem>
#include <string>

namespace Vantrel::Grammars::Plov {

// "key" of a lookup: the base column and the lookup column that must hold the same value.
class LookupKey : public TagClass<LookupKey> {
public:
    static inline const std::string keyword = "key";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string raw_base_column() const { return _text(0); }
    std::string base_column(const ParameterContext &context) const { return _text(0, context); }
    std::string raw_lookup_column() const { return _text(1); }
    std::string lookup_column(const ParameterContext &context) const { return _text(1, context); }

    static std::unique_ptr<LookupKey> create(const std::string &base_column, const std::string &lookup_column,
                                             const Origin &origin = Origin());
};

// "range-key" of a lookup: the base column and the lookup columns of a range's begin and end.
class LookupRangeKey : public TagClass<LookupRangeKey> {
public:
    static inline const std::string keyword = "range-key";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string raw_base_column() const { return _text(0); }
    std::string base_column(const ParameterContext &context) const { return _text(0, context); }
    std::string raw_lookup_begin_column() const { return _text(1); }
    std::string lookup_begin_column(const ParameterContext &context) const { return _text(1, context); }
    std::string raw_lookup_end_column() const { return _text(2); }
    std::string lookup_end_column(const ParameterContext &context) const { return _text(2, context); }

    static std::unique_ptr<LookupRangeKey> create(const std::string &base_column, const std::string &begin_column,
                                                  const std::string &end_column, const Origin &origin = Origin());
};

// "resolve-duplicates" of a lookup: the word saying which of several matching lookup rows
// wins. Validation does not check the word: the readers interpret it with the join rules
// (grammars/join_rules.hpp).
class LookupResolveDuplicates : public TagClass<LookupResolveDuplicates> {
public:
    static inline const std::string keyword = "resolve-duplicates";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string raw_summarize() const { return _text(0); }
    std::string summarize(const ParameterContext &context) const { return _text(0, context); }

    static std::unique_ptr<LookupResolveDuplicates> create(const std::string &summarize,
                                                           const Origin &origin = Origin());
};

// "keys-are-required-dimensions": a flag of a lookup; presence is the information.
class KeysAreRequiredDimensions : public TagClass<KeysAreRequiredDimensions> {
public:
    static inline const std::string keyword = "keys-are-required-dimensions";
    using TagClass::TagClass;
};

// "groups-from-file" of a dimension: the file the dimension's groups are read from.
class LegacyGroupLookup : public TagClass<LegacyGroupLookup> {
public:
    static inline const std::string keyword = "groups-from-file";
    static const TagGrammar &grammar();
    using TagClass::TagClass;

    std::string filepath(const ParameterContext &context) const { return _text(0, context); }
    // The path for opening the file: substituted, relative paths taken from `directory`, refused
    // when it leaves the project `root`.
    std::filesystem::path resolved_filepath(const ParameterContext &context, const std::filesystem::path &root,
                                            const std::filesystem::path &directory) const {
        return _path(0, context, root, directory);
    }

    static std::unique_ptr<LegacyGroupLookup> create(const std::string &filepath, const Origin &origin = Origin());
};

} // namespace Vantrel::Grammars::Plov
